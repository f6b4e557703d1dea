// Threads of this test program start through the crash library's
// pthread_create: each is registered with the function that created it, and
// an exception escaping its body is reported while the program goes on.

#include "crash/KrlHandling.h"
#include "crash/KrlThreadHooks.h"
#include "crash/KrlThreads.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace krl;

namespace {

// Checks threads started through the crash library's thread hooks in two ways. The first test
// starts a std::thread, a TKrlThread and a plain pthread, each from its own noinline function.
// Each thread's registry entry must name a creator address inside that function and the test
// thread as creator, and the thread must have an alternate signal stack. The function's bounds
// come from nm output in FunctionRange, shifted by LoadBias. The second test throws out of three
// kinds of thread and checks the reports the handling sequence receives, in start order.
struct TSeen {
    std::uintptr_t creator = 0;
    TThreadId creatorTid = 0;
    bool altStack = false;
};

// Reads the calling thread's own registry entry. altStack is true only if the sigaltstack query
// succeeds, the stack is not disabled and its pointer is non-null.
TSeen LookAtMyself()
{
    TSeen seen;
    DescribeThread(CurrentThreadId(), true, &seen.creator, &seen.creatorTid);
    stack_t ss{};
    seen.altStack = sigaltstack(nullptr, &ss) == 0 && !(ss.ss_flags & SS_DISABLE) && ss.ss_sp;
    return seen;
}

// noinline keeps this a function with its own symbol, so the recorded creator address can be
// matched against its range.
__attribute__((noinline)) TSeen StartStdThread()
{
    TSeen seen;
    // The join must come before the return, since the lambda writes seen by reference.
    std::thread([&] { seen = LookAtMyself(); }).join();
    return seen;
}

class TLooker : public TKrlThread {
public:
    TSeen seen;

protected:
    void Execute() override { seen = LookAtMyself(); }
};

__attribute__((noinline)) TSeen StartQThread()
{
    TLooker t;
    t.start();
    t.wait();
    return t.seen;
}

void* PlainBody(void* out)
{
    *static_cast<TSeen*>(out) = LookAtMyself();
    return nullptr;
}

__attribute__((noinline)) TSeen StartPthread()
{
    TSeen seen;
    pthread_t t;
    if (pthread_create(&t, nullptr, PlainBody, &seen) == 0)
        pthread_join(t, nullptr);
    return seen;
}

// Start and size of a function of this program, from its symbol table (nm, read once).
bool FunctionRange(const std::string& name, unsigned long long& start, unsigned long long& size)
{
    // Built once on first call. If readlink or popen fails the table stays empty and every lookup
    // returns false.
    static const std::map<std::string, std::pair<unsigned long long, unsigned long long>> table = [] {
        std::map<std::string, std::pair<unsigned long long, unsigned long long>> t;
        char self[4096] = {};
        // The size minus one keeps a zero terminator, which readlink does not write.
        if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
            return t;
        const std::string command = std::string("nm -S -C '") + self + "' 2>/dev/null";
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        if (!pipe)
            return t;
        char line[4096];
        unsigned long long a = 0, b = 0;
        int consumed = 0;
        while (std::fgets(line, sizeof line, pipe.get()))
            if (std::sscanf(line, "%llx %llx %*c %n", &a, &b, &consumed) == 2 && consumed > 0) {
                std::string n = line + consumed;
                if (!n.empty() && n.back() == '\n')
                    n.pop_back();
                // For a duplicate name, emplace keeps the first entry.
                t.emplace(n, std::make_pair(a, b));
            }
        return t;
    }();
    const auto it = table.find(name);
    if (it == table.end())
        return false;
    start = it->second.first;
    size = it->second.second;
    return true;
}

std::uintptr_t LoadBias()
{
    // The program is position independent: nm's addresses are relative to its load address.
    unsigned long long start = 0, size = 0;
    if (!FunctionRange("(anonymous namespace)::LoadBias()", start, size))
        return 0;
    // Runtime address minus symbol offset. If LoadBias sits at 0x5555555561a0 and nm gives 0x21a0,
    // the bias is 0x555555554000.
    return reinterpret_cast<std::uintptr_t>(&LoadBias) - std::uintptr_t(start);
}

class ThreadHooks : public ::testing::Test {
protected:
    void SetUp() override { AttachThreadRegistry(); }
    void TearDown() override
    {
        // The handling thread is stopped before the sequence is cleared and the registry detached.
        StopHandlingThread();
        SetHandlingSequence(nullptr);
        DetachThreadRegistry();
    }
};

TEST_F(ThreadHooks, ThreadsAreRegisteredWithTheirCreatorsFunction)
{
    unsigned long long probe = 0, probeSize = 0;
    // Skips the test if the symbol table cannot be read.
    if (!FunctionRange("(anonymous namespace)::LoadBias()", probe, probeSize))
        GTEST_SKIP() << "nm (binutils) is needed to read the program's symbol table";
    const std::uintptr_t bias = LoadBias();
    struct TCase {
        const char* function;
        TSeen (*start)();
    };
    const TCase cases[] = {
        {"(anonymous namespace)::StartStdThread()", StartStdThread},
        {"(anonymous namespace)::StartQThread()", StartQThread},
        {"(anonymous namespace)::StartPthread()", StartPthread},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        unsigned long long start = 0, size = 0;
        ASSERT_TRUE(FunctionRange(c.function, start, size));
        const TSeen seen = c.start();
        // The creator must lie in the half-open range from bias plus start to bias plus start plus
        // size.
        EXPECT_GE(seen.creator, bias + start);
        EXPECT_LT(seen.creator, bias + start + size);
        EXPECT_EQ(seen.creatorTid, CurrentThreadId());
        EXPECT_TRUE(seen.altStack);
    }
}

class TThrower : public TKrlThread {
protected:
    void Execute() override { throw std::runtime_error("escapes Execute"); }
};

TEST_F(ThreadHooks, ExceptionEscapingAThreadIsReportedAndTheProgramGoesOn)
{
    struct TReported {
        TExceptSource source;
        bool continueAllowed;
        const void* related;
        WideString message;
        TThreadId thread;
    };
    std::mutex lock;
    std::vector<TReported> reported;
    // Reports may arrive on other threads, hence the mutex. Returning eaContinue lets the program
    // carry on.
    SetHandlingSequence([&](TKXExceptionFacts& f) {
        std::lock_guard guard(lock);
        reported.push_back({f.source, f.continueAllowed, f.relatedObject, f.message, f.threadId});
        return TEndAction::eaContinue;
    });
    // The handling thread must run before any throw so that the reports are handled.
    ASSERT_TRUE(StartHandlingThread());

    std::thread([] { throw std::runtime_error("escapes a std::thread"); }).join();
    TThrower thrower;
    thrower.start();
    EXPECT_TRUE(thrower.wait(10000));
    QThreadPool pool;
    pool.start(KrlPoolWork([] { throw std::runtime_error("escapes pool work"); }));
    pool.waitForDone();

    std::lock_guard guard(lock);
    // The three threads run one after another, each waited for, so the reports arrive in start
    // order.
    ASSERT_EQ(reported.size(), 3u);
    EXPECT_EQ(reported[0].source, TExceptSource::esThreadFrame);
    EXPECT_EQ(reported[0].message, u"escapes a std::thread");
    EXPECT_EQ(reported[1].source, TExceptSource::esTThreadExecute);
    EXPECT_EQ(reported[1].related, static_cast<const void*>(&thrower));
    EXPECT_EQ(reported[1].message, u"escapes Execute");
    EXPECT_EQ(reported[2].source, TExceptSource::esThreadFrame);
    EXPECT_EQ(reported[2].message, u"escapes pool work");
    for (const auto& r : reported) {
        EXPECT_TRUE(r.continueAllowed);
        // Each report names the thread that threw, never the test thread.
        EXPECT_NE(r.thread, CurrentThreadId());
    }
}

} // namespace
