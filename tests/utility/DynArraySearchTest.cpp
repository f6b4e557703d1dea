// Searching and sorting of wrapped arrays, and the item comparisons.

#include "utility/DynArray.h"

#include "HangWatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <limits>
#include <numeric>
#include <vector>

using namespace qul;

TEST(DynArraySearch, SortedFindIsBinaryAboveElevenItems)
{
    // Items flagged sorted but out of order: a linear scan finds 5, a binary
    // search cannot.
    for (const int n : {11, 12}) {
        std::vector<int32_t> v(static_cast<size_t>(n));
        std::iota(v.begin(), v.end(), 100);
        // The items run 100, 101, … with the last one replaced by 5, so they are out of order only
        // at the end, where a binary search that sees 100 or more in the middle never looks.
        v[size_t(n - 1)] = 5;
        TDynArray<int32_t> a(v);
        a.SetSorted(true);
        // At 11 items the sorted flag changes nothing and 5 is still found at index 10, so the
        // scan is linear there. At 12 items the flagged search goes left of the middle and answers
        // -1.
        EXPECT_EQ(a.Find(5), n == 11 ? 10 : -1) << n;
        // Clearing the flag brings back the linear scan, which reaches the last slot, n - 1.
        a.SetSorted(false);
        EXPECT_EQ(a.Find(5), n - 1);
    }
}

TEST(DynArraySearch, LocateAndInsertSorted)
{
    std::vector<int32_t> v{10, 20, 30};
    TDynArray<int32_t> a(v);
    int index;
    // The items are in order, but LocateSorted answers false and sets index to -1 until the array
    // is flagged sorted.
    EXPECT_FALSE(a.LocateSorted(20, index));
    EXPECT_EQ(index, -1); // not flagged sorted
    a.SetSorted(true);
    // Each case holds a value, whether it is found, and the expected index. A hit gives the equal
    // item's position. A miss gives the insertion point: 25 falls between 20 at index 1 and 30 at
    // index 2, so 2, and 40 lies past every item, so 3, the count.
    const std::tuple<int32_t, bool, int> cases[] = {{40, false, 3}, {5, false, 0}, {20, true, 1},
                                                    {30, true, 2},  {25, false, 2}, {10, true, 0}};
    for (const auto& [value, found, at] : cases) {
        EXPECT_EQ(a.LocateSorted(value, index), found) << value;
        EXPECT_EQ(index, at) << value;
    }
    bool added = false;
    // The first call inserts 25 at its insertion point 2 and sets added. The second call finds
    // that item at the same index and clears added.
    EXPECT_EQ(a.LocateOrInsertSorted(25, &added), 2);
    EXPECT_TRUE(added);
    EXPECT_EQ(a.LocateOrInsertSorted(25, &added), 2);
    EXPECT_FALSE(added);
    // The insertion is written through to the wrapped vector itself.
    EXPECT_EQ(v, (std::vector<int32_t>{10, 20, 25, 30}));

    std::vector<int32_t> empty;
    TDynArray<int32_t> e(empty);
    // An empty array starts unflagged.
    EXPECT_FALSE(e.Sorted());
    // It still takes the item at index 0, and afterwards it is flagged sorted.
    EXPECT_EQ(e.LocateOrInsertSorted(7, &added), 0);
    EXPECT_TRUE(added);
    EXPECT_TRUE(e.Sorted());

    std::vector<int32_t> dups{1, 2, 2, 2, 3};
    TDynArray<int32_t> d(dups);
    d.SetSorted(true);
    int first, last;
    // first and last bound the run of equal items inclusively: the three 2s sit at indexes 1 to 3.
    ASSERT_TRUE(d.FindEqualRange(2, first, last));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 3);
    EXPECT_FALSE(d.FindEqualRange(4, first, last));
}

