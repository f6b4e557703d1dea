// Sorted word arrays, array routines and the thread-safe text list.

#include "utility/ArrayRoutines.h"
#include "utility/QulException.h"
#include "utility/RawUTF8List.h"

#include "FailingAllocations.h"
#include "UtilityTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace qul;

namespace {

// Values may hold more slots than are in use, so only the first Count of them are compared; the
// slots past Count are left out.
std::vector<std::uint16_t> InUse(const TSortedWordArray& a)
{
    return {a.Values.begin(), a.Values.begin() + a.Count};
}

// An object that counts its destructions.
struct Counted : TObject {
    // Holds a reference to the test's own counter, so the int must outlive every Counted. That is
    // why each test declares its counter before the block where the list lives.
    explicit Counted(int& deaths) : fDeaths(deaths) {}
    // Bumps the shared counter on each destruction. A test reads it to tell whether the list freed
    // an object, handed it back or kept it.
    ~Counted() override { ++fDeaths; }
    int& fDeaths;
};

// Copies the list's texts into a vector of strings, so that a whole list can be checked with one
// EXPECT_EQ.
std::vector<std::string> Texts(const TRawUTF8List& l) { return l.Texts(); }

} // namespace

// ---- Array routines --------------------------------------------------------------

TEST(SortedWordArray, InsertKeepsOrderAndRefusesDuplicates)
{
    TSortedWordArray a;
    for (std::uint16_t v : {1, 7, 3})
        a.Insert(v);
    EXPECT_EQ(InUse(a), (std::vector<std::uint16_t>{1, 3, 7}));
    // With 1, 3 and 7 in place, 5 sorts between 3 and 7. Insert therefore returns 2, the slot the
    // value now takes.
    EXPECT_EQ(a.Insert(5), 2);
    EXPECT_EQ(InUse(a), (std::vector<std::uint16_t>{1, 3, 5, 7}));
    // The value 3 is already present, so Insert gives a negative result and the array stays
    // unchanged.
    EXPECT_LT(a.Insert(3), 0);
    EXPECT_EQ(InUse(a), (std::vector<std::uint16_t>{1, 3, 5, 7}));
    EXPECT_EQ(a.IndexOf(5), 2);
    EXPECT_EQ(a.IndexOf(4), -1);
    // Many values in random order come out sorted and searchable.
    std::mt19937 gen(3);
    const std::vector<std::uint16_t> start = InUse(a);
    std::set<std::uint16_t> reference(start.begin(), start.end());
    // The std::set is the reference. The 3000 random values, cut to 16 bits by the cast, bring
    // many repeats, so the refusal of duplicates is checked again and again.
    for (int i = 0; i < 3000; ++i) {
        const auto v = static_cast<std::uint16_t>(gen());
        const bool fresh = reference.insert(v).second;
        // Insert must succeed exactly when the set also took the value as new.
        EXPECT_EQ(a.Insert(v) >= 0, fresh);
    }
    EXPECT_EQ(InUse(a), std::vector<std::uint16_t>(reference.begin(), reference.end()));
    // IndexOf of each stored value must lead back to that same value in Values.
    for (std::uint16_t v : reference)
        ASSERT_EQ(a.Values[static_cast<std::size_t>(a.IndexOf(v))], v);
}

TEST(SortedWordArray, LocateOnAnEmptyRangeAndGrowth)
{
    // No data and a last position of -1: the insertion point is 0.
    EXPECT_EQ(FastLocateWordSorted(nullptr, -1, 9), 0);
    // Pairs of current size and grown size. 0 grows to 4, 100 grows by 16, 200 grows by 50 (a
    // quarter), and 0x800000 grows by 0x100000 (an eighth).
    const std::pair<std::ptrdiff_t, std::ptrdiff_t> grow[] = {{0, 4}, {100, 116}, {200, 250},
                                                               {0x800000, 0x900000}};
    for (const auto& [from, to] : grow)
        EXPECT_EQ(NextGrow(from), to) << from;
}

TEST(ArrayRoutines, SearchesByItemSize)
{
    // A 12-byte item, compared as a whole block. Only {1,2,4} at index 1 matches. {1,2,5} differs
    // in the last field alone and gives -1.
    struct Item12 {
        std::uint32_t a, b, c;
    };
    const Item12 items[] = {{1, 2, 3}, {1, 2, 4}, {9, 9, 9}};
    const Item12 wanted{1, 2, 4};
    EXPECT_EQ(AnyScanIndex(items, &wanted, 3, sizeof(Item12)), 1);
    const Item12 absent{1, 2, 5};
    EXPECT_EQ(AnyScanIndex(items, &absent, 3, sizeof(Item12)), -1);
    const std::uint8_t three[] = {1, 2, 3, 4, 5, 6};
    // With 3-byte items the array reads as {1,2,3} and {4,5,6}. The sought item is three+3, that
    // is {4,5,6}, found at index 1.
    EXPECT_EQ(AnyScanIndex(three, three + 3, 2, 3), 1);
    const std::int64_t wide[] = {5, -1, 1LL << 40};
    // 1<<40 does not fit in 32 bits, so the search must compare all 64 bits to find index 2.
    EXPECT_EQ(Int64ScanIndex(wide, 3, 1LL << 40), 2);
    int x = 0, y = 0;
    const void* ptrs[] = {&x, &y};
    EXPECT_EQ(PtrArrayIndexOf(ptrs, &y, 2), 1);
    EXPECT_FALSE(PtrArrayContains(ptrs, nullptr, 2));
    const std::vector<RawUTF8> texts = {"Alpha", "beta", ""};
    // The last argument sets case sensitivity. Without it "ALPHA" matches "Alpha" at index 0; with
    // it there is no match. An empty text is found like any other, at index 2.
    EXPECT_EQ(FindRawUTF8(texts, 3, "ALPHA", false), 0);
    EXPECT_EQ(FindRawUTF8(texts, 3, "ALPHA", true), -1);
    EXPECT_EQ(FindRawUTF8(texts, 3, "", true), 2);
    const char* sorted[] = {"apple", "banana", "cherry"};
    EXPECT_EQ(FindTextSorted(sorted, 2, "banana"), 1);
    // The sought text has "banana" as its prefix, but it is not the same text, so the result is
    // -1.
    EXPECT_EQ(FindTextSorted(sorted, 2, "bananas"), -1);
}

