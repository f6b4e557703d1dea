#include "crash/KrlCrashHelper.h"

#include "crash/KrlHandlers.h"
#include "crash/KrlHandling.h"
#include "crash/KrlHandlingSequence.h"
#include "crash/KrlSettings.h"
#include "crash/KrlStackTraceText.h"
#include "crash/KrlRemoteUnwind.h"
#include "crash/KrlReport.h"
#include "crash/KrlRestart.h"
#include "crash/KrlStartup.h"
#include "crash/KrlTools.h"
#include "crash/KrlWindows.h"
#include "platform/TerminationCleanup.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace krl {

namespace {

constexpr const char* HelperVariable = "KRL_CRASH_HELPER";
constexpr std::uint32_t RequestMagic = 0x4b524c31; // "KRL1"
constexpr int HelperFd = 199;                      // the helper's end, fixed across the exec
// The signal number of a request to trace the threads of a live process.
constexpr std::int32_t TraceThreadsRequest = -1;
// The signal number of a request to report a C++ exception of a live process;
// its source goes in the signal code, continuation in writeAccess. After the
// request: class name and message (each a count and UTF-16 units), then the
// raising thread's frames (a count and the addresses).
constexpr std::int32_t ExceptionRequest = -2;
constexpr std::uint32_t MaxRequestText = 1u << 20;
constexpr std::uint32_t MaxTracedThreads = 4096;
// The frame-pointer chain of an overflowed stack is long; a cycle ends here.
constexpr std::size_t MaxFramePointerSteps = std::size_t(1) << 21;

// Filled by the signal handler: plain values only.
struct TCrashRequest {
    std::uint32_t magic;
    std::int32_t processId;
    std::int32_t threadId;
    std::int32_t signalNumber;
    std::int32_t signalCode;
    std::uint8_t writeAccess;
    std::uint64_t address;
    std::uint64_t stackPointer;
    std::uint64_t framePointer;
    std::uint64_t faultAddress;
    std::int64_t exceptionTimes[10];
    // rax rbx rcx rdx rsi rdi rip rsp rbp r8 .. r15 eflags at the fault.
    std::uint64_t registers[18];
    std::uint64_t threadTable; // the thread registry's plain copy in the crashed process
    std::int64_t exceptionCount; // reports made so far: the next one has the number after it
    std::int32_t senderPid;      // a sent signal's sender (no fault address then)
    std::uint32_t senderUid;
};
static_assert(std::atomic<std::int64_t>::is_always_lock_free, "read by the signal handler");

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

// Sent by a program whose main thread answers again while its freeze is shown;
// never the first byte of a request.
constexpr char AnswersAgain = 'A';
static_assert((RequestMagic & 0xFF) != std::uint8_t(AnswersAgain));

// The program's end; a helper that has gone is replaced and so is its socket.
std::atomic<int> SocketFd{-1};
int HelperSocket = -1; // the helper's end, in the helper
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
pid_t WatchOwner = -1;         // a child forked later has no such thread
std::atomic<int> ServedPid{0}; // in the helper: the process being reported

std::function<void()>& WindowsStarter()
{
    static std::function<void()> start;
    return start;
}

bool WriteAll(int fd, const void* data, std::size_t size)
{
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, std::size_t size)
{
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

// Async-signal-safe from here to the end of the handler.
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
    std::uint8_t exitCode = 0;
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
    if (sent && ReadAll(fd, &exitCode, 1) && exitCode != 0)
        _exit(exitCode);
    // No helper: the system's default ends the process.
    signal(signalNumber, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signalNumber);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signalNumber);
    _exit(CloseExitCode);
}

// --- the helper process ---

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool ReadRemote(int pid, std::uintptr_t address, void* dest, std::size_t size)
{
    iovec local{dest, size};
    iovec remote{reinterpret_cast<void*>(address), size};
    return process_vm_readv(pid, &local, 1, &remote, 1, 0) == ssize_t(size);
}

TContextRecord ContextOfRequest(const TCrashRequest& r)
{
    const std::uint64_t* v = r.registers;
    TContextRecord c;
    c.rax = v[0], c.rbx = v[1], c.rcx = v[2], c.rdx = v[3], c.rsi = v[4], c.rdi = v[5];
    c.rip = v[6], c.rsp = v[7], c.rbp = v[8];
    c.r8 = v[9], c.r9 = v[10], c.r10 = v[11], c.r11 = v[12], c.r12 = v[13], c.r13 = v[14];
    c.r14 = v[15], c.r15 = v[16], c.eflags = v[17];
    return c;
}