TEST(DynArraySearch, SortWithAnotherComparisonStillFlagsSorted)
{
    std::vector<std::string> v{"b", "C", "a", "D"};
    TDynArray<std::string> a(v);
    // The case-folding comparison puts "C" between "b" and "D". Sorting by a comparison other than
    // the default still sets the sorted flag.
    a.Sort(CompareRawUTF8ItemsI);
    EXPECT_EQ(v, (std::vector<std::string>{"a", "b", "C", "D"}));
    EXPECT_TRUE(a.Sorted());
    // The default comparison orders by byte, so the uppercase letters (0x43, 0x44) come before the
    // lowercase ones (0x61, 0x62).
    a.Sort();
    EXPECT_EQ(v, (std::vector<std::string>{"C", "D", "a", "b"}));
    // true reverses the order, giving descending bytes.
    a.SortByEvent([](const void* x, const void* y) { return CompareRawByteString(x, y); }, true);
    EXPECT_EQ(v, (std::vector<std::string>{"b", "a", "D", "C"}));

    // Find, copy, replace, remove, add.
    a.Sort();
    std::string item = "a";
    EXPECT_EQ(a.FindCopy(item), 2);
    // FindOrAdd answers -1 when the item was absent and had to be appended; the count check shows
    // it was added.
    EXPECT_EQ(a.FindOrAdd("e"), -1);
    EXPECT_EQ(a.Count(), 5);
    // FindRemove gives the removed item's former index, and the later Find confirms it is gone.
    EXPECT_EQ(a.FindRemove("C"), 0);
    EXPECT_EQ(a.Count(), 4);
    EXPECT_EQ(a.Find("C"), -1);
}

TEST(DynArraySearch, QuickSortMatchesAReferenceSort)
{
    std::vector<int32_t> v(1000);
    uint32_t seed = 12345;
    for (auto& x : v) {
        // A linear congruential step. seed >> 20 is at most 4095, so the modulo gives 0 to 49, and
        // 1000 items hold about 20 copies of each value.
        seed = seed * 1103515245 + 12345;
        x = int32_t(seed >> 20) % 50; // many equal items
    }
    std::vector<int32_t> expected = v;
    std::sort(expected.begin(), expected.end());
    std::vector<int32_t> original = v;
    TDynArray<int32_t> a(v);
    std::vector<int32_t> index;
    // The index lists item positions in ascending item order. The loop below reads the items
    // through it, so the index alone carries the order.
    a.BuildOrderedIndex(index);
    ASSERT_EQ(index.size(), v.size());
    for (size_t i = 0; i < index.size(); ++i)
        EXPECT_EQ(v[size_t(index[i])], expected[i]);
    // Searching through the ordered index with an explicit comparison finds a value taken from the
    // middle of the sorted copy.
    EXPECT_EQ(a.Find(expected[500], index, CompareInteger) >= 0, true);
    a.Sort();
    EXPECT_EQ(v, expected);
    // Reversed, the sort leaves the items descending, which is checked as ascending when read
    // backwards.
    a.SortByEvent([](const void* x, const void* y) { return CompareInteger(x, y); }, true);
    EXPECT_TRUE(std::is_sorted(v.rbegin(), v.rend()));

    // ExtendOrderedIndex after an add.
    std::vector<int32_t> w{30, 10};
    TDynArray<int32_t> b(w);
    std::vector<int32_t> idx;
    b.BuildOrderedIndex(idx);
    // The item added after the index was built has to be merged in by ExtendOrderedIndex. Only the
    // first three entries are checked.
    b.Add(20);
    b.ExtendOrderedIndex(idx);
    ASSERT_GE(idx.size(), 3u);
    EXPECT_EQ(w[size_t(idx[0])], 10);
    EXPECT_EQ(w[size_t(idx[1])], 20);
    EXPECT_EQ(w[size_t(idx[2])], 30);
}

