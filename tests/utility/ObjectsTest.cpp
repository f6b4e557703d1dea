// String streams, lists, interning, and the library's start-up and shutdown.
#include "utility/Crc.h"
#include "utility/DateTime.h"
#include "utility/Emoji.h"
#include "utility/HexBase64.h"
#include "utility/Interning.h"
#include "utility/JsonSerializers.h"
#include "utility/LibraryStartup.h"
#include "utility/Persistent.h"
#include "utility/QulException.h"
#include "utility/SystemInfo.h"
#include "utility/TextStreams.h"
#include "utility/TextWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace qul;

// Writing into the middle of a raw-byte string stream drops everything after the written bytes.
// From position 2, writing "abc" into "0123456789" leaves "01abc" with the position at 5, and a
// zero-length write returns 0.
TEST(Streams, WriteCutsOffTheRest)
{
    TRawByteStringStream s("0123456789");
    EXPECT_EQ(s.Seek(2, TSeekOrigin::Beginning), 2);
    EXPECT_EQ(s.Write("abc", 3), 3);
    EXPECT_EQ(s.DataString(), "01abc");
    EXPECT_EQ(s.Position(), 5);
    EXPECT_EQ(s.Write("x", 0), 0);
    char buf[8] = {};
    s.Seek(1, TSeekOrigin::Beginning);
    // The request for 100 bytes yields only the 4 left after position 1, so the zero-filled buf
    // still ends in a terminator for EXPECT_STREQ. The read that follows starts at the end and
    // returns 0.
    EXPECT_EQ(s.Read(buf, 100), 4);
    EXPECT_STREQ(buf, "1abc");
    EXPECT_EQ(s.Read(buf, 1), 0);
}

TEST(Streams, SeekOrigins)
{
    // Each case starts a fresh 10-byte stream at start, seeks by offset from origin, and expects
    // the position clamped to 0..10. For example, 2 - 5 from the current position stops at 0, and
    // 20 from the beginning stops at 10.
    const struct {
        int64_t start;
        int64_t offset;
        TSeekOrigin origin;
        int64_t position;
    } cases[] = {
        {0, 4, TSeekOrigin::End, 6}, // from the end the offset counts back
        {0, 20, TSeekOrigin::Beginning, 10},
        {2, -5, TSeekOrigin::Current, 0},
        {2, 3, TSeekOrigin::Current, 5},
        {0, -1, TSeekOrigin::End, 10},
    };
    // With the End origin a positive offset moves back. So 4 from the end of 10 gives 6, while -1
    // from the end would pass the end and is held at 10.
    for (const auto& c : cases) {
        TRawByteStringStream s(std::string(10, 'x'));
        s.Seek(c.start, TSeekOrigin::Beginning);
        EXPECT_EQ(s.Seek(c.offset, c.origin), c.position);
    }
    TRawByteStringStream s(std::string(10, 'x'));
    s.Seek(8, TSeekOrigin::Beginning);
    // Shrinking the size below the position pulls the position down to the new size, here from 8
    // to 4.
    s.SetSize(4);
    EXPECT_EQ(s.Position(), 4);
    // The fake writer reports every byte count as written, even with a null buffer. After 12
    // bytes, its seek of 7 from the end returns 7.
    TFakeWriterStream fake;
    EXPECT_EQ(fake.Write(nullptr, 12), 12);
    EXPECT_EQ(fake.Seek(7, TSeekOrigin::End), 7);
}

TEST(Streams, WritesFromTheirOwnContent)
{
    TRawByteStringStream grown(std::string(20, 'a'));
    grown.Seek(0, TSeekOrigin::End);
    // The source points into the stream's own buffer, and appending it must still copy all 20
    // bytes.
    EXPECT_EQ(grown.Write(grown.DataString().data(), 20), 20);
    EXPECT_EQ(grown.DataString(), std::string(40, 'a'));

    // Cutting the string must not spoil the bytes still to be copied.
    TRawByteStringStream cut("0123456789");
    // At position 0 the write truncates after the written bytes, and it still copies "234" from
    // offsets 2 to 4.
    EXPECT_EQ(cut.Write(cut.DataString().data() + 2, 3), 3);
    EXPECT_EQ(cut.DataString(), "234");

    TMemoryStream memory;
    memory.Write("0123456789", 10);
    // The memory stream appends a copy of its own first 10 bytes, which leaves the position at 20
    // until the seek back to 0.
    EXPECT_EQ(memory.Write(memory.Memory().data(), 10), 10);
    EXPECT_EQ(std::string(memory.Memory().begin(), memory.Memory().end()), "01234567890123456789");
    memory.Seek(0, TSeekOrigin::Beginning);
    char head[4] = {};
    EXPECT_EQ(memory.Read(head, 3), 3);
    EXPECT_STREQ(head, "012");
}

