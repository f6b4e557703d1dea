#pragma once
// Windows-1252, the code page of job files, material files and reports.

#include <string>
#include <string_view>

namespace cp1252 {

// The Unicode code point of a Windows-1252 byte. The five bytes that the code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of
// the same value, so every byte round-trips.
char32_t ToUnicode(unsigned char byte);

// The byte of a code point; `replacement` when the code page has none.
unsigned char FromUnicode(char32_t cp, unsigned char replacement = '?');

// True when the code page holds the code point.
bool Encodable(char32_t cp);

// Whole texts.
std::u32string Decode(std::string_view bytes);
std::string Encode(std::u32string_view text, unsigned char replacement = '?');

// UTF-8 conveniences. Malformed UTF-8 decodes to U+FFFD, which encodes as the replacement.
std::string DecodeToUtf8(std::string_view bytes);
std::string EncodeFromUtf8(std::string_view utf8, unsigned char replacement = '?');

} // namespace cp1252
