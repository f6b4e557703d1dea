/*
 * Reads another process's memory and answers symbol questions about it. Each query first finds the
 * module holding the address through fModules. It then uses that module's ELF function symbols,
 * moved to the module's load bias. Symbol lists are cached process-wide per path and bias, so all
 * instances and threads share one read per file. Line numbers come from the module's map file when
 * it has one.
 */
#include "crash/KrlRemoteCodeMemory.h"

#include "crash/KrlMapFile.h"

#include <sys/uio.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace krl {

namespace {

// Read once per file and load address.
const std::vector<TFunctionSymbol>& FileSymbols(const std::string& path, TAddress bias)
{
    static std::mutex lock;
    // Entries are never erased and std::map nodes do not move, so the returned reference stays
    // valid after the lock is released.
    static std::map<std::pair<std::string, TAddress>, std::vector<TFunctionSymbol>> cache;
    std::lock_guard guard(lock);
    const auto [it, added] = cache.try_emplace({path, bias});
    if (added) {
        // An empty result is cached as well and never read again.
        it->second = ReadElfFunctionSymbols(path, false);
        for (TFunctionSymbol& s : it->second)
            s.Start += bias;
    }
    return it->second;
}

} // namespace

TRemoteCodeMemory::TRemoteCodeMemory(int pid) : fPid(pid), fModules(pid) {}

bool TRemoteCodeMemory::Read(TAddress addr, void* dest, std::size_t count) const
{
    if (count == 0)
        return true;
    iovec local{dest, count};
    iovec remote{reinterpret_cast<void*>(addr), count};
    // A partial read counts as a failure.
    return process_vm_readv(fPid, &local, 1, &remote, 1, 0) == ssize_t(count);
}

bool TRemoteCodeMemory::ModuleRange(TAddress addr, TAddress& low, TAddress& high) const
{
    const int i = fModules.ModuleOf(addr);
    if (i < 0)
        return false;
    low = fModules.At(i).low;
    high = fModules.At(i).high;
    return true;
}

std::string TRemoteCodeMemory::NameAt(TAddress addr) const
{
    for (const TFunctionSymbol& s : Symbols(addr))
        if (s.Start == addr)
            return DemangledName(s.Name);
    return {};
}

int TRemoteCodeMemory::HookLine(TAddress addr) const
{
    const int i = fModules.ModuleOf(addr);
    if (i < 0 || !fModules.At(i).mapFile)
        return 0;
    // A negative line from FindLine becomes 0, the same as having no map file.
    return std::max(fModules.At(i).mapFile->FindLine(addr), 0);
}

bool TRemoteCodeMemory::FunctionAt(TAddress addr, TFunctionSymbol& symbol) const
{
    for (const TFunctionSymbol& s : Symbols(addr))
        if (s.Start <= addr && addr < s.Start + std::max<TAddress>(s.Size, 1)) {
            symbol = s;
            symbol.Name = DemangledName(s.Name);
            return true;
        }
    return false;
}

const std::vector<TFunctionSymbol>& TRemoteCodeMemory::Symbols(TAddress addr) const
{
    static const std::vector<TFunctionSymbol> none;
    const int i = fModules.ModuleOf(addr);
    // A module without a path gets the shared empty list.
    if (i < 0 || fModules.At(i).path.empty())
        return none;
    return FileSymbols(fModules.At(i).path, fModules.At(i).bias);
}

} // namespace krl
