// The crash target program crashes in chosen ways with the crash library
// started; each handled exception is one line in its output file.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct TRun {
    int exitCode = -1;
    std::vector<std::string> lines;
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> r;
        for (const auto& l : lines)
            if (l.rfind("req ", 0) == 0)
                r.push_back(l);
        return r;
    }
    bool Has(const std::string& line) const
    {
        for (const auto& l : lines)
            if (l == line)
                return true;
        return false;
    }
};

std::string Field(const std::string& line, const std::string& name)
{
    const auto at = line.find(" " + name + "=");
    if (at == std::string::npos)
        return {};
    const auto start = at + name.size() + 2;
    if (name == "message")
        return line.substr(start);
    return line.substr(start, line.find(' ', start) - start);
}

std::vector<std::string> ReadLines(const fs::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

bool ProcessAlive(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all;
    if (!std::getline(stat, all))
        return false;
    const auto close = all.rfind(')');
    return close == std::string::npos || close + 2 >= all.size() || all[close + 2] != 'Z';
}

// Waits at most three minutes for a condition (a loaded machine makes a
// sanitized crash target take seconds to read its own debug information, for
// each report it makes).
template <typename F>
bool WaitFor(F condition)
{
    for (int i = 0; i < 3600; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

class CrashTarget : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/krl-capture-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        fFolder = folder;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(fFolder, ec);
    }

    TRun Run(const std::string& mode, std::vector<std::string> extra = {})
    {
        const fs::path out = fFolder / "lines.txt";
        std::vector<std::string> args{fProgram, mode, out.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (fFolder / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, (fFolder / "stderr.txt").c_str(),
                                         O_WRONLY | O_CREAT, 0600);
        posix_spawn_file_actions_addchdir_np(&actions, fFolder.c_str());
        const int rc = posix_spawn(&pid, fProgram.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        TRun run;
        if (rc != 0) {
            ADD_FAILURE() << "cannot start the crash target";
            return run;
        }
        int status = 0;
        const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; });
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the crash target hung in mode " << mode;
        }
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.lines = ReadLines(out);
        // The helper leaves with the program.
        for (const auto& l : run.lines)
            if (l.rfind("helper=", 0) == 0) {
                const int helper = std::atoi(l.c_str() + 7);
                EXPECT_GT(helper, 0);
                EXPECT_TRUE(WaitFor([&] { return !ProcessAlive(helper); }))
                    << "crash helper left behind";
            }
        return run;
    }

    // Waits for the restarted instance's line and for its end.
    std::string SecondInstanceLine()
    {
        std::string second;
        WaitFor([&] {
            for (const auto& l : ReadLines(fFolder / "lines.txt"))
                if (l.rfind("second ", 0) == 0)
                    second = l;
            return !second.empty();
        });
        if (!second.empty()) {
            const int pid = std::atoi(Field(second, "pid").c_str());
            EXPECT_TRUE(WaitFor([&] { return !ProcessAlive(pid); })) << "second instance left";
        }
        return second;
    }

    fs::path fFolder;
    std::string fProgram = KRL_CRASH_TARGET; // the program Run starts
};

struct TFatalCase {
    const char* mode;
    const char* className;
    const char* messagePattern;
    const char* source;
};

TEST_F(CrashTarget, EachFatalWayGivesOneRequestAndClosesWithCode1)
{
    const TFatalCase cases[] = {
        {"segv", "EAccessViolation",
         R"(Access violation at address \$([0-9a-f]+) in module 'krl_crash_target'\. Read of address \$10)",
         "14"},
        // A second fatal signal sent to the crashed thread while its report is made.
        {"segvbus", "EAccessViolation",
         R"(Access violation at address \$([0-9a-f]+) in module 'krl_crash_target'\. Read of address \$10)",
         "14"},
        {"jump", "EAccessViolation", R"(Access Violation)", "14"},
        {"divzero", "EDivByZero", R"(Division by zero)", "14"},
        {"abort", "VyrTermination", R"(Abnormal program termination)", "2"},
        {"uncaught", "std::runtime_error", R"(nobody caught this)", "2"},
        {"qtfatal", "krl::KrlException", R"(fatal from Qt)", "11"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        fs::remove(fFolder / "lines.txt");
        const TRun run = Run(c.mode);
        EXPECT_EQ(run.exitCode, 1);
        const auto requests = run.Requests();
        ASSERT_EQ(requests.size(), 1u);
        const std::string& r = requests[0];
        EXPECT_EQ(Field(r, "class"), c.className);
        EXPECT_EQ(Field(r, "source"), c.source);
        EXPECT_EQ(Field(r, "cont"), "0");
        EXPECT_EQ(Field(r, "main"), "1");
        std::smatch m;
        const std::string message = Field(r, "message");
        ASSERT_TRUE(std::regex_match(message, m, std::regex(c.messagePattern))) << message;
        if (m.size() > 1) {
            EXPECT_EQ(m[1].str(), Field(r, "address")); // the faulting instruction
        }
        if (std::string(c.mode) == "jump") {
            EXPECT_EQ(Field(r, "address"), "1234");
        }
        EXPECT_FALSE(run.Has("alive"));
        // The helper reads the crashed process: the code at the fault and its threads.
        if (std::string(c.source) == "14") {
            EXPECT_EQ(Field(r, "code"), std::string(c.mode) == "jump" ? "0" : "16");
            EXPECT_NE(Field(r, "threads"), "0");
        }
    }
}

TEST_F(CrashTarget, SilentAbortIsNeverReported)
{
    const TRun run = Run("silentabort");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.Requests().empty());
}

TEST_F(CrashTarget, ThrowInAWorkerThreadNamesThatThreadAndTheProgramGoesOn)
{
    const TRun run = Run("worker");
    EXPECT_EQ(run.exitCode, 0);
    const auto requests = run.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(Field(requests[0], "main"), "0");
    EXPECT_NE(Field(requests[0], "thread"), Field(requests[0], "pid"));
    EXPECT_EQ(Field(requests[0], "message"), "thrown in a worker");
    EXPECT_EQ(Field(requests[0], "source"), "16"); // caught by the thread's start wrapper
    EXPECT_EQ(Field(requests[0], "cont"), "1");
    EXPECT_TRUE(run.Has("alive"));
}

TEST_F(CrashTarget, TwoThreadsThrowingAtOnceAreHandledOneAfterTheOther)
{
    const TRun run = Run("twothreads");
    EXPECT_EQ(run.exitCode, 0);
    const auto requests = run.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(run.Has("overlap"));
    EXPECT_NE(Field(requests[0], "thread"), Field(requests[1], "thread"));
    EXPECT_EQ(Field(requests[0], "cont"), "1");
    EXPECT_TRUE(run.Has("alive"));
}