TEST(Streams, SeeksFarOutStayInside)
{
    // Offsets at the int64 limits would overflow if simply added to the position. Each stream must
    // still clamp the result to 0..10.
    constexpr int64_t Max = std::numeric_limits<int64_t>::max();
    constexpr int64_t Min = std::numeric_limits<int64_t>::min();
    const struct {
        int64_t start;
        int64_t offset;
        TSeekOrigin origin;
        // The memory stream counts forward from the end, so Min from the end gives 0 there but 10
        // in the string stream. Max from the end gives 10 there but 0 in the string stream.
        int64_t stringPosition; // from the end the string stream counts back
        int64_t memoryPosition;
    } cases[] = {
        {5, Max, TSeekOrigin::Current, 10, 10}, {5, Min, TSeekOrigin::Current, 0, 0},
        {5, Min, TSeekOrigin::End, 10, 0},      {5, Max, TSeekOrigin::End, 0, 10},
        {5, Min, TSeekOrigin::Beginning, 0, 0}, {5, Max, TSeekOrigin::Beginning, 10, 10},
    };
    for (const auto& c : cases) {
        TRawByteStringStream s(std::string(10, 'x'));
        s.Seek(c.start, TSeekOrigin::Beginning);
        // The message on each check prints the case's start, offset and origin so that a failing
        // row can be found.
        EXPECT_EQ(s.Seek(c.offset, c.origin), c.stringPosition)
            << c.start << " " << c.offset << " " << int(c.origin);
        TMemoryStream m;
        m.Write("0123456789", 10);
        m.Seek(c.start, TSeekOrigin::Beginning);
        EXPECT_EQ(m.Seek(c.offset, c.origin), c.memoryPosition)
            << c.start << " " << c.offset << " " << int(c.origin);
    }
    TRawByteStringStream s("abc");
    s.Seek(0, TSeekOrigin::End);
    // A write whose count is far beyond what the string can hold throws EStreamError and leaves
    // "abc" untouched.
    EXPECT_THROW(s.Write("x", Max), EStreamError);
    EXPECT_EQ(s.DataString(), "abc");
}

TEST(Streams, NegativeCountsMoveNothing)
{
    // The file sits in the system temp directory and is removed at the end of the test.
    const std::string name =
        (std::filesystem::temp_directory_path() / "calidrex-negative-count.txt").string();
    {
        // The stream lives in its own scope, so it is closed before the file's size is read from
        // disk.
        TReplacingFileStream file(name);
        char byte = 'z';
        EXPECT_EQ(file.Write("abc", 3), 3);
        // A negative count writes nothing and returns 0.
        EXPECT_EQ(file.Write("abc", -1), 0);
        file.Seek(0, TSeekOrigin::Beginning);
        // A negative read count likewise returns 0 and leaves the target byte as 'z'.
        EXPECT_EQ(file.Read(&byte, -1), 0);
        EXPECT_EQ(byte, 'z');
        // Commit returns true, and afterwards the file on disk holds exactly the 3 bytes written.
        EXPECT_TRUE(file.Commit());
    }
    EXPECT_EQ(std::filesystem::file_size(name), 3u);
    std::filesystem::remove(name);
}

namespace {
// Notes its destruction in a shared log.
class Tracked : public TQulPersistent {
public:
    // Keeps a reference to the caller's log, so the log must outlive every Tracked made with it.
    Tracked(std::vector<int>& log, int id) : fLog(log), fId(id) {}
    // Appends its id on destruction, so a test can read back the order in which objects were
    // freed.
    ~Tracked() override { fLog.push_back(fId); }

private:
    std::vector<int>& fLog;
    int fId;
};
} // namespace