TEST(ArrayRoutines, ComparisonsAndSorting)
{
    const std::string ab = "ab", abc = "abc", abd = "abd", empty;
    // Bytes are compared in order, and a shorter text that is a prefix sorts first. So "ab" sorts
    // before "abc", and the empty text before both.
    EXPECT_LT(CompareRawByteString(&abc, &abd), 0);
    EXPECT_LT(CompareRawByteString(&ab, &abc), 0);
    EXPECT_LT(CompareRawByteString(&empty, &ab), 0);
    EXPECT_EQ(CompareRawByteString(&abc, &abc), 0);
    const std::int64_t big = 1LL << 40, neg = -5;
    // The signed 64-bit comparison puts 2^40 above -5.
    EXPECT_GT(CompareInt64(&big, &neg), 0);
    const std::uint64_t ubig = ~0ULL, one = 1;
    // The unsigned 64-bit comparison puts all-ones above 1. Read as signed, all-ones would be -1.
    EXPECT_GT(CompareQWord(&ubig, &one), 0);
    const std::uint32_t high = 0x80000000u, low = 1;
    const std::int32_t sneg = -1, spos = 1;
    // 0x80000000 would be negative as an int32, so this checks that CompareCardinal compares
    // unsigned. CompareInteger, on the next line, stays signed.
    EXPECT_GT(CompareCardinal(&high, &low), 0);
    EXPECT_LT(CompareInteger(&sneg, &spos), 0);
    const double nan = std::nan(""), two = 2;
    // NaN is neither less nor greater than 2, so the comparison reports 0.
    EXPECT_EQ(CompareDouble(&nan, &two), 0);
    const char* upper = "ABC";
    const char* lower = "abc";
    // The arguments are pointers to the C-string pointers. ASCII case is ignored, so "ABC" equals
    // "abc".
    EXPECT_EQ(CompareRawUTF8I(&upper, &lower), 0);

    std::vector<RawUTF8> words = {"pear", "apple", "fig", "banana", "apple", "cherry"};
    std::vector<std::int32_t> order(words.size());
    // order starts as 0..5, the original index of each word. The sort moves it in step with the
    // words.
    FillIncreasing(order.data(), 0, order.size());
    const std::vector<RawUTF8> original = words;
    SortRawUTF8Array(words, static_cast<std::ptrdiff_t>(words.size()), order.data());
    EXPECT_EQ(words, (std::vector<RawUTF8>{"apple", "apple", "banana", "cherry", "fig", "pear"}));
    for (std::size_t i = 0; i < words.size(); ++i)
        EXPECT_EQ(original[static_cast<std::size_t>(order[i])], words[i]) << "parallel array moved along";
}

// A comparison that contradicts itself leaves the texts in some order, but the
// sort stays within them and moves the parallel array along.
TEST(ArrayRoutines, TextSortByAnInconsistentComparison)
{
    // A comparison that always says less, one that always says greater, and one where texts of the
    // same size parity are each less than the other. None of them is a consistent order.
    const TTextCompareFn comparisons[] = {
        [](std::string_view, std::string_view) { return -1; },
        [](std::string_view, std::string_view) { return 1; },
        [](std::string_view a, std::string_view b) { return a.size() % 2 == b.size() % 2 ? -1 : 1; },
    };
    for (std::size_t k = 0; k < std::size(comparisons); ++k) {
        for (const int n : {2, 3, 40}) {
            std::vector<RawUTF8> texts;
            for (int i = 0; i < n; ++i)
                texts.push_back(std::string(static_cast<std::size_t>(i + 1), 'x'));
            std::vector<std::int32_t> order(texts.size());
            FillIncreasing(order.data(), 0, order.size());
            SortRawUTF8Array(texts, n, order.data(), comparisons[k]);
            // Whatever order the sort chose, each text must still sit beside its own index: size
            // == order + 1.
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(texts[static_cast<std::size_t>(i)].size(),
                          std::size_t(order[static_cast<std::size_t>(i)] + 1))
                    << "comparison " << k << ", " << n << " texts";
        }
    }
}

