// Padding, number texts, byte sizes, system error texts, encodings and path parts.

#include "crash/KrlStrings.h"

#include <array>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace krl {
namespace {

// Copies each char to one unit, which keeps its value only for ASCII; the number texts built here
// are ASCII.
template <typename S> S Widen(const AnsiString& ascii)
{
    return S(ascii.begin(), ascii.end());
}

// A count of 0 or less means the text is already wide enough. A digit fill on the left goes behind
// a leading '-': "-5" padded by 2 with '0' gives "-005".
template <typename S>
void PadStr(S& text, std::int64_t count, bool atLeft, typename S::value_type fill)
{
    if (count <= 0)
        return;
    if (!atLeft) {
        text.append(size_t(count), fill);
        return;
    }
    const bool digit = fill >= '0' && fill <= '9';
    if (digit && !text.empty() && text[0] == '-')
        text.insert(1, size_t(count), fill);
    else
        text.insert(0, size_t(count), fill);
}

// The sign of width picks the side: positive pads on the left, negative on the right, both up to
// abs(width). For example, "42" with width -5 and ' ' gives "42   ".
template <typename S> S PadToWidth(const S& text, int width, typename S::value_type fill)
{
    S r = text;
    // abs(width) of every int, the lowest too.
    const std::int64_t wanted = width < 0 ? -std::int64_t(width) : std::int64_t(width);
    PadStr(r, wanted - std::int64_t(r.size()), width > 0, fill);
    return r;
}

// Digits are produced from the lowest nibble upward in lower case. The do-while makes 0 give "0".
AnsiString HexDigits(std::uint64_t value)
{
    static const char digits[] = "0123456789abcdef";
    AnsiString r;
    do {
        r.insert(r.begin(), digits[value & 15]);
        value >>= 4;
    } while (value != 0);
    return r;
}

bool IsHexDigit(unsigned c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The "$" form: a fill that is no hex digit pads "$" + digits as a whole (positive
// width); otherwise the digits are padded and "$" goes in front.
template <typename S> S DollarHex(std::uint64_t value, int width, typename S::value_type fill)
{
    const S digits = Widen<S>(HexDigits(value));
    if (width >= 0 && !IsHexDigit(static_cast<unsigned>(fill)))
        return PadToWidth(S(1, '$') + digits, width, fill);
    return S(1, '$') + PadToWidth(digits, width, fill);
}

// Reads exactly count units, so no terminator is needed. A '-' counts only as the first unit, and
// any unit that is not 0-9, A-F or a-f adds a digit 0. The value wraps modulo 2^32: "-12" decimal
// builds 12, then 0 - 12 gives -12. A null pointer or a count of 0 or less gives 0.
template <typename C> std::int32_t DigitsToInt(bool hex, const C* chars, int count)
{
    if (!chars || count <= 0)
        return 0;
    auto digit = [](unsigned c) -> std::uint32_t {
        c &= 0xFF;
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return 0;
    };
    const unsigned first = static_cast<unsigned>(chars[0]);
    const bool negative = first == '-';
    std::uint32_t v = negative ? 0 : digit(first);
    const std::uint32_t base = hex ? 16 : 10;
    for (int i = 1; i < count; ++i)
        v = v * base + digit(static_cast<unsigned>(chars[i]));
    if (negative)
        v = 0u - v;
    return static_cast<std::int32_t>(v);
}

// Indexed by byte minus 0x80 for the bytes 0x80 to 0x9F. AnsiToWide reads it forward and
// WideToAnsi searches it backward.
constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// XORed into every byte by UnscrambleText.
constexpr unsigned char ScrambleByte = 0x5A;

} // namespace

// The int count is widened to the 64-bit count of PadStr, so a negative count simply does nothing.
void PadStrA(AnsiString& text, int count, bool atLeft, char fill) { PadStr(text, count, atLeft, fill); }
void PadStrW(WideString& text, int count, bool atLeft, char16_t fill) { PadStr(text, count, atLeft, fill); }
AnsiString PadToWidthA(const AnsiString& text, int width, char fill) { return PadToWidth(text, width, fill); }
WideString PadToWidthW(const WideString& text, int width, char16_t fill) { return PadToWidth(text, width, fill); }

AnsiString IntToDecA(std::int32_t value) { return std::to_string(value); }
WideString IntToDecW(std::int32_t value) { return Widen<WideString>(IntToDecA(value)); }
AnsiString Int64ToDecA(std::int64_t value) { return std::to_string(value); }
WideString Int64ToDecW(std::int64_t value) { return Widen<WideString>(Int64ToDecA(value)); }
AnsiString UIntToHexA(std::uint32_t value) { return HexDigits(value); }
WideString UIntToHexW(std::uint32_t value) { return Widen<WideString>(HexDigits(value)); }

// With a nonzero high half, the low half is zero-padded to 8 digits: 0x100000002 gives "1" +
// "00000002". A negative value shows all 16 digits of its two's complement, so -1 gives
// "ffffffffffffffff".
AnsiString Int64ToHexA(std::int64_t value)
{
    const auto u = static_cast<std::uint64_t>(value);
    const auto high = static_cast<std::uint32_t>(u >> 32);
    const auto low = static_cast<std::uint32_t>(u);
    if (high == 0)
        return HexDigits(low);
    return HexDigits(high) + PadToWidthA(HexDigits(low), 8, '0');
}

AnsiString IntToDecPadA(std::int32_t v, int w, char f) { return PadToWidthA(IntToDecA(v), w, f); }
WideString IntToDecPadW(std::int32_t v, int w, char16_t f) { return PadToWidthW(IntToDecW(v), w, f); }
AnsiString UIntToDecPadA(std::uint32_t v, int w, char f) { return PadToWidthA(std::to_string(v), w, f); }
WideString UIntToDecPadW(std::uint32_t v, int w, char16_t f)
{
    return PadToWidthW(Widen<WideString>(std::to_string(v)), w, f);
}
AnsiString Int64ToDecPadA(std::int64_t v, int w, char f) { return PadToWidthA(Int64ToDecA(v), w, f); }
WideString Int64ToDecPadW(std::int64_t v, int w, char16_t f) { return PadToWidthW(Int64ToDecW(v), w, f); }

// The value is reinterpreted as unsigned before formatting, so -1 gives "$ffffffff" instead of a
// sign.
AnsiString IntToHexPadA(std::int32_t v, int w, char f)
{
    return DollarHex<AnsiString>(static_cast<std::uint32_t>(v), w, f);
}
WideString IntToHexPadW(std::int32_t v, int w, char16_t f)
{
    return DollarHex<WideString>(static_cast<std::uint32_t>(v), w, f);
}
AnsiString UIntToHexPadA(std::uint32_t v, int w, char f) { return DollarHex<AnsiString>(v, w, f); }
WideString UIntToHexPadW(std::uint32_t v, int w, char16_t f) { return DollarHex<WideString>(v, w, f); }
AnsiString Int64ToHexPadA(std::int64_t v, int w, char f)
{
    return DollarHex<AnsiString>(static_cast<std::uint64_t>(v), w, f);
}

std::int32_t DigitsToIntA(bool hex, const char* chars, int count) { return DigitsToInt(hex, chars, count); }
std::int32_t DigitsToIntW(bool hex, const char16_t* chars, int count) { return DigitsToInt(hex, chars, count); }

// The sign is dropped. Unsigned negation also gives the magnitude of the lowest int64. Sizes are
// truncated to hundredths of the unit: 1536 gives 153600 / 1024 = 150, that is "1" + separator +
// "50" + " KB". Since the size is at least one unit in each branch, hundredths has at least three
// digits and the insert below stays in range. Dividing by 1024 before multiplying by 100 keeps the
// product within 64 bits.
AnsiString FormatByteSize(std::int64_t size)
{
    const std::uint64_t a = size < 0 ? 0 - static_cast<std::uint64_t>(size)
                                     : static_cast<std::uint64_t>(size);
    if (a < 1024)
        return std::to_string(a) + " Bytes";
    std::uint64_t hundredths;
    const char* unit;
    if (a < 1048576) {
        hundredths = a * 100 / 1024;
        unit = " KB";
    } else if (a < 1073741824) {
        hundredths = (a / 1024) * 100 / 1024;
        unit = " MB";
    } else {
        hundredths = (a / 1024 / 1024) * 100 / 1024;
        unit = " GB";
    }
    AnsiString digits = std::to_string(hundredths);
    digits.insert(digits.size() - 2, 1, LocaleDecimalSep());
    return digits + unit;
}

char LocaleDecimalSep()
{
    // Evaluated once, at the first call, so later locale changes are not seen. An empty or
    // multi-character decimal point falls back to ','.
    static const char sep = [] {
        const std::lconv* lc = std::localeconv();
        if (lc && lc->decimal_point && lc->decimal_point[0] != 0 && lc->decimal_point[1] == 0)
            return lc->decimal_point[0];
        return ',';
    }();
    return sep;
}

AnsiString SystemErrorTextA(std::uint32_t code)
{
    char buffer[256] = {};
    // The GNU form returns the text, which may or may not be the buffer.
    const char* text = code <= 0x7FFFFFFF ? strerror_r(int(code), buffer, sizeof buffer) : nullptr;
    // glibc's "Unknown error N" texts count as no text, so the hex fallback is used for them.
    if (text && *text && std::strncmp(text, "Unknown error", 13) != 0) {
        AnsiString r = text;
        // Carriage returns become spaces and line feeds are dropped, so the text stays on one
        // line.
        ReplaceAllA(r, "\r", " ");
        ReplaceAllA(r, "\n", "");
        return r;
    }
    // Width 1 with the hex digit '0' as fill gives "$" followed by the bare digits, for example
    // "Unknown system error $80000000".
    return "Unknown system error " + UIntToHexPadA(code, 1, '0');
}

WideString SystemErrorTextW(std::uint32_t code) { return Utf8ToWideStr(SystemErrorTextA(code)); }

// Applying this twice gives back the input, and the length never changes.
AnsiString UnscrambleText(const AnsiString& text)
{
    AnsiString r = text;
    for (char& c : r)
        c = static_cast<char>(static_cast<unsigned char>(c) ^ ScrambleByte);
    return r;
}

// A lenient decoder: a lead byte of 0x80 or above followed by a continuation byte makes one unit
// from two bytes, or from three when the lead has bit 0x20 set and a second continuation byte
// follows. Any other byte is copied as its own unit. At most capacity units are written, with no
// terminator, and the result is the number of units written plus one.
int Utf8DecodeFallback(char16_t* dest, int capacity, const char* source, int length)
{
    int n = 0;
    int i = 0;
    auto byte = [&](int k) { return static_cast<unsigned char>(source[k]); };
    auto isCont = [&](int k) { return k < length && (byte(k) & 0xC0) == 0x80; };
    while (i < length && n < capacity) {
        const unsigned lead = byte(i);
        if (lead >= 0x80 && isCont(i + 1)) {
            if ((lead & 0x20) && isCont(i + 2)) {
                // The cast to 16 bits keeps only the low four bits of the lead as the top nibble:
                // E2 82 AC gives 0x20AC.
                dest[n++] = static_cast<char16_t>((lead << 12) | ((byte(i + 1) & 0x3F) << 6)
                                                  | (byte(i + 2) & 0x3F));
                i += 3;
            } else {
                dest[n++] = static_cast<char16_t>(((lead & 0x1F) << 6) | (byte(i + 1) & 0x3F));
                i += 2;
            }
        } else {
            dest[n++] = static_cast<char16_t>(lead);
            ++i;
        }
    }
    return n + 1;
}

// Each unit is encoded on its own in 1 to 3 bytes, so surrogates are not combined. Encoding stops
// before a unit whose bytes would not all fit, and the result is the bytes written plus one.
int Utf8EncodeFallback(char* dest, int capacity, const char16_t* source, int length)
{
    int n = 0;
    for (int i = 0; i < length; ++i) {
        const unsigned c = source[i];
        const int need = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (n + need > capacity)
            break;
        if (need == 1) {
            dest[n++] = static_cast<char>(c);
        } else if (need == 2) {
            dest[n++] = static_cast<char>(0xC0 | (c >> 6));
            dest[n++] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            dest[n++] = static_cast<char>(0xE0 | (c >> 12));
            dest[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            dest[n++] = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return n + 1;
}

WideString Utf8ToWideStr(std::string_view utf8)
{
    WideString r;
    r.reserve(utf8.size());
    size_t i = 0;
    auto byte = [&](size_t k) { return static_cast<unsigned char>(utf8[k]); };
    while (i < utf8.size()) {
        const unsigned lead = byte(i);
        // The lead ranges exclude C0, C1 and F5 to FF, so two-byte overlong forms and leads above
        // U+10FFFF are refused here.
        const int extra = lead < 0x80 ? 0 : lead >= 0xC2 && lead < 0xE0 ? 1
                        : lead >= 0xE0 && lead < 0xF0 ? 2 : lead >= 0xF0 && lead < 0xF5 ? 3 : -1;
        std::uint32_t cp = extra == 0 ? lead : extra == 1 ? lead & 0x1F : extra == 2 ? lead & 0x0F : lead & 0x07;
        bool ok = extra >= 0;
        for (int k = 1; ok && k <= extra; ++k) {
            if (i + size_t(k) >= utf8.size() || (byte(i + size_t(k)) & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (byte(i + size_t(k)) & 0x3F);
        }
        const bool overlong = (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
        // A bad sequence yields one U+FFFD and moves on by a single byte, so the bytes after the
        // lead are examined again as possible leads.
        if (!ok || overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
            r += char16_t(0xFFFD);
            ++i;
            continue;
        }
        // Code points above the BMP become a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
        // which gives D83D DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            r += static_cast<char16_t>(0xD800 | (cp >> 10));
            r += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
        } else {
            r += static_cast<char16_t>(cp);
        }
        i += size_t(extra) + 1;
    }
    return r;
}

AnsiString WideStrToUtf8(std::u16string_view text)
{
    AnsiString r;
    r.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        // Only a high surrogate followed directly by a low one is combined. A lone surrogate
        // becomes U+FFFD, encoded as EF BF BD.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00
            && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00u);
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            r += static_cast<char>(c);
        } else if (c < 0x800) {
            r += static_cast<char>(0xC0 | (c >> 6));
            r += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            r += static_cast<char>(0xE0 | (c >> 12));
            r += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            r += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            r += static_cast<char>(0xF0 | (c >> 18));
            r += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            r += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            r += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return r;
}

AnsiString LowBytesOfWide(const char16_t* text)
{
    AnsiString r;
    // Stops at the first zero unit, and a null pointer gives an empty string. Units above 0xFF
    // lose their high byte.
    for (; text && *text; ++text)
        r += static_cast<char>(*text & 0xFF);
    return r;
}

WideString AnsiToWide(std::string_view text)
{
    WideString r;
    r.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Only the bytes 0x80 to 0x9F go through Cp1252High; every other byte keeps its value as a
        // unit.
        r += c >= 0x80 && c < 0xA0 ? Cp1252High[c - 0x80] : char16_t(c);
    }
    return r;
}

AnsiString WideToAnsi(std::u16string_view text)
{
    AnsiString r;
    r.reserve(text.size());
    for (char16_t c : text) {
        // Units that pass here keep their value as a byte. Any other unit is searched in
        // Cp1252High and becomes 0x80 plus its index there, or '?' when it is not found.
        if (c < 0x80 || (c >= 0xA0 && c < 0x100)) {
            r += static_cast<char>(c);
            continue;
        }
        char out = '?';
        for (size_t k = 0; k < Cp1252High.size(); ++k)
            if (Cp1252High[k] == c)
                out = static_cast<char>(0x80 + k);
        r += out;
    }
    return r;
}

bool IsIdentifierText(const WideString& text, bool allowDots)
{
    if (text.empty())
        return false;
    auto letter = [](char16_t c) {
        // Units above 255 count as letters, so identifiers in non-Latin scripts pass.
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c > 255;
    };
    if (!letter(text[0]))
        return false;
    for (size_t i = 1; i < text.size(); ++i) {
        const char16_t c = text[i];
        // Digits, and dots when allowDots is set, are accepted anywhere after the first unit,
        // repeated dots included.
        if (!letter(c) && !(c >= u'0' && c <= u'9') && !(allowDots && c == u'.'))
            return false;
    }
    return true;
}

namespace {
// Either separator counts, so Windows and POSIX paths split alike.
size_t LastSeparator(const WideString& path) { return path.find_last_of(u"\\/"); }
} // namespace

WideString FileNameOfPath(const WideString& path)
{
    const size_t k = LastSeparator(path);
    // "C:\dir\a.txt" gives "a.txt". A path without a separator is returned whole.
    return k == WideString::npos ? path : path.substr(k + 1);
}

WideString FolderOfPath(const WideString& path)
{
    const size_t k = LastSeparator(path);
    // The trailing separator is kept: "C:\dir\a.txt" gives "C:\dir\". A path without a separator
    // gives an empty string.
    return k == WideString::npos ? WideString() : path.substr(0, k + 1);
}

WideString RootOfPath(const WideString& path)
{
    // An empty or one-unit path is returned as it is.
    if (path.size() <= 1)
        return path;
    if (path[0] == u'\\' && path[1] == u'\\') {
        // \\server\share\...: cut before the "\" after the share.
        const size_t afterServer = path.find(u'\\', 2);
        // "\\server" alone gives "\\server\".
        if (afterServer == WideString::npos)
            return path + u'\\';
        const size_t afterShare = path.find(u'\\', afterServer + 1);
        // "\\srv\share\x" gives "\\srv\share\". Without a separator after the share, substr takes
        // everything and "\" is appended.
        return path.substr(0, afterShare) + u'\\';
    }
    // A drive prefix gives its root even for a drive-relative path: "C:foo" gives "C:\".
    if (path[1] == u':')
        return WideString{path[0], u':', u'\\'};
    if (path[0] == u'/')
        return u"/";
    // A relative path has no root and is returned unchanged.
    return path;
}

WideString ExtOfPath(const WideString& path)
{
    // The dot is included in the result, and only the last dot counts: "a.tar.gz" gives ".gz". A
    // path without a dot gives an empty string.
    const size_t k = path.rfind(u'.');
    return k == WideString::npos ? WideString() : path.substr(k);
}

} // namespace krl
