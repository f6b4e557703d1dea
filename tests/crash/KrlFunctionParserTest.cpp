// The function parser on hand-assembled 32-bit functions at made-up addresses.

#include "crash/KrlFunctionParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace krl;

namespace {

constexpr TAddress kBase = 0x401000;

// cmp eax, 7; ja case0; jmp [eax*4+table]; table of 8 entries; 8 cases "inc eax; ret".
std::vector<std::uint8_t> SwitchFunction()
{
    std::vector<std::uint8_t> b = {0x83, 0xF8, 0x07, 0x77, 0x27, 0xFF, 0x24, 0x85, 0x0C, 0x10, 0x40, 0x00};
    for (int k = 0; k < 8; ++k) {
        const std::uint32_t entry = std::uint32_t(kBase + 0x2C + 2 * k);
        for (int i = 0; i < 4; ++i)
            b.push_back(std::uint8_t(entry >> (8 * i)));
    }
    for (int k = 0; k < 8; ++k) {
        b.push_back(0x40);
        b.push_back(0xC3);
    }
    return b;
}

TFunctionInfo Parse(const std::vector<std::uint8_t>& bytes, const TParseOptions& options = {})
{
    TBufferCodeMemory mem(kBase, bytes);
    TFunctionInfo info;
    ParseFunction(mem, kBase, options, info);
    return info;
}

const TCodeArea* AreaAt(const TFunctionInfo& info, TAddress start)
{
    for (const TCodeArea& a : info.CodeAreas)
        if (a.AreaBegin == start)
            return &a;
    return nullptr;
}

TEST(FunctionParser, SwitchThroughJumpTable)
{
    const TFunctionInfo info = Parse(SwitchFunction());
    ASSERT_TRUE(info.IsValid) << info.LastErrorStr;
    const auto blocks = std::count_if(info.CodeAreas.begin(), info.CodeAreas.end(),
                                      [](const TCodeArea& a) { return a.CaseBlock; });
    EXPECT_EQ(blocks, 1);
    const TCodeArea* table = AreaAt(info, kBase + 0x0C);
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->CaseBlock);
    EXPECT_EQ(table->AreaEnd - table->AreaBegin + 1, 32u);
    for (int k = 0; k < 8; ++k) {
        const TCodeArea* c = AreaAt(info, kBase + 0x2C + 2 * TAddress(k));
        ASSERT_NE(c, nullptr) << k;
        EXPECT_EQ(c->AreaEnd, c->AreaBegin + 1) << k;
        EXPECT_EQ(c->CalledFrom, kBase + 5) << k;
    }
    EXPECT_EQ(info.CodeAreas.size(), 10u); // entry, table, 8 cases
    EXPECT_EQ(info.CodeBegin, kBase);
    EXPECT_EQ(info.CodeLen, 0x3C);
    EXPECT_TRUE(info.UnknownTargets.empty());
}

TEST(FunctionParser, CallOrJumpToNextInstructionIsNoFarCall)
{
    // call next; pop eax; ret -- and jumps to the next instruction (unoptimized
    // code has them): the code goes on after them.
    const struct {
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {{0xE8, 0, 0, 0, 0, 0x58, 0xC3}},
        {{0xE9, 0, 0, 0, 0, 0x40, 0xC3}},
        {{0x40, 0xEB, 0x00, 0x40, 0x90, 0xC3}},
    };
    for (const auto& c : cases) {
        const TFunctionInfo info = Parse(c.bytes);
        ASSERT_TRUE(info.IsValid);
        EXPECT_TRUE(info.FarCalls.empty());
        EXPECT_TRUE(info.UnknownTargets.empty());
        EXPECT_EQ(info.CodeLen, int(c.bytes.size()));
    }
}

