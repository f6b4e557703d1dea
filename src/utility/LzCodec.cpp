/*
 * Compresses a byte block into a length head followed by groups of one control word and up to 32
 * items, and decodes such blocks back. The compressor hashes the low 24 bits at each position it
 * visits into a 4096-slot table. On a match it writes the slot number rather than a distance. The
 * decoder rebuilds the same table from its own output, entering and skipping the same positions in
 * the same order, so any change to how either side updates its table must be made on both.
 */
#include "utility/LzCodec.h"

#include <bit>
#include <cstring>

namespace qul {

namespace {

// Marks a slot with no position yet; no real position reaches it, because lengths stop at 31 bits.
constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
constexpr std::size_t kSlots = 4096;
// The longest length the long form can code: 18 plus a length byte of 255.
constexpr std::size_t kMaxMatch = 273;
constexpr std::size_t kTailLiterals = 10;  // no match starts in the last 10 bytes

inline std::uint32_t Load32(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline std::uint64_t Load64(const std::uint8_t* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline void Store16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void Store32(std::uint8_t* p, std::uint32_t v)
{
    Store16(p, v);
    Store16(p + 2, v >> 16);
}

// Only bits 0 to 23 of v reach the 12-bit result, so two positions whose low 24 bits agree share a
// slot.
inline std::uint32_t Hash(std::uint32_t v) { return (v ^ (v >> 12)) & 0xFFF; }

// Output of control words and items.
struct ItemWriter {
    std::uint8_t* out;
    std::uint8_t* ctrlPos;
    std::uint32_t ctrl = 0;
    int items = 0;

    explicit ItemWriter(std::uint8_t* o) : out(o + 4), ctrlPos(o) {}

    void Next()
    {
        // After the 32nd item the control word is stored and four new bytes are reserved. A block
        // whose item count is a multiple of 32 therefore ends with a zero control word.
        if (++items == 32) {
            Store32(ctrlPos, ctrl);
            ctrlPos = out;
            out += 4;
            ctrl = 0;
            items = 0;
        }
    }
    void Literal(std::uint8_t b)
    {
        *out++ = b;
        Next();
    }
    void Match(std::uint32_t slot, std::size_t len)
    {
        ctrl |= 1u << items;
        // Lengths 3 to 17 fit the low nibble as 1 to 15. A zero nibble means a length byte
        // follows: length 20 at slot 0x123 gives the word 0x1230 and the byte 2.
        if (len <= 17) {
            Store16(out, (slot << 4) | static_cast<std::uint32_t>(len - 2));
            out += 2;
        } else {
            Store16(out, slot << 4);
            out[2] = static_cast<std::uint8_t>(len - 18);
            out += 3;
        }
        Next();
    }
    void Finish() { Store32(ctrlPos, ctrl); }
};

// Number of equal bytes of a and b, at most `limit`.
inline std::size_t CommonLength(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit)
{
    std::size_t k = 0;
    // Compares eight bytes at a time; the trailing zero count of the XOR, divided by 8, gives the
    // number of equal leading bytes.
    while (k + 8 <= limit) {
        const std::uint64_t diff = Load64(a + k) ^ Load64(b + k);
        if (diff != 0)
            return k + static_cast<std::size_t>(std::countr_zero(diff) / 8);
        k += 8;
    }
    while (k < limit && a[k] == b[k])
        ++k;
    return k;
}

// Parsed head: declared length and where the groups start.
bool ReadHead(const std::uint8_t* p, std::size_t size, std::size_t& n, std::size_t& headSize)
{
    if (size < 2)
        return false;
    const std::uint32_t w1 = p[0] | (p[1] << 8);
    // A clear top bit means a two-byte head for lengths below 32768. Otherwise two words carry 15
    // and 16 bits: 100000 is stored as 0x86A0, then 0x0003.
    if ((w1 & 0x8000) == 0) {
        n = w1;
        headSize = 2;
        return true;
    }
    if (size < 4)
        return false;
    const std::uint32_t w2 = p[2] | (p[3] << 8);
    n = (w1 & 0x7FFF) | (static_cast<std::size_t>(w2) << 15);
    headSize = 4;
    return true;
}

// After the last item a valid block ends, or holds the empty control word that
// follows a full group.
bool ValidEnd(const std::uint8_t* p, const std::uint8_t* end, int item)
{
    // Only the zero control word that ItemWriter::Next leaves after a 32nd item may follow the
    // last item.
    return p == end || (end - p == 4 && item == 31 && Load32(p) == 0);
}

// The decoder. Writes at most `limit` bytes (limit <= n); answers the count
// written, or -1 when the block is damaged. `whole`: the block must end with
// the n-th byte.
std::ptrdiff_t Decode(const std::uint8_t* p, const std::uint8_t* end, std::size_t n,
                      std::uint8_t* dest, std::size_t limit, bool whole)
{
    auto finished = [&](int item) -> std::ptrdiff_t {
        return !whole || ValidEnd(p, end, item) ? static_cast<std::ptrdiff_t>(limit) : -1;
    };
    std::uint32_t table[kSlots];
    for (std::uint32_t& t : table)
        t = kEmpty;
    std::size_t q = 0;       // bytes written
    // h trails the output. A position is entered only once its three bytes exist, so after a
    // literal run the positions up to q - 3 are in the table.
    std::ptrdiff_t h = -1;   // last position entered
    auto enter = [&](std::size_t x) {
        table[Hash(dest[x] | (dest[x + 1] << 8) | (dest[x + 2] << 16))] =
            static_cast<std::uint32_t>(x);
    };
    // A zero declared length is valid for a whole block only when nothing follows the head.
    if (limit == 0)
        return whole && p != end ? -1 : 0;
    while (p < end) {
        if (end - p < 4)
            return -1;
        const std::uint32_t ctrl = Load32(p);
        p += 4;
        for (int k = 0; k < 32 && p < end; ++k) {
            if ((ctrl & (1u << k)) == 0) {
                if (q >= n)
                    return -1;
                dest[q++] = *p++;
                if (q == limit)
                    return finished(k);
                // Enters at most one position per literal, which keeps the three-byte lag.
                if (h < static_cast<std::ptrdiff_t>(q) - 3)
                    enter(static_cast<std::size_t>(++h));
                continue;
            }
            if (end - p < 2)
                return -1;
            const std::uint32_t w = p[0] | (p[1] << 8);
            p += 2;
            std::size_t len = (w & 15) + 2;
            if ((w & 15) == 0) {
                if (p >= end)
                    return -1;
                len = static_cast<std::size_t>(*p++) + 18;
            }
            // The slot is read before the pending positions are entered, just as the compressor
            // looks up before it stores.
            const std::uint32_t src = table[w >> 4];
            // The source must already be written, and the match must stay within n even when a
            // partial decode stops earlier.
            if (src == kEmpty || src >= q || len > n - q)
                return -1;
            const std::size_t start = q;
            const std::size_t stop = len < limit - q ? q + len : limit;
            // The forward byte copy lets a source overlap the output: src = q - 3 with length 9
            // repeats the last three bytes three times.
            for (std::size_t s = src; q < stop;)
                dest[q++] = dest[s++];
            if (q == limit)
                return finished(k);
            // Enters the positions up to the match start that waited for its bytes. Positions
            // inside the match are skipped, because the compressor never visits them.
            while (h < static_cast<std::ptrdiff_t>(start))
                enter(static_cast<std::size_t>(++h));
            h = static_cast<std::ptrdiff_t>(q) - 1;
        }
    }
    // Running out of data before limit bytes are written means a truncated block.
    return q == limit ? static_cast<std::ptrdiff_t>(q) : -1;
}

} // namespace

std::size_t QulLZCompress(const void* srcData, std::size_t n, void* destData)
{
    const auto* src = static_cast<const std::uint8_t*>(srcData);
    auto* dest = static_cast<std::uint8_t*>(destData);
    std::uint8_t* out = dest;
    if (n > QulLZMaxLength)
        return 0;
    if (n < 32768) {
        Store16(out, static_cast<std::uint32_t>(n));
        out += 2;
    } else {
        Store16(out, (static_cast<std::uint32_t>(n) & 0x7FFF) | 0x8000);
        Store16(out + 2, static_cast<std::uint32_t>(n >> 15) & 0xFFFF);
        out += 4;
    }
    // An empty input gives the two-byte head alone, which Decode accepts for limit 0.
    if (n == 0)
        return 2;
    std::uint32_t position[kSlots];
    std::uint32_t seen[kSlots];  // the value at each stored position; needs no clearing
    for (std::uint32_t& t : position)
        t = kEmpty;
    ItemWriter w(out);
    std::size_t p = 0;
    // Matches start at n - 11 at the latest, so Load32 and the match scan stay inside the data;
    // the tail is written as literals.
    if (n > kTailLiterals) {
        const std::size_t last = n - kTailLiterals - 1;
        while (p <= last) {
            const std::uint32_t v = Load32(src + p);
            const std::uint32_t s = Hash(v);
            const std::uint32_t candidate = position[s];
            // The low 24 bits must really agree, because slots collide. The candidate must be at
            // least 3 back: the decoder enters a position three bytes late, so a nearer candidate
            // would not yet be in its table.
            const bool hit = candidate != kEmpty && ((v ^ seen[s]) & 0xFFFFFF) == 0
                && p - candidate >= 3;
            // Every visited position is stored, hit or not, as the decoder enters each literal
            // position and each match start.
            position[s] = static_cast<std::uint32_t>(p);
            seen[s] = v;
            if (hit) {
                // One byte short of the rest, so the last byte is always a literal.
                std::size_t limit = n - p - 1;
                if (limit > kMaxMatch)
                    limit = kMaxMatch;
                const std::size_t len = 3 + CommonLength(src + candidate + 3, src + p + 3, limit - 3);
                w.Match(s, len);
                p += len;
            } else {
                w.Literal(src[p++]);
            }
        }
    }
    while (p < n)
        w.Literal(src[p++]);
    w.Finish();
    return static_cast<std::size_t>(w.out - dest);
}

std::ptrdiff_t QulLZDecompressedLength(const void* block, std::size_t blockSize)
{
    std::size_t n = 0, head = 0;
    if (!block || !ReadHead(static_cast<const std::uint8_t*>(block), blockSize, n, head))
        return -1;
    return static_cast<std::ptrdiff_t>(n);
}

std::ptrdiff_t QulLZDecompress(const void* block, std::size_t blockSize, void* dest,
                               std::size_t destSize)
{
    const auto* p = static_cast<const std::uint8_t*>(block);
    std::size_t n = 0, head = 0;
    if (!p || !ReadHead(p, blockSize, n, head) || n > destSize)
        return -1;
    return Decode(p + head, p + blockSize, n, static_cast<std::uint8_t*>(dest), n, true);
}

std::ptrdiff_t QulLZDecompressPartial(const void* block, std::size_t blockSize, void* dest,
                                      std::size_t maximum)
{
    const auto* p = static_cast<const std::uint8_t*>(block);
    std::size_t n = 0, head = 0;
    if (!p || !ReadHead(p, blockSize, n, head))
        return -1;
    // Output stops at min(n, maximum), and nothing after that point in the block is checked.
    return Decode(p + head, p + blockSize, n, static_cast<std::uint8_t*>(dest),
                  n < maximum ? n : maximum, false);
}

} // namespace qul
