// The dictionary: keys, deadlines on an injected clock, JSON and binary forms.

#include "utility/Dictionary.h"
#include "utility/Locker.h"
#include "utility/Persistent.h"
#include "utility/TextCompare.h"

#include "FailingAllocations.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

using namespace qul;

TEST(Dictionary, AddFindDelete)
{
    // true makes key comparison case-insensitive, so "INT" and "int" reach the entry added as
    // "Int".
    TQulDictionary<std::string, int32_t> d(true);
    EXPECT_EQ(d.Add("Int", 1), 0);
    // -1 means the key already exists and nothing was added.
    EXPECT_EQ(d.Add("INT", 2), -1);
    EXPECT_EQ(d.Find("int"), 0);
    // AddOrUpdate returns the existing index 0 and replaces the value.
    EXPECT_EQ(d.AddOrUpdate("int", 3), 0);
    int32_t v = 0;
    EXPECT_TRUE(d.FindAndCopy("INT", v));
    EXPECT_EQ(v, 3);
    for (int i = 0; i < 100; ++i)
        d.Add("k" + std::to_string(i), i);
    // After "Int" at 0, k0 to k99 took indices 1 to 100, so k10 sat at 11. Delete returns that
    // index.
    EXPECT_EQ(d.Delete("k10"), 11);
    EXPECT_FALSE(d.Exists("K10"));
    EXPECT_TRUE(d.FindAndCopy("K99", v));
    EXPECT_EQ(v, 99);
    // FindAndExtract copies the value out and removes the entry: 101 - 1 - 1 = 99 remain.
    EXPECT_TRUE(d.FindAndExtract("k50", v));
    EXPECT_EQ(v, 50);
    EXPECT_EQ(d.Count(), 99);
    // Clear returns k1's index, 2, and resets its value to the default 0 while keeping the key.
    EXPECT_EQ(d.Clear("k1"), 2);
    EXPECT_TRUE(d.FindAndCopy("k1", v));
    EXPECT_EQ(v, 0);
    d.DeleteAll();
    EXPECT_EQ(d.Count(), 0);
    EXPECT_FALSE(d.Exists("int"));
}

TEST(Dictionary, DeadlinesOnAnInjectedClock)
{
    uint32_t now = 1000;
    // Keys are case-sensitive and the time-out is 2. The lambda is the clock, so time moves when
    // now changes.
    TQulDictionary<int32_t, std::string> d(false, 2, nullptr, [&] { return now; });
    d.Add(1, "one");
    d.Add(2, "two");
    // At 1002 both deadlines (1000 + 2) are reached but not passed, so nothing goes.
    now += 2;
    EXPECT_EQ(d.DeleteDeprecated(), 0); // deadline not passed yet
    std::string v;
    // The true argument renews key 2's deadline to 1002 + 2 = 1004.
    EXPECT_TRUE(d.FindAndCopy(2, v, true)); // refreshes 2
    now += 1;
    bool keep = true;
    // Returning true lets an expired entry go. While keep is set, expired key 1 is refused.
    d.OnCanDeleteDeprecated = [&](const int32_t&, const std::string&, int) { return !keep; };
    EXPECT_EQ(d.DeleteDeprecated(), 0);
    now += 1;
    keep = false;
    // At 1004 key 1 (deadline 1002) is let go. Key 2's deadline of 1004 has not yet passed.
    EXPECT_EQ(d.DeleteDeprecated(), 1);
    EXPECT_FALSE(d.Exists(1));
    EXPECT_TRUE(d.Exists(2));
    EXPECT_EQ(d.DeleteDeprecated(), 0); // same tick: no sweep
    now += 10;
    // At 1014 key 2 has expired as well.
    EXPECT_EQ(d.DeleteDeprecated(), 1);
    EXPECT_EQ(d.Count(), 0);
}

namespace {
// Stores whatever it is given, counting the calls.
class TAlgoCountingStore final : public TAlgoCompress {
public:
    std::uint8_t AlgoID() const override { return 1; }
    const char* ClassName() const override { return "TAlgoCountingStore"; }
    std::size_t AlgoCompressDestLen(std::size_t n) const override { return n; }
    std::size_t AlgoCompress(const void*, std::size_t, void*) const override
    {
        // Counts the call and returns 0 without writing anything. All the decompress methods
        // return -1.
        ++calls;
        return 0;
    }
    std::ptrdiff_t AlgoDecompressDestLen(const void*, std::size_t) const override { return -1; }
    std::ptrdiff_t AlgoDecompress(const void*, std::size_t, void*, std::size_t) const override { return -1; }
    std::ptrdiff_t AlgoDecompressPartial(const void*, std::size_t, void*, std::size_t) const override { return -1; }
    // Mutable so the const AlgoCompress can count.
    mutable int calls = 0;
};
} // namespace

