#pragma once
// Texts from format strings as the run-time library's Format writes them:
// "%" [index ":"] ["-"] [width] ["." precision] type, with the types
//   d  decimal integer (precision: at least that many digits)
//   u  unsigned decimal integer
//   x  upper-case hexadecimal integer (precision: at least that many digits)
//   e  scientific, "d.dddE+ddd" (precision: significant digits, 15)
//   f  fixed (precision: decimals, 2)
//   g  the shorter of fixed and scientific, no trailing zeros (precision 15)
//   n  fixed with thousands separators (precision: decimals, 2)
//   m  money, "$1,234.50", negative "($1.00)" (precision: decimals, 2)
//   p  pointer, upper-case hexadecimal of the pointer's width
//   s  text (precision: at most that many characters)
// and "%%" for "%". Index, width and precision may be "*", taken from the next
// argument. Numbers follow the format settings of locale 1033 ("." and ",").

#include "utility/FormatUTF8.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace qul {

// Throws EConvertError "Format '<format>' invalid or incompatible with argument"
// for a bad directive, a missing argument or an argument of the wrong kind.
std::string Format(std::string_view format, TVarRecs args);
std::string Format(std::string_view format, std::initializer_list<TVarRec> args);

} // namespace qul
