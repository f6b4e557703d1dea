// Arrays over std::vector: count and capacity rules, binary form, JSON, the hash
// index and record text definitions.

#include "utility/DynArrayHashed.h"
#include "utility/Json.h"
#include "utility/RecordText.h"

#include "FailingAllocations.h"
#include "UtilityTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace qul;
using utiltest::Hex;

TEST(DynArray, GrowthAndShrinkWithExternalCount)
{
    std::vector<int32_t> values;
    int count = 0;
    TDynArray<int32_t> a(values, &count);
    // The first add reserves 64 slots at once.
    a.Add(1);
    EXPECT_EQ(a.Capacity(), 64);
    for (int i = 1; i < 64; ++i)
        a.Add(i);
    EXPECT_EQ(a.Capacity(), 64);
    // The 65th item grows the capacity from 64 to 80.
    a.Add(64);
    EXPECT_EQ(a.Capacity(), 80);
    a.SetCount(71); // 9 spare slots: fewer than 80 / 8
    EXPECT_EQ(a.Capacity(), 80);
    a.SetCount(69); // 11 spare slots: cut to the count
    EXPECT_EQ(a.Capacity(), 69);
    // SetCount writes the new count through to the external int.
    EXPECT_EQ(count, 69);

    std::vector<int32_t> small;
    int n = 0;
    TDynArray<int32_t> b(small, &n);
    for (int i = 0; i < 20; ++i)
        b.Add(i + 100);
    // With 54 of 64 slots spare, the capacity stays at 64, unlike the cut to the count at 69
    // above.
    b.SetCount(10);
    EXPECT_EQ(b.Capacity(), 64);
    // Slots past the count are cleared at once: New gives a zeroed item.
    EXPECT_EQ(small[15], 0);
    // New returns the index of an added item, which reads as zero.
    EXPECT_EQ(small[size_t(b.New())], 0);
    // An index of -1 appends at the end.
    b.Insert(-1, 7);
    EXPECT_EQ(small[size_t(b.Count() - 1)], 7);
    // Inserting at 0 shifts every item up one, so the old first item, 100, moves to index 1.
    b.Insert(0, 9);
    EXPECT_EQ(small[0], 9);
    EXPECT_EQ(small[1], 100);
    // Even a SetCount that keeps the same count clears the sorted flag.
    b.SetSorted(true);
    b.SetCount(b.Count());
    EXPECT_FALSE(b.Sorted());
    // A count of 0 releases every slot, leaving capacity 0.
    b.SetCount(0);
    EXPECT_EQ(b.Capacity(), 0);
}

TEST(DynArray, FailedGrowthKeepsCountAndItems)
{
    std::vector<TVariant> values;
    int count = 0;
    TDynArray<TVariant> a(values, &count);
    a.Add(TVariant::Integer(1));
    try {
        // 100,000,000 variants are refused with std::range_error, whose text names the vector type
        // and the count asked for.
        a.SetCount(100000000);
        ADD_FAILURE() << "no exception";
    } catch (const std::range_error& e) {
        EXPECT_STREQ(e.what(), "TDynArray SetLength(std::vector<qul::TVariant>,100000000) size concern");
    }
    // After the refusal, the count, the capacity of 64 and the first item are all as before.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(a.Capacity(), 64);
    EXPECT_EQ(values[0].AsInt64Bits(), 1);
}

// The size guard counts the items as they are held, not their kind's size.
TEST(DynArray, SizeGuardCountsTheHeldItems)
{
    std::vector<std::string> texts;
    TDynArray<std::string> t(texts);
    // This asks for one item more than fit in 2^30 bytes at the string's own size; for a 32-byte
    // std::string that is 33,554,433 items. The count stays 0.
    EXPECT_THROW(t.SetCount(int((uint64_t(1) << 30) / sizeof(std::string) + 1)), std::range_error);
    EXPECT_EQ(t.Count(), 0);
    std::vector<TVariant> variants;
    TDynArray<TVariant> v(variants);
    EXPECT_THROW(v.SetCount(int((uint64_t(1) << 30) / sizeof(TVariant) + 1)), std::range_error);
    EXPECT_EQ(v.Count(), 0);
}