// The keys, the values, the deadlines and the algorithm of the binary form,
// read as the dictionary holds them.
TEST(Dictionary, KeysValuesDeadlinesAndAlgorithm)
{
    uint32_t now = 1000;
    // With a time-out of 5, "a" gets 1005. After the clock moves 3, "b" gets 1008.
    TQulDictionary<std::string, int32_t> d(false, 5, nullptr, [&] { return now; });
    d.Add("a", 1);
    now += 3;
    d.Add("b", 2);
    EXPECT_EQ(d.Keys().Count(), 2);
    EXPECT_EQ(*d.Keys().Array().ItemPtr(1), "b");
    EXPECT_EQ(d.Values().Count(), 2);
    EXPECT_EQ(*d.Values().ItemPtr(0), 1);
    // TimeOut holds one deadline per entry, in entry order.
    EXPECT_EQ(std::vector<uint32_t>(d.TimeOut().begin(), d.TimeOut().end()), (std::vector<uint32_t>{1005, 1008}));
    int32_t v = 0;
    EXPECT_TRUE(d.FindAndCopy("a", v, true));
    // Renewing at 1003 gives "a" 1003 + 5 = 1008.
    EXPECT_EQ(d.TimeOut()[0], 1008u) << "refreshed";
    d.Delete("a");
    // Deleting an entry removes its deadline too, keeping the arrays in step.
    EXPECT_EQ(d.TimeOut().size(), 1u);

    TQulDictionary<std::string, int32_t> plain;
    plain.Add("x", 1);
    EXPECT_TRUE(plain.TimeOut().empty()) << "no deadlines without time-outs";

    // The algorithm used when none is set.
    EXPECT_EQ(plain.CompressAlgo(), &AlgoQulLZ());
    TAlgoCountingStore store;
    plain.SetCompressAlgo(&store);
    EXPECT_EQ(plain.CompressAlgo(), &store);
    for (int i = 0; i < 40; ++i)
        plain.Add("key" + std::to_string(i), i);
    const std::string binary = plain.SaveToBinary();
    // The 41 entries, "x" and 40 keys, go through a single AlgoCompress call.
    EXPECT_EQ(store.calls, 1);
    plain.DeleteAll();
    ASSERT_TRUE(plain.LoadFromBinary(binary));
    EXPECT_EQ(plain.Count(), 41);
    // nullptr restores the default algorithm.
    plain.SetCompressAlgo(nullptr);
    EXPECT_EQ(plain.CompressAlgo(), &AlgoQulLZ());
}

// The variable given as key may also receive the value.
TEST(Dictionary, ExtractIntoTheKeyVariable)
{
    TQulDictionary<std::string, std::string> d;
    d.Add("a", "b");
    d.Add("b", "c");
    std::string s = "a";
    // s is both key and output. The lookup of "a" completes before s becomes "b", so "a" is
    // removed and "b" stays.
    EXPECT_TRUE(d.FindAndExtract(s, s));
    EXPECT_EQ(s, "b");
    EXPECT_FALSE(d.Exists("a"));
    EXPECT_TRUE(d.Exists("b"));
    EXPECT_EQ(d.Count(), 1);
}

// The handler sees every entry findable, also behind those already let go.
TEST(Dictionary, SweepHandlerFindsTheLiveEntries)
{
    uint32_t now = 1000;
    // The 40 entries added at 1000 get deadline 1002. "fresh", added at 1001, gets 1003, so at
    // 1003 only the 40 have passed.
    TQulDictionary<std::string, int32_t> d(false, 2, nullptr, [&] { return now; });
    for (int i = 0; i < 40; ++i)
        d.Add("k" + std::to_string(i), i);
    now += 1;
    d.Add("fresh", 99);
    now += 2;
    int missing = 0;
    d.OnCanDeleteDeprecated = [&](const std::string&, const int32_t& value, int) {
        for (int i = 0; i < 40; ++i)
            missing += d.Exists("k" + std::to_string(i)) ? 0 : 1;
        missing += d.Exists("fresh") ? 0 : 1;
        // Even values are let go: k0, k2 … k38, 20 entries, leaving the 20 odd ones and "fresh".
        return value % 2 == 0;
    };
    EXPECT_EQ(d.DeleteDeprecated(), 20);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(d.Count(), 21);
    int32_t v = 0;
    EXPECT_TRUE(d.FindAndCopy("k39", v));
    EXPECT_EQ(v, 39);
    // k38 holds 38, which is even, so it went.
    EXPECT_FALSE(d.Exists("k38"));
    EXPECT_TRUE(d.FindAndCopy("fresh", v));
}

