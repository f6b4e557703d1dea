// The program's side of its crash helper: starting and watching the helper,
// the handler of fatal signals, and the requests for freezes, exceptions and
// thread traces. A helper that does not take a request up counts as gone; a
// fatal signal then is reported by the program itself.
#include "crash/KrlCrashHelper.h"
#include "crash/KrlCrashHelperWire.h"

#include "crash/KrlHandlers.h"
#include "crash/KrlHandling.h"
#include "crash/KrlReport.h"
#include "crash/KrlRestart.h"
#include "crash/KrlThreads.h"
#include "crash/KrlTools.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace krl {

namespace crashwire {
namespace {

static_assert(std::atomic<std::int64_t>::is_always_lock_free, "read by the signal handler");

// How long a helper that runs has to take a request up before it counts as
// gone (a stopped or ended one counts as gone at once), and how long the
// program's own report of a fatal signal may take before the system's default
// ends the process.
constexpr int HelperAnswerMs = 15000;
constexpr int InProcessReportMs = 120000;

constexpr int FatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
struct sigaction PreviousActions[std::size(FatalSignals)];
bool HandlersInstalled = false;
void* AltStack = nullptr;
stack_t PreviousAltStack{};
constexpr std::size_t AltStackSize = 64 * 1024;
// The thread that holds the state below (0 while it is idle).
std::atomic<pid_t> CrashingThread{0};
// Written by the signal handler before it waits for the helper.
std::atomic<int> FatalWriteFd{-1};
unsigned char FatalWriteBytes[64];
std::size_t FatalWriteSize = 0;
// The request of a fatal signal that no helper took up, for the program's own report.
TCrashRequest FatalRequest{};

// The program's end; a helper that has gone is replaced and so is its socket.
std::atomic<int> SocketFd{-1};
std::atomic<pid_t> HelperPid{-1};
// 0 idle, 1 a crash is being reported, 2 a freeze or an exception, 3 the
// helper is being replaced.
std::atomic<int> Crashing{0};

// Takes Crashing from idle to `state` for the calling thread; false when it is not idle.
bool TakeCrashing(int state)
{
    int expected = 0;
    if (!Crashing.compare_exchange_strong(expected, state))
        return false;
    CrashingThread.store(pid_t(syscall(SYS_gettid)));
    return true;
}

void ReleaseCrashing()
{
    CrashingThread.store(0);
    Crashing.store(0);
}
// The thread that replaces a helper that has gone, and what stops it. (Never
// destroyed unjoined: a program that exits without stopping the library
// leaves it to the end of the process.)
std::thread* HelperWatch = nullptr;
int WatchStopFd = -1;
pid_t WatchOwner = -1; // a child forked later has no such thread

// Async-signal-safe from here to the end of the signal handler.

long long MonotonicMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

// Whether the helper is stopped or has ended, from its /proc stat line.
bool HelperCannotAnswer(pid_t pid)
{
    if (pid <= 0)
        return true;
    char path[32] = "/proc/";
    char digits[12];
    int n = 0;
    for (unsigned v = unsigned(pid); v != 0 || n == 0; v /= 10)
        digits[n++] = char('0' + v % 10);
    std::size_t at = 6;
    while (n > 0)
        path[at++] = digits[--n];
    std::memcpy(path + at, "/stat", 6);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    char line[512];
    const ssize_t got = read(fd, line, sizeof line);
    close(fd);
    std::size_t nameEnd = 0; // the state follows the name's closing parenthesis
    for (ssize_t i = 0; i < got; ++i)
        if (line[i] == ')')
            nameEnd = std::size_t(i);
    if (got <= 0 || nameEnd == 0 || ssize_t(nameEnd + 2) >= got)
        return true;
    const char state = line[nameEnd + 2];
    return state == 'T' || state == 'Z' || state == 'X';
}

// Waits until the helper has taken the request up: false when it is stopped,
// has ended, or does not answer in time. Then it counts as gone: it is ended,
// so that it never acts on the request later, and the watch puts another in
// its place.
bool HelperTookRequest(int fd, pid_t pid)
{
    const long long deadline = MonotonicMs() + HelperAnswerMs;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, 100);
        std::uint8_t taken = 0;
        if (ready > 0 && ReadAll(fd, &taken, 1) && taken == RequestTaken)
            return true;
        // A failed poll is retried: the deadline bounds the wait.
        if (ready > 0 || HelperCannotAnswer(pid) || MonotonicMs() >= deadline)
            break;
    }
    if (pid > 0)
        kill(pid, SIGKILL);
    return false;
}

