/*
 * Tests the crash-handling thread. Each test installs a handling sequence as a callback, starts
 * the thread, feeds exceptions through ProcessException by way of the fixture's Report helper, and
 * then checks where, when and whether the sequence ran. A main-thread pump callback decides
 * whether the reporting thread keeps waiting for its report. Tests set it to give up at once, to
 * run queued jobs, or to follow the Qt event loop. The registry, pump, sequence and emergency
 * space are set through free functions and outlive a test, so SetUp and TearDown bracket every
 * test.
 */
#include "crash/KrlCapture.h"
#include "crash/KrlExceptInfo.h"
#include "crash/KrlException.h"
#include "crash/KrlHandling.h"
#include "crash/KrlStrings.h"
#include "crash/KrlThreads.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Starts the handling thread with a sequence of the test's own; stops both at the end.
class HandlingThread : public ::testing::Test {
protected:
    // The thread registry is attached first so that the handling thread and the reporting threads
    // can be looked up by id and described.
    void SetUp() override { krl::AttachThreadRegistry(); }
    // The thread is stopped before the pump and the sequence it calls are cleared, so a later test
    // starts with no thread, no pump, no sequence and no reserve.
    void TearDown() override
    {
        krl::StopHandlingThread();
        krl::SetMainThreadPump(nullptr);
        krl::SetHandlingSequence(nullptr);
        krl::ReleaseEmergencySpace();
        krl::DetachThreadRegistry();
    }
    // Reports an exception as a manual, normal-type event with zero for the remaining numeric
    // arguments, the same way for every test.
    void Report(std::exception_ptr object, bool continueAllowed = true)
    {
        krl::ProcessException(krl::TExceptType::etNormal, object, 0, continueAllowed, 0, 0,
                              krl::TExceptSource::esManual);
    }
};

TEST_F(HandlingThread, EmergencyReserveIsTakenBackOnEveryWayOut)
{
    // The reserve is taken here so the test can see whether either report gives it up.
    krl::ReserveEmergencySpace();
    ASSERT_TRUE(krl::EmergencySpaceReserved());
    // An abort that may continue returns early; no handling thread runs either.
    Report(std::make_exception_ptr(krl::EAbort(u"quiet")));
    // The abort is allowed to continue, so processing ends before anything is handled and the
    // reserve stays in place.
    EXPECT_TRUE(krl::EmergencySpaceReserved());
    // No handling thread was started in this test, so this report also ends without handling, and
    // the reserve must still be there afterwards.
    Report(std::make_exception_ptr(std::runtime_error("not handled")));
    EXPECT_TRUE(krl::EmergencySpaceReserved());
}

TEST_F(HandlingThread, RequestIsHandledInTheHandlingThreadWithItsFacts)
{
    // Counts calls of the sequence; it is atomic because the sequence runs in the handling thread
    // while the test reads it in the reporting thread.
    std::atomic<int> calls{0};
    krl::TKXExceptionFacts seen;
    // Copies the facts the sequence was given and checks that it really runs on the handling
    // thread, not on the reporting one.
    krl::SetHandlingSequence([&](krl::TKXExceptionFacts& f) {
        seen = f;
        // The copy drops the exception object; afterwards only the text fields, the thread id and
        // the continue flag are compared.
        seen.object = nullptr;
        seen.threadId = f.threadId;
        EXPECT_EQ(krl::CurrentThreadId(), krl::HandlingThreadId());
        ++calls;
        return krl::TEndAction::eaContinue;
    });
    ASSERT_TRUE(krl::StartHandlingThread());
    Report(std::make_exception_ptr(std::out_of_range("row 12")));
    // The count is already 1 right after Report returns, so with no pump installed the reporting
    // thread waits until the handling thread has finished.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen.message, u"row 12");
    // The class name is expected in its qualified C++ form, taken from the thrown object.
    EXPECT_EQ(seen.className, u"std::out_of_range");
    // The facts carry the id of the thread that raised the exception (here the test's thread), not
    // the id of the handling thread.
    EXPECT_EQ(seen.threadId, krl::CurrentThreadId());
    EXPECT_TRUE(seen.continueAllowed);
    // A silent abort and an exception raised in the handling thread are not handled.
    Report(std::make_exception_ptr(krl::EAbort(u"quiet")));
    EXPECT_EQ(calls, 1);
}

TEST_F(HandlingThread, ExceptionEscapingTheSequenceIsSwallowed)
{
    std::atomic<int> calls{0};
    // Throws on the first call only, so the second report shows whether the handling thread
    // survived the escape.
    krl::SetHandlingSequence([&](krl::TKXExceptionFacts&) -> krl::TEndAction {
        if (++calls == 1)
            throw std::logic_error("fault of the report");
        return krl::TEndAction::eaContinue;
    });
    ASSERT_TRUE(krl::StartHandlingThread());
    Report(std::make_exception_ptr(std::runtime_error("one")));
    Report(std::make_exception_ptr(std::runtime_error("two")));
    // Both reports reached the sequence: an exception thrown out of it ends neither the handling
    // thread nor later reports.
    EXPECT_EQ(calls, 2);
}

