#include "crash/KrlHandling.h"

#include "crash/KrlCrashHelper.h"

#include "crash/KrlExceptInfo.h"
#include "crash/KrlExceptState.h"
#include "crash/KrlFreezeWatch.h"
#include "crash/KrlHandlers.h"
#include "crash/KrlMemCheck.h"
#include "crash/KrlRestart.h"
#include "crash/KrlTools.h"
#include "crash/KrlWindows.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>

namespace krl {

namespace {

// Shared by the raising thread and the handling thread; whoever lets go last
// frees it, so a raising thread that stops waiting early leaves the facts valid.
struct TRequestBlock {
    std::atomic<int> refs{2};
    std::mutex lock;
    std::condition_variable cv;
    bool done = false;
    TKXExceptionFacts facts;
};

void ReleaseBlock(TRequestBlock* block)
{
    if (block->refs.fetch_sub(1) == 1)
        delete block;
}

// Written whole into the pipe (well below the size the pipe writes atomically).
struct TExceptionRequest {
    TRequestBlock* block; // null in the stop request and in a fatal signal's
    std::uint32_t threadId;
    std::uint8_t type;
    std::uint8_t source;
    std::uint8_t continueAllowed;
    std::uint8_t fatal; // a fatal signal's report, made by the fatal reporter
    std::uintptr_t address;
};

struct THandlingState {
    int writeFd = -1; // the read end belongs to the thread
    // The answer to a fatal signal's request: the exit code.
    int fatalAnswerRead = -1, fatalAnswerWrite = -1;
    std::atomic<TFatalReporter> fatalReporter{nullptr};
    pthread_t thread{};
    bool running = false;
    std::atomic<TThreadId> threadId{0};
    std::mutex pumpLock;
    std::function<bool()> pump;
};
THandlingState& State()
{
    static THandlingState state;
    return state;
}

// Held while a request is handled: a thread that Stop left busy finishes its
// request before the thread of a new start handles one.
std::mutex HandlingLock;
// This thread handles requests (a handling thread): what it raises is not handled again.
thread_local bool HandlingThread = false;
// The requests this thread waits for while it pumps its events.
thread_local int PumpedWaits = 0;

std::mutex ReserveLock;
constexpr std::size_t ReserveSizes[2] = {0x400000, 0x80000};
void* Reserve[8] = {};
bool Reserved = false;

// How long the windows' thread has to take up a call before the report goes
// to the crash helper.
constexpr int WindowThreadProbeMs = 1500;

// The windows' thread (the GUI thread) may itself wait for the raising thread
// (a join): then it never takes up the box, and the crash helper shows it
// instead while the raising thread waits. True when the helper did.
bool ReportedByCrashHelper(const TKXExceptionFacts& facts)
{
    const std::shared_ptr<TKrlWindows> host = Windows();
    if (!host || host->WindowThreadAnswers(WindowThreadProbeMs))
        return false;
    std::fprintf(stderr, "Krellix: the GUI thread does not answer; the crash helper shows the exception\n");
    const std::uint8_t code = ReportExceptionToCrashHelper(facts);
    if (code == 0xFF)
        return false; // no helper: handled here, without the windows
    if (code == CloseExitCode || code == RestartExitCode)
        _exit(code); // the helper made the report and started the successor
    CarryOutEndAction(TEndAction::eaContinue, facts.continueAllowed);
    return true;
}

void HandleBlock(TRequestBlock* block)
{
    TKXExceptionFacts& facts = block->facts;
    try {
        if (facts.object) {
            facts.className = ExceptClassName(facts.object);
            facts.message = ExceptObjectMessage(facts.object);
            facts.inner = InnerExceptions(facts.object);
        }
        if (facts.type != etHidden)
            NoteExceptionTime();
        if (facts.type == etNormal && ReportedByCrashHelper(facts))
            return;
        // The report shows every thread: the others are walked from outside.
        if (facts.type == etNormal && facts.threadStacks.empty())
            TraceThreadsByCrashHelper(facts);
        const TEndAction action = RunHandlingSequence(facts);
        CarryOutEndAction(action, facts.continueAllowed);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Krellix: exception while handling an exception ignored: %s\n",
                     e.what());
    } catch (...) {
        std::fprintf(stderr, "Krellix: exception while handling an exception ignored\n");
    }
}

bool ReadWhole(int fd, void* buffer, std::size_t size)
{
    auto* p = static_cast<char*>(buffer);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, p + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += std::size_t(n);
    }
    return true;
}