TEST(FunctionParser, CallsAndJumpsOut)
{
    // call 0x402000 (outside the module); ret
    const TFunctionInfo out = Parse({0xE8, 0xFB, 0x0F, 0x00, 0x00, 0xC3});
    ASSERT_TRUE(out.IsValid);
    ASSERT_EQ(out.FarCalls.size(), 1u);
    EXPECT_TRUE(out.FarCalls[0].Call);
    EXPECT_EQ(out.FarCalls[0].CodeAddr1, kBase);
    EXPECT_EQ(out.FarCalls[0].CodeAddr2, kBase + 5);
    EXPECT_EQ(out.FarCalls[0].Target, 0x402000u);
    EXPECT_EQ(out.FarCalls[0].PTarget, kBase + 1);

    // call f; jmp f; int3; f: xor eax, eax; ret -- f's code joins the areas, the call stays a far call.
    const TFunctionInfo tail = Parse({0xE8, 0x06, 0, 0, 0, 0xE9, 0x01, 0, 0, 0, 0xCC, 0x33, 0xC0, 0xC3});
    ASSERT_TRUE(tail.IsValid);
    ASSERT_EQ(tail.FarCalls.size(), 1u);
    EXPECT_EQ(tail.FarCalls[0].Target, kBase + 0x0B);
    EXPECT_NE(AreaAt(tail, kBase + 0x0B), nullptr);
    EXPECT_EQ(AreaAt(tail, kBase + 0x0A), nullptr) << "the padding is no code";
}

TEST(FunctionParser, ExceptionFrameAndExceptBlock)
{
    TParseOptions options;
    options.HandleAnyException = 0x402000;
    // xor eax,eax; push ebp; push handler; push fs:[eax]; mov fs:[eax],esp; ret;
    // handler: jmp HandleAnyException; except block: xor eax,eax; ret
    const TFunctionInfo info = Parse({0x33, 0xC0, 0x55, 0x68, 0x0F, 0x10, 0x40, 0x00, 0x64, 0xFF, 0x30, 0x64, 0x89,
                                      0x20, 0xC3, 0xE9, 0xEC, 0x0F, 0x00, 0x00, 0x33, 0xC0, 0xC3},
                                     options);
    ASSERT_TRUE(info.IsValid);
    EXPECT_NE(AreaAt(info, kBase + 0x0F), nullptr) << "the frame's handler";
    EXPECT_NE(AreaAt(info, kBase + 0x14), nullptr) << "the except block";
    EXPECT_EQ(info.CodeLen, 0x17);
}

TEST(FunctionParser, CallThroughAnImportThunkNamesTheRoutine)
{
    // call thunk; ret; thunk: jmp [slot]; slot: 0x402000
    std::vector<std::uint8_t> bytes = {0xE8, 0x0B, 0, 0, 0, 0xC3};
    bytes.resize(0x10, 0xCC);
    const std::vector<std::uint8_t> thunk = {0xFF, 0x25, 0x20, 0x10, 0x40, 0x00};
    bytes.insert(bytes.end(), thunk.begin(), thunk.end());
    bytes.resize(0x20, 0xCC);
    const std::vector<std::uint8_t> slot = {0x00, 0x20, 0x40, 0x00};
    bytes.insert(bytes.end(), slot.begin(), slot.end());
    for (const bool named : {true, false}) {
        TBufferCodeMemory mem(kBase, bytes);
        if (named)
            mem.AddName(0x402000, "Helper");
        TFunctionInfo info;
        ParseFunction(mem, kBase, {}, info);
        ASSERT_TRUE(info.IsValid);
        ASSERT_EQ(info.FarCalls.size(), 1u);
        EXPECT_EQ(info.FarCalls[0].Target, named ? 0x402000u : kBase + 0x10) << named;
    }
}

TEST(FunctionParser, FinallyBlockReachesTheCodeAfterIt)
{
    // xor eax,eax; push ebp; push handler; push fs:[eax]; mov fs:[eax],esp; xor eax,eax;
    // pop edx; pop ecx; pop ecx; mov fs:[eax],edx; push after;
    // J: inc eax; ret;  handler: jmp HandleFinally; jmp J;  after: xor eax,eax; ret
    const std::vector<std::uint8_t> bytes = {
        0x33, 0xC0, 0x55, 0x68, 0x1D, 0x10, 0x40, 0x00, 0x64, 0xFF, 0x30, 0x64, 0x89, 0x20, 0x33, 0xC0,
        0x5A, 0x59, 0x59, 0x64, 0x89, 0x10, 0x68, 0x24, 0x10, 0x40, 0x00, 0x40, 0xC3, 0xE9, 0xDE, 0x0F,
        0x00, 0x00, 0xEB, 0xF7, 0x33, 0xC0, 0xC3};
    TParseOptions options;
    options.HandleFinally = 0x402000;
    const TFunctionInfo info = Parse(bytes, options);
    ASSERT_TRUE(info.IsValid);
    EXPECT_NE(AreaAt(info, kBase + 0x1B), nullptr) << "the finally code";
    EXPECT_NE(AreaAt(info, kBase + 0x22), nullptr) << "the jump back after the handler";
    EXPECT_NE(AreaAt(info, kBase + 0x24), nullptr) << "the code after the finally block";
    EXPECT_EQ(info.CodeLen, int(bytes.size()));
    // Without the routine the handler's jump is an ordinary call out.
    EXPECT_EQ(AreaAt(Parse(bytes), kBase + 0x24), nullptr);
}

