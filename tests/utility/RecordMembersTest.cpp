// Record members of named types: enumerations, sets, static arrays and
// registered records, in JSON and in the binary form.

#include "utility/DocVariant.h"
#include "utility/JsonSerializers.h"
#include "utility/QulException.h"
#include "utility/RecordJson.h"
#include "utility/RecordText.h"
#include "utility/TypedJson.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace qul;

namespace {

// Stored in one byte, as the record size and the 256 limit in the reading cases depend on.
enum class TShade : uint8_t { shRed, shGreen, shBlue };
// The names follow the order of the values, so shRed is 0 and shBlue is 2.
const TEnumTypeInfo ShadeType{"TShade", {"shRed", "shGreen", "shBlue"}};
// A set over TShade, held as bits in one byte (TPaint::Mix), with bit n standing for value n.
const TSetTypeInfo ShadesType{"TShades", &ShadeType};
// A static array of 3 integers, matching TPaint::Rgb.
const TStaticArrayTypeInfo TripleType{"TTriple", "integer", 3};

struct TSpot {
    int32_t X = 0;
    std::string Name;
};

// The members follow the order of the definition text in PaintType, and each member pointer is
// paired with its name.
struct TPaint {
    TShade Kind = TShade::shRed;
    uint8_t Mix = 0; // a set of TShade
    std::array<int32_t, 3> Rgb{};
    TSpot Spot;
    int32_t Last = 0;
};

const TRecordType& SpotType()
{
    // A function-local static makes the registered record only once, however many tests ask for
    // it.
    static const TRecordType& t =
        TRecordType::Make<TSpot>("TSpotRegistered", "X:integer Name:RawUTF8", &TSpot::X, &TSpot::Name);
    return t;
}

const TRecordType& PaintType()
{
    // The named simple types and TSpotRegistered must be registered before Make reads a definition
    // that names them. The lambda runs only once, through the static's initialisation.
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

// Writes p as JSON with the given options ORed into the writer's custom options, and returns the
// text.
std::string Written(const TPaint& p, uint32_t writerOptions)
{
    TRawByteStringStream stream;
    TTextWriter w(&stream);
    w.CustomOptions() |= writerOptions;
    RecordWriteJSON(w, &p, PaintType());
    return w.Text();
}

// Returns the message of an EQulException thrown by f, or an empty string when nothing is thrown.
// EXPECT_NE(..., "") therefore means that f threw.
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
    // Without options, the enumeration is written as its number 2, and the set as its bits 0b101 =
    // 5.
    EXPECT_EQ(Written(p, 0), R"({"Kind":2,"Mix":5,"Rgb":[1,-2,3],"Spot":{"X":5,"Name":"s\""},"Last":9})");
    // The text option writes names instead, with the set as the names of its bits.
    EXPECT_EQ(Written(p, twoEnumSetsAsTextInRecord),
              R"({"Kind":"shBlue","Mix":["shRed","shBlue"],"Rgb":[1,-2,3],"Spot":{"X":5,"Name":"s\""},"Last":9})");
    // Trimming removes the lower-case prefix "sh" from every name.
    EXPECT_EQ(Written(p, twoEnumSetsAsTextInRecord | twoTrimLeftEnumSets),
              R"({"Kind":"Blue","Mix":["Red","Blue"],"Rgb":[1,-2,3],"Spot":{"X":5,"Name":"s\""},"Last":9})");

    TRawByteStringStream stream;
    TTextWriter w(&stream);
    // A void record writes each member at zero or empty, including the nested record and the
    // static array.
    AddVoidRecordJSON(w, type);
    EXPECT_EQ(w.Text(), R"({"Kind":0,"Mix":0,"Rgb":[0,0,0],"Spot":{"X":0,"Name":""},"Last":0})");
    // A void record follows the writer's enumeration options as any record does.
    TRawByteStringStream namedStream;
    TTextWriter named(&namedStream);
    named.CustomOptions() |= twoEnumSetsAsTextInRecord;
    AddVoidRecordJSON(named, type);
    EXPECT_EQ(named.Text(), R"({"Kind":"shRed","Mix":[],"Rgb":[0,0,0],"Spot":{"X":0,"Name":""},"Last":0})");

    // The binary form keeps every member, the registered record in its own form.
    TPaint back;
    ASSERT_TRUE(RecordLoad(&back, RecordSave(&p, type), type));
    EXPECT_TRUE(RecordEquals(&p, &back, type));
    EXPECT_EQ(back.Spot.Name, "s\"");
    // Changing one array item makes the records unequal, so the comparison covers static array
    // items too.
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
        // A number is stored as it stands, also past the last name.
        {R"({"Kind":3})", true, TShade(3), 0, {0, 0, 0}, 0},
        {R"({"Kind":-1})", false, {}, 0, {}, 0},
        {R"({"Kind":"purple"})", false, {}, 0, {}, 0},
        {R"({"Kind":null})", false, {}, 0, {}, 0},
        // Set members of unknown names are skipped; a value that is no array must be
        // a number of the set's bits (a text is of the wrong kind).
        {R"({"Mix":["shNone","Blue"],"Last":1})", true, TShade::shRed, 4, {0, 0, 0}, 0},
        {R"({"Mix":["shNone"]})", true, TShade::shRed, 0, {0, 0, 0}, 0},
        {R"({"Mix":"shRed"})", false, {}, 0, {}, 0},
        {R"({"Mix":256})", false, {}, 0, {}, 0}, // more bits than the set's byte holds
        {R"({"Kind":256})", false, {}, 0, {}, 0}, // more than the enumeration's byte holds
        {R"({"Mix":["shRed",1]})", false, {}, 0, {}, 0},
        {R"({"Rgb":[1,2]})", false, {}, 0, {}, 0},
        {R"({"Rgb":[1,2,3,4]})", false, {}, 0, {}, 0},
        {R"({"Rgb":["1",2,3]})", false, {}, 0, {}, 0},
        {R"({"Spot":{"X":"5"}})", false, {}, 0, {}, 0},
    };
    for (const Case& c : cases) {
        TPaint p;
        const bool ok = RecordLoadJSON(&p, c.json, PaintType());
        EXPECT_EQ(ok, c.ok) << c.json;
        // Member values are compared only when both sides expect success, since a mismatch in ok
        // has already been reported.
        if (!ok || !c.ok)
            continue;
        EXPECT_EQ(p.Kind, c.kind) << c.json;
        EXPECT_EQ(p.Mix, c.mix) << c.json;
        EXPECT_EQ(p.Rgb, c.rgb) << c.json;
        EXPECT_EQ(p.Spot.X, c.spotX) << c.json;
    }
}

