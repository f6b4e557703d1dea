/*
 * Runs the freeze watch on its own thread over one shared TWatchState, guarded by its mutex and
 * condition variable. WatchMain posts a probe that counts answers and waits one interval. After
 * ten unanswered intervals it hands the freeze to the installed reporter, the crash helper or the
 * in-process handling. Start, Stop and Pause change only flags under the mutex and wake the thread
 * through the condition variable.
 */
#include "crash/KrlFreezeWatch.h"

#include "crash/KrlCrashHelper.h"
#include "crash/KrlExceptState.h"
#include "crash/KrlHandling.h"
#include "crash/KrlHandlers.h"
#include "crash/KrlMemCheck.h"
#include "crash/KrlRestart.h"
#include "crash/KrlThreads.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace krl {

namespace {

// One state for the life of the process: pausing and stopping only set and
// reset its flags, so no thread ever waits on something another one closes.
struct TWatchState {
    std::mutex lock;
    std::condition_variable cv;
    std::thread thread;
    std::atomic<TThreadId> threadId{0};
    bool running = false;  // guarded by lock
    bool stop = false;     // guarded by lock
    int pauseNesting = -1; // guarded by lock; -1: not paused
    std::uint32_t timeoutMs = 60000;
    // Unanswered intervals in a row; atomic so the reset and the test getters need no mutex.
    std::atomic<int> misses{0};
    std::atomic<std::uint32_t> intervalMs{6000};
    // Raised by each probe that runs on the main thread and collected with exchange(0) after each
    // interval.
    std::atomic<int> answers{0};
    std::mutex reporterLock;
    TFreezeReporter reporter;
};
TWatchState& Watch()
{
    static TWatchState* state = new TWatchState; // queued probes may outlive main's end
    return *state;
}

void ReportFreeze()
{
    auto& w = Watch();
    TFreezeReporter reporter;
    {
        std::lock_guard lock(w.reporterLock);
        // Copied under its own lock and called outside it, so a reporter may replace itself.
        reporter = w.reporter;
    }
    if (reporter) {
        reporter();
        return;
    }
    const std::uint8_t code = ReportFreezeToCrashHelper();
    // A close or restart answer from the helper ends the process at once; any other answer lets
    // the watch go on.
    if (code == CloseExitCode || code == RestartExitCode)
        _exit(code);
    if (code == 0xFF) // no helper: handled here
        ProcessException(etFrozen, nullptr, 0, true, 0, 0, TExceptSource::esAntiFreezeCheck);
}

void WatchMain()
{
    auto& w = Watch();
    w.threadId = CurrentThreadId();
    ExcludeFromLeakCheck(&ThreadExceptState());
    AssignThreadName(w.threadId, u"Krellix - AntiFreezeThread");
    // A 60000 ms timeout gives intervals of 6000 ms.
    const std::uint32_t base = w.timeoutMs / 10;
    w.intervalMs = base;
    std::unique_lock lock(w.lock);
    while (!w.stop) {
        w.cv.wait(lock, [&] { return w.stop || w.pauseNesting < 0; });
        if (w.stop)
            break;
        // Posted with the mutex released, so pausing or stopping is not held up by the post.
        lock.unlock();
        const bool posted = PostToMainThread([] { ++Watch().answers; });
        lock.lock();
        // Wakes early only for stop; a pause requested meanwhile is caught below.
        w.cv.wait_for(lock, std::chrono::milliseconds(w.intervalMs.load()), [&] { return w.stop; });
        if (w.stop)
            break;
        if (w.pauseNesting >= 0)
            continue; // paused meanwhile: this interval does not count
        // Any probe that ran counts, even a late one from an earlier interval. A failed post also
        // counts as an answer, so no freeze is reported when no probe could be posted.
        const bool answered = w.answers.exchange(0) > 0 || !posted;
        if (answered) {
            w.misses = 0;
            w.intervalMs = base;
            continue;
        }
        if (++w.misses >= 10) {
            lock.unlock();
            // Reported with the mutex released. The interval then grows by half, 6000 -> 9000 ->
            // 13500, until an answered interval resets it to base.
            ReportFreeze();
            lock.lock();
            w.misses = 0;
            w.intervalMs = w.intervalMs + w.intervalMs / 2;
        }
    }
    lock.unlock();
    AssignThreadName(CurrentThreadId(), {});
}

} // namespace

void StartFreezeWatch(std::uint32_t freezeTimeoutMs)
{
    auto& w = Watch();
    std::lock_guard lock(w.lock);
    if (w.running)
        return;
    w.timeoutMs = freezeTimeoutMs;
    w.stop = false;
    w.pauseNesting = -1;
    w.misses = 0;
    w.answers = 0;
    w.running = true;
    w.thread = std::thread(WatchMain);
}

void StopFreezeWatch()
{
    auto& w = Watch();
    {
        std::lock_guard lock(w.lock);
        if (!w.running)
            return;
        // Clearing the pause lets a wait that blocks while paused see stop.
        w.stop = true;
        w.pauseNesting = -1;
    }
    w.cv.notify_all();
    // Joined outside the mutex, which WatchMain needs to leave its loop; running stays true until
    // then, so a Start meanwhile returns without making a second thread.
    if (w.thread.joinable())
        w.thread.join();
    std::lock_guard lock(w.lock);
    w.running = false;
    w.threadId = 0;
}

bool FreezeWatchRunning()
{
    auto& w = Watch();
    std::lock_guard lock(w.lock);
    return w.running;
}

void PauseFreezeWatch(bool pause)
{
    auto& w = Watch();
    // Calls from the watch thread itself, such as from a reporter running on it, are ignored.
    if (CurrentThreadId() == w.threadId.load())
        return;
    {
        std::lock_guard lock(w.lock);
        if (!w.running)
            return;
        w.misses = 0;
        if (pause) {
            // Nesting starts at -1. The first pause makes it 0, and the watch waits until as many
            // resumes bring it below 0 again.
            ++w.pauseNesting;
            return;
        }
        if (w.pauseNesting < 0)
            return; // an unmatched resume
        --w.pauseNesting;
        w.misses = 0;
    }
    // Only a resume wakes the thread; a pause takes effect at the thread's next check.
    w.cv.notify_all();
}

void ResetFreezeWatchMisses() { Watch().misses = 0; }

void SetFreezeReporter(TFreezeReporter reporter)
{
    auto& w = Watch();
    std::lock_guard lock(w.reporterLock);
    w.reporter = std::move(reporter);
}

int FreezeWatchMisses() { return Watch().misses.load(); }
std::uint32_t FreezeWatchIntervalMs() { return Watch().intervalMs.load(); }

} // namespace krl