TEST(FunctionParser, GapBeforeTheEndIsTriedAfterAnUnknownJump)
{
    // test eax,eax; jz L; jmp ecx; <gap byte>; L: xor eax,eax; ret
    const struct {
        std::vector<std::uint8_t> bytes;
        bool gapIsCode;
    } cases[] = {
        // inc eax in the gap: walked as code
        {{0x85, 0xC0, 0x74, 0x03, 0xFF, 0xE1, 0x40, 0x33, 0xC0, 0xC3}, true},
        // 0F 33 would reach into L: the gap is dropped and the analysis stays valid
        {{0x85, 0xC0, 0x74, 0x03, 0xFF, 0xE1, 0x0F, 0x33, 0xC0, 0xC3}, false},
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t>& bytes = c.bytes;
        const TFunctionInfo info = Parse(bytes);
        ASSERT_TRUE(info.IsValid) << c.gapIsCode;
        EXPECT_EQ(AreaAt(info, kBase + 6) != nullptr, c.gapIsCode);
        EXPECT_EQ(info.CodeLen, 10);
        ASSERT_EQ(info.UnknownTargets.size(), 1u);
        EXPECT_FALSE(info.UnknownTargets[0].Call);
    }
}

struct TInterceptCase {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    bool Interceptable;
};

class FunctionParserIntercept : public ::testing::TestWithParam<TInterceptCase> {};

TEST_P(FunctionParserIntercept, FirstFiveBytes)
{
    const TFunctionInfo info = Parse(GetParam().Bytes);
    ASSERT_TRUE(info.IsValid);
    EXPECT_EQ(info.Interceptable, GetParam().Interceptable);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FunctionParserIntercept,
    ::testing::Values(TInterceptCase{"Straight", {0x55, 0x8B, 0xEC, 0x90, 0x90, 0x90, 0xC3}, true},
                      TInterceptCase{"TooShort", {0x33, 0xC0, 0xC3}, false},
                      // dec ecx; jnz entry
                      TInterceptCase{"LoopToEntry", {0x49, 0x75, 0xFD, 0x90, 0x90, 0x90, 0x90, 0xC3}, false},
                      // nop; nop; dec ecx; jnz entry+2
                      TInterceptCase{"LoopIntoFirstBytes", {0x90, 0x90, 0x49, 0x75, 0xFD, 0x90, 0x90, 0xC3}, false},
                      // jz +5 can be widened; jecxz +5 cannot
                      TInterceptCase{"WidenableJump", {0x74, 0x05, 0x90, 0x90, 0x90, 0x90, 0x90, 0xC3}, true},
                      TInterceptCase{"JecxzAtEntry", {0xE3, 0x05, 0x90, 0x90, 0x90, 0x90, 0x90, 0xC3}, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(FunctionParser, Failures)
{
    const TFunctionInfo invalid = Parse({0x90, 0x0F, 0x04, 0xC3});
    EXPECT_FALSE(invalid.IsValid);
    EXPECT_EQ(invalid.LastErrorNo, InvalidCodeError);
    EXPECT_EQ(invalid.LastErrorStr, "Invalid code!");
    EXPECT_EQ(invalid.LastErrorAddr, kBase + 3);

    TBufferCodeMemory mem(kBase, {0xC3});
    TFunctionInfo unreadable;
    ParseFunction(mem, 0x500000, {}, unreadable);
    EXPECT_FALSE(unreadable.IsValid);
    EXPECT_EQ(unreadable.LastErrorNo, InvalidParameterError);
    EXPECT_EQ(unreadable.LastErrorAddr, 0x500000u);
}

} // namespace
