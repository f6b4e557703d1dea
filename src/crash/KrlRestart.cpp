/*
 * Restarts the program by starting /proc/self/exe with this process's arguments and current
 * folder, then exiting with RestartExitCode. The old pid and the recent exception times travel in
 * an 88-byte memory file, and the environment variable KRL_RESTART_FD gives the child its
 * descriptor number. At start-up the new instance calls ReceiveRestartState to read and close that
 * file, wait until the old process has ended, and take over the exception times. A close-on-exec
 * pipe tells the parent whether execve succeeded.
 */
#include "crash/KrlRestart.h"

#include "crash/KrlTools.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

extern char** environ;

namespace krl {

namespace {

constexpr const char* HandOverVariable = "KRL_RESTART_FD";

// The hand-over block: old process id, 4 bytes free, ten exception times.
constexpr std::size_t HandOverSize = 88;

std::string ReadLink(const std::string& path)
{
    char buffer[4096];
    const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
}

int MakeHandOver(int oldPid)
{
    // Flags 0 leave the memory file without close-on-exec, so the successor inherits it across
    // execve.
    const int fd = int(syscall(SYS_memfd_create, "KrellixRestart", 0));
    if (fd < 0)
        return -1;
    // Block layout: bytes 0-3 hold the pid, 4-7 stay zero, and 8-87 hold the 80 bytes of the ten
    // exception times.
    std::uint8_t block[HandOverSize] = {};
    const std::uint32_t pid = std::uint32_t(oldPid);
    std::memcpy(block, &pid, 4);
    std::memcpy(block + 8, RecentExceptionTimes().data(), 80);
    if (pwrite(fd, block, sizeof block, 0) != ssize_t(sizeof block)) {
        close(fd);
        return -1;
    }
    return fd;
}

void WaitForProcessEnd(int pid)
{
    // A pidfd becomes readable when the process ends, and poll is retried after EINTR. ESRCH means
    // the process is already gone. Without pidfd, kill(pid, 0) is polled every 10 ms; it succeeds,
    // or fails with EPERM, for as long as the process exists.
    const int pidFd = int(syscall(SYS_pidfd_open, pid, 0));
    if (pidFd >= 0) {
        pollfd p{pidFd, POLLIN, 0};
        while (poll(&p, 1, -1) < 0 && errno == EINTR) {
        }
        close(pidFd);
        return;
    }
    if (errno == ESRCH)
        return;
    while (kill(pid, 0) == 0 || errno == EPERM)
        usleep(10'000);
}

} // namespace

void TerminateProcessNow() { _exit(CloseExitCode); }

std::vector<std::string> ProcessArguments(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::size_t start = 0;
    while (start < all.size()) {
        const std::size_t end = all.find('\0', start);
        args.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return args;
}

// readlink does not terminate the buffer, so the string is built from the returned length. It is
// empty when the link cannot be read.
std::string ProcessFolder(int pid) { return ReadLink("/proc/" + std::to_string(pid) + "/cwd"); }

bool StartSuccessor(int oldPid, const std::string& exe, const std::vector<std::string>& args,
                    const std::string& folder)
{
    if (exe.empty() || args.empty())
        return false;
    const int handOver = MakeHandOver(oldPid);
    if (handOver < 0)
        return false;
    // Everything the child needs is made before the fork.
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string variable = std::string(HandOverVariable) + "=" + std::to_string(handOver);
    std::vector<char*> envp;
    // Any inherited KRL_RESTART_FD entry is dropped, so the child sees only the new descriptor.
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, HandOverVariable, std::strlen(HandOverVariable)) != 0)
            envp.push_back(*e);
    envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);

    int status[2];
    // On a successful exec, the write end closes and the parent's read returns 0. On failure, the
    // child writes errno and the read returns more than 0.
    if (pipe2(status, O_CLOEXEC) != 0) {
        close(handOver);
        return false;
    }
    const pid_t child = fork();
    if (child == 0) {
        int error = 0;
        if (!folder.empty() && chdir(folder.c_str()) != 0)
            error = errno;
        else {
            execve(exe.c_str(), argv.data(), envp.data());
            error = errno;
        }
        [[maybe_unused]] const ssize_t w = write(status[1], &error, sizeof error);
        _exit(127);
    }
    close(status[1]);
    // The parent closes its copy of the hand-over at once; the child already holds its own.
    close(handOver);
    if (child < 0) {
        close(status[0]);
        return false;
    }
    int error = 0;
    ssize_t n;
    do
        n = read(status[0], &error, sizeof error);
    while (n < 0 && errno == EINTR);
    close(status[0]);
    if (n > 0) { // the exec failed
        // Reaps the failed child, which exited with 127.
        waitpid(child, nullptr, 0);
        return false;
    }
    return true;
}

bool RestartProgram(bool terminateAtOnce)
{
    const int self = int(getpid());
    if (!StartSuccessor(self, "/proc/self/exe", ProcessArguments(self), ProcessFolder(self)))
        return false;
    // _exit skips atexit handlers and static destructors; std::exit runs them.
    if (terminateAtOnce)
        _exit(RestartExitCode);
    std::exit(RestartExitCode);
}

void ReceiveRestartState()
{
    const char* value = std::getenv(HandOverVariable);
    if (!value)
        return;
    const int fd = DescriptorFromText(value);
    // Unsetting the variable keeps it from reaching this process's own children. Descriptors 0-2
    // are never taken as the hand-over.
    unsetenv(HandOverVariable);
    if (fd <= 2)
        return;
    std::uint8_t block[HandOverSize] = {};
    const bool complete = pread(fd, block, sizeof block, 0) == ssize_t(sizeof block);
    close(fd);
    if (!complete)
        return;
    std::uint32_t oldPid = 0;
    std::memcpy(&oldPid, block, 4);
    // A stored pid equal to this process's own is not waited for, since that wait would never end.
    if (oldPid != 0 && int(oldPid) != int(getpid()))
        WaitForProcessEnd(int(oldPid));
    std::memcpy(RecentExceptionTimes().data(), block + 8, 80);
}

} // namespace krl
