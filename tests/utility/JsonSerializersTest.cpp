// The JSON serializer registry: layouts and callbacks per type, removal, the
// Base64 form of records and arrays without a writer.

#include "utility/JsonSerializers.h"

#include "utility/HexBase64.h"
#include "utility/SystemInfo.h"

#include <gtest/gtest.h>

using namespace qul;

namespace {

std::string Written(const std::function<void(TTextWriter&)>& write)
{
    TRawByteStringStream stream;
    TTextWriter w(&stream);
    write(w);
    return w.Text();
}

struct TReg1 {
    int32_t a = 0;
    std::string b;
};
const TRecordType& Reg1Type()
{
    static const TRecordType& t = TRecordType::Make<TReg1>("TReg1", "a:integer b:RawUTF8", &TReg1::a, &TReg1::b);
    return t;
}

struct TReg2 {
    int32_t x = 0;
};
const TRecordType& Reg2Type()
{
    static const TRecordType& t = TRecordType::Make<TReg2>("TReg2", "x:integer", &TReg2::x);
    return t;
}
// Another C++ type under a name already taken.
struct TReg2Clash {
    int32_t x = 0;
    std::string y;
};
const TRecordType& Reg2ClashType()
{
    static const TRecordType& t =
        TRecordType::Make<TReg2Clash>("treg2", "x:integer y:RawUTF8", &TReg2Clash::x, &TReg2Clash::y);
    return t;
}

} // namespace

TEST(JsonSerializers, LayoutsOptionsAndRemoval)
{
    TReg1 r{1, "x"};
    EXPECT_FALSE(RegisterCustomJSONSerializerSetOptions(typeid(TReg1), soWriteHumanReadable));
    EXPECT_EQ(RegisterCustomJSONSerializerFindParser(typeid(TReg1)), nullptr);
    EXPECT_EQ(RegisterCustomJSONSerializerFromText(Reg1Type()), &Reg1Type());
    EXPECT_EQ(RegisterCustomJSONSerializerFindParser(typeid(TReg1)), &Reg1Type());
    EXPECT_EQ(Written([&](TTextWriter& w) { AddRecordJSON(w, &r, Reg1Type()); }), R"({"a":1,"b":"x"})");
    EXPECT_TRUE(RegisterCustomJSONSerializerSetOptions(typeid(TReg1), soWriteHumanReadable));
    EXPECT_EQ(Written([&](TTextWriter& w) { AddRecordJSON(w, &r, Reg1Type()); }),
              "{\r\n\t\"a\": 1,\r\n\t\"b\": \"x\"\r\n}");
    const int index = GlobalJSONParsers().RecordSearch("TREG1");
    ASSERT_GE(index, 0);
    EXPECT_EQ(GlobalJSONParsers().Registration(index)->RecordTextDefinition, "a:integer b:RawUTF8");

    // Removed, the next write registers the layout again from the description.
    RegisterCustomJSONSerializerFromTextRemove(Reg1Type());
    EXPECT_EQ(GlobalJSONParsers().RecordSearch("TReg1"), -1);
    EXPECT_EQ(Written([&](TTextWriter& w) { AddRecordJSON(w, &r, Reg1Type()); }), R"({"a":1,"b":"x"})");
    EXPECT_GE(GlobalJSONParsers().RecordSearch("TReg1"), 0);

    // Reading goes through the registration too.
    std::string text = R"({"b":"y","a":4},)";
    TReg1 back;
    char ec = 0;
    char* next = RecordLoadJSONRegistered(text.data(), &back, Reg1Type(), &ec);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(ec, ',');
    EXPECT_EQ(back.a, 4);
    EXPECT_EQ(back.b, "y");
}

