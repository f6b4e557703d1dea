// Call stacks of real crashes of the crash target: its handling sequence
// writes the exception thread's lines ("  | "), the hashes ("crc ...") and the
// other threads' lines ("  # ").

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TTraceRun {
    std::vector<std::string> lines;
    std::vector<std::string> Prefixed(const std::string& prefix) const
    {
        std::vector<std::string> r;
        for (const auto& l : lines)
            if (l.rfind(prefix, 0) == 0)
                r.push_back(l.substr(prefix.size()));
        return r;
    }
    // The "  # " lines of each other thread, one list per thread.
    std::vector<std::vector<std::string>> OtherThreads() const
    {
        std::vector<std::vector<std::string>> threads;
        for (const auto& l : lines)
            if (l.rfind("thread ", 0) == 0)
                threads.emplace_back();
            else if (l.rfind("  # ", 0) == 0 && !threads.empty())
                threads.back().push_back(l.substr(4));
        return threads;
    }
    std::string Crc() const
    {
        const auto c = Prefixed("crc ");
        return c.empty() ? std::string() : c.front();
    }
};

TTraceRun RunTarget(const std::string& mode, const char* program = KRL_CRASH_TARGET)
{
    char folder[] = "/tmp/krl-trace-XXXXXX";
    TTraceRun run;
    if (!mkdtemp(folder)) {
        ADD_FAILURE() << "no temporary folder";
        return run;
    }
    const fs::path out = fs::path(folder) / "lines.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr))
            _exit(126);
        execl(program, program, mode.c_str(), out.c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(out);
    for (std::string l; std::getline(in, l);)
        run.lines.push_back(l);
    std::error_code ec;
    fs::remove_all(folder, ec);
    return run;
}

int CountMatching(const std::vector<std::string>& lines, const std::string& pattern)
{
    const std::regex re(pattern);
    int n = 0;
    for (const auto& l : lines)
        n += std::regex_search(l, re) ? 1 : 0;
    return n;
}

// Each line of our own code: address, module, file, line and function.
const char* const OwnLine =
    R"(^[0-9a-f]{8,16} krl_crash_target +KrlCrashTarget\.cpp +[0-9]+ .*)";

TEST(KrlStackTraceCrash, DirectRecursionCollapsesToOneLine)
{
    const auto trace = RunTarget("tracerecursion").Prefixed("  | ");
    ASSERT_FALSE(trace.empty());
    EXPECT_NE(trace[0].find("ReadNear"), std::string::npos) << trace[0];
    // 50 levels of Recurse: the call into ReadNear and one line for the recursion.
    EXPECT_EQ(CountMatching(trace, R"(Recurse\(int\)$)"), 2);
    EXPECT_EQ(CountMatching(trace, R"(Run\(\)$)"), 1);
    EXPECT_EQ(CountMatching(trace, R"( main$)"), 1);
    for (const auto& l : trace) {
        if (l.find("krl_crash_target") != std::string::npos && l.find("_start") == std::string::npos) {
            EXPECT_TRUE(std::regex_search(l, std::regex(OwnLine))) << l;
        }
    }
}

TEST(KrlStackTraceCrash, IndirectRecursionCollapsesToOnePair)
{
    const auto trace = RunTarget("tracepingpong").Prefixed("  | ");
    ASSERT_FALSE(trace.empty());
    // ReadNear <- PingA(0) <- PingB <- PingA <- PingB <- ...: the A/B pair once.
    EXPECT_EQ(CountMatching(trace, R"(PingB\(int\)$)"), 1);
    EXPECT_EQ(CountMatching(trace, R"(PingA\(int\)$)"), 2);
    EXPECT_EQ(CountMatching(trace, R"(Run\(\)$)"), 1);
}

TEST(KrlStackTraceCrash, PausedWorkerShowsItsOwnFunctions)
{
    const auto run = RunTarget("traceworker");
    const auto workers = run.Prefixed("  # ");
    EXPECT_EQ(CountMatching(workers, R"(KrlCrashTarget\.cpp +[0-9]+ .*WorkerIdle\(\)$)"), 1);
    EXPECT_EQ(CountMatching(run.Prefixed("  | "), "WorkerIdle"), 0);
}

// The worker idles behind a function without unwind information that also
// clears the frame pointer: read from outside, its walk goes on by the scan of
// its stack, with no frame skipped, to the thread's start.
TEST(KrlStackTraceCrash, WorkerBehindAFrameWithoutUnwindInfoIsTracedToItsStart)
{
    const auto threads = RunTarget("tracenoinfo").OtherThreads();
    std::vector<std::string> worker;
    for (const auto& t : threads)
        if (CountMatching(t, "IdleBehindFrameWithoutUnwindInfo") > 0)
            worker = t;
    std::string all;
    for (const auto& l : worker)
        all += l + "\n";
    const auto at = [&](const std::string& pattern) {
        const std::regex re(pattern);
        for (std::size_t i = 0; i < worker.size(); ++i)
            if (std::regex_search(worker[i], re))
                return int(i);
        return -1;
    };
    const int idle = at(R"(IdleBehindFrameWithoutUnwindInfo\(void\*\)$)");
    ASSERT_GE(idle, 0) << all;
    EXPECT_EQ(at(" krl_target_no_unwind_info$"), idle + 1) << all;
    EXPECT_EQ(at(R"(CallThroughFrameWithoutUnwindInfo\(\)$)"), idle + 2) << all;
    EXPECT_EQ(at(R"(HiddenWorkerBody\(\)$)"), idle + 3) << all;
    const int run = at(R"(_State_impl<.*_M_run\(\)$)");
    EXPECT_GT(run, idle + 3) << all;
    const int wrapper = at(" KrlThreadStartWrapper$");
    EXPECT_GT(wrapper, run) << all;
    // Below the library's wrapper the C library's own start of the thread.
    EXPECT_EQ(at(" (start_thread|clone3)$"), wrapper + 1) << all;
    EXPECT_TRUE(std::regex_search(worker.back(), std::regex(" (start_thread|clone3)$"))) << all;
}

TEST(KrlStackTraceCrash, RegisteredThreadShowsTheCreatorsCallSite)
{
    const auto trace = RunTarget("tracecreator").Prefixed("  | ");
    ASSERT_GE(trace.size(), 2u);
    EXPECT_NE(trace.front().find("ThrowInRegisteredThread"), std::string::npos) << trace.front();
    EXPECT_TRUE(std::regex_search(trace.back(), std::regex(OwnLine))) << trace.back();
    EXPECT_NE(trace.back().find("StartRegisteredThread()"), std::string::npos) << trace.back();
}

// Also for a stripped program, whose own lines have no names: those are told
// by their place in the module.
TEST(KrlStackTraceCrash, HashesAreEqualUnderAddressRandomisation)
{
    for (const char* program : {KRL_CRASH_TARGET, KRL_STRIPPED_CRASH_TARGET}) {
        SCOPED_TRACE(program);
        const auto first = RunTarget("tracerecursion", program);
        const auto second = RunTarget("tracerecursion", program);
        ASSERT_FALSE(first.Crc().empty());
        EXPECT_EQ(first.Crc(), second.Crc());
        // The load addresses did differ.
        const auto a = first.Prefixed("  | "), b = second.Prefixed("  | ");
        ASSERT_FALSE(a.empty());
        ASSERT_FALSE(b.empty());
        std::ifstream aslr("/proc/sys/kernel/randomize_va_space");
        int mode = 0;
        if (aslr >> mode && mode != 0) {
            EXPECT_NE(a[0].substr(0, 12), b[0].substr(0, 12));
        }
    }
}

TEST(KrlStackTraceCrash, StackOverflowIsTraced)
{
    const auto run = RunTarget("traceoverflow");
    const auto trace = run.Prefixed("  | ");
    ASSERT_FALSE(trace.empty());
    EXPECT_NE(trace[0].find("Overflow(int)"), std::string::npos) << trace[0];
    EXPECT_LE(CountMatching(trace, R"(Overflow\(int\)$)"), 2);
    // Deeper than any bound: the bottom of the stack is kept, so the callers of
    // the recursion show, down to the program's start.
    EXPECT_EQ(CountMatching(trace, R"(\(anonymous namespace\)\.Run\(\)$)"), 1);
    EXPECT_TRUE(std::regex_search(trace.back(), std::regex(" _start$"))) << trace.back();
    EXPECT_FALSE(run.Crc().empty());
}

} // namespace
