#pragma once
// Function parser: follows every path of control from a function's entry and
// records its code areas, the data inside its code (case jump tables, on-except
// tables), its calls and jumps out (far calls) and the calls and jumps whose
// target is not known statically. The disassembly text of a function is composed
// from the result (KrlDisAsmText.cpp).

#include "crash/KrlDisAsm.h"

#include <functional>
#include <string>
#include <vector>

namespace krl {

struct TCodeArea {
    TAddress AreaBegin = 0;
    TAddress AreaEnd = 0; // last byte; 0 while not yet walked
    bool CaseBlock = false;
    bool OnExceptBlock = false;
    TAddress CalledFrom = 0;
    TTrackedRegisters Registers{};
};

struct TFarCall {
    bool Call = false;
    TAddress CodeAddr1 = 0;
    TAddress CodeAddr2 = 0;
    TAddress Target = 0;
    bool RelTarget = false;
    TAddress PTarget = 0;
    TAddress PPTarget = 0;
};

struct TUnknownTarget {
    bool Call = false;
    TAddress CodeAddr1 = 0;
    TAddress CodeAddr2 = 0;
};

struct TFunctionCopyInfo {
    bool IsValid = false;
    int BufferLen = 0;
    TAddress LastErrorAddr = 0;
    std::uint32_t LastErrorNo = 0;
    std::string LastErrorStr;
};

struct TFunctionInfo {
    bool IsValid = false;
    TAddress EntryPoint = 0;
    TAddress CodeBegin = 0;
    int CodeLen = 0;
    TAddress LastErrorAddr = 0;
    std::uint32_t LastErrorNo = 0;
    std::string LastErrorStr;
    std::vector<TCodeArea> CodeAreas;
    std::vector<TFarCall> FarCalls;
    std::vector<TUnknownTarget> UnknownTargets;
    bool Interceptable = false;
    TFunctionCopyInfo Copy;
};

constexpr std::uint32_t InvalidCodeError = 0x00770001;
constexpr std::uint32_t InvalidParameterError = 87;

// Run-time routines whose calls the parser understands (0: none), the code it may
// walk and the mode it decodes in.
struct TParseOptions {
    TCpuMode Mode = TCpuMode::x86_32;
    TAddress HandleAnyException = 0;
    TAddress HandleOnException = 0;
    TAddress HandleAutoException = 0;
    TAddress HandleFinally = 0;
    TAddress Halt0 = 0;
    TAddress CxxThrowException = 0;
    TAddress CompanionFrameRoutine = 0;
    // Bounds of the function when known (ELF symbol): areas never reach beyond
    // [BoundBegin, BoundEnd) and targets outside count as far calls. 0: none.
    TAddress BoundBegin = 0;
    TAddress BoundEnd = 0;
};

// Full analysis of the function at entry.
void ParseFunction(const TCodeMemory& mem, TAddress entry, const TParseOptions& options, TFunctionInfo& info);

// Hooks of the text composer (empty until a debug-information reader sets them).
using TNameHook = std::function<std::string(TAddress)>;
using TLineHook = std::function<int(TAddress)>;
struct TDisassemblyHooks {
    TNameHook Name;
    TLineHook Line;
};
TDisassemblyHooks& DisassemblyHooks();

// Analysis plus the commented disassembly text (lines end in CR LF, none after the
// last); empty when the function does not analyse.
std::string DisassembleFunction(const TCodeMemory& mem, TAddress entry, TAddress exceptAddr, TFunctionInfo& info,
                                bool formatted, int limit, const TParseOptions& options = {});

// The areas in ascending address order (indexes into info.CodeAreas).
std::vector<std::size_t> AreasInAddressOrder(const TFunctionInfo& info, bool& complete);

} // namespace krl
