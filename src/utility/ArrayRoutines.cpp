/*
 * Helpers for arrays, texts and raw memory: growth steps, binary searches over sorted arrays,
 * linear scans, and a quicksort of text arrays that can carry a parallel integer array along. Also
 * three-way comparers over untyped pointers, byte-order text comparison with optional ASCII case
 * folding, and wrapping 32-bit atomic counters. The sorted searches take highest as the index of
 * the last element, not a count. TSortedWordArray::Insert keeps the first Count values sorted and
 * refuses duplicates, in a buffer that may be longer than Count.
 */
#include "utility/ArrayRoutines.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>

namespace qul {

namespace {

// Folds only a to z; bytes from 0x80 up, such as UTF-8 sequences, are left as they are.
inline unsigned char AsciiUpper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// Both operands are copied out with memcpy, so the pointers need no alignment for T.
template <typename T>
int ThreeWay(const void* a, const void* b)
{
    T x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return x < y ? -1 : (y < x ? 1 : 0);
}

template <typename T>
int CompareFloat(const void* a, const void* b)
{
    T x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    // A NaN on either side counts as equal to everything, so it gets no place in the order.
    if (std::isnan(x) || std::isnan(y) || x == y)
        return 0;
    return x > y ? 1 : -1;
}

} // namespace

// Next capacity after c: plus 4 up to 8, plus 16 up to 128, plus a quarter up to 0x7FFFFF, plus an
// eighth up to 0x7FFFFFF, then steps of 0x1000000. For example, 4 gives 8, 100 gives 116 and 200
// gives 250.
std::ptrdiff_t NextGrow(std::ptrdiff_t c)
{
    if (c > 0x7FFFFFF)
        return c + 0x1000000;
    if (c > 0x7FFFFF)
        return c + c / 8;
    if (c > 128)
        return c + c / 4;
    if (c < 9)
        return c + 4;
    return c + 16;
}

// Binary search over values[0..highest]: a hit returns −(index + 1), a miss returns the index that
// keeps the order. The +1 keeps a hit at index 0 apart from an insert at 0. In {2, 5, 9} with
// highest 2, the value 5 gives −2 and 6 gives 2.
std::ptrdiff_t FastLocateWordSorted(const std::uint16_t* values, std::ptrdiff_t highest, std::uint16_t value)
{
    std::ptrdiff_t lo = 0, hi = highest;
    while (lo <= hi) {
        const std::ptrdiff_t mid = lo + (hi - lo) / 2;
        if (values[mid] == value)
            return -(mid + 1);
        if (values[mid] < value)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    // lo is the first index whose value exceeds value, or highest + 1 when none does.
    return lo;
}

std::ptrdiff_t FastFindWordSorted(const std::uint16_t* values, std::ptrdiff_t highest, std::uint16_t value)
{
    const std::ptrdiff_t r = FastLocateWordSorted(values, highest, value);
    // Turns the −(index + 1) of a hit back into the index, so −2 gives 1; a miss gives −1.
    return r < 0 ? -r - 1 : -1;
}

// Returns the new element's index, or −(index + 1) of an equal element already present, leaving
// the array unchanged.
std::ptrdiff_t TSortedWordArray::Insert(std::uint16_t value)
{
    std::ptrdiff_t at = Count;
    // A value above the last element goes straight to the end without a search.
    if (Count > 0 && value <= Values[static_cast<std::size_t>(Count - 1)]) {
        at = FastLocateWordSorted(Values.data(), Count - 1, value);
        if (at < 0)
            return at;
    }
    // The buffer grows by NextGrow only when every slot holds a value.
    if (Count == static_cast<std::ptrdiff_t>(Values.size()))
        Values.resize(static_cast<std::size_t>(NextGrow(Count)));
    // Shifts the tail [at, Count) up one place; memmove is used because the two ranges overlap.
    std::memmove(Values.data() + at + 1, Values.data() + at,
                 static_cast<std::size_t>(Count - at) * sizeof(std::uint16_t));
    Values[static_cast<std::size_t>(at)] = value;
    ++Count;
    return at;
}

std::ptrdiff_t TSortedWordArray::IndexOf(std::uint16_t value) const
{
    return Count > 0 ? FastFindWordSorted(Values.data(), Count - 1, value) : -1;
}

std::ptrdiff_t PtrArrayIndexOf(const void* const* array, const void* value, std::ptrdiff_t count)
{
    for (std::ptrdiff_t i = 0; i < count; ++i)
        if (array[i] == value)
            return i;
    return -1;
}

// Returns the address of the first matching slot, or null when there is none.
const void* const* PtrArrayFind(const void* const* array, const void* value, std::ptrdiff_t count)
{
    const std::ptrdiff_t i = PtrArrayIndexOf(array, value, count);
    return i < 0 ? nullptr : array + i;
}

bool PtrArrayContains(const void* const* array, const void* value, std::ptrdiff_t count)
{
    return PtrArrayIndexOf(array, value, count) >= 0;
}

std::ptrdiff_t Int64ScanIndex(const std::int64_t* array, std::ptrdiff_t count, std::int64_t value)
{
    for (std::ptrdiff_t i = 0; i < count; ++i)
        if (array[i] == value)
            return i;
    return -1;
}

// Each item is compared as itemSize raw bytes.
std::ptrdiff_t AnyScanIndex(const void* array, const void* value, std::ptrdiff_t count, std::size_t itemSize)
{
    const auto* p = static_cast<const std::uint8_t*>(array);
    for (std::ptrdiff_t i = 0; i < count; ++i, p += itemSize)
        if (std::memcmp(p, value, itemSize) == 0)
            return i;
    return -1;
}

// count is clamped to texts.size(). The length check rejects a text of another size before any
// characters are compared, and case-insensitive matching folds ASCII letters only.
std::ptrdiff_t FindRawUTF8(const std::vector<RawUTF8>& texts, std::ptrdiff_t count, std::string_view text,
                           bool caseSensitive)
{
    if (count > static_cast<std::ptrdiff_t>(texts.size()))
        count = static_cast<std::ptrdiff_t>(texts.size());
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        const RawUTF8& t = texts[static_cast<std::size_t>(i)];
        if (t.size() == text.size() && (caseSensitive ? t == text : StrICompA(t, text) == 0))
            return i;
    }
    return -1;
}

std::ptrdiff_t FindTextSorted(const char* const* texts, std::ptrdiff_t highest, const char* text)
{
    // A null text matches only a null first entry, returning 0; elsewhere null entries compare as
    // the empty text, which StrCompA puts before every other text.
    if (!text)
        return highest >= 0 && texts[0] == nullptr ? 0 : -1;
    std::ptrdiff_t lo = 0, hi = highest;
    while (lo <= hi) {
        const std::ptrdiff_t mid = lo + (hi - lo) / 2;
        const int c = StrCompA(texts[mid] ? texts[mid] : "", text);
        if (c == 0)
            return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

// The comparer is called as compare(element, key) and is negative when the element comes first;
// the result is −1 when the key is absent or no comparer is given.
std::ptrdiff_t SortedIndexOf(const void* const* values, std::ptrdiff_t highest, const void* key,
                             TCompareFn compare)
{
    if (!compare)
        return -1;
    std::ptrdiff_t lo = 0, hi = highest;
    while (lo <= hi) {
        const std::ptrdiff_t mid = lo + (hi - lo) / 2;
        const int c = compare(values[mid], key);
        if (c == 0)
            return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

bool MemEquals(const void* a, const void* b, std::size_t len)
{
    // Equal pointers are equal without reading any bytes.
    return len == 0 || a == b || std::memcmp(a, b, len) == 0; // memcmp takes no null pointer
}

bool AppendRawUTF8(std::vector<RawUTF8>& texts, std::string_view text, bool noDuplicates, bool caseSensitive)
{
    // The duplicate check is a linear scan, so n appends cost O(n²) comparisons; on a match it
    // returns false and appends nothing.
    if (noDuplicates
        && FindRawUTF8(texts, static_cast<std::ptrdiff_t>(texts.size()), text, caseSensitive) >= 0)
        return false;
    texts.emplace_back(text);
    return true;
}

bool AppendInteger(std::vector<std::int32_t>& values, std::int32_t value, bool noDuplicates)
{
    // Returns false, appending nothing, when the value is already present.
    if (noDuplicates)
        for (const std::int32_t v : values)
            if (v == value)
                return false;
    values.push_back(value);
    return true;
}

// A start of INT32_MAX with count 3 gives INT32_MAX, INT32_MIN, INT32_MIN + 1.
void FillIncreasing(std::int32_t* values, std::int32_t start, std::size_t count)
{
    // Unsigned arithmetic: past INT32_MAX the values wrap round.
    for (std::size_t i = 0; i < count; ++i)
        values[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(start) + static_cast<std::uint32_t>(i));
}

void ExchangeBytes(void* a, void* b, std::size_t len)
{
    auto* x = static_cast<std::uint8_t*>(a);
    auto* y = static_cast<std::uint8_t*>(b);
    // Swaps byte by byte, so a and b need no alignment.
    for (std::size_t i = 0; i < len; ++i)
        std::swap(x[i], y[i]);
}

void Exchange16(void* a, void* b) { ExchangeBytes(a, b, 16); }

// Reverses the byte order with the GCC and Clang builtin, so 0x11223344 becomes 0x44332211.
std::uint32_t ReverseBytes32(std::uint32_t v) { return __builtin_bswap32(v); }

// Sorts texts[low..high], inclusive, in place with Hoare partitioning around the middle element;
// when parallel is given, its entries move with the texts, so each stays paired with its text.
void QuickSortTexts(std::vector<RawUTF8>& texts, std::ptrdiff_t low, std::ptrdiff_t high,
                    TTextCompareFn compare, std::int32_t* parallel)
{
    while (low < high) {
        std::ptrdiff_t i = low, j = high;
        // The pivot is its own object, so swaps that move the element it came from leave it
        // unchanged.
        const RawUTF8 pivot = texts[static_cast<std::size_t>(low + (high - low) / 2)];
        while (i <= j) {
            // The scans stop at the range's ends: a comparison that contradicts
            // itself leaves some order but never leaves the range.
            while (i < high && compare(texts[static_cast<std::size_t>(i)], pivot) < 0)
                ++i;
            while (j > low && compare(texts[static_cast<std::size_t>(j)], pivot) > 0)
                --j;
            if (i <= j) {
                // When i equals j the element sits on both scans' stopping point; it stays in
                // place and both cursors step past it.
                if (i != j) {
                    texts[static_cast<std::size_t>(i)].swap(texts[static_cast<std::size_t>(j)]);
                    if (parallel)
                        std::swap(parallel[i], parallel[j]);
                }
                ++i;
                --j;
            }
        }
        // Recurse into the smaller part, loop over the larger one.
        if (j - low < high - i) {
            // Recursing only into the smaller part keeps the stack depth within about log2 of the
            // range length.
            QuickSortTexts(texts, low, j, compare, parallel);
            low = i;
        } else {
            QuickSortTexts(texts, i, high, compare, parallel);
            high = j;
        }
    }
}

// count is clamped to texts.size(), and a count of 0 passes high = −1, which sorts nothing.
// Without a comparer, texts sort by StrCompA: byte order, then length.
void SortRawUTF8Array(std::vector<RawUTF8>& texts, std::ptrdiff_t count, std::int32_t* parallel,
                      TTextCompareFn compare)
{
    if (count > static_cast<std::ptrdiff_t>(texts.size()))
        count = static_cast<std::ptrdiff_t>(texts.size());
    QuickSortTexts(texts, 0, count - 1, compare ? compare : StrCompA, parallel);
}

// fetch_add returns the old value; adding 1 in unsigned arithmetic gives the new value and wraps
// INT32_MAX to INT32_MIN without signed overflow.
std::int32_t AtomicInc32(std::int32_t& target)
{
    // Atomic arithmetic wraps; the new value is worked out the same way.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(std::atomic_ref<std::int32_t>(target).fetch_add(1)) + 1u);
}

std::int32_t AtomicDec32(std::int32_t& target)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(std::atomic_ref<std::int32_t>(target).fetch_sub(1)) - 1u);
}

// Only the decrement that takes the count from 1 to 0 returns true, since each fetch_sub sees its
// own old value.
bool AtomicDecrementIsZero(std::int32_t& target) { return AtomicDec32(target) == 0; }

// The comparers take pointers to the values themselves, in the form of qsort-style callbacks.
int CompareInteger(const void* a, const void* b) { return ThreeWay<std::int32_t>(a, b); }
int CompareCardinal(const void* a, const void* b) { return ThreeWay<std::uint32_t>(a, b); }
int ComparePointer(const void* a, const void* b) { return ThreeWay<std::uintptr_t>(a, b); }
int CompareInt64(const void* a, const void* b) { return ThreeWay<std::int64_t>(a, b); }
int CompareQWord(const void* a, const void* b) { return ThreeWay<std::uint64_t>(a, b); }
int CompareDouble(const void* a, const void* b) { return CompareFloat<double>(a, b); }
int CompareSingle(const void* a, const void* b) { return CompareFloat<float>(a, b); }

// a and b point to std::string objects, not to character data.
int CompareRawByteString(const void* a, const void* b)
{
    return StrCompA(*static_cast<const std::string*>(a), *static_cast<const std::string*>(b));
}

int CompareRawUTF8I(const void* a, const void* b)
{
    // a and b point to slots that hold char pointers; a null pointer compares as the empty text.
    const char* x = *static_cast<const char* const*>(a);
    const char* y = *static_cast<const char* const*>(b);
    return StrICompA(x ? x : "", y ? y : "");
}

// The common prefix is compared with memcmp, so bytes count as unsigned, and then the shorter text
// comes first: "ab" sorts before "abc" and "b" after it.
int StrCompA(std::string_view a, std::string_view b)
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    // The guard keeps empty views, whose data pointer may be null, away from memcmp.
    if (n > 0) {
        const int c = std::memcmp(a.data(), b.data(), n);
        if (c != 0)
            return c < 0 ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Letters fold to upper case, so '_' (0x5F) sorts after 'a', which compares as 'A' (0x41).
int StrICompA(std::string_view a, std::string_view b)
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = AsciiUpper(static_cast<unsigned char>(a[i]));
        const unsigned char y = AsciiUpper(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// The arguments run source then dest, the reverse of memmove; a count of 0 allows null pointers.
void BlockMove(const void* source, void* dest, std::size_t count)
{
    if (count > 0)
        std::memmove(dest, source, count);
}

// The arguments run dest, count, value; a count of 0 allows a null dest.
void BlockFill(void* dest, std::size_t count, std::uint8_t value)
{
    if (count > 0)
        std::memset(dest, value, count);
}

} // namespace qul
