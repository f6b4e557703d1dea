/*
 * Tests the thread registry, which keeps a name, a class description and a creator address for
 * each thread id, and how DescribeThread turns those into text. Each registry test attaches the
 * registry in SetUp and detaches it in TearDown. Parked threads keep their ids alive while entries
 * are stored and read. Each test removes its entries with a StoreThreadInfo call that has neither
 * name nor creator. The file also covers the kernel's shortened thread name, purging of ended
 * threads, the fallback when the registry lock is busy, reading from an imported copy of the
 * shared table, and packing text as ANSI or UTF-8.
 */
#include "crash/KrlThreads.h"
#include "crash/KrlTools.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <future>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace krl;

namespace {

// Formats an id the way DescribeThread shows it: "$" and lowercase hex with no padding, so 0x1a2b
// gives "$1a2b".
std::u16string Hex(std::uint32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "$%x", id);
    return AnsiToWide(text);
}

// A thread that runs until released; its id is known once it started.
class TParkedThread {
public:
    // The thread publishes its id first and then sleeps until released, so the id stays valid for
    // as long as the object lives.
    TParkedThread()
        : fThread([this] {
              fId.set_value(CurrentThreadId());
              std::unique_lock lock(fMutex);
              // The predicate guards against spurious wakeups, and against a notify that arrives
              // before the thread starts waiting.
              fWake.wait(lock, [this] { return fRelease; });
          })
    {
        // Blocks until the new thread has stored its id, so `id` is set by the time construction
        // ends.
        id = fId.get_future().get();
    }
    ~TParkedThread() { Stop(); }
    // fRelease is set under the mutex so the waiting thread cannot miss it between its check and
    // its sleep. Because of the joinable check, the destructor's call after an explicit Stop does
    // nothing.
    void Stop()
    {
        {
            std::lock_guard lock(fMutex);
            fRelease = true;
        }
        fWake.notify_all();
        if (fThread.joinable())
            fThread.join();
    }
    TThreadId id = 0;

private:
    std::promise<TThreadId> fId;
    std::mutex fMutex;
    std::condition_variable fWake;
    bool fRelease = false;
    // Declared last so that the promise, mutex, condition and flag its lambda uses are built
    // before the thread starts.
    std::thread fThread;
};

class ThreadRegistry : public ::testing::Test {
protected:
    void SetUp() override { AttachThreadRegistry(); }
    void TearDown() override { DetachThreadRegistry(); }
};

} // namespace

TEST_F(ThreadRegistry, DescribesThreads)
{
    // The "main thread" case depends on the main thread's id being equal to the process id, which
    // holds only for the process's first thread.
    ASSERT_EQ(CurrentThreadId(), TThreadId(getpid())) << "tests run in the main thread";
    TParkedThread worker, named, unlisted, library, dash;
    // The third argument is the name and the fourth the class description, as the later tests
    // show. 0x401000 is the creator address and the main thread is the creator thread.
    StoreThreadInfo(worker.id, -1, {}, u"TWorker", 0x401000, MainThreadId());
    AssignThreadName(named.id, u"Rekenthread");
    AssignThreadName(library.id, u"Krellix - HandleExceptionThread");
    AssignThreadName(dash.id, u"-");
    const struct {
        TThreadId id;
        bool withLibrary;
        std::u16string text;
    } cases[] = {
        {MainThreadId(), false, u"main thread (" + Hex(MainThreadId()) + u")"},
        {worker.id, false, u"thread " + Hex(worker.id) + u" (TWorker)"},
        {named.id, false, u"Rekenthread (" + Hex(named.id) + u")"},
        {unlisted.id, false, u"thread " + Hex(unlisted.id)},
        {library.id, false, u""},
        {library.id, true, u"Krellix - HandleExceptionThread (" + Hex(library.id) + u")"},
        {dash.id, false, u""},
        {dash.id, true, u"thread " + Hex(dash.id)},
    };
    // A thread named with the library's own prefix, or with "-", is hidden unless withLibrary is
    // set. With withLibrary, "-" still gives only the bare form.
    for (const auto& c : cases)
        EXPECT_EQ(DescribeThread(c.id, c.withLibrary), c.text) << c.id;
    std::uintptr_t creator = 0;
    TThreadId creatorTid = 0;
    // The optional out-pointers return the creator address and creator thread id that were stored
    // with the entry.
    DescribeThread(worker.id, false, &creator, &creatorTid);
    EXPECT_EQ(creator, 0x401000u);
    EXPECT_EQ(creatorTid, MainThreadId());
    // A call with neither name nor creator removes the entry, so the next test starts with an
    // empty registry.
    for (TThreadId id : {worker.id, named.id, library.id, dash.id})
        StoreThreadInfo(id, -1, {}, {}, 0, 0);
}

