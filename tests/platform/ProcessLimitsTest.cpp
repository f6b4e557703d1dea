// What the process may use: cgroup limits over the whole cgroup path (v2 and
// v1 trees of files), the processors of the affinity mask, and the room below
// an address-space limit.

#include "platform/ProcessLimits.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

// Tests for ReadCgroupLimits, which takes the text of a process's cgroup list, a mount table and a
// root folder, and reports the memory room and processor share left by the tightest limit on the
// path from the process's own group up to the mounted root, for both v2 and v1 layouts, with
// infinity where nothing limits. Each case builds a tree of cgroup files below a fresh temporary
// folder with WriteTree before reading it. Two more tests check that UsableProcessorCount follows
// the thread's affinity mask and that AvailableMemoryBytes stays under a lowered RLIMIT_AS.
constexpr double Inf = std::numeric_limits<double>::infinity();

// A tree of cgroup files below a temporary folder: path -> first line.
void WriteTree(const std::string& root, const std::map<std::string, std::string>& files)
{
    for (const auto& [path, text] : files) {
        // The root is joined as plain text, so an absolute cgroup path such as
        // "/sys/fs/cgroup/a/memory.max" lands below the temporary folder and not in the real /sys.
        const std::filesystem::path p = root + path;
        std::filesystem::create_directories(p.parent_path());
        // Each value is ended with a newline, so the reader sees a line as it would in a kernel
        // file.
        std::ofstream(p) << text << "\n";
    }
}

// One mountinfo line: the mount's root within its filesystem is "/", it is mounted on
// /sys/fs/cgroup, and the type after " - " is cgroup2.
const char* const V2Mounts = "29 23 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n";

// A v1 layout: a tmpfs at /sys/fs/cgroup with one mount per hierarchy below it, whose options name
// its controllers (cpu,cpuacct; memory), plus a cgroup2 mount.
const char* const V1Mounts =
    "31 22 0:28 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
    "32 31 0:29 / /sys/fs/cgroup/cpu,cpuacct rw,relatime - cgroup cgroup rw,cpu,cpuacct\n"
    "35 31 0:32 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
    "41 31 0:38 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";

// One scenario: the cgroup list text, the mount table text, the files to create, and the expected
// memory room and processor count.
struct CgroupCase {
    const char* name;
    const char* cgroups;
    const char* mounts;
    std::map<std::string, std::string> files;
    double memoryRoom, processors;
};

