// Variants read from JSON text: in-place values, strings holding JSON, the
// registered custom kinds, arguments; lengths of the written text and the
// binary form of kinds that cannot be written.

#include "utility/DocVariant.h"
#include "utility/InvokeableVariant.h"
#include "utility/Json.h"
#include "utility/Persistent.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace qul;

namespace {

// A custom kind that writes itself as {"$pt":N} and reads that text back.
class TJsonPointKind : public TQulInvokeableVariantType {
public:
    // Each instance takes a new code from NextCustomVariantCode.
    TJsonPointKind() : TQulInvokeableVariantType("TJsonPointKind", NextCustomVariantCode()) {}
    // Accepts only the exact head with no spaces, then decimal digits and a closing '}'; returning
    // false lets the parser read the text as an ordinary object. After the '}', spaces are
    // skipped, the next character goes to endOfValue, and json moves past it, or becomes nullptr
    // at the end of the text. For "{"$pt":3} ,2]" the end is ',' and json points at "2]".
    bool TryJSONToVariant(char*& json, TVariant& value, char* endOfValue) const override
    {
        static const char head[] = "{\"$pt\":";
        if (std::strncmp(json, head, sizeof(head) - 1) != 0)
            return false;
        char* end;
        const long n = std::strtol(json + sizeof(head) - 1, &end, 10);
        // No digits, or anything but '}' right after them, rejects the text.
        if (end == json + sizeof(head) - 1 || *end != '}')
            return false;
        char* p = end + 1;
        while (*p == ' ')
            ++p;
        value = TVariant::Ordinal(VarType(), n);
        if (endOfValue)
            *endOfValue = *p;
        json = *p ? p + 1 : nullptr;
        return true;
    }
    void ToJSON(TTextWriter& w, const TVariant& value, TTextWriterKind) const override
    {
        w.AddNoJSONEscape("{\"$pt\":");
        // The value's raw int64 bits are written as the number, the reverse of TryJSONToVariant.
        w.Add(value.AsInt64Bits());
        w.Add('}');
    }
};

// A custom kind without a JSON form.
class TJsonMuteKind : public TQulInvokeableVariantType {
public:
    TJsonMuteKind() : TQulInvokeableVariantType("TJsonMuteKind", NextCustomVariantCode()) {}
};

std::string Parsed(std::string_view json, uint16_t options)
{
    TVariant v;
    // A parse failure returns the text "malformed", so each case compares one string.
    return ParseJSONToVariant(json, v, options) ? VariantToJSONText(v) : "malformed";
}

} // namespace