// Makes the report of a fatal signal and answers with its exit code (0: none).
void AnswerFatalRequest(int answerFd)
{
    std::uint8_t code = 0;
    try {
        const std::lock_guard one(HandlingLock);
        if (const TFatalReporter report = State().fatalReporter.load())
            code = report();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Krellix: the program's own crash report failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Krellix: the program's own crash report failed\n");
    }
    ssize_t n;
    do
        n = write(answerFd, &code, 1);
    while (n < 0 && errno == EINTR);
}

void* HandlingThreadMain(void* readEnd)
{
    // Its own pipe: after a stop that did not wait for it, a new start's pipe is not its.
    const int readFd = int(reinterpret_cast<std::intptr_t>(readEnd));
    HandlingThread = true;
    const TThreadId id = CurrentThreadId();
    State().threadId = id;
    ExcludeFromLeakCheck(&ThreadExceptState());
    AssignThreadName(id, u"Krellix - HandleExceptionThread");
    for (;;) {
        TExceptionRequest request{};
        if (!ReadWhole(readFd, &request, sizeof request))
            break;
        if (request.fatal) {
            AnswerFatalRequest(State().fatalAnswerWrite);
            continue;
        }
        if (!request.block)
            break;
        {
            const std::lock_guard one(HandlingLock);
            HandleBlock(request.block);
        }
        {
            std::lock_guard lock(request.block->lock);
            request.block->done = true;
        }
        request.block->cv.notify_all();
        ReleaseBlock(request.block);
    }
    close(readFd);
    AssignThreadName(id, {}); // leaves the thread registry
    return nullptr;
}

void WaitForRequest(TRequestBlock* block)
{
    auto& s = State();
    std::function<bool()> pump;
    if (CurrentThreadId() == MainThreadId()) {
        std::lock_guard lock(s.pumpLock);
        pump = s.pump;
    }
    if (pump)
        ++PumpedWaits;
    struct TPumped {
        bool counted;
        ~TPumped()
        {
            if (counted)
                --PumpedWaits;
        }
    } pumped{bool(pump)};
    std::unique_lock lock(block->lock);
    while (!block->done) {
        if (!pump) {
            block->cv.wait(lock);
            continue;
        }
        if (block->cv.wait_for(lock, std::chrono::milliseconds(20), [&] { return block->done; }))
            break;
        lock.unlock();
        const bool goOn = pump();
        lock.lock();
        if (!goOn)
            break;
    }
}

// Every way out of a request forgets the thread's exception and takes the reserve back.
struct TFinishRequest {
    ~TFinishRequest()
    {
        ClearThreadExceptState();
        ReserveEmergencySpace();
    }
};

} // namespace

