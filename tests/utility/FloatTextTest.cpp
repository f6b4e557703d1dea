// Float texts, the JSON forms of the special values, tolerant comparison and the parsers.
#include "utility/FloatText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

using namespace qul;

// Fifteen significant digits (1/3 gives fifteen threes). Exponent form is used from sixteen
// integer digits (1e15) or below 1E-4 (0.00001). Exponents carry no plus sign and no padding.
TEST(FloatText, GeneralFormat)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},         {1e20, "1E20"},   {0.0001, "0.0001"},   {0.00001, "1E-5"},
        {123456789012345, "123456789012345"}, {1e15, "1E15"},     {inf, "INF"},
        {-inf, "-INF"},   {-2.5, "-2.5"},   {1.5e-7, "1.5E-7"},   {0.1, "0.1"},
        {1.0 / 3, "0.333333333333333"},     {2.0 / 3 * 1e-10, "6.66666666666667E-11"},
        {100, "100"},     {1234567.25, "1234567.25"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DoubleToUTF8Text(c.value), c.text) << c.value;
    EXPECT_EQ(DoubleToShort(std::nan("")), "NAN");
    // ExtendedPrecision keeps 18 digits of the long double third, and SinglePrecision shows 2.5f
    // as "2.5".
    EXPECT_EQ(ExtendedToShort(1.0L / 3, ExtendedPrecision), "0.333333333333333333");
    EXPECT_EQ(ExtendedToShort(2.5f, SinglePrecision), "2.5");
}

TEST(FloatText, FixedFormatCutsToPrecision)
{
    const struct {
        long double value;
        int precision;
        const char* text;
    } cases[] = {
        {0.125L, 3, "0.12"}, // a dropped 5 truncates; the leading 0 counts as a digit
        {0.126L, 3, "0.13"},  {2.5L, 3, "2.5"},    {1234.5L, 3, "1234"},
        {9.996L, 3, "10"},    {-9.9996L, 4, "-10"}, {0.996L, 3, "1"},   {-0.0001L, 3, "0"},
        // A sign takes no digit's place.
        {-0.125L, 3, "-0.12"}, {-0.126L, 3, "-0.13"}, {-2.5L, 3, "-2.5"}, {-12.5L, 3, "-12"},
        {-1234.5L, 3, "-1234"},
    };
    // Rounding up may carry into a new digit: 9.996 becomes "10", with trailing zeros and the
    // point dropped. Integer digits beyond the precision are kept rather than switching to
    // exponent form (1234.5 gives "1234"). A value that rounds to zero loses its minus sign
    // (-0.0001 gives "0").
    for (const auto& c : cases)
        EXPECT_EQ(ExtendedToShortNoExp(c.value, c.precision), c.text) << double(c.value);
    EXPECT_EQ(DoubleToShortNoExp(0.1), "0.1");
    // Fixed form never switches to an exponent, so 1e20 takes 21 characters.
    EXPECT_EQ(DoubleToShortNoExp(1e20), "1" + std::string(20, '0'));
}

TEST(FloatText, LargePrecisionsKeepEveryDigit)
{
    // Beyond 21 digits the text holds the value exactly; very large precisions are cut so
    // that the text stays a short string.
    const long double values[] = {1.0L / 3, -2.0L / 3, std::numbers::pi_v<long double>, 1e-4000L, -1e4000L,
                                  123456789.125L};
    for (const long double value : values) {
        for (const int precision : {21, 25, 40, 60, 64, 100, 1000}) {
            const std::string text = ExtendedToShort(value, precision);
            // Even at precision 1000 the text must fit in 255 characters.
            EXPECT_LE(text.size(), 255u) << precision;
            int err = -1;
            // Each text must read back to exactly the same long double with err 0, so cutting a
            // long precision never drops a needed digit.
            EXPECT_EQ(TextToExtended(text.c_str(), err), value) << text;
            EXPECT_EQ(err, 0) << text;
            // Fixed form is checked only for moderate magnitudes, which leaves out 1e-4000 and
            // -1e4000, whose plain digits would run to thousands.
            if (std::fabs(value) > 1e-3L && std::fabs(value) < 1e9L && precision >= 25) {
                const std::string fixed = ExtendedToShortNoExp(value, precision);
                EXPECT_LE(fixed.size(), 255u) << precision;
                EXPECT_EQ(TextToExtended(fixed.c_str(), err), value) << fixed;
            }
        }
    }
    // A large precision adds no padding zeros.
    EXPECT_EQ(ExtendedToShort(0.5L, 100), "0.5");
    EXPECT_EQ(ExtendedToShortNoExp(0.5L, 100), "0.5");
}