TEST(ArrayRoutines, MovesSwapsAndCounters)
{
    std::string buf = "0123456789ABCDEFG";
    std::string expected = buf;
    const std::string copy = expected.substr(0, 10);
    // The expected result copies the first ten bytes before writing them, as an overlapping move
    // must: "0120123456789DEFG".
    expected.replace(3, 10, copy);
    // Source and target overlap by seven bytes, so a plain forward copy would read bytes it had
    // already overwritten.
    BlockMove(buf.data(), buf.data() + 3, 10);
    EXPECT_EQ(buf, expected);
    // After the move, byte 4 holds '1', so filling four bytes gives "zzzz1".
    BlockFill(buf.data(), 4, 'z');
    EXPECT_EQ(buf.substr(0, 5), "zzzz1");
    std::string a = "aaaa-", b = "bbbb+";
    ExchangeBytes(a.data(), b.data(), 5);
    EXPECT_EQ(a + b, "bbbb+aaaa-");
    EXPECT_EQ(ReverseBytes32(0x11223344u), 0x44332211u);
    std::int32_t counter = 1;
    // The atomic helpers return the new value: 1 goes to 2, then back to 1. The decrement to 0
    // then reports true.
    EXPECT_EQ(AtomicInc32(counter), 2);
    EXPECT_EQ(AtomicDec32(counter), 1);
    EXPECT_TRUE(AtomicDecrementIsZero(counter));
    std::vector<std::int32_t> ints;
    EXPECT_TRUE(AppendInteger(ints, 4, true));
    // With the flag set, a second 4 is refused and false comes back.
    EXPECT_FALSE(AppendInteger(ints, 4, true));
    std::vector<RawUTF8> texts;
    EXPECT_TRUE(AppendRawUTF8(texts, "Font", true, false));
    // With these flags "FONT" counts as the same as "Font" and is not appended.
    EXPECT_FALSE(AppendRawUTF8(texts, "FONT", true, false));
    EXPECT_TRUE(MemEquals("abcdefghij", "abcdefghij", 10));
    EXPECT_FALSE(MemEquals("abcdefghij", "abcdefghiJ", 10));
}

TEST(ArrayRoutines, EmptyBlocksAndWrappingCounters)
{
    const char text[] = "abc";
    // A zero-length comparison is equal even when one side is null.
    EXPECT_TRUE(MemEquals(text, nullptr, 0));
    EXPECT_TRUE(MemEquals(nullptr, text, 0));

    std::int32_t values[3] = {};
    // Starting at INT32_MAX-1, the third value wraps round to INT32_MIN.
    FillIncreasing(values, INT32_MAX - 1, 3);
    EXPECT_EQ(values[1], INT32_MAX);
    EXPECT_EQ(values[2], INT32_MIN);

    std::int32_t counter = INT32_MAX;
    // Incrementing INT32_MAX wraps round to INT32_MIN. Both the return value and the counter show
    // it, and the decrement wraps back.
    EXPECT_EQ(AtomicInc32(counter), INT32_MIN);
    EXPECT_EQ(counter, INT32_MIN);
    EXPECT_EQ(AtomicDec32(counter), INT32_MAX);
    EXPECT_EQ(counter, INT32_MAX);
}

// ---- TRawUTF8List ----------------------------------------------------------------

TEST(RawUTF8List, CaseInsensitiveNoDuplicateList)
{
    // With these flags the list refuses duplicates and compares texts without regard to ASCII
    // case.
    TRawUTF8List list(false, true, false);
    EXPECT_EQ(list.Add("Font"), 0);
    // A duplicate is refused by returning -1, not by an exception.
    EXPECT_EQ(list.Add("FONT"), -1);
    EXPECT_EQ(list.Add("Größe"), 1);
    EXPECT_EQ(list.IndexOf("font"), 0);
    // Only ASCII letters fold. "ß" is never expanded to "SS", and "ö" differs from "Ö", so only
    // "GRößE" matches "Größe".
    EXPECT_EQ(list.IndexOf("GRÖSSE"), -1);
    EXPECT_EQ(list.IndexOf("GRößE"), 1);
    EXPECT_EQ(list.IndexOf("GRÖßE"), -1) << "only ASCII letters fold";
    EXPECT_EQ(list.Add("Café"), 2);
    // "É" and "é" differ outside ASCII, so "CAFÉ" is a new entry. "CAFé", however, differs from
    // "Café" only in ASCII letters and is a duplicate.
    EXPECT_EQ(list.Add("CAFÉ"), 3);
    EXPECT_EQ(list.Add("CAFé"), -1);
    // Both café entries go, leaving "Font" and "Größe" for the checks that follow.
    list.Delete("CAFÉ");
    list.Delete("Café");
    // With the second argument true, a duplicate raises an exception. The message quotes the text
    // as the caller gave it.
    EXPECT_THROW(list.Add("fonT", true), EQulException);
    try {
        list.Add("fonT", true);
    } catch (const EQulException& e) {
        EXPECT_STREQ(e.what(), "TRawUTF8List.Add duplicate [fonT]");
    }
    list.SetCaseSensitive(true);
    EXPECT_EQ(list.IndexOf("font"), -1);
    // Now case-sensitive, "font" is new and lands at index 2, after "Font" and "Größe".
    EXPECT_EQ(list.Add("font"), 2);
    // Delete by text returns the index it removed. The later entries then shift down by one.
    EXPECT_EQ(list.Delete("Font"), 0);
    EXPECT_EQ(list.IndexOf("font"), 1) << "the index follows the deletion";
    EXPECT_EQ(list.GetObjectFrom("absent"), nullptr);
}

