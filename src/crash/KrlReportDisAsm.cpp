#include "crash/KrlReportDisAsm.h"

#include "crash/KrlFunctionParser.h"
#include "crash/KrlMapFile.h"
#include "crash/KrlReportTypes.h"
#include "crash/KrlStackTrace.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace krl {

namespace {

// The code of another process: bytes through process_vm_readv, function
// symbols of its files at their load bias, lines from their debug information.
class TRemoteCodeMemory : public TCodeMemory {
public:
    explicit TRemoteCodeMemory(int pid) : fPid(pid), fModules(pid) {}

    bool Read(TAddress addr, void* dest, std::size_t count) const override
    {
        if (count == 0)
            return true;
        iovec local{dest, count};
        iovec remote{reinterpret_cast<void*>(addr), count};
        return process_vm_readv(fPid, &local, 1, &remote, 1, 0) == ssize_t(count);
    }

    bool ModuleRange(TAddress addr, TAddress& low, TAddress& high) const override
    {
        const int i = fModules.ModuleOf(addr);
        if (i < 0)
            return false;
        low = fModules.At(i).low;
        high = fModules.At(i).high;
        return true;
    }

    std::string NameAt(TAddress addr) const override
    {
        for (const TFunctionSymbol& s : Symbols(addr))
            if (s.Start == addr)
                return DemangledName(s.Name);
        return {};
    }

    std::string HookName(TAddress) const override { return {}; }
    bool HasLineHook() const override { return true; }
    int HookLine(TAddress addr) const override
    {
        const int i = fModules.ModuleOf(addr);
        if (i < 0 || !fModules.At(i).mapFile)
            return 0;
        return std::max(fModules.At(i).mapFile->FindLine(addr), 0);
    }

    // The function symbol covering addr; false when none.
    bool FunctionAt(TAddress addr, TFunctionSymbol& symbol) const
    {
        for (const TFunctionSymbol& s : Symbols(addr))
            if (s.Start <= addr && addr < s.Start + std::max<TAddress>(s.Size, 1)) {
                symbol = s;
                symbol.Name = DemangledName(s.Name);
                return true;
            }
        return false;
    }

private:
    // The function symbols of the module holding addr, at their addresses in the process.
    const std::vector<TFunctionSymbol>& Symbols(TAddress addr) const
    {
        static const std::vector<TFunctionSymbol> none;
        const int i = fModules.ModuleOf(addr);
        if (i < 0 || fModules.At(i).path.empty())
            return none;
        return FileSymbols(fModules.At(i).path, fModules.At(i).bias);
    }

    // Read once per file and load address.
    static const std::vector<TFunctionSymbol>& FileSymbols(const std::string& path, TAddress bias)
    {
        static std::mutex lock;
        static std::map<std::pair<std::string, TAddress>, std::vector<TFunctionSymbol>> cache;
        std::lock_guard guard(lock);
        const auto [it, added] = cache.try_emplace({path, bias});
        if (added) {
            it->second = ReadElfFunctionSymbols(path, false);
            for (TFunctionSymbol& s : it->second)
                s.Start += bias;
        }
        return it->second;
    }

    int fPid;
    mutable TRemoteProcessModules fModules;
};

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
