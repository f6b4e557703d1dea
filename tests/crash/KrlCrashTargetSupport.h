/*
 * Support for tests that run the crash target program and read what it leaves behind. The
 * CrashTarget fixture gives each test a private temporary folder; Run starts the program there
 * with a mode and the path of its lines file, waits for it, and returns a TRun with its exit code
 * and lines, after waiting for any crash helper named in them to end. Field pulls values out of
 * those lines, ReadSavedReport splits a saved bug report into a TSavedReport, and the remaining
 * helpers check or extract parts of it.
 */
#pragma once
// The crash target program run by the capture tests: its lines, its end, and
// the bug report it saved.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace krl_capture {

namespace fs = std::filesystem;

// The exit code stays -1 when the program could not be started; lines are those it wrote to
// lines.txt, in order.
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

// Searches for " name=", so the name must follow a space; the value runs to the next space, or to
// the line's end for "message", whose text may hold spaces. For "helper=12 pid=34 x" and "pid",
// start is the space's index plus 3 + 2, giving "34"; an absent name gives an empty string.
inline std::string Field(const std::string& line, const std::string& name)
{
    const auto at = line.find(" " + name + "=");
    if (at == std::string::npos)
        return {};
    const auto start = at + name.size() + 2;
    if (name == "message")
        return line.substr(start);
    return line.substr(start, line.find(' ', start) - start);
}

inline std::vector<std::string> ReadLines(const fs::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

inline bool ProcessAlive(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all;
    if (!std::getline(stat, all))
        return false;
    // A zombie, or a dead process being reaped ('X' until its entry goes), has ended.
    const auto close = all.rfind(')');
    return close == std::string::npos || close + 2 >= all.size() || (all[close + 2] != 'Z' && all[close + 2] != 'X');
}

// Waits at most three minutes for a condition (a loaded machine makes a
// sanitized crash target take seconds to read its own debug information, for
// each report it makes).
template <typename F>
inline bool WaitFor(F condition)
{
    // 3600 tries 50 ms apart give the 180 seconds; the condition is checked once more after the
    // last sleep.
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
        // mkdtemp rewrites the X's in place, so the template must be a writable array.
        char folder[] = "/tmp/krl-capture-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        fFolder = folder;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(fFolder, ec);
    }

    // Runs the program with arguments program, mode, lines file, then extra, stdout truncated into
    // stdout.txt, stderr into stderr.txt and the folder as working directory, so files it makes by
    // relative name go with the folder. argv points into args, which must live until posix_spawn
    // returns.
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
        // Polling with WNOHANG lets WaitFor give up; after SIGKILL the blocking waitpid reaps the
        // child so status is filled.
        const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; });
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the crash target hung in mode " << mode;
        }
        // A death by signal becomes 128 plus the signal number, as shells report it: SIGSEGV (11)
        // gives 139.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.lines = ReadLines(out);
        // The helper leaves with the program.
        for (const auto& l : run.lines)
            if (l.rfind("helper=", 0) == 0) {
                // atoi stops at the first non-digit, so "helper=4321 pid=..." yields 4321.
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
        // The lines file is reread on each try and the last "second " line wins; an empty result
        // means none appeared in time, and then no process is waited for.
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

// A saved bug report: header fields and sections by title.
struct TSavedReport {
    // Header pairs keep file order and duplicates; Field returns the first match, or an empty
    // string.
    std::vector<std::pair<std::string, std::string>> header;
    std::vector<std::pair<std::string, std::vector<std::string>>> sections;
    std::string Field(const std::string& name) const
    {
        for (const auto& [n, v] : header)
            if (n == name)
                return v;
        return {};
    }
    // The pointer is into sections, so it is valid only while this report lives unchanged; null
    // when no title starts with the prefix.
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

// Splits the raw bytes on \n and drops a trailing \r, so CRLF files parse alike. Lines before the
// first empty one are the header, each split at the first ": " with the name's trailing spaces
// cut, so "exception class   : EDivByZero" gives ("exception class", "EDivByZero"); header lines
// without ": " are skipped. After that, each run of non-empty lines is a section whose first line
// is its title.
inline TSavedReport ReadSavedReport(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    // Using <= lets the text after the last newline, even when empty, become a line; the section
    // loop skips empty lines.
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

// Formats as "$" and lowercase hex without padding: 255 gives "$ff".
inline std::string HexPid(int pid)
{
    char text[16];
    std::snprintf(text, sizeof text, "$%x", pid);
    return text;
}

// The line of the disassembly marked as the exception's: ">" after the address
// (and the line number).
inline std::string MarkedDisassemblyLine(const TSavedReport& r)
{
    std::string marked;
    const auto* disassembly = r.Section("disassembling:");
    // Only lines longer than 26 characters are looked at, for a '>' in columns 16 to 25; the last
    // marked line is kept, and no section or no mark gives an empty string.
    for (const auto& l : disassembly ? *disassembly : std::vector<std::string>{})
        if (l.size() > 26 && l.substr(16, 10).find('>') != std::string::npos)
            marked = l;
    return marked;
}

// Every module listed is loaded code: an ELF file (the kernel's vdso has no file).
inline void ExpectModulesAreElfObjects(const TSavedReport& r)
{
    const auto* modules = r.Section("modules:");
    ASSERT_NE(modules, nullptr);
    EXPECT_GT(modules->size(), 2u);
    // A line is 16 lowercase hex digits, a space, the module name and optionally a last field
    // starting with '/', its folder; the file opened is that folder joined with the name.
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
        // An unreadable or short file fails the check too, since the read must succeed.
        EXPECT_TRUE(in.read(magic, 4) && std::string(magic, 4) == "\x7f" "ELF") << "no ELF object: " << l;
    }
}

// The crashed program's process id and the time of its fault (microseconds),
// as the run noted them.
inline std::pair<int, long long> PidAndFaultTime(const TRun& run)
{
    // Both stay 0 when their line is missing, and a later line overrides an earlier one.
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

} // namespace krl_capture
