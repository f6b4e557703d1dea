#include "crash/KrlExceptInfo.h"
#include "crash/KrlException.h"
#include "crash/KrlHandling.h"
#include "crash/KrlThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Starts the handling thread with a sequence of the test's own; stops both at the end.
class HandlingThread : public ::testing::Test {
protected:
    void SetUp() override { krl::AttachThreadRegistry(); }
    void TearDown() override
    {
        krl::StopHandlingThread();
        krl::SetMainThreadPump(nullptr);
        krl::SetHandlingSequence(nullptr);
        krl::ReleaseEmergencySpace();
        krl::DetachThreadRegistry();
    }
    void Report(std::exception_ptr object, bool continueAllowed = true)
    {
        krl::ProcessException(krl::TExceptType::etNormal, object, 0, continueAllowed, 0, 0,
                              krl::TExceptSource::esManual);
    }
};

TEST_F(HandlingThread, EmergencyReserveIsTakenBackOnEveryWayOut)
{
    krl::ReserveEmergencySpace();
    ASSERT_TRUE(krl::EmergencySpaceReserved());
    // An abort that may continue returns early; no handling thread runs either.
    Report(std::make_exception_ptr(krl::EAbort(u"quiet")));
    EXPECT_TRUE(krl::EmergencySpaceReserved());
    Report(std::make_exception_ptr(std::runtime_error("not handled")));
    EXPECT_TRUE(krl::EmergencySpaceReserved());
}

TEST_F(HandlingThread, RequestIsHandledInTheHandlingThreadWithItsFacts)
{
    std::atomic<int> calls{0};
    krl::TKXExceptionFacts seen;
    krl::SetHandlingSequence([&](krl::TKXExceptionFacts& f) {
        seen = f;
        seen.object = nullptr;
        seen.threadId = f.threadId;
        EXPECT_EQ(krl::CurrentThreadId(), krl::HandlingThreadId());
        ++calls;
        return krl::TEndAction::eaContinue;
    });
    ASSERT_TRUE(krl::StartHandlingThread());
    Report(std::make_exception_ptr(std::out_of_range("row 12")));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen.message, u"row 12");
    EXPECT_EQ(seen.className, u"std::out_of_range");
    EXPECT_EQ(seen.threadId, krl::CurrentThreadId());
    EXPECT_TRUE(seen.continueAllowed);
    // A silent abort and an exception raised in the handling thread are not handled.
    Report(std::make_exception_ptr(krl::EAbort(u"quiet")));
    EXPECT_EQ(calls, 1);
}

TEST_F(HandlingThread, ExceptionEscapingTheSequenceIsSwallowed)
{
    std::atomic<int> calls{0};
    krl::SetHandlingSequence([&](krl::TKXExceptionFacts&) -> krl::TEndAction {
        if (++calls == 1)
            throw std::logic_error("fault of the report");
        return krl::TEndAction::eaContinue;
    });
    ASSERT_TRUE(krl::StartHandlingThread());
    Report(std::make_exception_ptr(std::runtime_error("one")));
    Report(std::make_exception_ptr(std::runtime_error("two")));
    EXPECT_EQ(calls, 2);
}

TEST_F(HandlingThread, MainThreadThatStopsWaitingLeavesTheRequestIntact)
{
    std::atomic<bool> finished{false};
    krl::WideString messageSeenLate;
    krl::SetHandlingSequence([&](krl::TKXExceptionFacts& f) {
        std::this_thread::sleep_for(300ms); // the main thread has gone on meanwhile
        messageSeenLate = f.message + krl::ExceptObjectMessage(f.object);
        finished = true;
        return krl::TEndAction::eaContinue;
    });
    ASSERT_TRUE(krl::StartHandlingThread());
    krl::SetMainThreadPump([] { return false; }); // the event loop was told to quit
    Report(std::make_exception_ptr(std::runtime_error("late reader")));
    EXPECT_FALSE(finished);
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!finished && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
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
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (krl::HandlingThreadId() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    const krl::TThreadId handling = krl::HandlingThreadId();
    EXPECT_NE(handling, 0u);
    EXPECT_EQ(krl::DescribeThread(handling, true).rfind(u"Krellix - HandleExceptionThread", 0), 0u);
    krl::StopHandlingThread();
    EXPECT_EQ(krl::HandlingThreadId(), 0u);
    // The stopped thread has left the registry.
    EXPECT_EQ(krl::DescribeThread(handling, true).rfind(u"thread $", 0), 0u);
    Report(std::make_exception_ptr(std::runtime_error("after the stop")));
    EXPECT_EQ(calls, 0);
}

} // namespace