// A handler that deletes or renews entries: only the expired entries it lets go
// are removed, and each is asked about once.
TEST(Dictionary, SweepHandlerChangingTheDictionary)
{
    struct Case {
        const char* name;
        std::function<bool(TQulDictionary<std::string, int32_t>&, const std::string&, int)> handler;
        const char* left;
    };
    const Case cases[] = {
        {"deletes an older entry",
         [](auto& d, const std::string& k, int) {
             // k0 was let go before k2 is asked, and deleting it again must not upset the sweep.
             if (k == "k2")
                 d.Delete("k0");
             return true;
         },
         "k3 k4 "},
        {"renews itself",
         [](auto& d, const std::string& k, int) {
             // Renewing k1 moves its deadline to 111, so it stays even though the handler agreed.
             if (k == "k1")
                 d.AddOrUpdate("k1", 11);
             return true;
         },
         "k1 k3 k4 "},
        {"renews another, deletes an older one",
         [](auto& d, const std::string& k, int) {
             if (k == "k1") {
                 d.Delete("k0");
                 // k2 is renewed before it is asked, so it is no longer expired and stays.
                 d.AddOrUpdate("k2", 22);
             }
             return true;
         },
         "k2 k3 k4 "},
        {"keeps one, deletes an older one",
         [](auto& d, const std::string& k, int) {
             if (k == "k2")
                 d.Delete("k0");
             // Returning false for k1 keeps it.
             return k != "k1";
         },
         "k1 k3 k4 "},
        {"renews an entry already let go",
         [](auto& d, const std::string& k, int) {
             // AddOrUpdate gives k0 the value 10 and deadline 111, so it survives although the
             // handler agreed to drop it.
             if (k == "k2")
                 d.AddOrUpdate("k0", 10);
             return true;
         },
         "k0 k3 k4 "},
    };
    for (const Case& c : cases) {
        uint32_t now = 100;
        // With a time-out of 5, k0 to k2 expire at 105 and k3 and k4 at 108. At 106 only k0 to k2
        // are due.
        TQulDictionary<std::string, int32_t> d(false, 5, nullptr, [&] { return now; });
        d.Add("k0", 0);
        d.Add("k1", 1);
        d.Add("k2", 2);
        now = 103;
        d.Add("k3", 3);
        d.Add("k4", 4);
        now = 106;
        std::map<std::string, int> asked;
        // Wraps the case's handler to count how often each key is asked.
        d.OnCanDeleteDeprecated = [&](const std::string& k, const int32_t&, int i) {
            ++asked[k];
            return c.handler(d, k, i);
        };
        d.DeleteDeprecated();
        std::string left;
        // Collects the remaining keys in entry order.
        d.ForEach([&](const std::string& k, int32_t&, int, int, void*) {
            left += k + " ";
            return true;
        });
        EXPECT_EQ(left, c.left) << c.name;
        for (const auto& [k, n] : asked) {
            EXPECT_EQ(n, 1) << c.name << ": " << k;
            // Only the expired k0 to k2 are ever asked.
            EXPECT_TRUE(k == "k0" || k == "k1" || k == "k2") << c.name << ": " << k;
        }
    }
}

// A name given twice keeps its first place and takes its last value.
TEST(Dictionary, NamesGivenTwiceInJSON)
{
    TQulDictionary<std::string, int32_t> d(true);
    // Being case-insensitive, "A" matches "a": its 3 replaces 1, while the key keeps the spelling
    // and place of "a".
    ASSERT_TRUE(d.LoadFromJSON(R"({"a":1,"b":2,"A":3})"));
    EXPECT_EQ(d.Count(), 2);
    EXPECT_EQ(d.SaveToJSON(), R"({"a":3,"b":2})");
    // Delete returns 0, the index of "a".
    EXPECT_EQ(d.Delete("a"), 0);
    EXPECT_FALSE(d.Exists("a"));
    EXPECT_EQ(d.SaveToJSON(), R"({"b":2})");
}