TEST(Lists, ObjectListsFreeInOrder)
{
    std::vector<int> log;
    {
        TQulObjectList list;
        for (int i = 1; i <= 3; ++i)
            list.Add(new Tracked(log, i));
        // ClearFromLast frees the items from the last added to the first, which gives ids 3, 2, 1.
        list.ClearFromLast();
        EXPECT_EQ(log, (std::vector<int>{3, 2, 1}));
        log.clear();
        for (int i = 1; i <= 3; ++i)
            list.Add(new Tracked(log, i));
        // Deleting index 1 frees the object held there (id 2) at once, and the count drops to 2.
        list.Delete(1);
        EXPECT_EQ(log, (std::vector<int>{2}));
        EXPECT_EQ(list.Count(), 2);
    } // destroying the list frees the rest first to last
    // The list's destructor then frees ids 1 and 3 in list order, after the 2 logged earlier.
    EXPECT_EQ(log, (std::vector<int>{2, 1, 3}));

    // A list made with false does not own its items: Clear removes the entry but frees nothing, so
    // the log keeps its 3 entries.
    TQulObjectList borrowed(false);
    Tracked kept(log, 9);
    borrowed.Add(&kept);
    borrowed.Clear();
    EXPECT_EQ(log.size(), 3u);

    // An owning list given an object it holds keeps its one entry.
    log.clear();
    {
        TQulObjectList owning;
        auto* once = new Tracked(log, 7);
        // A second Add of the same pointer returns the index it already has, so the object is
        // freed only once when the list goes out of scope.
        EXPECT_EQ(owning.Add(once), 0);
        EXPECT_EQ(owning.Add(once), 0);
        EXPECT_EQ(owning.Count(), 1);
    }
    EXPECT_EQ(log, std::vector<int>{7});
}

// An owning list never owns itself, nor an owning list that owns it: such an add
// (also through the plain list's Add) is refused and each list keeps what it held.
TEST(Lists, AnOwningListNeverOwnsItself)
{
    std::vector<int> log;
    {
        // outer is held by unique_ptr so that leaving the scope frees it, and through it inner,
        // innermost and the Tracked with id 1.
        auto outer = std::make_unique<TQulObjectList>();
        EXPECT_THROW(outer->Add(outer.get()), EQulException);
        auto* inner = new TQulObjectList();
        outer->Add(inner);
        auto* innermost = new TQulObjectList();
        inner->Add(innermost);
        innermost->Add(new Tracked(log, 1));
        // inner is owned by outer, so letting inner own outer would close an ownership cycle. The
        // add throws instead.
        EXPECT_THROW(inner->Add(outer.get()), EQulException);
        // The check also walks further up the chain: outer owns inner, which owns innermost.
        EXPECT_THROW(innermost->Add(outer.get()), EQulException);
        // The same through the plain list's Add; an object held already keeps its entry.
        TQulList& plainView = *innermost;
        EXPECT_THROW(plainView.Add(outer.get()), EQulException);
        // Adding a list to itself is refused even when it arrives as a plain TQulPersistent
        // pointer.
        EXPECT_THROW(plainView.Add(static_cast<TQulPersistent*>(innermost)), EQulException);
        // Get(0) is the Tracked that innermost already holds, so Add returns its index 0 and adds
        // nothing.
        EXPECT_EQ(plainView.Add(innermost->Get(0)), 0);
        EXPECT_EQ(innermost->Count(), 1);
        // A list that does not own its items may hold any of them.
        TQulObjectList borrowed(false);
        // A non-owning list may hold itself, because freeing it never frees its items.
        EXPECT_EQ(borrowed.Add(&borrowed), 0);
        auto* lending = new TQulObjectList(false);
        outer->Add(lending);
        // lending is owned by outer but does not own what it holds, so holding outer forms no
        // ownership cycle. outer then holds inner and lending, a count of 2.
        EXPECT_EQ(lending->Add(outer.get()), 0);
        EXPECT_EQ(outer->Count(), 2);
    }
    // The Tracked is logged once, so the nested owning lists freed it exactly once.
    EXPECT_EQ(log, std::vector<int>{1});
}

TEST(Lists, CapacityGrowth)
{
    // By 4 below 9 items, by 16 up to 128, then by a quarter.
    const std::vector<int> expected = {4, 8, 12, 28, 44, 60, 76, 92, 108, 124, 140, 175, 218, 272, 340};
    // seen records each capacity once, at the moment the capacity changes during the adds.
    std::vector<int> seen;
    TQulList list;
    int marker = 0;
    while (list.Count() < 300) {
        list.Add(&marker);
        if (seen.empty() || seen.back() != list.Capacity())
            seen.push_back(list.Capacity());
    }
    // Past 128, each step adds a quarter rounded down: 140 + 35 = 175, 175 + 43 = 218, 218 + 54 =
    // 272, 272 + 68 = 340.
    EXPECT_EQ(seen, expected);
    // Deleting down to a third of the capacity shrinks it to the count.
    while (list.Count() > 100)
        list.Delete(0);
    EXPECT_EQ(list.Capacity(), 169);
}

