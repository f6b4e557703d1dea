#pragma once
// SHA-3 and SHAKE (FIPS 202) over the Keccak-f[1600] sponge.

#include "utility/CryptoError.h"

#include <cstddef>
#include <cstdint>

namespace qul {

enum class TSHA3Algo : std::uint8_t { SHA3_224, SHA3_256, SHA3_384, SHA3_512, SHAKE_128, SHAKE_256 };

// A context is usable from Init until a Final without noInit wipes it; a context
// that is not (Absorb, Update, Squeeze, Final) raises EQulCrypto.
struct TSHA3Context {
    std::uint64_t State[25] {};
    std::uint8_t DataQueue[200] {};
    TSHA3Algo Algo {};
    bool Squeezing = false;
    int Rate = 0, Capacity = 0;  // bits
    int BitsInQueue = 0;
    int BitsAvailableForSqueezing = 0;

    void Init(TSHA3Algo algo);
    // Adds `bitLen` bits; only the last call may end in a partial byte (its low bits).
    void Absorb(const void* data, std::size_t bitLen);
    void Update(const void* data, std::ptrdiff_t len);
    // Squeezes `outBits` (0 = the algorithm's default size). Unless `noInit`, the
    // context is wiped afterwards; with `noInit` a later call continues the output.
    void Final(void* out, int outBits = 0, bool noInit = false);
    void Squeeze(void* out, int outBits);
    static void Full(TSHA3Algo algo, const void* data, std::size_t len, void* out, int outBits = 0);

private:
    void CheckReady(const char* where) const;
    void InitSponge(int rate, int capacity);
    void AppendBits(unsigned value, int count);
    void AbsorbQueue();
    void PadAndSwitchToSqueezing();
};

// Keccak-f[1600], 24 rounds.
void KeccakPermutation(std::uint64_t state[25]);

} // namespace qul
