/*
 * Computes CRC-32C in a table-driven form and an x86 SSE4.2 form, and also provides xxHash32, an
 * additive checksum and small buffer helpers. During static initialisation,
 * InitCpuDependentFunctions reads CPUID, drops features the processor or operating system cannot
 * back, tests the crc32 instruction and rdrand, stores the result in CpuFeatures and points the
 * global function pointers at the hardware versions. Before that, and on other platforms, those
 * pointers hold the portable table or arithmetic versions. The 16-byte block routines advance four
 * independent CRC states, one per 32-bit word of each block.
 */
#include "utility/Crc.h"

#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define QUL_X86 1
#endif

namespace qul {

namespace {

using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

// Slice-by-8 tables. t[0] is the byte table for the reflected CRC-32C polynomial, and t[k][n] is
// the state change for byte n followed by k zero bytes, so eight bytes can be folded with eight
// lookups.
constexpr Tables MakeCrc32cTables()
{
    Tables t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0x82F63B78u : c >> 1;
        t[0][n] = c;
    }
    for (int k = 1; k < 8; ++k)
        for (std::uint32_t n = 0; n < 256; ++n)
            t[k][n] = t[0][t[k - 1][n] & 0xFF] ^ (t[k - 1][n] >> 8);
    return t;
}

// Built at compile time because the builder is constexpr.
constexpr Tables kCrc32c = MakeCrc32cTables();

std::uint32_t Load32(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void CrcBlockByTables(THash128Rec& state, const void* block)
{
    const auto* b = static_cast<const std::uint8_t*>(block);
    // Each of the four states takes one 32-bit word of the block, in host byte order, with no
    // inversion.
    for (int i = 0; i < 4; ++i)
        state.c[i] = Crc32cBy4ByTables(state.c[i], Load32(b + 4 * i));
}

void CrcBlocksByTables(THash128Rec& state, const void* blocks, std::ptrdiff_t count)
{
    const auto* b = static_cast<const std::uint8_t*>(blocks);
    for (std::ptrdiff_t i = 0; i < count; ++i)
        CrcBlockByTables(state, b + 16 * i);
}

int BitCountArithmetic(std::uint32_t v)
{
    // Counts bits in parallel over pairs, then nibbles, then bytes, and the multiplication sums
    // the four byte counts into the top byte. Example: 0xFF gives 0xAA, then 0x44, then 0x08, and
    // finally 8.
    v = v - ((v >> 1) & 0x55555555u);
    v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
    v = (v + (v >> 4)) & 0x0F0F0F0Fu;
    return static_cast<int>((v * 0x01010101u) >> 24);
}

#ifdef QUL_X86
// Same as CrcBlockByTables, but uses the crc32 instruction for each word.
__attribute__((target("sse4.2"))) void CrcBlockSse42(THash128Rec& state, const void* block)
{
    const auto* b = static_cast<const std::uint8_t*>(block);
    for (int i = 0; i < 4; ++i)
        state.c[i] = _mm_crc32_u32(state.c[i], Load32(b + 4 * i));
}

__attribute__((target("sse4.2"))) void CrcBlocksSse42(THash128Rec& state, const void* blocks,
                                                       std::ptrdiff_t count)
{
    const auto* b = static_cast<const std::uint8_t*>(blocks);
    for (std::ptrdiff_t i = 0; i < count; ++i)
        CrcBlockSse42(state, b + 16 * i);
}

__attribute__((target("popcnt"))) int BitCountPopcnt(std::uint32_t v)
{
    return __builtin_popcount(v);
}

__attribute__((target("rdrnd"))) bool RdrandLooksSane()
{
    // Two successive reads must both succeed and must differ; a failed step or equal values count
    // as broken.
    unsigned r1 = 0, r2 = 0;
    return _rdrand32_step(&r1) && _rdrand32_step(&r2) && r1 != r2;
}

// XGETBV(0); the instruction exists only where OSXSAVE is set.
std::uint64_t ReadXcr0()
{
    std::uint32_t lo = 0, hi = 0;
    // Reads XCR0 (index 0 in ecx) and returns it joined from edx:eax.
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (std::uint64_t {hi} << 32) | lo;
}

std::uint32_t Crc32cHasher(std::uint32_t seed, const void* buf, std::size_t len)
{
    // The seed is passed as the CRC starting value, so DefaultHasher keeps xxHash32's (seed, data,
    // len) shape.
    return Crc32cSse42(seed, buf, len);
}
#endif

// Set by InitCpuDependentFunctions and read through HasCrc32cHardware.
bool gHasCrc32cHardware = false;

} // namespace

TCpuFeatures CpuFeatures;

// Starting values; InitCpuDependentFunctions may replace them with hardware versions.
TCrc32cFn Crc32cProc = Crc32cByTables;
TCrc32cBy4Fn Crc32cBy4Proc = Crc32cBy4ByTables;
TCrcBlockFn CrcBlockProc = CrcBlockByTables;
TCrcBlocksFn CrcBlocksProc = CrcBlocksByTables;
THasherFn DefaultHasher = xxHash32;
TBitCountFn BitCountProc = BitCountArithmetic;

void QueryCpuid(std::uint32_t leaf, std::uint32_t& eax, std::uint32_t& ebx, std::uint32_t& ecx,
                std::uint32_t& edx)
{
#ifdef QUL_X86
    unsigned a, b, c, d;
    // The outputs are left unchanged when the leaf is unavailable, and also on non-x86 builds, so
    // callers must zero them beforehand.
    if (__get_cpuid_count(leaf, 0, &a, &b, &c, &d)) {
        eax = a;
        ebx = b;
        ecx = c;
        edx = d;
    }
#else
    (void)leaf, (void)eax, (void)ebx, (void)ecx, (void)edx;
#endif
}

std::uint32_t Crc32cBy4ByTables(std::uint32_t crc, std::uint32_t value)
{
    // Folds one 32-bit word into the raw state: each byte of crc ^ value goes through t[3]..t[0]
    // by position, with no inversion, matching _mm_crc32_u32.
    crc ^= value;
    return kCrc32c[3][crc & 0xFF] ^ kCrc32c[2][(crc >> 8) & 0xFF] ^ kCrc32c[1][(crc >> 16) & 0xFF]
        ^ kCrc32c[0][crc >> 24];
}

std::uint32_t Crc32cByTables(std::uint32_t crc, const void* buf, std::size_t len)
{
    if (!buf || len == 0)
        return crc;
    const auto* p = static_cast<const std::uint8_t*>(buf);
    // The value is inverted before and after, so the argument and the result are finished CRCs and
    // calls chain: Crc32cByTables(Crc32cByTables(0, a), b) equals the CRC of a followed by b.
    crc = ~crc;
    // Processes single bytes until p is 8-aligned.
    while (len > 0 && (reinterpret_cast<std::uintptr_t>(p) & 7) != 0) {
        crc = kCrc32c[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
        --len;
    }
    const auto& t = kCrc32c;
    while (len >= 8) {
        // The state is XORed into the low word, and t[7] handles its first byte because seven more
        // bytes follow it.
        const std::uint32_t lo = Load32(p) ^ crc;
        const std::uint32_t hi = Load32(p + 4);
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24]
            ^ t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
        p += 8;
        len -= 8;
    }
    while (len-- > 0)
        crc = kCrc32c[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

bool HasCrc32cHardware() { return gHasCrc32cHardware; }

#ifdef QUL_X86
namespace {

// Three streams of the crc32 instruction run side by side; their states are
// joined with "shift over n zero bytes", a linear map kept as four byte tables.
constexpr std::size_t kLongLane = 8192;
constexpr std::size_t kShortLane = 256;

struct ZeroShift {
    std::uint32_t t[4][256];

    explicit ZeroShift(std::size_t zeros)
    {
        // image[bit] is the state reached from a single set bit after the given number of zero
        // bytes. Updating over zero bytes is linear, so the image of any state is the XOR of the
        // images of its bits.
        std::uint32_t image[32];
        for (int bit = 0; bit < 32; ++bit) {
            std::uint32_t c = 1u << bit;
            for (std::size_t i = 0; i < zeros; ++i)
                c = kCrc32c[0][c & 0xFF] ^ (c >> 8);
            image[bit] = c;
        }
        // t[k][b] is the XOR of the images of b's set bits at byte position k, so operator() maps
        // a full state with four lookups.
        for (int k = 0; k < 4; ++k)
            for (std::uint32_t b = 0; b < 256; ++b) {
                std::uint32_t v = 0;
                for (int bit = 0; bit < 8; ++bit)
                    if (b & (1u << bit))
                        v ^= image[8 * k + bit];
                t[k][b] = v;
            }
    }
    std::uint32_t operator()(std::uint32_t c) const
    {
        return t[0][c & 0xFF] ^ t[1][(c >> 8) & 0xFF] ^ t[2][(c >> 16) & 0xFF] ^ t[3][c >> 24];
    }
};

const ZeroShift& LongShift()
{
    // Built once on first use; the long table costs 32 × 8192 table steps.
    static const ZeroShift s(kLongLane);
    return s;
}

const ZeroShift& ShortShift()
{
    static const ZeroShift s(kShortLane);
    return s;
}

// Runs the three lanes of `lane` bytes each from p; returns the joined state.
__attribute__((target("sse4.2"))) std::uint64_t ThreeLanes(std::uint64_t c0, const std::uint8_t* p,
                                                            std::size_t lane, const ZeroShift& shift)
{
    // Lanes 1 and 2 start from a zero state.
    std::uint64_t c1 = 0, c2 = 0;
    const std::uint8_t* const end = p + lane;
    for (; p < end; p += 8) {
        std::uint64_t v0, v1, v2;
        std::memcpy(&v0, p, 8);
        // The lanes are read at offsets 0, lane and 2*lane; lane must be a multiple of 8.
        std::memcpy(&v1, p + lane, 8);
        std::memcpy(&v2, p + 2 * lane, 8);
        c0 = _mm_crc32_u64(c0, v0);
        c1 = _mm_crc32_u64(c1, v1);
        c2 = _mm_crc32_u64(c2, v2);
    }
    // Shifting c0 over lane zero bytes and XORing c1 gives the state after lanes 0 and 1 in
    // sequence; the same step then adds c2. shift must have been built for this lane length.
    const std::uint32_t joined = shift(shift(static_cast<std::uint32_t>(c0)) ^ static_cast<std::uint32_t>(c1))
        ^ static_cast<std::uint32_t>(c2);
    return joined;
}

} // namespace

__attribute__((target("sse4.2"))) std::uint32_t Crc32cSse42(std::uint32_t crc, const void* buf,
                                                             std::size_t len)
{
    if (!buf || len == 0)
        return crc;
    const auto* p = static_cast<const std::uint8_t*>(buf);
    // Held in 64 bits because _mm_crc32_u64 takes and returns 64 bits; the upper half stays zero.
    std::uint64_t c = ~crc;
    while (len > 0 && (reinterpret_cast<std::uintptr_t>(p) & 7) != 0) {
        c = _mm_crc32_u8(static_cast<std::uint32_t>(c), *p++);
        --len;
    }
    // Example: 30000 aligned bytes give one long round of 24576 bytes, seven short rounds of 768
    // bytes for the remaining 5424, and six 8-byte steps for the last 48.
    for (; len >= 3 * kLongLane; p += 3 * kLongLane, len -= 3 * kLongLane)
        c = ThreeLanes(c, p, kLongLane, LongShift());
    for (; len >= 3 * kShortLane; p += 3 * kShortLane, len -= 3 * kShortLane)
        c = ThreeLanes(c, p, kShortLane, ShortShift());
    while (len >= 8) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        c = _mm_crc32_u64(c, v);
        p += 8;
        len -= 8;
    }
    auto c32 = static_cast<std::uint32_t>(c);
    while (len-- > 0)
        c32 = _mm_crc32_u8(c32, *p++);
    return ~c32;
}

__attribute__((target("sse4.2"))) std::uint32_t crc32cBy4SSE42(std::uint32_t crc, std::uint32_t value)
{
    return _mm_crc32_u32(crc, value);
}
#else
std::uint32_t Crc32cSse42(std::uint32_t crc, const void* buf, std::size_t len)
{
    return Crc32cByTables(crc, buf, len);
}
std::uint32_t crc32cBy4SSE42(std::uint32_t crc, std::uint32_t value)
{
    return Crc32cBy4ByTables(crc, value);
}
#endif

void DropUnsavedVectorFeatures(TCpuFeatures& features, std::uint64_t xcr0)
{
    // The vector bits are kept only when OSXSAVE is reported and XCR0 has both bits of mask 6 set;
    // otherwise the listed bits are cleared.
    if (features.Osxsave() && (xcr0 & 6) == 6)
        return;
    features.Leaf1Ecx &= ~((1u << 12) | (1u << 28));
    features.Leaf7Ebx &= ~(1u << 5);
}

void InitCpuDependentFunctions()
{
    std::uint32_t a = 0, b = 0, c = 0, d = 0;
    // Leaf 0 returns the highest standard leaf in a.
    QueryCpuid(0, a, b, c, d);
    const std::uint32_t maxLeaf = a;
    TCpuFeatures f;
    if (maxLeaf >= 1) {
        QueryCpuid(1, a, b, c, d);
        f.Leaf1Ecx = c;
        f.Leaf1Edx = d;
    }
    if (maxLeaf >= 7) {
        // The outputs are reset because QueryCpuid leaves them as they were when a query fails.
        a = b = c = d = 0;
        QueryCpuid(7, a, b, c, d);
        f.Leaf7Ebx = b;
        f.Leaf7Ecx = c;
        f.Leaf7Edx = d;
    }
#ifdef QUL_X86
    // XGETBV is executed only when Osxsave is reported, as ReadXcr0 requires.
    DropUnsavedVectorFeatures(f, f.Osxsave() ? ReadXcr0() : 0);
    if (f.Sse42()) {
        try {
            // A known-answer test of the instruction for the input (0, 1).
            if (crc32cBy4SSE42(0, 1) != 0xDD45AAB8u)
                throw std::runtime_error("Invalid crc32cBy4SSE42");
        } catch (const std::runtime_error&) {
            // A processor that claims the instruction but computes it wrongly.
            f.Leaf1Ecx &= ~(1u << 20);
        }
    }
    if (f.Rdrand()) {
        if (!RdrandLooksSane())
            f.Leaf1Ecx &= ~(1u << 30);
    }
    // The feature set is published only after all adjustments above.
    CpuFeatures = f;
    gHasCrc32cHardware = f.Sse42();
    if (f.Sse42()) {
        Crc32cProc = Crc32cSse42;
        Crc32cBy4Proc = crc32cBy4SSE42;
        CrcBlockProc = CrcBlockSse42;
        CrcBlocksProc = CrcBlocksSse42;
        DefaultHasher = Crc32cHasher;
    }
    if (f.Popcnt())
        BitCountProc = BitCountPopcnt;
#else
    CpuFeatures = f;
#endif
}

namespace {
// Runs InitCpuDependentFunctions during dynamic initialisation of this translation unit;
// initialisers in other units that run earlier still see the starting pointers.
[[maybe_unused]] const bool gCpuFunctionsChosen = (InitCpuDependentFunctions(), true);
}

std::string Crc32cHexOfText(std::string_view text)
{
    static const char digits[] = "0123456789ABCDEF";
    // Uses seed 0 and writes the digits most significant first, so 0x1A2B3C4D becomes "1A2B3C4D".
    const std::uint32_t crc = Crc32cProc(0, text.data(), text.size());
    std::string out(8, '0');
    for (int i = 0; i < 8; ++i)
        out[static_cast<std::size_t>(i)] = digits[(crc >> (28 - 4 * i)) & 15];
    return out;
}

std::uint32_t Hash32Sum(const void* data, std::size_t len)
{
    if (!data)
        return 0;
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::uint32_t a = 0, b = 0;
    // a sums the 32-bit words in host order, and b sums the running values of a.
    for (; len >= 4; len -= 4, p += 4) {
        a += Load32(p);
        b += a;
    }
    // A tail of 1..3 bytes is packed little-endian into one word.
    if (len > 0) {
        std::uint32_t t = 0;
        for (std::size_t i = 0; i < len; ++i)
            t |= static_cast<std::uint32_t>(p[i]) << (8 * i);
        a += t;
    }
    b += a;
    // Example: a single word v gives a = v and b = 2v, so the result is v ^ (2v << 16). Null data
    // gives 0.
    return a ^ (b << 16);
}

std::uint32_t xxHash32(std::uint32_t seed, const void* data, std::size_t len)
{
    constexpr std::uint32_t P1 = 2654435761u, P2 = 2246822519u, P3 = 3266489917u,
                            P4 = 668265263u, P5 = 374761393u;
    const auto* p = static_cast<const std::uint8_t*>(data);
    // Null data is treated as empty, so the result is the seeded hash of no bytes.
    const std::uint8_t* const end = p + (data ? len : 0);
    if (!data)
        len = 0;
    auto round = [](std::uint32_t acc, std::uint32_t input) {
        return std::rotl(acc + input * P2, 13) * P1;
    };
    std::uint32_t h;
    // With 16 or more bytes, four accumulators each take one word of every full 16-byte stripe.
    if (len >= 16) {
        std::uint32_t v1 = seed + P1 + P2, v2 = seed + P2, v3 = seed, v4 = seed - P1;
        const std::uint8_t* const limit = end - 16;
        do {
            v1 = round(v1, Load32(p));
            v2 = round(v2, Load32(p + 4));
            v3 = round(v3, Load32(p + 8));
            v4 = round(v4, Load32(p + 12));
            p += 16;
        } while (p <= limit);
        h = std::rotl(v1, 1) + std::rotl(v2, 7) + std::rotl(v3, 12) + std::rotl(v4, 18);
    } else {
        h = seed + P5;
    }
    h += static_cast<std::uint32_t>(len);
    // Remaining whole words and then single bytes are mixed in before the final avalanche.
    for (; p + 4 <= end; p += 4)
        h = std::rotl(h + Load32(p) * P3, 17) * P4;
    for (; p < end; ++p)
        h = std::rotl(h + *p * P5, 11) * P1;
    h ^= h >> 15;
    h *= P2;
    h ^= h >> 13;
    h *= P3;
    h ^= h >> 16;
    return h;
}

bool IsZeroBuffer(const void* data, std::size_t len)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    // Checks a word at a time through memcpy, so no alignment is needed, then checks the byte
    // tail.
    for (; len >= 4; len -= 4, p += 4)
        if (Load32(p) != 0)
            return false;
    for (; len > 0; --len)
        if (*p++ != 0)
            return false;
    return true;
}

void ZeroHash128(void* buf) { std::memset(buf, 0, 16); }
void ZeroHash256(void* buf) { std::memset(buf, 0, 32); }
void ZeroHash512(void* buf) { std::memset(buf, 0, 64); }

void WipeString(std::string& s)
{
    // volatile so the compiler cannot drop the stores as dead.
    volatile char* p = s.data();
    // Only the first size() bytes are cleared, and the string's length is left unchanged.
    for (std::size_t i = 0; i < s.size(); ++i)
        p[i] = 0;
}

} // namespace qul
