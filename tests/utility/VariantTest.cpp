// Variants: binary form, number kinds, conversions and comparison; documents.

#include "utility/DocVariant.h"
#include "utility/VarInt.h"
#include "utility/Variant.h"

#include "UtilityTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace qul;
using utiltest::Hex;

TEST(VarInt, Encodings)
{
    // Seven bits go in each byte, lowest first, and the high bit marks that more bytes follow. 128
    // is 0x80 (low bits 0, more to come) then 0x01. 0xFFFFFFFF needs five bytes, the last holding
    // the top 4 bits as 0x0f.
    const std::pair<uint32_t, std::string> cases[] = {
        {0, "00"}, {127, "7f"}, {128, "8001"}, {16383, "ff7f"}, {16384, "808001"}, {0xFFFFFFFF, "ffffffff0f"}};
    for (const auto& [value, hex] : cases) {
        std::string s;
        AppendVarUInt32(value, s);
        EXPECT_EQ(Hex(s), hex);
        // VarUInt32Length must predict the size that AppendVarUInt32 wrote.
        EXPECT_EQ(VarUInt32Length(value), int(s.size()));
        const auto* p = reinterpret_cast<const uint8_t*>(s.data());
        uint32_t back = 0;
        EXPECT_TRUE(ReadVarUInt32Safe(p, p + s.size(), back));
        EXPECT_EQ(back, value);
        // Cut short, the varint does not read.
        p = reinterpret_cast<const uint8_t*>(s.data());
        EXPECT_EQ(ReadVarUInt32Safe(p, p + s.size() - 1, back), false);
        if (s.size() > 1) { // the caller took the first byte itself
            p = reinterpret_cast<const uint8_t*>(s.data()) + 1;
            // ReadVarUInt32Rest returns the value's bits above the first seven, already shifted,
            // so ORing the first byte's low bits rebuilds the value. For 16384, bytes 80 80 01,
            // the first byte gives 0 and the rest gives 16384.
            EXPECT_EQ(ReadVarUInt32Rest(p) | (uint8_t(s[0]) & 0x7F), value);
            EXPECT_EQ(p, reinterpret_cast<const uint8_t*>(s.data() + s.size()));
        }
    }
    uint8_t written[16];
    // WriteVarString writes the length as a varint, then the bytes, and returns the end pointer.
    EXPECT_EQ(Hex(written, size_t(WriteVarString("abc", written) - written)), "03616263");
    EXPECT_EQ(Hex(written, size_t(WriteVarString("", written) - written)), "00");
    // Five bytes with the continuation bit, then a sixth: longer than any 32-bit varint, so it is
    // rejected.
    const std::string bad = utiltest::Bytes("ffffffffff01");
    const auto* p = reinterpret_cast<const uint8_t*>(bad.data());
    uint32_t v;
    EXPECT_FALSE(ReadVarUInt32Safe(p, p + bad.size(), v));
    std::string s;
    AppendVarString("abc", s);
    p = reinterpret_cast<const uint8_t*>(s.data());
    std::string back;
    // One length byte and three text bytes make 4, so an end at 3 cuts the text.
    EXPECT_FALSE(ReadVarString(p, p + 3, back)); // the end cuts the bytes
    EXPECT_TRUE(ReadVarString(p, p + 4, back));
    EXPECT_EQ(back, "abc");
}

TEST(Variant, BinaryForm)
{
    const std::pair<TVariant, std::string> cases[] = {
        {TVariant(), "0000"},
        {TVariant::Null(), "0100"},
        {TVariant::Integer(1), "030001000000"},
        {TVariant::UTF8("abc"), "0001" "03616263"},
        {TVariant::UTF8(""), "0001" "00"},
        {TVariant::Boolean(true), "0b00ffff"},
        {TVariant::Wide(u"A"), "0201" "024100"},
        {TVariant::Int64(-2), "1400feffffffffffffff"},
        {TVariant::Double(1.0), "0500000000000000f03f"},
    };
    // Each form must match its hex and its predicted length, and must read back to the same type
    // and an equal value; the reader returns the pointer just past what it took.
    for (const auto& [v, hex] : cases) {
        std::string bin;
        SaveVariantBinary(v, bin);
        EXPECT_EQ(Hex(bin), hex);
        EXPECT_EQ(VariantBinaryLength(v), bin.size());
        TVariant back;
        const auto* p = reinterpret_cast<const uint8_t*>(bin.data());
        EXPECT_EQ(LoadVariantBinary(back, p, p + bin.size(), 0), p + bin.size()) << hex;
        EXPECT_EQ(back.VType(), v.VType());
        EXPECT_EQ(VariantCompare(back, v, false), 0) << hex;
        // Two-byte forms have no value bytes to cut, so only longer forms are checked cut short by
        // one.
        if (bin.size() > 2) {
            EXPECT_EQ(LoadVariantBinary(back, p, p + bin.size() - 1, 0), nullptr) << hex;
        }
    }
}

