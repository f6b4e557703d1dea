/*
 * Converts text between single-byte code pages and UTF-16 or UTF-8 through two lookup tables that
 * the constructor builds once. fAnsiToWide gives the UTF-16 unit for each of the 256 bytes, and
 * fWideToAnsi gives the byte for each of the 65536 UTF-16 units, holding '?' where no byte exists.
 * After construction, every conversion and validity check only reads these tables. The string
 * helpers at the end size an output buffer for the worst case, run the matching buffer routine and
 * trim the result to the pointer that routine returns.
 */
#include "utility/CodePages.h"

#include "utility/QulException.h"
#include "utility/Utf8.h"

#include <cstring>

namespace qul {

namespace {

// Windows-1252 bytes 0x80..0x9F; the five unassigned bytes map to themselves.
constexpr char16_t kWinAnsi80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Accepts 819, 1250 through 1258 and CP_RAWBYTES; the constructor throws for any other value.
bool IsFixedWidthCodePage(uint32_t cp)
{
    return cp == 819 || (cp >= 1250 && cp <= 1258) || cp == CP_RAWBYTES;
}

// Decodes one UTF-8 character at s[0..]; 0 when s does not start a whole valid one.
int DecodeUTF8(const uint8_t* s, const uint8_t* end, uint32_t& code)
{
    // The number of continuation bytes comes from the lead byte; a byte of 0x80 or more that
    // announces none is a stray continuation or an invalid lead, and it is refused.
    const int extra = UTF8ExtraBytes[*s];
    if (*s >= 0x80 && extra == 0)
        return 0;
    // The lead byte and all its continuations must lie before end; with extra 2, at least 3 bytes
    // must remain.
    if (end - s <= extra)
        return 0;
    // The lead byte keeps only its payload bits: the mask is 0x1F for extra 1 and 0x0F for extra
    // 2, so 0xE2 gives 0x2.
    code = extra ? (*s & (0x3Fu >> extra)) : *s;
    for (int k = 1; k <= extra; ++k) {
        if ((s[k] & 0xC0) != 0x80)
            return 0;
        // Example: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        code = code << 6 | (s[k] & 0x3F);
    }
    return extra + 1;
}

} // namespace

TQulAnsiFixedWidth::TQulAnsiFixedWidth(uint32_t codePage) : TQulAnsiConvert(codePage)
{
    // A page outside the accepted set fails construction, so no object is left with empty tables.
    if (!IsFixedWidthCodePage(codePage))
        throw EQulException::CreateUTF8("%.Create - Invalid code page %", {ClassName(), codePage});
    // These three pages first map every byte to the unit of the same value; Windows-1252
    // (CP_WINANSI) then overwrites bytes 0x80..0x9F from kWinAnsi80.
    if (codePage == CP_WINANSI || codePage == 819 || codePage == CP_RAWBYTES) {
        for (int b = 0; b < 256; ++b)
            fAnsiToWide[b] = char16_t(b);
        if (codePage == CP_WINANSI)
            std::memcpy(&fAnsiToWide[0x80], kWinAnsi80, sizeof kWinAnsi80);
    } else {
        // One byte at a time, so that an undefined byte cannot end the conversion.
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            char16_t units[4] = {};
            // The base class converts a single byte with no trailing zero, and the returned end
            // pointer shows how many units it wrote.
            const char16_t* end = TQulAnsiConvert::AnsiBufferToUnicode(units, &byte, 1, true);
            // More than one unit for one byte cannot fit the one-unit table, so construction
            // fails; when no unit is written the byte is undefined and is stored as '?'.
            if (end - units > 1)
                throw EQulException::CreateUTF8("OS error for %.Create(%)", {ClassName(), codePage});
            fAnsiToWide[b] = end > units ? units[0] : u'?';
        }
    }
    // Every unit starts as '?', meaning it has no byte, and units 0..126 map to themselves
    // whatever the page.
    fWideToAnsi.assign(65536, '?');
    for (int u = 0; u < 127; ++u)
        fWideToAnsi[u] = uint8_t(u);
    // The reverse map is filled from bytes 127..255. A byte that decodes to 0 or '?' adds nothing,
    // and when two bytes give the same unit the higher byte wins. Example: for Windows-1252,
    // fAnsiToWide[0x80] is 0x20AC, so fWideToAnsi[0x20AC] becomes 0x80.
    for (int b = 127; b < 256; ++b) {
        const char16_t u = fAnsiToWide[b];
        if (u != 0 && u != u'?')
            fWideToAnsi[u] = uint8_t(b);
    }
}

bool TQulAnsiFixedWidth::HasByte(uint32_t unit) const
{
    // A '?' in the table means the unit has no byte, except for '?' itself, which is a real byte;
    // units above 0xFFFF never map.
    return unit <= 0xFFFF && (fWideToAnsi[unit] != '?' || unit == '?');
}

int TQulAnsiFixedWidth::WideCharToAnsiChar(uint32_t wc) const
{
    // Returns -1 for a unit with no byte, otherwise the byte 0..255.
    return HasByte(wc) ? fWideToAnsi[wc] : -1;
}

bool TQulAnsiFixedWidth::IsValidAnsi(const char16_t* text, size_t length) const
{
    if (!text)
        return true;
    // Stops at a zero unit, so length is only an upper bound on what is checked.
    for (size_t i = 0; i < length && text[i] != 0; ++i)
        if (!HasByte(text[i]))
            return false;
    return true;
}

bool TQulAnsiFixedWidth::IsValidAnsi(const char16_t* zeroTerminated) const
{
    if (!zeroTerminated)
        return true;
    for (; *zeroTerminated; ++zeroTerminated)
        if (!HasByte(*zeroTerminated))
            return false;
    return true;
}