// Every allocation of an add failing in turn: the dictionary stays as it was,
// keys, values and deadlines in step.
TEST(Dictionary, AFailedAddLeavesNoTrace)
{
    using TAdd = int (TQulDictionary<std::string, std::string>::*)(const std::string&, const std::string&);
    // Both adding methods share one signature, so a single loop tests each through a member
    // pointer.
    const TAdd adds[] = {&TQulDictionary<std::string, std::string>::Add,
                         &TQulDictionary<std::string, std::string>::AddOrUpdate};
    const std::string key(40, 'K'), value(50, 'w');
    for (const TAdd add : adds) {
        bool added = false;
        // n picks the allocation made to fail. It rises until the add goes through, at most 49
        // tries.
        for (long n = 1; !added && n < 50; ++n) {
            uint32_t now = 1000;
            TQulDictionary<std::string, std::string> d(false, 5, nullptr, [&] { return now; });
            // With 63 entries, a new key lands at index 63.
            for (int i = 0; i < 63; ++i)
                d.Add("key" + std::to_string(i), std::string(40, 'v'));
            int index = -2;
            bool failed = false;
            {
                utiltest::TFailingAllocation failure(n);
                try {
                    index = (d.*add)(key, value);
                } catch (const std::bad_alloc&) {
                    failed = true;
                }
            }
            std::string found;
            if (!failed) {
                added = true;
                EXPECT_EQ(index, 63);
                EXPECT_TRUE(d.FindAndCopy(key, found));
                EXPECT_EQ(found, value);
                continue;
            }
            EXPECT_EQ(d.Count(), 63) << n;
            EXPECT_FALSE(d.Exists(key)) << n;
            // The next adds take 63 and 64, so the failure left no slot behind.
            EXPECT_EQ(d.Add("other", "o"), 63) << n;
            EXPECT_EQ(d.Add(key, value), 64) << n;
            EXPECT_TRUE(d.FindAndCopy(key, found, false)) << n;
            EXPECT_EQ(found, value) << n;
            int misplaced = 0;
            d.ForEach([&](const std::string& k, std::string&, int i, int, void*) {
                // Each entry must be found at the index the visit reports, so the hash lookup
                // agrees with the arrays.
                misplaced += d.Find(k) != i;
                return true;
            });
            EXPECT_EQ(misplaced, 0) << n;
            now += 10;
            // 65 is the 63, "other" and key, all added at 1000 with deadline 1005, which has
            // passed by 1010.
            EXPECT_EQ(d.DeleteDeprecated(), 65) << n << ": every entry has its deadline";
            EXPECT_EQ(d.Count(), 0) << n;
        }
        // Fails if all 49 tries ended in bad_alloc without one add succeeding.
        EXPECT_TRUE(added);
    }
}

// Every allocation of a load failing in turn: whatever a failed load leaves,
// keys, values and deadlines stay in step and the dictionary takes more.
TEST(Dictionary, AFailedLoadKeepsKeysAndValuesInStep)
{
    using TDictionary = TQulDictionary<std::string, std::string>;
    // Texts of over 30 characters, past short-string storage, so each key and value allocates.
    const auto text = [](int i) { return "a text long enough for the heap " + std::to_string(i); };
    TDictionary source;
    for (int i = 0; i < 100; ++i)
        source.Add(text(i), text(i + 100));
    const std::string json = source.SaveToJSON(), binary = source.SaveToBinary();
    const std::pair<const char*, std::function<bool(TDictionary&)>> loads[] = {
        {"LoadFromJSON", [&](TDictionary& d) { return d.LoadFromJSON(json); }},
        {"LoadFromBinary", [&](TDictionary& d) { return d.LoadFromBinary(binary); }},
    };
    for (const auto& [name, load] : loads) {
        long n = 1;
        // Repeats with the next n until a load succeeds.
        for (;; ++n) {
            uint32_t now = 1000;
            TDictionary d(false, 5, nullptr, [&] { return now; });
            d.Add("k", "v");
            bool loaded = false;
            {
                utiltest::TFailingAllocation failure(n);
                try {
                    loaded = load(d);
                } catch (const std::bad_alloc&) {
                }
            }
            const std::string where = std::string(name) + ", allocation " + std::to_string(n);
            if (loaded) {
                std::string found;
                // A successful load replaces the earlier "k" entry, so the count is 100, not 101.
                EXPECT_EQ(d.Count(), 100) << where;
                EXPECT_TRUE(d.FindAndCopy(text(7), found)) << where;
                EXPECT_EQ(found, text(107)) << where;
                break;
            }
            const int count = d.Count();
            std::vector<std::string> values;
            d.CopyValues(values);
            // The values must number exactly as many as the keys.
            ASSERT_EQ(values.size(), size_t(count)) << where;
            int misplaced = 0;
            d.ForEach([&](const std::string& k, std::string&, int i, int, void*) {
                misplaced += d.Find(k) != i;
                return true;
            });
            EXPECT_EQ(misplaced, 0) << where;
            // The next add lands at index count.
            EXPECT_EQ(d.Add("new", "x"), count) << where;
            now += 10;
            EXPECT_EQ(d.DeleteDeprecated(), count + 1) << where << ": every entry has its deadline";
        }
        // n above 1 shows at least one load failed, so the failure paths ran.
        EXPECT_GT(n, 1) << name;
    }
}

