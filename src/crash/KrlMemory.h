#pragma once
// Memory reads that never fault: a snapshot of the address space (from
// /proc/self/maps) tells readable, execute-only and unreadable runs apart, and
// the bytes are copied with process_vm_readv on our own pid, which fails
// instead of faulting.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace krl {

enum : std::uint8_t { trUnreadable = 0, trExecuteOnly = 1, trReadable = 2 };

struct TTryRead {
    std::uintptr_t areaBegin = 0;
    std::uintptr_t areaEnd = 0; // exclusive
    std::uint8_t flags = trUnreadable;
};

// Runs in ascending order from address 0 without gaps; neighbours differ in flags.
using TDATryRead = std::vector<TTryRead>;

// The runs described by a text in the form of /proc/<pid>/maps.
TDATryRead ParseReadableRegions(std::string_view mapsText);
// A snapshot of this process; null when the maps cannot be read.
TDATryRead* SnapshotReadableRegions();
void FreeReadableRegions(TDATryRead* snapshot);
// The flags of the run holding [address, address + size); 0 when the range
// crosses a run boundary or lies beyond the last run.
std::uint8_t LookupRegionAccess(const TDATryRead* snapshot, std::uintptr_t address,
                                std::size_t size);
// Copies count bytes from src to dest; false (dest untouched) when any byte is
// unreadable. Without a snapshot the address space is asked directly (for a
// large count before anything is copied; only memory unmapped while it is
// read can then leave a part of dest written).
bool TryReadMemory(const void* src, void* dest, std::size_t count,
                   const TDATryRead* snapshot = nullptr);
inline bool TryReadMemory(std::uintptr_t src, void* dest, std::size_t count,
                          const TDATryRead* snapshot = nullptr)
{
    return TryReadMemory(reinterpret_cast<const void*>(src), dest, count, snapshot);
}
// True unless the whole range is readable now.
bool IsRangeUnreadable(const void* address, std::size_t size);

// Scrambled ids exist only on the old Windows family: always 0 and false here.
std::uint32_t Win9xIdObfuscator();
bool IsWin95IdLayout();

} // namespace krl
