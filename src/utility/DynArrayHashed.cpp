/*
 * Hashes the leading field of dynamic-array items by kind and sizes their hash table.
 * HashTableSizeFor derives the slot count from the array's capacity. Each per-kind function passes
 * normalized bytes to a caller-given hasher with seed 0. Floats get one zero and one NaN, text is
 * upper-cased or cut at its first zero unit, and empty text gives 0 without calling the hasher.
 * KindHashTable holds, for every kind, the function for case-sensitive use in row 0 and
 * case-insensitive use in row 1.
 */
#include "utility/DynArrayHashed.h"

#include "utility/TextCompare.h"
#include "utility/Variant.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace qul {

int HashTableSizeFor(int capacity)
{
    static const int primes[] = {
        326617, 411527, 518509, 653267, 823117, 1037059, 1306601, 1646237, 2074129, 2613229,
        3292489, 4148279, 5226491, 6584983, 8296553, 10453007, 13169977, 16593127, 20906033, 26339969,
        33186281, 41812097, 52679969, 66372617, 83624237, 105359939, 132745199, 167248483, 210719881, 265490441,
        334496971, 421439783, 530980861, 668993977, 842879579, 1061961721, 1337987929, 1685759167, 2123923447};
    // Twice the capacity keeps the table at most about half full. int64_t stops the doubling from
    // overflowing for large capacities.
    const int64_t c = int64_t(capacity) * 2;
    // Up to 262144 the size is a power of two, at least 256, which lets Home in the header mask
    // instead of dividing. For example, capacity 1000 gives c = 2000, so the loop goes 256, 512,
    // 1024, 2048 and returns 2048.
    if (c <= 262144) {
        int size = 256;
        while (size < c)
            size *= 2;
        return size;
    }
    // The first prime above c. For example, capacity 200000 gives c = 400000 and returns 411527;
    // all these sizes exceed 262144, so Home uses a modulo.
    for (int p : primes)
        if (p > c)
            return p;
    // When c exceeds every entry, the largest is returned even though it is below twice the
    // capacity.
    return primes[std::size(primes) - 1];
}

// Fixed-width fields are hashed as raw bytes, so equal bit patterns always hash alike.
uint32_t HashBytes1(const void* item, THasherFn hasher) { return hasher(0, item, 1); }
uint32_t HashBytes2(const void* item, THasherFn hasher) { return hasher(0, item, 2); }
uint32_t HashBytes4(const void* item, THasherFn hasher) { return hasher(0, item, 4); }
uint32_t HashBytes8(const void* item, THasherFn hasher) { return hasher(0, item, 8); }
uint32_t HashBytes16(const void* item, THasherFn hasher) { return hasher(0, item, 16); }
uint32_t HashBytes32(const void* item, THasherFn hasher) { return hasher(0, item, 32); }
uint32_t HashBytes64(const void* item, THasherFn hasher) { return hasher(0, item, 64); }

namespace {

// Values that compare equal hash the same: -0 as 0, every NaN as one NaN.
template <typename T>
uint32_t HashFloat(const void* item, THasherFn hasher)
{
    T v;
    std::memcpy(&v, item, sizeof v);
    if (v == 0)
        v = 0;
    else if (std::isnan(v))
        v = std::numeric_limits<T>::quiet_NaN();
    return hasher(0, &v, sizeof v);
}

uint32_t HashSingle(const void* item, THasherFn hasher) { return HashFloat<float>(item, hasher); }
uint32_t HashDouble(const void* item, THasherFn hasher) { return HashFloat<double>(item, hasher); }

} // namespace

uint32_t HashText8(const void* item, THasherFn hasher)
{
    const auto& s = *static_cast<const std::string*>(item);
    return s.empty() ? 0 : hasher(0, s.data(), s.size());
}