// Named simple types registered together, then named in a definition.
TEST(RecordMembers, SimpleTypesRegisteredByList)
{
    static const TEnumTypeInfo tone{"TListTone", {"ltLow", "ltHigh"}};
    static const TSetTypeInfo tones{"TListTones", &tone};
    static const TStaticArrayTypeInfo pair{"TListPair", "integer", 2};
    // Three named types are registered in one call. Each can then be named in a definition.
    RegisterCustomJSONSerializerFromTextSimpleType({&tone, &tones, &pair});
    const TJSONRecordTextDefinition def("", 10, "a:TListTone b:TListTones c:TListPair");
    const auto& members = *def.Root().NestedProperty;
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].DataSize, 1);
    EXPECT_EQ(members[1].DataSize, 1);
    // An enumeration and a set of 2 names take 1 byte each, and two integers take 2 x 4 = 8 bytes.
    EXPECT_EQ(members[2].DataSize, 8);
    // Registering a set again under a name already taken fails with the duplicate message.
    EXPECT_EQ(Message([] { RegisterCustomJSONSerializerFromTextSimpleType({&tones}); }),
              "JSONSerializerFromTextSimpleTypeAdd(TListTones) duplicated");
}

TEST(RecordMembers, UnsupportedTypesAndBindings)
{
    // PaintType registers TShade and TTriple first, so the last two messages below concern those
    // registrations.
    PaintType();
    // An item type that is not known is refused.
    EXPECT_EQ(Message([] { RegisterCustomJSONSerializerFromTextSimpleType(TStaticArrayTypeInfo{"TOdd", "TNo", 2}); }),
              "TJSONCustomParserCustomSimple.Create(\"TOdd\") unsupported type: TNo (2)");
    // An array of TTriple is an array of arrays, which is refused.
    EXPECT_EQ(Message([] { RegisterCustomJSONSerializerFromTextSimpleType(TStaticArrayTypeInfo{"TGrid", "TTriple", 2}); }),
              "TJSONCustomParserCustomSimple.Create(\"TGrid\") supports only single dimension static array)");
    // A set over 65 names is refused, and its message reports the 65.
    static const TEnumTypeInfo many{"TMany", std::vector<std::string>(65, "x")};
    EXPECT_EQ(Message([] { RegisterCustomJSONSerializerFromTextSimpleType(TSetTypeInfo{"TManySet", &many}); }),
              "TJSONCustomParserCustomSimple.Create(\"TManySet\") unsupported type: tkSet (65)");
    EXPECT_EQ(Message([] { RegisterCustomJSONSerializerFromTextSimpleType(ShadeType); }),
              "JSONSerializerFromTextSimpleTypeAdd(TShade) duplicated");
    // A member of the wrong size does not bind.
    struct TWide {
        uint32_t Kind = 0;
    };
    // A 4-byte member cannot bind to the 1-byte TShade, so Make throws.
    EXPECT_NE(Message([] { TRecordType::Make<TWide>("TWide", "Kind:TShade", &TWide::Kind); }), "");
}