TEST(ProcessLimits, CgroupLimitsAreTheTightestOnThePathToTheRoot)
{
    // Worked values: own group 1000000 limit minus 400000 used leaves 600000, and cpu.max 250000
    // over 100000 gives 2.5; with the child unlimited, the parent's 5000 minus 3000 leaves 2000,
    // and its 50000/100000 gives 0.5; in v1 the own group's 8000000 minus 3000000 gives 5000000
    // even though the parent only uses 7000000 of 9223372036854771712, and the quota 300000/100000
    // gives 3 beside a parent quota of -1; under a mount rooted at /machine/ct the group
    // /machine/ct/app maps to /sys/fs/cgroup/app, giving 4096 minus 1024 = 3072, while a group
    // outside that root reads as unlimited.
    const CgroupCase cases[] = {
        {"v2 limits on the own group", "0::/user.slice/job\n", V2Mounts,
         {{"/sys/fs/cgroup/user.slice/job/memory.max", "1000000"},
          {"/sys/fs/cgroup/user.slice/job/memory.current", "400000"},
          {"/sys/fs/cgroup/user.slice/job/cpu.max", "250000 100000"}},
         600000, 2.5},
        {"v2 parent tighter than the child", "0::/user.slice/job\n", V2Mounts,
         {{"/sys/fs/cgroup/user.slice/job/memory.max", "max"},
          {"/sys/fs/cgroup/user.slice/job/memory.current", "100"},
          {"/sys/fs/cgroup/user.slice/job/cpu.max", "max 100000"},
          {"/sys/fs/cgroup/user.slice/memory.max", "5000"},
          {"/sys/fs/cgroup/user.slice/memory.current", "3000"},
          {"/sys/fs/cgroup/user.slice/cpu.max", "50000 100000"}},
         2000, 0.5},
        {"v2 without limits", "0::/\n", V2Mounts,
         {{"/sys/fs/cgroup/memory.current", "123"}, {"/sys/fs/cgroup/cpu.max", "max 100000"}},
         Inf, Inf},
        {"v2 usage above the limit leaves no room", "0::/a\n", V2Mounts,
         {{"/sys/fs/cgroup/a/memory.max", "100"}, {"/sys/fs/cgroup/a/memory.current", "150"}},
         0, Inf},
        {"v1 controllers in their own hierarchies",
         "9:name=systemd:/\n4:memory:/process_api/b94\n2:cpu,cpuacct:/grp\n0::/\n", V1Mounts,
         {{"/sys/fs/cgroup/memory/process_api/b94/memory.limit_in_bytes", "8000000"},
          {"/sys/fs/cgroup/memory/process_api/b94/memory.usage_in_bytes", "3000000"},
          {"/sys/fs/cgroup/memory/process_api/memory.limit_in_bytes", "9223372036854771712"},
          {"/sys/fs/cgroup/memory/process_api/memory.usage_in_bytes", "7000000"},
          {"/sys/fs/cgroup/cpu,cpuacct/grp/cpu.cfs_quota_us", "300000"},
          {"/sys/fs/cgroup/cpu,cpuacct/grp/cpu.cfs_period_us", "100000"},
          {"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "-1"},
          {"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000"}},
         5000000, 3},
        {"v1 without limits", "4:memory:/\n2:cpu,cpuacct:/\n", V1Mounts,
         {{"/sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712"},
          {"/sys/fs/cgroup/memory/memory.usage_in_bytes", "8055672832"},
          {"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "-1"},
          {"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000"}},
         Inf, Inf},
        // A container sees its own group as the root of a mount of a deeper folder.
        {"mount of a subtree", "0::/machine/ct/app\n",
         "50 40 0:26 /machine/ct /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
         {{"/sys/fs/cgroup/app/memory.max", "4096"},
          {"/sys/fs/cgroup/app/memory.current", "1024"},
          {"/sys/fs/cgroup/cpu.max", "100000 100000"}},
         3072, 1},
        {"group outside the mounted subtree", "0::/other\n",
         "50 40 0:26 /machine/ct /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
         {{"/sys/fs/cgroup/memory.max", "10"}, {"/sys/fs/cgroup/memory.current", "1"}}, Inf, Inf},
        {"unreadable texts", "garbage\n\n:", "nonsense line\n", {}, Inf, Inf},
    };
    for (const CgroupCase& c : cases) {
        // A fresh folder for each case keeps one case's files from being read in the next.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const std::string root = dir.path().toStdString();
        WriteTree(root, c.files);
        const TCgroupLimits limits = ReadCgroupLimits(c.cgroups, c.mounts, root);
        // The comparison is exact, and infinity compares equal to itself, so unlimited cases must
        // give exactly Inf.
        EXPECT_EQ(limits.MemoryRoom, c.memoryRoom) << c.name;
        EXPECT_EQ(limits.Processors, c.processors) << c.name;
    }
}

TEST(ProcessLimits, ProcessorsFollowTheAffinityOfTheThread)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    int first = -1;
    // Finds the lowest processor in the current mask; restricting the thread to it below needs a
    // processor it is allowed to use.
    for (int c = 0; c < CPU_SETSIZE && first < 0; ++c)
        if (CPU_ISSET(c, &all))
            first = c;
    ASSERT_GE(first, 0);
    const int before = UsableProcessorCount();
    EXPECT_GE(before, 1);
    // The count may fall below the mask's size but never above it.
    EXPECT_LE(before, CPU_COUNT(&all));

    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const int restricted = UsableProcessorCount();
    // The full mask is restored straight after the reading and before any check, so the rest of
    // the test run is not left on one processor.
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(restricted, 1);
    EXPECT_EQ(UsableProcessorCount(), before);
}

// Under a lowered address-space limit (in a child process) the room is what
// the limit leaves beside what the process maps already.
TEST(ProcessLimits, AvailableMemoryStaysBelowTheAddressSpaceLimit)
{
    // The limit is lowered in a forked child only, so the test process keeps its own address space
    // limit; the child reports through its exit code: 2 when it could not set up, 1 when the room
    // is wrong, 0 when it is right.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const double before = AvailableMemoryBytes();
        std::ifstream status("/proc/self/status");
        double mapped = 0;
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmSize:", 0) == 0)
                mapped = std::stod(line.substr(7)) * 1024;
        // The soft limit is the mapped size plus 64u << 20 = 67108864 bytes, so at most 64 MiB
        // should be left as room.
        const rlimit limit{rlim_t(mapped) + (64u << 20), RLIM_INFINITY};
        if (mapped <= 0 || setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(2);
        const double room = AvailableMemoryBytes();
        // A little of the 64 MB may go to the reading itself.
        _exit(room <= 64.0 * (1 << 20) && room > 32.0 * (1 << 20) && room < before ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
