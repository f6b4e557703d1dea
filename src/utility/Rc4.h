#pragma once
// RC4 stream cipher. The state is a plain value: copy an initialised state to
// restart its key stream.

#include "utility/CryptoError.h"

#include <cstddef>
#include <cstdint>

namespace qul {

struct TRC4 {
    std::uint32_t S[256];
    std::uint32_t i, j;

    // Throws EQulCrypto "TRC4.Init(invalid aKeyLen=<n>)" for a length of 0 or less.
    void Init(const void* key, std::ptrdiff_t keyLen);
    // Keyed by 256 bytes of SHAKE-128 output over the key; the first 3072
    // key-stream bytes are dropped.
    void InitSHA3(const void* key, std::size_t keyLen);
    // XORs the key stream onto `count` bytes; src and dst may be the same.
    void Process(const void* src, void* dst, std::size_t count);
    void EncryptBuffer(const void* src, void* dst, std::size_t count) { Process(src, dst, count); }
    // Advances the key stream without output.
    void Drop(std::size_t count);
};

} // namespace qul
