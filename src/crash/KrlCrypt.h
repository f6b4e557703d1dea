#pragma once
// Blowfish (block and counter mode, standard or little-endian word order) and
// Base64 (standard alphabet, "=" padding, no line breaks).

#include <cstdint>
#include <string>

namespace krl {

// Works in place on the whole 8-byte blocks; a shorter tail stays unchanged.
// startValue 0: block mode in the chosen word order; otherwise counter mode.
// Returns false (and changes nothing) for an empty key.
bool BlowfishCryptBuffer(void* data, std::size_t length, bool encrypt, bool littleEndian,
                         std::uint64_t startValue, const std::string& key);
void BlowfishEncryptStr(std::string& data, const std::string& key);
void BlowfishDecryptStr(std::string& data, const std::string& key);
// Deciphers (counter mode when startValue is not 0) and removes a padding of 1..8 bytes.
void BlowfishDecryptUnpad(std::string& data, const std::string& key, std::uint64_t startValue);

std::string Base64EncodeBuf(const void* data, std::int64_t length);
std::string Base64EncodeStr(const std::string& bytes);
std::string Base64DecodeBuf(const char* text, std::int64_t length);
std::string Base64DecodeStr(const std::string& text);

} // namespace krl