TEST_F(CrashTarget, ExceptionInsideTheHandlingThreadIsIgnored)
{
    const TRun run = Run("inhandler");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.Requests().size(), 1u);
    EXPECT_TRUE(run.Has("alive"));
}

TEST_F(CrashTarget, NestedExceptionIsListedAsInner)
{
    const TRun run = Run("nested");
    const auto requests = run.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(Field(requests[0], "class"), "std::logic_error");
    EXPECT_EQ(Field(requests[0], "message"), "outer text");
    EXPECT_NE(requests[0].find(" inner=std::runtime_error:inner cause "), std::string::npos);
}

TEST_F(CrashTarget, CloseEndsWithCode1EvenWhenTheExceptionCouldContinue)
{
    const TRun run = Run("close");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.Requests().size(), 1u);
    EXPECT_FALSE(run.Has("alive"));
}

TEST_F(CrashTarget, RestartStartsTheSameProgramAfterTheOldOneIsGone)
{
    struct TCase {
        const char* mode;
        int exitCode;
    };
    // "restartkilled": the crashed program is killed while its report is
    // shown; a restart then still starts it anew.
    for (const auto [mode, exitCode] : {TCase{"restartuncaught", 2}, TCase{"restartsegv", 2},
                                        TCase{"restartcont", 2}, TCase{"restartkilled", 128 + SIGKILL}}) {
        SCOPED_TRACE(mode);
        fs::remove(fFolder / "lines.txt");
        const TRun run = Run(mode, {"one", "two words"});
        EXPECT_EQ(run.exitCode, exitCode);
        ASSERT_EQ(run.Requests().size(), 1u);
        const std::string second = SecondInstanceLine();
        ASSERT_FALSE(second.empty());
        EXPECT_EQ(Field(second, "oldgone"), "1");
        EXPECT_NE(Field(second, "time0"), "0"); // the old instance's exception time
        EXPECT_EQ(Field(second, "cwd"), fFolder.string());
        EXPECT_NE(second.find(std::string(" args=") + mode + "|" + (fFolder / "lines.txt").string() +
                              "|one|two words"),
                  std::string::npos)
            << second;
    }
}

TEST_F(CrashTarget, FailedRestartClosesOrContinues)
{
    // The target moves into a folder that it then removes: no new instance can start there.
    TRun run = Run("restartfail");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.Requests().size(), 1u);
    fs::remove(fFolder / "lines.txt");
    run = Run("restartfailcont");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.Requests().size(), 1u);
    EXPECT_TRUE(run.Has("alive"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (const auto& l : ReadLines(fFolder / "lines.txt"))
        EXPECT_NE(l.rfind("second ", 0), 0u);
}

TEST_F(CrashTarget, FrozenMainThreadIsReportedByTheHelperAndTheProgramGoesOn)
{
    const TRun run = Run("freeze");
    EXPECT_EQ(run.exitCode, 0);
    const auto requests = run.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(Field(requests[0], "type"), "1");   // etFrozen
    EXPECT_EQ(Field(requests[0], "source"), "1"); // esAntiFreezeCheck
    EXPECT_EQ(Field(requests[0], "cont"), "1");
    EXPECT_EQ(Field(requests[0], "main"), "1");
    EXPECT_NE(Field(requests[0], "stack"), "0"); // the main thread's frames, read from outside
    EXPECT_NE(Field(requests[0], "threads"), "0");
    EXPECT_TRUE(run.Has("alive"));
}

// A fatal signal in the thread that waits for the helper's report of a freeze
// ends the program; it neither waits for itself nor lets the program go on.
TEST_F(CrashTarget, FatalSignalWhileAThreadWaitsForTheHelperEndsTheProgram)
{
    const TRun run = Run("freezebus");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.Requests().size(), 1u);
    EXPECT_FALSE(run.Has("alive"));
}

// ---- the library's own handling sequence (no windows: every decision is automatic) ----

int Count(const TRun& run, const std::string& line)
{
    return int(std::count(run.lines.begin(), run.lines.end(), line));
}

TEST_F(CrashTarget, AutomaticCloseEndsWithCode1AfterTheActionHandlers)
{
    const TRun run = Run("autoclose");
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_EQ(run.Requests().size(), 1u);
    EXPECT_EQ(Field(run.Requests()[0], "cont"), "1"); // it could have gone on
    EXPECT_TRUE(run.Has("action 13"));                // eaCloseApplication
    EXPECT_FALSE(run.Has("alive"));
}

TEST_F(CrashTarget, AutomaticRestartTakesTenExceptionsWithinTheSpan)
{
    struct TCase {
        const char* mode;
        int exitCode;
        const char* endAction;
    };
    // The tenth exception within 60 s restarts (12); fewer close (13).
    const TCase cases[] = {{"burst9", 2, "action 12"}, {"burst5", 1, "action 13"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        fs::remove(fFolder / "lines.txt");
        const TRun run = Run(c.mode);
        EXPECT_EQ(run.exitCode, c.exitCode);
        const int before = std::atoi(c.mode + 5);
        ASSERT_EQ(int(run.Requests().size()), before + 1);
        EXPECT_EQ(Count(run, "action 11"), before); // eaContinueApplication
        EXPECT_TRUE(run.Has(c.endAction));
        if (c.exitCode == 2) {
            EXPECT_FALSE(SecondInstanceLine().empty());
        }
    }
}

TEST_F(CrashTarget, FatalSignalOnlyClosesOrRestarts)
{
    // Nothing asks for a close, yet a machine fault may not go on.
    const TRun run = Run("autosegv");
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_EQ(run.Requests().size(), 1u);
    EXPECT_EQ(Field(run.Requests()[0], "cont"), "0");
    EXPECT_TRUE(run.Has("action 13"));
    EXPECT_FALSE(run.Has("action 11"));
}

TEST_F(CrashTarget, AutomaticSaveIfNotSentSkipsAMailedReport)
{
    const std::pair<const char*, bool> cases[] = {{"savenotmailed", true}, {"savemailed", false}};
    for (const auto& [mode, saved] : cases) {
        SCOPED_TRACE(mode);
        fs::remove(fFolder / "lines.txt");
        fs::remove(fFolder / "lines.txt.bug");
        const TRun run = Run(mode);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.Has("main phase"));
        EXPECT_TRUE(run.Has("alive"));
        EXPECT_EQ(fs::exists(fFolder / "lines.txt.bug"), saved);
        EXPECT_EQ(run.Has("action 1"), saved); // eaSaveBugReport
    }
}