TEST(Dictionary, SweepWaitsForAThreadThatHoldsTheLock)
{
    // The sweep reads the deadlines only under the lock: a thread that holds it
    // while it adds entries is never raced.
    TQulDictionary<int32_t, std::string> d(false, 1, nullptr, [] { return uint32_t(100); });
    std::atomic<bool> finished {false};
    int removed = -1;
    std::thread sweeper;
    {
        // The main thread holds Safe(), so the sweeper started inside this scope must block.
        std::lock_guard g(d.Safe());
        sweeper = std::thread([&] {
            removed = d.DeleteDeprecated();
            finished = true;
        });
        // 100 ms gives the sweeper time to finish if it did not wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(finished.load()) << "the sweep went ahead while another thread held the lock";
        // Added under the lock with deadline 100 + 1 against a clock fixed at 100, so the later
        // sweep keeps it.
        d.Add(1, "one");
    }
    // Leaving the scope released the lock. The sweep then ran and removed nothing.
    sweeper.join();
    EXPECT_EQ(removed, 0);
    EXPECT_TRUE(d.Exists(1));
}

TEST(Dictionary, ExpiredLockedObjectsStayWhileHeld)
{
    uint32_t now = 50;
    TQulPersistentLock held, free1, free2;
    // With a time-out of 1, all three expire at 51.
    TQulDictionary<int32_t, TQulPersistentLock*> d(false, 1, nullptr, [&] { return now; });
    d.Add(1, &held);
    d.Add(2, &free1);
    d.Add(3, &free2);
    d.OnCanDeleteDeprecated = OnCanDeleteQulPersistentLock<int32_t, TQulPersistentLock*>;
    held.Safe().Lock();
    now += 5;
    // At 55 free1 and free2 go. held stays because its lock is taken.
    EXPECT_EQ(d.DeleteDeprecated(), 2);
    EXPECT_TRUE(d.Exists(1));
    EXPECT_FALSE(d.Exists(2));
    held.Safe().UnLock();
    // After the unlock, this second handler lets held go at 56.
    d.OnCanDeleteDeprecated = OnCanDeleteQulPersistentLocked<int32_t, TQulPersistentLock*>;
    now += 1;
    EXPECT_EQ(d.DeleteDeprecated(), 1);
    EXPECT_EQ(d.Count(), 0);
}

TEST(Dictionary, JSONForm)
{
    TQulDictionary<std::string, int32_t> d;
    d.Add("a", 1);
    d.Add("b\"", -2);
    // The quote in the key is escaped as \" in the JSON.
    EXPECT_EQ(d.SaveToJSON(), "{\"a\":1,\"b\\\"\":-2}");
    TQulDictionary<std::string, int32_t> back;
    ASSERT_TRUE(back.LoadFromJSON(d.SaveToJSON()));
    int32_t v = 0;
    EXPECT_TRUE(back.FindAndCopy("b\"", v));
    EXPECT_EQ(v, -2);
    // "x" is not an integer, so the load fails and empties the dictionary, earlier entries
    // included.
    EXPECT_FALSE(back.LoadFromJSON("{\"a\":1,\"b\":\"x\",\"c\":3}"));
    EXPECT_EQ(back.Count(), 0);

    // Documents among the values take the options given.
    TQulDictionary<std::string, TVariant> docs;
    TVariant doc;
    for (const uint16_t options : {JSON_OPTIONS_FAST, uint16_t(dvoReturnNullForUnknownProperty)}) {
        ASSERT_TRUE(docs.LoadFromJSON(R"({"k":{"b":1}})", options));
        ASSERT_TRUE(docs.FindAndCopy("k", doc));
        ASSERT_NE(doc.DocPtr(), nullptr);
        // For the second options value this equality holds only if dvoReturnNullForUnknownProperty
        // is one of JSON_OPTIONS_FAST's bits and the others are clear. So each document carries
        // exactly the options given.
        EXPECT_EQ(doc.DocPtr()->VOptions & JSON_OPTIONS_FAST, options);
    }
}

