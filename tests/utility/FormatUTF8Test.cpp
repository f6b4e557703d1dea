// Integer and currency texts, FormatUTF8 and its quoting forms.
#include "utility/FormatUTF8.h"
#include "utility/NumberText.h"
#include "utility/QulException.h"
#include "utility/Variant.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

using namespace qul;

// Each % in the template takes the next argument in list order, and each argument kind is written
// as its own text.
TEST(FormatUTF8, TemplatesAndArguments)
{
    EXPECT_EQ(FormatUTF8("a%b%c", {1, 'x'}), "a1bxc");
    // The second % has no argument: it is dropped and the rest is copied.
    EXPECT_EQ(FormatUTF8("a%b%c", {1}), "a1bc");
    // The first % past the last argument is dropped, but later ones are copied unchanged:
    // "a%b%c%d%" with one argument gives a1bc%d%.
    EXPECT_EQ(FormatUTF8("a%b%c%d%", {1}), "a1bc%d%");
    // With an empty argument list the % is not dropped, so the template comes back whole.
    EXPECT_EQ(FormatUTF8("100%", {}), "100%");
    EXPECT_EQ(FormatUTF8("%", {true}), "1");
    // Booleans give 0 and 1, and -2147483647 - 1 is the lowest int32 value, written this way so
    // the literal stays an int.
    EXPECT_EQ(FormatUTF8("[%][%]", {false, -2147483647 - 1}), "[0][-2147483648]");
    // The lowest int64 keeps all its digits, a double gives its shortest text, and Currency{-1}
    // prints as -0.0001 because a currency counts units of 1/10000.
    EXPECT_EQ(FormatUTF8("%/%/%", {int64_t(-9223372036854775807LL - 1), 1.5, Currency{-1}}),
              "-9223372036854775808/1.5/-0.0001");
    // An empty std::string adds nothing between the brackets. A UTF-16 argument is written as
    // UTF-8: two bytes for U+00E9 and four for the surrogate pair of U+1F600.
    EXPECT_EQ(FormatUTF8("<%><%>", {std::string(), u"\u00e9\U0001F600"}), "<><\xC3\xA9\xF0\x9F\x98\x80>");
    // An unpaired surrogate ends the text of that argument.
    EXPECT_EQ(FormatUTF8("<%>", {std::u16string_view(u"a\xD800z", 3)}), "<a>");
}

TEST(FormatUTF8, ArgumentLimit)
{
    // Thirty-one equal arguments for thirty-one % fill every place, so 31 arguments are accepted.
    std::vector<TVarRec> args(31, TVarRec(7));
    const std::string format(31, '%');
    EXPECT_EQ(FormatUTF8(format, args), std::string(31, '7'));
    // A 32nd argument makes the call throw even though the template still has only 31 %, so the
    // count of arguments alone is checked. The message is matched exactly.
    args.push_back(7);
    try {
        FormatUTF8(format, args);
        // FAIL ends the test when no exception was thrown.
        FAIL() << "32 arguments were accepted";
    } catch (const EQulException& e) {
        EXPECT_STREQ(e.what(), "FormatUTF8: too many args (max=32)!");
    }
}

// The same pointer gives 16 zero-padded hex digits: lower case when it sits among template text,
// upper case when the template is only "%" or when ArgumentToUTF8 converts it.
TEST(FormatUTF8, PointersAreLowerCaseInTemplatesAndUpperCaseAlone)
{
    const void* p = reinterpret_cast<const void*>(uintptr_t(0xABCDEF12));
    EXPECT_EQ(FormatUTF8("p=%", {p}), "p=00000000abcdef12");
    EXPECT_EQ(FormatUTF8("%", {p}), "00000000ABCDEF12");
    EXPECT_EQ(ArgumentToUTF8(p), "00000000ABCDEF12");
}

TEST(FormatUTF8, ArgumentKinds)
{
    // One row per argument kind: the TVarRec built from a plain value, its expected text, and
    // whether ArgumentToUTF8 reports it as a string.
    struct Case {
        TVarRec arg;
        const char* text;
        bool isString;
    };
    const std::string s = "s";
    const Case cases[] = {
        {42, "42", false},           {true, "1", false},      {'c', "c", true},
        {0.0, "0", false},           {Currency{15000}, "1.50", false},
        {int64_t(1) << 40, "1099511627776", false},           {"pchar", "pchar", true},
        {u'\u20AC', "\xE2\x82\xAC", true},                    {s, "s", true},
        {UINT64_MAX, "18446744073709551615", false},          {uint64_t(1) << 63, "9223372036854775808", false},
        {uint64_t(42), "42", false},                          {uint32_t(4294967295u), "4294967295", false},
    };
    for (const Case& c : cases) {
        // The flag starts as the opposite of the expected answer, so the check below fails unless
        // ArgumentToUTF8 actually writes it.
        bool isString = !c.isString;
        EXPECT_EQ(ArgumentToUTF8(c.arg, &isString), c.text);
        EXPECT_EQ(isString, c.isString) << c.text;
    }
    // ArgumentToInt64 accepts integer-like arguments: true gives 1. A text, and a uint64 above
    // INT64_MAX, return false.
    int64_t v = 0;
    EXPECT_TRUE(ArgumentToInt64(true, v));
    EXPECT_EQ(v, 1);
    EXPECT_FALSE(ArgumentToInt64("12", v));
    EXPECT_FALSE(ArgumentToInt64(UINT64_MAX, v));
    EXPECT_EQ(v, 1); // left alone when false
    // Variants: their text, and their JSON as a JSON parameter.
    const TVariant x = TVariant::UTF8("x\"");
    const TVariant n = TVariant::Int64(-5);
    bool isString = false;
    EXPECT_EQ(ArgumentToUTF8(x, &isString), "x\"");
    EXPECT_TRUE(isString);
    EXPECT_EQ(ArgumentToUTF8(n, &isString), "-5");
    EXPECT_FALSE(isString);
    // When the flag is true, each ? takes the next parameter as JSON, so x" is quoted with its
    // quote escaped and -5 stays bare. The % puts x" in raw.
    EXPECT_EQ(FormatUTF8("{a:?,b:?,c:%}", {x}, {x, n}, true), R"({a:"x\"",b:-5,c:x"})");
    // A uint64 that fits in int64 converts.
    EXPECT_TRUE(ArgumentToInt64(uint64_t(7), v));
    EXPECT_EQ(v, 7);
}