TEST(Lists, DeleteAndSearch)
{
    TQulList list;
    int a = 0, b = 0, c = 0;
    list.Add(&a);
    list.Add(&b);
    list.Add(&c);
    // Indexes outside 0..Count-1 are ignored, so these two deletes leave all 3 items.
    list.Delete(-1);
    list.Delete(3);
    EXPECT_EQ(list.Count(), 3);
    // Remove returns the index the item had, and -1 once it is gone. c then moves down to index 1.
    EXPECT_EQ(list.Remove(&b), 1);
    EXPECT_EQ(list.Remove(&b), -1);
    EXPECT_EQ(list.Get(1), &c);
    // Get past the last index returns nullptr rather than failing.
    EXPECT_EQ(list.Get(2), nullptr);
    EXPECT_TRUE(list.Exists(&a));
    try {
        // Assigning from a null list throws EConvertError with the message checked below.
        list.Assign(nullptr);
        FAIL() << "nil was assigned";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Cannot assign a nil to a TQulList");
    }
}

TEST(Lists, MethodArrays)
{
    int x = 0, y = 0;
    TMethodArray methods;
    // An entry is a pair of pointers. Adding a pair that is already present returns false and adds
    // nothing.
    EXPECT_TRUE(MethodArrayAdd(methods, {&x, &y}));
    EXPECT_FALSE(MethodArrayAdd(methods, {&x, &y}));
    EXPECT_TRUE(MethodArrayAdd(methods, {&x, &x}));
    EXPECT_EQ(MethodArrayFind(methods, {&x, &x}), 1);
    // Find matches both halves of the pair, so {nullptr, &x} is not found.
    EXPECT_EQ(MethodArrayFind(methods, {nullptr, &x}), -1);
    MethodArrayRemove(methods, {&x, &y});
    // Removing the first pair shifts {&x, &x} down to index 0.
    EXPECT_EQ(MethodArrayFind(methods, {&x, &x}), 0);
    // An index past the end is ignored, so the one remaining entry stays.
    MethodArrayDelete(methods, 5);
    EXPECT_EQ(methods.size(), 1u);
}

TEST(Interning, OneCopyPerText)
{
    try {
        // The slot count must be a power of 2, so 3 is refused in the constructor.
        TRawUTF8Interning bad(3);
        FAIL() << "3 slots were accepted";
    } catch (const EQulException& e) {
        EXPECT_STREQ(e.what(), "TRawUTF8Interning.Create(3) not allowed: should be a power of 2");
    }
    TRawUTF8Interning pool(4);
    std::string a = "name", b = "na";
    // b is built separately from a, so sharing the same text object below comes from equal
    // content, not from the same source string.
    b += "me";
    TSharedText first = pool.Unique(a);
    TSharedText second = pool.Unique(b);
    EXPECT_EQ(first.get(), second.get());
    TSharedText other = pool.Unique("other");
    // An empty text yields nullptr and is not stored, so the pool counts only "name" and "other".
    EXPECT_EQ(pool.Unique(""), nullptr);
    EXPECT_EQ(pool.Count(), 2);
    other.reset(); // only the pool still holds "other"
    // Clean removes the one entry no caller still holds and returns how many it removed.
    EXPECT_EQ(pool.Clean(1), 1);
    EXPECT_EQ(pool.Count(), 1);
    pool.Clear();
    EXPECT_EQ(pool.Count(), 0);
    // After Clear, the text survives because first still holds it.
    EXPECT_EQ(*first, "name");
}

TEST(Startup, ShutdownFreesLastFirstAndOnce)
{
    std::vector<int> log;
    Tracked* variable = nullptr;
    {
        TShutdownList shutdown;
        // Objects added with AddObject are freed last added first, so 2 is freed before 1.
        shutdown.AddObject(new Tracked(log, 1));
        shutdown.AddObject(new Tracked(log, 2));
        // The registered object is freed after the added ones, and Run sets the variable back to
        // nullptr.
        shutdown.RegisterFreeAtShutdown(variable, new Tracked(log, 3));
        EXPECT_NE(variable, nullptr);
        shutdown.Run();
        EXPECT_EQ(variable, nullptr);
        EXPECT_EQ(log, (std::vector<int>{2, 1, 3}));
        // A second Run, and then the list's own destruction, free nothing more.
        shutdown.Run();
    }
    EXPECT_EQ(log.size(), 3u); // nothing freed twice
}