TEST(Dictionary, BinaryForm)
{
    TQulDictionary<std::string, std::string> d;
    // An empty dictionary saves as the empty string.
    EXPECT_EQ(d.SaveToBinary(), "");
    d.Add("k", "v");
    const std::string stored = d.SaveToBinary();
    // Small: kept uncompressed behind the 9-byte head.
    EXPECT_EQ(stored.size(), 9 + 2 * (3 + 4 + 2));
    EXPECT_NE(stored.find("\x01k"), std::string::npos);
    TQulDictionary<std::string, std::string> back;
    ASSERT_TRUE(back.LoadFromBinary(stored));
    std::string v;
    EXPECT_TRUE(back.FindAndCopy("k", v));
    EXPECT_EQ(v, "v");

    for (int i = 0; i < 200; ++i)
        d.Add("key" + std::to_string(i), std::string(50, 'x'));
    const std::string packed = d.SaveToBinary();
    // The default form of 201 entries is smaller than the form SaveToBinary(true) gives.
    EXPECT_LT(packed.size(), d.SaveToBinary(true).size());
    ASSERT_TRUE(back.LoadFromBinary(packed));
    EXPECT_EQ(back.Count(), 201);
    std::string broken = packed;
    // Flipping bits in the middle corrupts the stored data.
    broken[broken.size() / 2] ^= 0x55;
    EXPECT_FALSE(back.LoadFromBinary(broken));
    // A load that fails leaves the earlier 201 entries untouched.
    EXPECT_EQ(back.Count(), 201); // nothing read, nothing changed
}

TEST(Dictionary, ValuesAndVisits)
{
    uint32_t now = 100;
    TQulDictionary<std::string, int32_t> d(false, 10, nullptr, [&] { return now; });
    // Values alternate 0, 1, 0, 1 for a to d.
    for (const char* k : {"a", "b", "c", "d"})
        d.Add(k, int32_t(*k - 'a') % 2);
    std::string key;
    // The first key in entry order holding 1 is "b".
    EXPECT_TRUE(d.FindKeyFromValue(1, key));
    EXPECT_EQ(key, "b");
    EXPECT_FALSE(d.FindKeyFromValue(7, key));
    EXPECT_EQ(d.SaveValuesToJSON(), "[0,1,0,1]");
    std::vector<int32_t> values;
    d.CopyValues(values);
    EXPECT_EQ(values, (std::vector<int32_t>{0, 1, 0, 1}));

    // Visits stop after the first false; matches by key or value.
    std::vector<std::string> seen;
    auto note = [&](const std::string& k, int32_t&, int, int count, void* opaque) {
        seen.push_back(k);
        EXPECT_EQ(count, 4);
        return k != *static_cast<std::string*>(opaque);
    };
    std::string stopAt = "c";
    // note returns false at "c", so the visit stops there and returns 3, the entries visited.
    EXPECT_EQ(d.ForEach(note, &stopAt), 3);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
    // Without a callback nothing is visited.
    EXPECT_EQ(d.ForEach(nullptr), 0);
    seen.clear();
    stopAt = "none";
    // Keys are not compared and CompareInteger matches value 1, so only b and d match.
    EXPECT_EQ(d.ForEach(note, nullptr, CompareInteger, "x", 1, &stopAt), 2);
    EXPECT_EQ(seen, (std::vector<std::string>{"b", "d"}));
    // With both compares an entry matches by key "a" or value 1: a, b and d, 3 in all.
    EXPECT_EQ(d.ForEach(note, CompareRawByteString, CompareInteger, "a", 1, &stopAt), 3);
    // With no compare at all nothing matches.
    EXPECT_EQ(d.ForEach(note, nullptr, nullptr, "a", 1, &stopAt), 0);

    // Unlocked access by address; a new key gets a default value and a deadline.
    std::lock_guard lock(d.Safe());
    int index = -1;
    // Index 2 because c was the third added.
    int32_t* v = d.FindValue("c", false, &index);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(index, 2);
    *v = 42;
    // A missing key gives nullptr and index -1.
    EXPECT_EQ(d.FindValue("zz", false, &index), nullptr);
    EXPECT_EQ(index, -1);
    bool added = false;
    // e is appended at index 4 with the default value 0.
    int32_t* fresh = d.FindValueOrAdd("e", added, &index);
    EXPECT_TRUE(added);
    EXPECT_EQ(index, 4);
    EXPECT_EQ(*fresh, 0);
    // c keeps the 42 written through the pointer.
    EXPECT_EQ(*d.FindValueOrAdd("c", added), 42);
    EXPECT_FALSE(added);
    EXPECT_EQ(d.RawCount(), 5);
    now = 111; // every deadline (100 + 10) has passed
    EXPECT_EQ(d.DeleteDeprecated(), 5);

    d.SetCapacity(200);
    EXPECT_EQ(d.Capacity(), 200);
}