TEST(DynArray, BinaryForm)
{
    std::vector<int32_t> values;
    TDynArray<int32_t> a(values);
    EXPECT_EQ(Hex(a.SaveTo()), "040000"); // size, kind, count 0
    ASSERT_TRUE(a.LoadFromBinary(a.SaveTo()));
    EXPECT_EQ(a.Count(), 0);

    values = {1, -1};
    // After the three header bytes come four checksum bytes, then the items' raw bytes, with 1 and
    // -1 written as four bytes each.
    const std::string bin = a.SaveTo();
    const std::string items = utiltest::Bytes("01000000ffffffff");
    uint32_t sum = Hash32Sum(items.data(), items.size());
    EXPECT_EQ(bin.substr(0, 3), utiltest::Bytes("040002"));
    // The checksum is Hash32Sum over the item bytes, stored as the uint32's own bytes.
    EXPECT_EQ(bin.substr(3, 4), std::string(reinterpret_cast<const char*>(&sum), 4));
    EXPECT_EQ(bin.substr(7), items);

    std::vector<int32_t> back;
    TDynArray<int32_t> b(back);
    ASSERT_TRUE(b.LoadFromBinary(bin));
    EXPECT_EQ(back, values);
    std::string flipped = bin;
    // Flipping one bit of the last item byte breaks the checksum, so the load fails.
    flipped.back() ^= 1;
    EXPECT_FALSE(b.LoadFromBinary(flipped));
    // With true the same bytes load, so the flag lets the checksum mismatch through.
    EXPECT_TRUE(b.LoadFromBinary(flipped, true));
    std::string unchecked = flipped;
    std::memset(unchecked.data() + 3, 0, 4); // a stored 0 disables the check
    EXPECT_TRUE(b.LoadFromBinary(unchecked));
    // Both a trailing extra byte and a missing last byte are refused.
    EXPECT_FALSE(b.LoadFromBinary(bin + "x"));
    EXPECT_FALSE(b.LoadFromBinary(bin.substr(0, bin.size() - 1)));
    ASSERT_TRUE(b.LoadFromBinary(bin));
    for (const std::string_view none : {std::string_view(), std::string_view("")}) {
        EXPECT_FALSE(b.LoadFromBinary(none));
        EXPECT_EQ(back, values) << "nothing read, nothing changed";
    }

    std::vector<std::string> texts = {"abc", ""};
    TDynArray<std::string> t(texts);
    // The header differs from the int32 one only in the kind byte.
    EXPECT_EQ(Hex(t.SaveTo()).substr(0, 6), "040a02");
    // After the 7-byte header and checksum, each text is written as its length and then its bytes:
    // 03 and "abc", then 00 for the empty text.
    EXPECT_EQ(Hex(t.SaveTo()).substr(14), "0361626300");
    // An int32 array refuses data written for another kind.
    EXPECT_FALSE(b.LoadFromBinary(t.SaveTo())); // another element kind
}

TEST(DynArray, HugeCountsInTheInputAreRefusedBeforeAllocating)
{
    // Count 0xFFFFFFFF (and a count whose 32-bit product wraps) over a few bytes.
    for (const char* hex : {"0400ffffffff0f00000000", "0400808080800400000000aabbccdd"}) {
        std::vector<int32_t> values;
        TDynArray<int32_t> a(values);
        // These counts over a few bytes cannot be backed by the input. 0xFFFFFFFF items of 4 bytes
        // would need about 16 GiB, and a count whose 32-bit byte product wraps would look tiny.
        EXPECT_FALSE(a.LoadFromBinary(utiltest::Bytes(hex))) << hex;
        // Capacity 0 shows the refusal came before anything was reserved.
        EXPECT_EQ(a.Capacity(), 0);
        std::vector<std::string> texts;
        TDynArray<std::string> t(texts);
        std::string bytes = utiltest::Bytes(hex);
        // Byte 1 holds the kind. Setting it to tkLString sends the same counts through the text
        // loader.
        bytes[1] = char(tkLString);
        EXPECT_FALSE(t.LoadFromBinary(bytes)) << hex;
    }
}

TEST(DynArray, JSON)
{
    std::vector<int32_t> ints;
    TDynArray<int32_t> a(ints);
    for (const char* text : {"null", "[]", "[ ]"}) {
        // Each round starts from one item, so the clearing by null, [] or [ ] is visible.
        ints = {1};
        EXPECT_TRUE(a.LoadFromJSON(text)) << text;
        EXPECT_EQ(a.Count(), 0);
    }
    EXPECT_TRUE(a.LoadFromJSON("[1,2,3]"));
    EXPECT_EQ(a.SaveToJSON(), "[1,2,3]");
    // A string element in an integer array and an unclosed array are both refused.
    EXPECT_FALSE(a.LoadFromJSON("[\"1\"]"));
    EXPECT_FALSE(a.LoadFromJSON("[1,2"));

    std::vector<std::string> texts;
    TDynArray<std::string> t(texts);
    // The escaped quote is decoded on load and escaped again on save.
    EXPECT_TRUE(t.LoadFromJSON("[\"a\",\"b\\\"\"]"));
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b\""}));
    EXPECT_EQ(t.SaveToJSON(), "[\"a\",\"b\\\"\"]");
    std::vector<uint8_t> flags;
    TDynArray<uint8_t> f(flags);
    EXPECT_TRUE(f.LoadFromJSON("[1,0,255]"));
    EXPECT_EQ(f.SaveToJSON(), "[1,0,255]");
    std::vector<double> doubles = {0.5, 1e100};
    TDynArray<double> d(doubles);
    // Doubles are written in their shortest form with an uppercase E and no plus sign.
    EXPECT_EQ(d.SaveToJSON(), "[0.5,1E100]");
}

namespace {

// Builds a hashed string array that hashes the bytes with DefaultHasher from seed 0 and compares
// with std::string::compare. The optional count points at the caller's int.
TDynArrayHashed<std::string> Hashed(std::vector<std::string>& v, int* count)
{
    return TDynArrayHashed<std::string>(
        v, count, [](const std::string& s) { return DefaultHasher(0, s.data(), s.size()); },
        [](const std::string& a, const std::string& b) { return a.compare(b); });
}

} // namespace

TEST(DynArrayHashed, TableSizes)
{
    // Up to a capacity of 131072 the sizes are powers of two; above it they are odd numbers.
    const std::pair<int, int> cases[] = {{0, 256}, {64, 256}, {129, 512}, {131072, 262144}, {131073, 326617},
                                         {200000, 411527}, {2000000000, 2123923447}};
    for (const auto& [capacity, size] : cases)
        EXPECT_EQ(HashTableSizeFor(capacity), size) << capacity;
}