namespace {
// On destruction registers its 40 variables (kept by the test) and one object
// with the shutdown list.
class Registering : public TQulPersistent {
public:
    // Holds references only, so the list, log and vector must outlive the object.
    Registering(TShutdownList& list, std::vector<int>& log, std::vector<Tracked*>& variables)
        : fList(list), fLog(log), fVariables(variables)
    {
    }
    ~Registering() override
    {
        // Each slot in the caller's vector receives a new Tracked with id 9 while the shutdown is
        // already freeing this object.
        for (Tracked*& v : fVariables)
            fList.RegisterFreeAtShutdown(v, new Tracked(fLog, 9));
        // The extra object with id 8 is added the same way, in the middle of the freeing.
        fList.AddObject(new Tracked(fLog, 8));
    }

private:
    TShutdownList& fList;
    std::vector<int>& fLog;
    std::vector<Tracked*>& fVariables;
};
} // namespace

// What the destructors register while the shutdown frees is freed as well.
TEST(Startup, ShutdownFreesWhatItsDestructorsRegister)
{
    std::vector<int> log;
    std::vector<Tracked*> first(40, nullptr), second(40, nullptr);
    {
        TShutdownList shutdown;
        Registering* variable = nullptr;
        // Each Registering adds 40 variables and 1 object during its own destruction. Run must
        // free those as well and clear all 80 variables.
        shutdown.RegisterFreeAtShutdown(variable, new Registering(shutdown, log, first));
        shutdown.AddObject(new Registering(shutdown, log, second));
        shutdown.Run();
        EXPECT_EQ(variable, nullptr);
        EXPECT_EQ(std::count(first.begin(), first.end(), nullptr), 40);
        EXPECT_EQ(std::count(second.begin(), second.end(), nullptr), 40);
    }
    // 2 Registering objects give 2 x 40 = 80 ids of 9 and 2 ids of 8, 82 in all, with none freed
    // twice.
    EXPECT_EQ(std::count(log.begin(), log.end(), 9), 80);
    EXPECT_EQ(std::count(log.begin(), log.end(), 8), 2);
    EXPECT_EQ(log.size(), 82u);
}

TEST(Startup, ProcessorFeatures)
{
    InitializeQulLibrary();
    // A second start-up call must pass without harm.
    InitializeQulLibrary();
#if defined(__x86_64__)
    // __builtin_cpu_init is run before the __builtin_cpu_supports queries it prepares.
    __builtin_cpu_init();
    // SSE2 belongs to every x86-64 processor, so it must always be reported.
    EXPECT_TRUE(CpuFeatures.Sse2());
    // The hardware crc32c step gives the known value, so SSE4.2 stays when present.
    EXPECT_EQ(CpuFeatures.Sse42(), bool(__builtin_cpu_supports("sse4.2")));
    EXPECT_EQ(CpuFeatures.Popcnt(), bool(__builtin_cpu_supports("popcnt")));
    // The compiler's own check also asks whether the system saves the vector registers.
    EXPECT_EQ(CpuFeatures.Avx(), bool(__builtin_cpu_supports("avx")));
    EXPECT_EQ(CpuFeatures.Avx2(), bool(__builtin_cpu_supports("avx2")));
    EXPECT_EQ(CpuFeatures.Fma(), bool(__builtin_cpu_supports("fma")));
#endif
}

