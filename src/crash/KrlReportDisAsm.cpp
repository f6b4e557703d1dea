#include "crash/KrlReportDisAsm.h"

#include "crash/KrlFunctionParser.h"
#include "crash/KrlRemoteCodeMemory.h"
#include "crash/KrlReportTypes.h"

#include <unistd.h>

#include <string>

namespace krl {

namespace {

template <class TMemory>
WideString Disassemble(const TMemory& mem, std::uintptr_t entry, std::uintptr_t address, bool formatted,
                       int limit)
{
    TParseOptions options;
    options.Mode = TCpuMode::x86_64;
    TFunctionSymbol symbol;
    if (mem.FunctionAt(entry, symbol) && symbol.Size > 0) {
        options.BoundBegin = symbol.Start;
        options.BoundEnd = symbol.Start + symbol.Size;
    }
    TFunctionInfo info;
    const std::string text = DisassembleFunction(mem, entry, address, info, formatted, limit, options);
    return info.IsValid ? Utf8ToWideStr(text) : WideString();
}

} // namespace

WideString ReportDisassembly(std::uintptr_t entry, std::uintptr_t address, int pid, bool formatted,
                             int limit)
{
    if (entry == 0)
        return {};
    if (pid == 0 || pid == int(getpid())) {
        const TProcessCodeMemory mem;
        return Disassemble(mem, entry, address, formatted, limit);
    }
    const TRemoteCodeMemory mem(pid);
    return Disassemble(mem, entry, address, formatted, limit);
}

void InstallReportDisassembler()
{
    ReportServices().disassemble = ReportDisassembly;
}

} // namespace krl
