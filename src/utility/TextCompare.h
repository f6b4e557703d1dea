#pragma once
// Comparison, search, trimming, case and splitting of 8-bit (UTF-8 or WinAnsi) and
// UTF-16 texts with the library's own tables, never the locale.
//
// Routines over zero-terminated texts accept nullptr, which sorts before any text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qul {

using TCaseTable = std::array<uint8_t, 256>;
extern const TCaseTable AsciiUpperTable;
// Also folds accented WinAnsi letters to their plain upper-case (or lower-case) letter.
extern const TCaseTable WinAnsiUpperFoldTable;
extern const TCaseTable WinAnsiLowerFoldTable;

size_t StrLenA(const char* text);
size_t WideStrLength(const char16_t* text);

// Same length and equal bytes once bit 5 is cleared (meant for names of letters,
// digits and "_").
bool SameIdentifier(std::string_view a, std::string_view b);
bool SameIdentifierLen(const char* a, const char* b, size_t length);

// Negative, zero or positive: the difference of the first differing (folded) values.
int StrCompA(const char* a, const char* b);
int StrICompA(const char* a, const char* b);
int WideStrICompare(const char16_t* a, const char16_t* b);
int UTF8ICompare(const char* a, const char* b);

// The text's first bytes upper-cased equal the pattern (nullptr pattern: true).
bool StartsWithUpperCase(const char* text, const char* upperPattern);
// Index of the first pattern the text starts with, -1 when none.
int IndexOfUpperCasePrefix(const char* text, std::span<const char* const> upperPatterns);
// 1-based position of sub at or after `start`, 0 when absent or either text is empty.
size_t PosExUTF8(std::string_view sub, std::string_view text, size_t start = 1);
size_t PosExUnicode(std::u16string_view sub, std::u16string_view text, size_t start = 1);

// Without bytes 0..32 at both ends.
std::string TrimUTF8(std::string_view text);
std::string UpperCaseCopy(std::string_view text);
size_t UpperCaseInPlace(std::string& text);
size_t LowerCaseInPlace(std::string& text);
// At most 248 bytes, "a".."z" upper-cased; returns dest after the bytes written.
char* UpperCaseCopyFast(char* dest, const char* source, size_t count);
// At most 250 UTF-16 units as bytes: above 254 "?", others upper-cased.
char* UpperCaseWideToBuffer(char* dest, const char16_t* source, size_t count);

// Left and right of the first separator (all of the text and empty without one).
void SplitText(std::string_view text, std::string_view separator, std::string& left,
               std::string& right, bool upper = false);
// The bytes up to `separator` or the end; the cursor moves past the separator or
// becomes nullptr at the end.
std::string GetNextItem(const char*& cursor, char separator = ',');
// The bytes up to a line feed, without a carriage return before it; the cursor moves
// past the line feed and becomes nullptr at the end of the text.
std::string GetNextLine(const char*& cursor);
// As GetNextItem, blanks trimmed and at most 255 bytes kept.
std::string GetNextItemShort(const char*& cursor, char separator = ',');
std::string JoinTexts(std::span<const std::string> texts, std::string_view separator);

} // namespace qul
