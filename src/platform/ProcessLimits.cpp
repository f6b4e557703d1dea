/*
 * Works out how many processors and how many bytes of memory the process may use, from files under
 * /proc and the cgroup control files. ReadCgroupLimits parses the texts of the cgroup membership
 * and the mount table. For each membership line it picks the cgroup mounts of the matching kind
 * and reads the limit files from the cgroup's own folder up to the mount's root. It keeps the
 * smallest memory room and CPU quota it finds. A file that is missing or does not parse is
 * skipped, which leaves that limit infinite.
 */
#include "platform/ProcessLimits.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

namespace {

// Infinity stands for no limit, so std::min gives way to any real limit.
constexpr double Unlimited = std::numeric_limits<double>::infinity();

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened gives empty text, which yields no lines that parse.
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Running to size() inclusive pushes the last part. "a,b" gives "a" and "b", and empty text
    // gives one empty part.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == separator) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// The words of the first line of a file; empty when it cannot be read.
std::vector<std::string> FirstLineWords(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    std::istringstream words(line);
    std::vector<std::string> result;
    for (std::string w; words >> w;)
        result.push_back(w);
    return result;
}

std::optional<double> Number(const std::string& word)
{
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    // Rejects empty words, trailing characters, infinities and NaN. The word "max" fails because
    // strtod reads nothing from it.
    if (word.empty() || *end != '\0' || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<double> NumberIn(const std::string& path)
{
    const std::vector<std::string> words = FirstLineWords(path);
    return words.empty() ? std::nullopt : Number(words[0]);
}

// Mount points and roots escape blanks and the like as \ooo.
std::string Unescaped(std::string_view field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto octal = [&](std::size_t k) { return field[k] >= '0' && field[k] <= '7'; };
        // For example, "\040" becomes 4*8 = 32, a blank.
        if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            out += char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

struct TCgroupMount {
    std::string Root, Point, Type;
    std::vector<std::string_view> Options;
};

std::vector<TCgroupMount> CgroupMounts(std::string_view mountInfo)
{
    std::vector<TCgroupMount> mounts;
    for (std::string_view line : Split(mountInfo, '\n')) {
        const std::vector<std::string_view> f = Split(line, ' ');
        const auto dash = std::find(f.begin(), f.end(), std::string_view("-"));
        // The number of optional fields before "-" varies, so the dash is searched for. Type,
        // source and super options follow it, and a v1 mount names its controllers among the super
        // options.
        if (f.size() < 5 || f.end() - dash < 4)
            continue;
        const std::string_view type = dash[1];
        if (type != "cgroup" && type != "cgroup2")
            continue;
        // The options are views into `mountInfo`, which must outlive the returned mounts.
        mounts.push_back({Unescaped(f[3]), Unescaped(f[4]), std::string(type), Split(dash[3], ',')});
    }
    return mounts;
}

// The folders of a cgroup from its own up to the root of its mount; none when
// the cgroup lies outside the mounted part of the hierarchy.
std::vector<std::string> CgroupFolders(const TCgroupMount& mount, std::string_view path, const std::string& root)
{
    // A root of "/" matches every path as an empty prefix.
    const std::string_view mountRoot = mount.Root == "/" ? std::string_view() : std::string_view(mount.Root);
    if (path.substr(0, mountRoot.size()) != mountRoot)
        return {};
    std::string rel(path.substr(mountRoot.size()));
    // The prefix must end at a folder boundary: a root "/a" does not cover the path "/ab".
    if (!rel.empty() && rel[0] != '/')
        return {};
    std::vector<std::string> folders;
    // For example, root "/", point "/sys/fs/cgroup" and path "/a/b" give "/sys/fs/cgroup/a/b",
    // then ".../a", then "/sys/fs/cgroup".
    for (;;) {
        while (!rel.empty() && rel.back() == '/')
            rel.pop_back();
        folders.push_back(root + mount.Point + rel);
        if (rel.empty())
            return folders;
        rel.erase(rel.rfind('/'));
    }
}

void ReadV2(const std::string& folder, TCgroupLimits& limits)
{
    const std::optional<double> max = NumberIn(folder + "/memory.max");
    const std::optional<double> current = NumberIn(folder + "/memory.current");
    if (max && current)
        limits.MemoryRoom = std::min(limits.MemoryRoom, std::max(*max - *current, 0.0));
    const std::vector<std::string> cpu = FirstLineWords(folder + "/cpu.max");
    // "250000 100000" gives 2.5 processors. A quota of "max" fails Number and sets nothing.
    if (cpu.size() == 2) {
        const std::optional<double> quota = Number(cpu[0]), period = Number(cpu[1]);
        if (quota && period && *quota > 0 && *period > 0)
            limits.Processors = std::min(limits.Processors, *quota / *period);
    }
}

void ReadV1(const std::string& folder, bool memory, bool cpu, TCgroupLimits& limits)
{
    if (memory) {
        // No limit reads as the largest page multiple of a 64-bit count.
        const std::optional<double> limit = NumberIn(folder + "/memory.limit_in_bytes");
        const std::optional<double> usage = NumberIn(folder + "/memory.usage_in_bytes");
        // Values of 2^60 or more count as no limit.
        if (limit && usage && *limit < 0x1p60)
            limits.MemoryRoom = std::min(limits.MemoryRoom, std::max(*limit - *usage, 0.0));
    }
    if (cpu) {
        const std::optional<double> quota = NumberIn(folder + "/cpu.cfs_quota_us");
        const std::optional<double> period = NumberIn(folder + "/cpu.cfs_period_us");
        if (quota && period && *quota > 0 && *period > 0)
            limits.Processors = std::min(limits.Processors, *quota / *period);
    }
}

bool HasOption(const TCgroupMount& mount, std::string_view option)
{
    return std::find(mount.Options.begin(), mount.Options.end(), option) != mount.Options.end();
}

std::optional<double> MeminfoAvailable()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string key, unit;
    double value = 0;
    // Reads "key value unit" triples; MemAvailable is given in kB. When the key is absent, the
    // count of free pages is used instead.
    while (meminfo >> key >> value >> unit)
        if (key == "MemAvailable:")
            return value * 1024;
    const long pages = sysconf(_SC_AVPHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0)
        return double(pages) * double(page);
    return std::nullopt;
}

// Bytes the process maps now (VmSize).
double MappedBytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // An rfind at position 0 is a prefix test.
        if (line.rfind("VmSize:", 0) == 0) {
            std::istringstream fields(line.substr(7));
            double kB = 0;
            if (fields >> kB)
                return kB * 1024;
        }
    }
    // Without a VmSize line the whole limit counts as room.
    return 0;
}

double AddressSpaceRoom()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return Unlimited;
    return std::max(double(limit.rlim_cur) - MappedBytes(), 0.0);
}