namespace {

// Static arrays of managed items: texts, variants, registered records, and of
// 80-bit floats and enumerations.
struct TLabels {
    std::array<std::string, 2> Names;
    std::array<TVariant, 2> Values;
    std::array<TSpot, 2> Spots;
    std::array<long double, 2> Levels{};
    std::array<TShade, 2> Shades{};
};

const TRecordType& LabelsType()
{
    // PaintType runs first because TSpotRegistered and TShade, named as item types here, are
    // registered there.
    static const TRecordType& t = [] () -> const TRecordType& {
        PaintType();
        RegisterCustomJSONSerializerFromTextSimpleType(TStaticArrayTypeInfo{"TNames", "RawUTF8", 2});
        RegisterCustomJSONSerializerFromTextSimpleType(TStaticArrayTypeInfo{"TValues", "variant", 2});
        RegisterCustomJSONSerializerFromTextSimpleType(TStaticArrayTypeInfo{"TSpots", "TSpotRegistered", 2});
        RegisterCustomJSONSerializerFromTextSimpleType(TStaticArrayTypeInfo{"TLevels", "Extended", 2});
        RegisterCustomJSONSerializerFromTextSimpleType(TStaticArrayTypeInfo{"TShadePair", "TShade", 2});
        return TRecordType::Make<TLabels>(
            "TLabels", "Names:TNames Values:TValues Spots:TSpots Levels:TLevels Shades:TShadePair", &TLabels::Names,
            &TLabels::Values, &TLabels::Spots, &TLabels::Levels, &TLabels::Shades);
    }();
    return t;
}

// The sample covers a quote in a name, an integer and a text variant, an empty spot name, a
// negative level and two distinct shades.
TLabels SampleLabels()
{
    TLabels l;
    l.Names = {"a", "b\""};
    l.Values[0] = TVariant::Integer(1);
    l.Values[1] = TVariant::UTF8("v");
    l.Spots[0] = {1, "p"};
    l.Spots[1] = {2, ""};
    l.Levels = {1.5L, -2};
    l.Shades = {TShade::shBlue, TShade::shRed};
    return l;
}

} // namespace

TEST(RecordMembers, StaticArraysOfAnyItemKind)
{
    const TRecordType& type = LabelsType();
    // 2 x 4 + 2 x 16 + 2 x 8 + 2 x 10 + 2 x 1.
    EXPECT_EQ(type.Size, 78);
    const TLabels l = SampleLabels();
    const std::string json = RecordSaveJSON(&l, type);
    // Without the text option, shades are written as the numbers 2 and 0.
    EXPECT_EQ(json, R"({"Names":["a","b\""],"Values":[1,"v"],"Spots":[{"X":1,"Name":"p"},{"X":2,"Name":""}],)"
                    R"("Levels":[1.5,-2],"Shades":[2,0]})");
    TLabels back;
    ASSERT_TRUE(RecordLoadJSON(&back, json, type));
    EXPECT_TRUE(RecordEquals(&l, &back, type));
    back.Names[1] = "c";
    EXPECT_FALSE(RecordEquals(&l, &back, type));

    // Binary form: each managed item in its own form (texts as var-strings).
    const std::string bin = RecordSave(&l, type);
    // Each text starts with its length byte: 1 then "a", 2 then the two bytes b".
    EXPECT_EQ(bin.substr(0, 5), std::string("\x01" "a" "\x02" "b\"", 5));
    // RecordSaveLength must predict the exact binary size, byte for byte.
    EXPECT_EQ(RecordSaveLength(&l, type), bin.size());
    TLabels loaded;
    ASSERT_TRUE(RecordLoad(&loaded, bin, type));
    EXPECT_TRUE(RecordEquals(&l, &loaded, type));
    EXPECT_EQ(loaded.Spots[0].Name, "p");
    EXPECT_EQ(double(loaded.Levels[0]), 1.5);
    // Losing even the final byte makes the load fail.
    EXPECT_FALSE(RecordLoad(&loaded, bin.substr(0, bin.size() - 1), type));

    TRawByteStringStream stream;
    TTextWriter w(&stream);
    AddVoidRecordJSON(w, type);
    // Void items are empty texts, null variants, zeroed records and zero levels.
    EXPECT_EQ(w.Text(), R"({"Names":["",""],"Values":[null,null],"Spots":[{"X":0,"Name":""},{"X":0,"Name":""}],)"
                        R"("Levels":[0,0],"Shades":[0,0]})");
}