void ProcessException(TExceptType type, std::exception_ptr object, std::uintptr_t address,
                      bool continueAllowed, std::uintptr_t stackPointer,
                      std::uintptr_t framePointer, TExceptSource source,
                      const void* relatedObject)
{
    auto& s = State();
    if (HandlingThread)
        return; // an exception raised while handling is not handled again
    if (MainThreadFiringHandlers() && CurrentThreadId() == MainThreadId())
        return; // raised by a handler the sequence runs in the main thread
    ReleaseEmergencySpace();
    TFinishRequest finish;
    try {
        TStackSnapshot stack;
        CompleteExceptInfo(object, address, stack);
        MarkExceptionReported(ExceptObjectAddress(object));
        if (object && InheritsFromName(object, "EAbort")) {
            if (!continueAllowed)
                TerminateProcessNow();
            return;
        }
        if (stackPointer == 0)
            stackPointer = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        if (framePointer == 0)
            framePointer = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        if (stack.items.empty())
            SnapshotStack(stack, 1);
        if (s.writeFd < 0)
            return; // no handling thread: not handled

        auto* block = new TRequestBlock;
        TKXExceptionFacts& f = block->facts;
        f.type = type;
        f.source = source;
        f.continueAllowed = continueAllowed;
        f.processId = int(getpid());
        f.threadId = CurrentThreadId();
        f.address = address;
        f.stackPointer = stackPointer;
        f.framePointer = framePointer;
        f.object = object;
        f.relatedObject = relatedObject;
        f.stack = stack;

        const TExceptionRequest request{block, f.threadId, std::uint8_t(type),
                                        std::uint8_t(source), std::uint8_t(continueAllowed), 0,
                                        address};
        PauseFreezeWatch(true); // the wait is no freeze
        if (PumpedWaits > 0 && !continueAllowed) {
            // Nested in the pump of an earlier request and unable to go on: it
            // cannot wait behind that one, so it is handled here (and ends the process).
            HandlingThread = true;
            HandleBlock(block);
            HandlingThread = false;
            PauseFreezeWatch(false);
            ReleaseBlock(block);
            ReleaseBlock(block);
            return;
        }
        ssize_t n;
        do
            n = write(s.writeFd, &request, sizeof request);
        while (n < 0 && errno == EINTR);
        if (n != ssize_t(sizeof request)) {
            PauseFreezeWatch(false);
            ReleaseBlock(block); // the handling thread never saw it
            ReleaseBlock(block);
            return;
        }
        // Raised while this thread pumps its events for an earlier request,
        // whose handling may itself wait for this pump (its box runs in it):
        // this one is handled after that one, and the thread does not wait.
        if (PumpedWaits > 0 && continueAllowed) {
            ReleaseBlock(block);
            PauseFreezeWatch(false);
            return;
        }
        WaitForRequest(block);
        ReleaseBlock(block);
        PauseFreezeWatch(false);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Krellix: failure while reporting an exception: %s\n", e.what());
    }
}

void HandledExceptionHook(const std::exception_ptr& object, std::uintptr_t address)
{
    const auto& s = State();
    if (s.threadId == 0 || CurrentThreadId() == s.threadId || !HiddenExceptionHandlersRegistered())
        return;
    ProcessException(TExceptType::etHidden, object, address, true, 0, 0, TExceptSource::esHidden);
}

void ReportCurrentException(TExceptSource source, const void* relatedObject)
{
    ProcessException(TExceptType::etNormal, std::current_exception(), 0, true, 0, 0, source,
                     relatedObject);
}