// The whole content of a file; empty when it is missing.
std::string FileContent(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A real crash: the report is in the bug-report file, whole, before the box
// asks. Killed with its helper while the box is open, the program keeps it;
// mailed from the box, it goes again and the file is as it was; closed from
// the box, it stays once.
TEST_F(CrashTarget, CrashReportIsSavedBeforeTheBoxAsks)
{
    const std::string earlier = "date/time          : 2020-01-02, 03:04:05:006\r\n"
                                "exception class    : EEarlier\r\n"
                                "exception message  : an earlier report\r\n\r\n";
    struct Case {
        const char* mode;
        bool kept;
    };
    for (const Case c :
         {Case{"saveboxopen", true}, Case{"saveboxmailed", false}, Case{"saveboxclosed", true}}) {
        SCOPED_TRACE(c.mode);
        const fs::path out = fFolder / "lines.txt", bug = fFolder / "lines.txt.bug";
        fs::remove(out);
        {
            std::ofstream seed(bug, std::ios::binary | std::ios::trunc);
            seed << earlier;
        }
        if (std::string(c.mode) == "saveboxopen") {
            std::vector<std::string> args{KRL_CRASH_TARGET, c.mode, out.string()};
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addchdir_np(&actions, fFolder.c_str());
            pid_t pid = -1;
            ASSERT_EQ(posix_spawn(&pid, KRL_CRASH_TARGET, &actions, nullptr, argv.data(), environ), 0);
            posix_spawn_file_actions_destroy(&actions);
            const bool boxShown = WaitFor([&] {
                const auto lines = ReadLines(out);
                return std::find(lines.begin(), lines.end(), "box") != lines.end();
            });
            // The program and its helper end as a kill ends them: no clean-up at all.
            for (const auto& l : ReadLines(out))
                if (l.rfind("helper=", 0) == 0)
                    kill(std::atoi(l.c_str() + 7), SIGKILL);
            kill(pid, SIGKILL);
            int status = 0;
            waitpid(pid, &status, 0);
            ASSERT_TRUE(boxShown);
        } else {
            const TRun run = Run(c.mode);
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_TRUE(run.Has("box"));
        }
        const std::string saved = FileContent(bug);
        ASSERT_EQ(saved.rfind(earlier, 0), 0u) << "the earlier report is gone";
        if (!c.kept) {
            EXPECT_EQ(saved, earlier);
            continue;
        }
        const std::string report = saved.substr(earlier.size());
        EXPECT_EQ(report.rfind("date/time", 0), 0u) << report;
        EXPECT_EQ(report.find("\r\ndate/time"), std::string::npos) << "saved twice: " << report;
        EXPECT_TRUE(report.size() >= 4 && report.compare(report.size() - 4, 4, "\r\n\r\n") == 0);
        EXPECT_TRUE(std::regex_search(report, std::regex("\r\nexception class +: EAccessViolation\r\n")))
            << report;
        // Complete: the call stacks' hashes are filled in and the crashed thread's stack is there.
        EXPECT_TRUE(std::regex_search(
            report, std::regex(R"(\r\ncallstack crc +: \$[0-9a-f]{8}, \$[0-9a-f]{8}, \$[0-9a-f]{8}\r\n)")))
            << report;
        EXPECT_NE(report.find("ReadNear"), std::string::npos) << report;
        EXPECT_EQ(report.find("will be calculated soon"), std::string::npos) << report;
    }
}

// A helper that has gone (killed) is replaced: a crash after it is reported.
TEST_F(CrashTarget, CrashAfterTheHelperHasGoneIsStillReported)
{
    const TRun run = Run("helpergone");
    EXPECT_EQ(run.exitCode, 1) << "ended by the signal itself";
    ASSERT_EQ(run.Requests().size(), 1u);
    EXPECT_EQ(Field(run.Requests()[0], "class"), "EAccessViolation");
}

// Files beside `file` whose names begin with its name and a dot (temporary files of a save).
std::vector<std::string> SaveLeftoversBeside(const fs::path& file)
{
    std::vector<std::string> left;
    const std::string prefix = file.filename().string() + ".";
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            left.push_back(entry.path().filename().string());
    return left;
}

// A named pipe in place of the bug-report file: the helper of a really crashed
// program refuses it at once and leaves nothing beside it; when the settings
// name the file without a folder, the report goes to the user's configuration
// folder instead.
TEST_F(CrashTarget, NamedPipeAsTheBugReportFileIsRefusedAtOnce)
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config, nullptr);
    const std::string own = "krl-capture-pipe-" + std::to_string(getpid()) + ".txt";
    struct Case {
        const char* name;
        fs::path pipe;
        std::string setting; // empty: the absolute name the target gives
        fs::path fallback;   // empty: none
    };
    const Case cases[] = {
        {"named with its folder", fFolder / "lines.txt.bug", "", {}},
        {"in the program's folder", fs::path(KRL_CRASH_TARGET).parent_path() / own, own,
         fs::path(config) / "krl_crash_target" / own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(fFolder / "lines.txt");
        fs::remove(c.pipe);
        ASSERT_EQ(mkfifo(c.pipe.c_str(), 0600), 0);
        if (!c.fallback.empty())
            fs::remove(c.fallback);
        if (!c.setting.empty())
            setenv("KRL_TARGET_BUG_FILE", c.setting.c_str(), 1);
        const TRun run = Run("savesegv"); // fails when the crash hangs
        unsetenv("KRL_TARGET_BUG_FILE");
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(fs::is_fifo(c.pipe));
        EXPECT_EQ(SaveLeftoversBeside(c.pipe), std::vector<std::string>{}) << "temporary file left";
        if (!c.fallback.empty()) {
            std::ifstream in(c.fallback, std::ios::binary);
            const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(saved.rfind("date/time", 0), 0u) << "no report in " << c.fallback;
            fs::remove(c.fallback);
        }
        fs::remove(c.pipe);
    }
}

// The symbol table of the target, read by nm: start and size of a function.
bool FunctionRange(const std::string& name, unsigned long long& start, unsigned long long& size)
{
    const std::string command = std::string("nm -S -C ") + KRL_CRASH_TARGET + " 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return false;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe.get())) {
        const std::string l(line);
        if (l.find(name) == std::string::npos)
            continue;
        if (std::sscanf(line, "%llx %llx", &start, &size) == 2)
            return true;
    }
    return false;
}