TEST(RecordMembers, StaticArraysRead)
{
    struct Case {
        const char* json;
        bool ok;
        std::array<std::string, 2> names;
    };
    const Case cases[] = {
        {R"({"Names":[ "x" , null ] , "Spots":[{"Name":"q"},null]})", true, {"x", ""}},
        {R"({"Shades":["Green","shBlue"],"Names":["y","z"]})", true, {"y", "z"}},
        {R"({"Names":["x"]})", false, {}},
        {R"({"Names":["x","y","z"]})", false, {}},
        {R"({"Names":[1,2]})", false, {}},
        {R"({"Names":"x"})", false, {}},
        {R"({"Levels":["1",2]})", false, {}},
        {R"({"Spots":[{"X":"1"},{}]})", false, {}},
    };
    for (const Case& c : cases) {
        TLabels l;
        const bool ok = RecordLoadJSON(&l, c.json, LabelsType());
        EXPECT_EQ(ok, c.ok) << c.json;
        if (ok && c.ok) {
            EXPECT_EQ(l.Names, c.names) << c.json;
        }
    }
    TLabels l;
    // A variant item keeps any JSON value, even an object. A shade item may also be given as a
    // number.
    ASSERT_TRUE(RecordLoadJSON(&l, R"({"Values":[{"k":[1]},2.5],"Shades":["Green",1],"Spots":[{"X":3},{"X":4}]})",
                               LabelsType()));
    EXPECT_EQ(VariantToJSONText(l.Values[0]), R"({"k":[1]})");
    EXPECT_EQ(l.Shades[0], TShade::shGreen);
    EXPECT_EQ(l.Spots[1].X, 4);

    // An array of another length does not bind.
    struct TThree {
        std::array<std::string, 3> Names;
    };
    // TNames holds 2 items, so a 3-item array cannot bind to it.
    EXPECT_NE(Message([] { TRecordType::Make<TThree>("TThree", "Names:TNames", &TThree::Names); }), "");
}

// The program-wide trim: writers made after it is switched on, the library's
// own among them, leave out the lower-case prefix of enumeration names.
TEST(RecordMembers, ProgramWideEnumerationTrim)
{
    TPaint p;
    p.Kind = TShade::shBlue;
    p.Mix = 0b011;
    TRawByteStringStream early;
    TTextWriter madeBefore(&early);
    // The program-wide setting applies only to writers made after this call.
    TTextWriter::SetDefaultEnumTrim(true);
    // Restore switches the setting off again even if the ASSERT_TRUE below leaves the test early.
    // Otherwise later tests would see trimmed names.
    struct Restore {
        ~Restore() { TTextWriter::SetDefaultEnumTrim(false); }
    } restore;
    EXPECT_TRUE(DefaultTrimEnumNames);

    // 0b011 sets the bits of shRed and shGreen, trimmed here to "Red" and "Green".
    const std::string trimmed = R"({"Kind":"Blue","Mix":["Red","Green"],"Rgb":[0,0,0],"Spot":{"X":0,"Name":""},"Last":0})";
    EXPECT_EQ(Written(p, twoEnumSetsAsTextInRecord), trimmed);
    // The typed JSON path and the document variant built from the record also follow the trim.
    EXPECT_EQ(TypedValueToJSON(&p, PaintType(), twoEnumSetsAsTextInRecord), trimmed);
    TDocVariantData doc;
    ASSERT_TRUE(doc.InitFromTypeInfo(&p, PaintType(), true, JSON_OPTIONS_FAST));
    EXPECT_EQ(doc.ToJSON(), trimmed);

    madeBefore.CustomOptions() |= twoEnumSetsAsTextInRecord;
    // madeBefore was made before the switch, so it still writes the full name "shBlue".
    RecordWriteJSON(madeBefore, &p, PaintType());
    EXPECT_EQ(madeBefore.Text().substr(0, 17), R"({"Kind":"shBlue",)");

    TTextWriter::SetDefaultEnumTrim(false);
    // Once the setting is off, a newly made writer keeps the prefix again.
    EXPECT_EQ(Written(p, twoEnumSetsAsTextInRecord).substr(0, 17), R"({"Kind":"shBlue",)");
}