bool StartHandlingThread()
{
    auto& s = State();
    if (s.running)
        return true;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    int answer[2] = {-1, -1};
    if (pipe2(answer, O_CLOEXEC) != 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    s.fatalAnswerRead = answer[0];
    s.fatalAnswerWrite = answer[1];
    s.threadId = 0;
    if (pthread_create(&s.thread, nullptr, HandlingThreadMain,
                       reinterpret_cast<void*>(std::intptr_t(fds[0]))) != 0) {
        for (const int fd : {fds[0], fds[1], answer[0], answer[1]})
            close(fd);
        s.fatalAnswerRead = s.fatalAnswerWrite = -1;
        return false;
    }
    s.writeFd = fds[1];
    s.running = true;
    // Callers ask HandlingThreadId() whether handling runs: wait until the
    // thread has given its id.
    for (int waited = 0; s.threadId == 0 && waited < 2000; ++waited)
        usleep(1000);
    return true;
}

void StopHandlingThread()
{
    auto& s = State();
    if (!s.running)
        return;
    // The stop request comes after the requests still in the pipe; the end of
    // the pipe follows it.
    const TExceptionRequest stop{};
    [[maybe_unused]] const ssize_t written = write(s.writeFd, &stop, sizeof stop);
    close(s.writeFd);
    timespec limit{};
    clock_gettime(CLOCK_REALTIME, &limit);
    limit.tv_nsec += 500'000'000;
    if (limit.tv_nsec >= 1'000'000'000) {
        limit.tv_sec += 1;
        limit.tv_nsec -= 1'000'000'000;
    }
    const bool busy = pthread_timedjoin_np(s.thread, nullptr, &limit) != 0;
    if (busy) {
        // Still busy with a request: it ends once that and the requests
        // queued behind it are done; a new start's thread waits for it.
        std::fprintf(stderr, "Krellix: the handling thread did not stop in time\n");
        pthread_detach(s.thread);
    }
    s.writeFd = -1;
    s.running = false;
    s.threadId = 0;
    // A thread left busy may still answer a fatal signal's request: its answer
    // pipe stays open (a stop of a thread that did stop closes it).
    if (!busy) {
        close(s.fatalAnswerRead);
        close(s.fatalAnswerWrite);
    }
    s.fatalAnswerRead = s.fatalAnswerWrite = -1;
}

void SetFatalReporter(TFatalReporter reporter) { State().fatalReporter.store(reporter); }

std::uint8_t RunFatalReport(int limitMs)
{
    auto& s = State();
    const int writeFd = s.writeFd, answerFd = s.fatalAnswerRead;
    if (!s.running || writeFd < 0 || answerFd < 0 || !s.fatalReporter.load() ||
        s.threadId.load() == TThreadId(syscall(SYS_gettid)))
        return 0; // no thread to make it, or the crash is that thread's own
    TExceptionRequest request{};
    request.fatal = 1;
    ssize_t n;
    do
        n = write(writeFd, &request, sizeof request);
    while (n < 0 && errno == EINTR);
    if (n != ssize_t(sizeof request))
        return 0;
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long waited = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (waited >= limitMs)
            return 0;
        pollfd p{answerFd, POLLIN, 0};
        const int ready = poll(&p, 1, int(std::min<long long>(limitMs - waited, 1000)));
        if (ready < 0 && errno != EINTR)
            return 0;
        std::uint8_t code = 0;
        if (ready > 0)
            return read(answerFd, &code, 1) == 1 ? code : 0;
    }
}

TThreadId HandlingThreadId() { return State().threadId; }

void SetMainThreadPump(std::function<bool()> pump)
{
    auto& s = State();
    std::lock_guard lock(s.pumpLock);
    s.pump = std::move(pump);
}

void ReserveEmergencySpace()
{
    std::lock_guard lock(ReserveLock);
    if (Reserved)
        return;
    for (int i = 0; i < 8; ++i) {
        void* p = mmap(nullptr, ReserveSizes[i % 2], PROT_NONE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        Reserve[i] = p == MAP_FAILED ? nullptr : p;
    }
    Reserved = true;
}

void ReleaseEmergencySpace()
{
    std::lock_guard lock(ReserveLock);
    if (!Reserved)
        return;
    for (int i = 0; i < 8; ++i) {
        if (Reserve[i])
            munmap(Reserve[i], ReserveSizes[i % 2]);
        Reserve[i] = nullptr;
    }
    Reserved = false;
}

bool EmergencySpaceReserved()
{
    std::lock_guard lock(ReserveLock);
    return Reserved;
}

void CarryOutEndAction(TEndAction action, bool continueAllowed)
{
    switch (action) {
    case TEndAction::eaRestart:
        if (RestartProgram(true))
            return; // not reached
        std::fprintf(stderr, "Krellix: the program could not be restarted\n");
        if (!continueAllowed)
            TerminateProcessNow();
        return;
    case TEndAction::eaClose:
        TerminateProcessNow();
    case TEndAction::eaContinue:
        if (!continueAllowed)
            TerminateProcessNow();
        return;
    }
}

void NoteExceptionTime()
{
    auto& times = RecentExceptionTimes();
    for (std::size_t i = times.size() - 1; i > 0; --i)
        times[i] = times[i - 1];
    times[0] = UtcSecondsNow();
}

} // namespace krl
