#pragma once
// Metrics of the standard Type 1 fonts Times and Helvetica.

#include <cstdint>

namespace qpdf {

// 226 values: ascent, descent, then the widths of WinAnsiEncoding codes 32..255.
// family 0 Times, 1 Helvetica; style = bold + 2 × italic. Null for other fonts (Courier).
const std::int16_t* StandardFontMetrics(int family, int style);

} // namespace qpdf