TEST(DynArrayHashed, SwitchesToTheTableAndStaysConsistent)
{
    std::vector<std::string> v;
    int count = 0;
    auto h = Hashed(v, &count);
    bool added = false;
    for (int i = 0; i < 32; ++i) {
        // FindOrReserve returns the slot for a new key, and the caller writes the key there. Later
        // lookups compare against that slot, so it must be filled before the next call.
        v[size_t(h.FindOrReserve("k" + std::to_string(i), added))] = "k" + std::to_string(i);
        EXPECT_TRUE(added);
    }
    EXPECT_FALSE(h.TableBuilt());
    // The 33rd distinct key switches from scanning to the hash table, sized 256.
    v[size_t(h.FindOrReserve("k32", added))] = "k32";
    EXPECT_TRUE(h.TableBuilt());
    EXPECT_EQ(h.HashTableSize(), 256);
    // k0 to k32 are found again, and k33 to k999 are added, giving 1000 items.
    for (int i = 0; i < 1000; ++i)
        v[size_t(h.FindOrReserve("k" + std::to_string(i), added))] = "k" + std::to_string(i);
    EXPECT_EQ(count, 1000);
    // Deleting renumbers the later entries.
    for (int i = 0; i < 1000; i += 3)
        EXPECT_GE(h.FindHashedRemove("k" + std::to_string(i)), 0);
    // Every third key from k0 was removed, 334 in all. The remaining keys must be found at their
    // shifted indexes.
    for (int i = 0; i < 1000; ++i) {
        const int index = h.FindHashed("k" + std::to_string(i));
        if (i % 3 == 0) {
            EXPECT_EQ(index, -1) << i;
        } else {
            ASSERT_TRUE(index >= 0 && v[size_t(index)] == "k" + std::to_string(i)) << i;
        }
    }
    EXPECT_EQ(h.ReHash(true), 0);
}

namespace {

// "name=value" texts, found by their name.
std::string NameOfPair(const std::string& pair)
{
    // With no '=' in the text, find gives npos and substr keeps the whole text, so a bare name
    // such as "k4" hashes and compares as that name.
    return pair.substr(0, pair.find('='));
}

std::string Pair(const std::string& name, int value)
{
    return name + "=" + std::to_string(value);
}

} // namespace

// Copying out, updating, and removing with a copy or leaving the deletion to the
// caller, in linear mode and in table mode alike.
TEST(DynArrayHashed, CopyUpdateAndRemove)
{
    // 5 items stay in scanning mode, while 100 pass the 32-item threshold and build the table.
    for (const int n : {5, 100}) {
        std::vector<std::string> v;
        int count = 0;
        TDynArrayHashed<std::string> h(
            v, &count, [](const std::string& x) { return uint32_t(std::hash<std::string>()(NameOfPair(x))); },
            [](const std::string& a, const std::string& b) { return NameOfPair(a).compare(NameOfPair(b)); });
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(h.FindHashedUpdate(Pair("k" + std::to_string(i), i), true), i);
        EXPECT_EQ(h.TableBuilt(), n > 32) << n;
        // With false, an existing name has its stored item replaced and its index returned. An
        // absent name returns a negative index and adds nothing, as the unchanged count shows.
        EXPECT_EQ(h.FindHashedUpdate(Pair("k3", 300), false), 3);
        EXPECT_EQ(v[3], "k3=300");
        EXPECT_LT(h.FindHashedUpdate(Pair("absent", 1), false), 0);
        EXPECT_EQ(count, n);

        std::string probe = "k4";
        // The stored pair is copied into the probe. A miss at 531 returns -1 and leaves the probe
        // untouched.
        EXPECT_EQ(h.FindHashedCopy(probe), 4);
        EXPECT_EQ(probe, "k4=4");
        std::string none = "absent=7";
        EXPECT_EQ(h.FindHashedCopy(none), -1);
        EXPECT_EQ(none, "absent=7");

        // The hash sees only the name, so item 0's hash equals that of the bare "k0".
        EXPECT_EQ(h.HashOfIndex(0), h.HashOne("k0"));
        // Another hash method drops the table; finding still works.
        h.SetHashMethod([](const std::string& x) { return uint32_t(NameOfPair(x).size()); });
        EXPECT_FALSE(h.TableBuilt());
        // The new hash is the name's length: "k10" gives 3.
        EXPECT_EQ(h.HashOne("k10=5"), 3u);
        EXPECT_EQ(h.FindHashed("k4"), 4);
        // Indexes outside 0..count-1 give hash 0.
        EXPECT_EQ(h.HashOfIndex(-1), 0u);
        EXPECT_EQ(h.HashOfIndex(count), 0u);

        std::string deleted;
        EXPECT_EQ(h.FindHashedRemove("k2", &deleted), 2);
        EXPECT_EQ(deleted, "k2=2");
        EXPECT_EQ(count, n - 1);
        // Only the entry goes; the caller deletes the item itself.
        const int entry = h.FindHashedRemove("k1", nullptr, true);
        EXPECT_EQ(entry, 1);
        EXPECT_EQ(count, n - 1);
        h.Array().Delete(entry);
        for (int i = 0; i < n; ++i) {
            const int index = h.FindHashed("k" + std::to_string(i));
            if (i == 1 || i == 2)
                EXPECT_EQ(index, -1) << i;
            else
                ASSERT_TRUE(index >= 0 && v[size_t(index)] == Pair("k" + std::to_string(i), i == 3 ? 300 : i))
                    << n << " " << i;
        }
    }
}