TCgroupLimits OwnCgroupLimits()
{
    // Reads the files anew on each call, so a changed limit shows at once.
    return ReadCgroupLimits(ReadText("/proc/self/cgroup"), ReadText("/proc/self/mountinfo"));
}

int AffinityCount()
{
    // Tries masks for 1024, 4096, 16384 and 65536 processors, moving to the next size when the
    // call fails with the current one.
    for (int size = 1024; size <= 65536; size *= 4) {
        cpu_set_t* set = CPU_ALLOC(size);
        if (!set)
            return 1;
        const std::size_t bytes = CPU_ALLOC_SIZE(size);
        CPU_ZERO_S(bytes, set);
        const bool ok = sched_getaffinity(0, bytes, set) == 0;
        const int count = ok ? CPU_COUNT_S(bytes, set) : 0;
        CPU_FREE(set);
        if (ok)
            return std::max(count, 1);
    }
    // Reached only when every mask size failed.
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? int(online) : 1;
}

} // namespace

TCgroupLimits ReadCgroupLimits(std::string_view cgroups, std::string_view mountInfo, const std::string& root)
{
    TCgroupLimits limits;
    const std::vector<TCgroupMount> mounts = CgroupMounts(mountInfo);
    for (std::string_view line : Split(cgroups, '\n')) {
        // hierarchy-id:controllers:path
        const std::size_t a = line.find(':'), b = a == line.npos ? a : line.find(':', a + 1);
        if (b == line.npos)
            continue;
        const std::string_view controllers = line.substr(a + 1, b - a - 1), path = line.substr(b + 1);
        const std::vector<std::string_view> names = Split(controllers, ',');
        const bool memory = std::find(names.begin(), names.end(), "memory") != names.end();
        const bool cpu = std::find(names.begin(), names.end(), "cpu") != names.end();
        for (const TCgroupMount& mount : mounts) {
            // A v2 line matches only cgroup2 mounts. A v1 line matches only v1 mounts whose
            // options name one of its controllers.
            const bool v2 = controllers.empty() && mount.Type == "cgroup2";
            const bool v1 = !controllers.empty() && mount.Type == "cgroup" &&
                            ((memory && HasOption(mount, "memory")) || (cpu && HasOption(mount, "cpu")));
            if (!v1 && !v2)
                continue;
            // Limits are only ever lowered, so a tighter limit on an ancestor cgroup wins over a
            // looser one of its own.
            for (const std::string& folder : CgroupFolders(mount, path, root)) {
                if (v2)
                    ReadV2(folder, limits);
                else
                    ReadV1(folder, memory, cpu, limits);
            }
        }
    }
    return limits;
}

int UsableProcessorCount()
{
    const double quota = OwnCgroupLimits().Processors;
    int count = AffinityCount();
    // An affinity of 8 with a quota of 2.5 gives ceil(2.5) = 3. An infinite quota leaves the
    // affinity count.
    if (quota < count)
        count = int(std::ceil(quota));
    return std::max(count, 1);
}

double AvailableMemoryBytes()
{
    // Stays infinite only when no limit and no MemAvailable figure is known.
    double room = std::min(AddressSpaceRoom(), OwnCgroupLimits().MemoryRoom);
    if (const std::optional<double> available = MeminfoAvailable())
        room = std::min(room, *available);
    return room;
}
