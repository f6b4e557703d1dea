/*
 * Builds the cipher's tables from GF(2^8) arithmetic: power and log tables give inverses and
 * products, one pass fills both substitution boxes, and a second packs multiples of each entry
 * into words in four rotations.
 */
#include "utility/Aes.h"

#include <bit>

namespace qul {

namespace {

// Product in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1 through the log tables.
struct Field {
    std::uint8_t pow[256];
    std::uint8_t log[256];

    Field()
    {
        std::uint8_t a = 1;
        for (int i = 0; i < 256; ++i) {
            pow[i] = a;
            // After the last pass, log[1] is 255 rather than 0; the modulo 255 in Mul and the
            // inverse below give the same results either way.
            log[a] = static_cast<std::uint8_t>(i);
            // a := a * 3 = a xor 2a
            a = static_cast<std::uint8_t>(a ^ (a << 1) ^ ((a & 0x80) ? 0x1B : 0));
        }
    }
    std::uint8_t Mul(std::uint8_t x, std::uint8_t y) const
    {
        return x && y ? pow[(log[x] + log[y]) % 255] : 0;
    }
};

TAesTables ComputeAesTables()
{
    const Field f;
    TAesTables t {};
    for (int x = 0; x < 256; ++x) {
        // The inverse is pow[255 − log x] because pow repeats every 255 steps; zero has no log and
        // maps to zero.
        const std::uint8_t inv = x ? f.pow[255 - f.log[x]] : 0;
        const std::uint8_t s = static_cast<std::uint8_t>(
            inv ^ std::rotl(inv, 1) ^ std::rotl(inv, 2) ^ std::rotl(inv, 3) ^ std::rotl(inv, 4) ^ 0x63);
        t.SBox[x] = s;
        t.InvSBox[s] = static_cast<std::uint8_t>(x);
    }
    for (int x = 0; x < 256; ++x) {
        const std::uint8_t s = t.SBox[x];
        const std::uint32_t e = f.Mul(s, 2) | (std::uint32_t(s) << 8) | (std::uint32_t(s) << 16)
            | (std::uint32_t(f.Mul(s, 3)) << 24);
        const std::uint8_t u = t.InvSBox[x];
        const std::uint32_t d = f.Mul(u, 14) | (std::uint32_t(f.Mul(u, 9)) << 8)
            | (std::uint32_t(f.Mul(u, 13)) << 16) | (std::uint32_t(f.Mul(u, 11)) << 24);
        for (int k = 0; k < 4; ++k) {
            t.Te[k][x] = std::rotl(e, 8 * k);
            t.Td[k][x] = std::rotl(d, 8 * k);
        }
    }
    return t;
}

} // namespace

const TAesTables& AesTables()
{
    // Built on the first call; the language runs this initialisation once, even when threads race
    // to it.
    static const TAesTables tables = ComputeAesTables();
    return tables;
}

} // namespace qul
