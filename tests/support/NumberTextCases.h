#pragma once
// Number texts that every reader of numbers from text is fed, with their exact
// values from a plain model: the limits of each kind and their neighbours, long
// digit strings, fractions, exponents and the special values. A reader stores
// the value written or refuses; it never stores another number.
//
// The model: each text's exact value in ten-thousandths (128-bit) and, for the
// float kinds, the C library's strtod.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace number_cases {

using Int128 = __int128;

inline constexpr Int128 I128(int64_t v) { return Int128(v); }
inline constexpr Int128 kTenThousand = 10000;

struct NumberCase {
    const char* text;
    // The exact value times 10^4 when that is whole and small enough to hold here.
    std::optional<Int128> tenThousandths;
};

// 2^64 - 1 and friends, times 10^4.
inline constexpr Int128 U64Max = Int128(UINT64_MAX);

inline const NumberCase kNumberCases[] = {
    {"0", 0},
    {"-0", 0},
    {"7", 7 * kTenThousand},
    {"255", 255 * kTenThousand},
    {"256", 256 * kTenThousand},
    {"-1", -1 * kTenThousand},
    {"65535", 65535 * kTenThousand},
    {"65536", 65536 * kTenThousand},
    {"-32769", -32769 * kTenThousand},
    {"2147483647", I128(INT32_MAX) * kTenThousand},
    {"2147483648", (I128(INT32_MAX) + 1) * kTenThousand},
    {"-2147483648", I128(INT32_MIN) * kTenThousand},
    {"-2147483649", (I128(INT32_MIN) - 1) * kTenThousand},
    {"3000000000", I128(3000000000) * kTenThousand},
    {"4294967295", I128(UINT32_MAX) * kTenThousand},
    {"4294967296", (I128(UINT32_MAX) + 1) * kTenThousand},
    {"99999999999", I128(99999999999) * kTenThousand},
    {"922337203685477", I128(922337203685477) * kTenThousand},
    {"922337203685478", I128(922337203685478) * kTenThousand},
    {"9223372036854775807", I128(INT64_MAX) * kTenThousand},
    {"9223372036854775808", (I128(INT64_MAX) + 1) * kTenThousand},
    {"-9223372036854775808", I128(INT64_MIN) * kTenThousand},
    {"-9223372036854775809", (I128(INT64_MIN) - 1) * kTenThousand},
    {"18446744073709551615", U64Max * kTenThousand},
    {"18446744073709551616", (U64Max + 1) * kTenThousand},
    {"36893488147419103232", (U64Max + 1) * 2 * kTenThousand},
    {"1000000000000000000000000000000000000000", std::nullopt},
    {"-1000000000000000000000000000000000000000", std::nullopt},
    {"1.9", 19000},
    {"-1.9", -19000},
    {"2.0", 20000},
    {"0.5", 5000},
    {"1.2345", 12345},
    {"1.23456", std::nullopt},
    {"1e3", 1000 * kTenThousand},
    {"1.5E1", 15 * kTenThousand},
    {"2e-1", 2000},
    {"1e-5", std::nullopt},
    {"1e19", Int128(10000000000000000000ull) * kTenThousand},
    {"1e20", std::nullopt},
    {"1e400", std::nullopt},
    {"-1e400", std::nullopt},
    {"1e-400", std::nullopt},
    {"0e999999999999", 0},
    {"1e-99999999999", std::nullopt},
    {"3.5e38", std::nullopt},
    {"1.7976931348623157e308", std::nullopt},
    {"NaN", std::nullopt},
    {"Infinity", std::nullopt},
    {"-", std::nullopt},
    {"12abc", std::nullopt},
};

// The whole value of a case, when it has one.
inline std::optional<Int128> WholeValue(const NumberCase& c)
{
    if (!c.tenThousandths || *c.tenThousandths % kTenThousand != 0)
        return std::nullopt;
    return *c.tenThousandths / kTenThousand;
}

// Whether the text is a number at all (what a float reader may take), by strtod.
inline bool IsNumberText(const char* text, double& value)
{
    const std::string s(text);
    if (s.empty() || s == "NaN" || s == "Infinity")
        return false;
    char* end = nullptr;
    value = std::strtod(s.c_str(), &end);
    return end && *end == 0 && end != s.c_str();
}

struct KindRange {
    const char* name;
    Int128 min, max;
};

template <typename T>
inline KindRange RangeOf(const char* name)
{
    return {name, Int128(std::numeric_limits<T>::min()), Int128(std::numeric_limits<T>::max())};
}

// The value expected in an integer of the range, or nothing when the reader must refuse.
inline std::optional<Int128> Expected(const NumberCase& c, const KindRange& r)
{
    const std::optional<Int128> v = WholeValue(c);
    if (!v || *v < r.min || *v > r.max)
        return std::nullopt;
    return v;
}

inline std::optional<Int128> ExpectedCurrency(const NumberCase& c)
{
    if (!c.tenThousandths || *c.tenThousandths < INT64_MIN || *c.tenThousandths > INT64_MAX)
        return std::nullopt;
    return c.tenThousandths;
}

// Float kinds: the strtod value when the type holds it.
template <typename F>
inline std::optional<F> ExpectedFloat(const NumberCase& c)
{
    double d = 0;
    if (!IsNumberText(c.text, d) || !std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<F>::max()))
        return std::nullopt;
    return F(d);
}

inline std::string Show(Int128 v)
{
    const bool negative = v < 0;
    unsigned __int128 m = negative ? 0 - (unsigned __int128)v : (unsigned __int128)v;
    std::string s;
    do {
        s.insert(s.begin(), char('0' + int(m % 10)));
        m /= 10;
    } while (m != 0);
    return negative ? "-" + s : s;
}

} // namespace number_cases

namespace number_cases {

// An optional sign and digits only: what every integer reader must take when the
// value fits (readers of plain integers may refuse fractions and exponents).
inline bool IsPlainInteger(const char* text)
{
    const std::string s(text);
    const size_t start = !s.empty() && (s[0] == '-' || s[0] == '+') ? 1 : 0;
    return s.size() > start && s.find_first_not_of("0123456789", start) == std::string::npos;
}

} // namespace number_cases
