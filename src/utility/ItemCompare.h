#pragma once
// Comparisons of two array items given by address (negative, 0, positive), and
// the default comparison of an element type.

#include "utility/ArrayRoutines.h"
#include "utility/HexBase64.h"
#include "utility/Variant.h"

#include <cstdint>
#include <string>
#include <type_traits>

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

// The comparison the element kind of T takes by default (nullptr: none).
template <typename T>
TDynArraySortCompare KindCompare(bool caseInsensitive)
{
    if constexpr (std::is_same_v<T, bool>)
        return CompareBoolean;
    else if constexpr (std::is_same_v<T, uint8_t>)
        return CompareByte;
    else if constexpr (std::is_same_v<T, uint16_t>)
        return CompareWord;
    else if constexpr (std::is_same_v<T, int32_t>)
        return CompareInteger;
    else if constexpr (std::is_same_v<T, uint32_t>)
        return CompareCardinal;
    else if constexpr (std::is_same_v<T, float>)
        return CompareSingle;
    else if constexpr (std::is_same_v<T, int64_t>)
        return CompareInt64;
    else if constexpr (std::is_same_v<T, uint64_t>)
        return CompareQWord;
    else if constexpr (std::is_same_v<T, double>)
        return CompareDouble;
    else if constexpr (std::is_same_v<T, std::string>)
        return caseInsensitive ? CompareRawUTF8ItemsI : CompareRawByteString;
    else if constexpr (std::is_same_v<T, std::u16string>)
        return caseInsensitive ? CompareUTF16I : CompareUTF16;
    else if constexpr (std::is_same_v<T, TGUID>)
        return Compare128;
    else if constexpr (std::is_same_v<T, TVariant>)
        return caseInsensitive ? CompareVariantItemsI : CompareVariantItems;
    else
        return nullptr;
}

} // namespace qul