void Say(const char* text)
{
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, text, std::strlen(text));
}

// Hands the crash to the helper: the exit code it answers, 0 when no helper
// took the request up.
std::uint8_t HandOffToHelper(const TCrashRequest& request)
{
    int fd = SocketFd.load();
    bool sent = fd >= 0 && WriteAll(fd, &request, sizeof request);
    // A helper that had gone before the request is being replaced: the
    // request goes to its successor.
    for (int wait = 0; !sent && fd >= 0 && wait < 500; ++wait) {
        timespec pauseTime{0, 10'000'000};
        nanosleep(&pauseTime, nullptr);
        const int next = SocketFd.load();
        if (next != fd)
            sent = next >= 0 && WriteAll(next, &request, sizeof request);
        fd = next;
    }
    if (!sent)
        return 0;
    if (!HelperTookRequest(fd, HelperPid.load())) {
        Say("Krellix: the crash helper does not answer; the program reports the crash itself\n");
        return 0;
    }
    std::uint8_t exitCode = 0; // as long as its box is open
    return ReadAll(fd, &exitCode, 1) ? exitCode : 0;
}

void FatalSignalHandler(int signalNumber, siginfo_t* info, void* context)
{
    const auto self = pid_t(syscall(SYS_gettid));
    int expected = 0;
    while (!Crashing.compare_exchange_strong(expected, 1)) {
        // A signal that reaches the thread already reporting (its crash: the
        // other fatal signals are blocked in the handler, but one of another
        // kind may still come; or its exception or freeze while it talks to
        // the helper): the report cannot go on below it.
        if (CrashingThread.load() == self)
            _exit(CloseExitCode);
        if (expected == 1)
            for (;;)
                pause(); // another thread is reporting; the process ends with it
        expected = 0;    // a freeze report is on the way: wait for its answer
        timespec pauseTime{0, 10'000'000};
        nanosleep(&pauseTime, nullptr);
    }
    CrashingThread.store(self);
    TCrashRequest request{};
    request.magic = RequestMagic;
    request.processId = int(getpid());
    request.threadId = int(self);
    request.signalNumber = signalNumber;
    request.signalCode = info ? info->si_code : SI_KERNEL;
    if (info && SignalWasSent(info->si_code)) {
        request.senderPid = info->si_pid; // si_addr shares its place
        request.senderUid = info->si_uid;
    } else if (info) {
        request.faultAddress = reinterpret_cast<std::uint64_t>(info->si_addr);
    }
#if defined(__x86_64__)
    if (context) {
        const auto* uc = static_cast<const ucontext_t*>(context);
        request.address = std::uint64_t(uc->uc_mcontext.gregs[REG_RIP]);
        request.stackPointer = std::uint64_t(uc->uc_mcontext.gregs[REG_RSP]);
        request.framePointer = std::uint64_t(uc->uc_mcontext.gregs[REG_RBP]);
        request.writeAccess = (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;
        constexpr int order[18] = {REG_RAX, REG_RBX, REG_RCX, REG_RDX, REG_RSI, REG_RDI,
                                   REG_RIP, REG_RSP, REG_RBP, REG_R8,  REG_R9,  REG_R10,
                                   REG_R11, REG_R12, REG_R13, REG_R14, REG_R15, REG_EFL};
        for (int i = 0; i < 18; ++i)
            request.registers[i] = std::uint64_t(uc->uc_mcontext.gregs[order[i]]);
    }
#endif
    request.threadTable = reinterpret_cast<std::uint64_t>(SharedThreadTable());
    request.exceptionCount = ExceptionCounterValue();
    const auto& times = RecentExceptionTimes();
    for (int i = 0; i < 10; ++i)
        request.exceptionTimes[i] = times[std::size_t(i)];
    // Best effort, never waiting: the grabs of the program's X connection go,
    // so that the helper's box takes the user's clicks and keys.
    if (const int x = FatalWriteFd.load(); x >= 0) {
        [[maybe_unused]] const ssize_t w = send(x, FatalWriteBytes, FatalWriteSize, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    std::uint8_t exitCode = HandOffToHelper(request);
    // No helper took it up: the report is made in the program itself.
    if (exitCode == 0) {
        FatalRequest = request;
        exitCode = RunFatalReport(InProcessReportMs);
    }
    if (exitCode != 0)
        _exit(exitCode);
    // No report: the system's default ends the process.
    signal(signalNumber, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signalNumber);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signalNumber);
    _exit(CloseExitCode);
}

// Starts a helper: this program again, in helper mode, with the other end of
// a new socket pair. False when it cannot be started.
bool SpawnHelper(int& socketFd, pid_t& pid)
{
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return false;
    // Everything the child needs is made before the fork.
    const std::vector<std::string> args = ProcessArguments(int(getpid()));
    // The running file, even when a newer build has replaced it meanwhile.
    const std::string exe = "/proc/self/exe";
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string variable = std::string(HelperVariable) + "=" + std::to_string(HelperFd);
    std::vector<char*> envp;
    for (char** e = environ; e && *e; ++e)
        envp.push_back(*e);
    envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    if (args.empty()) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    const pid_t child = fork();
    if (child == 0) {
        if (dup2(fds[1], HelperFd) >= 0)
            execve(exe.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        return false;
    }
    prctl(PR_SET_PTRACER, static_cast<unsigned long>(child), 0, 0, 0);
    socketFd = fds[0];
    pid = child;
    return true;
}

// Reaps a helper that has gone (it closed its end, or was killed).
void ReapHelper(pid_t pid)
{
    for (int i = 0; pid > 0 && i < 200; ++i) {
        const pid_t done = waitpid(pid, nullptr, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Puts a new helper in place of one that has gone. While a crash is being
// reported the new socket is only published (the signal handler may still
// hold the old one); otherwise the old one is closed.
void ReplaceHelper()
{
    const int oldFd = SocketFd.load();
    const pid_t oldPid = HelperPid.load();
    ReapHelper(oldPid);
    int fd = -1;
    pid_t pid = -1;
    const bool started = SpawnHelper(fd, pid);
    bool taken = false;
    while (!(taken = TakeCrashing(3)) && Crashing.load() != 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Not taken: the process is ending with its crash.
    HelperPid.store(started ? pid : -1);
    SocketFd.store(started ? fd : -1);
    if (taken) {
        close(oldFd);
        ReleaseCrashing();
    }
    if (!started)
        std::fprintf(stderr, "Krellix: the crash helper has gone and could not be started again\n");
}

// Watches the helper: when its end of the socket closes, another is started.
// `named` is kept once the thread carries its name.
void WatchHelper(int stopFd, std::promise<void>* named)
{
    AssignThreadName(CurrentThreadId(), u"Krellix - HelperWatchThread");
    named->set_value();
    for (;;) {
        const int fd = SocketFd.load();
        if (fd < 0)
            return;
        pollfd p[2] = {{fd, POLLRDHUP, 0}, {stopFd, POLLIN, 0}};
        const int ready = poll(p, 2, -1);
        if (ready < 0) {
            // Any error is taken as passing (a debugger's call into the
            // program leaves a restart code here): the helper stays watched.
            if (errno != EINTR)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if ((p[1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0)
            return;
        if ((p[0].revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0)
            ReplaceHelper();
    }
}

} // namespace
} // namespace crashwire

bool StartCrashHelper()
{
    using namespace crashwire;
    if (SocketFd.load() >= 0)
        return true;
    int fd = -1;
    pid_t pid = -1;
    if (!SpawnHelper(fd, pid))
        return false;
    HelperPid.store(pid);
    SocketFd.store(fd);
    WatchStopFd = eventfd(0, EFD_CLOEXEC);
    if (WatchStopFd >= 0) {
        // Named before the start returns: a crash right after it would
        // otherwise list the library's thread as one of the program's.
        std::promise<void> named;
        HelperWatch = new std::thread(WatchHelper, WatchStopFd, &named);
        named.get_future().wait();
    }
    WatchOwner = getpid();
    return true;
}

void StopCrashHelper()
{
    using namespace crashwire;
    if (HelperWatch && WatchOwner == getpid()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(WatchStopFd, &one, sizeof one);
        HelperWatch->join();
        delete HelperWatch;
    }
    HelperWatch = nullptr;
    if (WatchStopFd >= 0)
        close(WatchStopFd);
    WatchStopFd = -1;
    const int fd = SocketFd.exchange(-1);
    if (fd < 0)
        return;
    close(fd); // the helper sees the end and leaves
    const pid_t pid = HelperPid.exchange(-1);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
}

int CrashHelperProcessId() { return crashwire::HelperPid; }

void SetFatalSignalWrite(int fd, const void* bytes, std::size_t size)
{
    using namespace crashwire;
    FatalWriteFd.store(-1);
    if (fd < 0 || size > sizeof FatalWriteBytes)
        return;
    std::memcpy(FatalWriteBytes, bytes, size);
    FatalWriteSize = size;
    FatalWriteFd.store(fd);
}

std::uint8_t ReportFreezeToCrashHelper()
{
    using namespace crashwire;
    if (SocketFd.load() < 0)
        return 0xFF;
    if (!TakeCrashing(2))
        return 0; // a crash is being reported: it ends the process
    const int fd = SocketFd.load();
    NoteExceptionTime();
    TCrashRequest request{};
    request.magic = RequestMagic;
    request.processId = int(getpid());
    request.threadId = int(getpid());
    request.threadTable = reinterpret_cast<std::uint64_t>(SharedThreadTable());
    request.exceptionCount = ExceptionCounterValue();
    const auto& times = RecentExceptionTimes();
    for (int i = 0; i < 10; ++i)
        request.exceptionTimes[i] = times[std::size_t(i)];
    std::uint8_t code = 0xFF;
    std::int64_t count = 0;
    // While the helper shows the freeze, the main thread is asked on; the
    // first answer goes to the helper, which closes its box.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    bool told = false;
    const bool taken = WriteAll(fd, &request, sizeof request) && HelperTookRequest(fd, HelperPid.load());
    bool sent = taken;
    for (int round = 0; sent; ++round) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, 100);
        if (ready < 0 && errno != EINTR)
            sent = false;
        if (ready > 0)
            break;
        if (told)
            continue;
        if (answered->load()) {
            told = true;
            sent = WriteAll(fd, &AnswersAgain, 1);
        } else if (round % 5 == 0) {
            PostToMainThread([answered] { answered->store(true); }); // asked again every half second
        }
    }
    if (!sent || !ReadAll(fd, &code, 1) || !ReadAll(fd, &count, sizeof count))
        code = 0xFF;
    else
        SetExceptionCounter(count);
    ReleaseCrashing();
    return code;
}

std::uint8_t ReportExceptionToCrashHelper(const TKXExceptionFacts& facts)
{
    using namespace crashwire;
    if (SocketFd.load() < 0)
        return 0xFF;
    if (!TakeCrashing(2))
        return 0xFF; // a crash or a freeze is being reported
    const int fd = SocketFd.load();
    TCrashRequest request{};
    request.magic = RequestMagic;
    request.processId = int(getpid());
    request.threadId = int(facts.threadId);
    request.signalNumber = ExceptionRequest;
    request.signalCode = std::int32_t(facts.source);
    request.writeAccess = facts.continueAllowed ? 1 : 0;
    request.address = facts.address;
    request.threadTable = reinterpret_cast<std::uint64_t>(SharedThreadTable());
    request.exceptionCount = ExceptionCounterValue();
    const auto& times = RecentExceptionTimes();
    for (int i = 0; i < 10; ++i)
        request.exceptionTimes[i] = times[std::size_t(i)];
    std::vector<char> extra;
    auto append = [&extra](const void* data, std::size_t size) {
        extra.insert(extra.end(), static_cast<const char*>(data), static_cast<const char*>(data) + size);
    };
    for (const WideString* text : {&facts.className, &facts.message}) {
        const auto length = std::uint32_t(std::min<std::size_t>(text->size(), MaxRequestText));
        append(&length, sizeof length);
        append(text->data(), length * sizeof(char16_t));
    }
    const auto count = std::uint32_t(std::min<std::size_t>(facts.stack.items.size(), MaxSnapshotItems));
    append(&count, sizeof count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t frame = facts.stack.items[i];
        append(&frame, sizeof frame);
    }
    std::uint8_t code = 0xFF;
    std::int64_t reports = 0;
    if (WriteAll(fd, &request, sizeof request) && WriteAll(fd, extra.data(), extra.size()) &&
        HelperTookRequest(fd, HelperPid.load()) && ReadAll(fd, &code, 1) && ReadAll(fd, &reports, sizeof reports))
        SetExceptionCounter(reports);
    else
        code = 0xFF;
    ReleaseCrashing();
    return code;
}

bool TraceThreadsByCrashHelper(TKXExceptionFacts& facts)
{
    using namespace crashwire;
    if (SocketFd.load() < 0)
        return false;
    if (!TakeCrashing(2))
        return false; // a crash or a freeze is being reported
    const int fd = SocketFd.load();
    TCrashRequest request{};
    request.magic = RequestMagic;
    request.processId = int(getpid());
    request.threadId = int(CurrentThreadId());
    request.signalNumber = TraceThreadsRequest;
    std::uint64_t count = 0;
    bool ok = WriteAll(fd, &request, sizeof request) && HelperTookRequest(fd, HelperPid.load()) &&
              ReadAll(fd, &count, sizeof count) && count <= MaxTracedThreads;
    for (std::uint64_t i = 0; ok && i < count; ++i) {
        std::uint64_t head = 0;
        ok = ReadAll(fd, &head, sizeof head);
        TStackSnapshot stack;
        const std::size_t frameCount = std::size_t(head >> 32);
        ok = ok && frameCount <= MaxSnapshotItems;
        if (ok) {
            stack.items.resize(frameCount);
            ok = ReadAll(fd, stack.items.data(), frameCount * sizeof stack.items[0]);
        }
        const auto id = TThreadId(head & 0xFFFFFFFFu);
        if (ok && id != facts.threadId)
            facts.threadStacks.emplace_back(id, std::move(stack));
    }
    ReleaseCrashing();
    return ok;
}

bool InstallSignalHandlers()
{
    using namespace crashwire;
    if (HandlersInstalled)
        return true;
    SetFatalReporter([] { return ServeCrashRequest(FatalRequest, true); });
    // A stack left installed by an earlier start (removed in another thread) is taken again.
    if (!AltStack)
        AltStack = std::malloc(AltStackSize);
    if (AltStack) {
        stack_t ss{};
        ss.ss_sp = AltStack;
        ss.ss_size = AltStackSize;
        stack_t previous{};
        if (sigaltstack(&ss, &previous) == 0 && previous.ss_sp != AltStack)
            PreviousAltStack = previous;
    }
    struct sigaction action {};
    action.sa_sigaction = FatalSignalHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // One fatal signal at a time in a thread: a second waits until the first has ended the process.
    sigemptyset(&action.sa_mask);
    for (const int fatal : FatalSignals)
        sigaddset(&action.sa_mask, fatal);
    for (std::size_t i = 0; i < std::size(FatalSignals); ++i)
        sigaction(FatalSignals[i], &action, &PreviousActions[i]);
    HandlersInstalled = true;
    return true;
}

void RemoveSignalHandlers()
{
    using namespace crashwire;
    if (!HandlersInstalled)
        return;
    for (std::size_t i = 0; i < std::size(FatalSignals); ++i)
        sigaction(FatalSignals[i], &PreviousActions[i], nullptr);
    HandlersInstalled = false;
    // The alternate stack that was there before comes back, in the thread that
    // installed ours; a stack in use or of another thread stays.
    stack_t current{};
    if (!AltStack || sigaltstack(nullptr, &current) != 0 || current.ss_sp != AltStack ||
        (current.ss_flags & SS_ONSTACK) != 0)
        return;
    stack_t previous = PreviousAltStack;
    if (!previous.ss_sp || (previous.ss_flags & SS_DISABLE) != 0) {
        previous = {};
        previous.ss_flags = SS_DISABLE;
    }
    if (sigaltstack(&previous, nullptr) != 0)
        return;
    std::free(AltStack);
    AltStack = nullptr;
    PreviousAltStack = {};
}

} // namespace krl