// Each row holds a variant, its text after "a" in a template, and its text when it is the whole
// template or converted alone.
TEST(FormatUTF8, VariantsInTemplatesAreNumbersWhenIntegers)
{
    // In a template an integer variant (empty and null count as 0) gives its number;
    // other variants, and "%" alone, give the variant's text.
    const struct {
        TVariant value;
        const char* inTemplate;
        const char* alone;
    } cases[] = {
        {TVariant(), "a0", "null"},
        {TVariant::Null(), "a0", "null"},
        {TVariant::Int64(-5), "a-5", "-5"},
        {TVariant::Boolean(true), "a1", "1"},
        {TVariant::UInt64(UINT64_MAX), "a18446744073709551615", "18446744073709551615"},
        {TVariant::Double(1.5), "a1.5", "1.5"},
        {TVariant::UTF8("x"), "ax", "x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatUTF8("a%", {c.value}), c.inTemplate);
        EXPECT_EQ(FormatUTF8("%", {c.value}), c.alone);
        EXPECT_EQ(ArgumentToUTF8(c.value), c.alone);
    }
    // The parameter form takes each "%" as a whole argument.
    EXPECT_EQ(FormatUTF8("%=?", {TVariant::Null()}, {1}, false), "null=:(1):");
}

// When the flag is false, each ? becomes :(value):, with a text in single quotes and any inner
// quote doubled. When it is true, the value is written as JSON.
TEST(FormatUTF8, ParameterFormQuotesStrings)
{
    EXPECT_EQ(FormatUTF8("name=?", {}, {"it's"}, false), "name=:('it''s'):");
    EXPECT_EQ(FormatUTF8("name=?", {}, {"it's"}, true), "name=\"it's\"");
    // The % arguments come from the first list and the ? parameters from the second. In JSON, the
    // inner quote and the newline are escaped with a backslash.
    EXPECT_EQ(FormatUTF8("%=? and n=?", {"col"}, {"a\"b\n", 12}, true), "col=\"a\\\"b\\n\" and n=12");
    EXPECT_EQ(FormatUTF8("n=? and m=?", {}, {1.5, true}, false), "n=:(1.5): and m=:(1):");
    // A ? beyond the parameters is dropped and the rest copied.
    EXPECT_EQ(FormatUTF8("a=? b=? c", {}, {3}, false), "a=:(3): b= c");
    EXPECT_EQ(QuoteJSONText("", "[", "]"), "\"\"");
    EXPECT_EQ(QuoteJSONText(std::string_view("\x01\t\\", 3), "[", "]"), "[\"\\u0001\\t\\\\\"]");
}

// FormatShortString cuts its result to 255 bytes, losing the ! as well, and FormatShortString16
// cuts to 16 ("ab" plus 14 x). The size of 301 from FormatUTF8ToString counts é as one unit plus
// all 300 x, so nothing is cut.
TEST(FormatUTF8, ShortFormsCut)
{
    const std::string longText(300, 'x');
    const TVarRec arg[] = {longText};
    EXPECT_EQ(FormatShortString("%!", arg), std::string(255, 'x'));
    EXPECT_EQ(FormatShortString16("ab%", arg), "ab" + std::string(14, 'x'));
    EXPECT_EQ(FormatUTF8ToString("\xC3\xA9%", arg).size(), 301u);
}

// QuoteText doubles each inner quote. UnquoteSQLText undoes that and returns the position just
// past the closing quote; with no closing quote it returns nullptr and leaves the value empty.
TEST(FormatUTF8, SqlQuotesBothWays)
{
    EXPECT_EQ(QuoteText("it's"), "'it''s'");
    std::string value;
    const char text[] = "'it''s' rest";
    const char* after = UnquoteSQLText(text, value);
    EXPECT_EQ(value, "it's");
    ASSERT_NE(after, nullptr);
    EXPECT_STREQ(after, " rest");
    EXPECT_EQ(UnquoteSQLText("'open", value), nullptr);
    EXPECT_EQ(value, "");
}

TEST(FormatUTF8, ExceptionMessages)
{
    // The message is built with the same % rules as FormatUTF8.
    const EQulException e = EQulException::CreateUTF8("% of %", {"one", 2});
    EXPECT_STREQ(e.what(), "one of 2");
}

TEST(NumberText, Integers)
{
    const struct {
        int64_t value;
        const char* text;
    } cases[] = {{0, "0"}, {9, "9"}, {10, "10"}, {999, "999"}, {1000, "1000"}, {-5, "-5"},
                 {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"}};
    // Each value is cast to int32_t. The rows cover the digit-count steps 9/10 and 999/1000 and
    // both int limits.
    for (const auto& c : cases)
        EXPECT_EQ(IntegerToUTF8Text(int32_t(c.value)), c.text);
    EXPECT_EQ(CardinalToUTF8Text(4294967295u), "4294967295");
    EXPECT_EQ(UInt64ToUTF8Text(18446744073709551615ull), "18446744073709551615");
    EXPECT_EQ(Int64ToUTF8Text(INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(IntegerToUnicodeText(-12), u"-12");
    // The buffer has five zeroed bytes so it stays terminated after the four digits; 7 is padded
    // to 0007.
    char four[5] = {};
    Write4Digits(four, 7);
    EXPECT_STREQ(four, "0007");
}

// A whole value has no decimals (10000 gives 1). A fraction that is a multiple of 100 gets two
// decimals (15000 gives 1.50, 100 gives 0.01). Any other fraction gets four (12340 gives 1.2340).
TEST(NumberText, Currency)
{
    const struct {
        int64_t value;
        const char* text;
    } cases[] = {{0, "0"},           {10000, "1"},      {15000, "1.50"}, {12340, "1.2340"},
                 {12345678, "1234.5678"}, {100, "0.01"}, {-1, "-0.0001"}, {-25000000, "-2500"},
                 {INT64_MIN, "-922337203685477.5808"}};
    for (const auto& c : cases) {
        EXPECT_EQ(CurrencyToUTF8Text(c.value), c.text);
        // At 21 characters, INT64_MIN's text fits in 32 bytes. CurrencyToBuffer returns the length
        // it wrote, so no terminator is needed.
        char buf[32];
        EXPECT_EQ(std::string(buf, size_t(CurrencyToBuffer(buf, c.value))), c.text);
    }
}

TEST(FormatUTF8, VariantArgumentsConvertToInt64)
{
    struct Case {
        TVariant v;
        bool ok;
        int64_t value;
    };
    // Singles, currencies and texts holding a decimal round half to even like doubles: 2.5f and
    // Currency 25000 give 2, and "7.5" gives 8. Texts are parsed, so "9223372036854775808", one
    // above INT64_MAX, is refused. Empty gives 0 but null fails.
    const Case cases[] = {
        {TVariant::Integer(12), true, 12},
        {TVariant::Int64(-5), true, -5},
        {TVariant::Int64(INT64_MIN), true, INT64_MIN},
        {TVariant::Boolean(true), true, -1}, // a variant's true is -1
        {TVariant::Boolean(false), true, 0},
        {TVariant(), true, 0},
        {TVariant::Null(), false, 0},
        {TVariant::UInt64(UINT64_MAX), false, 0},
        {TVariant::Double(2.5), true, 2}, // half to even
        {TVariant::Double(3.5), true, 4},
        {TVariant::Double(-2.5), true, -2},
        {TVariant::Double(1e19), false, 0},
        {TVariant::Double(std::nan("")), false, 0},
        {TVariant::Single(1.5f), true, 2},
        {TVariant::Single(2.5f), true, 2},
        {TVariant::Single(3.0f), true, 3},
        {TVariant::Single(-1.5f), true, -2},
        {TVariant::Single(-7.25f), true, -7},
        {TVariant::Single(1e30f), false, 0},
        {TVariant::Single(std::nanf("")), false, 0},
        {TVariant::Currency(15000), true, 2},  // 1.5
        {TVariant::Currency(25000), true, 2},  // 2.5
        {TVariant::Currency(-15001), true, -2}, // -1.5001
        {TVariant::UTF8("42"), true, 42},
        {TVariant::UTF8("-9223372036854775808"), true, INT64_MIN},
        {TVariant::UTF8("9223372036854775808"), false, 0},
        {TVariant::UTF8("7.5"), true, 8},
        {TVariant::UTF8("x"), false, 0},
        {TVariant::Wide(u"31"), true, 31},
    };
    for (const Case& c : cases) {
        // v starts at a sentinel, so a failing call that still wrote v is caught. The variant's
        // text is streamed to name a failing row.
        int64_t v = 12345;
        EXPECT_EQ(ArgumentToInt64(TVarRec(c.v), v), c.ok) << VariantToUTF8(c.v);
        EXPECT_EQ(v, c.ok ? c.value : 12345) << VariantToUTF8(c.v); // untouched when false
    }
}