TEST_F(CrashTarget, RethrownExceptionKeepsTheAddressOfTheFirstThrow)
{
    unsigned long long start = 0, size = 0;
    if (!FunctionRange("ThrowInF()", start, size))
        GTEST_SKIP() << "nm (binutils) is needed to read the target's symbol table";
    const TRun run = Run("rethrow");
    EXPECT_EQ(run.exitCode, 1);
    const auto requests = run.Requests();
    ASSERT_EQ(requests.size(), 1u);
    unsigned long long loadedF = 0;
    for (const auto& l : run.lines)
        if (l.rfind("f=", 0) == 0)
            loadedF = std::strtoull(l.c_str() + 2, nullptr, 16);
    ASSERT_NE(loadedF, 0u);
    const unsigned long long address = std::strtoull(Field(requests[0], "address").c_str(), nullptr, 16);
    const unsigned long long inFile = address - (loadedF - start);
    EXPECT_GE(inFile, start);
    EXPECT_LT(inFile, start + size);
}

// A saved bug report: header fields and sections by title.
struct TSavedReport {
    std::vector<std::pair<std::string, std::string>> header;
    std::vector<std::pair<std::string, std::vector<std::string>>> sections;
    std::string Field(const std::string& name) const
    {
        for (const auto& [n, v] : header)
            if (n == name)
                return v;
        return {};
    }
    const std::vector<std::string>* Section(const std::string& prefix) const
    {
        for (const auto& [title, lines] : sections)
            if (title.rfind(prefix, 0) == 0)
                return &lines;
        return nullptr;
    }
    std::string SectionText(const std::string& prefix) const
    {
        std::string text;
        if (const auto* lines = Section(prefix))
            for (const auto& l : *lines)
                text += l + "\n";
        return text;
    }
};

TSavedReport ReadSavedReport(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    for (std::size_t at = 0; at <= all.size();) {
        const auto end = all.find('\n', at);
        std::string l = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        lines.push_back(l);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    TSavedReport r;
    std::size_t i = 0;
    for (; i < lines.size() && !lines[i].empty(); ++i) {
        const auto colon = lines[i].find(": ");
        if (colon == std::string::npos)
            continue;
        std::string name = lines[i].substr(0, colon);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        r.header.emplace_back(name, lines[i].substr(colon + 2));
    }
    while (i < lines.size()) {
        while (i < lines.size() && lines[i].empty())
            ++i;
        if (i >= lines.size())
            break;
        auto& section = r.sections.emplace_back(lines[i++], std::vector<std::string>{});
        for (; i < lines.size() && !lines[i].empty(); ++i)
            section.second.push_back(lines[i]);
    }
    return r;
}

std::string HexPid(int pid)
{
    char text[16];
    std::snprintf(text, sizeof text, "$%x", pid);
    return text;
}

// The line of the disassembly marked as the exception's: ">" after the address
// (and the line number).
std::string MarkedDisassemblyLine(const TSavedReport& r)
{
    std::string marked;
    const auto* disassembly = r.Section("disassembling:");
    for (const auto& l : disassembly ? *disassembly : std::vector<std::string>{})
        if (l.size() > 26 && l.substr(16, 10).find('>') != std::string::npos)
            marked = l;
    return marked;
}

// Every module listed is loaded code: an ELF file (the kernel's vdso has no file).
void ExpectModulesAreElfObjects(const TSavedReport& r)
{
    const auto* modules = r.Section("modules:");
    ASSERT_NE(modules, nullptr);
    EXPECT_GT(modules->size(), 2u);
    const std::regex line(R"(^[0-9a-f]{16} (\S+)(?:.*? (/.*))?$)");
    for (const std::string& l : *modules) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l, m, line)) << l;
        if (!m[2].matched) {
            EXPECT_EQ(m.str(1), "linux-vdso.so.1") << l;
            continue;
        }
        const fs::path file = fs::path(m.str(2)) / m.str(1);
        std::ifstream in(file, std::ios::binary);
        char magic[4] = {};
        EXPECT_TRUE(in.read(magic, 4) && std::string(magic, 4) == "\x7f" "ELF") << "no ELF object: " << l;
    }
}

// The crashed program's process id and the time of its fault (microseconds),
// as the run noted them.
std::pair<int, long long> PidAndFaultTime(const TRun& run)
{
    int pid = 0;
    long long faultAt = 0;
    for (const auto& l : run.lines) {
        if (l.rfind("helper=", 0) == 0)
            pid = std::atoi(Field(l, "pid").c_str());
        if (l.rfind("fault at=", 0) == 0)
            faultAt = std::atoll(l.c_str() + 9);
    }
    return {pid, faultAt};
}

struct TWholeCase {
    const char* mode;
    int exitCode;
    const char* crashedTitle; // the section of the crashed thread starts so
    const char* otherFunction; // a function the other thread is in
    const char* creator;       // the function that started the worker
    bool context;              // a fatal signal: registers and stack dump
    const char* otherBody;     // the other thread's own functions, as a pattern
};

// The idle worker's own functions; those from a thread's start to its body: a
// worker's, the main thread's.
const char* const WorkerBody = R"(sleep_for<.*\)|ReportWorkerLoop\(void\*\)| krl_target_rbp_as_register)"
                               R"(|ReportWorkerIdle\(std.atomic<int>\*\))";
const char* const WorkerStart = R"(__invoke_impl<.*\)|__invoke<.*\)|_M_invoke<.*\))"
                                R"(|_Invoker<.*operator\(\)\(\)|_M_run\(\)|KrlThreadStartWrapper)";
const char* const MainStart = R"(Run\(\)| main| _start)";