TEST(Variant, DocumentsTravelAsJSONText)
{
    TVariant doc;
    ASSERT_TRUE(ParseJSONToVariant("{\"a\":[1,2]}", doc));
    std::string bin;
    SaveVariantBinary(doc, bin);
    // A document is saved as a three-byte header followed by its JSON text.
    EXPECT_EQ(Hex(bin.substr(0, 3)), "1001" "0b");
    EXPECT_EQ(bin.substr(3), "{\"a\":[1,2]}");
    const auto* p = reinterpret_cast<const uint8_t*>(bin.data());
    TVariant back;
    // Loading it needs JSON options: with 0 the reader fails, and with JSON_OPTIONS_FAST it
    // rebuilds the document.
    EXPECT_EQ(LoadVariantBinary(back, p, p + bin.size(), 0), nullptr);
    ASSERT_NE(LoadVariantBinary(back, p, p + bin.size(), JSON_OPTIONS_FAST), nullptr);
    ASSERT_NE(back.DocPtr(), nullptr);
    EXPECT_EQ(back.DocPtr()->ToJSON(), "{\"a\":[1,2]}");
}

TEST(Variant, NumberKinds)
{
    struct Case {
        const char* text;
        bool allowDouble;
        bool ok;
        uint16_t vtype;
    };
    // 2147483647 fits int32, and one more needs int64. "1.5" and "0.5" are currency. Five
    // decimals, exponents or 20 digits need allowDouble. "444444444444444444.5" times 10000 as
    // currency would pass the int64 range, so only a double holds it.
    const Case cases[] = {
        {"2147483647", false, true, varInteger}, {"2147483648", false, true, varInt64},
        {"-2147483648", false, true, varInteger}, {"1.5", false, true, varCurrency},
        {"1.23456", false, false, 0},             {"1.23456", true, true, varDouble},
        {"1e3", false, false, 0},                 {"1e3", true, true, varDouble},
        {"1e400", true, false, 0},                {"012", false, false, 0},
        {"0.5", false, true, varCurrency},        {"99999999999999999999", false, false, 0},
        {"99999999999999999999", true, true, varDouble}, {"abc", true, false, 0},
        {"444444444444444444.5", false, false, 0},       {"444444444444444444.5", true, true, varDouble},
        // Exponents of more than 3 digits are no number, however many digits follow.
        {"0e1111111111", true, false, 0},                {"1e-99999999999999999999", true, false, 0},
        {"1e-323", true, true, varDouble},               {"1e0307", true, false, 0},
        // A leading 0 is followed by the point or nothing, exponent or not.
        {"0e5", true, false, 0},                         {"-0.5e2", true, true, varDouble},
    };
    for (const auto& c : cases) {
        TVariant v;
        EXPECT_EQ(NumericTextToVariant(c.text, v, c.allowDouble), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v.VType(), c.vtype) << c.text;
        }
    }
    TVariant v;
    ASSERT_TRUE(NumericTextToVariant("-1.5", v));
    // Currency keeps the value times 10000, so -1.5 is stored as -15000.
    EXPECT_EQ(v.AsInt64Bits(), -15000);
    // Leading spaces are skipped, but letters after null reject it.
    EXPECT_FALSE(UnquotedJSONToVariant("nullx", v));
    EXPECT_TRUE(UnquotedJSONToVariant(" null", v));
    EXPECT_EQ(v.VType(), varNull);
}

