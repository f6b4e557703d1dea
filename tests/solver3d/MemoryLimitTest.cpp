// The memory check before a run honours the process's own limits: under a
// lowered address-space limit a big job is refused up front with the memory
// message, while a small one still runs.

#include "Job3D.h"
#include "MessageRecorder.h"
#include "platform/ProcessLimits.h"
#include "solver3d/ParallelFor3D.h"
#include "solver3d/Solver3D.h"
#include "solver3d/Texts3D.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

constexpr double MB = 1 << 20;

// A job of n³ nodes and 50 output times: the results alone take n³ · 51 doubles.
// Only the sizes are set: the memory check comes before the grid is read.
void BigJob(int n)
{
    NewJob3D();
    SetGridCoordinates3D(Spaced(1, 1), Spaced(1, 1), Spaced(1, 1));
    std::vector<double> times;
    for (int t = 1; t <= 50; ++t)
        times.push_back(t);
    SetTimes(times, 1000);
    Model3D.NX = Model3D.NY = Model3D.NZ = n;
}

double MappedBytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0)
            return std::stod(line.substr(7)) * 1024;
    return 0;
}

// Exit codes of the child.
enum { Passed, NoLimit, SmallJobStopped, BigJobNotRefused, WrongMessage };

int RunUnderLimit(double room)
{
    const rlimit limit{rlim_t(MappedBytes() + room), RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        return NoLimit;
    SetSolverThreads3D(0);
    MessageRecorder messages;

    NewJob3D();
    SetGridCoordinates3D(Spaced(0.1, 4), Spaced(0.1, 4), Spaced(0.1, 4));
    SetGasFace(0, 500, 25);
    SetTimes({1, 2}, 20);
    Calculate3D(Model3D.TN3D);
    if (StopRequested || messages.Count() != 0)
        return SmallJobStopped;

    BigJob(128);
    Calculate3D(Model3D.TN3D);
    if (!StopRequested || !Model3D.TN3D.empty())
        return BigJobNotRefused;
    return messages.Count() == 1 && messages.Has(Text3D::ResultsTooLarge) ? Passed : WrongMessage;
}

TEST(MemoryLimit3D, BigJobIsRefusedUpFrontUnderAnAddressSpaceLimit)
{
    // 128³ nodes need about 1 GB: without a limit the memory check lets the job
    // through to the grid check, which refuses it for its missing grid.
    if (AvailableMemoryBytes() < 2048 * MB)
        GTEST_SKIP() << "less than 2 GB available";
    {
        MessageRecorder messages;
        BigJob(128);
        EXPECT_FALSE(CheckJob3D(5));
        EXPECT_TRUE(messages.Has(Text3D::NoGrid));
        EXPECT_FALSE(messages.Has(Text3D::ResultsTooLarge));
    }

    // No worker threads may be left across the fork.
    SetSolverThreads3D(1);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(RunUnderLimit(256 * MB));
    SetSolverThreads3D(0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), Passed);
}

} // namespace