// The names and creators of the crashed process's threads, from its registry copy.
void ImportRemoteThreadTable(int pid, std::uint64_t address)
{
    static TSharedThreadTable table; // large: not on the stack
    if (address != 0 && ReadRemote(pid, std::uintptr_t(address), &table, sizeof table))
        ImportThreadTable(table);
}

// Without the unwinder: the frame-pointer chain.
void WalkFrames(int pid, const TCrashRequest& r, TStackSnapshot& stack)
{
    TFrameKeeper frames;
    frames.Add(r.address);
    std::uintptr_t frame = r.framePointer;
    while (frames.Seen() < MaxFramePointerSteps && frame != 0 && frame % 8 == 0) {
        std::uintptr_t pair[2] = {};
        if (!ReadRemote(pid, frame, pair, sizeof pair) || pair[1] == 0)
            break;
        frames.Add(pair[1]);
        if (pair[0] <= frame)
            break;
        frame = pair[0];
    }
    stack.items = frames.Take();
}

// The crashed thread's frames from the faulting instruction outwards; the
// frames of the signal handler above it are left out.
void CrashedThreadFrames(int pid, const TCrashRequest& r, TStackSnapshot& stack)
{
    std::vector<TAddress> frames;
    const TContextRecord fault = ContextOfRequest(r);
    if (UnwindRemoteThread(r.threadId, frames, &fault)) {
        for (std::size_t i = 0; i < frames.size(); ++i) {
            if (frames[i] != r.address)
                continue;
            stack.items.assign(frames.begin() + std::ptrdiff_t(i), frames.end());
            return;
        }
    }
    WalkFrames(pid, r, stack);
}

// The other threads, each stopped while it is walked.
void OtherThreadFrames(TKXExceptionFacts& facts)
{
    for (const TThreadId id : facts.threads) {
        if (id == facts.threadId)
            continue;
        std::vector<TAddress> frames;
        if (!UnwindRemoteThread(int(id), frames))
            continue;
        TStackSnapshot stack;
        stack.items.assign(frames.begin(), frames.end());
        facts.threadStacks.emplace_back(id, std::move(stack));
    }
}

std::vector<TThreadId> RemoteThreads(int pid)
{
    std::vector<TThreadId> ids;
    const std::string task = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* dir = opendir(task.c_str())) {
        while (const dirent* e = readdir(dir))
            if (e->d_name[0] >= '0' && e->d_name[0] <= '9')
                ids.push_back(TThreadId(std::strtoul(e->d_name, nullptr, 10)));
        closedir(dir);
    }
    return ids;
}

// The windows of the helper, made before the first report shows.
void StartHelperWindows()
{
    if (std::function<void()> start = std::exchange(WindowsStarter(), nullptr))
        start();
}

// How the reported process was started, taken while it lives: its box may
// outlive it (killed meanwhile), and a restart then still starts it anew.
class TLaunch {
public:
    explicit TLaunch(int pid)
        : fPid(pid),
          fExeFd(open(("/proc/" + std::to_string(pid) + "/exe").c_str(), O_RDONLY | O_CLOEXEC)),
          fExe(ReadLinkText("/proc/" + std::to_string(pid) + "/exe")),
          fArgs(ProcessArguments(pid)),
          fFolder(ProcessFolder(pid))
    {
    }
    ~TLaunch()
    {
        if (fExeFd >= 0)
            close(fExeFd);
    }
    TLaunch(const TLaunch&) = delete;
    TLaunch& operator=(const TLaunch&) = delete;
    // The program file itself, even when a newer build has replaced it.
    bool StartSuccessor() const
    {
        const std::string exe = fExeFd >= 0 ? "/proc/self/fd/" + std::to_string(fExeFd) : fExe;
        if (krl::StartSuccessor(fPid, exe, fArgs, fFolder))
            return true;
        std::fprintf(stderr, "Krellix: the program could not be restarted\n");
        return false;
    }

private:
    static std::string ReadLinkText(const std::string& path)
    {
        char buffer[4096];
        const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer - 1);
        return n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
    }
    int fPid;
    int fExeFd;
    std::string fExe;
    std::vector<std::string> fArgs;
    std::string fFolder;
};

