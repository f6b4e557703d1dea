#pragma once
// Lookup tables of the AES block cipher, computed once.

#include <cstdint>

namespace qul {

struct TAesTables {
    std::uint8_t SBox[256];
    std::uint8_t InvSBox[256];
    std::uint32_t Te[4][256];  // encryption rounds: 2s, s, s, 3s in the four byte rotations
    std::uint32_t Td[4][256];  // decryption rounds: 14u, 9u, 13u, 11u in the four rotations
};

const TAesTables& AesTables();

} // namespace qul
