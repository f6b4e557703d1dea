#pragma once
// Hexadecimal, Base64, URL-encoded and GUID texts.
//
// "In order" writes the first byte's digits first; "reversed" the last byte's first,
// which shows a little-endian number most significant first.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qul {

// 0..15 for "0".."9", "A".."F", "a".."f"; 255 for every other byte.
extern const std::array<uint8_t, 256> HexDigitValues;
// Standard alphabet: 0..63 per character, 254 for "=", 255 otherwise.
extern const std::array<uint8_t, 256> Base64DecodeTable;
// URI-safe alphabet ("-" and "_" for "+" and "/"): 0..63 per character, 255 otherwise.
extern const std::array<uint8_t, 256> Base64UriDecodeTable;
// Each 7-bit character's 5-bit ITA2 (Baudot) code, plus 32 for a character of the
// figures shift; upper-case letters as lower-case; 255 for a character ITA2 lacks.
extern const std::array<uint8_t, 128> AsciiToBaudot;
// U+FFF0 in UTF-8: announces a Base64 payload inside a JSON string.
inline constexpr std::string_view JSONBase64Magic = "\xEF\xBF\xB0";

void BinToHex(const void* bin, size_t count, char* dest);
void HexEncodeLower(const void* bin, size_t count, char* dest);
std::string HexTextLower(const void* bin, size_t count);
void HexEncodeReversed(const void* bin, size_t count, char* dest);
void HexEncodeReversedLower(const void* bin, size_t count, char* dest);
std::string HexTextReversed(const void* bin, size_t count);
// Most significant digit first; a pointer takes as many digits as its width.
std::string PointerToHexText(const void* p);
std::string UInt32ToHexText(uint32_t value);
std::string UInt32ToHexTextLower(uint32_t value);
// 8 upper-case digits, most significant first.
inline std::string UInt32ToHexShort(uint32_t value) { return UInt32ToHexText(value); }

// False at the first pair that is not two hexadecimal digits; dest nullptr only
// validates; count <= 0 is true; hex nullptr is false.
bool HexToBin(const char* hex, void* dest, int count);
// The same, bytes stored reversed; dest nullptr is false.
bool HexDisplayToBin(const char* hex, void* dest, int count);

struct TGUID {
    uint32_t D1;
    uint16_t D2;
    uint16_t D3;
    uint8_t D4[8];
};
// 36 upper-case characters without braces; returns dest after them.
char* GUIDToText(const TGUID& guid, char* dest);
// Reads that layout in either case; returns the position after it, nullptr when invalid.
const char* TextToGUID(const char* text, TGUID& guid);

// Whole groups of three bytes as four characters; returns the number of groups.
size_t Base64EncodeTriples(char* dest, const uint8_t* source, size_t length);
// Decoded size of a padded text; 0 when the length is 0 or not a multiple of 4.
size_t Base64ToBinLength(const char* text, size_t length);
// Groups of four characters, then a trailing group of 2 or 3; false at a non-data character.
bool Base64DecodeBuffer(const std::array<uint8_t, 256>& table, const char* source, uint8_t* dest,
                        size_t length);
// On failure `bytes` is emptied and false returned.
bool Base64ToBin(std::string_view text, std::string& bytes);
bool Base64MagicToBin(std::string_view text, std::string& bytes);

// Letters, digits, "-", "." and "_" stay; a space is "+", other bytes "%XX".
size_t UrlEncodedLength(std::string_view text);
std::string UrlEncode(std::string_view text);

} // namespace qul
