#include "crash/KrlMemory.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace krl {

namespace {

bool ReadWholeFile(const char* path, std::string& text)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[16384];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fd);
            return n == 0;
        }
        text.append(buffer, std::size_t(n));
    }
}

bool ParseHex(std::string_view text, std::uintptr_t& value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return ec == std::errc() && end == text.data() + text.size();
}

// "begin-end perms ..." of one maps line; false for a malformed line.
bool ParseMapsLine(std::string_view line, TTryRead& run)
{
    const size_t dash = line.find('-');
    const size_t blank = line.find(' ');
    if (dash == std::string_view::npos || blank == std::string_view::npos || dash > blank ||
        line.size() < blank + 5)
        return false;
    if (!ParseHex(line.substr(0, dash), run.areaBegin) ||
        !ParseHex(line.substr(dash + 1, blank - dash - 1), run.areaEnd) ||
        run.areaEnd <= run.areaBegin)
        return false;
    const std::string_view perms = line.substr(blank + 1, 4);
    run.flags = perms[0] == 'r' ? trReadable : perms[2] == 'x' ? trExecuteOnly : trUnreadable;
    return true;
}

void AppendRun(TDATryRead& runs, std::uintptr_t begin, std::uintptr_t end, std::uint8_t flags)
{
    if (!runs.empty() && runs.back().flags == flags) {
        runs.back().areaEnd = end;
        return;
    }
    runs.push_back({begin, end, flags});
}

bool VmRead(const void* src, void* dest, std::size_t count)
{
    iovec local{dest, count};
    iovec remote{const_cast<void*>(src), count};
    const ssize_t n = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    return n >= 0 && std::size_t(n) == count;
}

// /proc/self/mem reads pages that the process may execute but not read.
bool MemFileRead(const void* src, void* dest, std::size_t count)
{
    const int fd = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t n = pread(fd, dest, count, off_t(reinterpret_cast<std::uintptr_t>(src)));
    close(fd);
    return n >= 0 && std::size_t(n) == count;
}

std::uint8_t QueryAccess(const void* src, std::size_t count)
{
    TDATryRead* snapshot = SnapshotReadableRegions();
    const std::uint8_t flags =
        LookupRegionAccess(snapshot, reinterpret_cast<std::uintptr_t>(src), count);
    FreeReadableRegions(snapshot);
    return flags;
}

} // namespace

TDATryRead ParseReadableRegions(std::string_view mapsText)
{
    TDATryRead runs;
    runs.reserve(64);
    std::uintptr_t next = 0;
    while (!mapsText.empty()) {
        const size_t eol = mapsText.find('\n');
        const std::string_view line = mapsText.substr(0, eol);
        mapsText = eol == std::string_view::npos ? std::string_view() : mapsText.substr(eol + 1);
        TTryRead region;
        if (!ParseMapsLine(line, region) || region.areaBegin < next)
            continue;
        if (region.areaBegin > next)
            AppendRun(runs, next, region.areaBegin, trUnreadable);
        AppendRun(runs, region.areaBegin, region.areaEnd, region.flags);
        next = region.areaEnd;
    }
    runs.shrink_to_fit();
    return runs;
}

TDATryRead* SnapshotReadableRegions()
{
    std::string text;
    if (!ReadWholeFile("/proc/self/maps", text))
        return nullptr;
    return new TDATryRead(ParseReadableRegions(text));
}

void FreeReadableRegions(TDATryRead* snapshot) { delete snapshot; }

std::uint8_t LookupRegionAccess(const TDATryRead* snapshot, std::uintptr_t address,
                                std::size_t size)
{
    if (!snapshot || snapshot->empty())
        return trUnreadable;
    // The last run that begins at or below the address.
    auto it = std::upper_bound(snapshot->begin(), snapshot->end(), address,
                               [](std::uintptr_t a, const TTryRead& run) { return a < run.areaBegin; });
    if (it == snapshot->begin())
        return trUnreadable;
    --it;
    if (address >= it->areaEnd || size > it->areaEnd - address)
        return trUnreadable;
    return it->flags;
}

namespace {

// Reads of up to this many bytes go through a buffer of their own.
constexpr std::size_t StagedReadLimit = 64 * 1024;

// flags: as known (asked), or assumed readable until a read fails.
bool ReadAs(std::uint8_t flags, bool asked, const void* src, void* dest, std::size_t count)
{
    if (flags == trReadable && VmRead(src, dest, count))
        return true;
    if (flags == trExecuteOnly || (!asked && QueryAccess(src, count) == trExecuteOnly))
        return MemFileRead(src, dest, count);
    return false;
}

} // namespace

bool TryReadMemory(const void* src, void* dest, std::size_t count, const TDATryRead* snapshot)
{
    if (count == 0)
        return true;
    const auto address = reinterpret_cast<std::uintptr_t>(src);
    // A larger range must be one run of the address space before anything is
    // copied; a small one is simply tried.
    const bool asked = snapshot || count > StagedReadLimit;
    const std::uint8_t flags = snapshot ? LookupRegionAccess(snapshot, address, count)
        : asked                         ? QueryAccess(src, count)
                                        : std::uint8_t(trReadable);
    if (flags == trUnreadable)
        return false;
    if (count <= StagedReadLimit) {
        // Into a buffer first, so that a failed read leaves dest as it was.
        std::vector<unsigned char> bytes(count);
        if (!ReadAs(flags, asked, src, bytes.data(), count))
            return false;
        std::memcpy(dest, bytes.data(), count);
        return true;
    }
    // Piece by piece through a buffer: only memory that goes away while it is
    // read can leave a part copied. When dest lies above an overlapping src the
    // pieces go from the end, so no piece overwrites source bytes still unread.
    auto* out = static_cast<unsigned char*>(dest);
    const bool backwards = reinterpret_cast<std::uintptr_t>(dest) > address;
    std::vector<unsigned char> bytes(StagedReadLimit);
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min(count - done, StagedReadLimit);
        const std::size_t at = backwards ? count - done - n : done;
        if (!ReadAs(flags, true, reinterpret_cast<const void*>(address + at), bytes.data(), n))
            return false;
        std::memcpy(out + at, bytes.data(), n);
        done += n;
    }
    return true;
}

bool IsRangeUnreadable(const void* address, std::size_t size)
{
    return QueryAccess(address, size == 0 ? 1 : size) != trReadable;
}

std::uint32_t Win9xIdObfuscator() { return 0; }
bool IsWin95IdLayout() { return false; }

} // namespace krl
