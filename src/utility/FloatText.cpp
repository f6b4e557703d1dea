/*
 * Converts floating-point values to short decimal texts and reads numbers back from text. The
 * writers produce digits with std::to_chars and then reshape them into a general form or a
 * no-exponent form. Special values are spelled NAN, INF or -INF, or, for JSON, as the quoted words
 * that ShortNanToValue reads back. TextToInteger, TextToCardinal, TextToInt64 and TextToUInt64
 * read leading digits and wrap on overflow. TextToWholeNumber and the InRange readers reject any
 * text that is not exactly a number fitting the target.
 */
#include "utility/FloatText.h"

#include <cmath>
#include <charconv>
#include <algorithm>
#include <cstdlib>
#include <stdlib.h>
#include <cstring>
#include <limits>
#include <locale.h>
#include <string_view>
#include <strings.h>

namespace qul {

namespace {

// Larger precisions are cut to this, so that a general-format text stays within the
// 255 bytes of a short string.
constexpr int kMaxPrecision = 240;

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Blanks are the control characters and space (1 to 32). The terminating zero is not a blank, so
// skipping stops there.
inline bool IsNumberBlank(char c) { return c >= 1 && c <= 32; }

const char* SkipNumberBlanks(const char* p)
{
    while (IsNumberBlank(*p))
        ++p;
    return p;
}

const char* SkipSpaces(const char* p)
{
    while (*p == ' ')
        ++p;
    return p;
}

const char* SpecialText(long double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    return nullptr;
}

// Step 2 of the fixed format: keep `precision` digits, rounding up on a dropped 6..9.
void CutToPrecision(std::string& s, int precision)
{
    // Only digits count toward the precision: the sign and the point are kept without counting.
    // The result rounds up only when the first dropped character is above '5'.
    size_t keep = 0;
    int digits = 0;
    while (keep < s.size() && digits < precision) {
        if (IsDigit(s[keep]))
            ++digits;
        ++keep;
    }
    const char dropped = keep < s.size() ? s[keep] : '0';
    s.resize(keep);
    // For "19.96" at precision 3, "19.9" is kept and the dropped '6' carries through both nines to
    // give "20.0".
    if (dropped <= '5')
        return;
    const size_t first = s[0] == '-' ? 1 : 0;
    for (size_t i = keep; i-- > first;) {
        if (s[i] == '.')
            continue;
        if (s[i] != '9') {
            ++s[i];
            return;
        }
        s[i] = '0';
    }
    // Carry out of the first digit: "1" in front, the length kept.
    s.insert(s.begin() + long(first), '1');
    s.pop_back();
}

} // namespace

std::string ExtendedToShort(long double value, int precision)
{
    if (const char* special = SpecialText(value))
        return special;
    precision = std::clamp(precision, 1, kMaxPrecision); // at least one digit
    // d.ddd...e-dddd: the digits and at most 8 more characters.
    char buf[kMaxPrecision + 16];
    // Scientific notation with precision - 1 fraction digits gives exactly precision significant
    // digits of the magnitude. One byte is kept for the terminator.
    const auto written = std::to_chars(buf, buf + sizeof buf - 1, fabsl(value),
                                       std::chars_format::scientific, std::max(precision - 1, 0));
    if (written.ec != std::errc())
        return "NAN"; // not reached: the buffer holds every capped precision
    *written.ptr = 0;
    std::string digits;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (IsDigit(*p))
            digits += *p;
    // e is the decimal exponent plus one, that is, the count of integer digits: 1234.5 gives
    // "1.2345...e+03" and e = 4.
    const int e = std::atoi(p + 1) + 1;
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string out = value < 0 ? "-" : "";
    // All-zero digits give "0" before the sign is used, so negative zero is written as "0".
    if (digits == "0")
        return "0";
    // The plain form is used for -3 <= e <= precision. 0.0001 (e = -3) gives "0.0001", 0.00001
    // gives "1E-5", and 1e20 at precision 15 gives "1E20".
    if (e >= -3 && e <= precision) {
        if (e <= 0) {
            out += "0.";
            out.append(size_t(-e), '0');
            out += digits;
        } else if (digits.size() <= size_t(e)) {
            out += digits;
            out.append(size_t(e) - digits.size(), '0');
        } else {
            out.append(digits, 0, size_t(e));
            out += '.';
            out.append(digits, size_t(e));
        }
    } else {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'E';
        out += std::to_string(e - 1);
    }
    return out;
}

std::string ExtendedToShortNoExp(long double value, int precision)
{
    if (const char* special = SpecialText(value))
        return special;
    precision = std::clamp(precision, 1, kMaxPrecision); // at least one digit
    // Up to 4933 integer digits for the largest long double.
    std::string s(5000 + size_t(std::max(precision, 0)), '\0');
    // Fixed notation with precision fraction digits holds every integer digit, so the integer part
    // is never shortened below.
    const auto fixed = std::to_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed,
                                     std::max(precision, 0));
    if (fixed.ec != std::errc())
        return "NAN"; // not reached: the buffer holds every finite value
    s.resize(size_t(fixed.ptr - s.data()));