// A precision below one keeps one digit: a text is never empty.
TEST(FloatText, PrecisionsBelowOneKeepOneDigit)
{
    // Each precision down to INT_MIN acts as 1. General form rounds -5.5 to "-6" and writes 123 as
    // "1E2", while fixed form truncates -5.5 to "-5" and 0.25 to "0".
    for (const int precision : {1, 0, -1, INT_MIN}) {
        EXPECT_EQ(ExtendedToShort(1.0L, precision), "1") << precision;
        EXPECT_EQ(ExtendedToShort(-5.5L, precision), "-6") << precision;
        EXPECT_EQ(ExtendedToShort(123.0L, precision), "1E2") << precision;
        EXPECT_EQ(ExtendedToShortNoExp(-5.5L, precision), "-5") << precision;
        EXPECT_EQ(ExtendedToShortNoExp(0.25L, precision), "0") << precision;
        // With true, ExtendedToShortNan gives the same text as the fixed form.
        EXPECT_EQ(ExtendedToShortNan(-5.5L, precision, true), "-5") << precision;
    }
}

TEST(FloatText, SpecialValuesForJson)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Infinities and NaN come out as quoted JSON strings, while finite values stay bare numbers.
    // Negative zero is written "0".
    EXPECT_EQ(DoubleToShortNan(inf, false), "\"Infinity\"");
    EXPECT_EQ(DoubleToShortNan(-inf, true), "\"-Infinity\"");
    EXPECT_EQ(DoubleToShortNan(std::nan(""), false), "\"NaN\"");
    EXPECT_EQ(DoubleToShortNan(-0.0, false), "0");
    EXPECT_EQ(DoubleToShortNan(1.25, true), "1.25");
}

TEST(FloatText, NearlyEqual)
{
    // Near zero the default tolerance is 1e-12: 1e-12 passes and 2e-12 fails. The third argument
    // sets the tolerance, so 0.5 covers a gap of 0.4.
    EXPECT_TRUE(NearlyEqual(1, 1 + 1e-13));
    EXPECT_FALSE(NearlyEqual(1e6, 1e6 + 1e-5)); // the tolerance becomes 1e-6
    EXPECT_TRUE(NearlyEqual(0, 1e-12));
    EXPECT_FALSE(NearlyEqual(0, 2e-12));
    EXPECT_TRUE(NearlyEqual(1, 1.4, 0.5));
}

TEST(FloatText, CopyFloatText)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"  -.5e-3x", "-0.5e-3"}, {"+12.25 ", "+12.25"}, {"7E+2", "7E"}, {"abc", ""}};
    for (const auto& c : cases) {
        char buf[32];
        // CopyFloatText skips leading spaces and copies the sign, digits, point and exponent
        // letter. It inserts a 0 before a bare point (".5" gives "0.5") and stops at the first
        // character that does not fit ("7E+2" gives "7E"). It returns the count written, used here
        // as the length.
        EXPECT_EQ(std::string(buf, CopyFloatText(c.in, buf)), c.out) << c.in;
    }
}

TEST(NumberParsing, Extended)
{
    const struct {
        const char* text;
        long double value;
        int err;
    } cases[] = {
        {" -1.5e3", -1500, 0}, {"12.5x", 0, 5}, {"12.", 12, 0},   {".5", 0.5, 0}, {".", 0, 2},
        {"-", 0, 2},           {"", 0, 1},      {"1e", 0, 3},     {"2E-2", 0.02L, 0},
        {"1 ", 0, 2},          {"+7", 7, 0},
    };
    // err is 0 on success, otherwise a 1-based position: "12.5x" fails at 5, the 'x'. Texts that
    // end too early point one past their end ("." and "-" give 2, "1e" gives 3). A trailing space
    // counts as an error, while leading spaces are skipped. Values are compared as doubles.
    for (const auto& c : cases) {
        int err = -1;
        const long double v = TextToExtended(c.text, err);
        EXPECT_EQ(err, c.err) << c.text;
        if (c.err == 0) {
            EXPECT_EQ(double(v), double(c.value)) << c.text;
        }
    }
    int err = 0;
    TextToExtended(nullptr, err);
    // A null text reports the same error as an empty one.
    EXPECT_EQ(err, 1);
}

TEST(NumberParsing, ExtendedExponentsAndLongTexts)
{
    const std::string zeros(5000, '0');
    const struct {
        std::string text;
        long double value;
        int err;
    } cases[] = {
        {"0e5000", 0, 0},
        {"-0e99999", 0, 0},
        {"0." + zeros + "e5000", 0, 0},
        {"1." + zeros, 1, 0},
        {"1." + zeros + "1", 1, 0},
        {"0." + zeros + "1e5001", 1, 0},
        {"1" + zeros + "e-5000", 1, 0},
        {"25" + zeros + "e-5001", 2.5L, 0},
        {"1e4000", 1e4000L, 0},
        {"-1.5e-4000", -1.5e-4000L, 0},
        {"1e-6000", 0, 0},                        // below the smallest value
        {"1e-4932", 1e-4932L, 0},                 // subnormal values
        {"3.6E-4951", std::numeric_limits<long double>::denorm_min(), 0},
        {"-3.6E-4951", -std::numeric_limits<long double>::denorm_min(), 0},
        {"1e999999999999", 0, 15},                // beyond the largest: the position after the text
        {"1e5000", 0, 7},
        {"-1e5000", 0, 8},
        {"1" + zeros, 0, 5002},
        {"12345678901234567890123e-3", 12345678901234567890.123L, 0},
    };
    // Long digit strings and large exponents must cancel exactly: "0." + 5000 zeros + "1e5001"
    // reads as 1. Zero with any exponent and values below the smallest subnormal give 0 with no
    // error. Overflow reports the position after the text: "1e5000" has 6 characters, so err is 7.
    // The 23-digit case must round exactly as the compiler rounds the same literal.
    for (const auto& c : cases) {
        int err = -1;
        const long double v = TextToExtended(c.text.c_str(), err);
        // Only the first 40 characters go into messages, since some texts run to 5000 digits.
        EXPECT_EQ(err, c.err) << c.text.substr(0, 40);
        if (c.err == 0) {
            EXPECT_EQ(v, c.value) << c.text.substr(0, 40);
        }
    }
}