// A removed item is copied out before anything changes: a failed copy leaves
// every item findable.
TEST(DynArrayHashed, AFailedCopyOnRemovalLosesNothing)
{
    // The 40 dots make each text long enough to live on the heap, so copying it allocates.
    const auto item = [](int i) { return "item" + std::to_string(i) + std::string(40, '.'); };
    bool removed = false;
    // Each round fails the n-th allocation of the removal. The rounds stop at the first n the
    // removal gets through, which must come before 20.
    for (long n = 1; !removed && n < 20; ++n) {
        std::vector<std::string> v;
        int count = 0;
        TDynArrayHashed<std::string> h(v, djRawUTF8, &count);
        bool added = false;
        for (int i = 0; i < 100; ++i)
            v[size_t(h.FindOrReserve(item(i), added))] = item(i);
        ASSERT_TRUE(h.TableBuilt());
        std::string deleted;
        bool failed = false;
        {
            utiltest::TFailingAllocation failure(n);
            try {
                EXPECT_EQ(h.FindHashedRemove(item(50), &deleted), 50);
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        }
        removed = !failed;
        // A failed removal keeps all 100 items at their indexes. A successful one leaves 99, with
        // items past 50 one index lower.
        EXPECT_EQ(count, failed ? 100 : 99) << n;
        for (int i = 0; i < 100; ++i)
            if (failed || i != 50)
                EXPECT_EQ(h.FindHashed(item(i)), failed || i < 50 ? i : i - 1) << n << " " << i;
        if (!failed)
            EXPECT_EQ(deleted, item(50));
    }
    EXPECT_TRUE(removed);
}

// Without a hash function the array is searched linearly, however large.
TEST(DynArrayHashed, NoHashFunctionStaysLinear)
{
    std::vector<std::string> v;
    int count = 0;
    // A null hash function leaves only the comparison, so every lookup scans.
    TDynArrayHashed<std::string> h(v, &count, nullptr, [](const std::string& a, const std::string& b) { return a.compare(b); });
    bool added = false;
    for (int i = 0; i < 100; ++i)
        v[size_t(h.FindOrReserve("k" + std::to_string(i), added))] = "k" + std::to_string(i);
    EXPECT_EQ(count, 100);
    EXPECT_EQ(h.FindOrReserve("k7", added), 7);
    EXPECT_FALSE(added);
    // ReHash builds no table without a hash function.
    EXPECT_EQ(h.ReHash(true), 0);
    EXPECT_FALSE(h.TableBuilt());
    EXPECT_EQ(h.FindHashed("k99"), 99);
    EXPECT_EQ(h.FindHashedRemove("k3"), 3);
    // Removing k3 shifts k4 down to index 3.
    EXPECT_EQ(h.FindHashed("k4"), 3);
    // After the removal there are 99 items, so the new "k100" is appended at index 99.
    EXPECT_EQ(h.FindHashedUpdate("k100", true), 99);
}

TEST(DynArrayHashed, AddNamedUnique)
{
    std::vector<std::string> v;
    int count = 0;
    auto h = Hashed(v, &count);
    h.AddNamed("abc");
    h.AddNamed("abc_1");
    // "abc" and "abc_1" are taken, so the next free suffix gives "abc_2".
    EXPECT_EQ(h.AddNamedUnique("abc"), "abc_2");
    // An empty name becomes "_", and once "_" is taken the suffix gives "__1".
    EXPECT_EQ(h.AddNamedUnique(""), "_");
    EXPECT_EQ(h.AddNamedUnique(""), "__1");
    EXPECT_THROW(h.AddNamed("abc"), EQulException);
    // Five names were added: abc, abc_1, abc_2, _ and __1. The refused duplicate added nothing.
    EXPECT_EQ(count, 5);
}

TEST(DynArrayHashed, HashesByKind)
{
    // The texts differ in case over the first 248 bytes and in the last character after them.
    const std::string longA = std::string(248, 'a') + "x", longB = std::string(248, 'A') + "y";
    // U+0100 and U+0101 differ in the second unit, while wideC differs from wideA only by É (0xC9)
    // against é (0xE9).
    const std::u16string wideA = u"\u00E9\u0100", wideB = u"\u00E9\u0101", wideC = u"\u00C9\u0100";
    // Both hold 5, but as different variant types.
    const TVariant five = TVariant::Integer(5), byteFive = TVariant::Ordinal(varByte, 5);
    // Equal for the comparison, which stops at the zero.
    const std::u16string zeroA(u"ab\0x", 4), zeroB(u"ab\0yz", 5);
    ASSERT_EQ(KindCompareTable[0][djString](&zeroA, &zeroB), 0);
    struct Case {
        const char* what;
        TDynArrayKind kind;
        bool caseInsensitive;
        const void* a;
        const void* b;
        bool same;
    };
    const Case cases[] = {
        {"texts past 248 bytes", djRawUTF8, true, &longA, &longB, true},
        {"the same texts, case kept", djRawUTF8, false, &longA, &longB, false},
        {"units from 255 on fold to one", djString, true, &wideA, &wideB, true},
        {"only a to z fold", djString, true, &wideA, &wideC, false},
        {"wide strings alike", djWideString, true, &wideA, &wideB, true},
        {"variant types differ", djVariant, false, &five, &byteFive, false},
        {"UTF-16 texts end at a zero", djString, false, &zeroA, &zeroB, true},
        {"UTF-16 texts end at a zero, case folded", djString, true, &zeroA, &zeroB, true},
    };
    for (const Case& c : cases) {
        // The table is indexed by the case-folding flag and then by the item kind.
        const TDynArrayHashOne hash = KindHashTable[c.caseInsensitive][c.kind];
        EXPECT_EQ(hash(c.a, DefaultHasher) == hash(c.b, DefaultHasher), c.same) << c.what;
    }
    const std::string empty;
    // An empty text hashes to 0.
    EXPECT_EQ(HashText8(&empty, DefaultHasher), 0u);

    // A hashed array of a kind takes its hash and comparison.
    std::vector<std::u16string> v;
    int count = 0;
    // The kind supplies both the hash and the comparison, and true folds case, so "KEY42" finds
    // "Key42".
    TDynArrayHashed<std::u16string> h(v, djString, &count, true);
    bool added = false;
    for (int i = 0; i < 100; ++i)
        v[size_t(h.FindOrReserve(UTF8ToUnicodeString("Key" + std::to_string(i)), added))] =
            UTF8ToUnicodeString("Key" + std::to_string(i));
    EXPECT_EQ(h.FindHashed(u"KEY42"), 42);
    EXPECT_EQ(h.Array().KnownType(), djString);
    // djNone gives no hash or comparison and is refused with EQulException.
    EXPECT_THROW(TDynArrayHashed<std::u16string>(v, djNone), EQulException);
}

TEST(DynArrayHashed, CaseInsensitiveVariantsFindTheSameWithAndWithoutTable)
{
    // Found or added alike whether the array is scanned (5 items) or hashed (40).
    for (const int n : {5, 40}) {
        std::vector<TVariant> v;
        TDynArrayHashed<TVariant> h(v, djVariant, nullptr, true);
        bool added = false;
        for (int i = 0; i < n; ++i)
            v[size_t(h.FindOrReserve(TVariant::UTF8("v" + std::to_string(i)), added))] =
                TVariant::UTF8("v" + std::to_string(i));
        const TVariant ete = TVariant::Wide(u"\u00E9t\u00E9");
        v[size_t(h.FindOrReserve(ete, added))] = ete;
        // 5 items stay scanned, while 40 items plus one pass 32 and build the table.
        EXPECT_EQ(h.TableBuilt(), n > 32);
        // "éTé" differs from the stored text only in an ASCII letter, so it is found at index n.
        EXPECT_EQ(h.FindOrReserve(TVariant::Wide(u"\u00E9T\u00E9"), added), n) << n;
        EXPECT_FALSE(added) << n;
        // No letter beyond ASCII folds.
        EXPECT_EQ(h.FindOrReserve(TVariant::Wide(u"\u00C9T\u00C9"), added), n + 1) << n;
        EXPECT_TRUE(added) << n;
    }
}

namespace {

// Lists the name and data size of each member directly under the node.
std::vector<std::pair<std::string, int>> Members(const TJSONRecordNode& node)
{
    std::vector<std::pair<std::string, int>> out;
    for (const auto& child : *node.NestedProperty)
        out.emplace_back(child.Name, child.DataSize);
    return out;
}

// Returns the text of an EQulException thrown by f, or an empty string when f throws nothing.
// Other exceptions pass through.
std::string Message(std::function<void()> f)
{
    try {
        f();
    } catch (const EQulException& e) {
        return e.what();
    }
    return {};
}

} // namespace

TEST(RecordText, Definitions)
{
    using enum TJSONCustomParserRTTIType;
    // TDateTime takes 8 bytes, and single and cardinal 4 each. A comma list shares one type, so
    // the members total 8 + 4 × 4 = 24, matching the size given.
    TJSONRecordTextDefinition sys("TSys", 24, "Timestamp:TDateTime Kernel,User:single WorkDB,VirtualKB:cardinal");
    EXPECT_EQ(Members(sys.Root()), (std::vector<std::pair<std::string, int>>{
                                       {"Timestamp", 8}, {"Kernel", 4}, {"User", 4}, {"WorkDB", 4}, {"VirtualKB", 4}}));

    // a and b share one record of an integer and a double: 4 + 8 = 12 bytes each.
    TJSONRecordTextDefinition ab("", 0, "a,b:{x:integer y:double}");
    const auto& m = *ab.Root().NestedProperty;
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].DataSize, 12);
    EXPECT_EQ(m[1].DataSize, 12);
    // Names in one comma list point to the same nested member list. That shared list is named
    // through the first name, so y's full name is "a.y".
    EXPECT_EQ(m[0].NestedProperty, m[1].NestedProperty);
    EXPECT_EQ((*m[0].NestedProperty)[1].FullName, "a.y");

    auto types = [](std::string_view def) {
        std::vector<TJSONCustomParserRTTIType> out;
        TJSONRecordTextDefinition d("", 0, def);
        for (const auto& n : *d.Root().NestedProperty) {
            out.push_back(n.PropertyType);
            if (n.NestedProperty)
                for (const auto& e : *n.NestedProperty)
                    out.push_back(e.PropertyType);
        }
        return out;
    };
    // The colon is optional, so each name can be followed directly by its type.
    EXPECT_EQ(types("name:RawUTF8 mounted:string size:QWord"), types("name RawUTF8 mounted string size QWord"));
    EXPECT_EQ(types("c:array of record d:integer end"), types("c:[d:integer]"));
    for (const char* def : {"c:array of integer", "c:TIntegerDynArray", "c:TIntegers"})
        EXPECT_EQ(types(def), (std::vector{ptArray, ptInteger})) << def;
    EXPECT_EQ(types("'it''s':byte; /* note */ \"q\" word"), (std::vector{ptByte, ptWord}));

    // Shared groups of arrays nested twelve deep: 8^12 paths through the tree, but
    // each node list is sized once (walking every path took hours).
    std::string deep = "v:integer";
    // Each level wraps the previous text in an array shared by eight names, so the tree has 8^12
    // paths over just 12 distinct member lists.
    for (int level = 0; level < 12; ++level)
        deep = "a,b,c,d,e,f,g,h:[" + deep + "]";
    TJSONRecordTextDefinition wide("", 0, deep);
    // The root holds the eight array members at 4 bytes each.
    EXPECT_EQ(wide.Root().DataSize, 8 * 4);
    // Index 7 is "h". The shared lists are named through their first name, so its descendants'
    // full names read a.a…, not h.a….
    const TJSONRecordNode* node = &(*wide.Root().NestedProperty)[7];
    for (int level = 1; level < 12; ++level)
        node = &node->NestedProperty->front();
    // At the innermost level the element is the single integer v.
    EXPECT_EQ(node->NestedDataSize, 4);
    EXPECT_EQ(node->FullName, "a.a.a.a.a.a.a.a.a.a.a.a");

    // Message compares the whole exception text, so these strings must match exactly.
    EXPECT_EQ(Message([] { TJSONRecordTextDefinition("", 0, "c:array of array"); }),
              "TJSONRecordTextDefinition.Parse: expected syntax is \"array of record\" or \"array of SimpleType\"");
    EXPECT_EQ(Message([] { TJSONRecordTextDefinition("TSmall", 16, "a,b,c:integer"); }),
              "TJSONRecordTextDefinition.Create: TSmall text definition is not accurate, or the type has not been "
              "defined as PACKED record: RTTI size is 16 bytes but text definition covers 12 bytes");
    EXPECT_EQ(Message([] { TJSONRecordTextDefinition("", 0, "x:TNoSuchType"); }),
              "Unregistered ptCustom for TJSONRecordTextDefinition.AddItem(x: TNoSuchType)");
    EXPECT_EQ(Message([] { TJSONRecordTextDefinition("", 0, "x:"); }),
              "TJSONRecordTextDefinition.Parse: missing field type");
}

