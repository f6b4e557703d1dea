// Bug reports of real crashes as the program saves them: whole, also when the
// crash helper is stopped.

#include "KrlCrashTargetSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace {

using namespace krl_capture;
namespace fs = std::filesystem;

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

} // namespace

namespace {

std::string FileText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

// A bug-report file that saves are refused (one of the program's settings
// files, or a link to one) keeps the report of a real crash out of it: the
// whole report goes to the fallback file, and the program says where.
TEST_F(CrashTarget, RefusedBugReportFileSendsTheReportToTheFallback)
{
    const std::string name = "krl-refused-" + std::to_string(getpid()) + ".txt";
    const fs::path place = fs::path(KRL_CRASH_TARGET).parent_path() / name;
    const fs::path fallback = fs::path(std::getenv("XDG_CONFIG_HOME")) / "krl_crash_target" / name;
    const std::string settingsText = "[General]\nkept=1\n";
    const fs::path settings = fFolder / "settings.ini";
    // Nothing of the test stays beside the program or in the settings folder, also after a failure.
    struct TRemoved {
        const fs::path& place;
        const fs::path& fallback;
        ~TRemoved()
        {
            std::error_code ec;
            fs::remove(place, ec);
            fs::remove(fallback, ec);
        }
    } removed{place, fallback};
    const struct {
        const char* what;
        bool link;
    } cases[] = {{"a link to a settings file", true}, {"a settings file", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(place);
        fs::remove(fallback);
        fs::remove(fFolder / "lines.txt");
        std::ofstream(c.link ? settings : place, std::ios::binary) << settingsText;
        if (c.link)
            fs::create_symlink(settings, place);
        setenv("KRL_TARGET_BUG_FILE", name.c_str(), 1);
        setenv("KRL_TARGET_GUARDED", (c.link ? settings : place).c_str(), 1);
        const TRun run = Run("savesegv");
        unsetenv("KRL_TARGET_BUG_FILE");
        unsetenv("KRL_TARGET_GUARDED");
        EXPECT_EQ(run.exitCode, 1);
        const auto [pid, faultAt] = PidAndFaultTime(run);
        ASSERT_GT(pid, 0);

        EXPECT_EQ(FileText(c.link ? settings : place), settingsText);
        EXPECT_EQ(fs::is_symlink(place), c.link);
        const std::string errors = FileText(fFolder / "stderr.txt");
        // The reason, not the refusal's own text (its advice to choose another
        // name does not hold where the fallback takes the report).
        EXPECT_NE(errors.find("a settings file of the program."), std::string::npos) << errors;
        EXPECT_EQ(errors.find("This is one of the program's settings files."), std::string::npos) << errors;
        EXPECT_NE(errors.find("It is saved to " + fallback.string()), std::string::npos)
            << errors;
        ASSERT_TRUE(fs::exists(fallback)) << "the report is nowhere\n" << errors;
        const TSavedReport r = ReadSavedReport(fallback);
        EXPECT_EQ(r.Field("process id"), HexPid(pid));
        EXPECT_EQ(r.Field("exception class"), "EAccessViolation");
        EXPECT_EQ(r.Field("callstack crc").size(), 31u) << r.Field("callstack crc");
        for (const char* title : {"modules:", "processes:", "hardware:", "disassembling:", "cpu registers:", "stack dump:"})
            EXPECT_NE(r.Section(title), nullptr) << "no section " << title;
        EXPECT_NE(r.SectionText("cpu registers:").find("rbx = 1111222233334444"), std::string::npos);
        const std::string mainTitle = "main thread (" + HexPid(pid) + ")";
        EXPECT_NE(r.SectionText(mainTitle).find("FaultWithKnownRegisters"), std::string::npos) << r.SectionText(mainTitle);
        EXPECT_NE(r.Section("report worker ("), nullptr) << "the other thread is not listed";
        EXPECT_EQ(FileText(fallback).substr(FileText(fallback).size() - 4), "\r\n\r\n");
        fs::remove(place);
        fs::remove(fallback);
    }
}

// A program's name has no extension: a program named Calc.Tool keeps its
// whole name in its work folder and its fallback folder.
TEST_F(CrashTarget, ProgramNameWithADotIsKeptWhole)
{
    fProgram = (fFolder / "Calc.Tool").string();
    fs::copy_file(KRL_CRASH_TARGET, fProgram);
    fs::permissions(fProgram, fs::perms::owner_all);
    const TRun run = Run("workfolder");
    EXPECT_EQ(run.exitCode, 0);
    std::string work, fallback;
    for (const auto& l : run.lines) {
        if (l.rfind("work=", 0) == 0)
            work = l.substr(5);
        if (l.rfind("fallback=", 0) == 0)
            fallback = l.substr(9);
    }
    EXPECT_EQ(fs::path(work).parent_path().filename().string().rfind("Calc.Tool.Krellix.", 0), 0u) << work;
    EXPECT_EQ(fallback, (fs::path(std::getenv("XDG_CONFIG_HOME")) / "Calc.Tool" / "bugreport.txt").string());
}
