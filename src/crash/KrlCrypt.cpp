/*
 * Implements the Blowfish cipher over a caller's buffer and a Base64 codec for byte strings. Every
 * BlowfishCryptBuffer call builds a fresh BlowfishState from the key with KeySchedule. It then
 * runs that state over each whole 8-byte block, either in place in block mode or as a keystream
 * made by enciphering a counter. The string helpers only fix the mode and word order. Base64
 * encoding and decoding share one alphabet and its inverse, AlphabetValue, and nothing is kept
 * between calls.
 */
#include "crash/KrlCrypt.h"

#include "crash/KrlBlowfishTables.h"

#include <algorithm>
#include <cstring>

namespace krl {
namespace {

struct BlowfishState {
    std::uint32_t P[18];
    std::uint32_t S[4][256];

    std::uint32_t F(std::uint32_t x) const
    {
        return ((S[0][x >> 24] + S[1][(x >> 16) & 0xFF]) ^ S[2][(x >> 8) & 0xFF]) + S[3][x & 0xFF];
    }

    // Sixteen Feistel rounds. Deciphering runs the same loop with the subkeys in reverse, P[17]
    // down to P[2] and then P[1] and P[0] for the final mixing, so one routine serves both
    // directions.
    void Block(std::uint32_t& l, std::uint32_t& r, bool forward) const
    {
        for (int i = 0; i < 16; ++i) {
            l ^= P[forward ? i : 17 - i];
            r ^= F(l);
            std::swap(l, r);
        }
        // Undoes the swap of the last round before the two final subkeys are mixed in.
        std::swap(l, r);
        r ^= P[forward ? 16 : 1];
        l ^= P[forward ? 17 : 0];
    }
};

void KeySchedule(BlowfishState& s, const std::string& key)
{
    std::memcpy(s.P, blowfish_tables::P, sizeof s.P);
    std::memcpy(s.S, blowfish_tables::S, sizeof s.S);
    // Key bytes are taken cyclically, four per subkey and big-endian, so a 3-byte key "abc" gives
    // words from "abca", "bcab" and so on. The modulo needs a non-empty key, which
    // BlowfishCryptBuffer checks before calling here.
    size_t k = 0;
    for (std::uint32_t& p : s.P) {
        std::uint32_t word = 0;
        for (int b = 0; b < 4; ++b) {
            word = (word << 8) | static_cast<unsigned char>(key[k]);
            k = (k + 1) % key.size();
        }
        p ^= word;
    }
    // l and r carry over from step to step. Each subkey pair, and then each box pair, is the
    // encipherment of the previous pair under the partly updated state, so the order of these
    // loops cannot change.
    std::uint32_t l = 0;
    std::uint32_t r = 0;
    for (int i = 0; i < 18; i += 2) {
        s.Block(l, r, true);
        s.P[i] = l;
        s.P[i + 1] = r;
    }
    for (auto& box : s.S)
        for (int i = 0; i < 256; i += 2) {
            s.Block(l, r, true);
            box[i] = l;
            box[i + 1] = r;
        }
}

std::uint32_t LoadBE(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8)
         | p[3];
}

void StoreBE(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

std::uint32_t LoadLE(const unsigned char* p)
{
    return (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8)
         | p[0];
}

void StoreLE(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void CryptBlock(const BlowfishState& s, unsigned char* block, bool forward, bool littleEndian)
{
    if (littleEndian) {
        // In little-endian order the left half comes from bytes 4..7 and the right half from bytes
        // 0..3, each read low byte first. Read as a little-endian 64-bit value, the block
        // therefore holds the left half in its high word.
        std::uint32_t l = LoadLE(block + 4);
        std::uint32_t r = LoadLE(block);
        s.Block(l, r, forward);
        StoreLE(block + 4, l);
        StoreLE(block, r);
    } else {
        std::uint32_t l = LoadBE(block);
        std::uint32_t r = LoadBE(block + 4);
        s.Block(l, r, forward);
        StoreBE(block, l);
        StoreBE(block + 4, r);
    }
}

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverse of Alphabet. It returns -1 for any other character, including the '=' padding, and the
// decoder relies on that to find where the text ends.
int AlphabetValue(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

bool BlowfishCryptBuffer(void* data, std::size_t length, bool encrypt, bool littleEndian,
                         std::uint64_t startValue, const std::string& key)
{
    if (key.empty())
        return false;
    BlowfishState s;
    KeySchedule(s, key);
    auto* bytes = static_cast<unsigned char*>(data);
    unsigned char counter[8];
    for (int i = 0; i < 8; ++i)
        counter[i] = static_cast<unsigned char>(startValue >> (8 * i));
    for (std::size_t b = 0; b < length / 8; ++b) {
        unsigned char* block = bytes + 8 * b;
        if (startValue == 0) {
            CryptBlock(s, block, encrypt, littleEndian);
            continue;
        }
        // Before each block the counter is incremented, with byte 7 as its least significant byte
        // and carries running toward byte 0. The first block therefore already uses the
        // incremented value: startValue 1 gives the bytes 01 00 00 00 00 00 00 01.
        for (int i = 7; i >= 0 && ++counter[i] == 0; --i) {
        }
        unsigned char stream[8];
        std::memcpy(stream, counter, 8);
        // The keystream is always enciphered in big-endian word order, whatever littleEndian says.
        // XOR undoes itself only when both directions encipher the counter the same way, which is
        // why BlowfishDecryptUnpad passes encrypt true in counter mode.
        CryptBlock(s, stream, encrypt, false);
        for (int i = 0; i < 8; ++i)
            block[i] ^= stream[i];
    }
    return true;
}

void BlowfishEncryptStr(std::string& data, const std::string& key)
{
    BlowfishCryptBuffer(data.data(), data.size(), true, true, 0, key);
}

void BlowfishDecryptStr(std::string& data, const std::string& key)
{
    BlowfishCryptBuffer(data.data(), data.size(), false, true, 0, key);
}

void BlowfishDecryptUnpad(std::string& data, const std::string& key, std::uint64_t startValue)
{
    if (data.empty())
        return;
    BlowfishCryptBuffer(data.data(), data.size(), startValue != 0, false, startValue, key);
    const auto n = static_cast<unsigned char>(data.back());
    // Padding is removed only when the last byte n is 1..8 and the last n bytes all equal n. A
    // tail of 03 03 03 drops three bytes; anything else leaves the deciphered data as it is.
    if (n < 1 || n > 8 || n > data.size())
        return;
    if (std::all_of(data.end() - n, data.end(), [n](char c) { return static_cast<unsigned char>(c) == n; }))
        data.resize(data.size() - n);
}

std::string Base64EncodeBuf(const void* data, std::int64_t length)
{
    if (!data || length <= 0)
        return std::string();
    const auto* p = static_cast<const unsigned char*>(data);
    std::string out;
    out.reserve(size_t((length + 2) / 3 * 4));
    for (std::int64_t i = 0; i < length; i += 3) {
        // n is the number of real bytes in this group: one byte gives two characters and "==", two
        // bytes give three characters and "=".
        const std::int64_t n = std::min<std::int64_t>(3, length - i);
        const std::uint32_t v = (std::uint32_t(p[i]) << 16)
                              | (n > 1 ? std::uint32_t(p[i + 1]) << 8 : 0u)
                              | (n > 2 ? std::uint32_t(p[i + 2]) : 0u);
        out += Alphabet[(v >> 18) & 63];
        out += Alphabet[(v >> 12) & 63];
        out += n > 1 ? Alphabet[(v >> 6) & 63] : '=';
        out += n > 2 ? Alphabet[v & 63] : '=';
    }
    return out;
}

std::string Base64EncodeStr(const std::string& bytes)
{
    return Base64EncodeBuf(bytes.data(), std::int64_t(bytes.size()));
}

// Decoding stops at the first character outside the alphabet: in the third or
// fourth place of its group it ends the text as padding would; anywhere else
// the text is malformed and gives nothing.
std::string Base64DecodeBuf(const char* text, std::int64_t length)
{
    if (!text || length <= 0 || length % 4 != 0)
        return std::string();
    std::string out;
    out.reserve(size_t(length / 4 * 3));
    for (std::int64_t g = 0; g < length; g += 4) {
        int v[4];
        int valid = 0;
        while (valid < 4 && (v[valid] = AlphabetValue(text[g + valid])) >= 0)
            ++valid;
        // Fewer than two valid characters cannot carry a byte. In that case the whole result is
        // discarded, including groups already decoded.
        if (valid < 2)
            return std::string();
        const std::uint32_t bits = (std::uint32_t(v[0]) << 18) | (std::uint32_t(v[1]) << 12)
                                 | (valid > 2 ? std::uint32_t(v[2]) << 6 : 0u)
                                 | (valid > 3 ? std::uint32_t(v[3]) : 0u);
        out += static_cast<char>(bits >> 16);
        if (valid > 2)
            out += static_cast<char>((bits >> 8) & 0xFF);
        if (valid > 3)
            out += static_cast<char>(bits & 0xFF);
        // A short group is the last one decoded, so text after it is ignored: "TQ==" followed by
        // more groups yields only the one byte from its first two characters.
        if (valid < 4)
            break;
    }
    return out;
}

std::string Base64DecodeStr(const std::string& text)
{
    return Base64DecodeBuf(text.data(), std::int64_t(text.size()));
}

} // namespace krl
