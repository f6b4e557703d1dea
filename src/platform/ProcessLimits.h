#pragma once
// What the process may use of the machine: processors and memory, within the
// limits set on it (CPU affinity, cgroup quotas, the address-space limit).
// Plain C++, no Qt.

#include <limits>
#include <string>
#include <string_view>

// Processors the process may run on: its affinity mask, lowered to the cgroup
// CPU quota when one is set (a quota of 2.5 processors counts as 3). At least 1.
int UsableProcessorCount();

// Bytes the process can still allocate: the least of the memory the system has
// available (MemAvailable), the room left below the address-space limit
// (RLIMIT_AS less what the process maps already) and the room left in its
// memory cgroups. Infinite when none of them is known.
double AvailableMemoryBytes();

// Limits of the cgroups a process belongs to, over the whole path from its own
// cgroup up to the root of each hierarchy (v2 and v1).
struct TCgroupLimits {
    double MemoryRoom = std::numeric_limits<double>::infinity(); // bytes: limit less usage, the least
    double Processors = std::numeric_limits<double>::infinity(); // CPU quota over its period
};

// Reads the limits for the texts of /proc/self/cgroup and /proc/self/mountinfo;
// `root` goes before the mount points (a tree of files in the tests).
TCgroupLimits ReadCgroupLimits(std::string_view cgroups, std::string_view mountInfo,
                               const std::string& root = {});