TEST(RawUTF8List, NameValueAccess)
{
    TRawUTF8List list;
    // Five entries separated by CRLF: two names differ only in case, one value holds '=', and one
    // line has no '=' at all.
    list.SetText("KEY=1\r\nkey=2\r\nKeys=3\r\nkey=val=x\r\nnovalue");
    // Name lookup here ignores ASCII case and the first match wins, so "Key" finds "KEY=1". "Keys"
    // does not match "key=..." because the name must end at the '='.
    EXPECT_EQ(list.IndexOfName("Key"), 0);
    EXPECT_EQ(list.GetValue("Keys"), "3");
    // The split happens at the first '=', so "key=val=x" has the name "key" and the value "val=x".
    EXPECT_EQ(list.GetName(3), "key");
    EXPECT_EQ(list.GetValueAt(3), "val=x");
    // A line without '=' has an empty name and an empty value. An index out of range reads as an
    // empty text.
    EXPECT_EQ(list.GetName(4), "");
    EXPECT_EQ(list.GetValueAt(4), "");
    EXPECT_EQ(list.Get(99), "");
    // "keys" matches "Keys=3" at index 2. The entry is rewritten with the name as given: "keys=4".
    list.SetValue("keys", "4");
    EXPECT_EQ(list.Get(2), "keys=4");
    // An unknown name is appended as a new entry, here at index 5.
    list.SetValue("new", "5");
    EXPECT_EQ(list.Get(5), "new=5");
    RawUTF8 value;
    // With the last argument true, the value is read out and the entry removed. So the count drops
    // from 6 to 5, and the second call finds nothing.
    EXPECT_TRUE(list.UpdateValue("NEW", value, true));
    EXPECT_EQ(value, "5");
    EXPECT_EQ(list.Count(), 5);
    EXPECT_FALSE(list.UpdateValue("NEW", value, false));
    // The first entry whose name matches is deleted and its index returned. "key=2" then moves to
    // index 0.
    EXPECT_EQ(list.DeleteFromName("KEY"), 0);
    EXPECT_EQ(list.Get(0), "key=2");
}

