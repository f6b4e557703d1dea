// The program's own debug information from its ELF file: DWARF through libdw
// (compile-unit ranges, functions, line tables) and named sections through libelf.

#include "crash/KrlMapFile.h"
#include "crash/KrlMapFileInternal.h"

#include <cxxabi.h>
#include <dwarf.h>
#include <elfutils/libdw.h>
#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <unistd.h>

#include <cstdlib>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace krl {

namespace {

class TFileDescriptor {
public:
    explicit TFileDescriptor(const std::string& path) : fFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~TFileDescriptor()
    {
        if (fFd >= 0)
            ::close(fFd);
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    int Get() const { return fFd; }

private:
    int fFd;
};

std::string Demangled(const char* name)
{
    int status = 0;
    char* text = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status != 0 || text == nullptr)
        return name;
    std::string result(text);
    std::free(text);
    return result;
}

std::string FunctionName(Dwarf_Die* die)
{
    Dwarf_Attribute attr;
    for (int code : {DW_AT_linkage_name, DW_AT_MIPS_linkage_name}) {
        if (dwarf_attr_integrate(die, code, &attr) != nullptr) {
            if (const char* linkage = dwarf_formstring(&attr))
                return Demangled(linkage);
        }
    }
    if (dwarf_attr_integrate(die, DW_AT_name, &attr) != nullptr)
        if (const char* name = dwarf_formstring(&attr))
            return name;
    return {};
}

struct TFunctionSink {
    TMapFile* model;
    // Symbol-table names by address: complete where DWARF gives only a short name.
    std::unordered_map<TAddress, std::string> symbols;
    std::unordered_set<TAddress> named;
};

int AddFunction(Dwarf_Die* die, void* arg)
{
    auto* sink = static_cast<TFunctionSink*>(arg);
    Dwarf_Addr low = 0;
    if (dwarf_lowpc(die, &low) == 0 && low != 0) {
        const auto symbol = sink->symbols.find(low);
        std::string name = symbol != sink->symbols.end() ? symbol->second : FunctionName(die);
        if (!name.empty() && sink->named.insert(low).second)
            sink->model->AddPublic(true, std::move(name), false, low);
    }
    return DWARF_CB_OK;
}

void AddUnitLines(Dwarf_Die* cu, TMapFile& model)
{
    Dwarf_Lines* lines = nullptr;
    std::size_t count = 0;
    if (dwarf_getsrclines(cu, &lines, &count) != 0)
        return;
    for (std::size_t i = 0; i < count; ++i) {
        Dwarf_Line* line = dwarf_onesrcline(lines, i);
        Dwarf_Addr address = 0;
        int number = 0;
        bool endSequence = false;
        if (line == nullptr || dwarf_lineaddr(line, &address) != 0 || dwarf_lineno(line, &number) != 0
            || dwarf_lineendsequence(line, &endSequence) != 0 || endSequence || address == 0)
            continue;
        // Of several rows at one address the last one counts.
        if (i + 1 < count) {
            Dwarf_Addr nextAddress = 0;
            bool nextEnd = false;
            Dwarf_Line* next = dwarf_onesrcline(lines, i + 1);
            if (next != nullptr && dwarf_lineaddr(next, &nextAddress) == 0
                && dwarf_lineendsequence(next, &nextEnd) == 0 && !nextEnd && nextAddress == address)
                continue;
        }
        model.AddLineEntry(number, model.FBaseOfCode + address, false);
    }
}

void AddUnit(Dwarf_Die* cu, TMapFile& model)
{
    const char* name = dwarf_diename(cu);
    const std::string unit = WithoutFolder(name != nullptr ? name : "");
    Dwarf_Addr base = 0, start = 0, end = 0;
    std::ptrdiff_t offset = 0;
    while ((offset = dwarf_ranges(cu, offset, &base, &start, &end)) > 0) {
        if (start != 0 && end > start && end - start <= 0xFFFFFFFFu)
            model.AddSegment(true, true, start, static_cast<std::uint32_t>(end - start), unit, false, false);
    }
}

} // namespace