// Only the sign of a comparison counts: answers of INT_MIN and INT_MAX sort as
// -1 and 1 do, forwards and reversed.
TEST(DynArraySearch, ComparisonsCountByTheirSignOnly)
{
    std::vector<int32_t> v(300);
    uint32_t seed = 777;
    for (auto& x : v) {
        seed = seed * 1103515245 + 12345;
        // seed >> 16 is at most 65535, so the items lie from -500 to 499.
        x = int32_t(seed >> 16) % 1000 - 500;
    }
    std::vector<int32_t> ascending = v;
    std::sort(ascending.begin(), ascending.end());
    const std::vector<int32_t> descending(ascending.rbegin(), ascending.rend());
    // Every answer is pushed to the extreme of its sign. INT_MIN has no positive negation in int,
    // so ordering must not depend on the answer's size.
    const TDynArraySortCompare extreme = [](const void* a, const void* b) {
        const int c = CompareInteger(a, b);
        return c < 0 ? std::numeric_limits<int>::min() : c > 0 ? std::numeric_limits<int>::max() : 0;
    };
    for (const bool reverse : {false, true}) {
        std::vector<int32_t> w = v;
        // The temporary wrapper sorts w in place and is gone by the next line.
        TDynArray<int32_t>(w).SortByEvent(extreme, reverse);
        EXPECT_EQ(w, reverse ? descending : ascending) << reverse;
    }
    std::vector<int32_t> w = v;
    TDynArray<int32_t> a(w);
    std::vector<int32_t> index;
    // The ordered index is built under the same extreme comparison and must match a plain
    // ascending sort.
    a.BuildOrderedIndex(index, extreme);
    ASSERT_EQ(index.size(), w.size());
    for (size_t i = 0; i < index.size(); ++i)
        EXPECT_EQ(w[size_t(index[i])], ascending[i]);
    a.Sort(extreme);
    EXPECT_EQ(w, ascending);
}

// A comparison that contradicts itself leaves the items in some order, but every
// sort stays within the items and ends.
TEST(DynArraySearch, InconsistentComparisonsStayWithinTheItems)
{
    const HangWatch watch("sorting by an inconsistent comparison", std::chrono::seconds(20));
    // The counter is static so the captureless lambda below can reach it. It runs on across every
    // sort, so each call draws a new answer of -1, 0 or 1.
    static uint32_t state = 1;
    // The comparisons say always less, always greater, INT_MIN, and a random answer.
    const TDynArraySortCompare comparisons[] = {
        [](const void*, const void*) { return -1; },
        [](const void*, const void*) { return 1; },
        [](const void*, const void*) { return std::numeric_limits<int>::min(); },
        [](const void*, const void*) {
            state = state * 1103515245 + 12345;
            return int((state >> 16) % 3) - 1;
        },
    };
    for (size_t k = 0; k < std::size(comparisons); ++k) {
        for (const int n : {2, 3, 17, 200}) {
            std::vector<int32_t> v(static_cast<size_t>(n));
            std::iota(v.begin(), v.end(), 0);
            for (const bool reverse : {false, true}) {
                TDynArray<int32_t>(v).SortByEvent(comparisons[k], reverse);
                // Sorting a copy by value and matching it to 0 … n-1 proves the result is a
                // permutation, with no item lost, duplicated or read from outside the array.
                std::vector<int32_t> sorted = v;
                std::sort(sorted.begin(), sorted.end());
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(sorted[size_t(i)], i) << "comparison " << k << ", " << n << " items";
            }
            std::vector<int32_t> index;
            // The index must likewise name each position from 0 to n-1 exactly once.
            TDynArray<int32_t>(v).BuildOrderedIndex(index, comparisons[k]);
            std::sort(index.begin(), index.end());
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(index[size_t(i)], i) << "comparison " << k << ", " << n << " items";
        }
    }
}