TEST(RecordText, NestingIsLimitedAsInJSON)
{
    // Builds depth levels of a:open around v:integer, followed by the same number of closers.
    auto nested = [](int depth, const char* open, const char* close) {
        std::string def;
        for (int i = 0; i < depth; ++i)
            def += std::string("a:") + open;
        def += "v:integer";
        for (int i = 0; i < depth; ++i)
            def += close;
        return def;
    };
    const std::string refused = "TJSONRecordTextDefinition.Parse: nesting deeper than 512 levels";
    const std::pair<const char*, const char*> forms[] = {
        {"{", "}"}, {"[", "]"}, {"record ", " end "}, {"array of record ", " end "}};
    for (const auto& form : forms) {
        // Exactly JSON_MAX_DEPTH levels are accepted and one more is refused, for every way of
        // opening a level.
        const std::string deepest = nested(JSON_MAX_DEPTH, form.first, form.second);
        const std::string tooDeep = nested(JSON_MAX_DEPTH + 1, form.first, form.second);
        EXPECT_EQ(Message([&] { TJSONRecordTextDefinition("", 0, deepest); }), "") << form.first;
        EXPECT_EQ(Message([&] { TJSONRecordTextDefinition("", 0, tooDeep); }), refused) << form.first;
    }
    std::string unclosed;
    for (int i = 0; i < 5000; ++i)
        unclosed += "a:{";
    // 5000 open braces that are never closed are refused for their depth, not for the missing
    // closers.
    EXPECT_EQ(Message([&] { TJSONRecordTextDefinition("T", 0, unclosed); }), refused);
    std::string arrays;
    for (int i = 0; i < 100000; ++i)
        arrays += "b:[";
    // The cached path refuses the same depth.
    EXPECT_EQ(Message([&] { TJSONRecordTextDefinition::FromCache("T", 0, arrays); }), refused);
}

