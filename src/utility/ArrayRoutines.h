#pragma once
// Small building blocks: an always-sorted set of 16-bit values, searches over
// arrays, array growth, a quicksort of texts, atomic counters, comparison
// functions by element kind and block move and fill.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qul {

using RawUTF8 = std::string;

// Next capacity of a growing array.
std::ptrdiff_t NextGrow(std::ptrdiff_t capacity);

// Binary search over values[0..highest]: minus (index + 1) when found, else the
// index at which the value belongs.
std::ptrdiff_t FastLocateWordSorted(const std::uint16_t* values, std::ptrdiff_t highest, std::uint16_t value);
// Binary search: the index, or -1.
std::ptrdiff_t FastFindWordSorted(const std::uint16_t* values, std::ptrdiff_t highest, std::uint16_t value);

// Strictly increasing 16-bit values; `Values.size()` is the capacity.
struct TSortedWordArray {
    std::vector<std::uint16_t> Values;
    std::ptrdiff_t Count = 0;

    // The index of the new value, or the negative answer of FastLocateWordSorted
    // when it is present already (nothing changes then).
    std::ptrdiff_t Insert(std::uint16_t value);
    std::ptrdiff_t IndexOf(std::uint16_t value) const;
};

// Searches; -1 (or nullptr) when absent.
std::ptrdiff_t PtrArrayIndexOf(const void* const* array, const void* value, std::ptrdiff_t count);
const void* const* PtrArrayFind(const void* const* array, const void* value, std::ptrdiff_t count);
bool PtrArrayContains(const void* const* array, const void* value, std::ptrdiff_t count);
std::ptrdiff_t Int64ScanIndex(const std::int64_t* array, std::ptrdiff_t count, std::int64_t value);
// Index of the item of `itemSize` bytes equal to `value`.
std::ptrdiff_t AnyScanIndex(const void* array, const void* value, std::ptrdiff_t count, std::size_t itemSize);
// First of the first `count` texts equal to `text` (ASCII case ignored unless `caseSensitive`).
std::ptrdiff_t FindRawUTF8(const std::vector<RawUTF8>& texts, std::ptrdiff_t count, std::string_view text,
                           bool caseSensitive);
// Binary search by byte order over sorted zero-terminated texts[0..highest].
std::ptrdiff_t FindTextSorted(const char* const* texts, std::ptrdiff_t highest, const char* text);

using TCompareFn = int (*)(const void* a, const void* b);
// Binary search over values[0..highest] (pointers to items) with `compare`.
std::ptrdiff_t SortedIndexOf(const void* const* values, std::ptrdiff_t highest, const void* key,
                             TCompareFn compare);

bool MemEquals(const void* a, const void* b, std::size_t len);

// Appends unless `noDuplicates` and present; true when appended.
bool AppendRawUTF8(std::vector<RawUTF8>& texts, std::string_view text, bool noDuplicates = false,
                   bool caseSensitive = true);
bool AppendInteger(std::vector<std::int32_t>& values, std::int32_t value, bool noDuplicates = false);
void FillIncreasing(std::int32_t* values, std::int32_t start, std::size_t count);

void ExchangeBytes(void* a, void* b, std::size_t len);
void Exchange16(void* a, void* b);
std::uint32_t ReverseBytes32(std::uint32_t value);

// Orders texts with `compare`, (negative, 0, positive), moving `parallel` (when
// given) the same way.
using TTextCompareFn = int (*)(std::string_view a, std::string_view b);
void QuickSortTexts(std::vector<RawUTF8>& texts, std::ptrdiff_t low, std::ptrdiff_t high,
                    TTextCompareFn compare, std::int32_t* parallel = nullptr);
// The first `count` texts; byte order by default.
void SortRawUTF8Array(std::vector<RawUTF8>& texts, std::ptrdiff_t count, std::int32_t* parallel = nullptr,
                      TTextCompareFn compare = nullptr);

// Locked counters; the new value, or whether it reached zero.
std::int32_t AtomicInc32(std::int32_t& target);
std::int32_t AtomicDec32(std::int32_t& target);
bool AtomicDecrementIsZero(std::int32_t& target);

// Comparisons of two items given by address.
int CompareInteger(const void* a, const void* b);
int CompareCardinal(const void* a, const void* b);
int ComparePointer(const void* a, const void* b);
int CompareInt64(const void* a, const void* b);
int CompareQWord(const void* a, const void* b);
int CompareRawByteString(const void* a, const void* b);  // items are std::string
int CompareRawUTF8I(const void* a, const void* b);       // items are const char*, ASCII case ignored
int CompareDouble(const void* a, const void* b);
int CompareSingle(const void* a, const void* b);
// Byte order of two texts: common part first, then length.
int StrCompA(std::string_view a, std::string_view b);
// The same ignoring ASCII letter case.
int StrICompA(std::string_view a, std::string_view b);

// Copy that allows overlapping areas; fill.
void BlockMove(const void* source, void* dest, std::size_t count);
void BlockFill(void* dest, std::size_t count, std::uint8_t value);

} // namespace qul
