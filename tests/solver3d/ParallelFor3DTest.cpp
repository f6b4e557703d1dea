// The solver's thread pool: the thread count from the usable processors and
// the size of the job; every block of a round runs once, on one thread at a
// time per slot; a run under a narrower affinity gives the same numbers; an
// exception in any thread of a round goes on in the thread that started the
// round, reported there once, and the pool keeps working.

#include "Job3D.h"
#include "platform/ProcessLimits.h"
#include "solver3d/ParallelFor3D.h"
#include "solver3d/Solver3D.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(SolverThreads3D, FollowProcessorsAndNodesPerThread)
{
    constexpr std::int64_t M = MinNodesPerThread3D;
    struct Case {
        int processors;
        std::int64_t nodes;
        int threads;
    };
    const Case cases[] = {
        {8, 0, 1},           {8, 27, 1},          {8, M - 1, 1},        {8, 2 * M - 1, 1},
        {8, 2 * M, 2},       {8, 5 * M + 7, 5},   {8, 8 * M, 8},        {8, 4000000000, 8},
        {3, 8 * M, 3},       {3, 2 * M, 2},       {1, 4000000000, 1},   {16, 100 * M, 8},
        {0, 8 * M, 1},       {8, -5, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SolverThreadsFor3D(c.processors, c.nodes), c.threads)
            << c.processors << " processors, " << c.nodes << " nodes";
}

// Many short rounds of every length: each index runs once per round, and no
// two bodies run at the same time in one slot (a slot owns its scratch space).
TEST(SolverThreads3D, EveryBlockOfARoundRunsOnceAndSlotsNeverOverlap)
{
    SetSolverThreads3D(8);
    const int slotCount = BlockCount3D();
    std::vector<std::atomic<int>> busy(size_t(slotCount) + 1);
    std::vector<std::atomic<int>> runs(41);
    bool ok = true;
    for (int round = 0; round < 3000 && ok; ++round) {
        const int first = round % 3, last = first + round % 37;
        for (auto& r : runs)
            r = 0;
        std::atomic<bool> clash{false}, badSlot{false};
        ParallelForBlocks3D(first, last, [&](int lo, int hi, int slot) {
            if (slot < 0 || slot >= slotCount) {
                badSlot = true;
                return;
            }
            if (busy[size_t(slot)].exchange(1) != 0)
                clash = true;
            for (int i = lo; i <= hi; ++i)
                ++runs[size_t(i)];
            busy[size_t(slot)] = 0;
        });
        for (int i = 0; i < int(runs.size()); ++i)
            ok = ok && runs[size_t(i)] == (i >= first && i <= last ? 1 : 0);
        EXPECT_FALSE(clash) << "round " << round;
        EXPECT_FALSE(badSlot) << "round " << round;
        EXPECT_TRUE(ok) << "round " << round << ": " << first << ".." << last;
    }
    SetSolverThreads3D(0);
}

// A cube of two materials with temperature-dependent tables, a fired face
// with radiation and a prescribed face; `n` nodes 2 cm apart along each axis.
void TwoMaterialCube(int n)
{
    NewJob3D();
    const std::vector<double> axis = Spaced(0.02 * (n - 1), n - 1);
    SetGridCoordinates3D(axis, axis, axis);
    SetCategory3D(2, 45, 7850, 600, 20);
    Model3D.Labda[1] = {{0, 0}, {20, 1.6}, {400, 1.1}, {1200, 0.6}};
    Model3D.LabdaN[1] = 3;
    for (int I = 2; I <= n / 2; ++I)
        for (int J = 3; J <= n - 2; ++J)
            SetNodeCategory3D(I, J, n / 2, 2);
    SetGasFace(0, 900, 25, true, 0.7);
    SetGasFace(2, 20, 4);
    SetPrescribedFace(5, 300);
    SetTimes({0.5, 1}, 20);
}

TPlotTempArray RunWithAffinity(const cpu_set_t& cpus)
{
    cpu_set_t own;
    EXPECT_EQ(sched_getaffinity(0, sizeof own, &own), 0);
    EXPECT_EQ(sched_setaffinity(0, sizeof cpus, &cpus), 0);
    const int processors = UsableProcessorCount(); // the mask, or a lower cgroup quota
    Calculate3D(Model3D.TN3D);
    // The workers inherit the narrower mask: they end with the pool here.
    const int threads = BlockCount3D();
    SetSolverThreads3D(1);
    SetSolverThreads3D(0);
    EXPECT_EQ(sched_setaffinity(0, sizeof own, &own), 0);
    const std::int64_t nodes = std::int64_t(Model3D.NX) * Model3D.NY * Model3D.NZ;
    EXPECT_LE(processors, CPU_COUNT(&cpus));
    EXPECT_EQ(threads, SolverThreadsFor3D(processors, nodes)) << CPU_COUNT(&cpus) << " processors";
    EXPECT_FALSE(StopRequested);
    return Model3D.TN3D;
}

// The solver takes its threads from the processors the calling thread may
// use; the numbers stay the same whatever it takes.
TEST(SolverThreads3D, NarrowerAffinityGivesTheSameNumbers)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    std::vector<int> allowed;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &all))
            allowed.push_back(c);
    // Enough nodes for two threads.
    int n = 4;
    while (std::int64_t(n) * n * n < 2 * MinNodesPerThread3D)
        ++n;
    TwoMaterialCube(n);
    SetSolverThreads3D(1);
    Calculate3D(Model3D.TN3D);
    SetSolverThreads3D(0);
    ASSERT_FALSE(StopRequested);
    const TPlotTempArray reference = Model3D.TN3D;
    EXPECT_GT(Result3D(2, 2, 2, 1), 100.0);

    for (size_t count : {size_t(1), size_t(2)}) {
        if (count > allowed.size())
            continue;
        cpu_set_t cpus;
        CPU_ZERO(&cpus);
        for (size_t c = 0; c < count; ++c)
            CPU_SET(allowed[c], &cpus);
        TwoMaterialCube(n);
        const TPlotTempArray rows = RunWithAffinity(cpus);
        ASSERT_EQ(rows.size(), reference.size());
        for (size_t r = 0; r < rows.size(); ++r)
            EXPECT_EQ(std::memcmp(rows[r].data(), reference[r].data(), rows[r].size() * sizeof(double)), 0)
                << count << " processors, row " << r;
    }
}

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