TEST(RawUTF8List, SetTextWithSeparators)
{
    struct Case {
        std::string text, delimiter;
        std::vector<std::string> pieces;
    };
    // Empty pieces between delimiters are kept, but a trailing delimiter adds none. An empty text,
    // or an empty delimiter, yields no entries at all.
    const Case cases[] = {{"a,,b", ",", {"a", "", "b"}},
                          {"a,b,", ",", {"a", "b"}},
                          {"one<>two<>three", "<>", {"one", "two", "three"}},
                          {"", ",", {}},
                          {"abc", "", {}},
                          {"x\r\ny", "\r\n", {"x", "y"}}};
    for (const Case& c : cases) {
        TRawUTF8List list;
        list.Add("old");
        // The list already holds "old", so each case also checks that SetText replaces the entries
        // rather than adding to them.
        list.SetText(c.text, c.delimiter);
        EXPECT_EQ(Texts(list), c.pieces) << c.text;
    }
    TRawUTF8List unique(false, true, true);
    // On a no-duplicate list the second "a" is dropped while the text is split.
    unique.SetText("a,b,a,c", ",");
    EXPECT_EQ(Texts(unique), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(unique.GetText(";"), "a;b;c");
}

TEST(RawUTF8List, OwnedObjectsAreFreedOnceAndPoppedOnesAreHandedOver)
{
    int deaths = 0;
    {
        // With these flags the list owns its objects and frees any that leave it, unless they are
        // handed back.
        TRawUTF8List list(true, false, true);
        for (int i = 0; i < 5; ++i)
            list.AddObject("o" + std::to_string(i), new Counted(deaths));
        // Cutting capacity to 2 drops three entries, and the objects of all three are freed.
        list.SetCapacity(2);
        EXPECT_EQ(deaths, 3) << "entries 2, 3 and 4 freed";
        RawUTF8 text;
        TObject* popped = nullptr;
        // With a place to put it, the object is handed over alive. The caller must then delete it,
        // as the next lines do.
        ASSERT_TRUE(list.PopFirst(text, &popped));
        EXPECT_EQ(text, "o0");
        EXPECT_EQ(deaths, 3) << "the popped object is alive";
        delete popped;
        EXPECT_EQ(deaths, 4);
        // Without that place, PopLast frees the object: the count reaches 5 and the list is empty.
        ASSERT_TRUE(list.PopLast(text));
        EXPECT_EQ(deaths, 5) << "not asked for: freed";
        EXPECT_FALSE(list.PopFirst(text));
        Counted* replaced = new Counted(deaths);
        list.AddObject("p", replaced);
        // PutObject hands the displaced object back unfreed. The final count of 7 is 5, plus
        // replaced deleted by the test, plus the new object freed with the list.
        list.PutObject(0, new Counted(deaths));
        EXPECT_EQ(deaths, 5) << "the replaced object goes back to the caller";
        EXPECT_EQ(list.IndexOfObject(replaced), -1);
        delete replaced;
    }
    EXPECT_EQ(deaths, 7);
}

TEST(RawUTF8List, OwnedObjectsSwapPlaces)
{
    int deaths = 0;
    {
        TRawUTF8List list(true, false, true);
        Counted* a = new Counted(deaths);
        Counted* b = new Counted(deaths);
        list.AddObject("a", a);
        list.AddObject("b", b);
        // b moves from entry 1 to entry 0, and a, displaced, goes back to the caller unfreed. The
        // next line puts a on entry 1, and the list again owns both objects.
        list.PutObject(0, b);
        list.PutObject(1, a);
        EXPECT_EQ(deaths, 0);
        EXPECT_EQ(list.GetObject(0), b);
        EXPECT_EQ(list.GetObject(1), a);
    }
    EXPECT_EQ(deaths, 2) << "each freed once, by the list";
}

TEST(RawUTF8List, SetFromKeepsTheObjectsItStillHolds)
{
    int deaths = 0;
    {
        TRawUTF8List list(true, false, true);
        Counted* a = new Counted(deaths);
        Counted* b = new Counted(deaths);
        list.AddObject("a", a);
        list.AddObject("b", b);
        list.AddObject("c", new Counted(deaths));
        // b and a stay with the list under their new texts. Only c's object is no longer held, so
        // it alone is freed.
        list.SetFrom({"y", "x"}, {b, a});
        EXPECT_EQ(deaths, 1) << "only the object of c left the list";
        EXPECT_EQ(Texts(list), (std::vector<std::string>{"y", "x"}));
        EXPECT_EQ(list.GetObject(0), b);
        EXPECT_EQ(list.GetObject(1), a);
    }
    EXPECT_EQ(deaths, 3);
}

// A list that owns its objects holds each one once: added again under its own
// text on a no-duplicate list it keeps its entry; under another text, or twice
// in a new set of entries, it is refused and the list stays as it was; put on
// another entry, it leaves the entry that held it.
TEST(RawUTF8List, AnOwnedObjectIsHeldOnce)
{
    for (const bool noDuplicate : {false, true}) {
        SCOPED_TRACE(noDuplicate ? "no duplicates" : "duplicates allowed");
        int deaths = 0;
        {
            TRawUTF8List list(true, noDuplicate, true);
            Counted* a = new Counted(deaths);
            ASSERT_EQ(list.AddObject("a", a), 0);
            if (noDuplicate) {
                // On a no-duplicate list the same text with the same object returns the existing
                // entry, 0. AddObjectUnique leaves the given pointer on that object.
                EXPECT_EQ(list.AddObject("a", a), 0);
                TObject* given = a;
                list.AddObjectUnique("a", &given);
                EXPECT_EQ(given, a);
            }
            // An owned object under a second text, or given twice to SetFrom, raises an exception.
            // The list keeps its single entry "a".
            EXPECT_THROW(list.AddObject("b", a), EQulException);
            EXPECT_THROW(list.SetFrom({"x", "y"}, {a, a}), EQulException);
            EXPECT_EQ(Texts(list), std::vector<std::string>{"a"});
            EXPECT_EQ(list.GetObject(0), a);
            // Put on another entry, it moves there.
            list.Add("b");
            // Putting a on entry 1 takes it off entry 0, which is left with no object. Nothing is
            // freed.
            list.PutObject(1, a);
            EXPECT_EQ(list.GetObject(0), nullptr);
            EXPECT_EQ(list.GetObject(1), a);
            EXPECT_EQ(deaths, 0);
        }
        EXPECT_EQ(deaths, 1) << "freed once, by the list";
    }
    // A list that does not own its objects may hold one under several texts.
    int deaths = 0;
    // shared lives on the stack, so only a list that does not own its objects may hold it, under
    // as many entries as it likes.
    Counted shared(deaths);
    TRawUTF8List borrowed(false, false, true);
    borrowed.AddObject("a", &shared);
    EXPECT_EQ(borrowed.AddObject("b", &shared), 1);
    borrowed.PutObject(1, &shared);
    borrowed.Add("c");
    borrowed.PutObject(2, &shared);
    EXPECT_EQ(borrowed.GetObject(0), &shared);
    EXPECT_EQ(borrowed.GetObject(2), &shared);
}

TEST(RawUTF8List, AListAddedToItself)
{
    struct Case {
        bool owned, noDuplicate;
        std::vector<std::string> texts;
        bool objectsCopied;
    };
    // Adding a list to itself. Without ownership, texts and objects double. With ownership, the
    // copies get no objects. With no duplicates, nothing is added.
    const Case cases[] = {
        {false, false, {"a", "b", "a", "b"}, true},
        {true, false, {"a", "b", "a", "b"}, false},  // an object is owned once
        {false, true, {"a", "b"}, false},
    };
    for (const Case& c : cases) {
        int deaths = 0;
        Counted first(deaths), second(deaths);
        {
            TRawUTF8List list(c.owned, c.noDuplicate, true);
            list.AddObject("a", c.owned ? new Counted(deaths) : &first);
            list.AddObject("b", c.owned ? new Counted(deaths) : &second);
            int events = 0;
            list.OnChange = [&events](TRawUTF8List&) { ++events; };
            // The self-add counts as one change when it adds entries, and as none when every text
            // is refused.
            list.AddRawUTF8List(&list);
            EXPECT_EQ(Texts(list), c.texts) << c.owned << c.noDuplicate;
            EXPECT_EQ(events, c.noDuplicate ? 0 : 1);
            for (std::ptrdiff_t i = 2; i < list.Count(); ++i)
                EXPECT_EQ(list.GetObject(i), c.objectsCopied ? list.GetObject(i - 2) : nullptr) << i;
        }
        // first and second are destroyed after this check, so the count only sees the objects the
        // list owned.
        EXPECT_EQ(deaths, c.owned ? 2 : 0);
    }
}

// Entries taken from another list: an object keeps one owner. From an owning
// list, an owning list takes the texts without the objects; from a list that
// does not own them, it takes them over, or (an object given twice, or held by
// another of its entries) refuses the whole list and stays as it was.
TEST(RawUTF8List, EntriesTakenFromAnotherList)
{
    // An owning target from an owning source takes the texts alone. In every other pairing the
    // copied entries carry the same objects.
    const struct {
        bool targetOwns, sourceOwns;
        bool objectsTaken;
    } cases[] = {
        {true, true, false},
        {true, false, true},
        {false, true, true},
        {false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.targetOwns ? "owning" : "borrowing") + " list from a " +
                     (c.sourceOwns ? "owning" : "borrowing") + " one");
        int deaths = 0;
        auto* x = new Counted(deaths);
        auto* y = new Counted(deaths);
        {
            auto source = std::make_unique<TRawUTF8List>(c.sourceOwns, false, true);
            source->AddObject("x", x);
            source->AddObject("y", y);
            TRawUTF8List target(c.targetOwns, false, true);
            target.Add("t");
            target.AddRawUTF8List(source.get());
            EXPECT_EQ(Texts(target), (std::vector<std::string>{"t", "x", "y"}));
            EXPECT_EQ(target.GetObject(1), c.objectsTaken ? x : nullptr);
            EXPECT_EQ(target.GetObject(2), c.objectsTaken ? y : nullptr);
            source.reset();
            // Dropping the source frees x and y only if the source owned them.
            EXPECT_EQ(deaths, c.sourceOwns ? 2 : 0);
        }
        EXPECT_EQ(deaths, c.sourceOwns || c.targetOwns ? 2 : 0) << "each object freed once at most";
        // When neither list owned them, the test must delete x and y itself.
        if (!c.sourceOwns && !c.targetOwns) {
            delete x;
            delete y;
        }
    }

    int deaths = 0;
    Counted held(deaths);
    auto* z = new Counted(deaths);
    TRawUTF8List owner(true, false, true);
    owner.AddObject("z", z);
    // Either held is given twice, or z is given, which owner already holds. Both lists are refused
    // whole and owner is left unchanged.
    for (const std::vector<TObject*>& objects :
         {std::vector<TObject*>{&held, &held}, std::vector<TObject*>{nullptr, z}}) {
        TRawUTF8List borrowed(false, false, true);
        borrowed.AddObject("p", objects[0]);
        borrowed.AddObject("q", objects[1]);
        EXPECT_THROW(owner.AddRawUTF8List(&borrowed), EQulException);
        EXPECT_EQ(Texts(owner), std::vector<std::string>{"z"});
        EXPECT_EQ(owner.GetObject(0), z);
    }
    EXPECT_EQ(deaths, 0);
}