TEST_F(HandlingThread, MainThreadThatStopsWaitingLeavesTheRequestIntact)
{
    // Set only at the end of the sequence, so the test can tell whether Report returned before
    // handling had finished.
    std::atomic<bool> finished{false};
    krl::WideString messageSeenLate;
    krl::SetHandlingSequence([&](krl::TKXExceptionFacts& f) {
        std::this_thread::sleep_for(300ms); // the main thread has gone on meanwhile
        // The message and the exception object are read after the reporting thread has returned
        // from Report, so both must still be valid at that point.
        messageSeenLate = f.message + krl::ExceptObjectMessage(f.object);
        finished = true;
        return krl::TEndAction::eaContinue;
    });
    ASSERT_TRUE(krl::StartHandlingThread());
    krl::SetMainThreadPump([] { return false; }); // the event loop was told to quit
    Report(std::make_exception_ptr(std::runtime_error("late reader")));
    // The pump returned false, so Report gave up waiting while the sequence was still sleeping.
    EXPECT_FALSE(finished);
    // Waits at most 10 s for the late handling to finish, so a hang fails the test instead of
    // blocking it.
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!finished && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    // The expected text is the message read twice: once from the facts and once from the
    // still-living exception object.
    EXPECT_EQ(messageSeenLate, u"late readerlate reader");
}

