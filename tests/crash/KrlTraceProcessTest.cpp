// The report of the whole process that another process asks for through the
// exported krlTraceProcess, read back from the shared-memory object that
// process made.

#include "KrlCrashTargetSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace krl_capture;
namespace fs = std::filesystem;

// A receiving object of the test's own, of a given size (0: none).
class TReceivingObject {
public:
    TReceivingObject(std::string name, std::size_t size) : fName(std::move(name))
    {
        shm_unlink(fName.c_str());
        if (size == 0)
            return;
        const int fd = shm_open(fName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(ftruncate(fd, off_t(size)), 0);
        close(fd);
    }
    ~TReceivingObject() { shm_unlink(fName.c_str()); }
    TReceivingObject(const TReceivingObject&) = delete;
    TReceivingObject& operator=(const TReceivingObject&) = delete;
    // The whole object as it is now.
    std::string Bytes() const
    {
        std::string bytes;
        const int fd = shm_open(fName.c_str(), O_RDONLY | O_CLOEXEC, 0);
        if (fd < 0)
            return bytes;
        struct stat st {};
        if (fstat(fd, &st) == 0) {
            bytes.resize(std::size_t(st.st_size));
            EXPECT_EQ(pread(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
        }
        close(fd);
        return bytes;
    }

private:
    std::string fName;
};

std::string TextOfFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

// The program hands the report over in the object as the size says: cut to
// the size with its NUL (and never beyond the object), whole when it fits,
// not at all without an object or with a size below 1 (the clipboard's).
TEST_F(CrashTarget, ProcessReportIsHandedOverInSharedMemory)
{
    struct TCase {
        const char* what;
        std::size_t object; // 0: none
        int size;
        long long length; // of the text before the NUL; -1: the whole report; -2: nothing written
    };
    const TCase cases[] = {
        {"a buffer of 100 bytes", 4096, 100, 99},
        {"a buffer of 1 byte", 4096, 1, 0},
        {"a buffer larger than the report", 1 << 20, 1 << 20, -1},
        {"an object smaller than the buffer", 64, 1000, 63},
        {"a size below 1", 4096, 0, -2},
        {"no object", 0, 100, -2},
    };
    // One program answers every request, each in an object of its own.
    std::vector<std::unique_ptr<TReceivingObject>> objects;
    std::string requests;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string name = "/krl-trace-test-" + std::to_string(getpid()) + "-" + std::to_string(i);
        objects.push_back(std::make_unique<TReceivingObject>(name, cases[i].object));
        requests += (i ? "," : "") + std::to_string(cases[i].size) + "@" + name;
    }
    const TRun run = Run("traceprocess", {requests});
    EXPECT_EQ(run.exitCode, 0);
    const auto traced = std::count(run.lines.begin(), run.lines.end(), "traced=0");
    EXPECT_EQ(traced, std::ssize(cases)) << TextOfFile(fFolder / "stderr.txt");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string bytes = objects[i]->Bytes();
        EXPECT_EQ(bytes.size(), c.object) << "the object changed its size";
        if (c.length == -2) {
            EXPECT_EQ(bytes, std::string(c.object, '\0'));
            continue;
        }
        const std::size_t nul = bytes.find('\0');
        ASSERT_NE(nul, std::string::npos);
        const std::string text = bytes.substr(0, nul);
        EXPECT_EQ(bytes.find_first_not_of('\0', nul), std::string::npos) << "written past the NUL";
        if (c.length >= 0) {
            EXPECT_EQ(text.size(), std::size_t(c.length));
            EXPECT_EQ(text.rfind(std::string("date/time").substr(0, text.size()), 0), 0u) << text;
            continue;
        }
        // The whole report: every thread, and no exception.
        const int pid = PidAndFaultTime(run).first;
        ASSERT_GT(pid, 0);
        std::ofstream(fFolder / "report.txt", std::ios::binary) << text;
        const TSavedReport r = ReadSavedReport(fFolder / "report.txt");
        EXPECT_EQ(r.Field("process id"), HexPid(pid));
        EXPECT_EQ(r.Field("exception class"), "");
        EXPECT_EQ(r.Field("callstack crc").size(), 31u) << r.Field("callstack crc");
        EXPECT_EQ(r.Section("cpu registers:"), nullptr);
        for (const char* title : {"modules:", "processes:", "hardware:"})
            EXPECT_NE(r.Section(title), nullptr) << "no section " << title;
        const std::string main = r.SectionText("main thread (" + HexPid(pid) + ")");
        std::size_t at = 0;
        for (const char* function : {"krlTraceProcess", "TraceProcessMode", " main"}) {
            at = main.find(function, at);
            EXPECT_NE(at, std::string::npos) << function << " not in order in\n" << main;
        }
        EXPECT_NE(r.SectionText("report worker (").find("ReportWorkerIdle"), std::string::npos)
            << r.SectionText("report worker (");
        // Made for another process, it lists the library's own threads too.
        EXPECT_NE(r.Section("Krellix - HandleExceptionThread ("), nullptr);
    }
    // Without an object the user hears why the report went nowhere.
    EXPECT_NE(TextOfFile(fFolder / "stderr.txt").find("not delivered"), std::string::npos);
}

// An object that is refused (empty, or another user's) does not stop the
// search: the report goes into the next name's object, and the refused one
// stays as it was.
TEST_F(CrashTarget, ProcessReportGoesPastARefusedObject)
{
    struct TCase {
        const char* what;
        std::size_t size;
        bool foreign;
    };
    std::vector<TCase> cases = {{"an empty object", 0, false}};
    if (geteuid() == 0)
        cases.push_back({"an object of another user", 4096, true});
    else
        std::fprintf(stderr, "an object of another user is made only as root: that case is left out\n");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string base = "/krl-trace-refused-" + std::to_string(getpid()) + "-" + std::to_string(i);
        TReceivingObject own(base + "-own", 4096);
        TReceivingObject refused(base + "-refused", c.foreign ? c.size : 0);
        if (!c.foreign) {
            const int fd = shm_open((base + "-refused").c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0);
            close(fd);
        } else {
            const int fd = shm_open((base + "-refused").c_str(), O_RDWR | O_CLOEXEC, 0);
            ASSERT_GE(fd, 0);
            EXPECT_EQ(fchmod(fd, 0666), 0);
            EXPECT_EQ(fchown(fd, 65534, 65534), 0);
            close(fd);
        }
        const TRun run = Run("traceprocess", {"100@" + base + "-refused|" + base + "-own"});
        EXPECT_EQ(run.exitCode, 0);
        const std::string bytes = own.Bytes();
        EXPECT_EQ(bytes.rfind("date/time", 0), 0u) << TextOfFile(fFolder / "stderr.txt");
        EXPECT_EQ(refused.Bytes(), std::string(c.size, '\0'));
        EXPECT_EQ(TextOfFile(fFolder / "stderr.txt").find("not delivered"), std::string::npos);
    }
}