// Every allocation of an add failing in turn: a failed add leaves the list as it
// was, and the object with the caller.
TEST(RawUTF8List, TextsTakenFromTheListItself)
{
    // Short texts live inside the string object, which a growing list moves.
    TRawUTF8List unique(false, true, false);
    unique.Add("abcdef");
    // As in the later tests, a lookup first, so that the hash index exists before the add.
    unique.IndexOf("x");
    // The view points into the list's own text. The stored "abc" shows the add read it before
    // anything moved.
    EXPECT_EQ(unique.Add(std::string_view(unique.Texts()[0]).substr(0, 3)), 1);
    EXPECT_EQ(unique.IndexOf("ABC"), 1);
    EXPECT_EQ(Texts(unique), (std::vector<std::string>{"abcdef", "abc"}));

    TRawUTF8List list;
    list.Add("a,b,c" + std::string(40, 'x'));
    // SetText is handed a reference to the very text it replaces. The 40 'x' keep that text out of
    // the string object itself.
    list.SetText(list.Texts()[0], ",");
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "b", "c" + std::string(40, 'x')}));
}

TEST(RawUTF8List, AFailedSetTextKeepsTheOldList)
{
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "piece" + std::to_string(i) + std::string(30, 'p') + "\r\n";
    bool done = false;
    // Each pass makes a later allocation fail, until a pass completes without bad_alloc. The bound
    // of 400 keeps the loop finite.
    for (long n = 1; !done && n < 400; ++n) {
        int deaths = 0;
        TRawUTF8List list(true, true, false);
        list.AddObject("old one", new Counted(deaths));
        list.AddObject("old two", new Counted(deaths));
        bool failed = false;
        {
            utiltest::TFailingAllocation failure(n);
            try {
                list.SetText(text, "\r\n");
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        }
        if (!failed) {
            done = true;
            EXPECT_EQ(list.Count(), 20);
            // On success the two old objects are freed, and the upper-case lookup finds piece 19
            // because the list ignores case.
            EXPECT_EQ(list.IndexOf("PIECE19" + std::string(30, 'p')), 19);
            EXPECT_EQ(deaths, 2);
        } else {
            // A failed SetText leaves the old texts, their index and their objects exactly as they
            // were.
            EXPECT_EQ(Texts(list), (std::vector<std::string>{"old one", "old two"})) << n;
            EXPECT_EQ(list.IndexOf("OLD TWO"), 1) << n;
            EXPECT_EQ(deaths, 0) << n;
        }
    }
    EXPECT_TRUE(done);
}

TEST(RawUTF8List, AFailedAddLeavesNoTrace)
{
    const std::string text(40, 'N');
    bool added = false;
    for (long n = 1; !added && n < 50; ++n) {
        int deaths = 0;
        TRawUTF8List list(true, true, false);
        for (int i = 0; i < 7; ++i)
            list.AddObject("name" + std::to_string(i) + std::string(30, 'x'), new Counted(deaths));
        // The list must have built its hash index before the failing add, so the failure has the
        // index to keep right too.
        ASSERT_EQ(list.IndexOf("name0" + std::string(30, 'X')), 0) << "the hash index is built";
        auto* object = new Counted(deaths);
        std::ptrdiff_t index = -2;
        bool failed = false;
        {
            utiltest::TFailingAllocation failure(n);
            try {
                index = list.AddObject(text, object);
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        }
        if (!failed) {
            added = true;
            EXPECT_EQ(index, 7);
            EXPECT_EQ(list.GetObject(7), object);
        } else {
            // After a failure the object is still the caller's to delete, and the index neither
            // finds the text nor blocks it. The text adds at 7 once, and is then refused as a
            // duplicate.
            EXPECT_EQ(list.Count(), 7) << n;
            EXPECT_EQ(list.IndexOf(text), -1) << n;
            EXPECT_EQ(list.IndexOfObject(object), -1) << n;
            delete object;
            EXPECT_EQ(list.Add(text), 7) << n;
            EXPECT_EQ(list.Add(text), -1) << n << ": no duplicate";
            EXPECT_EQ(list.IndexOf(text), 7) << n;
        }
    }
    EXPECT_TRUE(added);
}

TEST(RawUTF8List, NoDuplicateListHandsBackTheExistingObject)
{
    int deaths = 0;
    TRawUTF8List list(true, true, false);
    Counted* first = new Counted(deaths);
    list.AddObject("Helvetica", first);
    TObject* candidate = new Counted(deaths);
    // The existing entry matches without regard to case. The pointer is switched to first, and the
    // candidate is freed, which makes deaths 1.
    list.AddObjectUnique("HELVETICA", &candidate);
    EXPECT_EQ(candidate, first);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(list.AddObject("helvetica", first), 0) << "the same object: nothing changes";
}

TEST(RawUTF8List, PutKeepsTheHashIndexCurrent)
{
    TRawUTF8List list(false, true, true);
    list.Add("alpha");
    list.Add("beta");
    // Put rewrites the text and the index with it, so "gamma" is found and "alpha" is free to be
    // added again.
    EXPECT_TRUE(list.Put(0, "gamma"));
    EXPECT_EQ(list.IndexOf("gamma"), 0);
    EXPECT_EQ(list.IndexOf("alpha"), -1);
    EXPECT_EQ(list.Add("alpha"), 2);
    // Put returns false both for a text another entry holds and for an index past the end.
    EXPECT_FALSE(list.Put(1, "gamma")) << "would duplicate entry 0";
    EXPECT_FALSE(list.Put(7, "x"));
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"gamma", "beta", "alpha"}));
}

