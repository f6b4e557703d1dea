// The crash helper process: it reads the requests of the program that started
// it and reports the program's fatal signals, freezes and the exceptions it
// cannot show itself, reading the program's threads and memory from outside.
#include "crash/KrlCrashHelper.h"
#include "crash/KrlCrashHelperWire.h"

#include "crash/KrlHandlers.h"
#include "crash/KrlHandling.h"
#include "crash/KrlHandlingSequence.h"
#include "crash/KrlMemCheck.h"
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
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace krl {

namespace crashwire {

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

namespace {

// The frame-pointer chain of an overflowed stack is long; a cycle ends here.
constexpr std::size_t MaxFramePointerSteps = std::size_t(1) << 21;
int HelperSocket = -1;         // the helper's end, in the helper
std::atomic<int> ServedPid{0}; // in the helper: the process being reported

std::function<void()>& WindowsStarter()
{
    static std::function<void()> start;
    return start;
}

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
// frames of the signal handler above it are left out. In its own process the
// thread is not stopped: it waits in its handler.
void CrashedThreadFrames(int pid, const TCrashRequest& r, TStackSnapshot& stack, bool inProcess)
{
    std::vector<TAddress> frames;
    const TContextRecord fault = ContextOfRequest(r);
    const bool walked = inProcess ? UnwindParkedThread(r.threadId, frames, fault)
                                  : UnwindRemoteThread(r.threadId, frames, &fault);
    if (walked) {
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

} // namespace

// The crashed thread waits in its signal handler while its process reports
// itself: it is walked from its faulting registers without being stopped, and
// the other threads (no process may trace its own) keep their names only.
std::uint8_t ServeCrashRequest(const TCrashRequest& r, bool inProcess)
{
    const int pid = r.processId;
    for (int i = 0; i < 10; ++i)
        RecentExceptionTimes()[std::size_t(i)] = r.exceptionTimes[i];
    SetExceptionCounter(r.exceptionCount);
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
    if (!inProcess)
        ImportRemoteThreadTable(pid, r.threadTable);
    facts.threads = RemoteThreads(pid);
    facts.codeBytes.resize(16);
    if (!ReadRemote(pid, r.address, facts.codeBytes.data(), facts.codeBytes.size()))
        facts.codeBytes.clear();
    CrashedThreadFrames(pid, r, facts.stack, inProcess);
    if (!inProcess)
        OtherThreadFrames(facts);

    TEndAction action = TEndAction::eaClose;
    if (!inProcess)
        ServedPid = pid;
    try {
        if (inProcess)
            SetWindows(nullptr); // the windows' thread may be the crashed one: the report goes to the console
        else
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

namespace {

std::uint8_t ServeRequest(const TCrashRequest& r)
{
    if (r.signalNumber == 0) {
        for (int i = 0; i < 10; ++i)
            RecentExceptionTimes()[std::size_t(i)] = r.exceptionTimes[i];
        SetExceptionCounter(r.exceptionCount);
        return ServeFreeze(r); // the program noted the time itself
    }
    return ServeCrashRequest(r, false);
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
    ForgoMemoryCheckLibrary();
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
        TKXExceptionFacts facts;
        if (request.signalNumber == ExceptionRequest && !ReadExceptionRequest(fd, facts))
            break;
        // Taken up: the program waits for the answer as long as it takes.
        if (!WriteAll(fd, &RequestTaken, 1))
            break;
        if (request.signalNumber == TraceThreadsRequest) {
            if (!ServeThreadTrace(fd, request))
                break;
            continue;
        }
        std::uint8_t code = 0;
        if (request.signalNumber == ExceptionRequest) {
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

} // namespace crashwire

bool RunCrashHelperIfAsked()
{
    using namespace crashwire;
    const char* value = std::getenv(HelperVariable);
    if (!value)
        return false;
    const int fd = DescriptorFromText(value);
    unsetenv(HelperVariable);
    HelperMain(fd);
}


int ReportedProcessId() { return crashwire::ServedPid; }

void SetCrashHelperWindowsStarter(std::function<void()> start) { crashwire::WindowsStarter() = std::move(start); }

} // namespace krl