// The report of a real crash, as the program saves it, is whole: every section,
// the crashed process's facts, the threads with their names and creators.
TEST_F(CrashTarget, SavedReportOfARealCrashIsWhole)
{
    const TWholeCase cases[] = {
        {"savethrow", 1, "main thread", "ReportWorkerIdle", "StartIdleReportWorker", false,
         WorkerBody},
        {"savesegv", 1, "main thread", "ReportWorkerIdle", "StartIdleReportWorker", true,
         WorkerBody},
        {"saveworker", 0, "report worker", "JoinReportWorker", "RunWholeReportMode", false,
         R"(JoinReportWorker\(std.thread&\)|RunWholeReportMode\(\))"},
    };
    for (const TWholeCase& c : cases) {
        SCOPED_TRACE(c.mode);
        fs::remove(fFolder / "lines.txt");
        fs::remove(fFolder / "lines.txt.bug");
        const TRun run = Run(c.mode);
        EXPECT_EQ(run.exitCode, c.exitCode);
        const auto [pid, faultAt] = PidAndFaultTime(run);
        ASSERT_GT(pid, 0);
        const fs::path bug = fFolder / "lines.txt.bug";
        ASSERT_TRUE(fs::exists(bug)) << "no report saved";
        const auto saved = fs::last_write_time(bug);
        const auto savedAt = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::file_clock::to_sys(saved).time_since_epoch()).count();
        std::printf("[ %s ] fault to saved report: %.0f ms\n", c.mode, double(savedAt - faultAt) / 1000);
        const TSavedReport r = ReadSavedReport(bug);

        EXPECT_EQ(r.Field("process id"), HexPid(pid));
        EXPECT_NE(r.Field("command line").find(c.mode), std::string::npos) << r.Field("command line");
        EXPECT_FALSE(r.Field("allocated memory").empty());
        EXPECT_FALSE(r.Field("program up time").empty());
        for (const char* title : {"modules:", "processes:", "hardware:", "disassembling:"})
            EXPECT_NE(r.Section(title), nullptr) << "no section " << title;
        EXPECT_NE(r.SectionText("modules:").find("krl_crash_target"), std::string::npos);
        EXPECT_EQ(r.Section("cpu registers:") != nullptr, c.context);
        EXPECT_EQ(r.Section("stack dump:") != nullptr, c.context);

        const std::string mainTitle = "main thread (" + HexPid(pid) + ")";
        const std::string workerTitle = "report worker (";
        const std::string crashed = r.sections.empty() ? std::string() : r.sections[0].first;
        EXPECT_EQ(crashed.rfind(c.crashedTitle, 0), 0u) << crashed;
        ASSERT_NE(r.Section(mainTitle), nullptr) << "main thread not named";
        ASSERT_NE(r.Section(workerTitle), nullptr) << "worker not named";
        const std::string createdBy = ">> created by " + mainTitle + " at:\n";
        const std::string worker = r.SectionText(workerTitle);
        const auto note = worker.find(createdBy);
        ASSERT_NE(note, std::string::npos) << worker;
        EXPECT_NE(worker.find(c.creator, note), std::string::npos) << "creation site: " << worker;
        const std::string other = std::string(c.crashedTitle) == "main thread" ? workerTitle : mainTitle;
        EXPECT_NE(r.SectionText(other).find(c.otherFunction), std::string::npos) << r.SectionText(other);
        // The other thread is read from outside: each frame it shows is a function
        // of the chain the program built, none taken from a stale stack slot, and
        // the trace goes on to the thread's start.
        const bool otherIsMain = other == mainTitle;
        const std::string threadStart = otherIsMain ? MainStart : WorkerStart;
        const std::regex chain("(" + std::string(c.otherBody) + "|" + threadStart + ")$");
        // A frame of a shared library: its name from the library's symbol
        // tables, without unit and line.
        const std::regex library(R"(^[0-9a-f]+ +\+[0-9a-f]+ +lib\S+ {2,}\S.*$)");
        std::string oldest;
        for (const auto& l : *r.Section(other)) {
            if (l.rfind(">>", 0) == 0)
                break; // the creator's call site follows
            const bool inLibrary = std::regex_search(l, library);
            EXPECT_TRUE(inLibrary || std::regex_search(l, chain)) << "not in the call chain: " << l;
            oldest = l;
        }
        const std::regex start(otherIsMain ? " _start$" : " (start_thread|clone3)$");
        EXPECT_TRUE(std::regex_search(oldest, start)) << "not traced to its start:\n"
                                                      << r.SectionText(other);
        for (const auto& [title, lines] : r.sections) {
            EXPECT_EQ(title.find("Krellix"), std::string::npos) << "library thread listed: " << title;
            // The library's watch of its crash helper is one of its own threads too.
            for (const auto& l : lines)
                EXPECT_EQ(l.find("WatchHelper"), std::string::npos) << "library thread listed: " << title;
        }

        if (c.context) {
            const std::string regs = r.SectionText("cpu registers:");
            EXPECT_NE(regs.find("rbx = 1111222233334444"), std::string::npos) << regs;
            EXPECT_NE(regs.find("r12 = 5555666677778888"), std::string::npos) << regs;
            EXPECT_NE(regs.find("r13 = 99990000aaaabbbb"), std::string::npos) << regs;
            EXPECT_NE(regs.find("rax = 0000000000000010"), std::string::npos) << regs;
            EXPECT_NE(r.SectionText(mainTitle).find("FaultWithKnownRegisters"), std::string::npos);
            // The marked line of the disassembly is the faulting read.
            EXPECT_NE(MarkedDisassemblyLine(r).find("[rax]"), std::string::npos) << r.SectionText("disassembling:");
        }
        if (std::string(c.mode) == "savethrow") { // the call of the throw
            EXPECT_TRUE(std::regex_search(MarkedDisassemblyLine(r), std::regex(R"( call .*; __cxa_throw$)")))
                << r.SectionText("disassembling:");
        }
        ExpectModulesAreElfObjects(r);
    }
}