// Values down to the smallest subnormal one read back from their texts.
TEST(NumberParsing, ExtendedTextsReadBack)
{
    // Subnormal values down to denorm_min, each with both signs, must survive a round trip at
    // ExtendedPrecision.
    const long double values[] = {std::numeric_limits<long double>::denorm_min(), 1e-4940L, 2.5e-4935L, 1.5e-4000L};
    for (const long double value : values)
        for (const long double v : {value, -value}) {
            const std::string text = ExtendedToShort(v, ExtendedPrecision);
            int err = -1;
            EXPECT_EQ(TextToExtended(text.c_str(), err), v) << text;
            EXPECT_EQ(err, 0) << text;
        }
}

TEST(NumberParsing, Integers)
{
    // A space between the sign and the digits is skipped. Reading stops at the first non-digit,
    // and no digits or a null text give 0. 4294967297 is 2^32 + 1, which wraps to 1.
    // TextToCardinal gives 0 for "-1".
    EXPECT_EQ(TextToInteger("  - 42abc"), -42);
    EXPECT_EQ(TextToInteger("x"), 0);
    EXPECT_EQ(TextToInteger(nullptr), 0);
    EXPECT_EQ(TextToInteger("4294967297"), 1); // wraps
    EXPECT_EQ(TextToCardinal("\t4294967295"), 4294967295u);
    EXPECT_EQ(TextToCardinal("-1"), 0u);
    EXPECT_EQ(TextToInt64("-9223372036854775807"), -9223372036854775807LL);
    EXPECT_EQ(TextToUInt64("+ 18446744073709551615"), 18446744073709551615ull);

    int err = -1;
    EXPECT_EQ(TextToIntegerWithError("-12x", err), 12);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(TextToIntegerWithError(" -12", err), -12);
    EXPECT_EQ(err, 0);

    const struct {
        const char* text;
        int64_t value;
        int err;
    } cases[] = {{"-123", -123, 0}, {"12x", 12, 3}, {"-", 0, 1}, {"9223372036854775807", INT64_MAX, 0},
                 {"9223372036854775808", 922337203685477580, 19}};
    // err is the 1-based position where reading stopped: "12x" gives 3. An overflowing digit is
    // not consumed. 9223372036854775808 keeps its first 18 digits, 922337203685477580, and reports
    // position 19, while INT64_MAX itself reads cleanly.
    for (const auto& c : cases) {
        EXPECT_EQ(TextToInt64WithError(c.text, err), c.value) << c.text;
        EXPECT_EQ(err, c.err) << c.text;
    }
    EXPECT_EQ(TextToInt64WithError(nullptr, err), 0);
    // Unlike TextToExtended, a null text reports err 0 here.
    EXPECT_EQ(err, 0);
}

TEST(NumberParsing, CurrencyAndBoolean)
{
    // Currency values are scaled by 10000 and extra decimals are truncated: 1.23456 gives 12345,
    // and -.5 gives -5000.
    EXPECT_EQ(TextToCurrency("1.23456"), 12345);
    EXPECT_EQ(TextToCurrency("-.5"), -5000);
    EXPECT_EQ(TextToCurrency("15"), 150000);
    bool noDecimal = false;
    // With the flag pointer, a text without a point comes back unscaled and sets the flag. A text
    // with a point is scaled and clears it.
    EXPECT_EQ(TextToCurrency("15", &noDecimal), 15);
    EXPECT_TRUE(noDecimal);
    EXPECT_EQ(TextToCurrency("1.5", &noDecimal), 15000);
    EXPECT_FALSE(noDecimal);

    // An empty text is true, and "00" is true although "0" is false. A null text is false.
    EXPECT_TRUE(TextToBoolean(""));
    EXPECT_TRUE(TextToBoolean("true"));
    EXPECT_TRUE(TextToBoolean("00"));
    EXPECT_FALSE(TextToBoolean("0"));
    EXPECT_FALSE(TextToBoolean("false"));
    EXPECT_FALSE(TextToBoolean(nullptr));
}