TEST_F(ThreadRegistry, NamesAndCreatorsAreKeptOrDropped)
{
    TParkedThread a, b, c;
    // An empty name removes the name but keeps an entry that has a creator ...
    StoreThreadInfo(a.id, -1, u"Loader", u"TLoader", 0x1234, 0);
    // The entry survives because it still has creator 0x1234, so the class description shows
    // again.
    AssignThreadName(a.id, {});
    EXPECT_EQ(DescribeThread(a.id, false), u"thread " + Hex(a.id) + u" (TLoader)");
    std::uintptr_t creator = 0;
    DescribeThread(a.id, false, &creator);
    EXPECT_EQ(creator, 0x1234u);
    // ... and removes one without a creator.
    AssignThreadName(b.id, u"Short");
    // Entry b had a name and no creator, so clearing the name leaves nothing and only the bare
    // form remains.
    AssignThreadName(b.id, {});
    EXPECT_EQ(DescribeThread(b.id, false), u"thread " + Hex(b.id));
    // A later description alone keeps the name.
    AssignThreadName(c.id, u"Named");
    // A later StoreThreadInfo with an empty name does not overwrite the name that is already
    // assigned.
    StoreThreadInfo(c.id, -1, {}, u"TOther", 0x1234, 0);
    EXPECT_EQ(DescribeThread(c.id, false), u"Named (" + Hex(c.id) + u")");
    // A call with neither name nor creator removes the entry.
    for (TThreadId id : {a.id, c.id}) {
        StoreThreadInfo(id, -1, {}, {}, 0, 0);
        EXPECT_EQ(DescribeThread(id, false), u"thread " + Hex(id));
    }
}

TEST_F(ThreadRegistry, SystemKeepsFifteenBytesRegistryTheWholeName)
{
    TParkedThread t;
    const std::u16string name = u"Achtergrond-verzending 2";
    AssignThreadName(t.id, name);
    // The kernel keeps a thread name of at most 15 bytes in comm, so "Achtergrond-verzending 2" is
    // cut to "Achtergrond-ver". The registry keeps the whole name.
    std::ifstream comm("/proc/self/task/" + std::to_string(t.id) + "/comm");
    std::string systemName;
    std::getline(comm, systemName);
    EXPECT_EQ(systemName, "Achtergrond-ver");
    EXPECT_EQ(DescribeThread(t.id, false), name + u" (" + Hex(t.id) + u")");
    StoreThreadInfo(t.id, -1, {}, {}, 0, 0);
}

TEST_F(ThreadRegistry, EndedThreadsArePurged)
{
    auto t = std::make_unique<TParkedThread>();
    const TThreadId id = t->id;
    AssignThreadName(id, u"Kortlevend");
    // The returned descriptor stays usable after the thread ends, which lets ThreadHandleEnded
    // report the end.
    const int handle = OpenThreadById(id);
    ASSERT_GE(handle, 0);
    EXPECT_FALSE(ThreadHandleEnded(handle));
    // Destroying the parked thread releases it and joins it, so the thread has ended once reset
    // returns.
    t.reset();
    EXPECT_TRUE(ThreadHandleEnded(handle));
    close(handle);
    TParkedThread other;
    // Purging happens on the next registry change, so the entry of the ended thread is gone only
    // after this call.
    AssignThreadName(other.id, u"Volgende"); // the next change removes one ended entry
    EXPECT_EQ(DescribeThread(id, false), u"thread " + Hex(id));
    StoreThreadInfo(other.id, -1, {}, {}, 0, 0);
}

