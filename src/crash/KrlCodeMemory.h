#pragma once
// Where the disassembler reads code: a small interface, so that byte fixtures at
// made-up addresses and the live process are analysed alike.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace krl {

using TAddress = std::uint64_t;

class TCodeMemory {
public:
    virtual ~TCodeMemory() = default;
    // Copies count bytes at addr; false (and nothing promised in dest) when any is unreadable.
    virtual bool Read(TAddress addr, void* dest, std::size_t count) const = 0;
    // The code range of the module holding addr; false when unknown.
    virtual bool ModuleRange(TAddress addr, TAddress& low, TAddress& high) const;
    // The public name starting exactly at addr, "" when none.
    virtual std::string NameAt(TAddress addr) const;
    // The file name of the module holding addr, "" for the own module or when unknown.
    virtual std::string ModuleFileName(TAddress addr) const;
    // Names and source lines of the listing; by default the global disassembly
    // hooks of the debug-information reader (memory of another process has its own).
    virtual std::string HookName(TAddress addr) const;
    virtual bool HasLineHook() const;
    virtual int HookLine(TAddress addr) const;
};

// Bytes placed at a base address; names may be attached to addresses.
class TBufferCodeMemory : public TCodeMemory {
public:
    TBufferCodeMemory(TAddress base, std::vector<std::uint8_t> bytes);
    bool Read(TAddress addr, void* dest, std::size_t count) const override;
    bool ModuleRange(TAddress addr, TAddress& low, TAddress& high) const override;
    std::string NameAt(TAddress addr) const override;
    void AddName(TAddress addr, std::string name);
    TAddress Base() const { return fBase; }
    std::size_t Size() const { return fBytes.size(); }

private:
    TAddress fBase;
    std::vector<std::uint8_t> fBytes;
    std::vector<std::pair<TAddress, std::string>> fNames;
};

// One function symbol of the running program.
struct TFunctionSymbol {
    TAddress Start = 0;
    TAddress Size = 0;
    std::string Name; // demangled
};

// The memory of this process. Reads never fault (an unmapped address gives false);
// names come from the program's own ELF symbol table.
class TProcessCodeMemory : public TCodeMemory {
public:
    TProcessCodeMemory();
    bool Read(TAddress addr, void* dest, std::size_t count) const override;
    bool ModuleRange(TAddress addr, TAddress& low, TAddress& high) const override;
    std::string NameAt(TAddress addr) const override;
    // The function symbol covering addr; false when none.
    bool FunctionAt(TAddress addr, TFunctionSymbol& symbol) const;

private:
    // Sorted by Start; names as the file keeps them (mangled), demangled when asked for.
    std::shared_ptr<const std::vector<TFunctionSymbol>> fSymbols;
    TAddress fCodeLow = 0;
    TAddress fCodeHigh = 0;
};

// Function symbols of an ELF64 file, of .symtab and .dynsym (st_value as stored,
// no load bias); empty on any error.
// Demangling every name of a large program takes long: without demangle the
// names stay as stored, for DemangledName when one is needed.
std::vector<TFunctionSymbol> ReadElfFunctionSymbols(const std::string& path, bool demangle = true);
std::string DemangledName(const std::string& name);
// The function symbols of a module file and of its separate debug file where the
// system has one (names as stored), read once per path.
std::shared_ptr<const std::vector<TFunctionSymbol>> ModuleFunctionSymbols(const std::string& path);
// The symbol covering addr in a list sorted by Start, its name demangled.
bool FunctionSymbolAt(const std::vector<TFunctionSymbol>& symbols, TAddress addr, TFunctionSymbol& symbol);

} // namespace krl
