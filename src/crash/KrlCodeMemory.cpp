#include "crash/KrlCodeMemory.h"

#include <algorithm>
#include <cstring>
#include <cxxabi.h>
#include <elf.h>
#include <fstream>
#include <link.h>
#include <sys/uio.h>
#include <unistd.h>

namespace krl {

bool TCodeMemory::ModuleRange(TAddress, TAddress&, TAddress&) const { return false; }
std::string TCodeMemory::NameAt(TAddress) const { return {}; }
std::string TCodeMemory::ModuleFileName(TAddress) const { return {}; }

TBufferCodeMemory::TBufferCodeMemory(TAddress base, std::vector<std::uint8_t> bytes)
    : fBase(base), fBytes(std::move(bytes))
{
}

bool TBufferCodeMemory::Read(TAddress addr, void* dest, std::size_t count) const
{
    if (addr < fBase || addr - fBase > fBytes.size() || fBytes.size() - (addr - fBase) < count)
        return false;
    if (count > 0)
        std::memcpy(dest, fBytes.data() + (addr - fBase), count);
    return true;
}

bool TBufferCodeMemory::ModuleRange(TAddress addr, TAddress& low, TAddress& high) const
{
    if (fBytes.empty() || addr < fBase || addr - fBase >= fBytes.size())
        return false;
    low = fBase;
    high = fBase + fBytes.size() - 1;
    return true;
}

std::string TBufferCodeMemory::NameAt(TAddress addr) const
{
    for (const auto& [a, name] : fNames)
        if (a == addr)
            return name;
    return {};
}

void TBufferCodeMemory::AddName(TAddress addr, std::string name) { fNames.emplace_back(addr, std::move(name)); }

namespace {

std::string Demangled(const char* name)
{
    int status = 0;
    char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status != 0 || !plain)
        return name;
    std::string result(plain);
    std::free(plain);
    return result;
}

template <typename T>
bool At(const std::string& file, std::size_t offset, T& value)
{
    if (offset > file.size() || file.size() - offset < sizeof(T))
        return false;
    std::memcpy(&value, file.data() + offset, sizeof(T));
    return true;
}

// Load bias of the main program and the bounds of its executable segments.
struct TMainImage {
    TAddress Bias = 0;
    TAddress Low = ~TAddress(0);
    TAddress High = 0;
};

int NoteMainImage(dl_phdr_info* info, std::size_t, void* data)
{
    auto* image = static_cast<TMainImage*>(data);
    image->Bias = info->dlpi_addr;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type == PT_LOAD && (ph.p_flags & PF_X) && ph.p_memsz > 0) {
            image->Low = std::min<TAddress>(image->Low, info->dlpi_addr + ph.p_vaddr);
            image->High = std::max<TAddress>(image->High, info->dlpi_addr + ph.p_vaddr + ph.p_memsz - 1);
        }
    }
    return 1; // the first entry is the main program
}

} // namespace

std::vector<TFunctionSymbol> ReadElfFunctionSymbols(const std::string& path, bool demangle)
{
    std::vector<TFunctionSymbol> result;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string file;
    if (in) {
        file.resize(std::size_t(in.tellg()));
        in.seekg(0);
        in.read(file.data(), std::streamsize(file.size()));
        if (!in)
            return result;
    }
    Elf64_Ehdr eh;
    if (!At(file, 0, eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64
        || eh.e_shentsize != sizeof(Elf64_Shdr))
        return result;
    for (unsigned i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr sh;
        if (!At(file, eh.e_shoff + i * sizeof(Elf64_Shdr), sh) || sh.sh_type != SHT_SYMTAB
            || sh.sh_entsize != sizeof(Elf64_Sym))
            continue;
        Elf64_Shdr strings;
        if (sh.sh_link >= eh.e_shnum || !At(file, eh.e_shoff + sh.sh_link * sizeof(Elf64_Shdr), strings)
            || strings.sh_offset > file.size() || file.size() - strings.sh_offset < strings.sh_size)
            continue;
        for (std::uint64_t off = 0; off + sizeof(Elf64_Sym) <= sh.sh_size; off += sizeof(Elf64_Sym)) {
            Elf64_Sym sym;
            if (!At(file, sh.sh_offset + off, sym))
                break;
            if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_value == 0 || sym.st_name >= strings.sh_size)
                continue;
            const char* name = file.data() + strings.sh_offset + sym.st_name;
            if (std::memchr(name, 0, strings.sh_size - sym.st_name) == nullptr)
                continue;
            result.push_back({sym.st_value, sym.st_size, demangle ? Demangled(name) : std::string(name)});
        }
    }
    std::sort(result.begin(), result.end(),
              [](const TFunctionSymbol& a, const TFunctionSymbol& b) { return a.Start < b.Start; });
    return result;
}

std::string DemangledName(const std::string& name) { return Demangled(name.c_str()); }

TProcessCodeMemory::TProcessCodeMemory()
{
    TMainImage image;
    dl_iterate_phdr(NoteMainImage, &image);
    fCodeLow = image.Low;
    fCodeHigh = image.High;
    // The program's symbols do not change while it runs: read them once.
    static const auto symbols = [&] {
        auto list = std::make_shared<std::vector<TFunctionSymbol>>(ReadElfFunctionSymbols("/proc/self/exe", false));
        for (TFunctionSymbol& s : *list)
            s.Start += image.Bias;
        return std::shared_ptr<const std::vector<TFunctionSymbol>>(std::move(list));
    }();
    fSymbols = symbols;
}

bool TProcessCodeMemory::Read(TAddress addr, void* dest, std::size_t count) const
{
    if (count == 0)
        return true;
    iovec local{dest, count};
    iovec remote{reinterpret_cast<void*>(addr), count};
    return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == ssize_t(count);
}

bool TProcessCodeMemory::ModuleRange(TAddress addr, TAddress& low, TAddress& high) const
{
    if (addr < fCodeLow || addr > fCodeHigh)
        return false;
    low = fCodeLow;
    high = fCodeHigh;
    return true;
}

std::string TProcessCodeMemory::NameAt(TAddress addr) const
{
    auto it = std::lower_bound(fSymbols->begin(), fSymbols->end(), addr,
                               [](const TFunctionSymbol& s, TAddress a) { return s.Start < a; });
    return it != fSymbols->end() && it->Start == addr ? DemangledName(it->Name) : std::string();
}

bool TProcessCodeMemory::FunctionAt(TAddress addr, TFunctionSymbol& symbol) const
{
    auto it = std::upper_bound(fSymbols->begin(), fSymbols->end(), addr,
                               [](TAddress a, const TFunctionSymbol& s) { return a < s.Start; });
    while (it != fSymbols->begin()) {
        --it;
        if (addr < it->Start + std::max<TAddress>(it->Size, 1)) {
            symbol = *it;
            symbol.Name = DemangledName(it->Name);
            return true;
        }
        if (it->Size > 0 || it->Start < addr)
            break;
    }
    return false;
}

} // namespace krl