    // Positions and digits are counted without the sign.
    const int sign = s[0] == '-' ? 1 : 0;
    int d = int(s.size()) - sign;
    bool cut = false;
    // Once at least precision - 1 integer digits lie before the point, the fraction is dropped
    // whole: 123456 at precision 5 gives "123456". Otherwise d ends as the digit count without the
    // point.
    for (size_t i = 2; i <= s.size(); ++i) {
        if (s[i - 1] == '.') {
            if (int(i) - sign >= precision) {
                s.resize(i - 1);
                cut = true;
                break;
            }
            --d;
        }
    }
    if (!cut) {
        // 2.5 at precision 3 gives "2.500" with d = 4, which is cut to "2.50" and trimmed to
        // "2.5".
        if (d > precision && int(s.size()) > d)
            CutToPrecision(s, precision);
        if (s.find('.') != std::string::npos) {
            while (s.back() == '0')
                s.pop_back();
            if (s.back() == '.')
                s.pop_back();
        }
    }
    // -0.0001 at precision 2 is cut to "-0" and written as "0".
    if (s == "-0")
        s = "0";
    return s;
}

std::string DoubleToShort(double value)
{
    return ExtendedToShort(value, DoublePrecision);
}

std::string DoubleToShortNoExp(double value)
{
    return ExtendedToShortNoExp(value, DoublePrecision);
}

std::string ExtendedToUTF8Text(long double value, int precision)
{
    if (value == 0)
        return "0";
    return ExtendedToShort(value, precision);
}

std::string DoubleToUTF8Text(double value)
{
    return ExtendedToUTF8Text(value, DoublePrecision);
}

// Zero returns "0" directly. The special spellings become the quoted JSON words, and finite texts
// pass unchanged.
std::string ExtendedToShortNan(long double value, int precision, bool noExponent)
{
    if (value == 0)
        return "0";
    std::string text = noExponent ? ExtendedToShortNoExp(value, precision)
                                  : ExtendedToShort(value, precision);
    auto same = [&text](const char* word) { return strcasecmp(text.c_str(), word) == 0; };
    if (same("INF") || same("+INF"))
        return "\"Infinity\"";
    if (same("-INF"))
        return "\"-Infinity\"";
    if (same("NAN"))
        return "\"NaN\"";
    return text;
}

std::string DoubleToShortNan(double value, bool noExponent)
{
    return ExtendedToShortNan(value, DoublePrecision, noExponent);
}

bool ShortNanToValue(std::string_view text, long double& value)
{
    // The match is exact and case-sensitive. Unquoted or differently cased words fail.
    if (text == "NaN")
        value = std::numeric_limits<long double>::quiet_NaN();
    else if (text == "Infinity")
        value = std::numeric_limits<long double>::infinity();
    else if (text == "-Infinity")
        value = -std::numeric_limits<long double>::infinity();
    else
        return false;
    return true;
}

// Leading spaces are skipped and a '0' is added before a leading point, so " .5" copies as "0.5".
// Copying stops at the first character outside the number. Nothing is terminated, and the end of
// the copy is returned.
char* CopyFloatText(const char* source, char* dest)
{
    const char* p = SkipSpaces(source);
    if (*p == '+' || *p == '-')
        *dest++ = *p++;
    if (*p == '.') {
        *dest++ = '0';
    }
    while (IsDigit(*p) || *p == '.')
        *dest++ = *p++;
    if (*p == 'E' || *p == 'e') {
        *dest++ = *p++;
        if (*p == '-')
            *dest++ = *p++;
        while (IsDigit(*p))
            *dest++ = *p++;
    }
    return dest;
}

bool NearlyEqual(double a, double b, double tolerance)
{
    // A zero tolerance means relative: 1e-12 of the smaller magnitude, at least 1e-12. 1e6 and 1e6
    // + 1e-7 get tolerance 1e-6 and compare equal.
    if (tolerance == 0)
        tolerance = std::max(1e-12 * std::min(std::fabs(a), std::fabs(b)), 1e-12);
    return std::fabs(a - b) <= tolerance;
}