uint32_t HashText8I(const void* item, THasherFn hasher)
{
    const auto& s = *static_cast<const std::string*>(item);
    if (s.empty())
        return 0;
    // Only the first 248 bytes are hashed, so longer texts sharing them collide.
    char upper[248];
    const size_t n = std::min<size_t>(s.size(), sizeof upper);
    for (size_t i = 0; i < n; ++i)
        upper[i] = char(AsciiUpperTable[uint8_t(s[i])]);
    return hasher(0, upper, n);
}

namespace {

// The units up to the first zero, where the comparison of UTF-16 texts stops.
size_t UnitsBeforeZero(const std::u16string& s)
{
    // find gives npos when there is no zero, and min turns that into the full length.
    return std::min(s.find(u'\0'), s.size());
}

} // namespace

uint32_t HashUTF16Text(const void* item, THasherFn hasher)
{
    const auto& s = *static_cast<const std::u16string*>(item);
    // Two bytes per unit up to the first zero. For example, u"ab\0c" hashes 4 bytes.
    return s.empty() ? 0 : hasher(0, s.data(), UnitsBeforeZero(s) * 2);
}

uint32_t HashUTF16TextI(const void* item, THasherFn hasher)
{
    const auto& s = *static_cast<const std::u16string*>(item);
    if (s.empty())
        return 0;
    char folded[250];
    const size_t n = std::min<size_t>(UnitsBeforeZero(s), sizeof folded);
    for (size_t i = 0; i < n; ++i)
        folded[i] = s[i] < 255 ? char(AsciiUpperTable[s[i]]) : '?';
    return hasher(0, folded, n);
}

uint32_t HashWideText(const void* item, THasherFn hasher) { return HashUTF16Text(item, hasher); }
uint32_t HashWideTextI(const void* item, THasherFn hasher) { return HashUTF16TextI(item, hasher); }

uint32_t HashVariantItem(const void* item, THasherFn)
{
    // The hasher argument is ignored here.
    return VariantHash(*static_cast<const TVariant*>(item), false);
}
uint32_t HashVariantItemI(const void* item, THasherFn)
{
    return VariantHash(*static_cast<const TVariant*>(item), true);
}

namespace {

constexpr TDynArrayHashOne KindHashColumn(bool caseInsensitive, TDynArrayKind kind)
{
    switch (kind) {
    case djBoolean:
    case djByte: return HashBytes1;
    case djWord: return HashBytes2;
    case djInteger:
    case djCardinal: return HashBytes4;
    case djSingle: return HashSingle;
    case djInt64:
    case djQWord:
    case djCurrency:
    case djTimeLog: return HashBytes8;
    case djDouble:
    case djDateTime:
    case djDateTimeMS: return HashDouble;
    case djRawUTF8:
    case djWinAnsi:
    case djRawByteString: return caseInsensitive ? HashText8I : HashText8;
    case djString:
    case djQulUnicode: return caseInsensitive ? HashUTF16TextI : HashUTF16Text;
    case djWideString: return caseInsensitive ? HashWideTextI : HashWideText;
    case djHash128: return HashBytes16;
    case djHash256: return HashBytes32;
    case djHash512: return HashBytes64;
    case djVariant: return caseInsensitive ? HashVariantItemI : HashVariantItem;
    default: return nullptr;
    }
}

template <size_t... K>
constexpr std::array<TDynArrayHashOne, sizeof...(K)> KindHashRow(bool caseInsensitive, std::index_sequence<K...>)
{
    // The pack runs over 0 to DynArrayKindCount - 1, so each row is indexed directly by the kind
    // value.
    return {KindHashColumn(caseInsensitive, TDynArrayKind(K))...};
}

} // namespace

const std::array<std::array<TDynArrayHashOne, DynArrayKindCount>, 2> KindHashTable = {
    KindHashRow(false, std::make_index_sequence<DynArrayKindCount>()),
    KindHashRow(true, std::make_index_sequence<DynArrayKindCount>())};

} // namespace qul