TEST(RecordText, SimpleTypes)
{
    // Registers a 16-byte simple type that definitions can then name.
    JSONSerializerFromTextSimpleTypeAdd("TTestHash", 16);
    // The duplicate check ignores case.
    EXPECT_EQ(Message([] { JSONSerializerFromTextSimpleTypeAdd("ttesthash", 16); }),
              "JSONSerializerFromTextSimpleTypeAdd(ttesthash) duplicated");
    // A field size larger than the type's size is refused.
    EXPECT_EQ(Message([] { JSONSerializerFromTextSimpleTypeAdd("TOther", 4, 8); }),
              "JSONSerializerFromTextSimpleTypeAdd(TOther) fieldsize=8>4");
    // 16 for the registered type plus 4 for the integer matches the size of 20.
    TJSONRecordTextDefinition d("", 20, "h:TTestHash n:integer");
    EXPECT_EQ((*d.Root().NestedProperty)[0].PropertyType, TJSONCustomParserRTTIType::ptCustom);
    // Two type names with the same text get back the same cached definition object.
    EXPECT_EQ(&TJSONRecordTextDefinition::FromCache("A", 0, "x:byte"),
              &TJSONRecordTextDefinition::FromCache("B", 0, "x:byte"));
}

// Array and Record are no item types: their plural names give no array.
TEST(RecordText, PluralsOfArrayAndRecordAreRefused)
{
    for (const char* type : {"TArrays", "TRecords", "tarrays", "TArrayDynArray", "TRecordDynArray"})
        EXPECT_EQ(Message([type] { TJSONRecordTextDefinition("", 0, std::string("c:") + type); }),
                  std::string("Unregistered ptCustom for TJSONRecordTextDefinition.AddItem(c: ") + type + ")")
            << type;
}