// The answer to a live process after its report: it goes on (0), or ends
// closed, or restarted once its successor runs.
std::uint8_t EndCodeOfLiveProcess(const TLaunch& launch, TEndAction action, bool continueAllowed)
{
    if (action == TEndAction::eaRestart) {
        if (launch.StartSuccessor())
            return RestartExitCode;
    } else if (action == TEndAction::eaClose) {
        return CloseExitCode;
    }
    return continueAllowed ? 0 : CloseExitCode;
}

// A frozen main thread: its frames as they are now.
std::uint8_t ServeFreeze(const TCrashRequest& r)
{
    const int pid = r.processId;
    const TLaunch launch(pid);
    ServedPid = pid;
    TKXExceptionFacts facts;
    facts.type = etFrozen;
    facts.source = TExceptSource::esAntiFreezeCheck;
    facts.continueAllowed = true;
    facts.processId = pid;
    facts.threadId = TThreadId(pid);
    ImportRemoteThreadTable(pid, r.threadTable);
    facts.threads = RemoteThreads(pid);
    std::vector<TAddress> frames;
    if (UnwindRemoteThread(pid, frames))
        facts.stack.items.assign(frames.begin(), frames.end());
    if (!facts.stack.items.empty())
        facts.address = facts.stack.items[0];
    // The report traces the frozen main thread as a plain thread: its frames
    // go with those of the others read from outside.
    OtherThreadFrames(facts);
    facts.threadStacks.emplace_back(facts.threadId, facts.stack);
    TEndAction action = TEndAction::eaContinue;
    // The program says when its main thread answers again: then the box of
    // the freeze closes by itself.
    std::atomic<bool> served{false};
    FrozenProgramAnswersAgain = false;
    std::thread answers([&served] {
        while (!served) {
            pollfd p{HelperSocket, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            char byte = 0;
            if (recv(HelperSocket, &byte, 1, MSG_PEEK) != 1 || byte != AnswersAgain)
                return; // the program ended, or a request: not ours to read
            if (recv(HelperSocket, &byte, 1, 0) == 1)
                FrozenProgramAnswersAgain = true;
            return;
        }
    });
    try {
        StartHelperWindows();
        action = RunHandlingSequence(facts);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Krellix: the freeze report failed: %s\n", e.what());
    }
    served = true;
    answers.join();
    ServedPid = 0;
    FrozenProgramAnswersAgain = false;
    return EndCodeOfLiveProcess(launch, action, true);
}

// A C++ exception of a live process whose GUI thread cannot show it: the
// raising thread's frames came with the request, the others are walked here.
std::uint8_t ServeException(const TCrashRequest& r, TKXExceptionFacts& facts)
{
    const int pid = r.processId;
    const TLaunch launch(pid);
    facts.type = TExceptType::etNormal;
    facts.source = TExceptSource(r.signalCode);
    facts.continueAllowed = r.writeAccess != 0;
    facts.processId = pid;
    facts.threadId = TThreadId(r.threadId);
    facts.address = r.address;
    ImportRemoteThreadTable(pid, r.threadTable);
    facts.threads = RemoteThreads(pid);
    OtherThreadFrames(facts);
    TEndAction action = TEndAction::eaContinue;
    ServedPid = pid;
    try {
        StartHelperWindows();
        action = RunHandlingSequence(facts);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Krellix: the exception report failed: %s\n", e.what());
    }
    ServedPid = 0;
    return EndCodeOfLiveProcess(launch, action, facts.continueAllowed);
}

bool ReadText16(int fd, WideString& text)
{
    std::uint32_t length = 0;
    if (!ReadAll(fd, &length, sizeof length) || length > MaxRequestText)
        return false;
    text.resize(length);
    return ReadAll(fd, text.data(), length * sizeof(char16_t));
}

// The rest of an exception request: false when it is damaged.
bool ReadExceptionRequest(int fd, TKXExceptionFacts& facts)
{
    std::uint32_t count = 0;
    if (!ReadText16(fd, facts.className) || !ReadText16(fd, facts.message) ||
        !ReadAll(fd, &count, sizeof count) || count > MaxSnapshotItems)
        return false;
    std::vector<std::uint64_t> frames(count);
    if (!ReadAll(fd, frames.data(), count * sizeof frames[0]))
        return false;
    facts.stack.items.assign(frames.begin(), frames.end());
    return true;
}

// The sender of a signal another process (or the program itself) sent.
TSignalSender SenderOfRequest(const TCrashRequest& r)
{
    TSignalSender sender;
    if (!SignalWasSent(r.signalCode))
        return sender;
    sender.pid = r.senderPid;
    sender.uid = r.senderUid;
    sender.itself = r.senderPid == r.processId;
    if (!sender.itself && r.senderPid > 0) {
        std::string name = ReadText("/proc/" + std::to_string(r.senderPid) + "/comm");
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
            name.pop_back();
        sender.name = Utf8ToWideStr(name);
    }
    return sender;
}

std::uint8_t ServeRequest(const TCrashRequest& r)
{
    const int pid = r.processId;
    for (int i = 0; i < 10; ++i)
        RecentExceptionTimes()[std::size_t(i)] = r.exceptionTimes[i];
    SetExceptionCounter(r.exceptionCount);
    if (r.signalNumber == 0)
        return ServeFreeze(r); // the program noted the time itself
    NoteExceptionTime();
    const TLaunch launch(pid);

    TKXExceptionFacts facts;
    facts.type = TExceptType::etNormal;
    const TSignalSender sender = SenderOfRequest(r);
    const bool aborted = r.signalNumber == SIGABRT && (!SignalWasSent(r.signalCode) || sender.itself);
    facts.source = aborted ? TExceptSource::esVyrAbnormalProgramTermination
                           : TExceptSource::esSystemExceptionHandler;
    facts.continueAllowed = false;
    facts.processId = pid;
    facts.threadId = TThreadId(r.threadId);
    facts.address = r.address;
    facts.stackPointer = r.stackPointer;
    facts.framePointer = r.framePointer;
    facts.signalNumber = r.signalNumber;
    facts.signalCode = r.signalCode;
    facts.faultAddress = r.faultAddress;
    const std::string maps = ReadText("/proc/" + std::to_string(pid) + "/maps");
    facts.className = SignalClassName(r.signalNumber, r.signalCode, sender);
    facts.message = SignalExceptionText(r.signalNumber, r.signalCode, r.address, r.faultAddress,
                                        r.writeAccess != 0, r.stackPointer, maps, sender);
    facts.context = ContextOfRequest(r);
    ImportRemoteThreadTable(pid, r.threadTable);
    facts.threads = RemoteThreads(pid);
    facts.codeBytes.resize(16);
    if (!ReadRemote(pid, r.address, facts.codeBytes.data(), facts.codeBytes.size()))
        facts.codeBytes.clear();
    CrashedThreadFrames(pid, r, facts.stack);
    OtherThreadFrames(facts);

    TEndAction action = TEndAction::eaClose;
    ServedPid = pid;
    try {
        StartHelperWindows();
        action = RunHandlingSequence(facts);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Krellix: the crash report failed: %s\n", e.what());
    }
    ServedPid = 0;
    if (action == TEndAction::eaRestart && launch.StartSuccessor())
        return RestartExitCode;
    return CloseExitCode;
}

// The threads of a live process (a C++ exception is being handled there), all
// but the one that asks, each stopped while it is walked. The answer: a count,
// then per thread its id, its frame count and the frames.
bool ServeThreadTrace(int fd, const TCrashRequest& r)
{
    std::vector<std::uint64_t> answer;
    std::uint32_t count = 0;
    answer.push_back(0);
    for (const TThreadId id : RemoteThreads(r.processId)) {
        std::vector<TAddress> frames;
        if (id == TThreadId(r.threadId) || count == MaxTracedThreads ||
            !UnwindRemoteThread(int(id), frames))
            continue;
        answer.push_back(std::uint64_t(id) | std::uint64_t(frames.size()) << 32);
        answer.insert(answer.end(), frames.begin(), frames.end());
        ++count;
    }
    answer[0] = count;
    return WriteAll(fd, answer.data(), answer.size() * sizeof answer[0]);
}

// A request; an answer that came too late for its freeze is passed over.
bool ReadRequest(int fd, TCrashRequest& request)
{
    auto* bytes = reinterpret_cast<char*>(&request);
    do
        if (!ReadAll(fd, bytes, 1))
            return false;
    while (bytes[0] == AnswersAgain);
    return ReadAll(fd, bytes + 1, sizeof request - 1);
}

[[noreturn]] void HelperMain(int fd)
{
    // files named for removal (a mail hand-off not yet taken) go when the helper is told to end
    InstallTerminationCleanup();
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    HelperSocket = fd;
    // The handling sequence reads the program's settings here too.
    InitOwnModuleHandle();
    if (const IKXModuleSettings settings = SettingsOfModule(LibraryInstance); settings && settings->IsValid())
        SetMainSettings(settings);
    InstallReportServices();
    for (;;) {
        TCrashRequest request{};
        if (!ReadRequest(fd, request))
            break; // the program ended
        if (request.magic != RequestMagic)
            break;
        if (request.signalNumber == TraceThreadsRequest) {
            if (!ServeThreadTrace(fd, request))
                break;
            continue;
        }
        std::uint8_t code = 0;
        if (request.signalNumber == ExceptionRequest) {
            TKXExceptionFacts facts;
            if (!ReadExceptionRequest(fd, facts))
                break;
            for (int i = 0; i < 10; ++i)
                RecentExceptionTimes()[std::size_t(i)] = request.exceptionTimes[i];
            SetExceptionCounter(request.exceptionCount);
            code = ServeException(request, facts);
        } else {
            code = ServeRequest(request);
        }
        if (!WriteAll(fd, &code, 1))
            break;
        // The program goes on after a freeze or an exception: it counts on
        // from the report made here.
        const std::int64_t count = ExceptionCounterValue();
        if (request.signalNumber <= 0 && !WriteAll(fd, &count, sizeof count))
            break;
    }
    // The files of the reports made here; a mail hand-off keeps the folder.
    ClearBugReportTempFolder();
    _exit(0);
}

} // namespace