TEST(Variant, Conversions)
{
    int32_t i = 0;
    // 2^31 is one past INT32_MAX and fails; -2^31 fits.
    EXPECT_FALSE(VariantToInteger(TVariant::Int64(2147483648LL), i));
    EXPECT_TRUE(VariantToInteger(TVariant::Int64(-2147483648LL), i));
    EXPECT_EQ(i, INT32_MIN);
    bool b = true;
    // The call succeeds for integer 2 yet sets b to false.
    EXPECT_TRUE(VariantToBoolean(TVariant::Integer(2), b));
    EXPECT_FALSE(b);
    // The text "TRUE" in capitals reads as true.
    EXPECT_TRUE(VariantToBoolean(TVariant::UTF8("TRUE"), b));
    EXPECT_TRUE(b);
    EXPECT_EQ(VariantToUTF8(TVariant::Boolean(true)), "1");
    EXPECT_EQ(VariantToUTF8(TVariant::Null()), "null");
    EXPECT_EQ(VariantToUTF8(TVariant::Date(36925)), "2001-02-03");
    // Currency 12345 is written with four decimals, as 1.2345.
    EXPECT_EQ(VariantToUTF8(TVariant::Currency(12345)), "1.2345");
    // A zero date is written as an empty JSON string.
    EXPECT_EQ(VariantToJSONText(TVariant::Date(0)), "\"\"");
    EXPECT_EQ(VariantToJSONText(TVariant::UTF8("a\"b")), "\"a\\\"b\"");
    // Escaped after the Base64 magic too, so the JSON stays whole.
    EXPECT_EQ(VariantToJSONText(TVariant::UTF8("\xEF\xBF\xB0\"x")), "\"\xEF\xBF\xB0\\\"x\"");
}

// A reference to a document edits the one document; a value is a copy of its own.
TEST(Variant, ReferenceAndValueAssignment)
{
    TVariant doc;
    ASSERT_TRUE(ParseJSONToVariant("{\"a\":1}", doc, 0));
    TVariant reference, value;
    // The reference shares doc's document, so "b" added through it shows in doc; the value copy
    // alone gets "c".
    AssignVariantReference(doc, reference);
    AssignVariantValue(doc, value);
    reference.DocPtr()->AddValue("b", TVariant::Integer(2));
    value.DocPtr()->AddValue("c", TVariant::Integer(3));
    EXPECT_EQ(VariantToJSONText(doc), R"({"a":1,"b":2})");
    EXPECT_EQ(VariantToJSONText(reference), R"({"a":1,"b":2})");
    EXPECT_EQ(VariantToJSONText(value), R"({"a":1,"c":3})");

    // Simple values and texts are copied as they are.
    for (const TVariant& v : {TVariant::Integer(5), TVariant::UTF8("x"), TVariant::Null(), TVariant()}) {
        TVariant target = TVariant::Double(9);
        AssignVariantReference(v, target);
        EXPECT_EQ(target.VType(), v.VType());
        EXPECT_EQ(VariantToJSONText(target), VariantToJSONText(v));
    }
    // Assigning a variant to itself leaves its document intact.
    AssignVariantReference(doc, doc);
    EXPECT_EQ(VariantToJSONText(doc), R"({"a":1,"b":2})");
}

TEST(Variant, Compare)
{
    // Empty and null compare equal, empty sorts before integer 0, and integer 1 equals double 1.0
    // across kinds.
    EXPECT_EQ(VariantCompare(TVariant(), TVariant::Null(), false), 0);
    EXPECT_EQ(VariantCompare(TVariant(), TVariant::Integer(0), false), -1);
    EXPECT_EQ(VariantCompare(TVariant::Integer(1), TVariant::Double(1.0), false), 0);
    EXPECT_NE(VariantCompare(TVariant::UTF8("abc"), TVariant::UTF8("ABC"), false), 0);
    EXPECT_EQ(VariantCompare(TVariant::UTF8("abc"), TVariant::UTF8("ABC"), true), 0);
    EXPECT_LT(VariantCompare(TVariant::Boolean(false), TVariant::Boolean(true), false), 0);
    // Equal numbers of different integer kinds hash differently; empty hashes to 0 and null to 1.
    EXPECT_NE(VariantHash(TVariant::Integer(5), false), VariantHash(TVariant::Ordinal(varByte, 5), false));
    EXPECT_EQ(VariantHash(TVariant(), false), 0u);
    EXPECT_EQ(VariantHash(TVariant::Null(), false), 1u);
    EXPECT_EQ(VariantHash(TVariant::UTF8("Ab"), true), VariantHash(TVariant::UTF8("aB"), true));
}