TEST_F(HandlingThread, StopRequestEndsTheThreadWithoutHandling)
{
    std::atomic<int> calls{0};
    krl::SetHandlingSequence([&](krl::TKXExceptionFacts&) {
        ++calls;
        return krl::TEndAction::eaContinue;
    });
    ASSERT_TRUE(krl::StartHandlingThread());
    // The thread sets its id only once it runs, so the test polls for up to 5 s before it
    // describes it.
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (krl::HandlingThreadId() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    const krl::TThreadId handling = krl::HandlingThreadId();
    EXPECT_NE(handling, 0u);
    // A registered thread is described by a name starting with this prefix; rfind at position 0
    // tests for a prefix.
    EXPECT_EQ(krl::DescribeThread(handling, true).rfind(u"Krellix - HandleExceptionThread", 0), 0u);
    krl::StopHandlingThread();
    EXPECT_EQ(krl::HandlingThreadId(), 0u);
    // The stopped thread has left the registry.
    EXPECT_EQ(krl::DescribeThread(handling, true).rfind(u"thread $", 0), 0u);
    // With the thread stopped, a report is not handled at all, so the count stays at zero.
    Report(std::make_exception_ptr(std::runtime_error("after the stop")));
    EXPECT_EQ(calls, 0);
}

// A stop that does not wait for a busy handling thread, then a new start: the
// old thread finishes its request before the new one handles anything, and
// only the new one handles what comes after.
TEST_F(HandlingThread, StopWhileBusyThenStartLeavesOneHandlingThread)
{
    // inside counts sequences running at once; overlaps records every entry made while another
    // call was still inside.
    std::atomic<int> inside{0}, overlaps{0};
    std::atomic<bool> busyEntered{false};
    std::mutex lock;
    std::vector<krl::TThreadId> handledBy;
    // Records which thread handled each report, under a lock because two handling threads may
    // exist for a time.
    krl::SetHandlingSequence([&](krl::TKXExceptionFacts& f) {
        if (inside.fetch_add(1) != 0)
            ++overlaps;
        {
            const std::lock_guard hold(lock);
            handledBy.push_back(krl::CurrentThreadId());
        }
        // Only the first report sleeps, for three times as long as the stop is prepared to wait.
        if (f.message == u"busy") {
            busyEntered = true;
            std::this_thread::sleep_for(1500ms);
        }
        inside.fetch_sub(1);
        return krl::TEndAction::eaContinue;
    });
    ASSERT_TRUE(krl::StartHandlingThread());
    // Report blocks until the report is handled, so the busy report is made from a thread of its
    // own while the test goes on.
    std::thread busy([this] { Report(std::make_exception_ptr(std::runtime_error("busy"))); });
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!busyEntered && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(busyEntered);
    krl::StopHandlingThread(); // gives up waiting after half a second
    // A new thread is started while the old one still holds the busy report.
    ASSERT_TRUE(krl::StartHandlingThread());
    const krl::TThreadId current = krl::HandlingThreadId();
    // This report must wait until the old thread is out of the sequence, which the overlaps count
    // checks.
    Report(std::make_exception_ptr(std::runtime_error("while the old one is busy")));
    busy.join();
    for (int i = 0; i < 12; ++i)
        Report(std::make_exception_ptr(std::runtime_error("after")));
    EXPECT_EQ(overlaps, 0);
    const std::lock_guard hold(lock);
    // 14 calls: the busy report, the one made during the busy spell and the 12 later ones.
    ASSERT_EQ(handledBy.size(), 14u);
    // The first entry is the busy report, handled by the old thread; each of the other 13 must
    // come from the new thread.
    EXPECT_NE(handledBy[0], current);
    EXPECT_EQ(std::count(handledBy.begin() + 1, handledBy.end(), current), 13);
}

// The main thread pumps its events while it waits for its report, whose box
// runs in that pump; a handler there throws again. That exception is handled
// after the first, and the pump (the box) goes on meanwhile.
TEST_F(HandlingThread, ExceptionRaisedInThePumpOfAnEarlierRequestIsHandledAfterIt)
{
    // The pump and the ordering being tested belong to the main thread, so the test requires it.
    ASSERT_EQ(krl::CurrentThreadId(), krl::MainThreadId());
    std::mutex lock;
    std::function<void()> job; // a call queued to the main thread
    std::vector<std::string> order;
    std::atomic<bool> boxEnded{false};
    // Each pump call runs at most one queued job, taken out under the lock so the handling thread
    // can queue the next.
    krl::SetMainThreadPump([&] {
        std::function<void()> run;
        {
            const std::lock_guard hold(lock);
            run = std::exchange(job, nullptr);
        }
        if (run)
            run();
        return true;
    });
    krl::SetHandlingSequence([&](krl::TKXExceptionFacts& f) {
        const std::string text = krl::WideStrToUtf8(f.message);
        {
            const std::lock_guard hold(lock);
            order.push_back("begin " + text);
        }
        // While "first" is being handled, a second report is queued to the main thread, where it
        // runs inside the pump of the waiting first report.
        if (text == "first") {
            std::atomic<bool> done{false};
            {
                const std::lock_guard hold(lock);
                job = [&] {
                    Report(std::make_exception_ptr(std::runtime_error("second")));
                    done = true;
                };
            }
            // If the second Report blocked behind the first, done would never be set, and this
            // wait would end after 10 s with boxEnded false.
            const auto until = std::chrono::steady_clock::now() + 10s;
            while (!done && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(5ms);
            boxEnded = bool(done);
        }
        const std::lock_guard hold(lock);
        order.push_back("end " + text);
        return krl::TEndAction::eaContinue;
    });
    ASSERT_TRUE(krl::StartHandlingThread());
    Report(std::make_exception_ptr(std::runtime_error("first")));
    EXPECT_TRUE(boxEnded) << "the second report waited behind the first";
    // The second report is still being handled after the first Report returns, so the test polls
    // for up to 10 s until all four entries are there.
    const auto until = std::chrono::steady_clock::now() + 10s;
    for (;;) {
        {
            const std::lock_guard hold(lock);
            if (order.size() == 4 || std::chrono::steady_clock::now() > until)
                break;
        }
        std::this_thread::sleep_for(5ms);
    }
    const std::lock_guard hold(lock);
    // The second report begins only after the first has ended: requests are handled one at a time,
    // in order.
    EXPECT_EQ(order, (std::vector<std::string>{"begin first", "end first", "begin second", "end second"}));
}

// The program's pump: once the application is told to quit, the main thread
// no longer waits for its report (which goes on to its end).
TEST_F(HandlingThread, QuitEndsTheMainThreadsWaitForItsReport)
{
    std::atomic<bool> release{false}, finished{false};
    // The sequence blocks until released (20 s at most), so the test can see Report return while
    // handling is still going on.
    krl::SetHandlingSequence([&](krl::TKXExceptionFacts&) {
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (!release && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(5ms);
        finished = true;
        return krl::TEndAction::eaContinue;
    });
    ASSERT_TRUE(krl::StartHandlingThread());
    krl::InstallQtMainThreadPump();
    bool returnedEarly = false;
    // Runs once the event loop is running; the nested timer asks the application to quit 100 ms
    // into the report's wait.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(100, [] { QCoreApplication::quit(); });
        Report(std::make_exception_ptr(std::runtime_error("while quitting")));
        // True only if Report came back before the sequence finished, which can happen only
        // because of the quit, since release is set after exec returns.
        returnedEarly = !finished;
    });
    QCoreApplication::exec();
    // Releases the blocked sequence only once the event loop has ended, then waits up to 10 s for
    // it to finish.
    release = true;
    krl::RemoveQtMainThreadPump();
    EXPECT_TRUE(returnedEarly);
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!finished && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(finished);
}

} // namespace