// Every allocation of a Put failing in turn on a no-duplicate list: the entry
// keeps its text and the index still knows it, so no duplicate gets in.
TEST(RawUTF8List, AFailedPutKeepsTheOldText)
{
    const auto text = [](int i) { return "entry" + std::to_string(i) + std::string(30, 'x'); };
    const std::string old = text(1), replacement = text(9);
    long n = 1;
    // The loop runs until a Put succeeds. Checking that n ends above 1 proves at least one pass
    // really failed.
    for (;; ++n) {
        TRawUTF8List list(false, true, false);
        for (int i = 0; i < 5; ++i)
            list.Add(text(i));
        ASSERT_EQ(list.IndexOf(old), 1) << "the hash index is built";
        bool put = false, failed = false;
        {
            utiltest::TFailingAllocation failure(n);
            try {
                put = list.Put(1, replacement);
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        }
        if (!failed) {
            EXPECT_TRUE(put);
            EXPECT_EQ(list.IndexOf(replacement), 1);
            EXPECT_EQ(list.Add(old), 5);
            break;
        }
        EXPECT_EQ(list.Get(1), old) << n;
        EXPECT_EQ(list.IndexOf(old), 1) << n;
        EXPECT_EQ(list.IndexOf(replacement), -1) << n;
        // After a failed Put the index still holds the old text, so adding it again is refused,
        // while the replacement adds normally.
        EXPECT_EQ(list.Add(old), -1) << n << ": no duplicate";
        EXPECT_EQ(list.Add(replacement), 5) << n;
    }
    EXPECT_GT(n, 1);
}

TEST(RawUTF8List, NestedBatchesGiveOneChangeEvent)
{
    TRawUTF8List list;
    int events = 0;
    list.OnChange = [&events](TRawUTF8List&) { ++events; };
    // Updates nest. Only the outermost EndUpdate fires OnChange, once for all three changes.
    list.BeginUpdate();
    list.Add("a");
    list.BeginUpdate();
    list.Add("b");
    list.EndUpdate();
    list.Delete(0);
    EXPECT_EQ(events, 0);
    list.EndUpdate();
    EXPECT_EQ(events, 1);
    // The extra EndUpdate is ignored, so the next Add fires an event at once.
    list.EndUpdate();  // unbalanced: ignored
    list.Add("c");
    EXPECT_EQ(events, 2);
    list.OnChange = [](TRawUTF8List&) { throw std::runtime_error("handler fault"); };
    // An exception from the handler does not reach the caller of Add.
    EXPECT_NO_THROW(list.Add("d"));
}

// A change handler may reset or replace OnChange while it runs; what it holds
// stays usable to its end.
TEST(RawUTF8List, AChangeHandlerThatResetsItself)
{
    const std::string held(200, 'z'); // too long to live inside the handler
    int later = 0;
    const struct {
        const char* name;
        TRawUTF8List::TNotifyEvent next;
        int laterEvents;
    } cases[] = {
        {"reset", nullptr, 0},
        {"replaced", [&later](TRawUTF8List&) { ++later; }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        later = 0;
        TRawUTF8List list;
        std::string seen;
        // The handler overwrites OnChange, which destroys the closure that is running. The
        // 200-byte copy it reads afterwards must still be intact.
        list.OnChange = [held, &seen, next = c.next](TRawUTF8List& l) {
            l.OnChange = next;
            seen = held;
        };
        list.Add("a");
        EXPECT_EQ(seen, held);
        list.Add("b");
        EXPECT_EQ(later, c.laterEvents);
    }
}

TEST(RawUTF8List, ABatchKeepsOtherThreadsWaiting)
{
    TRawUTF8List list;
    list.BeginUpdate();
    std::atomic<bool> added{false};
    // The other thread's BeginUpdate blocks until the first batch ends. The 50 ms pause lets it
    // get there first, yet "first" still comes before "second".
    std::thread other([&] {
        list.BeginUpdate();  // waits for the first batch
        list.Add("second");
        list.EndUpdate();
        added = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    list.Add("first");
    EXPECT_FALSE(added.load());
    list.EndUpdate();
    other.join();
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"first", "second"}));
}

TEST(RawUTF8List, FilesInAndOut)
{
    utiltest::TempFolder dir;
    TRawUTF8List list;
    // A missing file and an empty file both return false. The empty one leaves "keep" in place.
    EXPECT_FALSE(list.LoadFromFile(dir.Path() + "/missing"));
    list.Add("keep");
    EXPECT_FALSE(list.LoadFromFile(dir.File("empty", "")));
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"keep"}));
    // The UTF-8 byte order mark is dropped, and the text splits on CRLF.
    EXPECT_TRUE(list.LoadFromFile(dir.File("bom", "\xEF\xBB\xBFone\r\ntwo")));
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"one", "two"}));
    const std::string saved = dir.Path() + "/saved";
    ASSERT_TRUE(list.SaveToFile(saved, "|"));
    std::ifstream in(saved, std::ios::binary);
    // The separator goes between entries only, with nothing after the last. An empty list writes
    // nothing.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "one|two");
    std::ostringstream out;
    TRawUTF8List().SaveToStream(out);
    EXPECT_EQ(out.str(), "");
}