namespace {

// The commands of the README's example for a report of a running program:
// the lines of the first fenced block of its section.
std::vector<std::string> ReadmeTraceCommands()
{
    std::ifstream in(CALIDREX_README);
    std::vector<std::string> commands;
    bool inSection = false, inBlock = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## ", 0) == 0) {
            if (inSection)
                break;
            inSection = line == "## A report of a running program";
        } else if (inSection && line.rfind("```", 0) == 0) {
            if (inBlock)
                break;
            inBlock = true;
        } else if (inBlock) {
            commands.push_back(line);
        }
    }
    return commands;
}

// Runs a shell command; its standard output and error together, and its status.
int RunShell(const std::string& command, std::string& output)
{
    output.clear();
    FILE* pipe = popen(("(" + command + ") 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The README's object is one for the whole machine: every run of the test
// below, of any worktree or user, takes this lock first and holds it until it
// is done with the object.
class TReadmeObjectLock {
public:
    TReadmeObjectLock()
    {
        const char* path = "/tmp/calidrex-krlTraceProcessMap.lock";
        // Another user's lock file is opened as it is (no O_CREAT: a sticky
        // folder may refuse that); a new one is readable for every user.
        fFd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fFd < 0 && errno == ENOENT) {
            fFd = open(path, O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fFd >= 0)
                fchmod(fFd, 0644);
            else if (errno == EEXIST)
                fFd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (fFd < 0)
            fFault = std::string(path) + ": " + std::strerror(errno);
        else if (!WaitFor([&] { return flock(fFd, LOCK_EX | LOCK_NB) == 0; }))
            fFault = std::string(path) + " stays locked by another run";
    }
    ~TReadmeObjectLock()
    {
        if (fFd >= 0)
            close(fFd);
    }
    TReadmeObjectLock(const TReadmeObjectLock&) = delete;
    TReadmeObjectLock& operator=(const TReadmeObjectLock&) = delete;
    // Empty when the lock is held.
    const std::string& Fault() const { return fFault; }

private:
    int fFd = -1;
    std::string fFault;
};

// The objects the test's commands made under a name: only the latest of them
// can still be there, and that one goes at the end, when it is still the one
// made (same device and inode, this user's); nothing else is ever removed.
class TObjectsMade {
public:
    explicit TObjectsMade(std::string path) : fPath(std::move(path)) {}
    ~TObjectsMade()
    {
        struct stat st {};
        if (fMade && lstat(fPath.c_str(), &st) == 0 && Same(st))
            unlink(fPath.c_str());
    }
    TObjectsMade(const TObjectsMade&) = delete;
    TObjectsMade& operator=(const TObjectsMade&) = delete;
    // Notes the object the commands just made; false when there is none of this user.
    bool Note()
    {
        struct stat st {};
        fMade = lstat(fPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid();
        fDevice = st.st_dev;
        fInode = st.st_ino;
        fMode = st.st_mode & 07777;
        return fMade;
    }
    // True when nothing is under the name or the object made last.
    bool NoneOrOurs() const
    {
        struct stat st {};
        return lstat(fPath.c_str(), &st) != 0 ? errno == ENOENT : fMade && Same(st);
    }
    mode_t Mode() const { return fMode; }

private:
    bool Same(const struct stat& st) const
    {
        return st.st_dev == fDevice && st.st_ino == fInode && st.st_uid == geteuid();
    }
    std::string fPath;
    bool fMade = false;
    dev_t fDevice = 0;
    ino_t fInode = 0;
    mode_t fMode = 0;
};

} // namespace

// The README's commands for a report of a running program, run as they stand
// (the process id put in) against a running program with full debug
// information and against the same program stripped (gdb then knows no
// type): the report arrives, and gdb neither fails the call nor its cast.
// The object is the machine's: runs take turns under a lock, an object there
// before the test (another user's, or one of this user's that may be in use)
// makes it skip and stays, and the test removes only the object it made.
TEST_F(CrashTarget, ReadmeGdbCommandDeliversTheProcessReport)
{
    std::string out;
    if (RunShell("command -v gdb", out) != 0)
        GTEST_SKIP() << "gdb is missing (Debian package gdb; scripts/setup installs it)";
    const std::vector<std::string> commands = ReadmeTraceCommands();
    ASSERT_EQ(commands.size(), 4u) << "the README's example is not the four commands it was";
    const std::string object = "/dev/shm/krlTraceProcessMap";
    ASSERT_EQ(commands[0], "rm -f " + object) << "a leftover object is removed first";
    ASSERT_NE(commands[1].find("umask 077"), std::string::npos) << commands[1];
    ASSERT_NE(commands[1].find(object), std::string::npos) << commands[1];
    ASSERT_NE(commands[2].find("<process id>"), std::string::npos) << commands[2];
    const TReadmeObjectLock lock;
    ASSERT_EQ(lock.Fault(), "") << "the lock of the README's object";
    struct stat st {};
    if (lstat(object.c_str(), &st) == 0) {
        if (st.st_uid != geteuid())
            GTEST_SKIP() << object << " belongs to another user (uid " << st.st_uid
                         << "): the README's commands cannot use it; that user has to remove it";
        GTEST_SKIP() << object << " is there already (yours, inode " << st.st_ino
                     << "), perhaps in use: the README's commands would remove it; remove it when it is a leftover";
    }
    TObjectsMade made(object);
    for (const char* program : {KRL_CRASH_TARGET, KRL_STRIPPED_CRASH_TARGET}) {
        SCOPED_TRACE(program);
        const fs::path lines = fFolder / "lines.txt";
        fs::remove(lines);
        std::vector<std::string> args{program, "idle", lines.string()};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        const bool ready = WaitFor([&] {
            const auto l = ReadLines(lines);
            return std::find(l.begin(), l.end(), "idle") != l.end();
        });
        // Each command as it stands, the process id put in: what each says, and its status.
        std::vector<std::string> said(commands.size());
        std::vector<int> status(commands.size(), -1);
        // Something outside the lock put an object in place of the test's: left alone.
        const bool ours = made.NoneOrOurs();
        for (size_t i = 0; ready && ours && i < commands.size(); ++i) {
            std::string c = commands[i];
            const size_t at = c.find("<process id>");
            if (at != std::string::npos)
                c.replace(at, 12, std::to_string(pid));
            status[i] = RunShell(c, said[i]);
            if (i == 1)
                made.Note();
        }
        out = said[1] + said[2];
        for (const auto& l : ReadLines(lines))
            if (l.rfind("helper=", 0) == 0)
                kill(std::atoi(l.c_str() + 7), SIGKILL);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        ASSERT_TRUE(ready);
        if (!ours)
            GTEST_SKIP() << "another object took the place of the one the test made at " << object
                         << ": left as it is";
        if (out.find("ptrace: Operation not permitted") != std::string::npos ||
            out.find("Could not attach to process") != std::string::npos)
            GTEST_SKIP() << "ptrace is not allowed here (see /proc/sys/kernel/yama/ptrace_scope)";
        EXPECT_EQ(status[0], 0) << said[0];
        EXPECT_EQ(status[1], 0) << said[1];
        EXPECT_EQ(made.Mode(), mode_t(0600)) << "the object is its owner's alone";
        // The report, as the last command prints it.
        const std::string& report = said[3];
        EXPECT_EQ(status[3], 0) << report;
        EXPECT_EQ(report.rfind("date/time", 0), 0u) << report.substr(0, 2000);
        EXPECT_NE(report.find("\r\nprocess id"), std::string::npos) << report.substr(0, 2000);
        EXPECT_NE(report.find("main thread ("), std::string::npos) << report.substr(0, 4000);
        EXPECT_NE(report.find("krlTraceProcess"), std::string::npos) << report.substr(0, 4000);
        const std::string& gdbSaid = said[2];
        for (const char* error : {"Invalid cast", "No symbol", "has unknown return type", "Too many arguments"})
            EXPECT_EQ(gdbSaid.find(error), std::string::npos) << gdbSaid;
        // gdb 13 cannot put a call's extended register state back on a
        // processor with AMX (the kernel wants the whole XSAVE area): it says
        // so after the call and ends with 1. Nothing else may fail.
        const bool xstateLimit = gdbSaid.find("Couldn't write extended state status") != std::string::npos;
        if (xstateLimit)
            std::printf("[ note ] this gdb cannot restore a call's extended registers on this processor: "
                        "its status %d accepted\n", status[2]);
        EXPECT_EQ(status[2], xstateLimit ? 1 : 0) << gdbSaid;
    }
}
