#pragma once
// Integers and fixed-point currency values as decimal text.
//
// A currency value is a signed 64-bit count of ten-thousandths (12345 is 1.2345).
// The digit writers fill a caller buffer backwards: the text ends just before `end`
// and the position of its first character is returned.

#include <array>
#include <cstdint>
#include <string>

namespace qul {

// "00" "01" ... "99": the two digits of n at 2n and 2n + 1.
extern const std::array<char, 200> TwoDigitsText;

char* WriteUInt32Backward(char* end, uint32_t value);
char* WriteInt32Backward(char* end, int32_t value);
// Unsigned; callers put "-" in front of a negated value themselves.
char* WriteInt64Backward(char* end, uint64_t value);
// Exactly four digits of 0..9999 into dest[0..3].
void Write4Digits(char* dest, uint32_t value);

std::string IntegerToUTF8Text(int32_t value);
std::string CardinalToUTF8Text(uint32_t value);
std::string Int64ToUTF8Text(int64_t value);
std::string UInt64ToUTF8Text(uint64_t value);
std::u16string IntegerToUnicodeText(int32_t value);

// "0", "0.dddd", "-ddd.dddd": all four decimals.
char* WriteCurrencyBackward(char* end, int64_t value);
// The same with "0000" dropped with the point, or a final "00" dropped: 0, 2 or 4 decimals.
std::string CurrencyToUTF8Text(int64_t value);
// Writes the text of CurrencyToUTF8Text into dest (at most 21 bytes); returns its length.
int CurrencyToBuffer(char* dest, int64_t value);

} // namespace qul