// --- parsers --------------------------------------------------------------------

namespace {

// Skips a sign (and blanks after it); `negative` tells which it was.
const char* ReadSign(const char* p, bool& negative)
{
    negative = *p == '-';
    // Spaces after the sign are skipped, so "- 12" reads as -12.
    return *p == '-' || *p == '+' ? SkipSpaces(p + 1) : p;
}

// The digits at p, wrapping around as unsigned arithmetic does.
template <typename U>
U ReadDigits(const char*& p)
{
    U value = 0;
    // Overflow wraps: "4294967296" read as uint32_t gives 0.
    while (IsDigit(*p))
        value = value * 10 + U(*p++ - '0');
    return value;
}

} // namespace

int32_t TextToInteger(const char* text)
{
    if (!text)
        return 0;
    bool negative = false;
    const char* p = ReadSign(SkipNumberBlanks(text), negative);
    const uint32_t value = ReadDigits<uint32_t>(p);
    // Negating in unsigned arithmetic lets "-2147483648" become the lowest int32_t without signed
    // overflow.
    return int32_t(negative ? 0u - value : value);
}

uint32_t TextToCardinal(const char* text)
{
    if (!text)
        return 0;
    const char* p = SkipNumberBlanks(text);
    return ReadDigits<uint32_t>(p);
}

int32_t TextToIntegerWithError(const char* text, int& err)
{
    err = 0;
    if (!text)
        return 0;
    bool negative = false;
    const char* p = ReadSign(SkipNumberBlanks(text), negative);
    const char* first = p;
    const uint64_t value = ReadDigits<uint64_t>(p);
    // A value beyond the 32-bit range is an error too, never a wrapped number.
    const bool fits = p - first <= 10 && value <= (negative ? uint64_t(INT32_MAX) + 1 : uint64_t(INT32_MAX));
    // err is 1 for trailing characters, no digits, or a value out of range. The returned value is
    // then the low 32 bits of what was read.
    if (*p != 0 || p == first || !fits) {
        err = 1;
        return int32_t(uint32_t(value));
    }
    return int32_t(uint32_t(negative ? 0u - value : value));
}

int64_t TextToInt64(const char* text)
{
    if (!text)
        return 0;
    bool negative = false;
    const char* p = ReadSign(SkipNumberBlanks(text), negative);
    const uint64_t value = ReadDigits<uint64_t>(p);
    return int64_t(negative ? 0u - value : value);
}

uint64_t TextToUInt64(const char* text)
{
    if (!text)
        return 0;
    const char* p = SkipNumberBlanks(text);
    if (*p == '+')
        p = SkipSpaces(p + 1);
    return ReadDigits<uint64_t>(p);
}

int64_t TextToInt64WithError(const char* text, int& err)
{
    err = 0;
    if (!text)
        return 0;
    const char* p = SkipNumberBlanks(text);
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        p = SkipSpaces(p + 1);
    const char* first = p;
    if (!IsDigit(*p)) {
        err = 1;
        return 0;
    }
    // The magnitude may reach 2^63 for a negative value: the lowest Int64 fits.
    const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    uint64_t value = 0;
    while (IsDigit(*p)) {
        const unsigned digit = unsigned(*p - '0');
        // value * 10 + digit would pass the limit exactly when value > (limit - digit) / 10.
        // "9223372036854775808" fails at its 19th digit (err 19) but is accepted with a minus
        // sign.
        if (value > (limit - digit) / 10) {
            err = int(p - first) + 1;
            return int64_t(value);
        }
        value = value * 10 + digit;
        ++p;
    }
    if (*p != 0) {
        err = int(p - first) + 1;
        return int64_t(value);
    }
    // Negating in unsigned arithmetic keeps -2^63 from overflowing.
    return int64_t(negative ? 0 - value : value);
}

