#pragma once
// Comparisons of two array items given by address (negative, 0, positive), and
// the comparison of each item kind.

#include "utility/ArrayRoutines.h"
#include "utility/DynArrayKind.h"
#include "utility/HexBase64.h"
#include "utility/Variant.h"

#include <array>
#include <cstdint>
#include <string>

namespace qul {

using TDynArraySortCompare = int (*)(const void* a, const void* b);

int CompareBoolean(const void* a, const void* b);  // false before true
int CompareByte(const void* a, const void* b);
int CompareShortInt(const void* a, const void* b);
int CompareSmallInt(const void* a, const void* b);
int CompareWord(const void* a, const void* b);
int CompareUTF16(const void* a, const void* b);     // items are std::u16string
int CompareUTF16I(const void* a, const void* b);    // units below 256 through AsciiUpperTable
int Compare128(const void* a, const void* b);       // two signed 64-bit halves
int Compare256(const void* a, const void* b);
int Compare512(const void* a, const void* b);
int CompareZero(const void* a, const void* b);
int CompareVariantItems(const void* a, const void* b);  // items are TVariant
int CompareVariantItemsI(const void* a, const void* b);
int CompareAsText(const void* a, const void* b);        // variants by their UTF-8 text
int CompareAsTextI(const void* a, const void* b);
// std::string items compared with ASCII letters folded.
int CompareRawUTF8ItemsI(const void* a, const void* b);

// The comparison of the leading field of two items by kind, case-sensitive [0] or
// not [1]; nullptr for djNone, djInterface and djCustom.
extern const std::array<std::array<TDynArraySortCompare, DynArrayKindCount>, 2> KindCompareTable;

} // namespace qul