// A save writes a file of its own beside the target: a user's file under any
// name there stays, and a replaced file keeps its permissions.
TEST(RawUTF8List, SavingLeavesOtherFilesAlone)
{
    utiltest::TempFolder dir;
    // A user's file already has the name a temporary file might take. It must survive the save
    // untouched.
    const std::string own = dir.File("list.txt.tmp", "user's own file\n");
    const std::string target = dir.File("list.txt", "old");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    TRawUTF8List list;
    list.SetText("x,y", ",");
    ASSERT_TRUE(list.SaveToFile(target));
    std::ifstream in(own, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "user's own file\n");
    std::ifstream saved(target, std::ios::binary);
    // The default separator is CRLF. The replaced file keeps mode 0640.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), "x\r\ny");
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"list.txt", "list.txt.tmp"})) << "no temporary file left";
    // A save into a folder that does not exist returns false.
    EXPECT_FALSE(list.SaveToFile(dir.Path() + "/missing/list.txt"));
}

// Through a link the file it leads to is replaced and the link stays; a file
// the user may not write is refused and left as it was.
TEST(RawUTF8List, SavingThroughALinkAndToAReadOnlyFile)
{
    const auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const auto names = [](const std::string& folder) {
        std::set<std::string> found;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            found.insert(e.path().filename().string());
        return found;
    };
    utiltest::TempFolder dir;
    ASSERT_TRUE(std::filesystem::create_directory(dir.Path() + "/sub"));
    const std::string real = dir.File("sub/real.txt", "old");
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    const std::string link = dir.Path() + "/link.txt";
    // A relative link to sub/real.txt. The save must write through it without replacing the link
    // itself.
    ASSERT_EQ(::symlink("sub/real.txt", link.c_str()), 0);
    TRawUTF8List list;
    list.SetText("x,y", ",");
    ASSERT_TRUE(list.SaveToFile(link));
    struct stat st;
    // lstat still sees a link, while stat on the real file shows the new text and mode 0640.
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read(real), "x\r\ny");
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    const std::string readOnly = dir.File("read-only.txt", "old");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    // A file of mode 0444 is refused and keeps its text. No temporary file is left in either
    // folder.
    EXPECT_FALSE(list.SaveToFile(readOnly));
    EXPECT_EQ(read(readOnly), "old");
    EXPECT_EQ(names(dir.Path()), (std::set<std::string>{"link.txt", "read-only.txt", "sub"})) << "no temporary left";
    EXPECT_EQ(names(dir.Path() + "/sub"), (std::set<std::string>{"real.txt"}));
}
