#pragma once
// Floating-point values as short locale-free texts, and decimal text parsers.
//
// The parsers read zero-terminated texts and accept nullptr as "no number".

#include <cstdint>
#include <string>
#include <string_view>

namespace qul {

inline constexpr int SinglePrecision = 8;
inline constexpr int DoublePrecision = 15;
inline constexpr int ExtendedPrecision = 18;

// Precisions above 240 count as 240.
// General format: rounded to `precision` significant digits, fixed for exponents
// -3..precision, else d.dddE[-]x; NAN, INF, -INF.
std::string ExtendedToShort(long double value, int precision);
// Fixed format cut to `precision` digits (integer digits are never cut).
std::string ExtendedToShortNoExp(long double value, int precision);
std::string DoubleToShort(double value);
std::string DoubleToShortNoExp(double value);
// "0" for zero, else the general format.
std::string ExtendedToUTF8Text(long double value, int precision);
std::string DoubleToUTF8Text(double value);
// JSON-safe: "0" for zero, "\"NaN\"", "\"Infinity\"", "\"-Infinity\"" for the special values.
std::string ExtendedToShortNan(long double value, int precision, bool noExponent);
std::string DoubleToShortNan(double value, bool noExponent);
// The value of the unquoted texts NaN, Infinity and -Infinity that the above write
// as JSON strings; false for any other text.
bool ShortNanToValue(std::string_view text, long double& value);

// Copies one number in normalized form; returns the end of what was written.
char* CopyFloatText(const char* source, char* dest);

// |a - b| <= tolerance; tolerance 0: 1e-12 times the smaller magnitude, at least 1e-12.
bool NearlyEqual(double a, double b, double tolerance = 0);

// Digits up to the first other character, wrapping around beyond the type's
// range (no error): for texts known to hold a number of the type, and for the
// 64-bit readers of texts that give unsigned values by their signed bits. Text
// from outside goes through the checked readers below.
int32_t TextToInteger(const char* text);
uint32_t TextToCardinal(const char* text);
// err 0 on success; 1 with the unsigned digits read so far when other characters
// follow or the value is beyond the 32-bit range.
int32_t TextToIntegerWithError(const char* text, int& err);
int64_t TextToInt64(const char* text);
uint64_t TextToUInt64(const char* text);
// err: position of the offending character counted from the first digit (or of
// the digit that takes the value beyond the Int64 range).
int64_t TextToInt64WithError(const char* text, int& err);
// err: position of the offending character counted from 1, or the position after the
// text when the value is beyond the type's range; the value is unusable then. A value
// below the smallest the type holds gives 0.
long double TextToExtended(const char* text, int& err);
// Ten-thousandths; with noDecimal given, a text without "." returns its plain integer.
int64_t TextToCurrency(const char* text, bool* noDecimal = nullptr);
bool TextToBoolean(const char* text);

// Checked readers, for values that must be stored as written: a number text
// (blanks around, an optional sign, digits with an optional fraction and
// exponent) whose value times 10^scale is a whole number, as sign and
// magnitude. False when the text is no such number, the value is not whole
// (1.5 for an integer) or its magnitude passes 2^64 - 1. -0 counts as 0.
bool TextToWholeNumber(std::string_view text, int scale, bool& negative, uint64_t& magnitude);
// The same within [min, max]; the value is left alone when false.
bool TextToInt64InRange(std::string_view text, int64_t min, int64_t max, int64_t& value, int scale = 0);
bool TextToUInt64InRange(std::string_view text, uint64_t max, uint64_t& value);
// A float text that the type holds: false for text that is no number and for a
// finite text beyond the type's largest value (a value below its smallest
// becomes 0, as rounding to the nearest value does).
bool TextToDoubleInRange(std::string_view text, double& value);
bool TextToSingleInRange(std::string_view text, float& value);

} // namespace qul
