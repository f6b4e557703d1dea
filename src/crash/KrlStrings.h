/*
 * Declares the crash library's text routines as free functions in namespace krl, working on
 * std::string (AnsiString) and std::u16string (WideString) values. The only type they share is
 * TCharSet. Most routines come as A and W twins with matching parameter lists, so the caller picks
 * one by the string type it holds. The unsuffixed padding names near the end forward to the A
 * forms and so always give 8-bit results.
 */
#pragma once
// Text toolbox of the crash library: 8-bit (A) and UTF-16 (W) twins, 1-based
// positions (0 = not found), the "$" hexadecimal form, byte sizes, UTF-8 and
// path parts. Nothing here allocates behind the caller's back or throws for
// bad input.

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

namespace krl {

using AnsiString = std::string;
using WideString = std::u16string;
// A set of 8-bit codes; UTF-16 characters above 255 never belong to one.
using TCharSet = std::bitset<256>;

// The set is a bitset indexed by character code, so a test such as set[c] on a plain char needs c
// converted to an unsigned value in 0..255 first; a negative char would index far outside the 256
// bits.
TCharSet MakeCharSet(std::string_view chars);

// Trimming, removing, replacing, cutting.
void TrimInPlaceA(AnsiString& text);
void TrimInPlaceW(WideString& text);
// The Trimmed forms take a const reference and return a new string, leaving their argument as it
// was; the InPlace forms above change the string passed in.
AnsiString TrimmedA(const AnsiString& text);
WideString TrimmedW(const WideString& text);
bool RemoveCharW(WideString& text, char16_t ch);
bool RemoveCharsW(WideString& text, const TCharSet& set);
bool RemoveSubStrW(WideString& text, const WideString& sub);
// rescan defaults to false in all four ReplaceAll forms, so callers that leave it out all get the
// same mode.
bool ReplaceAllA(AnsiString& text, const AnsiString& oldText, const AnsiString& newText,
                 bool rescan = false);
bool ReplaceAllW(WideString& text, const WideString& oldText, const WideString& newText,
                 bool rescan = false);
bool ReplaceAllNoCaseA(AnsiString& text, const AnsiString& oldText, const AnsiString& newText,
                       bool rescan = false);
bool ReplaceAllNoCaseW(WideString& text, const WideString& oldText, const WideString& newText,
                       bool rescan = false);
// DeletedA/W return a changed copy, while KeepRangeA/W change text in place; both take a position
// and a count.
AnsiString DeletedA(const AnsiString& text, int index, int count);
WideString DeletedW(const WideString& text, int index, int count);
void KeepRangeA(AnsiString& text, int index, int count);
void KeepRangeW(WideString& text, int index, int count);
// Only a UTF-16 form is declared for taking characters from the right end.
WideString RightChars(const WideString& text, int count);

// Case and comparison.
char ToUpperCharA(char ch);
AnsiString ToUpperA(const AnsiString& text);
WideString ToUpperW(const WideString& text);
char16_t ToLowerCharW(char16_t ch);
WideString ToLowerW(const WideString& text);
// The EqualsNoCase forms only answer yes or no; CompareNoCaseW returns an int so that it can also
// order two texts.
bool EqualsNoCaseA(const AnsiString& a, const AnsiString& b);
bool EqualsNoCaseW(const WideString& a, const WideString& b);
int CompareNoCaseW(const WideString& a, const WideString& b);
AnsiString BoolToPlusMinus(bool value);

// Searching: from..to (1-based); to below from searches backwards.
int FindStrA(const AnsiString& sub, const AnsiString& text, int from, int to);
int FindStrW(const WideString& sub, const WideString& text, int from, int to);
int FindTextA(const AnsiString& sub, const AnsiString& text, int from, int to);
int FindTextW(const WideString& sub, const WideString& text, int from, int to);
// 0-based indexes, -1 when none; a length of 0 means "up to the terminating zero".
int FindInBufferA(const char* sub, const char* text, int subLen, int toIndex, int fromIndex,
                  bool ignoreCase, int textLen);
int FindInBufferW(const char16_t* sub, const char16_t* text, int subLen, int toIndex,
                  int fromIndex, bool ignoreCase, int textLen);
bool StartsWithA(const AnsiString& prefix, const AnsiString& text);
bool StartsWithW(const WideString& prefix, const WideString& text);
bool StartsWithNoCaseW(const WideString& prefix, const WideString& text);
int FindCharInSetA(const TCharSet& set, const AnsiString& text, int from, int to);
int FindCharInSetW(const TCharSet& set, const WideString& text, int from, int to);
int FindCharNotInSetW(const TCharSet& set, const WideString& text, int from, int to);
int StrLenA(const char* text);
int StrLenW(const char16_t* text);

// Delimited lists (the delimiter is one 8-bit character).
int CountPartsA(const AnsiString& text, char delimiter);
// Even the UTF-16 list routines take a char delimiter, so a delimiter above 255 cannot be passed
// to them.
int CountPartsW(const WideString& text, char delimiter);
AnsiString NthPartA(const AnsiString& text, int index, char delimiter);
WideString NthPartW(const WideString& text, int index, char delimiter);
bool IsListItemW(const WideString& list, const WideString& item, char delimiter);
bool IsListItemNoCaseW(const WideString& list, const WideString& item, char delimiter);
void TidyDelimitedList(WideString& text, char delimiter);

// Padding and numbers.
void PadStrA(AnsiString& text, int count, bool atLeft, char fill);
void PadStrW(WideString& text, int count, bool atLeft, char16_t fill);
AnsiString PadToWidthA(const AnsiString& text, int width, char fill);
WideString PadToWidthW(const WideString& text, int width, char16_t fill);
AnsiString IntToDecA(std::int32_t value);
WideString IntToDecW(std::int32_t value);
AnsiString Int64ToDecA(std::int64_t value);
WideString Int64ToDecW(std::int64_t value);
// The 64-bit hexadecimal conversions, Int64ToHexA here and Int64ToHexPadA below, have no W twin.
AnsiString UIntToHexA(std::uint32_t value);
WideString UIntToHexW(std::uint32_t value);
AnsiString Int64ToHexA(std::int64_t value);
AnsiString IntToDecPadA(std::int32_t value, int width, char fill);
WideString IntToDecPadW(std::int32_t value, int width, char16_t fill);
AnsiString UIntToDecPadA(std::uint32_t value, int width, char fill);
WideString UIntToDecPadW(std::uint32_t value, int width, char16_t fill);
AnsiString Int64ToDecPadA(std::int64_t value, int width, char fill);
WideString Int64ToDecPadW(std::int64_t value, int width, char16_t fill);
// The "$" hexadecimal form.
AnsiString IntToHexPadA(std::int32_t value, int width, char fill);
WideString IntToHexPadW(std::int32_t value, int width, char16_t fill);
AnsiString UIntToHexPadA(std::uint32_t value, int width, char fill);
WideString UIntToHexPadW(std::uint32_t value, int width, char16_t fill);
AnsiString Int64ToHexPadA(std::int64_t value, int width, char fill);
// These wrappers forward argument for argument to the A forms, so fill is a char and the result an
// AnsiString; none of them has a UTF-16 counterpart under the same name.
inline AnsiString IntToDecPad(std::int32_t v, int w, char f) { return IntToDecPadA(v, w, f); }
inline AnsiString IntToHexPad(std::int32_t v, int w, char f) { return IntToHexPadA(v, w, f); }
inline AnsiString UIntToDecPad(std::uint32_t v, int w, char f) { return UIntToDecPadA(v, w, f); }
inline AnsiString UIntToHexPad(std::uint32_t v, int w, char f) { return UIntToHexPadA(v, w, f); }
inline AnsiString Int64ToDecPad(std::int64_t v, int w, char f) { return Int64ToDecPadA(v, w, f); }
inline AnsiString Int64ToHexPad(std::int64_t v, int w, char f) { return Int64ToHexPadA(v, w, f); }
// hex comes first, then a pointer and an explicit count, so the digits need no terminating zero
// and may sit inside a longer buffer.
std::int32_t DigitsToIntA(bool hex, const char* chars, int count);
std::int32_t DigitsToIntW(bool hex, const char16_t* chars, int count);
// The size is a signed 64-bit value, so byte counts beyond 4 GiB fit.
AnsiString FormatByteSize(std::int64_t size);
char LocaleDecimalSep();

// System texts, encodings, paths.
AnsiString SystemErrorTextA(std::uint32_t code);
WideString SystemErrorTextW(std::uint32_t code);
AnsiString UnscrambleText(const AnsiString& text);
WideString Utf8ToWideStr(std::string_view utf8);
AnsiString WideStrToUtf8(std::u16string_view text);
// Both fallback codecs write into a caller-owned buffer of capacity elements and return an int
// count, leaving allocation to the caller.
int Utf8DecodeFallback(char16_t* dest, int capacity, const char* source, int length);
int Utf8EncodeFallback(char* dest, int capacity, const char16_t* source, int length);
AnsiString LowBytesOfWide(const char16_t* text);
// Windows-1252 bytes to UTF-16 and back ('?' for what 1252 cannot hold).
WideString AnsiToWide(std::string_view text);
AnsiString WideToAnsi(std::u16string_view text);
bool IsIdentifierText(const WideString& text, bool allowDots);
// Paths: "\" and "/" both separate folders.
WideString FileNameOfPath(const WideString& path);
WideString FolderOfPath(const WideString& path);
WideString RootOfPath(const WideString& path);
WideString ExtOfPath(const WideString& path);

} // namespace krl
