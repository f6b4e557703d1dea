/*
 * Turns a format text and a list of tagged arguments into a string, in the manner of printf with
 * its own specifier syntax: %[index:][-][width][.precision]type, where index, width and precision
 * may be "*" to take them from an integer argument. Format walks the text once, copying plain
 * characters, and for each specifier takes the next argument, renders it with the integer, float,
 * pointer or string branch, then pads it with spaces to the width in UTF-8 characters. Floats go
 * through Decimal: ToDecimal extracts exact leading digits, RoundDigits rounds them once, and
 * FixedDigits, Scientific or General lay them out.
 */
#include "utility/Format.h"

#include "utility/Persistent.h" // EConvertError

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace qul {

namespace {

using Kind = TVarRec::Kind;

// Every rejected specifier, missing argument or argument of the wrong kind ends here, so callers
// see one EConvertError naming the whole format text.
[[noreturn]] void Invalid(std::string_view format)
{
    throw EConvertError("Format '" + std::string(format) + "' invalid or incompatible with argument");
}

// The leading decimal digits of |v|, exact (cut, not rounded), and its decimal
// exponent (value = 0.d1d2... × 10^exp): enough to round once at the 18th digit.
struct Decimal {
    std::string digits; // no leading zeros; empty for zero
    int exponent = 0;
    bool negative = false;
};

// Example: 123.45 prints as "1.23450...e+02", giving digits "12345" and exponent 3, i.e. 0.12345 ×
// 10^3.
Decimal ToDecimal(long double v)
{
    Decimal d;
    d.negative = std::signbit(v) && v != 0;
    if (v == 0)
        return d;
    char buf[64];
    // Cutting toward zero keeps every printed digit exact; the caller rounds.
    const int mode = std::fegetround();
    std::fesetround(FE_TOWARDZERO);
    std::snprintf(buf, sizeof buf, "%.19Le", std::fabs(v));
    std::fesetround(mode);
    // "d.dddddddddddddddddddde[+-]xx"
    d.digits = std::string(1, buf[0]) + std::string(buf + 2, 19);
    // Plus one because the printed form is d.ddd × 10^e, while Decimal keeps 0.dddd × 10^(e+1).
    d.exponent = std::atoi(std::strchr(buf, 'e') + 1) + 1;
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

// Keeps `keep` digits (from the first), rounding the rest half up.
void RoundDigits(Decimal& d, int keep)
{
    // A negative count means the rounding position lies above the first digit, so the value rounds
    // to zero, shown as empty digits.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    if (int(d.digits.size()) <= keep)
        return;
    const bool up = d.digits[size_t(keep)] >= '5';
    d.digits.resize(size_t(keep));
    // Carry example: "1995" with keep 3 rounds up, the two nines become zeros and the 1 becomes 2,
    // giving "200" and, after trimming, "2".
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[size_t(i)] == '9')
            d.digits[size_t(i--)] = '0';
        if (i < 0) { // all nines: one digit more before the point
            d.digits = "1";
            ++d.exponent;
        } else {
            ++d.digits[size_t(i)];
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
}

char DigitAt(const Decimal& d, int i) // i-th significant digit, '0' beyond
{
    return i >= 0 && i < int(d.digits.size()) ? d.digits[size_t(i)] : '0';
}

// Inserts from the right every three digits: "1234567" gets a comma before index 4, then before
// index 1, giving "1,234,567".
std::string Grouped(std::string integer)
{
    for (int i = int(integer.size()) - 3; i > 0; i -= 3)
        integer.insert(size_t(i), 1, ',');
    return integer;
}

// Fixed notation of |v| with `decimals` decimals; sets `negative` when the rounded
// value is not zero and v is negative.
std::string FixedDigits(long double v, int decimals, bool grouped, bool& negative)
{
    Decimal d = ToDecimal(v);
    // The digits kept are those before the point plus the decimals, at most 18; for 0.004 with 2
    // decimals the exponent is -2, so 0 digits are kept, and the value rounds down to zero.
    RoundDigits(d, std::min(d.exponent + decimals, 18));
    // So -0.004 with 2 decimals prints "0.00" with no minus sign.
    negative = d.negative && !d.digits.empty();
    std::string integer;
    for (int i = 0; i < d.exponent; ++i)
        integer += DigitAt(d, i);
    if (integer.empty())
        integer = "0";
    std::string out = grouped ? Grouped(integer) : integer;
    if (decimals > 0) {
        out += '.';
        for (int i = 0; i < decimals; ++i)
            out += DigitAt(d, d.exponent + i);
    }
    return out;
}

// Pads the magnitude with zeros: e = -6, minDigits 3 gives "-006"; e = 2 with plus gives "+002".
std::string Exponent(int e, int minDigits, bool plus)
{
    std::string s = e < 0 ? "-" : (plus ? "+" : "");
    std::string n = std::to_string(std::abs(e));
    while (int(n.size()) < minDigits)
        n.insert(n.begin(), '0');
    return s + n;
}

// Example: 1234.5 with precision 3 keeps "123" and exponent 4, printing "1.23E+003"; zero prints
// as "0.00E+000" for precision 3.
std::string Scientific(long double v, int precision)
{
    precision = std::clamp(precision, 1, 18);
    Decimal d = ToDecimal(v);
    RoundDigits(d, precision);
    std::string out = d.negative ? "-" : "";
    out += DigitAt(d, 0);
    out += '.';
    for (int i = 1; i < precision; ++i)
        out += DigitAt(d, i);
    return out + "E" + Exponent(d.digits.empty() ? 0 : d.exponent - 1, 3, true);
}

std::string General(long double v, int precision)
{
    precision = std::clamp(precision, 1, 18);
    Decimal d = ToDecimal(v);
    RoundDigits(d, precision);
    if (d.digits.empty())
        return "0";
    std::string out = d.negative ? "-" : "";
    // Fixed form when the rounded value has no more integer digits than the precision and the
    // unrounded |v| is at least 1e-5; 0.00123 has exponent -2 and prints "0.00123", with a zero
    // for each step of negative exponent.
    if (d.exponent <= precision && std::fabs(v) >= 0.00001L) {
        std::string integer;
        for (int i = 0; i < d.exponent; ++i)
            integer += DigitAt(d, i);
        out += integer.empty() ? "0" : integer;
        if (int(d.digits.size()) > std::max(d.exponent, 0)) {
            out += '.';
            for (int i = std::min(d.exponent, 0); i < 0; ++i)
                out += '0';
            for (size_t i = size_t(std::max(d.exponent, 0)); i < d.digits.size(); ++i)
                out += d.digits[i];
        }
        return out;
    }
    out += d.digits[0];
    if (d.digits.size() > 1)
        out += "." + d.digits.substr(1);
    // Otherwise d.ddd with a three-digit exponent and no plus sign: 1.5e20 prints "1.5E020", 1e-6
    // prints "1E-006".
    return out + "E" + Exponent(d.exponent - 1, 3, false);
}

// Currency arguments hold ten-thousandths as an integer, so 12345 yields 1.2345; other kinds give
// no float and the caller rejects them.
std::optional<long double> FloatOf(const TVarRec& a)
{
    if (a.VType() == Kind::Extended)
        return a.FloatValue();
    if (a.VType() == Kind::Currency)
        return static_cast<long double>(a.IntValue()) / 10000;
    return std::nullopt;
}

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), which is one per character
// for well-formed text.
size_t CharCount(std::string_view utf8)
{
    size_t n = 0;
    for (const char c : utf8)
        n += (uint8_t(c) & 0xC0) != 0x80;
    return n;
}

// Stops at the lead byte of character number count+1, so the cut keeps count whole characters with
// their continuation bytes; shorter text is returned whole.
std::string FirstChars(std::string_view utf8, size_t count)
{
    size_t i = 0;
    for (size_t n = 0; i < utf8.size(); ++i)
        if ((uint8_t(utf8[i]) & 0xC0) != 0x80 && n++ == count)
            break;
    return std::string(utf8.substr(0, i));
}

} // namespace

std::string Format(std::string_view format, TVarRecs args)
{
    std::string out;
    size_t next = 0; // the next argument
    size_t i = 0;
    const auto takeArg = [&]() -> const TVarRec& {
        if (next >= args.size())
            Invalid(format);
        return args[next++];
    };
    // Reads a number at i: "*" consumes an Integer or Int64 argument clamped to ±1000000, digits
    // are capped at 1000000; present tells whether either was found.
    const auto number = [&](bool& present) -> int {
        present = false;
        if (i < format.size() && format[i] == '*') {
            ++i;
            present = true;
            int64_t v = 0;
            const TVarRec& a = takeArg();
            if (a.VType() != Kind::Integer && a.VType() != Kind::Int64)
                Invalid(format);
            v = a.IntValue();
            return int(std::clamp<int64_t>(v, -1000000, 1000000));
        }
        int64_t v = 0;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
            present = true;
            v = std::min<int64_t>(v * 10 + (format[i++] - '0'), 1000000);
        }
        return int(v);
    };
    while (i < format.size()) {
        const char c = format[i++];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i < format.size() && format[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        bool present = false;
        int value = number(present);
        bool haveWidth = present;
        // A number followed by ":" is an argument index; the following specifiers continue from
        // it, so "%1:s %s" uses arguments 1 and 2.
        if (present && i < format.size() && format[i] == ':') { // an index
            ++i;
            if (value < 0)
                Invalid(format);
            next = size_t(value);
            haveWidth = false;
        }
        bool left = false;
        // A "-" is only taken before the width, so an index may be followed by "-" and a width,
        // but a width may not.
        if (!haveWidth && i < format.size() && format[i] == '-') {
            left = true;
            ++i;
        }
        if (!haveWidth) {
            value = number(present);
            haveWidth = present;
        }
        if (haveWidth && value < 0) // a negative "*" width justifies left
            left = true;
        const int width = haveWidth ? std::abs(value) : 0;
        int precision = -1;
        if (i < format.size() && format[i] == '.') {
            ++i;
            precision = number(present);
            // A "." with no number means precision 0; a negative "*" precision stays below zero
            // and acts as no precision.
            if (!present)
                precision = 0;
        }
        if (i >= format.size())
            Invalid(format);
        // Setting bit 0x20 makes the type letter case-insensitive: "D" becomes "d".
        const char type = char(format[i++] | 0x20);
        const TVarRec& a = takeArg();
        std::string text;
        switch (type) {
        case 'd':
        case 'u':
        case 'x': {
            if (a.VType() != Kind::Integer && a.VType() != Kind::Int64 && a.VType() != Kind::QWord)
                Invalid(format);
            const int64_t v = a.IntValue();
            bool negative = false;
            uint64_t magnitude;
            if (type == 'x' || type == 'u')
                magnitude = a.VType() == Kind::Integer ? uint64_t(uint32_t(v)) : uint64_t(v);
            else if (a.VType() == Kind::QWord)
                magnitude = uint64_t(v);
            else {
                negative = v < 0;
                // Negating in unsigned arithmetic gives the magnitude 2^63 for the smallest Int64
                // as well.
                magnitude = negative ? uint64_t(0) - uint64_t(v) : uint64_t(v);
            }
            char buf[32];
            std::snprintf(buf, sizeof buf, type == 'x' ? "%llX" : "%llu", static_cast<unsigned long long>(magnitude));
            text = buf;
            // Precision pads the digits with zeros (at most 1000) before the sign is added: %.4d
            // of -5 gives "-0005".
            while (precision > 0 && int(text.size()) < std::min(precision, 1000))
                text.insert(text.begin(), '0');
            if (negative)
                text.insert(text.begin(), '-');
            break;
        }
        case 'e':
        case 'f':
        case 'g':
        case 'n':
        case 'm': {
            const std::optional<long double> v = FloatOf(a);
            if (!v)
                Invalid(format);
            if (!std::isfinite(*v)) {
                text = std::isnan(*v) ? "NAN" : (*v > 0 ? "INF" : "-INF");
                break;
            }
            if (type == 'e')
                text = Scientific(*v, precision < 0 ? 15 : precision);
            else if (type == 'g')
                text = General(*v, precision < 0 ? 15 : precision);
            else {
                bool negative = false;
                // f, n and m default to 2 decimals; n and m group thousands with commas, f does
                // not.
                const int decimals = std::min(precision < 0 ? 2 : precision, 18);
                const std::string digits = FixedDigits(*v, decimals, type != 'f', negative);
                // Money wraps negatives in parentheses: -1234.5 gives "($1,234.50)".
                if (type == 'm')
                    text = negative ? "($" + digits + ")" : "$" + digits;
                else
                    text = negative ? "-" + digits : digits;
            }
            break;
        }
        case 'p': {
            if (a.VType() != Kind::Pointer && a.VType() != Kind::Object)
                Invalid(format);
            char buf[32];
            // The address is zero-padded to two hex digits per pointer byte.
            std::snprintf(buf, sizeof buf, "%0*llX", int(sizeof(void*) * 2),
                          static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(a.PointerValue())));
            text = buf;
            break;
        }
        case 's': {
            switch (a.VType()) {
            case Kind::Char:
            case Kind::WideChar:
            case Kind::PChar:
            case Kind::UTF8:
            case Kind::WideText:
            case Kind::Variant: text = ArgumentToUTF8(a); break;
            default: Invalid(format);
            }
            // Precision cuts string arguments to that many characters, not bytes.
            if (precision >= 0 && CharCount(text) > size_t(precision))
                text = FirstChars(text, size_t(precision));
            break;
        }
        default: Invalid(format);
        }
        // Width is also measured in characters, so multi-byte UTF-8 text gets as much padding as
        // ASCII text of the same length.
        const size_t chars = CharCount(text);
        if (size_t(width) > chars) {
            const std::string pad(size_t(width) - chars, ' ');
            text = left ? text + pad : pad + text;
        }
        out += text;
    }
    return out;
}

std::string Format(std::string_view format, std::initializer_list<TVarRec> args)
{
    return Format(format, TVarRecs(args.begin(), args.size()));
}

} // namespace qul
