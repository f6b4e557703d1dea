#pragma once
// The cheap raise-time form of a 32-bit stack: every slot whose value could be
// a return address, as a byte string (a 32-bit count, then per item a flag
// byte, 1 for the return slot of a frame-pointer frame, and the value).

#include "crash/KrlCodeMemory.h"
#include "crash/KrlStrings.h"

#include <cstdint>
#include <vector>

namespace krl {

// The bytes before v end in a call instruction (relative, indirect or far).
bool LooksLikeCallReturn(const TCodeMemory& mem, std::uint32_t v);

// Ascending return-address slots of the frame-pointer chain starting at ebp.
std::vector<std::uint32_t> BuildEbpFrameList(const TCodeMemory& mem, std::uint32_t ebp,
                                             std::uint32_t stackBottom, std::uint32_t stackTop);

// Scans stackTop - 4 down to stackBottom (ending at a slot holding stopValue
// when hasStop); empty when the range is unreadable.
AnsiString SnapshotStack(const TCodeMemory& mem, std::uint32_t ebp, std::uint32_t stackTop,
                         std::uint32_t stackBottom, bool hasStop, std::uint32_t stopValue);

struct TSnapshotItem {
    bool frameSlot = false;
    std::uint32_t value = 0;
};
// The items of a snapshot string; empty for a malformed one.
std::vector<TSnapshotItem> SnapshotItems(const AnsiString& snapshot);

} // namespace krl
