/*
 * Implements TDynArray's searching and sorting. Items are compared through fCompare or a given
 * comparer that takes two item addresses and returns a negative, zero or positive result. Binary
 * paths rely on fSorted, or on an ordered index that lists item positions in compare order.
 * Otherwise searches scan linearly. SortRange and SortByEvent swap the items themselves through
 * SwapItems, while ordered indexes permute only a vector of positions. LocateSorted is the base of
 * FindEqualRange and LocateOrInsertSorted.
 */
#pragma once
// Searching and sorting of a wrapped dynamic array (the members of TDynArray
// declared in DynArray.h): linear and binary search, sorted location and
// insertion, quicksort over the items or over an ordered index.

#include "utility/DynArray.h"

#include <algorithm>
#include <vector>

namespace qul {

template <typename T>
int TDynArray<T>::Find(const T& item) const
{
    const int n = Count();
    if (!fCompare || n == 0)
        return -1;
    // Binary search is used only for more than 11 items marked sorted. Smaller arrays are scanned
    // from the start.
    if (fSorted && n > 11)
        return BinaryFind(item, [](int i) { return i; }, fCompare);
    for (int i = 0; i < n; ++i)
        if (fCompare(Addr(i), &item) == 0)
            return i;
    return -1;
}

template <typename T>
int TDynArray<T>::Find(const T& item, const std::vector<int32_t>& index, TDynArraySortCompare compare) const
{
    const int n = Count();
    if (!compare || n == 0)
        return -1;
    // The index is used only when it has at least one entry per item. Otherwise every item is
    // scanned with the given comparer.
    if (n > 11 && index.size() >= size_t(n)) {
        const int at = BinaryFind(item, [&index](int i) { return int(index[size_t(i)]); }, compare);
        return at;
    }
    for (int i = 0; i < n; ++i)
        if (compare(Addr(i), &item) == 0)
            return i;
    return -1;
}

template <typename T>
bool TDynArray<T>::LocateSorted(const T& item, int& index) const
{
    // index stays -1 when no position can be computed: there is no comparer, or the array is not
    // marked sorted. An empty array yields position 0.
    index = -1;
    if (!fCompare)
        return false;
    const int n = Count();
    if (n == 0) {
        index = 0;
        return false;
    }
    if (!fSorted)
        return false;
    // The last item is checked first, so an item equal to or beyond the end is placed without a
    // search: locating 9 in [1,5,7] gives index 3 and false.
    const int last = fCompare(Addr(n - 1), &item);
    if (last == 0) {
        index = n - 1;
        return true;
    }
    if (last < 0) {
        index = n;
        return false;
    }
    int low = 0, high = n - 1;
    while (low <= high) {
        const int mid = (low + high) >> 1;
        const int c = fCompare(Addr(mid), &item);
        if (c == 0) {
            index = mid;
            return true;
        }
        if (c < 0)
            low = mid + 1;
        else
            high = mid - 1;
    }
    // When the item is not found, low is the position that keeps the order. For 6 in [1,5,7,8],
    // mid 1 moves low to 2, mid 2 moves high to 1, and the result is 2.
    index = low;
    return false;
}

template <typename T>
bool TDynArray<T>::FindEqualRange(const T& item, int& first, int& last) const
{
    if (!LocateSorted(item, first))
        return false;
    last = first;
    // LocateSorted finds some equal item, not necessarily the first, so the range is widened both
    // ways while neighbours compare equal.
    while (first > 0 && fCompare(Addr(first - 1), &item) == 0)
        --first;
    while (last + 1 < Count() && fCompare(Addr(last + 1), &item) == 0)
        ++last;
    return true;
}

template <typename T>
int TDynArray<T>::LocateOrInsertSorted(const T& item, bool* wasAdded)
{
    if (wasAdded)
        *wasAdded = false;
    int index;
    // A found position, or -1 for an unsorted array or missing comparer, is returned without
    // inserting.
    if (LocateSorted(item, index) || index < 0)
        return index;
    InsertSorted(index, item);
    if (wasAdded)
        *wasAdded = true;
    return index;
}

template <typename T>
void TDynArray<T>::SortRange(int start, int stop, TDynArraySortCompare compare)
{
    if (!compare)
        compare = fCompare;
    // Only items within the count are sorted.
    start = std::max(start, 0);
    // Both bounds are inclusive indexes, clamped to 0 and Count() - 1.
    stop = std::min(stop, Count() - 1);
    if (start >= stop || !compare)
        return;
    QuickSort(start, stop, [&](int a, int b) { return compare(Addr(a), Addr(b)); },
              [&](int a, int b) { SwapItems(a, b); }, false);
}

template <typename T>
void TDynArray<T>::SortByEvent(const typename TDynArray<T>::TEventDynArraySortCompare& compare, bool reverse)
{
    if (!compare || Count() == 0)
        return;
    QuickSort(0, Count() - 1, [&](int a, int b) { return compare(Addr(a), Addr(b)); },
              [&](int a, int b) { SwapItems(a, b); }, reverse);
}

template <typename T>
void TDynArray<T>::BuildOrderedIndex(std::vector<int32_t>& index, TDynArraySortCompare compare) const
{
    if (!compare)
        compare = fCompare;
    const int n = Count();
    if (!compare || n == 0)
        return;
    // A short index, or one naming items the array no longer holds or naming an
    // item twice, is made anew.
    bool stale = index.size() < size_t(n);
    if (!stale) {
        std::vector<bool> named(size_t(n), false);
        for (int k = 0; k < n && !stale; ++k) {
            const int32_t i = index[size_t(k)];
            // The unsigned cast makes a negative entry fail the range check as well.
            stale = unsigned(i) >= unsigned(n) || named[size_t(i)];
            if (!stale)
                named[size_t(i)] = true;
        }
    }
    if (stale) {
        index.assign(size_t(n), 0);
        for (int i = 0; i < n; ++i)
            index[size_t(i)] = i;
    }
    // The index entries are reordered by comparing the items they name. The items stay where they
    // are.
    QuickSort(0, n - 1,
              [&](int a, int b) { return compare(Addr(index[size_t(a)]), Addr(index[size_t(b)])); },
              [&](int a, int b) { std::swap(index[size_t(a)], index[size_t(b)]); }, false);
}

template <typename T>
void TDynArray<T>::ExtendOrderedIndex(std::vector<int32_t>& index, TDynArraySortCompare compare) const
{
    // The last item is taken to be newly appended. The index grows by NextGrow when it has no slot
    // for it, gets that slot set to the item's position, and is then rebuilt. Entries past Count()
    // are not checked.
    const int n = Count() - 1;
    if (n < 0)
        return;
    if (index.size() <= size_t(n))
        index.resize(size_t(NextGrow(n)));
    index[size_t(n)] = n;
    BuildOrderedIndex(index, compare);
}

} // namespace qul
