// Record members of named types: enumerations, sets, static arrays and
// registered records, in JSON and in the binary form.

#include "utility/JsonSerializers.h"
#include "utility/QulException.h"
#include "utility/RecordJson.h"
#include "utility/TypedJson.h"

#include <gtest/gtest.h>

#include <array>

using namespace qul;

namespace {

enum class TShade : uint8_t { shRed, shGreen, shBlue };
const TEnumTypeInfo ShadeType{"TShade", {"shRed", "shGreen", "shBlue"}};
const TSetTypeInfo ShadesType{"TShades", &ShadeType};
const TStaticArrayTypeInfo TripleType{"TTriple", "integer", 3};

struct TSpot {
    int32_t X = 0;
    std::string Name;
};

struct TPaint {
    TShade Kind = TShade::shRed;
    uint8_t Mix = 0; // a set of TShade
    std::array<int32_t, 3> Rgb{};
    TSpot Spot;
    int32_t Last = 0;
};

const TRecordType& SpotType()
{
    static const TRecordType& t =
        TRecordType::Make<TSpot>("TSpotRegistered", "X:integer Name:RawUTF8", &TSpot::X, &TSpot::Name);
    return t;
}

const TRecordType& PaintType()
{
    static const TRecordType& t = [] () -> const TRecordType& {
        RegisterCustomJSONSerializerFromTextSimpleType(ShadeType);
        RegisterCustomJSONSerializerFromTextSimpleType(ShadesType);
        RegisterCustomJSONSerializerFromTextSimpleType(TripleType);
        RegisterCustomJSONSerializerFromText(SpotType());
        return TRecordType::Make<TPaint>("TPaint", "Kind:TShade Mix:TShades Rgb:TTriple Spot:TSpotRegistered Last:integer",
                                         &TPaint::Kind, &TPaint::Mix, &TPaint::Rgb,
                                         Nested(&TPaint::Spot, SpotType()), &TPaint::Last);
    }();
    return t;
}

std::string Written(const TPaint& p, uint32_t writerOptions)
{
    TRawByteStringStream stream;
    TTextWriter w(&stream);
    w.CustomOptions() |= writerOptions;
    RecordWriteJSON(w, &p, PaintType());
    return w.Text();
}

std::string Message(void (*f)())
{
    try {
        f();
    } catch (const EQulException& e) {
        return e.what();
    }
    return {};
}

} // namespace

TEST(RecordMembers, SizesAndWriting)
{
    const TRecordType& type = PaintType();
    // 1 + 1 + 12 + the registered record's 8 + 4.
    EXPECT_EQ(type.Size, 26);
    TPaint p;
    p.Kind = TShade::shBlue;
    p.Mix = 0b101;
    p.Rgb = {1, -2, 3};
    p.Spot = {5, "s\""};
    p.Last = 9;
    EXPECT_EQ(Written(p, 0), R"({"Kind":2,"Mix":5,"Rgb":[1,-2,3],"Spot":{"X":5,"Name":"s\""},"Last":9})");
    EXPECT_EQ(Written(p, twoEnumSetsAsTextInRecord),
              R"({"Kind":"shBlue","Mix":["shRed","shBlue"],"Rgb":[1,-2,3],"Spot":{"X":5,"Name":"s\""},"Last":9})");
    EXPECT_EQ(Written(p, twoEnumSetsAsTextInRecord | twoTrimLeftEnumSets),
              R"({"Kind":"Blue","Mix":["Red","Blue"],"Rgb":[1,-2,3],"Spot":{"X":5,"Name":"s\""},"Last":9})");

    TRawByteStringStream stream;
    TTextWriter w(&stream);
    AddVoidRecordJSON(w, type);
    EXPECT_EQ(w.Text(), R"({"Kind":0,"Mix":0,"Rgb":[0,0,0],"Spot":{"X":0,"Name":""},"Last":0})");

    // The binary form keeps every member, the registered record in its own form.
    TPaint back;
    ASSERT_TRUE(RecordLoad(&back, RecordSave(&p, type), type));
    EXPECT_TRUE(RecordEquals(&p, &back, type));
    EXPECT_EQ(back.Spot.Name, "s\"");
    back.Rgb[2] = 4;
    EXPECT_FALSE(RecordEquals(&p, &back, type));
}