TEST(Startup, VectorFeaturesNeedTheSystemToSaveTheRegisters)
{
    // These are the CPUID bit positions in leaf 1 ECX (FMA, SSE4.2, OSXSAVE, AVX) and leaf 7 EBX
    // (AVX2, BMI1).
    constexpr std::uint32_t fma = 1u << 12, sse42 = 1u << 20, osxsave = 1u << 27, avx = 1u << 28;
    constexpr std::uint32_t avx2 = 1u << 5, bmi1 = 1u << 3;
    struct Case {
        bool osxsave;
        std::uint64_t xcr0;  // bit 1 SSE state, bit 2 AVX state
        bool kept;
    };
    // Features are kept only when OSXSAVE is set and XCR0 has both bit 1 and bit 2. 0x6 and 0xE7
    // have both, 0x2 and 0x4 only one, and the last case lacks OSXSAVE.
    const Case cases[] = {{true, 0x6, true},  {true, 0xE7, true}, {true, 0x2, false},
                          {true, 0x4, false}, {true, 0x0, false}, {false, 0x6, false}};
    for (const Case& c : cases) {
        TCpuFeatures f;
        f.Leaf1Ecx = fma | sse42 | avx | (c.osxsave ? osxsave : 0);
        f.Leaf7Ebx = avx2 | bmi1;
        DropUnsavedVectorFeatures(f, c.xcr0);
        EXPECT_EQ(f.Fma(), c.kept) << c.osxsave << " " << c.xcr0;
        EXPECT_EQ(f.Avx(), c.kept) << c.osxsave << " " << c.xcr0;
        EXPECT_EQ(f.Avx2(), c.kept) << c.osxsave << " " << c.xcr0;
        // SSE4.2 and BMI1 need no saved vector state, so each case keeps them.
        EXPECT_TRUE(f.Sse42() && (f.Leaf7Ebx & bmi1)) << "other features stay";
    }
}

TEST(Startup, TablesAndRegistrations)
{
    InitializeQulLibrary();
    struct EmojiCase {
        TEmoji e;
        const char* text;
        const char* utf8;
    };
    const EmojiCase emoji[] = {
        {TEmoji::eGrinning, "grinning", "\xF0\x9F\x98\x80"},
        {TEmoji::eSweat_smile, "sweat_smile", "\xF0\x9F\x98\x85"},
        {TEmoji::eOk_woman, "ok_woman", "\xF0\x9F\x99\x86"},
        {TEmoji::ePray, "pray", "\xF0\x9F\x99\x8F"},
        {TEmoji::eNone, "", ""},
        {TEmoji(200), "", ""},
    };
    // Each emoji's name, its colon-wrapped tag and its UTF-8 text are checked. eNone and the
    // out-of-range value 200 give empty text for all three.
    for (const EmojiCase& c : emoji) {
        EXPECT_EQ(EmojiText(c.e), c.text);
        EXPECT_EQ(EmojiTag(c.e), *c.text ? std::string(":") + c.text + ":" : "");
        EXPECT_EQ(EmojiUTF8(c.e), c.utf8);
    }
    EXPECT_EQ(EmojiEnumName(TEmoji::ePray), "ePray");
    EXPECT_EQ(int(TEmoji::ePray), EmojiCount);

    // The library's own layouts are registered at start-up.
    for (const char* name : {"TFindFiles", "TDiskPartition", "TSystemUseData"})
        EXPECT_GE(GlobalJSONParsers().RecordSearch(name), 0) << name;
    // The size is the largest uint64 value, and the mount point is UTF-16 text that must come out
    // as UTF-8.
    const TDiskPartitions disks = {{"sda1", u"/m\u00e9dia", 18446744073709551615ull}};
    TRawByteStringStream stream;
    TTextWriter w(&stream);
    // The custom parser of the TDiskPartition registration writes each partition.
    AddDynArrayJSON(w, disks, *GlobalJSONParsers().Registration(GlobalJSONParsers().RecordSearch("TDiskPartition"))
                                  ->RecordCustomParser);
    // The literal is split after \xA9 because a \x escape would otherwise swallow the hex digit
    // 'd'.
    EXPECT_EQ(w.Text(), "[{\"name\":\"sda1\",\"mounted\":\"/m\xC3\xA9" "dia\",\"size\":18446744073709551615}]");
}

TEST(Startup, ShortTexts)
{
    // The result always has 8 upper-case digits and keeps the leading zeros.
    EXPECT_EQ(UInt32ToHexShort(0x00ABCDEF), "00ABCDEF");
    EXPECT_EQ(UInt32ToHexShort(0xFFFFFFFF), "FFFFFFFF");
    TFindFiles f;
    f.Name = "/tmp/a.txt";
    f.Size = 1536;
    // Adding 0.5 to the day number sets the time to noon, which is why the result ends in 120000.
    f.Timestamp = DateToDayNumber(2023, 3, 15) + 0.5;
    // The size 1536 is shown as 1536 / 1024 = 1.5 KB.
    EXPECT_EQ(FindFilesToShortText(f), "/tmp/a.txt 1.5 KB 230315120000");
    f.Name = std::string(300, 'n');
    // A 300-character name is cut so that the whole text is 255 characters long.
    EXPECT_EQ(FindFilesToShortText(f).size(), 255u);
}
