/*
 * Exercises the guarded memory reader. TryReadMemory copies a range only when every byte of it can
 * be read, and it leaves the destination untouched when it refuses; it judges readability either
 * from a snapshot or, given none, by itself. SnapshotReadableRegions and ParseReadableRegions turn
 * maps text into contiguous runs that start at address zero, each marked readable, execute-only or
 * unreadable. LookupRegionAccess answers for a range from those runs, and FreeReadableRegions
 * releases a snapshot. Test pages come from mmap and mprotect, so that a readable page ends
 * exactly where an inaccessible one begins.
 */
#include "crash/KrlMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using namespace krl;

namespace {

// Two pages: the first readable and filled with 0x5A, the second PROT_NONE.
struct TPagePair {
    // Both pages are mapped as one writable block, and then all access is taken from the second,
    // so the end of the first page is a known boundary between readable and inaccessible memory.
    TPagePair()
    {
        size = std::size_t(sysconf(_SC_PAGESIZE));
        void* p = mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // A failed mapping leaves base null, which each test asserts against before use; the
        // destructor then unmaps nothing.
        base = p == MAP_FAILED ? nullptr : static_cast<unsigned char*>(p);
        if (base) {
            std::memset(base, 0x5A, size);
            mprotect(base + size, size, PROT_NONE);
        }
    }
    ~TPagePair()
    {
        if (base)
            munmap(base, 2 * size);
    }
    unsigned char* base = nullptr;
    std::size_t size = 0;
};

} // namespace

TEST(SafeRead, StopsAtAnInaccessiblePage)
{
    TPagePair pages;
    ASSERT_NE(pages.base, nullptr);
    TDATryRead* snapshot = SnapshotReadableRegions();
    ASSERT_NE(snapshot, nullptr);
    const unsigned char* edge = pages.base + pages.size;
    // Every check runs twice, once without a snapshot and once with one, so both ways of judging
    // readability must agree.
    for (const TDATryRead* s : {static_cast<const TDATryRead*>(nullptr), static_cast<const TDATryRead*>(snapshot)}) {
        std::array<unsigned char, 16> dest;
        dest.fill(0xAA);
        // Sixteen bytes from eight before the boundary put the last eight in the PROT_NONE page,
        // so the whole read is refused rather than cut short.
        EXPECT_FALSE(TryReadMemory(edge - 8, dest.data(), 16, s)); // crosses into PROT_NONE
        EXPECT_FALSE(TryReadMemory(edge, dest.data(), 4, s));      // inside PROT_NONE
        for (unsigned char b : dest)
            ASSERT_EQ(b, 0xAA) << "destination changed by a failed read";
        // The eight bytes just before the boundary are readable, and dest[8] keeps its fill, which
        // shows that no byte past the count is written.
        EXPECT_TRUE(TryReadMemory(edge - 8, dest.data(), 8, s));
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(dest[i], 0x5A);
        EXPECT_EQ(dest[8], 0xAA);
    }
    // Eight bytes end exactly at the boundary, while nine reach one byte into the inaccessible
    // page; IsRangeUnreadable draws the same line without a snapshot.
    EXPECT_EQ(LookupRegionAccess(snapshot, std::uintptr_t(edge - 8), 8), trReadable);
    EXPECT_EQ(LookupRegionAccess(snapshot, std::uintptr_t(edge - 8), 9), trUnreadable);
    EXPECT_TRUE(IsRangeUnreadable(edge - 8, 9));
    EXPECT_FALSE(IsRangeUnreadable(edge - 8, 8));
    FreeReadableRegions(snapshot);
}

