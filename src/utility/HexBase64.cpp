/*
 * Converts between bytes and hexadecimal, Base64, URL-encoded and GUID texts, using lookup tables
 * built at start-up by constexpr functions. The hexadecimal byte writers go through Encode, which
 * takes a digit set and a direction, and the hexadecimal readers go through HexPair and
 * HexDigitValues. Base64 decoding first derives the output length from the padding, then checks
 * that length against the unpadded length, then decodes with Base64DecodeBuffer against one of two
 * alphabets. Writers into a caller's buffer add no terminating NUL.
 */
#include "utility/HexBase64.h"

#include <cstring>

namespace qul {

namespace {

constexpr char kUpper[] = "0123456789ABCDEF";
constexpr char kLower[] = "0123456789abcdef";
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every non-digit maps to 255, so a single comparison with 15 tells digits apart.
constexpr std::array<uint8_t, 256> MakeHexValues()
{
    std::array<uint8_t, 256> t{};
    for (auto& v : t)
        v = 255;
    for (int i = 0; i < 10; ++i)
        t['0' + i] = uint8_t(i);
    for (int i = 0; i < 6; ++i)
        t['A' + i] = t['a' + i] = uint8_t(10 + i);
    return t;
}

constexpr std::array<uint8_t, 256> MakeBase64Table()
{
    std::array<uint8_t, 256> t{};
    for (auto& v : t)
        v = 255;
    for (int i = 0; i < 64; ++i)
        t[uint8_t(kBase64[i])] = uint8_t(i);
    // 254 for "=" sets padding apart from invalid bytes (255), yet both are at least 64, so the
    // decoder rejects either as data.
    t['='] = 254;
    return t;
}

// The URI-safe alphabet: "-" and "_" in place of "+" and "/"; no padding.
constexpr std::array<uint8_t, 256> MakeBase64UriTable()
{
    std::array<uint8_t, 256> t{};
    for (auto& v : t)
        v = 255;
    // The 62 letters and digits are shared with the standard alphabet, and "=" stays 255 here.
    for (int i = 0; i < 62; ++i)
        t[uint8_t(kBase64[i])] = uint8_t(i);
    t['-'] = 62;
    t['_'] = 63;
    return t;
}

// ITA2: the letters shift, then the figures shift (code + 32), by 5-bit code; 0 in
// a figures entry is a code without a character of its own there. Blank, LF and CR
// are in both shifts and take their letters code.
constexpr char kBaudotLetters[33] = "\0e\na siu\rdrjnfcktzlwhypqobg\0mxv\0";
constexpr char kBaudotFigures[33] = "\0" "3\0-\0'87\0\x05" "4\x07,\0:(5+)2\0" "6019?\0\0./=\0";

constexpr std::array<uint8_t, 128> MakeBaudotTable()
{
    std::array<uint8_t, 128> t{};
    for (auto& v : t)
        v = 255;
    // The figures pass runs first so that the letters pass can overwrite a character found in both
    // shifts. Each pass runs from code 31 down, so when one character appears twice in the same
    // shift, the lower code wins.
    for (int code = 31; code >= 1; --code)
        if (kBaudotFigures[code] != 0)
            t[uint8_t(kBaudotFigures[code])] = uint8_t(code + 32);
    for (int code = 31; code >= 1; --code) {
        const char c = kBaudotLetters[code];
        if (c == 0)
            continue;
        t[uint8_t(c)] = uint8_t(code);
        // A lower-case letter also gives its upper-case twin the same code.
        if (c >= 'a' && c <= 'z')
            t[uint8_t(c - 'a' + 'A')] = uint8_t(code);
    }
    // Both passes skip code 0, so NUL is mapped to 0 here rather than left at 255.
    t[0] = 0;
    return t;
}

// Writes two digits per byte into dest, which must hold 2*count bytes. Reversed reads from the
// last byte, so bytes 34 12 give "1234".
void Encode(const void* bin, size_t count, char* dest, const char* digits, bool reversed)
{
    const auto* b = static_cast<const uint8_t*>(bin);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t v = reversed ? b[count - 1 - i] : b[i];
        *dest++ = digits[v >> 4];
        *dest++ = digits[v & 15];
    }
}

std::string EncodeText(const void* bin, size_t count, const char* digits, bool reversed)
{
    std::string out(count * 2, '\0');
    Encode(bin, count, out.data(), digits, reversed);
    return out;
}

// One pair of hexadecimal digits; -1 when either is not a digit.
int HexPair(const char* p)
{
    // The high digit is tested before the low one is read, so a NUL in first position stops
    // without reading past it.
    const uint8_t hi = HexDigitValues[uint8_t(p[0])];
    if (hi > 15)
        return -1;
    const uint8_t lo = HexDigitValues[uint8_t(p[1])];
    return lo > 15 ? -1 : hi * 16 + lo;
}

inline bool IsUrlSafe(uint8_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
           c == '.' || c == '_';
}

} // namespace