// Unsigned 64-bit values against every other numeric kind, in both orders.
TEST(Variant, CompareUInt64WithOtherNumbers)
{
    const uint64_t top = UINT64_MAX, half = uint64_t(1) << 63;
    struct Case {
        TVariant a, b;
        int expected;
    };
    // UINT64_MAX is about 1.8e19, above 1e19, while 2^63 is about 9.2e18, below it. 2^63 is
    // INT64_MAX + 1. The last case would tie if both sides went through double, since 2^53 + 1 has
    // no double form, so the comparison must stay exact.
    const Case cases[] = {
        {TVariant::UInt64(top), TVariant::Double(1e19), 1},
        {TVariant::UInt64(half), TVariant::Double(1e19), -1},
        {TVariant::UInt64(top), TVariant::Single(1e19f), 1},
        {TVariant::UInt64(top), TVariant::Int64(-1), 1},
        {TVariant::UInt64(half), TVariant::Int64(INT64_MAX), 1},
        {TVariant::UInt64(top), TVariant::Integer(5), 1},
        {TVariant::UInt64(half), TVariant::Ordinal(varByte, 200), 1},
        {TVariant::UInt64(half), TVariant::Currency(INT64_MAX), 1},
        {TVariant::UInt64(half), TVariant::Boolean(true), 1},
        {TVariant::UInt64(5), TVariant::Int64(5), 0},
        {TVariant::UInt64(5), TVariant::Int64(-5), 1},
        {TVariant::UInt64(uint64_t(1) << 53), TVariant::Int64((int64_t(1) << 53) + 1), -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VariantCompare(c.a, c.b, false), c.expected) << c.a.AsInt64Bits() << " " << c.b.VType();
        // Swapping the operands must negate the result.
        EXPECT_EQ(VariantCompare(c.b, c.a, false), -c.expected) << c.a.AsInt64Bits() << " " << c.b.VType();
    }
}

TEST(Variant, TextsThatCompareEqualHashAlike)
{
    using namespace std::string_literals;
    const std::u16string ete = u"\u00E9t\u00E9", ETE = u"\u00C9T\u00C9"; // accented letters
    struct Case {
        const char* what;
        TVariant a, b;
        bool caseInsensitive;
        int sign; // of VariantCompare (a, b)
    };
    // Case folding covers ASCII only, so U+00E9 against U+00C9 stays positive, since 0xE9 > 0xC9.
    // Texts compare across zero units and bytes, so "a\0b" against "A\0C" differs at b < c.
    const Case cases[] = {
        {"wide, ASCII letters fold", TVariant::Wide(u"abc"), TVariant::Wide(u"ABC"), true, 0},
        {"wide, accents do not fold", TVariant::Wide(ete), TVariant::Wide(ETE), true, 1},
        {"wide, folded order", TVariant::Wide(u"a"), TVariant::Wide(u"B"), true, -1},
        {"wide, a prefix first", TVariant::Wide(u"ab"), TVariant::Wide(u"ABC"), true, -1},
        {"wide, past a zero unit", TVariant::Wide(u"a\0b"s), TVariant::Wide(u"A\0B"s), true, 0},
        {"wide, differing past a zero unit", TVariant::Wide(u"a\0b"s), TVariant::Wide(u"a\0c"s), true, -1},
        {"8-bit, accents do not fold", TVariant::UTF8("\xC3\xA9"), TVariant::UTF8("\xC3\x89"), true, 1},
        {"8-bit, differing past a zero byte", TVariant::UTF8("a\0b"s), TVariant::UTF8("a\0c"s), false, -1},
        {"8-bit, without case past a zero byte", TVariant::UTF8("a\0b"s), TVariant::UTF8("A\0C"s), true, -1},
        {"8-bit, folded past a zero byte", TVariant::UTF8("a\0b"s), TVariant::UTF8("A\0B"s), true, 0},
    };
    for (const Case& c : cases) {
        const int r = VariantCompare(c.a, c.b, c.caseInsensitive);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.what;
        if (c.sign == 0) {
            // Texts that compare equal must hash alike under the same case flag.
            EXPECT_EQ(VariantHash(c.a, c.caseInsensitive), VariantHash(c.b, c.caseInsensitive)) << c.what;
        }
    }
}

