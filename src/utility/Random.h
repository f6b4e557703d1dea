#pragma once
// Random numbers for identifiers and salts: the processor's generator when it
// works, otherwise a per-thread L'Ecuyer generator. Not for secrets: keys and
// anything secret come from SecretRandomBytes (the kernel's getrandom).

#include <cstddef>
#include <cstdint>

namespace qul {

// L'Ecuyer three-component Tausworthe generator with its use counter.
struct TLecuyer {
    std::uint32_t s1 = 0, s2 = 0, s3 = 0, seedcount = 0;

    // Reseeds from the clock, the thread, the executable's hash and the given
    // entropy bytes.
    void Seed(const void* entropy = nullptr, std::size_t entropyLen = 0);
    std::uint32_t Next();
};

// The calling thread's generator.
TLecuyer& ThreadRandomGenerator();

// One value of the processor's generator (RDRAND); 0 where there is none.
std::uint32_t HardwareRandom32();

// Source of hardware values; tests replace it to play a faulty generator.
using THardwareRandomFn = std::uint32_t (*)();
extern THardwareRandomFn HardwareRandom32Proc;

// True while the hardware generator is in use (RDRAND present and sane).
bool HardwareRandomEnabled();
void DisableHardwareRandom();

std::uint32_t NextRandom32();

// XORs `count` words of `buffer` with random values.
void XorRandom32(std::uint32_t* buffer, std::ptrdiff_t count, bool forceSoftware = false);

// Fills `len` bytes from the kernel's generator; false when it fails.
bool SecretRandomBytes(void* buf, std::size_t len);

} // namespace qul
