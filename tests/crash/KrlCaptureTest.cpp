// The crash target program crashes in chosen ways with the crash library
// started; each handled exception is one line in its output file.

#include "KrlCrashTargetSupport.h"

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
#include <iterator>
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

using namespace krl_capture;
namespace fs = std::filesystem;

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

// The library's own threads carry their names when its start returns: a
// crash right after the start lists none of them as a thread of the program
// (whose stack would then count in the report's hash of all stacks). The
// watch thread names itself as it starts: some starts of the program at once.
TEST_F(CrashTarget, LibraryThreadsAreNamedWhenTheStartReturns)
{
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        fs::remove(fFolder / "lines.txt");
        const TRun run = Run("threadnames");
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(std::count_if(run.lines.begin(), run.lines.end(),
                                [](const std::string& l) { return l.rfind("thread Krellix - HelperWatchThread (", 0) == 0; }),
                  1);
        for (const std::string& l : run.lines)
            EXPECT_EQ(l.rfind("thread Krellix - ", 0), 0u) << l;
    }
}

// A real crash whose report got the user's words (name, e-mail, what
// happened) and was not sent, then the same crash again: the file holds both
// reports, whole, the first with the user's words, the second counting two.
TEST_F(CrashTarget, RepeatedCrashKeepsTheWordsOfTheUnsentReport)
{
    const fs::path bug = fFolder / "lines.txt.bug";
    for (const char* mode : {"saveboxwords", "saveboxclosed"}) {
        SCOPED_TRACE(mode);
        fs::remove(fFolder / "lines.txt");
        const TRun run = Run(mode);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.Has("box"));
    }
    // The reports of the file, each to a file of its own, read whole.
    const std::string saved = FileContent(bug);
    std::vector<TSavedReport> reports;
    for (std::size_t start = 0; start < saved.size();) {
        std::size_t end = saved.find("\r\n\r\ndate/time", start);
        end = end == std::string::npos ? saved.size() : end + 4;
        const fs::path part = fFolder / ("report" + std::to_string(reports.size()) + ".txt");
        std::ofstream(part, std::ios::binary) << saved.substr(start, end - start);
        reports.push_back(ReadSavedReport(part));
        start = end;
    }
    ASSERT_EQ(reports.size(), 2u) << saved;
    const std::regex crc(R"(\$[0-9a-f]{8}, \$[0-9a-f]{8}, \$[0-9a-f]{8})");
    for (const TSavedReport& r : reports) {
        EXPECT_TRUE(std::regex_match(r.Field("callstack crc"), crc)) << r.Field("callstack crc");
        EXPECT_EQ(r.Field("exception class"), "EAccessViolation");
        ASSERT_FALSE(r.sections.empty());
        EXPECT_NE(r.SectionText(r.sections[0].first).find("ReadNear"), std::string::npos) << saved;
    }
    const TSavedReport& first = reports[0];
    const TSavedReport& repeat = reports[1];
    EXPECT_EQ(first.Field("contact name"), "Jan Smit");
    EXPECT_EQ(first.Field("contact email"), "jan@example.org");
    EXPECT_EQ(first.SectionText("error details:"), "Saving twice\nthen it failed\n");
    EXPECT_EQ(first.Field("count"), "");
    EXPECT_EQ(repeat.Field("callstack crc"), first.Field("callstack crc")) << saved;
    // The count follows the hashes.
    std::size_t crcLine = 0;
    while (crcLine < repeat.header.size() && repeat.header[crcLine].first != "callstack crc")
        ++crcLine;
    ASSERT_LT(crcLine + 1, repeat.header.size());
    EXPECT_EQ(repeat.header[crcLine + 1], (std::pair<std::string, std::string>("count", "2")));
    EXPECT_EQ(repeat.Field("contact name"), "");
    EXPECT_EQ(repeat.Section("error details:"), nullptr);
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

// A memory-check library of another version first on the library path: the
// program says so once, at its first request; the crash helper, which stands
// in for the program, does not look for it.
TEST_F(CrashTarget, AMemoryCheckLibraryOfAnotherVersionIsReportedOnce)
{
    const std::string before = std::getenv("LD_LIBRARY_PATH") ? std::getenv("LD_LIBRARY_PATH") : "";
    const bool hadBefore = std::getenv("LD_LIBRARY_PATH") != nullptr;
    setenv("LD_LIBRARY_PATH", KRL_MEMCHECK_STANDINS "/memcheck-v1/Krellix/Dlls", 1);
    const TRun run = Run("worker");
    if (hadBefore)
        setenv("LD_LIBRARY_PATH", before.c_str(), 1);
    else
        unsetenv("LD_LIBRARY_PATH");
    EXPECT_EQ(run.exitCode, 0);
    std::ifstream in(fFolder / "stderr.txt");
    const std::string errors((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string message = "Error...: libKrellix32.so has the wrong version.";
    int count = 0;
    for (std::size_t at = errors.find(message); at != std::string::npos; at = errors.find(message, at + 1))
        ++count;
    EXPECT_EQ(count, 1) << errors;
}
