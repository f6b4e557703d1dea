// The 32-bit raise-time snapshot on byte fixtures: a code area with call
// instructions and a stack area holding candidate values.

#include "crash/KrlExceptState.h"
#include "crash/KrlStackSnapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace krl;

namespace {

// Two byte areas: code at 0x401000, stack at 0x12000.
class TFixture : public TCodeMemory {
public:
    TFixture() : code(0x100, 0x90), stack(0x400, 0) {}
    bool Read(TAddress addr, void* dest, std::size_t count) const override
    {
        for (const auto* area : {&code, &stack}) {
            const TAddress base = area == &code ? CodeBase : StackBase;
            if (addr >= base && addr + count <= base + area->size()) {
                std::memcpy(dest, area->data() + (addr - base), count);
                return true;
            }
        }
        return false;
    }
    void PutStack(std::uint32_t slot, std::uint32_t value)
    {
        std::memcpy(stack.data() + (slot - StackBase), &value, 4);
    }
    static constexpr std::uint32_t CodeBase = 0x401000, StackBase = 0x12000;
    std::vector<std::uint8_t> code, stack;
};

TEST(KrlStackSnapshot, CallReturnForms)
{
    // Bytes ending right before the tested return address.
    const struct {
        std::vector<std::uint8_t> bytes;
        bool expected;
    } cases[] = {
        {{0xE8, 1, 2, 3, 4}, true},                     // call rel32
        {{0xFF, 0xD0}, true},                           // call eax
        {{0xFF, 0x55, 0x08}, true},                     // call [ebp+8]
        {{0xFF, 0x14, 0x24, 0x00}, true},               // 4-byte indirect
        {{0xFF, 0x15, 1, 2, 3, 4}, true},               // call [abs32]
        {{0xFF, 0x94, 0x24, 1, 2, 3, 4}, true},         // 7-byte indirect
        {{0x9A, 1, 2, 3, 4, 5, 6}, true},               // far call
        {{0xFF, 0xE0}, false},                          // jmp eax
        {{0xFF, 0x25, 1, 2, 3, 4}, false},              // jmp [abs32]
        {{0xFF, 0x15, 1, 2, 3}, false},                 // no 5-byte form with 0xFF
    };
    for (const auto& c : cases) {
        TFixture mem;
        const std::uint32_t ret = 0x401080;
        std::memcpy(mem.code.data() + (ret - c.bytes.size() - TFixture::CodeBase), c.bytes.data(),
                    c.bytes.size());
        EXPECT_EQ(LooksLikeCallReturn(mem, ret), c.expected) << int(c.bytes.size());
    }
    TFixture mem;
    EXPECT_FALSE(LooksLikeCallReturn(mem, 0x401004)); // the bytes before lie outside
}

std::uint32_t CountOf(const AnsiString& s)
{
    std::uint32_t n = 0;
    std::memcpy(&n, s.data(), 4);
    return n;
}

TEST(KrlStackSnapshot, FormatAndGrowth)
{
    TFixture mem;
    mem.code[0x10] = 0xE8; // call ending at 0x401015
    const std::uint32_t top = TFixture::StackBase + 0x400;
    // No candidates: the 64-item buffer, count 0.
    AnsiString s = SnapshotStack(mem, 0, top, TFixture::StackBase, false, 0);
    EXPECT_EQ(s.size(), 324u);
    EXPECT_EQ(CountOf(s), 0u);
    // 65 candidates: capacity 128.
    for (int i = 0; i < 65; ++i)
        mem.PutStack(top - 4 - 8 * std::uint32_t(i), 0x401015);
    s = SnapshotStack(mem, 0, top, TFixture::StackBase, false, 0);
    EXPECT_EQ(s.size(), 644u);
    EXPECT_EQ(CountOf(s), 65u);
    // A stop value ends the scan at its slot.
    mem.PutStack(top - 4 - 8 * 10 + 4, 0xDEADBEEF);
    s = SnapshotStack(mem, 0, top, TFixture::StackBase, true, 0xDEADBEEF);
    EXPECT_EQ(CountOf(s), 10u);
    // Unreadable range: empty.
    EXPECT_TRUE(SnapshotStack(mem, 0, 0x90000, 0x80000, false, 0).empty());
}

TEST(KrlStackSnapshot, FrameSlotsAreFlaggedAndTheirSavedFramePointerSkipped)
{
    TFixture mem;
    mem.code[0x10] = 0xE8; // return address 0x401015
    const std::uint32_t base = TFixture::StackBase;
    // Frame chain: ebp 0x12100 -> 0x12200 -> 0x12300; return slots at ebp + 4.
    mem.PutStack(0x12100, 0x12200);
    mem.PutStack(0x12104, 0x401015);
    mem.PutStack(0x12200, 0x12300);
    mem.PutStack(0x12204, 0x401015);
    mem.PutStack(0x12300, 0);
    mem.PutStack(0x12304, 0x401015);
    mem.PutStack(0x12180, 0x401015); // a loose candidate
    const auto frames = BuildEbpFrameList(mem, 0x12100, base, base + 0x400);
    EXPECT_EQ(frames, (std::vector<std::uint32_t>{0x12104, 0x12204, 0x12304}));
    const auto items = SnapshotItems(SnapshotStack(mem, 0x12100, base + 0x400, base, false, 0));
    ASSERT_EQ(items.size(), 4u);
    EXPECT_TRUE(items[0].frameSlot);  // 0x12304
    EXPECT_TRUE(items[1].frameSlot);  // 0x12204; 0x12200 skipped
    EXPECT_FALSE(items[2].frameSlot); // 0x12180
    EXPECT_TRUE(items[3].frameSlot);  // 0x12104
    for (const auto& i : items)
        EXPECT_EQ(i.value, 0x401015u);
    EXPECT_TRUE(SnapshotItems(AnsiString("\x05\x00\x00\x00", 4)).empty()); // count beyond the bytes
}

// A function without unwind information: it calls its first argument with its
// second and returns.
asm(R"(
    .pushsection .text
    .globl krl_test_no_unwind_info
    .type krl_test_no_unwind_info, @function
krl_test_no_unwind_info:
    sub $24, %rsp
    mov %rdi, %rax
    mov %rsi, %rdi
    call *%rax
    add $24, %rsp
    ret
    .size krl_test_no_unwind_info, .-krl_test_no_unwind_info
    .popsection
)");
extern "C" void krl_test_no_unwind_info(void (*callback)(void*), void* argument);

__attribute__((noinline)) void CaptureFrames(void* stack)
{
    SnapshotStack(*static_cast<TStackSnapshot*>(stack), 0);
}

__attribute__((noinline)) void CallThroughFrameWithoutUnwindInfo(TStackSnapshot& stack)
{
    krl_test_no_unwind_info(CaptureFrames, &stack);
    asm volatile("" ::: "memory"); // the call stays a call, not a jump
}

// The unwinder stops at the frame without unwind information; the scan of the
// stack above it goes on to the thread's start.
TEST(KrlStackScan, WalkGoesOnThroughAFrameWithoutUnwindInformation)
{
    TStackSnapshot stack;
    CallThroughFrameWithoutUnwindInfo(stack);
    const TProcessCodeMemory code;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < stack.items.size(); ++i) {
        TFunctionSymbol symbol;
        names.push_back(code.FunctionAt(stack.items[i] - 1, symbol) ? symbol.Name : "?");
    }
    std::string all;
    for (const auto& n : names)
        all += n + "\n";
    const auto at = [&](const std::string& part) {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i].find(part) != std::string::npos)
                return int(i);
        return -1;
    };
    const int noInfo = at("krl_test_no_unwind_info");
    const int caller = at("CallThroughFrameWithoutUnwindInfo");
    const int body = at("WalkGoesOnThroughAFrameWithoutUnwindInformation");
    ASSERT_GE(noInfo, 0) << all;
    EXPECT_EQ(caller, noInfo + 1) << all;
    EXPECT_GT(body, caller) << all;
    EXPECT_NE(std::find(names.begin(), names.end(), "main"), names.end()) << all;
}

// A stack deeper than the bound keeps its innermost frames and those nearest
// the thread's start, each part in order.
TEST(KrlStackSnapshot, DeepStackKeepsItsHeadAndItsBottom)
{
    for (const std::size_t depth : {std::size_t(MaxSnapshotItems), std::size_t(MaxSnapshotItems) + 1, std::size_t(25'123)}) {
        TFrameKeeper keeper;
        for (std::size_t i = 0; i < depth; ++i)
            keeper.Add(i);
        const std::vector<std::uintptr_t> kept = keeper.Take();
        ASSERT_EQ(kept.size(), std::min<std::size_t>(depth, MaxSnapshotItems)) << depth;
        const std::size_t head = MaxSnapshotItems - BottomSnapshotItems;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            const std::size_t expected = i < head || depth <= MaxSnapshotItems ? i : depth - (kept.size() - i);
            ASSERT_EQ(kept[i], expected) << "depth " << depth << ", frame " << i;
        }
    }
}

} // namespace