TEST(DynArraySearch, RangesStayWithinTheCount)
{
    struct Case {
        int start, stop;
        std::vector<int32_t> expected;
    };
    // Start is raised to 0 and stop is inclusive and cut to count - 1. So -5..1 sorts slots 0 and
    // 1 (5, 3 becomes 3, 5), and 1..10 sorts slots 1 to 3. A start at the count, a start past the
    // stop, or a negative stop sorts nothing.
    const Case cases[] = {
        {0, 10, {1, 2, 3, 5}}, {1, 10, {5, 1, 2, 3}}, {-5, 1, {3, 5, 2, 1}},
        {4, 10, {5, 3, 2, 1}}, {3, 1, {5, 3, 2, 1}},  {-5, -1, {5, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> v{5, 3, 2, 1};
        TDynArray<int32_t> a(v);
        a.SortRange(c.start, c.stop);
        EXPECT_EQ(v, c.expected) << c.start << ".." << c.stop;
    }
    // With an external count the spare slots beyond it are left alone.
    std::vector<int32_t> w;
    int count = 0;
    TDynArray<int32_t> b(w, &count);
    for (const int32_t x : {3, 1, 2})
        b.Add(x);
    // Slot 3 lies past the external count of 3 but inside the reserved capacity. SortRange(0, 10)
    // is cut to slots 0..2 and must not move it.
    w[3] = -1;
    b.SortRange(0, 10);
    EXPECT_EQ(std::vector<int32_t>(w.begin(), w.begin() + 4), (std::vector<int32_t>{1, 2, 3, -1}));

    // An ordered index kept from a longer array names items that are gone: it is
    // made anew, and a search through it finds nothing outside the items.
    std::vector<int32_t> items(20);
    std::iota(items.rbegin(), items.rend(), 0); // 19, 18, ..., 0
    TDynArray<int32_t> c(items);
    std::vector<int32_t> index;
    c.BuildOrderedIndex(index);
    // Value v sits at index 19 - v, so the 15 items kept are 19 down to 5.
    c.SetCount(15); // 19 .. 5 stay
    // The stale index still has 20 entries. The value 2 was at index 17, past the new count, and
    // is not reported.
    EXPECT_EQ(c.Find(2, index, CompareInteger), -1);
    c.BuildOrderedIndex(index);
    EXPECT_EQ(index.size(), 15u);
    // 7 is at 19 - 7 = 12.
    EXPECT_EQ(c.Find(7, index, CompareInteger), 12);
}

TEST(ItemCompare, Family)
{
    const std::u16string e1 = u"\u00e9a", e2 = u"\u00c9a", ab = u"ab", AB = u"AB", abc = u"abc";
    // Case-sensitive UTF-16 order puts 'A' (0x41) before 'a' (0x61).
    EXPECT_LT(CompareUTF16(&AB, &ab), 0);
    EXPECT_EQ(CompareUTF16I(&AB, &ab), 0);
    EXPECT_LT(CompareUTF16(&ab, &abc), 0);
    EXPECT_NE(CompareUTF16I(&e1, &e2), 0); // only a to z fold
    const bool f = false, t = true;
    const uint8_t two = 2;
    EXPECT_LT(CompareBoolean(&f, &t), 0);
    // Any nonzero byte counts as true, so 2 equals true.
    EXPECT_EQ(CompareBoolean(&t, &two), 0);
    const int64_t x[2] = {1, -1}, y[2] = {1, 5}, z[2] = {-1, 0};
    // The results fit ordering by element 0 first, then by element 1, both signed: x and y tie at
    // 1, and then -1 < 5. x beats z because 1 > -1.
    EXPECT_LT(Compare128(x, y), 0);
    EXPECT_GT(Compare128(x, z), 0);
    const TVariant one = TVariant::Integer(1), oneD = TVariant::Double(1.0), s1 = TVariant::UTF8("abc"),
                   s2 = TVariant::UTF8("ABC");
    // An integer and a double of the same value compare equal.
    EXPECT_EQ(CompareVariantItems(&one, &oneD), 0);
    EXPECT_NE(CompareVariantItems(&s1, &s2), 0);
    EXPECT_EQ(CompareVariantItemsI(&s1, &s2), 0);
    EXPECT_EQ(CompareAsTextI(&s1, &s2), 0);
}