bool TQulAnsiFixedWidth::IsValidAnsiU(std::string_view utf8) const
{
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto* end = s + utf8.size();
    // ASCII bytes pass unchecked. Any other character must be a complete sequence whose code point
    // has a byte in this page.
    while (s < end) {
        if (*s < 0x80) {
            ++s;
            continue;
        }
        uint32_t code = 0;
        // Four-byte sequences are refused before decoding because their code points lie above the
        // 65536-entry table.
        const int n = UTF8ExtraBytes[*s] <= 2 ? DecodeUTF8(s, end, code) : 0;
        if (n == 0 || !HasByte(code))
            return false;
        s += n;
    }
    return true;
}

bool TQulAnsiFixedWidth::IsValidAnsiU8Bit(std::string_view utf8) const
{
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto* end = s + utf8.size();
    while (s < end) {
        if (*s < 0x80) {
            ++s;
            continue;
        }
        uint32_t code = 0;
        const int n = UTF8ExtraBytes[*s] <= 2 ? DecodeUTF8(s, end, code) : 0;
        // A non-ASCII character passes only when its code point is below 256 and fAnsiToWide at
        // that index is also below 256.
        if (n == 0 || code > 255 || fAnsiToWide[code] > 255)
            return false;
        s += n;
    }
    return true;
}

char16_t* TQulAnsiFixedWidth::AnsiBufferToUnicode(char16_t* dest, const char* source, size_t n,
                                                  bool noTrailingZero) const
{
    // A null source writes no units but still adds the terminating zero unless noTrailingZero is
    // set.
    if (source)
        for (size_t i = 0; i < n; ++i)
            *dest++ = fAnsiToWide[uint8_t(source[i])];
    if (!noTrailingZero)
        *dest = 0;
    return dest;
}

char* TQulAnsiFixedWidth::AnsiBufferToUTF8(char* dest, const char* source, size_t n,
                                           bool noTrailingZero) const
{
    if (!dest)
        return nullptr;
    if (source) {
        for (size_t i = 0; i < n; ++i) {
            const uint8_t b = uint8_t(source[i]);
            // ASCII bytes are copied as they are; other bytes go through the table and are written
            // as 2 or 3 UTF-8 bytes. Example: 0x80 in Windows-1252 gives 0x20AC, written as E2 82
            // AC.
            if (b < 0x80) {
                *dest++ = char(b);
                continue;
            }
            const char16_t u = fAnsiToWide[b];
            if (u < 0x80) { // a byte the code page leaves undefined: "?"
                *dest++ = char(u);
                continue;
            }
            // Units under 0x800 need two bytes; all others, up to 0xFFFF, need three.
            if (u < 0x800) {
                *dest++ = char(0xC0 | (u >> 6));
            } else {
                *dest++ = char(0xE0 | (u >> 12));
                *dest++ = char(0x80 | ((u >> 6) & 0x3F));
            }
            *dest++ = char(0x80 | (u & 0x3F));
        }
    }
    if (!noTrailingZero)
        *dest = 0;
    return dest;
}

char* TQulAnsiFixedWidth::UnicodeBufferToAnsi(char* dest, const char16_t* source, size_t n) const
{
    if (source)
        for (size_t i = 0; i < n; ++i)
            *dest++ = char(fWideToAnsi[source[i]]);
    return dest;
}

char* TQulAnsiFixedWidth::UTF8BufferToAnsi(char* dest, const char* source, size_t n) const
{
    if (!source)
        return dest;
    const auto* s = reinterpret_cast<const uint8_t*>(source);
    const auto* end = s + n;
    while (s < end) {
        if (*s < 0x80) {
            *dest++ = char(*s++);
            continue;
        }
        // A malformed or cut-off sequence ends the conversion, and the returned pointer follows
        // the bytes written so far. Code points above U+FFFF become '?'.
        uint32_t code = 0;
        const int len = DecodeUTF8(s, end, code);
        if (len == 0)
            break;
        s += len;
        *dest++ = char(code <= 0xFFFF ? fWideToAnsi[code] : '?');
    }
    return dest;
}

std::u16string TQulAnsiFixedWidth::AnsiToUnicodeString(std::string_view ansi) const
{
    // Sized for exactly one unit per byte.
    std::u16string out(ansi.size(), u'\0');
    AnsiBufferToUnicode(out.data(), ansi.data(), ansi.size(), true);
    return out;
}

std::string TQulAnsiFixedWidth::AnsiToUTF8(std::string_view ansi) const
{
    // Each byte gives at most three UTF-8 bytes because every table unit is at most 0xFFFF; the
    // string is trimmed afterwards.
    std::string out(ansi.size() * 3, '\0');
    out.resize(size_t(AnsiBufferToUTF8(out.data(), ansi.data(), ansi.size(), true) - out.data()));
    return out;
}

std::string TQulAnsiFixedWidth::UnicodeStringToAnsi(std::u16string_view text) const
{
    std::string out(text.size(), '\0');
    UnicodeBufferToAnsi(out.data(), text.data(), text.size());
    return out;
}

std::string TQulAnsiFixedWidth::UTF8ToAnsi(std::string_view utf8) const
{
    // UTF-8 never has fewer bytes than characters, so utf8.size() bytes is enough room for the
    // output.
    std::string out(utf8.size(), '\0');
    out.resize(size_t(UTF8BufferToAnsi(out.data(), utf8.data(), utf8.size()) - out.data()));
    return out;
}

} // namespace qul