// A crash while the crash helper is stopped (kill -STOP) is not lost: the
// helper counts as gone and the program reports the crash itself. Its report
// is whole but for the other threads' frames (no process traces its own), and
// the program ends closed.
TEST_F(CrashTarget, CrashWhileTheHelperIsStoppedIsReportedByTheProgram)
{
    const TRun run = Run("savestopped");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(run.Has("helper not stopped"));
    const auto [pid, faultAt] = PidAndFaultTime(run);
    ASSERT_GT(pid, 0);
    std::ifstream err(fFolder / "stderr.txt");
    const std::string errors((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_NE(errors.find("the crash helper does not answer"), std::string::npos) << errors;
    const fs::path bug = fFolder / "lines.txt.bug";
    ASSERT_TRUE(fs::exists(bug)) << "no report saved\n" << errors;
    const auto savedAt = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::file_clock::to_sys(fs::last_write_time(bug)).time_since_epoch()).count();
    std::printf("[ savestopped ] fault to saved report: %.0f ms\n", double(savedAt - faultAt) / 1000);
    const TSavedReport r = ReadSavedReport(bug);

    EXPECT_EQ(r.Field("process id"), HexPid(pid));
    EXPECT_NE(r.Field("command line").find("savestopped"), std::string::npos) << r.Field("command line");
    EXPECT_EQ(r.Field("exception class"), "EAccessViolation");
    EXPECT_NE(r.Field("exception message").find("Read of address $10"), std::string::npos)
        << r.Field("exception message");
    EXPECT_EQ(r.Field("callstack crc").size(), 31u) << r.Field("callstack crc");
    for (const char* field : {"allocated memory", "program up time", "executable"})
        EXPECT_FALSE(r.Field(field).empty()) << field;
    for (const char* title : {"modules:", "processes:", "hardware:", "disassembling:", "cpu registers:", "stack dump:"})
        EXPECT_NE(r.Section(title), nullptr) << "no section " << title;
    const std::string regs = r.SectionText("cpu registers:");
    EXPECT_NE(regs.find("rbx = 1111222233334444"), std::string::npos) << regs;
    EXPECT_NE(regs.find("r12 = 5555666677778888"), std::string::npos) << regs;
    EXPECT_NE(MarkedDisassemblyLine(r).find("[rax]"), std::string::npos) << r.SectionText("disassembling:");

    // The crashed thread is walked from its faulting registers to its start.
    const std::string mainTitle = "main thread (" + HexPid(pid) + ")";
    ASSERT_FALSE(r.sections.empty());
    EXPECT_EQ(r.sections[0].first.rfind(mainTitle, 0), 0u) << r.sections[0].first;
    const std::string main = r.SectionText(mainTitle);
    std::size_t at = 0;
    for (const char* function : {"FaultWithKnownRegisters", "RunWholeReportMode", "Run()", " main"}) {
        at = main.find(function, at);
        EXPECT_NE(at, std::string::npos) << function << " not in order in\n" << main;
    }
    EXPECT_NE(r.Section("report worker ("), nullptr) << "the other thread is not listed";
    ExpectModulesAreElfObjects(r);
}

// The other requests to a stopped helper do not wait for it either: a C++
// exception's report (which asks it to trace the other threads) and a freeze's
// report are made in the program, and the program goes on or ends as it would.
TEST_F(CrashTarget, OtherRequestsToAStoppedHelperAreReportedByTheProgram)
{
    const struct {
        const char* mode;
        int exitCode;
        const char* message;
        const char* function; // in the report, empty: not looked for
    } cases[] = {
        {"savethrowstopped", 1, "nobody caught this report", "ThrowUncaughtForReport"},
        {"savefreezestopped", 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        fs::remove(fFolder / "lines.txt");
        fs::remove(fFolder / "lines.txt.bug");
        const TRun run = Run(c.mode); // fails when a request waits for the stopped helper
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_FALSE(run.Has("helper not stopped"));
        EXPECT_EQ(run.Has("alive"), c.exitCode == 0);
        const fs::path bug = fFolder / "lines.txt.bug";
        ASSERT_TRUE(fs::exists(bug)) << "no report saved";
        const TSavedReport r = ReadSavedReport(bug);
        EXPECT_NE(r.Field("exception message").find(c.message), std::string::npos) << r.Field("exception message");
        EXPECT_FALSE(r.Field("exception message").empty());
        if (*c.function) {
            ASSERT_FALSE(r.sections.empty());
            EXPECT_NE(r.SectionText(r.sections[0].first).find(c.function), std::string::npos)
                << r.SectionText(r.sections[0].first);
        }
    }
}

// A program whose file is replaced on disk while it runs (an update renamed
// it and removed it) is reported by its name, with the date of the file it
// runs from, and stays in the modules (there as the system names it).
TEST_F(CrashTarget, ProgramReplacedOnDiskWhileItRunsIsStillDescribed)
{
    struct TCase {
        const char* mode;
        const char* function; // where it failed
    };
    // A fatal signal (reported by the helper) and a C++ exception (in the program).
    for (const TCase& c : {TCase{"savereplaced", "FaultWithKnownRegisters"},
                           TCase{"savereplacedthrow", "ThrowUncaughtForReport"}}) {
        SCOPED_TRACE(c.mode);
        fs::remove(fFolder / "lines.txt");
        fs::remove(fFolder / "lines.txt.bug");
        const fs::path copy = fFolder / "krl_crash_target";
        fs::copy_file(KRL_CRASH_TARGET, copy);
        const auto built = fs::last_write_time(copy);
        fProgram = copy.string();
        const TRun run = Run(c.mode);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_FALSE(run.Has("own file not replaced"));
        EXPECT_FALSE(fs::exists(copy));
        const TSavedReport r = ReadSavedReport(fFolder / "lines.txt.bug");
        EXPECT_EQ(r.Field("executable"), "krl_crash_target.old");
        const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(built));
        char date[32];
        std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", std::localtime(&t));
        EXPECT_EQ(r.Field("exec. date/time"), date);
        const std::string modules = r.SectionText("modules:");
        const std::regex line("(^|\n)[0-9a-f]{16} krl_crash_target\\.old \\(deleted\\) +" + fFolder.string() + "\n");
        EXPECT_TRUE(std::regex_search(modules, line)) << modules;
        // Its frames are named from the file it runs from.
        const std::string crashed = r.sections.empty() ? std::string() : r.SectionText(r.sections[0].first);
        EXPECT_NE(crashed.find("krl_crash_target.old "), std::string::npos) << crashed;
        EXPECT_EQ(crashed.find("(deleted)"), std::string::npos) << crashed;
        EXPECT_NE(crashed.find(c.function), std::string::npos) << crashed;
        EXPECT_NE(crashed.find("RunWholeReportMode"), std::string::npos) << crashed;
    }
}

// A package upgrade renames a new file over the program while it runs. The
// report of an exception after that, made in the helper (a fatal signal) or in
// the program (one it goes on after), still names the program and its own
// frames, read from the file it runs, not from the one now at its path (here
// another program).
TEST_F(CrashTarget, ReportOfAProgramWhoseFileWasUpgradedNamesItsOwnFrames)
{
    const struct {
        const char* mode;
        int exitCode;
        const char* message;
        const char* first;  // the function of the exception
        const char* marked; // the marked line of the disassembly
    } cases[] = {
        {"saveupgraded", 1, " in module 'krl_crash_target'. ", "FaultWithKnownRegisters()", "[rax]"},
        {"saveupgradedcaught", 0, "caught and reported", "CatchAndReport()", "; __cxa_throw"},
    };
    const fs::path copy = fFolder / "krl_crash_target";
    fProgram = copy.string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        fs::remove(copy);
        fs::remove(fFolder / "lines.txt");
        fs::remove(fFolder / "lines.txt.bug");
        fs::copy_file(KRL_CRASH_TARGET, copy);
        const TRun run = Run(c.mode, {KRL_SYMBOL_TARGET});
        EXPECT_EQ(run.exitCode, c.exitCode);
        ASSERT_FALSE(run.Has("own file not replaced"));
        ASSERT_EQ(fs::file_size(copy), fs::file_size(KRL_SYMBOL_TARGET)) << "the file was not replaced";
        int pid = 0;
        for (const auto& l : run.lines)
            if (l.rfind("helper=", 0) == 0)
                pid = std::atoi(Field(l, "pid").c_str());
        const fs::path bug = fFolder / "lines.txt.bug";
        ASSERT_TRUE(fs::exists(bug)) << "no report saved";
        const TSavedReport r = ReadSavedReport(bug);

        EXPECT_EQ(r.Field("executable"), "krl_crash_target");
        EXPECT_NE(r.Field("exception message").find(c.message), std::string::npos) << r.Field("exception message");
        for (const auto& [name, value] : r.header)
            EXPECT_EQ(value.find("(deleted)"), std::string::npos) << name << ": " << value;
        // The lists of modules and processes name files as the system does.
        for (const auto& [title, lines] : r.sections)
            for (const auto& l : lines)
                if (title != "processes:" && title != "modules:")
                    EXPECT_EQ(l.find("(deleted)"), std::string::npos) << title << "\n" << l;

        // Each of the program's own frames: module, source file, line and function.
        const std::regex own(R"(^[0-9a-f]+ \+[0-9a-f]+ krl_crash_target +KrlCrashTarget\.cpp +[0-9]+ +\+[0-9]+ (.*)$)");
        const auto* mainThread = r.Section("main thread (" + HexPid(pid) + ")");
        ASSERT_NE(mainThread, nullptr) << "main thread not named";
        std::vector<std::string> functions;
        for (const auto& l : *mainThread) {
            std::smatch m;
            if (std::regex_match(l, m, own))
                functions.push_back(m.str(1));
        }
        const std::vector<std::string> expected = {std::string("(anonymous namespace).") + c.first,
                                                   "(anonymous namespace).RunWholeReportMode()",
                                                   "(anonymous namespace).Run()", "main"};
        EXPECT_EQ(functions, expected) << r.SectionText("main thread");
        const std::string worker = r.SectionText("report worker (");
        EXPECT_NE(worker.find("ReportWorkerIdle"), std::string::npos) << worker;
        const auto creator = worker.find(">> created by ");
        ASSERT_NE(creator, std::string::npos) << worker;
        EXPECT_TRUE(std::regex_search(
            worker.substr(creator), std::regex(R"(krl_crash_target +KrlCrashTarget\.cpp .*StartIdleReportWorker\(\))")))
            << worker;
        EXPECT_NE(MarkedDisassemblyLine(r).find(c.marked), std::string::npos) << r.SectionText("disassembling:");
    }
}

