#pragma once
// Fast non-cryptographic hashes and checksums: crc32c (tables or the SSE4.2
// instruction, chosen once at start-up), 128-bit crc blocks, xxHash32 and the
// 32-bit sum of the compressor heads. Processor features live here too.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qul {

// 16 bytes seen as two 64-bit halves, four 32-bit words or bytes.
union THash128Rec {
    struct { std::uint64_t Lo, Hi; };
    std::uint32_t c[4];
    std::uint8_t b[16];
};

// Processor identification registers: leaf 1 EDX, ECX; leaf 7 EBX, ECX, EDX.
struct TCpuFeatures {
    std::uint32_t Leaf1Edx = 0, Leaf1Ecx = 0, Leaf7Ebx = 0, Leaf7Ecx = 0, Leaf7Edx = 0;
    bool Sse2() const { return Leaf1Edx & (1u << 26); }
    bool Sse42() const { return Leaf1Ecx & (1u << 20); }
    bool Popcnt() const { return Leaf1Ecx & (1u << 23); }
    bool Rdrand() const { return Leaf1Ecx & (1u << 30); }
    bool Fma() const { return Leaf1Ecx & (1u << 12); }
    bool Osxsave() const { return Leaf1Ecx & (1u << 27); }
    bool Avx() const { return Leaf1Ecx & (1u << 28); }
    bool Avx2() const { return Leaf7Ebx & (1u << 5); }
};
extern TCpuFeatures CpuFeatures;

// Clears FMA, AVX and AVX2 unless the system saves the vector registers: OSXSAVE
// set and `xcr0` (extended control register 0, read only when OSXSAVE is set)
// with bits 1 (SSE state) and 2 (AVX state).
void DropUnsavedVectorFeatures(TCpuFeatures& features, std::uint64_t xcr0);

// Runs the processor identification with ECX 0; leaves the outputs unchanged
// where the instruction does not exist.
void QueryCpuid(std::uint32_t leaf, std::uint32_t& eax, std::uint32_t& ebx, std::uint32_t& ecx,
                std::uint32_t& edx);

// Detects the processor and chooses the routines behind the pointers below.
// Runs once during static initialisation; calling it again is harmless.
void InitCpuDependentFunctions();

using TCrc32cFn = std::uint32_t (*)(std::uint32_t crc, const void* buf, std::size_t len);
using TCrc32cBy4Fn = std::uint32_t (*)(std::uint32_t crc, std::uint32_t value);
using TCrcBlockFn = void (*)(THash128Rec& state, const void* block);
using TCrcBlocksFn = void (*)(THash128Rec& state, const void* blocks, std::ptrdiff_t count);
using THasherFn = std::uint32_t (*)(std::uint32_t seed, const void* buf, std::size_t len);
using TBitCountFn = int (*)(std::uint32_t value);

extern TCrc32cFn Crc32cProc;
extern TCrc32cBy4Fn Crc32cBy4Proc;
extern TCrcBlockFn CrcBlockProc;
extern TCrcBlocksFn CrcBlocksProc;
extern THasherFn DefaultHasher;
extern TBitCountFn BitCountProc;

// CRC-32C (Castagnoli) continued from `crc` (0 to start); nil or empty input
// returns `crc`.
inline std::uint32_t crc32c(std::uint32_t crc, const void* buf, std::size_t len)
{
    return Crc32cProc(crc, buf, len);
}
inline std::uint32_t crc32c(std::uint32_t crc, std::string_view text)
{
    return Crc32cProc(crc, text.data(), text.size());
}

// The two implementations, for callers and tests that want one of them.
std::uint32_t Crc32cByTables(std::uint32_t crc, const void* buf, std::size_t len);
std::uint32_t Crc32cBy4ByTables(std::uint32_t crc, std::uint32_t value);
bool HasCrc32cHardware();
// Only valid when HasCrc32cHardware().
std::uint32_t Crc32cSse42(std::uint32_t crc, const void* buf, std::size_t len);
std::uint32_t crc32cBy4SSE42(std::uint32_t crc, std::uint32_t value);

// Eight upper-case hexadecimal digits of crc32c(0, text).
std::string Crc32cHexOfText(std::string_view text);

// Sum a, b over little-endian words; a XOR (b << 16).
std::uint32_t Hash32Sum(const void* data, std::size_t len);

// The published XXH32.
std::uint32_t xxHash32(std::uint32_t seed, const void* data, std::size_t len);

// Number of set bits.
inline int BitCount32(std::uint32_t value) { return BitCountProc(value); }

bool IsZeroBuffer(const void* data, std::size_t len);
void ZeroHash128(void* buf);
void ZeroHash256(void* buf);
void ZeroHash512(void* buf);
// Overwrites the bytes of a string with zeros (the string keeps its length).
void WipeString(std::string& s);

} // namespace qul