TEST(RecordMembers, Reading)
{
    struct Case {
        const char* json;
        bool ok;
        TShade kind;
        uint8_t mix;
        std::array<int32_t, 3> rgb;
        int32_t spotX;
    };
    const Case cases[] = {
        {R"({"Kind":"shBlue","Mix":["shRed","shBlue"],"Rgb":[1,2,3],"Spot":{"X":5,"Name":"s"},"Last":1})", true,
         TShade::shBlue, 5, {1, 2, 3}, 5},
        {R"({"Kind":"green","Mix":6})", true, TShade::shGreen, 6, {0, 0, 0}, 0},
        {R"({"Kind":1,"Mix":["*"],"Rgb":[ 7 , 8 , 9 ] , "Last":2})", true, TShade::shGreen, 7, {7, 8, 9}, 0},
        {R"({"Mix":[],"Spot":null,"Kind":2})", true, TShade::shBlue, 0, {0, 0, 0}, 0},
        {R"({"Kind":3})", false, {}, 0, {}, 0},
        {R"({"Kind":"purple"})", false, {}, 0, {}, 0},
        {R"({"Kind":null})", false, {}, 0, {}, 0},
        {R"({"Mix":["shNone"]})", false, {}, 0, {}, 0},
        {R"({"Mix":"shRed"})", false, {}, 0, {}, 0},
        {R"({"Rgb":[1,2]})", false, {}, 0, {}, 0},
        {R"({"Rgb":[1,2,3,4]})", false, {}, 0, {}, 0},
        {R"({"Rgb":["1",2,3]})", false, {}, 0, {}, 0},
        {R"({"Spot":{"X":"5"}})", false, {}, 0, {}, 0},
    };
    for (const Case& c : cases) {
        TPaint p;
        const bool ok = RecordLoadJSON(&p, c.json, PaintType());
        EXPECT_EQ(ok, c.ok) << c.json;
        if (!ok || !c.ok)
            continue;
        EXPECT_EQ(p.Kind, c.kind) << c.json;
        EXPECT_EQ(p.Mix, c.mix) << c.json;
        EXPECT_EQ(p.Rgb, c.rgb) << c.json;
        EXPECT_EQ(p.Spot.X, c.spotX) << c.json;
    }
}

TEST(RecordMembers, UnsupportedTypesAndBindings)
{
    EXPECT_EQ(Message([] { RegisterCustomJSONSerializerFromTextSimpleType(TStaticArrayTypeInfo{"TTexts", "RawUTF8", 2}); }),
              "TJSONCustomParserCustomSimple.Create(\"TTexts\") unsupported type: RawUTF8 (2)");
    static const TEnumTypeInfo many{"TMany", std::vector<std::string>(65, "x")};
    EXPECT_EQ(Message([] { RegisterCustomJSONSerializerFromTextSimpleType(TSetTypeInfo{"TManySet", &many}); }),
              "TJSONCustomParserCustomSimple.Create(\"TManySet\") unsupported type: tkSet (65)");
    PaintType();
    EXPECT_EQ(Message([] { RegisterCustomJSONSerializerFromTextSimpleType(ShadeType); }),
              "JSONSerializerFromTextSimpleTypeAdd(TShade) duplicated");
    // A member of the wrong size does not bind.
    struct TWide {
        uint32_t Kind = 0;
    };
    EXPECT_NE(Message([] { TRecordType::Make<TWide>("TWide", "Kind:TShade", &TWide::Kind); }), "");
}