TEST(Dictionary, ArrayValues)
{
    TQulDictionary<std::string, std::vector<int32_t>> d;
    d.Add("k", {1, 2});
    struct Case {
        const char* action;
        const char* key;
        int32_t item;
        bool result;
        std::vector<int32_t> after;
    };
    const Case cases[] = {
        {"find", "k", 2, true, {1, 2}},         {"find", "k", 3, false, {1, 2}},
        {"find", "none", 1, false, {1, 2}},     {"add", "k", 3, true, {1, 2, 3}},
        {"addonce", "k", 3, false, {1, 2, 3}},  {"addonce", "k", 4, true, {1, 2, 3, 4}},
        {"update", "k", 4, true, {1, 2, 3, 4}}, {"delete", "k", 2, true, {1, 3, 4}},
        {"delete", "k", 2, false, {1, 3, 4}},   {"add", "none", 1, false, {1, 3, 4}},
    };
    // The cases act on "k", or on the absent "none", one after another, each building on the last.
    // addonce refuses 3 once it is present, and update succeeds with the array unchanged. The
    // second delete of 2 finds nothing, and adding to "none" creates no entry.
    for (const Case& c : cases) {
        const std::string action = c.action;
        bool result = false;
        if (action == "find")
            result = d.FindInArray(c.key, c.item);
        else if (action == "add")
            result = d.AddInArray(c.key, c.item);
        else if (action == "addonce")
            result = d.AddOnceInArray(c.key, c.item);
        else if (action == "update")
            result = d.UpdateInArray(c.key, c.item);
        else
            result = d.DeleteInArray(c.key, c.item);
        EXPECT_EQ(result, c.result) << c.action << " " << c.item;
        std::vector<int32_t> now;
        d.FindAndCopy("k", now);
        EXPECT_EQ(now, c.after) << c.action << " " << c.item;
    }
    EXPECT_EQ(d.SaveToJSON(), R"({"k":[1,3,4]})");
    TQulDictionary<std::string, std::vector<int32_t>> back;
    ASSERT_TRUE(back.LoadFromBinary(d.SaveToBinary()));
    std::vector<int32_t> items;
    EXPECT_TRUE(back.FindAndCopy("k", items));
    EXPECT_EQ(items, (std::vector<int32_t>{1, 3, 4}));
    // An empty array loads as an entry.
    ASSERT_TRUE(back.LoadFromJSON(R"({"a":[5],"b":[]})"));
    EXPECT_TRUE(back.FindInArray("a", 5));
    EXPECT_EQ(back.Count(), 2);
}

namespace {

// A record key. Its type names Name as text and Extra as an integer.
struct TNamedKey {
    std::string Name;
    int32_t Extra = 0;
};
const TRecordType& QulRecordType(const TNamedKey*)
{
    // Static, so the type is made on the first call only.
    static const TRecordType& type = TRecordType::Make<TNamedKey>("TNamedKey", "Name:RawUTF8 Extra:integer",
                                                                  &TNamedKey::Name, &TNamedKey::Extra);
    return type;
}

// Adds n keys twice, then asks for each through a fresh copy; the number of
// entries after the two rounds and the number found.
template <typename K, typename Make>
std::pair<int, int> AddTwiceAndFind(Make make, bool caseInsensitive = false, int n = 2000)
{
    TQulDictionary<K, int32_t> d(caseInsensitive);
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < n; ++i)
            d.Add(make(i, pass), i);
    int found = 0;
    for (int i = 0; i < n; ++i)
        found += d.Exists(make(i, 2));
    // {n, n} means the second pass was refused and every key was found.
    return {d.Count(), found};
}

// Plain keys whose members leave padding between them.
struct TPaddedKey {
    // Tag followed by an int32 leaves padding bytes, as the static_assert below confirms.
    uint8_t Tag;
    int32_t Id;
    uint16_t Part;
};
struct TNestedPaddedKey {
    TPaddedKey Inner;
    double Weight;
    char Letters[3];
};
static_assert(!std::has_unique_object_representations_v<TPaddedKey>);

// A key built over bytes that are all `fill` first, so that its padding differs
// from one copy to the next while its members are equal.
template <typename K, typename Set>
K FilledKey(uint8_t fill, Set set)
{
    alignas(K) unsigned char storage[sizeof(K)];
    // Fills every byte, padding included, before the members are set.
    std::memset(storage, fill, sizeof storage);
    K* key = reinterpret_cast<K*>(storage);
    set(*key);
    K copy;
    // memcpy carries the padding bytes along with the members.
    std::memcpy(&copy, storage, sizeof copy);
    return copy;
}