TEST(VariantFromJSON, ObjectsWithinStrings)
{
    const char* json = R"({"a":"{\"b\":1}","c":" [1,\"x\"]","d":"x","e":"[1,","f":"12","g":"[1] 2"})";
    struct Case {
        uint16_t options;
        const char* written;
    };
    // Without dvoJSONObjectParseWithinString every string stays a string. With it, "a" and "c"
    // become documents, a leading space allowed. The unfinished "e", the number "f" and "g", which
    // has text after its array, stay strings.
    const Case cases[] = {
        {JSON_OPTIONS_FAST, R"({"a":"{\"b\":1}","c":" [1,\"x\"]","d":"x","e":"[1,","f":"12","g":"[1] 2"})"},
        // Only a whole object or array becomes a document; other strings stay as they were.
        {JSON_OPTIONS_FAST | dvoJSONObjectParseWithinString,
         R"({"a":{"b":1},"c":[1,"x"],"d":"x","e":"[1,","f":"12","g":"[1] 2"})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parsed(json, c.options), c.written) << c.options;
    // Strings within strings, as deep as they go.
    EXPECT_EQ(Parsed(R"(["{\"b\":\"[1,{\\\"c\\\":2}]\"}"])", dvoJSONObjectParseWithinString), R"([{"b":[1,{"c":2}]}])");
}

TEST(VariantFromJSON, RegisteredKindsReadThemselves)
{
    // Once the kind is registered, the parser offers objects to its TryJSONToVariant, inside
    // arrays and objects and before a space and comma. dvoJSONParseDoNotTryCustomVariants turns
    // that off. A string holding such text is read as the kind only with
    // dvoJSONObjectParseWithinString.
    const auto& point = TQulInvokeableVariantType::RegisterVariantType<TJsonPointKind>();
    struct Case {
        const char* json;
        uint16_t options;
        uint16_t firstType; // of the first item
        const char* written;
    };
    const Case cases[] = {
        {R"([{"$pt":3},{"x":1}])", JSON_OPTIONS_FAST, point.VarType(), R"([{"$pt":3},{"x":1}])"},
        {R"([{"$pt":3} ,2])", JSON_OPTIONS_FAST, point.VarType(), R"([{"$pt":3},2])"},
        {R"({"p":{"$pt":3}})", JSON_OPTIONS_FAST, point.VarType(), R"({"p":{"$pt":3}})"},
        {R"([{"$pt":3}])", JSON_OPTIONS_FAST | dvoJSONParseDoNotTryCustomVariants, DocVariantVType,
         R"([{"$pt":3}])"},
        {R"(["{\"$pt\":4}"])", JSON_OPTIONS_FAST | dvoJSONObjectParseWithinString, point.VarType(),
         R"([{"$pt":4}])"},
        {R"(["{\"$pt\":4}"])", JSON_OPTIONS_FAST, varString, R"(["{\"$pt\":4}"])"},
    };
    for (const Case& c : cases) {
        TVariant v;
        ASSERT_TRUE(ParseJSONToVariant(c.json, v, c.options)) << c.json;
        // Only the type of the first item is checked; the written text covers the rest.
        EXPECT_EQ(v.DocPtr()->VValue[0].VType(), c.firstType) << c.json;
        EXPECT_EQ(VariantToJSONText(v), c.written) << c.json;
    }
}

TEST(VariantFromJSON, OneValueInPlace)
{
    struct Case {
        const char* text;
        uint16_t options;
        uint16_t vtype;
        const char* written; // nullptr: malformed
        char end;
        const char* rest;
    };
    // At the end of the text a plain value reports ' ' as its end while a whole document reports
    // 0; options 0 read numbers but no documents.
    const Case cases[] = {
        {" 12 , next", 0, varInteger, "12", ',', " next"},
        {"\"x\"]", JSON_OPTIONS_FAST, varString, R"("x")", ']', ""},
        {"[1,2] ,x", JSON_OPTIONS_FAST, DocVariantVType, "[1,2]", ',', "x"},
        {"{\"a\":null}", JSON_OPTIONS_FAST, DocVariantVType, R"({"a":null})", 0, ""},
        {"null}", JSON_OPTIONS_FAST, varNull, "null", '}', ""},
        {"true", JSON_OPTIONS_FAST, varBoolean, "true", ' ', ""},
        {"1.5e3", JSON_OPTIONS_FAST | dvoAllowDoubleValue, varDouble, "1500", ' ', ""},
        {"1.5e3", JSON_OPTIONS_FAST, varString, R"("1.5e3")", ' ', ""}, // no number without doubles
        {"[1,2]", 0, varEmpty, nullptr, 0, nullptr}, // documents only with options
        {"[1", JSON_OPTIONS_FAST, varEmpty, nullptr, 0, nullptr},
        {"nullx", JSON_OPTIONS_FAST, varEmpty, nullptr, 0, nullptr},
    };
    // Both readers must agree, and each reads a mutable copy of the text.
    for (const Case& c : cases)
        for (auto* read : {&JSONToAnyVariant, &LoadVariantFromJSON}) {
            std::string text = c.text;
            // v starts as an integer and end as 'q', so each case shows that both are overwritten;
            // on failure v ends varEmpty.
            TVariant v = TVariant::Integer(7);
            char end = 'q';
            const char* next = read(v, text.data(), &end, c.options, false);
            ASSERT_EQ(next != nullptr, c.written != nullptr) << c.text;
            EXPECT_EQ(v.VType(), c.vtype) << c.text;
            if (c.written) {
                EXPECT_EQ(VariantToJSONText(v), c.written) << c.text;
                EXPECT_EQ(end, c.end) << c.text;
                EXPECT_STREQ(next, c.rest) << c.text;
            }
        }
    TVariant v = TVariant::Integer(7);
    // A null text returns nullptr and still empties v.
    EXPECT_EQ(LoadVariantFromJSON(v, nullptr, nullptr, JSON_OPTIONS_FAST), nullptr);
    EXPECT_EQ(v.VType(), varEmpty);

    // The caller's text stays as it was; the fast options are those of the document.
    const std::string json = R"({"a":"\u00e9"})";
    ASSERT_TRUE(ParseJSONToVariantFast(json, v));
    EXPECT_EQ(json, R"({"a":"\u00e9"})");
    EXPECT_EQ(v.DocPtr()->VOptions, JSON_OPTIONS_FAST | dvoIsObject);
    // A failed parse leaves v varEmpty.
    EXPECT_FALSE(ParseJSONToVariantFast("{", v));
    EXPECT_EQ(v.VType(), varEmpty);
}

TEST(VariantFromJSON, ValuesDecodedInPlace)
{
    struct Case {
        const char* value;
        bool wasString;
        uint16_t options;
        const char* written;
    };
    // wasString keeps the text a string; exponents become numbers only with dvoAllowDoubleValue,
    // and arrays only with options set.
    const Case cases[] = {
        {"12", false, 0, "12"},
        {"12", true, 0, R"("12")"},
        {"1e2", false, 0, R"("1e2")"},
        {"1e2", false, JSON_OPTIONS_FAST | dvoAllowDoubleValue, "100"},
        {"[1]", false, JSON_OPTIONS_FAST, "[1]"},
        {"[1]", true, JSON_OPTIONS_FAST, R"("[1]")"},
        {"[1]", false, 0, R"("[1]")"},
    };
    for (const Case& c : cases) {
        std::string text = c.value;
        TVariant v;
        JSONValueToVariant(text.data(), c.wasString, v, c.options);
        EXPECT_EQ(VariantToJSONText(v), c.written) << c.value << " " << c.options;
    }
    const std::pair<const char*, uint16_t> kinds[] = {
        {"12", varInt64}, {"1.25", varCurrency}, {"1.23456", varDouble}, {"1e5", varDouble},
        {"1e400", varString}, {"99999999999999999999", varDouble}, {"x", varString}};
    // "1.25" is varCurrency, while "1.23456" with five decimals becomes varDouble, as do 20 digits
    // beyond int64; "1e400", out of double range, stays varString.
    for (const auto& [text, kind] : kinds)
        EXPECT_EQ(NumberTextKindAllowDouble(text), kind) << text;
}

TEST(VariantFromJSON, ArgumentsAsVariants)
{
    const TVariant inner = TVariant::Wide(u"w");
    const TQulPersistent object;
    struct Case {
        TVarRec arg;
        uint16_t vtype;
        const char* written;
    };
    // Currency{15000} writes 1.5, with four implied decimals. A void pointer to the object becomes
    // null, while a typed pointer becomes its document. char16_t text is written as UTF-8.
    const Case cases[] = {
        {int32_t(-5), varInteger, "-5"},
        {true, varBoolean, "true"},
        {2.5, varDouble, "2.5"},
        {static_cast<const void*>(&object), varNull, "null"},
        {&object, DocVariantVType, "{}"}, // an object becomes its document, not its class name
        {Currency{15000}, varCurrency, "1.5"},
        {int64_t(1) << 40, varInt64, "1099511627776"},
        {uint64_t(5), varUInt64, "5"},
        {UINT64_MAX, varUInt64, "18446744073709551615"},
        {inner, varUString, R"("w")"},
        {'c', varString, R"("c")"},
        {"text", varString, R"("text")"},
        {u'\u00e9', varString, "\"\xC3\xA9\""},
        {u"\u00e9t\u00e9", varString, "\"\xC3\xA9t\xC3\xA9\""},
    };
    for (const Case& c : cases) {
        TVariant v;
        ArgumentToVariant(c.arg, v);
        EXPECT_EQ(v.VType(), c.vtype) << c.written;
        EXPECT_EQ(VariantToJSONText(v), c.written);
    }
}

TEST(VariantFromJSON, TextLengthsAndUnwritableKinds)
{
    const TVariant values[] = {TVariant(),
                               TVariant::UTF8("a \"quoted\"\n\xC3\xA9"),
                               TVariant::Wide(u"\u00e9\t"),
                               TVariant::Double(0.1),
                               TDocVariant::NewJSON(R"({"a":[1,"x",{"b":null}],"c":1.5})")};
    // The computed length must equal the written size for both writer kinds, across escapes, wide
    // text, a double and a nested document.
    for (const TVariant& v : values)
        for (auto kind : {TTextWriterKind::twJSONEscape, TTextWriterKind::twNone})
            EXPECT_EQ(VariantJSONTextLength(v, kind), int64_t(VariantToJSONText(v, kind).size()))
                << VariantToJSONText(v);

    // A kind that cannot write itself has no binary form either; nothing is written.
    const auto& mute = TQulInvokeableVariantType::RegisterVariantType<TJsonMuteKind>();
    std::string bin = "kept";
    EXPECT_FALSE(SaveVariantBinary(TVariant::Ordinal(mute.VarType(), 1), bin));
    EXPECT_EQ(bin, "kept");
    EXPECT_EQ(VariantBinaryLength(TVariant::Ordinal(mute.VarType(), 1)), 0u);
    EXPECT_TRUE(SaveVariantBinary(TVariant::Integer(1), bin));
    // SaveVariantBinary appends: "kept" is 4 bytes and an integer's form is 6.
    EXPECT_EQ(bin.size(), 4u + 6u);
}

TEST(VariantFromJSON, TextsStartingWithTheBase64MagicWriteBackAsJSON)
{
    // A Base64 payload after the magic needs no escape and is written as it is;
    // anything else after it is escaped, so that the text reads back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"\xEF\xBF\xB0YWJj", "\"\xEF\xBF\xB0YWJj\""},
        {"\xEF\xBF\xB0x\",\"admin\":true", "\"\xEF\xBF\xB0x\\\",\\\"admin\\\":true\""},
        {"\xEF\xBF\xB0\\\n", "\"\xEF\xBF\xB0\\\\\\n\""},
    };
    // In the second case the quotes are escaped, so they cannot end the JSON string early and add
    // members of their own; reading it back inside an array returns the exact text.
    for (const auto& [text, json] : cases) {
        const TVariant v = TVariant::UTF8(text);
        EXPECT_EQ(VariantToJSONText(v), json);
        TVariant back;
        ASSERT_TRUE(ParseJSONToVariant(std::string("[") + json + "]", back));
        EXPECT_EQ(back.DocPtr()->Values(0).Text(), text);
    }
}