TEST(DocVariant, ParsingAndPseudoMembers)
{
    TDocVariantData d;
    // The text null gives an object kind, and "[]" gives an empty array.
    ASSERT_TRUE(d.InitJSON("null"));
    EXPECT_EQ(d.Kind(), TDocVariantKind::dvObject);
    ASSERT_TRUE(d.InitJSON("[]"));
    EXPECT_EQ(d.Kind(), TDocVariantKind::dvArray);
    EXPECT_EQ(d.Count(), 0);
    EXPECT_FALSE(d.InitJSON("[1,2"));
    // Unquoted and single-quoted names are accepted, and the duplicate a is kept: four members,
    // with both a listed in _json.
    ASSERT_TRUE(d.InitJSON(" {a:1, 'b':\"x\", \"c\":[true,null,1.5,{\"d\":2147483648}], a:2} "));
    EXPECT_EQ(d.Get("_Count").AsInt64Bits(), 4);
    // _kind reads 1 for this object and 2 for the array below.
    EXPECT_EQ(d.Get("_kind").AsInt64Bits(), 1);
    EXPECT_EQ(d.Get("_json").Text(), "{\"a\":1,\"b\":\"x\",\"c\":[true,null,1.5,{\"d\":2147483648}],\"a\":2}");
    EXPECT_EQ(d.Value("c").DocPtr()->Get("_kind").AsInt64Bits(), 2);
    EXPECT_EQ(d.Value("c").DocPtr()->Get("3").DocPtr()->Value("d").VType(), varInt64);
    EXPECT_EQ(d.Value("c").DocPtr()->Get("2").VType(), varCurrency);
    // Lookup returns the first of the two members named a.
    EXPECT_EQ(d.Value("A").AsInt64Bits(), 1); // names fold ASCII case by default
    // A missing name reads as null.
    EXPECT_EQ(d.Value("zz").VType(), varNull);

    TDocVariantData strict;
    ASSERT_TRUE(strict.InitJSON("[1,2,3]", 0));
    // Index text must be a whole non-negative decimal number; anything else gives -1.
    EXPECT_EQ(strict.GetValueIndex("2"), 2);
    EXPECT_EQ(strict.GetValueIndex("-1"), -1);
    EXPECT_EQ(strict.GetValueIndex("2x"), -1);
    EXPECT_THROW(strict.Values(5), EDocVariant);
    EXPECT_THROW(strict.SetValues(5, TVariant::Integer(1)), EDocVariant);
    try {
        strict.Values(5);
    } catch (const EDocVariant& e) {
        // The message gives both the index and the count.
        EXPECT_STREQ(e.what(), "Out of range Values[5] (count=3)");
    }
    EXPECT_FALSE(strict.Delete(-1));
    // An array takes no named value and throws, but Set with "_" appends.
    EXPECT_THROW(strict.AddOrUpdateValue("x", TVariant::Integer(1)), EDocVariant);
    strict.Set("_", TVariant::Integer(5));
    EXPECT_EQ(strict.ToJSON(), "[1,2,3,5]");
}

