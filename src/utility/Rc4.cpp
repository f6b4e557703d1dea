/*
 * Implements the RC4 key schedule and key stream on the plain state in TRC4. Init builds the
 * 256-entry permutation S from the key and resets i and j. Process and Drop then advance that one
 * shared stream, so they must follow an Init, and their call order decides which key-stream bytes
 * each buffer receives.
 */
#include "utility/Rc4.h"

#include "utility/Sha3.h"

#include <string>
#include <utility>

namespace qul {

void TRC4::Init(const void* key, std::ptrdiff_t keyLen)
{
    if (keyLen <= 0)
        throw EQulCrypto("TRC4.Init(invalid aKeyLen=" + std::to_string(keyLen) + ")");
    const auto* k = static_cast<const std::uint8_t*>(key);
    for (std::uint32_t n = 0; n < 256; ++n)
        S[n] = n;
    std::uint32_t jj = 0;
    for (std::uint32_t n = 0; n < 256; ++n) {
        // The key repeats across the 256 steps through n % keyLen, so a 5-byte key is read as
        // bytes 0 to 4 over and over; & 0xFF keeps jj within 0..255.
        jj = (jj + S[n] + k[n % static_cast<std::size_t>(keyLen)]) & 0xFF;
        std::swap(S[n], S[jj]);
    }
    i = j = 0;
}

void TRC4::Process(const void* src, void* dst, std::size_t count)
{
    const auto* s = static_cast<const std::uint8_t*>(src);
    auto* d = static_cast<std::uint8_t*>(dst);
    // The indices are kept in locals and stored back at the end, so the next call continues the
    // same stream where this one stopped.
    std::uint32_t ii = i, jj = j;
    for (std::size_t n = 0; n < count; ++n) {
        ii = (ii + 1) & 0xFF;
        const std::uint32_t si = S[ii];
        jj = (jj + si) & 0xFF;
        const std::uint32_t sj = S[jj];
        S[ii] = sj;
        S[jj] = si;
        // s[n] is read before d[n] is written, which is why src and dst may be the same buffer.
        d[n] = static_cast<std::uint8_t>(s[n] ^ S[(si + sj) & 0xFF]);
    }
    i = ii;
    j = jj;
}

void TRC4::Drop(std::size_t count)
{
    std::uint32_t ii = i, jj = j;
    for (std::size_t n = 0; n < count; ++n) {
        ii = (ii + 1) & 0xFF;
        const std::uint32_t si = S[ii];
        jj = (jj + si) & 0xFF;
        S[ii] = S[jj];
        S[jj] = si;
    }
    i = ii;
    j = jj;
}

void TRC4::InitSHA3(const void* key, std::size_t keyLen)
{
    std::uint8_t material[256];
    TSHA3Context::Full(TSHA3Algo::SHAKE_128, key, keyLen, material, 2048);
    Init(material, sizeof material);
    // The stores go through a volatile pointer so the compiler cannot drop them as dead writes
    // once the key material is no longer read.
    volatile std::uint8_t* wipe = material;
    for (std::size_t n = 0; n < sizeof material; ++n)
        wipe[n] = 0;
    Drop(3072);
}

} // namespace qul
