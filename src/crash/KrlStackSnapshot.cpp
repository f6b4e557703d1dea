/*
 * Records which 32-bit stack slots may hold return addresses, and reads that record back.
 * SnapshotStack first checks that both ends of the range can be read. It then takes the ascending
 * return slots of the frame-pointer chain from BuildEbpFrameList and walks the slots from the top
 * down, keeping each value that LooksLikeCallReturn accepts and flagging those that sit on the
 * chain. SnapshotItems decodes the byte string it returns.
 */
#include "crash/KrlStackSnapshot.h"

#include <cstring>

namespace krl {

namespace {

bool ReadWord(const TCodeMemory& mem, std::uint32_t addr, std::uint32_t& value)
{
    std::uint8_t b[4];
    if (!mem.Read(addr, b, 4))
        return false;
    // Little-endian: bytes 78 56 34 12 give 0x12345678.
    value = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
        std::uint32_t(b[3]) << 24;
    return true;
}

void PutWord(AnsiString& s, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + std::size_t(i)] = char(std::uint8_t(v >> (8 * i)));
}

} // namespace

bool LooksLikeCallReturn(const TCodeMemory& mem, std::uint32_t v)
{
    // Below 8, the read start v - 8 would wrap.
    if (v < 8)
        return false;
    std::uint8_t bytes[8];
    if (!mem.Read(v - 8, bytes, 8))
        return false;
    const auto b = [&](int k) { return bytes[8 - k]; }; // the byte at v - k
    // An FF byte whose ModRM reg field is 2 or 3 is an indirect call.
    const auto indirect = [&](int k) { return b(k) == 0xFF && (b(k - 1) & 0x30) == 0x10; };
    return b(5) == 0xE8 || indirect(2) || indirect(3) || indirect(4) || indirect(6) ||
        indirect(7) || b(7) == 0x9A;
}

std::vector<std::uint32_t> BuildEbpFrameList(const TCodeMemory& mem, std::uint32_t ebp,
                                             std::uint32_t stackBottom, std::uint32_t stackTop)
{
    std::vector<std::uint32_t> frames;
    frames.reserve(64);
    if (stackBottom < ebp + 4 && ebp + 4 < stackTop)
        frames.push_back(ebp + 4);
    std::uint32_t next = 0;
    // Each link must point higher, so the walk always ends and the list stays ascending: an ebp of
    // 0x1000 holding 0x1100 gives slots 0x1004, then 0x1104.
    while (ebp < stackTop - 4 && ReadWord(mem, ebp, next) && next > ebp) {
        ebp = next;
        if (ebp + 4 > stackBottom)
            frames.push_back(ebp + 4);
    }
    return frames;
}

AnsiString SnapshotStack(const TCodeMemory& mem, std::uint32_t ebp, std::uint32_t stackTop,
                         std::uint32_t stackBottom, bool hasStop, std::uint32_t stopValue)
{
    std::uint8_t probe;
    if (stackTop <= stackBottom || !mem.Read(stackBottom, &probe, 1) ||
        !mem.Read(stackTop - 1, &probe, 1))
        return {};
    std::size_t capacity = 64;
    AnsiString buffer(4 + 5 * capacity, '\0');
    std::uint32_t count = 0;
    const auto frames = BuildEbpFrameList(mem, ebp, stackBottom, stackTop);
    // Slots descend while frames ascend, so the cursor only ever moves down; a hit means this slot
    // is the return slot of a chain frame.
    int cursor = int(frames.size()) - 1;
    // The test slot < stackTop also ends the loop if slot -= 4 wraps below zero.
    for (std::uint32_t slot = stackTop - 4; slot >= stackBottom && slot < stackTop; slot -= 4) {
        std::uint32_t v = 0;
        if (!ReadWord(mem, slot, v))
            return {};
        if (hasStop && v == stopValue)
            break;
        if (v > 7 && LooksLikeCallReturn(mem, v)) {
            while (cursor >= 0 && frames[std::size_t(cursor)] > slot)
                --cursor;
            const bool frameSlot = cursor >= 0 && frames[std::size_t(cursor)] == slot;
            if (count == capacity) {
                capacity *= 2;
                // The string is never trimmed; SnapshotItems reads only count items.
                buffer.resize(4 + 5 * capacity, '\0');
            }
            buffer[4 + 5 * count] = frameSlot ? 1 : 0;
            PutWord(buffer, 4 + 5 * count + 1, v);
            ++count;
            if (frameSlot)
                slot -= 4; // the saved frame pointer below it
        }
        if (slot < stackBottom + 4)
            break;
    }
    PutWord(buffer, 0, count);
    return buffer;
}

std::vector<TSnapshotItem> SnapshotItems(const AnsiString& snapshot)
{
    if (snapshot.size() < 4)
        return {};
    std::uint32_t n = 0;
    std::memcpy(&n, snapshot.data(), 4);
    // A count that needs more bytes than are present is rejected: 14 bytes hold at most 2 items.
    if (n > (snapshot.size() - 4) / 5)
        return {};
    std::vector<TSnapshotItem> items(n);
    for (std::uint32_t k = 0; k < n; ++k) {
        items[k].frameSlot = snapshot[4 + 5 * k] != 0;
        std::memcpy(&items[k].value, snapshot.data() + 4 + 5 * k + 1, 4);
    }
    return items;
}

} // namespace krl
