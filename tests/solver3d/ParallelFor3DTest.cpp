// The solver's thread pool: an exception in any thread of a round goes on in
// the thread that started the round, reported there once, and the pool keeps working.

#include "solver3d/ParallelFor3D.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

class PoolErrors : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        fThreads = SolverThreads3D();
        SetSolverThreads3D(GetParam());
        SetWorkerErrorReporter3D([this] {
            ++fReports;
            fReportThread = std::this_thread::get_id();
            try {
                throw;
            } catch (const std::runtime_error& e) {
                fReported = e.what();
            }
        });
    }
    void TearDown() override
    {
        SetWorkerErrorReporter3D(nullptr);
        SetSolverThreads3D(fThreads);
    }

    int fThreads = 1;
    int fReports = 0;
    std::thread::id fReportThread;
    std::string fReported;
};

TEST_P(PoolErrors, ExceptionOfTheLastBlockGoesOnInTheCallingThread)
{
    constexpr int Count = 40;
    std::vector<std::atomic<int>> done(Count + 1);
    const auto round = [&] {
        ParallelFor3D(1, Count, [&](int i) {
            if (i == Count)
                throw std::runtime_error("index " + std::to_string(i));
            ++done[std::size_t(i)];
        });
    };
    try {
        round();
        FAIL() << "the exception was lost";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "index 40");
    }
    EXPECT_EQ(fReports, 1);
    EXPECT_EQ(fReportThread, std::this_thread::get_id());
    EXPECT_EQ(fReported, "index 40");
    for (int i = 1; i < Count; ++i)
        EXPECT_EQ(done[std::size_t(i)], 1) << "index " << i;

    // The next round runs whole on the same pool.
    int sum = 0;
    std::vector<int> seen(Count + 1, 0);
    ParallelFor3D(1, Count, [&](int i) { seen[std::size_t(i)] = i; });
    for (int v : seen)
        sum += v;
    EXPECT_EQ(sum, Count * (Count + 1) / 2);
    EXPECT_EQ(fReports, 1);
}

INSTANTIATE_TEST_SUITE_P(Threads, PoolErrors, ::testing::Values(1, 4));

} // namespace
