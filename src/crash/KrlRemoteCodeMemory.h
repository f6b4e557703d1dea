#pragma once
// The code of another process: bytes through process_vm_readv, function
// symbols of its files at their load bias, lines from their debug information.

#include "crash/KrlCodeMemory.h"
#include "crash/KrlStackTrace.h"

namespace krl {

class TRemoteCodeMemory : public TCodeMemory {
public:
    explicit TRemoteCodeMemory(int pid);

    bool Read(TAddress addr, void* dest, std::size_t count) const override;
    bool ModuleRange(TAddress addr, TAddress& low, TAddress& high) const override;
    std::string NameAt(TAddress addr) const override;
    std::string HookName(TAddress) const override { return {}; }
    bool HasLineHook() const override { return true; }
    int HookLine(TAddress addr) const override;

    // The function symbol covering addr; false when none.
    bool FunctionAt(TAddress addr, TFunctionSymbol& symbol) const;

private:
    // The function symbols of the module holding addr, at their addresses in the process.
    const std::vector<TFunctionSymbol>& Symbols(TAddress addr) const;

    int fPid;
    mutable TRemoteProcessModules fModules;
};

} // namespace krl
