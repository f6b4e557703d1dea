// 64-bit disassembly of functions of this test program, read from its own memory
// with bounds and names from its ELF symbol table.

#include "crash/KrlFunctionParser.h"
#include "crash/KrlReportDisAsm.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace krltest {

// noinline keeps both probes as separate functions, so the caller holds two real calls to the
// callee for the disassembler to find.
__attribute__((noinline)) int ProbeCallee(int x)
{
    asm volatile("");
    return x * 3 + 1;
}

__attribute__((noinline)) int ProbeCaller(int x)
{
    asm volatile("");
    return ProbeCallee(x) + ProbeCallee(x + 1) * 2;
}

} // namespace krltest

namespace {

using namespace krl;

TEST(LiveDisAsm, ReadsOwnMemoryWithoutFaulting)
{
    const TProcessCodeMemory mem;
    std::uint8_t b = 0;
    EXPECT_TRUE(mem.Read(reinterpret_cast<TAddress>(&krltest::ProbeCaller), &b, 1));
    // Reading an unmapped address returns false instead of faulting.
    EXPECT_FALSE(mem.Read(8, &b, 1)) << "the zero page is never mapped";
}

TEST(LiveDisAsm, CallsAreNamedBySymbol)
{
    const TProcessCodeMemory mem;
    const TAddress caller = reinterpret_cast<TAddress>(&krltest::ProbeCaller);
    const TAddress callee = reinterpret_cast<TAddress>(&krltest::ProbeCallee);
    TFunctionSymbol symbol;
    // An address one byte inside ProbeCaller must resolve to its symbol, with Start at the
    // function's first byte and a demangled name.
    ASSERT_TRUE(mem.FunctionAt(caller + 1, symbol)) << "no symbol table in the test program";
    EXPECT_EQ(symbol.Start, caller);
    EXPECT_EQ(symbol.Name, "krltest::ProbeCaller(int)");

    TParseOptions options;
    options.Mode = TCpuMode::x86_64;
    // Bounding the parse to the symbol's extent keeps it inside ProbeCaller; the last check
    // confirms the decoded code ends within that bound.
    options.BoundBegin = symbol.Start;
    options.BoundEnd = symbol.Start + symbol.Size;
    TFunctionInfo info;
    const std::string text = DisassembleFunction(mem, caller, caller, info, false, 0, options);
    ASSERT_TRUE(info.IsValid) << info.LastErrorStr << " at " << std::hex << info.LastErrorAddr;
    EXPECT_NE(text.find("public krltest::ProbeCaller(int):"), std::string::npos) << text;
    EXPECT_NE(text.find("; krltest::ProbeCallee(int)"), std::string::npos) << text;
    int calls = 0;
    for (const TFarCall& f : info.FarCalls)
        calls += f.Call && f.Target == callee;
    EXPECT_EQ(calls, 2) << text;
    EXPECT_LE(info.CodeBegin + TAddress(info.CodeLen), options.BoundEnd);
}

// Code the process may execute but not read (mapped execute-only) is read
// through /proc/self/mem, and disassembled as the report does.
TEST(LiveDisAsm, ExecuteOnlyCodeIsDisassembled)
{
    const std::size_t size = std::size_t(sysconf(_SC_PAGESIZE));
    void* page = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    // push rbp; mov rbp, rsp; mov eax, 42; pop rbp; ret
    const std::uint8_t code[] = {0x55, 0x48, 0x89, 0xe5, 0xb8, 0x2a, 0x00, 0x00, 0x00, 0x5d, 0xc3};
    std::memcpy(page, code, sizeof code);
    // After this the page is executable but not readable, so Read must still return the copied
    // bytes unchanged.
    ASSERT_EQ(mprotect(page, size, PROT_EXEC), 0);
    const auto entry = reinterpret_cast<TAddress>(page);
    const TProcessCodeMemory mem;
    std::uint8_t read[sizeof code] = {};
    ASSERT_TRUE(mem.Read(entry, read, sizeof read));
    EXPECT_EQ(std::memcmp(read, code, sizeof code), 0);
    // Disassembles from the page start with an address four bytes into the copied code; the text
    // must reach the final ret.
    const std::string text = WideStrToUtf8(ReportDisassembly(entry, entry + 4, 0, false, 0));
    EXPECT_NE(text.find("ret"), std::string::npos) << text;
    munmap(page, size);
}

} // namespace