TEST_F(ThreadRegistry, BusyLockGivesTheBareFormQuickly)
{
    std::promise<void> locked;
    std::thread holder([&locked] {
        // Holds the registry lock for a full second while the main thread asks for a description.
        std::lock_guard lock(ThreadRegistryLock());
        locked.set_value();
        std::this_thread::sleep_for(std::chrono::seconds(1));
    });
    locked.get_future().wait();
    const auto start = std::chrono::steady_clock::now();
    // DescribeThread must not wait for the lock. It gives the bare "thread $id" form, and the
    // limit below checks that it returned well within the second.
    const std::u16string text = DescribeThread(MainThreadId(), false);
    const auto waited = std::chrono::steady_clock::now() - start;
    holder.join();
    EXPECT_EQ(text, u"thread " + Hex(MainThreadId()));
    EXPECT_LT(waited, std::chrono::milliseconds(100));
    // Once the holder has released the lock, the full main-thread form comes back.
    EXPECT_EQ(DescribeThread(MainThreadId(), false), u"main thread (" + Hex(MainThreadId()) + u")");
}

// The crash helper describes the threads of a crashed process from the plain
// copy of its registry: the main thread keeps its name however many threads
// there are, and a long name stays whole.
TEST_F(ThreadRegistry, CrashHelperCopyKeepsTheMainThreadAndWholeNames)
{
    // 200 described threads fill the table, so the check below shows the main thread keeps its
    // name even when there are many entries.
    std::vector<std::unique_ptr<TParkedThread>> workers;
    for (int i = 0; i < 200; ++i) {
        workers.push_back(std::make_unique<TParkedThread>());
        StoreThreadInfo(workers.back()->id, -1, {}, u"TWorker", 0x401000, MainThreadId());
    }
    TParkedThread named;
    std::u16string longName = u"Überwachung der Berechnung";
    while (longName.size() < 300)
        longName += u" – Ärger €";
    AssignThreadName(named.id, longName);
    // Storing the first 20 workers again makes their entries newer than the named thread's, and
    // the long name must still survive in the copy.
    for (int i = 0; i < 20; ++i) // newer than the named thread
        StoreThreadInfo(workers[size_t(i)]->id, -1, {}, u"TLater", 0x401000, MainThreadId());

    // Copies the shared table by value, as the crash helper receives it. After the import,
    // DescribeThread answers from that copy.
    const auto copy = std::make_unique<TSharedThreadTable>(*SharedThreadTable());
    ImportThreadTable(*copy);
    EXPECT_EQ(DescribeThread(MainThreadId(), false), u"main thread (" + Hex(MainThreadId()) + u")");
    EXPECT_EQ(DescribeThread(named.id, false), longName + u" (" + Hex(named.id) + u")");
    EXPECT_EQ(DescribeThread(workers.back()->id, false), u"thread " + Hex(workers.back()->id) + u" (TWorker)");
    // A table whose texts lie outside its text area gives no text.
    copy->entries[0].nameLength = TSharedThreadTable::TextCapacity;
    ImportThreadTable(*copy);
    EXPECT_EQ(DescribeThread(MainThreadId(), false), u"thread " + Hex(MainThreadId()));
}

TEST(PackedText, FormsAndRoundTrips)
{
    // Empty text packs to null, and null unpacks to empty text.
    EXPECT_EQ(PackDualText({}), nullptr);
    EXPECT_EQ(UnpackDualText(nullptr), u"");
    const TPackedText abc = PackAnsiText("abc");
    ASSERT_NE(abc, nullptr);
    EXPECT_EQ(abc->form, TPackedForm::pfAnsi);
    // The packed bytes end in a terminating zero, so four bytes are compared for "abc".
    EXPECT_EQ(std::string(abc->bytes.c_str(), 4), std::string("abc\0", 4));
    const struct {
        std::u16string text;
        TPackedForm form;
    } cases[] = {
        {u"main thread", TPackedForm::pfAnsi},
        {u"caf\u00e9", TPackedForm::pfAnsi},          // in the 8-bit code page
        {u"\u03b1-thread", TPackedForm::pfUtf8},      // Greek alpha
        {u"\u20ac 5", TPackedForm::pfUtf8},           // above U+00FF
        {u"\u4e2d\u6587", TPackedForm::pfUtf8},       // two-byte code-page text
    };
    // Text whose characters all fit the 8-bit code page packs as ANSI. Anything else packs as
    // UTF-8, and NeedsUnicode must agree with that choice.
    for (const auto& c : cases) {
        const TPackedText packed = PackDualText(c.text);
        ASSERT_NE(packed, nullptr);
        EXPECT_EQ(packed->form, c.form);
        EXPECT_EQ(UnpackDualText(packed), c.text);
        EXPECT_EQ(NeedsUnicode(c.text), c.form == TPackedForm::pfUtf8);
    }
}