// A count beyond any mapping is refused before anything is allocated or
// copied; a large readable range is copied whole.
TEST(SafeRead, CountsOfAnySize)
{
    TPagePair pages;
    ASSERT_NE(pages.base, nullptr);
    std::array<unsigned char, 16> dest;
    dest.fill(0xAA);
    // 2^40, SIZE_MAX and SIZE_MAX / 2 + 1 exceed any mapping, and base plus SIZE_MAX wraps around;
    // the page size plus one reaches into the PROT_NONE page. Since dest holds only 16 bytes, any
    // write at all would show.
    for (const std::size_t count : {std::size_t(1) << 40, SIZE_MAX, SIZE_MAX / 2 + 1, pages.size + 1}) {
        EXPECT_FALSE(TryReadMemory(pages.base, dest.data(), count)) << count;
        for (unsigned char b : dest)
            ASSERT_EQ(b, 0xAA) << "destination changed by a failed read of " << count;
    }
    const std::size_t size = 256 * 1024 + 100; // more than one piece
    std::vector<unsigned char> source(size), copy(size, 0);
    for (std::size_t i = 0; i < size; ++i)
        source[i] = static_cast<unsigned char>(i * 7 + i / 4096);
    EXPECT_TRUE(TryReadMemory(source.data(), copy.data(), size));
    EXPECT_EQ(copy, source);
}

// Overlapping source and destination end up as a copy of the source as it
// was, in either direction and over several pieces.
TEST(SafeRead, OverlappingRangesCopyTheOriginalBytes)
{
    struct Case {
        std::size_t from, to, count;
    };
    // Each shift is tried in both directions, over long and short counts, because a copy in the
    // wrong direction overwrites source bytes before it reads them.
    const Case cases[] = {{0, 1000, 200000}, {1000, 0, 200000}, {0, 1, 65537}, {1, 0, 65537}, {0, 1000, 5000}};
    for (const Case& c : cases) {
        std::vector<unsigned char> buf(300000);
        for (std::size_t i = 0; i < buf.size(); ++i)
            buf[i] = static_cast<unsigned char>(i * 7 + i / 251);
        // The expected bytes are saved before the call, since the call overwrites part of its own
        // source.
        const std::vector<unsigned char> before(buf.begin() + std::ptrdiff_t(c.from),
                                                buf.begin() + std::ptrdiff_t(c.from + c.count));
        ASSERT_TRUE(TryReadMemory(buf.data() + c.from, buf.data() + c.to, c.count)) << c.from << "->" << c.to;
        EXPECT_TRUE(std::equal(before.begin(), before.end(), buf.begin() + std::ptrdiff_t(c.to)))
            << c.from << "->" << c.to << " count " << c.count;
    }
}

TEST(SafeRead, ExecuteOnlyCodeIsRead)
{
    const std::size_t size = std::size_t(sysconf(_SC_PAGESIZE));
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(p, MAP_FAILED);
    std::memset(p, 0xC3, size);
    // After mprotect the page can only be executed; the snapshot reports it as execute-only, and
    // TryReadMemory still copies from it with or without a snapshot.
    ASSERT_EQ(mprotect(p, size, PROT_EXEC), 0);
    TDATryRead* snapshot = SnapshotReadableRegions();
    EXPECT_EQ(LookupRegionAccess(snapshot, std::uintptr_t(p), 4), trExecuteOnly);
    std::array<unsigned char, 4> dest{};
    EXPECT_TRUE(TryReadMemory(p, dest.data(), dest.size(), snapshot));
    EXPECT_EQ(dest[3], 0xC3);
    dest.fill(0);
    EXPECT_TRUE(TryReadMemory(p, dest.data(), dest.size()));
    EXPECT_EQ(dest[0], 0xC3);
    FreeReadableRegions(snapshot);
    munmap(p, size);
}