bool ReadDwarfDebugInfo(const std::string& elfPath, TMapFile& model)
{
    TFileDescriptor fd(elfPath);
    if (fd.Get() < 0)
        return false;
    Dwarf* dwarf = dwarf_begin(fd.Get(), DWARF_C_READ);
    if (dwarf == nullptr)
        return false;
    std::vector<Dwarf_Off> units;
    Dwarf_Off offset = 0, next = 0;
    std::size_t headerSize = 0;
    while (dwarf_nextcu(dwarf, offset, &next, &headerSize, nullptr, nullptr, nullptr) == 0) {
        Dwarf_Die cu;
        if (dwarf_offdie(dwarf, offset + headerSize, &cu) != nullptr)
            AddUnit(&cu, model);
        units.push_back(offset + headerSize);
        offset = next;
    }
    model.OrderAllSegments();
    model.CompactSegments(true);
    TFunctionSink sink{&model, {}, {}};
    for (TFunctionSymbol& symbol : ReadElfFunctionSymbols(elfPath))
        sink.symbols.emplace(symbol.Start, std::move(symbol.Name));
    for (Dwarf_Off unit : units) {
        Dwarf_Die cu;
        if (dwarf_offdie(dwarf, unit, &cu) == nullptr)
            continue;
        dwarf_getfuncs(&cu, AddFunction, &sink, 0);
        AddUnitLines(&cu, model);
    }
    dwarf_end(dwarf);
    // Functions without DWARF (start-up code) keep their symbol-table names.
    for (auto& [address, name] : sink.symbols)
        if (address != 0 && sink.named.insert(address).second)
            model.AddPublic(true, std::move(name), false, address);
    model.OrderAllPublics();
    return !model.FSItems.empty() || !model.FPItems.empty();
}

bool ReadElfSection(const std::string& elfPath, const char* name, std::string& bytes)
{
    TFileDescriptor fd(elfPath);
    if (fd.Get() < 0 || elf_version(EV_CURRENT) == EV_NONE)
        return false;
    Elf* elf = elf_begin(fd.Get(), ELF_C_READ, nullptr);
    if (elf == nullptr)
        return false;
    bool found = false;
    std::size_t strings = 0;
    if (elf_kind(elf) == ELF_K_ELF && elf_getshdrstrndx(elf, &strings) == 0) {
        for (Elf_Scn* scn = elf_nextscn(elf, nullptr); scn != nullptr && !found; scn = elf_nextscn(elf, scn)) {
            GElf_Shdr header;
            if (gelf_getshdr(scn, &header) == nullptr || header.sh_type == SHT_NOBITS)
                continue;
            const char* sectionName = elf_strptr(elf, strings, header.sh_name);
            if (sectionName == nullptr || std::string_view(sectionName) != name)
                continue;
            Elf_Data* data = elf_rawdata(scn, nullptr);
            if (data != nullptr && data->d_buf != nullptr) {
                bytes.assign(static_cast<const char*>(data->d_buf), data->d_size);
                found = true;
            }
        }
    }
    elf_end(elf);
    return found;
}

// End of the executable load segments (link addresses); 0 when unknown.
TAddress ElfTopOfCode(const std::string& elfPath)
{
    TFileDescriptor fd(elfPath);
    if (fd.Get() < 0 || elf_version(EV_CURRENT) == EV_NONE)
        return 0;
    Elf* elf = elf_begin(fd.Get(), ELF_C_READ, nullptr);
    if (elf == nullptr)
        return 0;
    TAddress top = 0;
    std::size_t count = 0;
    if (elf_kind(elf) == ELF_K_ELF && elf_getphdrnum(elf, &count) == 0) {
        for (std::size_t i = 0; i < count; ++i) {
            GElf_Phdr ph;
            if (gelf_getphdr(elf, static_cast<int>(i), &ph) != nullptr && ph.p_type == PT_LOAD
                && (ph.p_flags & PF_X) != 0)
                top = std::max<TAddress>(top, ph.p_vaddr + ph.p_memsz);
        }
    }
    elf_end(elf);
    return top;
}

} // namespace krl