// A slice into the array's own vector leaves the external count at the items kept.
TEST(DynArray, SliceIntoItsOwnVector)
{
    std::vector<int32_t> values;
    int count = 0;
    TDynArray<int32_t> a(values, &count);
    for (int32_t i = 0; i < 10; ++i)
        a.Add(i);
    // Slicing 3 items from index 2 into the array's own vector leaves 2, 3 and 4, with the count
    // cut to 3.
    a.Slice(values, 3, 2);
    EXPECT_EQ(values, (std::vector<int32_t>{2, 3, 4}));
    EXPECT_EQ(a.Count(), 3);
    EXPECT_EQ(a.SaveToJSON(), "[2,3,4]");

    std::vector<int32_t> own = {1, 2, 3};
    TDynArray<int32_t> b(own);
    // Only two items follow index 1, so asking for 5 gives just 2 and 3.
    b.Slice(own, 5, 1);
    EXPECT_EQ(own, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(b.Count(), 2);
}

namespace {

// Growing the array fails while failNew is set (the new items cannot be made).
struct TFragileItem {
    // One flag shared by every instance, so it can be set before the array grows and cleared
    // afterwards.
    static inline bool failNew = false;
    int32_t Key = 0;
    TFragileItem()
    {
        if (failNew)
            throw std::bad_alloc();
    }
    // The keyed constructor never throws, so the probe item can be made while growth is set to
    // fail.
    explicit TFragileItem(int32_t key) : Key(key) {}
};

} // namespace

// When the array cannot grow for a new item, the table keeps no entry for it.
TEST(DynArrayHashed, FailedGrowthLeavesNoEntry)
{
    using THashed = TDynArrayHashed<TFragileItem>;
    const std::function<void(THashed&, const TFragileItem&)> adds[] = {
        [](THashed& h, const TFragileItem& item) { h.FindHashedUpdate(item, true); },
        [](THashed& h, const TFragileItem& item) {
            bool added = false;
            h.FindOrReserve(item, added);
        },
    };
    const TFragileItem item(42);
    for (size_t i = 0; i < std::size(adds); ++i) {
        std::vector<TFragileItem> values;
        int count = 0;
        THashed h(
            values, &count, [](const TFragileItem& x) { return uint32_t(x.Key); },
            [](const TFragileItem& x, const TFragileItem& y) { return x.Key - y.Key; });
        h.ReHash(true);
        // The flag is set only around the add, so the checks that follow can grow the array again.
        TFragileItem::failNew = true;
        EXPECT_THROW(adds[i](h, item), std::bad_alloc) << i;
        TFragileItem::failNew = false;
        // After the failed add there is no count, no hash entry and nothing to delete. A new add
        // then lands at index 0.
        EXPECT_EQ(count, 0) << i;
        EXPECT_EQ(h.FindHashed(item), -1) << i;
        EXPECT_EQ(h.LocateForDelete(item), -1) << i;
        EXPECT_EQ(h.FindHashedUpdate(item, true), 0) << i;
        EXPECT_EQ(h.FindHashed(item), 0) << i;
    }
}

namespace {

std::string LongText(int i)
{
    return "a text long enough to live on the heap, number " + std::to_string(i);
}

std::vector<std::string> LongTexts(int first, int n)
{
    std::vector<std::string> texts;
    for (int i = first; i < first + n; ++i)
        texts.push_back(LongText(i));
    return texts;
}

} // namespace

// Every allocation of an adding or copying routine failing in turn, with and
// without an external count: a failed call leaves the array as it was.
TEST(DynArray, AFailedAddLeavesTheArrayAsItWas)
{
    using TArray = TDynArray<std::string>;
    const std::vector<std::string> old = LongTexts(0, 5);
    std::vector<std::string> extra = LongTexts(10, 3);
    // Short aliases keep the expected item lists below readable.
    const std::vector<std::string> &t = old, &e = extra;
    struct TCase {
        const char* Name;
        std::function<void(TArray&)> Call;
        std::vector<std::string> After;
    };
    // Each case pairs a call with the items expected after it succeeds.
    const TCase cases[] = {
        {"Add", [&](TArray& a) { a.Add(e[0]); }, {t[0], t[1], t[2], t[3], t[4], e[0]}},
        {"Add of its own item", [&](TArray& a) { a.Add(*a.ItemPtr(2)); }, {t[0], t[1], t[2], t[3], t[4], t[2]}},
        {"Insert", [&](TArray& a) { a.Insert(1, e[0]); }, {t[0], e[0], t[1], t[2], t[3], t[4]}},
        {"Insert at the end", [&](TArray& a) { a.Insert(-1, e[0]); }, {t[0], t[1], t[2], t[3], t[4], e[0]}},
        {"AddArray", [&](TArray& a) { a.AddArray(e); }, {t[0], t[1], t[2], t[3], t[4], e[0], e[1], e[2]}},
        {"AddDynArray", [&](TArray& a) { a.AddDynArray(TArray(extra), 1); }, {t[0], t[1], t[2], t[3], t[4], e[1], e[2]}},
        {"Copy", [&](TArray& a) { a.Copy(TArray(extra)); }, extra},
    };
    for (const TCase& c : cases)
        for (const bool counted : {false, true}) {
            long n = 1;
            // Allocation n fails, and n rises until the call gets through. Every failing round
            // must leave the five old items.
            for (;; ++n) {
                std::vector<std::string> values;
                int count = 0;
                TArray a(values, counted ? &count : nullptr);
                a.AddArray(old);
                bool failed = false;
                {
                    utiltest::TFailingAllocation failure(n);
                    try {
                        c.Call(a);
                    } catch (const std::bad_alloc&) {
                        failed = true;
                    }
                }
                // Items are read up to Count, so spare slots past an external count are not
                // compared.
                const std::vector<std::string> items(values.begin(), values.begin() + a.Count());
                if (!failed) {
                    EXPECT_EQ(items, c.After) << c.Name;
                    break;
                }
                ASSERT_EQ(items, old) << c.Name << (counted ? " counted" : "") << ", allocation " << n;
            }
            EXPECT_GT(n, 1) << c.Name << ": the first allocation failed the call";
        }
}

// Every allocation of an add failing in turn, or every one from the n-th on,
// in linear mode and with a table: a failed add leaves neither item nor entry.
TEST(DynArrayHashed, AFailedAddLeavesNoTrace)
{
    using THashed = TDynArrayHashed<std::string>;
    const std::pair<const char*, std::function<int(THashed&, const std::string&)>> adds[] = {
        {"FindHashedUpdate", [](THashed& h, const std::string& s) { return h.FindHashedUpdate(s, true); }},
        {"AddNamed", [](THashed& h, const std::string& s) { return int(&h.AddNamed(s) - h.Array().ItemPtr(0)); }},
    };
    const std::string item = LongText(999);
    // 5 items keep the array scanned and 200 build a table. lasting fails every allocation from
    // the n-th on, not just that one.
    for (const int items : {5, 200})
        for (const bool lasting : {false, true})
            for (const auto& [name, add] : adds) {
                long n = 1;
                for (;; ++n) {
                    std::vector<std::string> values;
                    int count = 0;
                    THashed h(values, djRawUTF8, &count);
                    for (int i = 0; i < items; ++i)
                        h.FindHashedUpdate(LongText(i), true);
                    ASSERT_EQ(h.TableBuilt(), items == 200);
                    // -2 differs from any index an add returns and from -1.
                    int index = -2;
                    bool failed = false;
                    {
                        utiltest::TFailingAllocation failure(n, lasting);
                        try {
                            index = add(h, item);
                        } catch (const std::bad_alloc&) {
                            failed = true;
                        }
                    }
                    const std::string where = std::string(name) + " after " + std::to_string(items) +
                                              (lasting ? " items, allocations from " : " items, allocation ") +
                                              std::to_string(n);
                    if (!failed) {
                        EXPECT_EQ(index, items) << where;
                        EXPECT_EQ(h.FindHashed(item), items) << where;
                        break;
                    }
                    // A failed add leaves the count, every old index, and no trace of the new
                    // item.
                    ASSERT_EQ(count, items) << where;
                    EXPECT_EQ(h.FindHashed(item), -1) << where;
                    int lost = 0;
                    for (int i = 0; i < items; ++i)
                        lost += h.FindHashed(LongText(i)) != i;
                    EXPECT_EQ(lost, 0) << where;
                    // Retried without failures, the add must land at the end and hold the item in
                    // the vector.
                    EXPECT_EQ(h.FindHashedUpdate(item, true), items) << where;
                    EXPECT_EQ(h.FindHashed(item), items) << where;
                    EXPECT_EQ(values[size_t(items)], item) << where;
                }
                EXPECT_GT(n, 1) << name;
            }
}

// Removals whose first allocation fails: the item stays findable, and so does
// every other one.
TEST(DynArrayHashed, AFailedRemovalLeavesTheTableWhole)
{
    std::vector<std::string> values;
    int count = 0;
    TDynArrayHashed<std::string> h(values, djRawUTF8, &count);
    for (int i = 0; i < 200; ++i)
        h.FindHashedUpdate(LongText(i), true);
    ASSERT_TRUE(h.TableBuilt());
    int failures = 0;
    for (int i = 0; i < 200; ++i) {
        const std::string item = LongText(i);
        bool failed = false;
        {
            // Only the first allocation of each removal fails.
            utiltest::TFailingAllocation failure(1);
            try {
                h.FindHashedRemove(item);
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        }
        failures += failed;
        // An item stays findable exactly when its removal threw.
        EXPECT_EQ(h.FindHashed(item) >= 0, failed) << i;
    }
    EXPECT_GT(failures, 0) << "some items had others after them in their cluster";
    // Only the items whose removal failed remain.
    EXPECT_EQ(count, failures);
    // The survivors have shifted down over the removed items, and each must still be found at its
    // new index.
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(h.FindHashed(values[size_t(i)]), i) << i;
}
