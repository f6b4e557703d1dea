// The freeze watch with a 600 ms timeout (60 ms intervals) against a main
// thread whose event loop is a queue the test pumps or leaves alone.

#include "crash/KrlFreezeWatch.h"
#include "crash/KrlHandlers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace krl;
using Clock = std::chrono::steady_clock;

namespace {

// Each test starts the watch with a 600 ms timeout, and the main thread runs nothing until the
// test calls Pump, so a test that does not pump looks like a blocked event loop.
class FreezeWatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each probe the watch posts to the main thread is only queued in fCalls; it runs when a
        // test pumps.
        SetMainThreadPoster([this](std::function<void()> call) {
            std::lock_guard guard(fLock);
            fCalls.push_back(std::move(call));
            return true;
        });
        SetFreezeReporter([this] {
            std::lock_guard guard(fLock);
            // Each report keeps its time and the interval length at that moment, so a test can see
            // the interval grow from 60 to 90 ms.
            fReports.push_back({Clock::now(), FreezeWatchIntervalMs()});
        });
        // fStart is taken before the watch starts, so a report time measured from it is never
        // shorter than the real wait.
        fStart = Clock::now();
        StartFreezeWatch(600);
    }
    void TearDown() override
    {
        StopFreezeWatch();
        SetFreezeReporter(nullptr);
        SetMainThreadPoster(nullptr);
    }
    void Pump()
    {
        std::deque<std::function<void()>> calls;
        {
            std::lock_guard guard(fLock);
            // The calls are swapped out under the lock and run outside it, because a call that
            // posted or reported would otherwise block on fLock in the lambdas above.
            calls.swap(fCalls);
        }
        for (auto& c : calls)
            c();
    }
    // The main thread answers its probes for a while.
    void PumpFor(std::chrono::milliseconds span)
    {
        const auto until = Clock::now() + span;
        while (Clock::now() < until) {
            Pump();
            // Pumping every 5 ms answers each 60 ms probe well within its interval.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    template <class F>
    void BlockUntil(F condition, std::chrono::milliseconds limit)
    {
        const auto until = Clock::now() + limit;
        // Stops at whichever comes first, the condition or the limit; the exact checks after it
        // turn a timeout into a failed expectation instead of a hang.
        while (!condition() && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::size_t ReportCount()
    {
        std::lock_guard guard(fLock);
        return fReports.size();
    }
    long MsSinceStart(std::size_t report)
    {
        std::lock_guard guard(fLock);
        return long(std::chrono::duration_cast<std::chrono::milliseconds>(fReports[report].time - fStart)
                        .count());
    }

    struct TReport {
        Clock::time_point time;
        std::uint32_t interval;
    };
    std::mutex fLock;
    std::deque<std::function<void()>> fCalls;
    std::vector<TReport> fReports;
    Clock::time_point fStart;
};

TEST_F(FreezeWatch, NineUnansweredIntervalsAreNoFreeze)
{
    // Nine missed intervals are 9 × 60 = 540 ms, under the 600 ms timeout, so no report is due;
    // pumping right after the ninth answers before a tenth is missed.
    PumpFor(std::chrono::milliseconds(150));
    EXPECT_EQ(FreezeWatchMisses(), 0);
    BlockUntil([] { return FreezeWatchMisses() >= 9; }, std::chrono::milliseconds(3000));
    EXPECT_EQ(FreezeWatchMisses(), 9);
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(ReportCount(), 0u);
    EXPECT_EQ(FreezeWatchMisses(), 0); // the count starts again
}

TEST_F(FreezeWatch, LongerBlockIsReportedAfterTenIntervalsThenAfterTenLongerOnes)
{
    // Nothing is ever pumped: the first report comes after 10 × 60 = 600 ms, the second after a
    // further 10 × 90 = 900 ms.
    BlockUntil([this] { return ReportCount() >= 2; }, std::chrono::milliseconds(4000));
    ASSERT_EQ(ReportCount(), 2u);
    // Ten intervals of 60 ms, then ten of 90 ms (generous bounds for a busy machine).
    EXPECT_GE(MsSinceStart(0), 590);
    EXPECT_LT(MsSinceStart(0), 1500);
    const long between = MsSinceStart(1) - MsSinceStart(0);
    EXPECT_GE(between, 890);
    EXPECT_LT(between, 1800);
    EXPECT_EQ(fReports[0].interval, 60u);
    EXPECT_EQ(fReports[1].interval, 90u);
    // Runs the probes queued during the block.
    Pump();
}

TEST_F(FreezeWatch, TwoPausesAndOneResumeKeepItPaused)
{
    // Pauses nest: after two pauses and one resume the watch is still paused through the 900 ms
    // sleep, which is longer than the 600 ms timeout.
    PauseFreezeWatch(true);
    PauseFreezeWatch(true);
    PauseFreezeWatch(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(900)); // blocked, but paused
    EXPECT_EQ(ReportCount(), 0u);
    EXPECT_EQ(FreezeWatchMisses(), 0);
    PauseFreezeWatch(false);
    // After the second resume nothing is pumped, so one report follows once ten intervals go
    // unanswered.
    BlockUntil([this] { return ReportCount() >= 1; }, std::chrono::milliseconds(3000));
    EXPECT_EQ(ReportCount(), 1u);
}

} // namespace