// i = 9 gives "key xxx9": 9 % 7 + 1 = 3 x's. Keys vary in length as well as content.
std::string KeyText(int i) { return "key " + std::string(size_t(i % 7 + 1), 'x') + std::to_string(i); }

} // namespace

// Keys of every kind are hashed and compared by value: the same key added again
// is refused and found, whatever copy of it is asked for.
TEST(Dictionary, KeysHashedByValue)
{
    const int n = 2000;
    const std::pair<int, int> all = {n, n};
    EXPECT_EQ(AddTwiceAndFind<std::u16string>([](int i, int) { return UTF8ToUnicodeString(KeyText(i)); }), all);
    EXPECT_EQ(AddTwiceAndFind<TVariant>([](int i, int) { return TVariant::UTF8(KeyText(i)); }), all);
    EXPECT_EQ(AddTwiceAndFind<std::vector<int32_t>>([](int i, int) { return std::vector<int32_t>{i, -i, 7}; }), all);
    EXPECT_EQ(AddTwiceAndFind<std::string>([](int i, int pass) {
                  std::string k = KeyText(i);
                  // The second pass adds upper-case copies, which the case-insensitive dictionary
                  // refuses.
                  return pass == 1 ? UpperCaseCopy(k) : k;
              }, true), all);
    // Zero and minus zero are the same key.
    EXPECT_EQ(AddTwiceAndFind<double>([](int i, int pass) { return i == 0 ? (pass == 1 ? -0.0 : 0.0) : i * 1.5; }),
              all);
    // Here -0.0f is added first and 0.0f second.
    EXPECT_EQ(AddTwiceAndFind<float>([](int i, int pass) { return i == 0 ? (pass == 1 ? 0.0f : -0.0f) : i * 1.5f; }),
              all);
    EXPECT_EQ(AddTwiceAndFind<TVariant>([](int i, int pass) {
                  return i == 0 ? TVariant::Double(pass == 1 ? -0.0 : 0.0) : TVariant::Double(i * 1.5);
              }),
              all);
    EXPECT_EQ(AddTwiceAndFind<TVariant>([](int i, int pass) {
                  return i == 0 ? TVariant::Single(pass == 1 ? 0.0f : -0.0f) : TVariant::Single(i * 1.5f);
              }),
              all);
    // A record is keyed by its leading text; the rest of it does not count.
    EXPECT_EQ(AddTwiceAndFind<TNamedKey>([](int i, int pass) { return TNamedKey{KeyText(i), pass}; }), all);
}

// Plain struct keys are equal by their members: other padding bytes neither add
// a second entry nor miss the first.
TEST(Dictionary, PaddingOfPlainKeysDoesNotCount)
{
    const int n = 500;
    const std::pair<int, int> all = {n, n};
    EXPECT_EQ(AddTwiceAndFind<TPaddedKey>(
                  [](int i, int pass) {
                      // Padding holds 0x11, 0x22 and then 0x33 across the three passes, while the
                      // members match.
                      return FilledKey<TPaddedKey>(uint8_t(0x11 * (pass + 1)), [i](TPaddedKey& k) {
                          k.Tag = uint8_t(i % 3);
                          k.Id = i;
                          k.Part = uint16_t(i / 7);
                      });
                  },
                  false, n),
              all);
    EXPECT_EQ(AddTwiceAndFind<TNestedPaddedKey>(
                  [](int i, int pass) {
                      // Padding bytes of 0x5A, 0x5B and 0x5C across the passes.
                      return FilledKey<TNestedPaddedKey>(uint8_t(0x5A + pass), [i](TNestedPaddedKey& k) {
                          k.Inner.Tag = 1;
                          k.Inner.Id = i;
                          k.Inner.Part = 2;
                          k.Weight = i * 0.5;
                          k.Letters[0] = 'a';
                          k.Letters[1] = char('a' + i % 26);
                          k.Letters[2] = 0;
                      });
                  },
                  false, n),
              all);
    // Members still count: keys differing in their last member only are two.
    TQulDictionary<TPaddedKey, int32_t> d;
    d.Add(TPaddedKey{1, 2, 3}, 1);
    d.Add(TPaddedKey{1, 2, 4}, 2);
    // Keys that differ only in Part are two entries.
    EXPECT_EQ(d.Count(), 2);
}