TEST(SafeRead, SnapshotCoversTheAddressSpace)
{
    TDATryRead* snapshot = SnapshotReadableRegions();
    ASSERT_NE(snapshot, nullptr);
    ASSERT_GT(snapshot->size(), 3u);
    // The first run begins at zero and each run begins where the one before it ended, so every
    // address lies in exactly one run; neighbours never share flags.
    EXPECT_EQ(snapshot->front().areaBegin, 0u);
    for (std::size_t i = 0; i < snapshot->size(); ++i) {
        const TTryRead& run = (*snapshot)[i];
        ASSERT_LT(run.areaBegin, run.areaEnd);
        if (i > 0) {
            EXPECT_EQ(run.areaBegin, (*snapshot)[i - 1].areaEnd);
            EXPECT_NE(run.flags, (*snapshot)[i - 1].flags);
        }
        // Every run is found, at both of its ends.
        EXPECT_EQ(LookupRegionAccess(snapshot, run.areaBegin, 1), run.flags) << i;
        EXPECT_EQ(LookupRegionAccess(snapshot, run.areaEnd - 1, 1), run.flags) << i;
    }
    // Our own stack and code are readable.
    int local = 7;
    EXPECT_EQ(LookupRegionAccess(snapshot, std::uintptr_t(&local), sizeof local), trReadable);
    FreeReadableRegions(snapshot);
}

TEST(SafeRead, LookupFindsEveryRunOfAnyCount)
{
    // Snapshots of 1 to 40 mapped regions with gaps between them: every run is found.
    for (int count = 1; count <= 40; ++count) {
        std::string maps;
        for (int i = 0; i < count; ++i) {
            char line[96];
            // Region i starts at 0x10000 * (2i + 1) and spans 0x8000 bytes, so a gap lies before
            // each one. For a count of 2, the runs are 0–0x10000 unreadable, 0x10000–0x18000
            // mapped, 0x18000–0x30000 unreadable and 0x30000–0x38000 mapped, which makes 2 * count
            // runs.
            const unsigned long begin = 0x10000ul * (2 * i + 1);
            std::snprintf(line, sizeof line, "%lx-%lx %s 00000000 00:00 0\n", begin, begin + 0x8000ul,
                          i % 3 == 0 ? "r-xp" : i % 3 == 1 ? "--xp" : "rw-p");
            maps += line;
        }
        const TDATryRead runs = ParseReadableRegions(maps);
        ASSERT_EQ(runs.size(), std::size_t(2 * count)) << count;
        for (const TTryRead& run : runs) {
            EXPECT_EQ(LookupRegionAccess(&runs, run.areaBegin, 1), run.flags) << count;
            EXPECT_EQ(LookupRegionAccess(&runs, run.areaBegin, run.areaEnd - run.areaBegin), run.flags);
        }
        // No run follows the last mapping, yet an address past it is still reported unreadable.
        EXPECT_EQ(LookupRegionAccess(&runs, runs.back().areaEnd, 1), trUnreadable);
    }
}

TEST(SafeRead, MapsTextToRuns)
{
    const char* maps =
        "00400000-00401000 r--p 00000000 08:01 12 /usr/bin/x\n"
        "00401000-00402000 r-xp 00001000 08:01 12 /usr/bin/x\n"
        "00402000-00403000 ---p 00000000 00:00 0\n"
        "00405000-00406000 --xp 00000000 00:00 0\n"
        "garbage line\n"
        "7ffd0000-7ffd1000 rw-p 00000000 00:00 0 [stack]\n";
    // r--p and r-xp lie side by side and merge into one readable run. The ---p region and the gap
    // after it form one unreadable run, and the line that cannot be parsed is skipped.
    const TDATryRead runs = ParseReadableRegions(maps);
    const TTryRead expected[] = {
        {0x0, 0x400000, trUnreadable}, {0x400000, 0x402000, trReadable},
        {0x402000, 0x405000, trUnreadable}, {0x405000, 0x406000, trExecuteOnly},
        {0x406000, 0x7ffd0000, trUnreadable}, {0x7ffd0000, 0x7ffd1000, trReadable}};
    ASSERT_EQ(runs.size(), std::size(expected));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].areaBegin, expected[i].areaBegin) << i;
        EXPECT_EQ(runs[i].areaEnd, expected[i].areaEnd) << i;
        EXPECT_EQ(runs[i].flags, expected[i].flags) << i;
    }
    // Both of these give their empty answers on this platform.
    EXPECT_EQ(Win9xIdObfuscator(), 0u);
    EXPECT_FALSE(IsWin95IdLayout());
}