const std::array<uint8_t, 256> HexDigitValues = MakeHexValues();
const std::array<uint8_t, 256> Base64DecodeTable = MakeBase64Table();
const std::array<uint8_t, 256> Base64UriDecodeTable = MakeBase64UriTable();
const std::array<uint8_t, 128> AsciiToBaudot = MakeBaudotTable();

void BinToHex(const void* bin, size_t count, char* dest) { Encode(bin, count, dest, kUpper, false); }
void HexEncodeLower(const void* bin, size_t count, char* dest) { Encode(bin, count, dest, kLower, false); }
std::string HexTextLower(const void* bin, size_t count) { return EncodeText(bin, count, kLower, false); }
void HexEncodeReversed(const void* bin, size_t count, char* dest) { Encode(bin, count, dest, kUpper, true); }

void HexEncodeReversedLower(const void* bin, size_t count, char* dest)
{
    // A null source or destination writes nothing.
    if (bin && dest)
        Encode(bin, count, dest, kLower, true);
}

std::string HexTextReversed(const void* bin, size_t count) { return EncodeText(bin, count, kUpper, true); }

std::string PointerToHexText(const void* p)
{
    const auto value = reinterpret_cast<uintptr_t>(p);
    // Reversing the in-memory bytes puts the most significant first on a little-endian host:
    // 0x1A2B3C4D, stored as 4D 3C 2B 1A, prints "1A2B3C4D".
    return EncodeText(&value, sizeof value, kUpper, true);
}

std::string UInt32ToHexText(uint32_t value) { return EncodeText(&value, 4, kUpper, true); }
std::string UInt32ToHexTextLower(uint32_t value) { return EncodeText(&value, 4, kLower, true); }

bool HexToBin(const char* hex, void* dest, int count)
{
    if (!hex)
        return false;
    auto* d = static_cast<uint8_t*>(dest);
    // Each step consumes two characters; bytes already written stay when a later pair fails.
    for (int i = 0; i < count; ++i, hex += 2) {
        if (!hex[0])
            return false;
        const int v = HexPair(hex);
        if (v < 0)
            return false;
        if (d)
            *d++ = uint8_t(v);
    }
    return true;
}

bool HexDisplayToBin(const char* hex, void* dest, int count)
{
    if (!hex || !dest)
        return false;
    auto* d = static_cast<uint8_t*>(dest);
    // Stores from the last byte backward, so "1234" with count 2 puts 34 in dest[0] and 12 in
    // dest[1].
    for (int i = count - 1; i >= 0; --i, hex += 2) {
        if (!hex[0])
            return false;
        const int v = HexPair(hex);
        if (v < 0)
            return false;
        d[i] = uint8_t(v);
    }
    return true;
}

char* GUIDToText(const TGUID& guid, char* dest)
{
    // D1, D2 and D3 are numbers held in host order and printed reversed, while D4 is a byte array
    // printed in order. Dashes at 8, 13, 18 and 23 make the 8-4-4-4-12 layout, and no NUL follows.
    Encode(&guid.D1, 4, dest, kUpper, true);
    dest[8] = '-';
    Encode(&guid.D2, 2, dest + 9, kUpper, true);
    dest[13] = '-';
    Encode(&guid.D3, 2, dest + 14, kUpper, true);
    dest[18] = '-';
    Encode(guid.D4, 2, dest + 19, kUpper, false);
    dest[23] = '-';
    Encode(guid.D4 + 2, 6, dest + 24, kUpper, false);
    return dest + 36;
}

const char* TextToGUID(const char* text, TGUID& guid)
{
    if (!text)
        return nullptr;
    uint8_t bytes[16];
    // Byte positions in the text, and where a "-" must stand.
    static constexpr int kDashes[] = {8, 13, 18, 23};
    const char* p = text;
    int n = 0;
    for (int pos = 0; pos < 36;) {
        // A dash position is checked first, so a text that ends at a dash fails on the NUL there.
        if (pos == kDashes[0] || pos == kDashes[1] || pos == kDashes[2] || pos == kDashes[3]) {
            if (p[pos] != '-')
                return nullptr;
            ++pos;
            continue;
        }
        if (!p[pos])
            return nullptr;
        const int v = HexPair(p + pos);
        if (v < 0)
            return nullptr;
        bytes[n++] = uint8_t(v);
        pos += 2;
    }
    // Fields are rebuilt with shifts from the text's digit order, so the result does not depend on
    // host byte order.
    guid.D1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    guid.D2 = uint16_t(bytes[4] << 8 | bytes[5]);
    guid.D3 = uint16_t(bytes[6] << 8 | bytes[7]);
    std::memcpy(guid.D4, bytes + 8, 8);
    // Characters after the 36 are not examined.
    return p + 36;
}

