/*
 * Converts between Windows-1252 bytes and Unicode code points, and through them to and from UTF-8.
 * Decoding maps each byte on its own: bytes outside 0x80..0x9F are their own code point, and the
 * rest are read from the 32-entry kHigh table. Encoding reverses this through Lookup, which
 * searches the same table, so both directions agree for every byte. UTF-8 input is first turned
 * into code points by a local decoder that yields U+FFFD for malformed sequences, and UTF-8 output
 * is built one code point at a time by AppendUtf8.
 */
#include "utility/CodePage1252.h"

#include <array>

namespace cp1252 {

namespace {

// 0x80..0x9F
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Returns the byte, or -1 when the code page has none. A code point in 0x80..0x9F counts only when
// kHigh holds it, and its index gives the byte: a match at index 5 yields 0x85.
int Lookup(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return int(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == cp)
            return 0x80 + i;
    return -1;
}

// Picks 1 to 4 bytes by range. For example, U+00E9 becomes 0xC0|(0xE9>>6) = 0xC3, then 0x80|0x29 =
// 0xA9.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::u32string DecodeUtf8(std::string_view s)
{
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int extra;
        char32_t cp;
        if (c < 0x80) {
            extra = 0;
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            // A stray continuation byte or an invalid lead byte costs one U+FFFD and one byte.
            out += 0xFFFD;
            ++i;
            continue;
        }
        // A sequence that runs past the end gives a single U+FFFD and ends decoding. For example,
        // a lone 0xC3 as the last byte gives i + 1 >= size.
        if (i + extra >= s.size()) {
            out += 0xFFFD;
            break;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (d & 0x3F);
        }
        if (!ok) {
            // Only the lead byte is skipped, so the byte that broke the sequence is read again as
            // a possible lead.
            out += 0xFFFD;
            ++i;
            continue;
        }
        out += cp;
        i += extra + 1;
    }
    return out;
}

} // namespace

char32_t ToUnicode(unsigned char byte)
{
    // Only 0x80..0x9F needs the table.
    if (byte >= 0x80 && byte < 0xA0)
        return kHigh[byte - 0x80];
    return byte;
}

bool Encodable(char32_t cp)
{
    return Lookup(cp) >= 0;
}

unsigned char FromUnicode(char32_t cp, unsigned char replacement)
{
    const int b = Lookup(cp);
    return b < 0 ? replacement : static_cast<unsigned char>(b);
}

std::u32string Decode(std::string_view bytes)
{
    std::u32string out;
    out.reserve(bytes.size());
    for (char c : bytes)
        out += ToUnicode(static_cast<unsigned char>(c));
    return out;
}

std::string Encode(std::u32string_view text, unsigned char replacement)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text)
        out += static_cast<char>(FromUnicode(cp, replacement));
    return out;
}

std::string DecodeToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes)
        AppendUtf8(out, ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

// Each U+FFFD from the decoder goes through FromUnicode like any other code point.
std::string EncodeFromUtf8(std::string_view utf8, unsigned char replacement)
{
    return Encode(DecodeUtf8(utf8), replacement);
}

} // namespace cp1252