TEST(JsonSerializers, CallbacksReplaceTheLayout)
{
    TReg1 r{2, "q"};
    RegisterCustomJSONSerializer(
        typeid(TReg1), "TReg1",
        [](char* p, void* value, bool& valid, uint16_t) {
            static_cast<TReg1*>(value)->a = 77;
            valid = true;
            return p + 2;
        },
        [](TTextWriter& w, const void* value) { w.Add(static_cast<const TReg1*>(value)->a * 10); });
    EXPECT_EQ(Written([&](TTextWriter& w) { AddRecordJSON(w, &r, Reg1Type()); }), "20");
    std::string text = "xx";
    TReg1 back;
    EXPECT_NE(RecordLoadJSONRegistered(text.data(), &back, Reg1Type()), nullptr);
    EXPECT_EQ(back.a, 77);
    UnRegisterCustomJSONSerializer(typeid(TReg1));
    EXPECT_EQ(Written([&](TTextWriter& w) { AddRecordJSON(w, &r, Reg1Type()); }), R"({"a":2,"b":"q"})");
}

TEST(JsonSerializers, WithoutAWriterRecordsAreBase64)
{
    TReg2 first{1};
    EXPECT_EQ(Written([&](TTextWriter& w) { AddRecordJSON(w, &first, Reg2Type()); }), R"({"x":1})");
    // The name is taken by TReg2: the clashing type cannot be registered.
    TReg2Clash c{0x01020304, "ab"};
    const std::string json = Written([&](TTextWriter& w) { AddRecordJSON(w, &c, Reg2ClashType()); });
    ASSERT_GE(json.size(), 5u);
    EXPECT_EQ(json.front(), '"');
    std::string bytes;
    ASSERT_TRUE(Base64MagicToBin(std::string_view(json).substr(1, json.size() - 2), bytes)) << json;
    EXPECT_EQ(bytes, std::string("\x04\x03\x02\x01\x02" "ab", 7));
}

TEST(JsonSerializers, ArraysOfRecords)
{
    struct TItem {
        int32_t v = 0;
    };
    static const TRecordType& itemType = TRecordType::Make<TItem>("TItemOfArray", "v:integer", &TItem::v);
    std::vector<TItem> items{{1}, {2}};
    // No registration for the array or its element: one Base64 string.
    const std::string base64 = Written([&](TTextWriter& w) { AddDynArrayJSON(w, items, itemType); });
    ASSERT_GT(base64.size(), 4u);
    EXPECT_EQ(base64.substr(0, 5), "[\"\xEF\xBF\xB0");
    EXPECT_EQ(base64.back(), ']');
    EXPECT_EQ(Written([&](TTextWriter& w) { AddDynArrayJSON(w, std::vector<TItem>{}, itemType); }), "[]");

    // Registered through the element type, each element by its layout.
    RegisterCustomJSONSerializerFromText(itemType);
    EXPECT_EQ(Written([&](TTextWriter& w) { AddDynArrayJSON(w, items, itemType); }), R"([{"v":1},{"v":2}])");
}

TEST(JsonSerializers, LibraryTypesAndVariantKinds)
{
    auto& parsers = GlobalJSONParsers();
    EXPECT_GE(parsers.RecordSearch("tfindfiles"), 0);
    EXPECT_EQ(parsers.RecordSearch("TQulSignerParams"), -1);
    TFindFiles f{"a.txt", 32, 10, 0};
    EXPECT_EQ(Written([&](TTextWriter& w) {
                  AddRecordJSON(w, &f, *RegisterCustomJSONSerializerFindParser(typeid(TFindFiles)));
              }),
              R"({"Name":"a.txt","Attr":32,"Size":10,"Timestamp":""})");

    const uint16_t kind = 300;
    TVariant v = TVariant::UTF8("a\"b");
    EXPECT_EQ(Written([&](TTextWriter& w) { parsers.VariantWrite(kind, w, TTextWriterKind::twJSONEscape, v); }),
              R"("a\"b")");
    RegisterCustomJSONSerializerForVariantByType(kind, nullptr, [](TTextWriter& w, const TVariant&, TTextWriterKind) {
        w.AddNoJSONEscape("custom");
    });
    EXPECT_EQ(Written([&](TTextWriter& w) { parsers.VariantWrite(kind, w, TTextWriterKind::twJSONEscape, v); }),
              "custom");
}