size_t Base64EncodeTriples(char* dest, const uint8_t* source, size_t length)
{
    // A trailing one or two bytes are left unwritten for the caller. "Man" (4D 61 6E) gives
    // indices 19, 22, 5 and 46, which is "TWFu".
    const size_t groups = length / 3;
    for (size_t g = 0; g < groups; ++g, source += 3) {
        const uint32_t v = uint32_t(source[0]) << 16 | uint32_t(source[1]) << 8 | source[2];
        *dest++ = kBase64[v >> 18];
        *dest++ = kBase64[(v >> 12) & 63];
        *dest++ = kBase64[(v >> 6) & 63];
        *dest++ = kBase64[v & 63];
    }
    return groups;
}

size_t Base64ToBinLength(const char* text, size_t length)
{
    if (!text || length == 0 || length % 4 != 0)
        return 0;
    size_t n = length / 4 * 3;
    // Any byte at or above 128 in the last two places counts as padding here, invalid ones
    // included, and Base64ToBin checks the count afterward. "TWE=" gives 3 - 1 = 2, and "TQ=="
    // gives 1.
    if (Base64DecodeTable[uint8_t(text[length - 2])] >= 128)
        n -= 2;
    else if (Base64DecodeTable[uint8_t(text[length - 1])] >= 128)
        n -= 1;
    return n;
}

bool Base64DecodeBuffer(const std::array<uint8_t, 256>& table, const char* source, uint8_t* dest,
                        size_t length)
{
    auto value = [&](size_t i, uint32_t& v) {
        v = table[uint8_t(source[i])];
        return v < 64;
    };
    size_t i = 0;
    for (; i + 4 <= length; i += 4) {
        uint32_t a, b, c, d;
        if (!value(i, a) || !value(i + 1, b) || !value(i + 2, c) || !value(i + 3, d))
            return false;
        const uint32_t v = a << 18 | b << 12 | c << 6 | d;
        *dest++ = uint8_t(v >> 16);
        *dest++ = uint8_t(v >> 8);
        *dest++ = uint8_t(v);
    }
    // A trailing group of 2 or 3 characters gives 1 or 2 bytes, and a lone leftover character is
    // ignored with true returned. "TQ" gives 19<<18 | 16<<12, whose top byte is 77, "M".
    const size_t rest = length - i;
    if (rest >= 2) {
        uint32_t a, b, c = 0;
        if (!value(i, a) || !value(i + 1, b) || (rest == 3 && !value(i + 2, c)))
            return false;
        const uint32_t v = a << 18 | b << 12 | c << 6;
        *dest++ = uint8_t(v >> 16);
        if (rest == 3)
            *dest++ = uint8_t(v >> 8);
    }
    return true;
}

bool Base64ToBin(std::string_view text, std::string& bytes)
{
    bytes.clear();
    const size_t n = Base64ToBinLength(text.data(), text.size());
    if (n == 0)
        return false;
    // Only "=" pads, one or two at the end; any other character that is no data
    // character makes the text corrupt, wherever it stands.
    size_t length = text.size();
    if (text[length - 1] == '=')
        length -= text[length - 2] == '=' ? 2 : 1;
    // The unpadded length must predict n exactly, which rejects "=" inside the text and an invalid
    // last character: "TW=A" gives n 1, but its length of 4 predicts 3.
    if (length / 4 * 3 + (length % 4 ? length % 4 - 1 : 0) != n)
        return false;
    bytes.resize(n);
    if (!Base64DecodeBuffer(Base64DecodeTable, text.data(), reinterpret_cast<uint8_t*>(bytes.data()),
                            length)) {
        bytes.clear();
        return false;
    }
    return true;
}

bool Base64MagicToBin(std::string_view text, std::string& bytes)
{
    // At least one byte must follow the three-byte marker, and the rest is decoded with the
    // standard alphabet.
    if (text.size() <= 3 || text.substr(0, 3) != JSONBase64Magic) {
        bytes.clear();
        return false;
    }
    return Base64ToBin(text.substr(3), bytes);
}

size_t UrlEncodedLength(std::string_view text)
{
    size_t n = 0;
    for (char c : text)
        n += IsUrlSafe(uint8_t(c)) || c == ' ' ? 1 : 3;
    return n;
}

std::string UrlEncode(std::string_view text)
{
    std::string out;
    out.reserve(UrlEncodedLength(text));
    for (char c : text) {
        const auto b = uint8_t(c);
        // For example, "a b/" becomes "a+b%2F".
        if (IsUrlSafe(b)) {
            out += c;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kUpper[b >> 4];
            out += kUpper[b & 15];
        }
    }
    return out;
}

} // namespace qul