bool RunCrashHelperIfAsked()
{
    const char* value = std::getenv(HelperVariable);
    if (!value)
        return false;
    const int fd = std::atoi(value);
    unsetenv(HelperVariable);
    HelperMain(fd);
}

namespace {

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
void WatchHelper(int stopFd)
{
    AssignThreadName(CurrentThreadId(), u"Krellix - HelperWatchThread");
    for (;;) {
        const int fd = SocketFd.load();
        if (fd < 0)
            return;
        pollfd p[2] = {{fd, POLLRDHUP, 0}, {stopFd, POLLIN, 0}};
        const int ready = poll(p, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || (p[1].revents & POLLIN) != 0)
            return;
        if ((p[0].revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0)
            ReplaceHelper();
    }
}

} // namespace

bool StartCrashHelper()
{
    if (SocketFd.load() >= 0)
        return true;
    int fd = -1;
    pid_t pid = -1;
    if (!SpawnHelper(fd, pid))
        return false;
    HelperPid.store(pid);
    SocketFd.store(fd);
    WatchStopFd = eventfd(0, EFD_CLOEXEC);
    if (WatchStopFd >= 0)
        HelperWatch = new std::thread(WatchHelper, WatchStopFd);
    WatchOwner = getpid();
    return true;
}

void StopCrashHelper()
{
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

int CrashHelperProcessId() { return HelperPid; }

void SetFatalSignalWrite(int fd, const void* bytes, std::size_t size)
{
    FatalWriteFd.store(-1);
    if (fd < 0 || size > sizeof FatalWriteBytes)
        return;
    std::memcpy(FatalWriteBytes, bytes, size);
    FatalWriteSize = size;
    FatalWriteFd.store(fd);
}

int ReportedProcessId() { return ServedPid; }

void SetCrashHelperWindowsStarter(std::function<void()> start) { WindowsStarter() = std::move(start); }

std::uint8_t ReportFreezeToCrashHelper()
{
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
    bool told = false, sent = WriteAll(fd, &request, sizeof request);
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
        ReadAll(fd, &code, 1) && ReadAll(fd, &reports, sizeof reports))
        SetExceptionCounter(reports);
    else
        code = 0xFF;
    ReleaseCrashing();
    return code;
}

bool TraceThreadsByCrashHelper(TKXExceptionFacts& facts)
{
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
    bool ok = WriteAll(fd, &request, sizeof request) && ReadAll(fd, &count, sizeof count) &&
              count <= MaxTracedThreads;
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
    if (HandlersInstalled)
        return true;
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
