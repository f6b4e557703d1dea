// Enumeration and set values by name, variants against texts, objects as JSON,
// variants from texts and arguments, and interned variant texts.

#include "utility/DocVariant.h"
#include "utility/Interning.h"
#include "utility/InvokeableVariant.h"
#include "utility/TypeInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

using namespace qul;

namespace {

const TEnumTypeInfo TypeKinds{"TTypeKind", {"tkUnknown", "tkInteger", "tkChar", "tkEnumeration"}};
const TEnumTypeInfo Small{"TSmall", {"seA", "seB", "seC"}};

// Wide builds an enumeration whose count names are "w0", "w1" and so on. The set tests use it to
// check how a "*" set fills a mask with more than 64 names and with exactly 32.
TEnumTypeInfo Wide(int count)
{
    TEnumTypeInfo t{"TWide", {}};
    for (int i = 0; i < count; ++i)
        t.Names.push_back("w" + std::to_string(i));
    return t;
}

} // namespace

TEST(TypeInfo, EnumerationValueByName)
{
    struct Case {
        const TEnumTypeInfo* type;
        const char* text;
        bool trimmed;
        int ordinal;
    };
    // Matching ignores case. A trimmed lookup also accepts a name without its lower-case prefix,
    // so "integer" finds ordinal 1. A shortened name such as "tkinteg" does not match. Empty text
    // and a null type both give -1.
    const Case cases[] = {
        {&TypeKinds, "tkInteger", false, 1}, {&TypeKinds, "TKINTEGER", false, 1}, // bit 5 ignored
        {&TypeKinds, "Integer", false, -1},  {&TypeKinds, "Integer", true, 1},
        {&TypeKinds, "integer", true, 1},    {&TypeKinds, "tkinteg", true, -1},
        {&TypeKinds, "", true, -1},          {nullptr, "tkInteger", true, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetEnumNameValue(c.type, c.text, c.trimmed), c.ordinal) << c.text;
    EXPECT_EQ(GetEnumNameByIndex(&TypeKinds, 1), "tkInteger");
    // An index equal to the name count is one past the last name and gives an empty string, as a
    // null type does.
    EXPECT_EQ(GetEnumNameByIndex(&TypeKinds, uint32_t(TypeKinds.Names.size())), "");
    EXPECT_EQ(GetEnumNameByIndex(nullptr, 0), "");
    // GetEnumNamesUTF8 returns one name per ordinal, in order, with its lower-case prefix removed,
    // so "tkInteger" becomes "Integer".
    const std::vector<std::string> trimmed = GetEnumNamesUTF8(&TypeKinds);
    ASSERT_EQ(trimmed.size(), TypeKinds.Names.size());
    EXPECT_EQ(trimmed[1], "Integer");
    EXPECT_TRUE(GetEnumNamesUTF8(nullptr).empty());
    EXPECT_EQ(TrimLowerCasePrefix("tkInteger"), "Integer");
    // A name that is all lower case has no prefix to trim, so it comes back unchanged.
    EXPECT_EQ(TrimLowerCasePrefix("lower"), "lower");
    EXPECT_EQ(TrimLowerCasePrefix(""), "");
}

TEST(TypeInfo, SetValueByNames)
{
    struct Case {
        const char* json;
        uint64_t bits;
        char end;       // the end-of-field character found
        const char* rest; // where the cursor stops; nullptr when it ends empty
    };
    // Each case gives the field text, the bits expected, the character that ended the field and
    // the text left past the cursor. "*" selects all three names of Small, giving 7. A bare number
    // is taken as the bits themselves, so "5,6" gives 5 and leaves "6". For ["seA","C"], seA is
    // bit 0 (1) and C matches seC, bit 2 (4), giving 5.
    const Case cases[] = {
        {R"(["*"],"x")", 7, ',', R"("x")"},
        {"[ ] }", 0, '}', ""},
        {"5,6", 5, ',', "6"},
        {R"(["seA","C"]})", 5, '}', ""},              // C matches seC trimmed
        {R"(["SEB","unknown","seb"] , "x")", 2, ',', R"("x")"}, // unknown names ignored
        {R"(["seA",1],)", 1, 0, nullptr},             // a malformed item
        {R"(["seA"])", 1, 0, nullptr},                // the text ends before a field end
        {"18446744073709551615,1", UINT64_MAX, ',', "1"},
        // Numbers that are no 64 bits are malformed, not other bits.
        {"18446744073709551617,1", 0, 0, nullptr},
        {"-1,1", 0, 0, nullptr},
        {"1.5,1", 0, 0, nullptr},
        {"5x,1", 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        std::string text = c.json;
        char* p = text.data();
        char end = 0;
        EXPECT_EQ(GetSetNameValue(&Small, p, end), c.bits) << c.json;
        // A failed parse sets the cursor to null, so only cases that succeed compare the remaining
        // text and the end character.
        if (c.rest) {
            ASSERT_NE(p, nullptr) << c.json;
            EXPECT_STREQ(p, c.rest) << c.json;
            EXPECT_EQ(end, c.end) << c.json;
        } else {
            EXPECT_EQ(p, nullptr) << c.json;
        }
    }
    // With 40 names a full set needs more than 64 bits, and the result is all 64 bits set. With
    // exactly 32 names it is the low 32 bits, 0xFFFFFFFF.
    const TEnumTypeInfo wide = Wide(40), exact = Wide(32);
    std::string all = R"(["*"])";
    char* p = all.data();
    char end;
    EXPECT_EQ(GetSetNameValue(&wide, p, end), ~uint64_t(0));
    // The text and cursor are set up again because the previous call moved p forward through the
    // buffer.
    all = R"(["*"])";
    p = all.data();
    EXPECT_EQ(GetSetNameValue(&exact, p, end), 0xFFFFFFFFu);
    // A null cursor gives no bits at all.
    p = nullptr;
    EXPECT_EQ(GetSetNameValue(&Small, p, end), 0u);
}

TEST(TypeInfo, VariantEqualsText)
{
    struct Case {
        TVariant value;
        const char* text;
        bool caseSensitive;
        bool equal;
    };
    // These cases pair each value with the text it should equal. The empty variant equals empty
    // text. true equals "1" and false equals empty text. Text compares with or without case as
    // asked. Numbers compare by their decimal text. Currency 12345 reads as 1.2345, with four
    // implied decimals. The wide "Été" equals the same UTF-8 text.
    const Case cases[] = {
        {TVariant(), "", true, true},
        {TVariant::Null(), "x", true, false},
        {TVariant::Boolean(true), "1", true, true},
        {TVariant::Boolean(true), "", true, false},
        {TVariant::Boolean(false), "", true, true},
        {TVariant::UTF8("abc"), "ABC", false, true},
        {TVariant::UTF8("abc"), "ABC", true, false},
        {TVariant::Integer(12), "12", true, true},
        {TVariant::Int64(-5), "-5", true, true},
        {TVariant::Integer(12), "13", true, false},
        {TVariant::Double(1.5), "1.5", true, true},
        {TVariant::Currency(12345), "1.2345", true, true},
        {TVariant::Wide(u"Été"), "Été", true, true},
    };
    // The failure message prints the value's own text beside the expected text, so a failing case
    // can be found.
    for (const Case& c : cases)
        EXPECT_EQ(VariantEqualsText(c.value, c.text, c.caseSensitive), c.equal)
            << VariantToUTF8(c.value) << " / " << c.text;
}

TEST(TypeInfo, ObjectToJSON)
{
    // A null object writes as "null". An exception writes as an object keyed by the class name
    // given, with its message as the value.
    EXPECT_EQ(ObjectToJSON(0, nullptr), "null");
    EXPECT_EQ(ObjectToJSON(0, "EFoo", std::runtime_error("x")), R"({"EFoo":"x"})");
    TRawUTF8List list;
    list.Add("a");
    EXPECT_EQ(ObjectToJSON(0, list), R"(["a"])");
    EXPECT_EQ(VariantToJSONText(ObjectToDocVariant(0, list)), R"(["a"])");
    TDocVariantData doc;
    // InitArrayFromObjects adds one item to doc per pointer, in the order given.
    InitArrayFromObjects<TRawUTF8List>(doc, {&list, nullptr}, 0);
    EXPECT_EQ(doc.ToJSON(), R"([["a"],{}])"); // null reads as an empty object
}

TEST(VariantFromText, RawUTF8ToVariant)
{
    // Each pair names the string type requested and the type the variant must end up with. All
    // three string kinds are kept as requested, for text input and for empty input.
    const std::pair<uint16_t, uint16_t> cases[] = {
        {varString, varString}, {varOleStr, varOleStr}, {varUString, varUString}};
    for (const auto& [expected, vtype] : cases) {
        TVariant v;
        RawUTF8ToVariant("Été", v, expected);
        EXPECT_EQ(v.VType(), vtype);
        EXPECT_EQ(VariantToUTF8(v), "Été");
        RawUTF8ToVariant({}, v, expected);
        EXPECT_EQ(v.VType(), vtype);
        EXPECT_EQ(VariantToUTF8(v), "");
    }
    TVariant v;
    // An expected type that is not a string kind throws EQulException. Its message names the
    // numeric type, which is 3 here for varInteger.
    try {
        RawUTF8ToVariant("1", v, varInteger);
        FAIL() << "an Integer was made";
    } catch (const EQulException& e) {
        EXPECT_STREQ(e.what(), "RawUTF8ToVariant(ExpectedValueType=3)");
    }
}

TEST(VariantFromText, ArgumentToVariant)
{
    const TVariant doc = TDocVariant::NewArray({1});
    struct Case {
        TVarRec arg;
        uint16_t vtype;
        const char* json;
    };
    // Integers, booleans, doubles and null keep their kind. Currency 15000 writes as 1.5. A value
    // shifted by 40 bits needs Int64. A char, narrow text and UTF-16 text all become varString. A
    // document variant keeps DocVariantVType.
    const Case cases[] = {
        {TVarRec(5), varInteger, "5"},
        {TVarRec(true), varBoolean, "true"},
        {TVarRec(1.5), varDouble, "1.5"},
        {TVarRec(nullptr), varNull, "null"},
        {TVarRec(Currency{15000}), varCurrency, "1.5"},
        {TVarRec(int64_t(1) << 40), varInt64, "1099511627776"},
        {TVarRec('x'), varString, "\"x\""},
        {TVarRec("txt"), varString, "\"txt\""},
        {TVarRec(u"wide"), varString, "\"wide\""},
        {TVarRec(doc), DocVariantVType, "[1]"},
    };
    for (const Case& c : cases) {
        TVariant v;
        ArgumentToVariant(c.arg, v);
        EXPECT_EQ(v.VType(), c.vtype) << c.json;
        EXPECT_EQ(VariantToJSONText(v), c.json);
    }
}

TEST(VariantFromText, FormatJSONToVariant)
{
    // args fill the "%" placeholders as they stand, while params fill "?" as JSON values. So
    // "x\"y" is quoted and escaped, and 2.5 stays a number.
    const TVarRec args[] = {1};
    const TVarRec params[] = {"x\"y", 2.5};
    TVariant v;
    ASSERT_TRUE(FormatJSONToVariant("{a:%,b:?,c:[?]}", args, params, JSON_OPTIONS_FAST, v));
    EXPECT_EQ(VariantToJSONText(v), R"({"a":1,"b":"x\"y","c":[2.5]})");
    // A template that is cut short fails, and the target variant is left empty.
    EXPECT_FALSE(FormatJSONToVariant("{a:%", args, {}, JSON_OPTIONS_FAST, v));
    EXPECT_EQ(v.VType(), varEmpty);
}

TEST(Interning, VariantsShareThePoolsText)
{
    TRawUTF8Interning pool(2);
    // b is built at run time, so it is a separate string with the same contents. Sharing it
    // therefore shows the pool matches by value, not by address.
    std::string a = "shared text", b = "shared ";
    b += "text";
    TVariant x, y;
    pool.UniqueVariant(x, a);
    pool.UniqueVariant(y, b);
    ASSERT_NE(x.SharedText(), nullptr);
    EXPECT_EQ(x.SharedText(), y.SharedText());
    EXPECT_EQ(x.SharedText().use_count(), 3); // the pool, x and y

    struct Case {
        const char* text;
        bool allowDouble;
        uint16_t vtype;
    };
    // Without allowDouble, "1.5" becomes Currency and "1e3" stays text. With allowDouble, "1e3"
    // becomes Double. "12a" is no number, so it stays text. Only text results hold shared text.
    const Case cases[] = {{"123", false, varInteger}, {"1.5", false, varCurrency}, {"1e3", false, varString},
                          {"1e3", true, varDouble},   {"12a", true, varString}};
    for (const Case& c : cases) {
        TVariant v;
        pool.UniqueVariant(v, c.text, int(std::strlen(c.text)), c.allowDouble);
        EXPECT_EQ(v.VType(), c.vtype) << c.text;
        EXPECT_EQ(v.VType() == varString, v.SharedText() != nullptr) << c.text;
    }
    TVariant w;
    // UTF-16 input with the same characters resolves to the same pooled text as the UTF-8 input.
    pool.UniqueVariantString(w, u"shared text");
    EXPECT_EQ(w.SharedText(), x.SharedText());
    TVariant own = TVariant::UTF8("shared text"), number = TVariant::Integer(7);
    // Interning a text variant swaps its own text for the pool's copy. A variant that is not text
    // keeps its kind.
    pool.UniqueVariant(own);
    pool.UniqueVariant(number);
    EXPECT_EQ(own.SharedText(), x.SharedText());
    EXPECT_EQ(number.VType(), varInteger);
    TVariant empty;
    // Empty input still gives a varString variant, with empty text.
    pool.UniqueVariant(empty, "");
    EXPECT_EQ(empty.VType(), varString);
    EXPECT_EQ(empty.Text(), "");
}