// The report of a frozen main thread, made in the helper, traces that thread
// where it hangs: its frames are read from outside.
TEST_F(CrashTarget, SavedReportOfAFreezeTracesTheFrozenMainThread)
{
    const TRun run = Run("savefreeze");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.Has("alive"));
    int pid = 0;
    for (const auto& l : run.lines)
        if (l.rfind("helper=", 0) == 0)
            pid = std::atoi(Field(l, "pid").c_str());
    ASSERT_GT(pid, 0);
    const fs::path bug = fFolder / "lines.txt.bug";
    ASSERT_TRUE(fs::exists(bug)) << "no report saved";
    const TSavedReport r = ReadSavedReport(bug);
    // A freeze has no exception class, only its message.
    EXPECT_EQ(r.Field("exception class"), "");
    EXPECT_FALSE(r.Field("exception message").empty());
    const std::string crc = r.Field("callstack crc");
    EXPECT_EQ(crc.size(), 31u) << crc;
    EXPECT_EQ(crc.find("$00000000, $00000000"), std::string::npos) << crc;
    const std::string mainTitle = "main thread (" + HexPid(pid) + ")";
    ASSERT_FALSE(r.sections.empty());
    EXPECT_EQ(r.sections[0].first.rfind(mainTitle, 0), 0u) << r.sections[0].first;
    const std::string main = r.SectionText(mainTitle);
    EXPECT_EQ(main.find("stack not accessible"), std::string::npos) << main;
    EXPECT_NE(main.find("StayFrozenForReport"), std::string::npos) << main;
    EXPECT_NE(main.find("RunWholeReportMode"), std::string::npos) << main;
}

// The value of a "name=value" field of the lines a run wrote.
std::string RunValue(const std::vector<std::string>& lines, const std::string& name)
{
    for (const auto& l : lines) {
        const auto at = (" " + l).find(" " + name + "=");
        if (at != std::string::npos)
            return l.substr(at + name.size() + 1, l.find(' ', at + name.size() + 1) - at - name.size() - 1);
    }
    return {};
}

