/*
 * Provides the comparison functions used to sort and search arrays. Each one takes the addresses
 * of two items and returns a negative, zero or positive result. Fixed-size values are read through
 * memcpy, while texts and variants are cast to their object types. KindCompareTable is built from
 * KindCompareColumn with one row per case mode, indexed by item kind, so a caller picks a
 * comparison as KindCompareTable[caseInsensitive][kind].
 */
#include "utility/ItemCompare.h"

#include "utility/TextCompare.h"

#include <cstring>
#include <utility>

namespace qul {

namespace {

// memcpy reads the value whatever the alignment of p, which a direct pointer cast would not allow.
template <typename T>
T Item(const void* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Returns only -1, 0 or 1, because the difference of two 64-bit values may not fit in an int.
int Sign64(int64_t a, int64_t b) { return a < b ? -1 : a > b ? 1 : 0; }

int CompareUTF16Units(const std::u16string& a, const std::u16string& b, bool fold)
{
    // An object compared with itself is equal without reading it.
    if (&a == &b)
        return 0;
    // Up to the terminating zero: the shorter text's end compares as 0.
    for (size_t i = 0;; ++i) {
        const unsigned x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
        if (x != y) {
            // Units below 256 are compared through AsciiUpperTable; when either unit is 256 or
            // above, the raw difference of the units is returned.
            if (fold && x < 256 && y < 256)
                return int(AsciiUpperTable[x]) - int(AsciiUpperTable[y]);
            return int(x) - int(y);
        }
        // Reaching a shared zero ends the walk, so texts that are equal up to an embedded zero
        // also compare equal.
        if (x == 0)
            return 0;
    }
}

} // namespace

int CompareBoolean(const void* a, const void* b)
{
    // Any nonzero byte counts as true, so the bytes 1 and 2 compare equal.
    const bool x = Item<uint8_t>(a) != 0, y = Item<uint8_t>(b) != 0;
    return int(x) - int(y);
}
// Narrow values are promoted to int before subtracting, so the difference cannot overflow; for
// example 0 - 255 = -255.
int CompareByte(const void* a, const void* b) { return int(Item<uint8_t>(a)) - int(Item<uint8_t>(b)); }
int CompareShortInt(const void* a, const void* b) { return int(Item<int8_t>(a)) - int(Item<int8_t>(b)); }
int CompareSmallInt(const void* a, const void* b) { return int(Item<int16_t>(a)) - int(Item<int16_t>(b)); }
int CompareWord(const void* a, const void* b) { return int(Item<uint16_t>(a)) - int(Item<uint16_t>(b)); }

int CompareUTF16(const void* a, const void* b)
{
    return CompareUTF16Units(*static_cast<const std::u16string*>(a), *static_cast<const std::u16string*>(b), false);
}
int CompareUTF16I(const void* a, const void* b)
{
    return CompareUTF16Units(*static_cast<const std::u16string*>(a), *static_cast<const std::u16string*>(b), true);
}

int Compare128(const void* a, const void* b)
{
    const auto* x = static_cast<const char*>(a);
    const auto* y = static_cast<const char*>(b);
    // Each half is read as signed, so a half with its top bit set sorts before one without it.
    const int first = Sign64(Item<int64_t>(x), Item<int64_t>(y));
    return first ? first : Sign64(Item<int64_t>(x + 8), Item<int64_t>(y + 8));
}
int Compare256(const void* a, const void* b)
{
    // Wider hashes apply the narrower comparison to successive 16-byte and then 32-byte halves,
    // and the first half that differs decides.
    const int first = Compare128(a, b);
    return first ? first : Compare128(static_cast<const char*>(a) + 16, static_cast<const char*>(b) + 16);
}
int Compare512(const void* a, const void* b)
{
    const int first = Compare256(a, b);
    return first ? first : Compare256(static_cast<const char*>(a) + 32, static_cast<const char*>(b) + 32);
}
int CompareZero(const void*, const void*) { return 0; }

int CompareVariantItems(const void* a, const void* b)
{
    return VariantCompare(*static_cast<const TVariant*>(a), *static_cast<const TVariant*>(b), false);
}
int CompareVariantItemsI(const void* a, const void* b)
{
    return VariantCompare(*static_cast<const TVariant*>(a), *static_cast<const TVariant*>(b), true);
}
int CompareAsText(const void* a, const void* b)
{
    // Each converted string is a temporary that lives until the end of the full expression, so
    // both c_str pointers stay valid during the call.
    return StrCompA(VariantToUTF8(*static_cast<const TVariant*>(a)).c_str(),
                    VariantToUTF8(*static_cast<const TVariant*>(b)).c_str());
}
int CompareAsTextI(const void* a, const void* b)
{
    return StrICompA(VariantToUTF8(*static_cast<const TVariant*>(a)).c_str(),
                     VariantToUTF8(*static_cast<const TVariant*>(b)).c_str());
}

int CompareRawUTF8ItemsI(const void* a, const void* b)
{
    return StrICompA(std::string_view(*static_cast<const std::string*>(a)),
                     std::string_view(*static_cast<const std::string*>(b)));
}

namespace {

// Kinds mapped to the same function are compared with that function's item layout; for example
// djCurrency and djTimeLog both use CompareInt64.
constexpr TDynArraySortCompare KindCompareColumn(bool caseInsensitive, TDynArrayKind kind)
{
    switch (kind) {
    case djBoolean: return CompareBoolean;
    case djByte: return CompareByte;
    case djWord: return CompareWord;
    case djInteger: return CompareInteger;
    case djCardinal: return CompareCardinal;
    case djSingle: return CompareSingle;
    case djInt64:
    case djCurrency:
    case djTimeLog: return CompareInt64;
    case djQWord: return CompareQWord;
    case djDouble:
    case djDateTime:
    case djDateTimeMS: return CompareDouble;
    case djRawUTF8:
    // Only the UTF-8, ANSI, UTF-16 and variant kinds differ between the two rows; every other kind
    // uses the same function in both.
    case djWinAnsi: return caseInsensitive ? CompareRawUTF8ItemsI : CompareRawByteString;
    case djRawByteString: return CompareRawByteString;
    case djString:
    case djWideString:
    case djQulUnicode: return caseInsensitive ? CompareUTF16I : CompareUTF16;
    case djHash128: return Compare128;
    case djHash256: return Compare256;
    case djHash512: return Compare512;
    case djVariant: return caseInsensitive ? CompareVariantItemsI : CompareVariantItems;
    default: return nullptr;
    }
}

// Expands one KindCompareColumn call for each kind value from 0 to N-1, so the slot at index K
// holds the function for TDynArrayKind(K).
template <size_t... K>
constexpr std::array<TDynArraySortCompare, sizeof...(K)> KindCompareRow(bool caseInsensitive, std::index_sequence<K...>)
{
    return {KindCompareColumn(caseInsensitive, TDynArrayKind(K))...};
}

} // namespace

// Row 0 is case-sensitive and row 1 ignores case, so the caseInsensitive bool can be used directly
// as the index.
const std::array<std::array<TDynArraySortCompare, DynArrayKindCount>, 2> KindCompareTable = {
    KindCompareRow(false, std::make_index_sequence<DynArrayKindCount>()),
    KindCompareRow(true, std::make_index_sequence<DynArrayKindCount>())};

} // namespace qul