long double TextToExtended(const char* text, int& err)
{
    if (!text) {
        err = 1;
        return 0;
    }
    const char* p = SkipSpaces(text);
    auto fail = [&](const char* at) {
        // err is the 1-based position of the character where reading failed, counted from the
        // start of the text.
        err = int(at - text) + 1;
        return 0.0L;
    };
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    const char* number = p;
    // Decimal magnitude of the first significant digit, to tell overflow from underflow.
    int64_t magnitude = 0;
    bool significant = false;
    int digits = 0;
    while (IsDigit(*p)) {
        significant = significant || *p != '0';
        // magnitude counts integer digits from the first significant one. Each leading zero after
        // the point lowers it by one: "123.4" gives 3 and "0.001" gives -2.
        magnitude += significant ? 1 : 0;
        ++p;
        ++digits;
    }
    if (*p == '.') {
        ++p;
        while (IsDigit(*p)) {
            significant = significant || *p != '0';
            magnitude -= significant ? 0 : 1;
            ++p;
            ++digits;
        }
    }
    if (digits == 0)
        return fail(p);
    int64_t exponent = 0;
    if (*p == 'E' || *p == 'e') {
        ++p;
        const bool negativeExponent = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;
        if (!IsDigit(*p))
            return fail(p);
        while (IsDigit(*p)) {
            // Exponent digits past about 1e9 are still consumed but no longer added, so the
            // int64_t cannot overflow.
            if (exponent < 1000000000)
                exponent = exponent * 10 + (*p - '0');
            ++p;
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    if (*p != 0)
        return fail(p);
    // A correctly rounded conversion of the checked text, whatever its length or exponent.
    long double value = 0;
    const auto [end, ec] = std::from_chars(number, p, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // An out-of-range result with magnitude + exponent above 0 is too large ("1e5000": 1 +
        // 5000). Otherwise it is too small ("0.001e-5000").
        if (significant && magnitude + exponent > 0)
            return fail(p); // beyond the largest value: the position after the text
        // Subnormal values are reported out of range too: read them with the C
        // rules (zero when below the smallest one).
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        // The C locale fixes '.' as the decimal point whatever the current locale is. The locale
        // is created once, and without it the value becomes 0.
        value = cLocale ? fabsl(strtold_l(number, nullptr, cLocale)) : 0;
    } else if (ec != std::errc() || end != p) {
        // When from_chars fails or stops early, the position where it stopped is reported.
        return fail(end);
    }
    err = 0;
    return negative ? -value : value;
}

// The result is scaled by 10^4: "12.5" gives 125000. Decimals after the fourth are ignored, not
// rounded: "1.23456" gives 12345.
int64_t TextToCurrency(const char* text, bool* noDecimal)
{
    if (noDecimal)
        *noDecimal = false;
    if (!text)
        return 0;
    const char* p = SkipNumberBlanks(text);
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        p = SkipSpaces(p + 1);
    uint64_t value = 0;
    while (IsDigit(*p))
        value = value * 10 + uint64_t(*p++ - '0');
    if (*p == '.') {
        ++p;
        int decimals = 0;
        while (decimals < 4 && IsDigit(*p)) {
            value = value * 10 + uint64_t(*p++ - '0');
            ++decimals;
        }
        for (; decimals < 4; ++decimals)
            value *= 10;
    } else if (noDecimal) {
        *noDecimal = true;
    } else {
        value *= 10000;
    }
    return int64_t(negative ? 0u - value : value);
}

// Text starting with "true" is true, text starting with "fals" is false, and exactly "0" is false.
// Any other text, such as "1" or "yes", is true.
bool TextToBoolean(const char* text)
{
    if (!text)
        return false;
    if (std::strncmp(text, "true", 4) == 0)
        return true;
    if (std::strncmp(text, "fals", 4) == 0)
        return false;
    return !(text[0] == '0' && text[1] == 0);
}

// --- checked readers ------------------------------------------------------------

bool TextToWholeNumber(std::string_view text, int scale, bool& negative, uint64_t& magnitude)
{
    // Accepts blanks around the number, a sign with spaces after it, digits with an optional
    // fraction, and an exponent. It succeeds only when the value times 10^scale is whole and fits
    // a uint64_t.
    size_t i = 0;
    const size_t n = text.size();
    auto blank = [&](size_t at) { return at < n && IsNumberBlank(text[at]); };
    auto digit = [&](size_t at) { return at < n && IsDigit(text[at]); };
    while (blank(i))
        ++i;
    negative = i < n && text[i] == '-';
    if (i < n && (text[i] == '-' || text[i] == '+')) {
        ++i;
        while (i < n && text[i] == ' ')
            ++i;
    }
    // The significant digits (leading zeros dropped) and the power of ten of the last one.
    size_t firstSignificant = std::string_view::npos;
    int64_t integerDigits = 0, fractionDigits = 0;
    for (; digit(i); ++i, ++integerDigits)
        if (firstSignificant == std::string_view::npos && text[i] != '0')
            firstSignificant = i;
    if (i < n && text[i] == '.') {
        for (++i; digit(i); ++i, ++fractionDigits)
            if (firstSignificant == std::string_view::npos && text[i] != '0')
                firstSignificant = i;
    }
    if (integerDigits + fractionDigits == 0)
        return false;
    const size_t mantissaEnd = i;
    int64_t exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool negativeExponent = i < n && text[i] == '-';
        if (i < n && (text[i] == '-' || text[i] == '+'))
            ++i;
        if (!digit(i))
            return false;
        for (; digit(i); ++i)
            exponent = std::min<int64_t>(exponent * 10 + (text[i] - '0'), int64_t(1) << 40);
        if (negativeExponent)
            exponent = -exponent;
    }
    while (blank(i))
        ++i;
    if (i != n)
        return false;
    magnitude = 0;
    if (firstSignificant == std::string_view::npos)
        return true; // zero, whatever its exponent
    // The significant digits without the point; the last one stands at 10^power.
    std::string digits;
    for (size_t k = firstSignificant; k < mantissaEnd; ++k)
        if (text[k] != '.')
            digits += text[k];
    // Trailing zeros move into power. "1.50e2" has digits "150", fraction 2 and exponent 2, giving
    // "15" at power 1, that is 150. "1.5" with scale 0 gives power -1 and fails as not whole.
    int64_t power = exponent + scale - fractionDigits;
    while (digits.back() == '0') {
        digits.pop_back();
        ++power;
    }
    // A uint64_t has at most 20 digits, so longer results fail at once. Exact overflow is checked
    // below.
    if (power < 0 || int64_t(digits.size()) + power > 20)
        return false;
    uint64_t v = 0;
    for (char c : digits)
        if (__builtin_mul_overflow(v, uint64_t(10), &v) || __builtin_add_overflow(v, uint64_t(c - '0'), &v))
            return false;
    for (int64_t k = 0; k < power; ++k)
        if (__builtin_mul_overflow(v, uint64_t(10), &v))
            return false;
    magnitude = v;
    return true;
}

bool TextToInt64InRange(std::string_view text, int64_t min, int64_t max, int64_t& value, int scale)
{
    bool negative = false;
    uint64_t magnitude = 0;
    if (!TextToWholeNumber(text, scale, negative, magnitude))
        return false;
    // A negative magnitude may reach 0 - uint64_t(min): -128 fits when min is -128.
    if (negative && magnitude != 0) {
        if (min >= 0 || magnitude > 0 - uint64_t(min))
            return false;
        value = int64_t(0 - magnitude);
        return true;
    }
    if (max < 0 || magnitude > uint64_t(max) || int64_t(magnitude) < min)
        return false;
    value = int64_t(magnitude);
    return true;
}

bool TextToUInt64InRange(std::string_view text, uint64_t max, uint64_t& value)
{
    bool negative = false;
    uint64_t magnitude = 0;
    // Negative zero is accepted as 0. Any other negative value fails.
    if (!TextToWholeNumber(text, 0, negative, magnitude) || (negative && magnitude != 0) || magnitude > max)
        return false;
    value = magnitude;
    return true;
}

namespace {

// The float text trimmed and zero-terminated, read by TextToExtended.
bool TextToLongDouble(std::string_view text, long double& value)
{
    while (!text.empty() && IsNumberBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsNumberBlank(text.back()))
        text.remove_suffix(1);
    // An embedded zero fails, because TextToExtended reads a zero-terminated copy and would stop
    // there early.
    if (text.empty() || text.find('\0') != std::string_view::npos)
        return false;
    const std::string copy(text);
    int err = 0;
    value = TextToExtended(copy.c_str(), err);
    // A value that TextToExtended rejects, or that is not finite, fails.
    return err == 0 && std::isfinite(value);
}

} // namespace

namespace {

// The value of a float type, or false beyond its largest value. The largest
// value's own text at the writer's precision (1.79769313486232E308 for a
// double, 3.4028235E38 for a single) lies just beyond it and reads as it.
template <typename F>
bool LongDoubleToFloat(long double v, long double largestText, F& value)
{
    const long double largest = std::numeric_limits<F>::max();
    // Pinning keeps the sign: "-1.79769313486232E308" reads as the lowest double.
    if (fabsl(v) > largest) {
        if (fabsl(v) > largestText)
            return false;
        v = v < 0 ? -largest : largest;
    }
    value = F(v);
    return true;
}

} // namespace

bool TextToDoubleInRange(std::string_view text, double& value)
{
    long double v = 0;
    return TextToLongDouble(text, v) && LongDoubleToFloat(v, 1.79769313486232E308L, value);
}

bool TextToSingleInRange(std::string_view text, float& value)
{
    long double v = 0;
    return TextToLongDouble(text, v) && LongDoubleToFloat(v, 3.4028235E38L, value);
}

} // namespace qul
