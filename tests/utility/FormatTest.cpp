// The run-time library's Format: every directive, checked against hand-written texts.

#include "utility/Format.h"
#include "utility/Persistent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

using namespace qul;

// %u and %x read -1 as 32 bits, and %X of an int64_t gives 16 digits. %f defaults to 2 decimals
// and rounds 2.5 up to 3. %e keeps 15 significant digits with a three-digit exponent. %n adds
// thousands separators. %m puts negatives in parentheses, and Currency{12345} is 1.2345. An index
// such as "1:" picks an argument, and later unindexed directives continue after it. * reads width
// or precision from the arguments, and a negative width aligns left.
TEST(RtlFormat, Directives)
{
    const struct {
        std::string got;
        const char* expected;
    } cases[] = {
        {Format("%s is 100%% done", {"Job"}), "Job is 100% done"},
        {Format("[%5d] [%d] [%s]", {42, -7, "x"}), "[   42] [-7] [x]"},
        {Format("[%-5d]", {42}), "[42   ]"},
        {Format("%.4d|%.4d", {42, -42}), "0042|-0042"},
        {Format("%u", {-1}), "4294967295"},
        {Format("%x|%.4x|%X", {255, 10, int64_t(-1)}), "FF|000A|FFFFFFFFFFFFFFFF"},
        {Format("%x", {-1}), "FFFFFFFF"},
        {Format("%f|%.0f|%.3f", {1.5, 2.5, -0.0005}), "1.50|3|-0.001"},
        {Format("%.2f", {0.125}), "0.13"},
        {Format("%.2f", {-0.001}), "0.00"},
        {Format("%e", {1.0}), "1.00000000000000E+000"},
        {Format("%.3e|%e", {-1234.5, 1e-10}), "-1.23E+003|1.00000000000000E-010"},
        {Format("%g|%g|%g|%g", {0.5, 100.0, 1.0 / 3, 123456.0}), "0.5|100|0.333333333333333|123456"},
        {Format("%g|%g|%.3g", {1e20, 0.000001, 1234.5}), "1E020|1E-006|1.23E003"},
        {Format("%n|%.0n|%n", {1234567.891, 999.5, -1234.5}), "1,234,567.89|1,000|-1,234.50"},
        {Format("%m|%m", {1234.5, -1.0}), "$1,234.50|($1.00)"},
        {Format("%m", {Currency{12345}}), "$1.23"},
        {Format("%.3s|%5s|%-5s|", {"abcdef", "ab", "ab"}), "abc|   ab|ab   |"},
        {Format("%s%s", {'a', u"\u00E9t\u00E9"}), "a\xC3\xA9t\xC3\xA9"},
        {Format("%1:s %0:s %s", {"a", "b"}), "b a b"},
        {Format("%*d|%-*d|%.*f", {4, 1, 3, 2, 1, 3.14159}), "   1|2  |3.1"},
        {Format("%2:*.*f", {0, 0, 6, 2, 3.14159}), "  3.14"},
        {Format("%*d|%*s|%-*d|", {-4, 1, -3, "ab", -3, 5}), "1   |ab |5  |"},
        {Format("%.3f|%.2f", {1041301.3344999999972, 1.005}), "1041301.334|1.00"},
        {Format("%D %S", {5, "up"}), "5 up"},
        {Format("no directives", {}), "no directives"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected);
    // %p writes the pointer as uppercase hex, padded to two digits per byte.
    EXPECT_EQ(Format("%p", {nullptr}), std::string(sizeof(void*) * 2, '0'));
    EXPECT_EQ(Format("%p", {reinterpret_cast<const void*>(uintptr_t(0xABC))}).substr(sizeof(void*) * 2 - 4), "0ABC");
}

TEST(RtlFormat, RefusesWhatDoesNotFit)
{
    const char* message = "Format '%d' invalid or incompatible with argument";
    try {
        // The message names the offending directive.
        Format("%d", {"text"});
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), message);
    }
    EXPECT_THROW(Format("%s", {1}), EConvertError);
    EXPECT_THROW(Format("%f", {1}), EConvertError);
    EXPECT_THROW(Format("%s %s", {"one"}), EConvertError);
    EXPECT_THROW(Format("%5", {1}), EConvertError);
    EXPECT_THROW(Format("%k", {1}), EConvertError);
    EXPECT_THROW(Format("%p", {1}), EConvertError);
    // Each call mismatches an argument type, runs out of arguments, lacks or misuses the type
    // letter, or passes a text as a * width.
    EXPECT_THROW(Format("%*d", {"w", 1}), EConvertError);
}

// Fixed notation rounds once, from the value itself: the same digits as C's printf
// wherever the value is no exact half (random doubles never are).
TEST(RtlFormat, FixedRoundsOnceLikePrintf)
{
    // Fixed-seed linear congruential generator, so every run checks the same 20000 values.
    uint64_t state = 0x9E3779B97F4A7C15u;
    for (int i = 0; i < 20000; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        const int digits = int(state >> 60) % 10;                // 0..9 before the point
        const double scale = 1.0 * double(uint64_t(1) << 20);
        double v = double(state >> 11) / double(uint64_t(1) << 53) * scale;
        // Divides by 10 until printf's rounded integer part has at most digits + 1 characters.
        while (v >= 1 && std::snprintf(nullptr, 0, "%.0f", v) > digits + 1)
            v /= 10;
        const int precision = int((state >> 8) % 8);
        // Keeps comparisons within the 17 significant digits a double carries.
        if (digits + precision > 17)
            continue;
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.*f", precision, v);
        // ASSERT stops at the first mismatch instead of reporting thousands.
        ASSERT_EQ(Format("%.*f", {precision, v}), expected) << "%." << precision << "f of " << v;
    }
}