// Reports of real crashes say where and how the program failed: a fault in a
// library marks the call in the program's listing, a signal another process
// sent names its sender and no address, and the program's line inside a
// library's inlined template (a std::thread lambda) shows.
TEST_F(CrashTarget, SavedReportsSayWhereAndHowTheProgramFailed)
{
    const std::vector<std::string> modes = {"savelibfault", "savekilled", "savelambda", "saveabort",
                                            "saveterminate"};
    std::vector<pid_t> pids;
    for (const std::string& mode : modes) { // all at once: each takes seconds under the sanitizers
        const std::string out = (fFolder / (mode + ".txt")).string();
        std::vector<std::string> args{KRL_CRASH_TARGET, mode, out};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, (out + ".err").c_str(), O_WRONLY | O_CREAT, 0600);
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, KRL_CRASH_TARGET, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        pids.push_back(pid);
    }
    for (std::size_t k = 0; k < modes.size(); ++k) {
        SCOPED_TRACE(modes[k]);
        int status = 0;
        if (!WaitFor([&] { return waitpid(pids[k], &status, WNOHANG) == pids[k]; })) {
            kill(pids[k], SIGKILL);
            waitpid(pids[k], &status, 0);
            ADD_FAILURE() << "the crash target hung";
        }
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
    }
    for (const std::string& mode : modes) {
        SCOPED_TRACE(mode);
        const std::vector<std::string> lines = ReadLines(fFolder / (mode + ".txt"));
        const fs::path bug = fFolder / (mode + ".txt.bug");
        ASSERT_TRUE(fs::exists(bug)) << "no report saved";
        const TSavedReport r = ReadSavedReport(bug);
        ExpectModulesAreElfObjects(r);
        const std::string message = r.Field("exception message");
        const std::string crashed = r.sections.empty() ? std::string() : r.SectionText(r.sections[0].first);
        if (mode == "savelibfault") {
            EXPECT_TRUE(std::regex_match(message, std::regex(R"(Access violation at address \$[0-9a-f]+ in module )"
                                                             R"('libc\.so\.6'\. Read of address \$10\.)")))
                << message;
            // The marked instruction is the call that the program's frame returns to.
            std::smatch frame;
            ASSERT_TRUE(std::regex_search(crashed, frame, std::regex(R"((?:^|\n)([0-9a-f]+) .*CompareInLibrary)")))
                << crashed;
            const std::string marked = MarkedDisassemblyLine(r);
            ASSERT_FALSE(marked.empty()) << r.SectionText("disassembling:");
            EXPECT_NE(marked.find(" call "), std::string::npos) << marked;
            const unsigned long long frameAddr = std::stoull(frame[1], nullptr, 16);
            const unsigned long long callAddr = std::stoull(marked.substr(0, 16), nullptr, 16);
            EXPECT_LE(callAddr, frameAddr) << marked;
            EXPECT_LT(frameAddr, callAddr + 16) << marked; // inside the call
        } else if (mode == "savekilled") {
            const std::string sender = RunValue(lines, "sender"), uid = RunValue(lines, "uid");
            ASSERT_FALSE(sender.empty());
            EXPECT_EQ(r.Field("exception class"), "EExternalException");
            EXPECT_TRUE(std::regex_match(message, std::regex("Signal SIGSEGV sent by process " + sender +
                                                             R"( \(.+\) of user )" + uid + R"(\.)")))
                << message;
            EXPECT_EQ(message.find("ccess violation"), std::string::npos) << message;
            EXPECT_EQ(message.find("address"), std::string::npos) << message;
        } else if (mode == "saveabort" || mode == "saveterminate") {
            // An abnormal end: the call stack starts at the program's call of
            // abort or std::terminate, the routines themselves left out.
            EXPECT_EQ(message, "Abnormal program termination.");
            const std::string line = RunValue(lines, "line");
            ASSERT_FALSE(line.empty());
            const std::string top = crashed.substr(0, crashed.find('\n'));
            EXPECT_TRUE(std::regex_search(top, std::regex(" KrlCrashTarget\\.cpp +" + line +
                                                          R"( .*(AbortHere|TerminateHere)\(\)$)")))
                << crashed;
        } else {
            const std::string line = RunValue(lines, "line");
            ASSERT_FALSE(line.empty());
            EXPECT_TRUE(std::regex_search(
                crashed, std::regex(" KrlCrashTarget\\.cpp +" + line + R"( .*operator\(\).* \(inlined\)\n)")))
                << crashed;
        }
    }
}

// The text of the saved bug-report file, line ends as LF.
std::string SavedText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// The numbers go on across the crash helper: a fatal signal after two handled
// exceptions is the third.
TEST_F(CrashTarget, FatalSignalAfterTwoHandledExceptionsIsNumberThree)
{
    const TRun run = Run("savecount");
    EXPECT_EQ(run.exitCode, 1);
    std::istringstream text(SavedText(fFolder / "lines.txt.bug"));
    std::map<std::string, std::string> classOf; // exception number -> class
    std::string number;
    for (std::string l; std::getline(text, l);) {
        const auto colon = l.find(": ");
        if (colon == std::string::npos)
            continue;
        if (l.rfind("exception number", 0) == 0)
            number = l.substr(colon + 2);
        else if (l.rfind("exception class", 0) == 0 && !number.empty())
            classOf[number] = l.substr(colon + 2);
    }
    // (The file keeps one report of the two identical handled ones.)
    EXPECT_EQ(classOf["2"], "std::runtime_error");
    EXPECT_EQ(classOf["3"], "EAccessViolation") << SavedText(fFolder / "lines.txt.bug");
}

// A nested exception's report is complete: the inner exception's own trace and
// the disassembly of the function that threw it.
TEST_F(CrashTarget, ReportOfANestedExceptionIsComplete)
{
    const TRun run = Run("savenested");
    EXPECT_TRUE(run.Has("alive"));
    const std::string text = SavedText(fFolder / "lines.txt.bug");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find("will be calculated soon"), std::string::npos) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("\nexception class +: std::logic_error\r?\n"))) << text;
    const TSavedReport r = ReadSavedReport(fFolder / "lines.txt.bug");
    std::string inner;
    for (const auto& [title, lines] : r.sections)
        if (title.find(", inner exception level 1") != std::string::npos)
            inner = r.SectionText(title);
    EXPECT_EQ(inner.rfind(">> std::runtime_error, inner cause", 0), 0u) << inner;
    EXPECT_NE(inner.find("ThrowInnerCause()"), std::string::npos) << inner;
    // The listing is that function's, marked at its throw: the marked call holds
    // the address of the inner exception's frame in it.
    std::smatch frame;
    ASSERT_TRUE(std::regex_search(inner, frame, std::regex(R"(\n([0-9a-f]+) .*ThrowInnerCause\(\))"))) << inner;
    const std::string marked = MarkedDisassemblyLine(r);
    EXPECT_TRUE(std::regex_search(marked, std::regex(R"( call .*; __cxa_throw$)"))) << r.SectionText("disassembling:");
    ASSERT_GE(marked.size(), 16u) << r.SectionText("disassembling:");
    const unsigned long long frameAddr = std::stoull(frame[1], nullptr, 16);
    const unsigned long long callAddr = std::stoull(marked.substr(0, 16), nullptr, 16);
    EXPECT_LE(callAddr, frameAddr);
    EXPECT_LT(frameAddr, callAddr + 16);
}

// Without a display the exception goes to standard output, its placeholders
// expanded.
TEST_F(CrashTarget, ConsoleTextNamesTheProgram)
{
    const TRun run = Run("console");
    EXPECT_TRUE(run.Has("alive"));
    const std::string out = SavedText(fFolder / "stdout.txt");
    EXPECT_NE(out.find("krl_crash_target failed: outer"), std::string::npos) << out;
    EXPECT_EQ(out.find('%'), std::string::npos) << out;
}

// The hidden-exception handlers see each exception the program handles itself
// once, a rethrown one at its last catch; one the library reports they do not.
TEST_F(CrashTarget, HiddenExceptionHandlersSeeEachHandledExceptionOnce)
{
    const TRun run = Run("savehidden");
    EXPECT_TRUE(run.Has("alive"));
    std::vector<std::string> hidden;
    for (const auto& l : run.lines)
        if (l.rfind("hidden ", 0) == 0)
            hidden.push_back(l);
    EXPECT_EQ(hidden, (std::vector<std::string>{"hidden caught quietly.", "hidden rethrown once."}));
}

} // namespace