TEST(DocVariant, EditingAndOutput)
{
    TDocVariantData d;
    d.Init(JSON_OPTIONS_FAST);
    d.Set("x", TVariant::Integer(5));
    // Set replaces the existing x in place; AddValue appends, and an empty variant is written as
    // null.
    d.Set("x", TVariant::Integer(6));
    d.AddValue("b", TVariant::UTF8("t"));
    d.AddValue("a", TVariant());
    EXPECT_EQ(d.ToJSON(), "{\"x\":6,\"b\":\"t\",\"a\":null}");
    d.SortByName();
    EXPECT_EQ(d.ToJSON(), "{\"a\":null,\"b\":\"t\",\"x\":6}");
    TDocVariantData r;
    // "a" holds null and does not appear in r from this call.
    d.Reduce({"x", "a"}, false, r, true);
    EXPECT_EQ(r.ToJSON(), "{\"x\":6}");
    EXPECT_TRUE(d.Delete("b"));
    // DeleteByValue returns how many members it removed, here the one null.
    EXPECT_EQ(d.DeleteByValue(TVariant()), 1);
    EXPECT_EQ(d.ToJSON(), "{\"x\":6}");
    // An object takes no unnamed item.
    EXPECT_THROW(d.AddItem(TVariant::Integer(1)), EDocVariant);

    TDocVariantData a;
    ASSERT_TRUE(a.InitJSON("[3,\"b\",1,\"a\",null]"));
    a.SortByValue();
    // Sorting by value puts null first, then numbers, then strings.
    EXPECT_EQ(a.ToJSON(), "[null,1,3,\"a\",\"b\"]");
    EXPECT_EQ(a.ToCSV(), "null,1,3,a,b");
    a.Reverse();
    EXPECT_EQ(a.ToCSV(";"), "b;a;3;1;null");
    // Human-readable output uses CRLF line ends and tab indents, and starts with a line end.
    EXPECT_EQ(a.ToJSON(TTextWriterJSONFormat::jsonHumanReadable), "\r\n[\r\n\t\"b\",\r\n\t\"a\",\r\n\t3,\r\n\t1,\r\n\tnull\r\n]");

    TDocVariantData rows;
    ASSERT_TRUE(rows.InitJSON("[{\"a\":1,\"b\":2},{\"a\":3,\"b\":4}]"));
    // The non-expanded form lists the field names once, then each row's values in order.
    EXPECT_EQ(rows.ToNonExpandedJSON(), "{\"fieldCount\":2,\"rowCount\":2,\"values\":[\"a\",\"b\",1,2,3,4]}");
    rows.SortArrayByField("a");
    EXPECT_EQ(rows.ToJSON(), "[{\"a\":3,\"b\":4},{\"a\":1,\"b\":2}]");
    rows.Reduce({"b"}, true, r);
    EXPECT_EQ(r.ToJSON(), "[{\"b\":4},{\"b\":2}]");

    TDocVariantData csv;
    // Names and values split at '=' and pairs at ';', and the values stay strings.
    csv.InitCSV("a=1;b=2", 0, '=', ';');
    EXPECT_EQ(csv.ToJSON(), "{\"a\":\"1\",\"b\":\"2\"}");
    TDocVariantData path;
    path.InitObjectFromPath("a.b.c", TVariant::Integer(5));
    EXPECT_EQ(path.ToJSON(), "{\"a\":{\"b\":{\"c\":5}}}");
    TDocVariantData ext;
    ext.Init(dvoSerializeAsExtendedJson);
    ext.AddValue("id", TVariant::Integer(1));
    ext.AddValue("a b", TVariant::Integer(2));
    // Extended JSON leaves identifier-like names unquoted and quotes "a b".
    EXPECT_EQ(ext.ToJSON(), "{id:1,\"a b\":2}");
}

TEST(DocVariant, CopiesAndComparison)
{
    TVariant fast, plain;
    ASSERT_TRUE(ParseJSONToVariant("{\"a\":1}", fast, JSON_OPTIONS_FAST));
    ASSERT_TRUE(ParseJSONToVariant("{\"a\":1}", plain, 0));
    TVariant fastCopy = fast, plainCopy = plain;
    fastCopy.DocPtr()->Set("a", TVariant::Integer(2));
    plainCopy.DocPtr()->Set("a", TVariant::Integer(2));
    // Copies of a JSON_OPTIONS_FAST document share it; with options 0 the copy has its own
    // document.
    EXPECT_EQ(fast.DocPtr()->ToJSON(), "{\"a\":2}"); // shared
    EXPECT_EQ(plain.DocPtr()->ToJSON(), "{\"a\":1}"); // copied by value

    TVariant ab, ba;
    ASSERT_TRUE(ParseJSONToVariant("{\"a\":1,\"b\":2}", ab));
    ASSERT_TRUE(ParseJSONToVariant("{\"b\":2,\"a\":1}", ba));
    // Member order counts in comparison, while spacing in the source text does not.
    EXPECT_NE(VariantCompare(ab, ba, false), 0);
    TVariant same;
    ASSERT_TRUE(ParseJSONToVariant("{ \"a\" : 1 , \"b\" : 2 }", same));
    EXPECT_EQ(VariantCompare(ab, same, false), 0);
}
