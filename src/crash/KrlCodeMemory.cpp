/*
 * Reads code bytes and function names for the disassembler from two sources: a byte buffer placed
 * at a chosen base, or the running process. For the process, the executable segments come from
 * dl_iterate_phdr and the names come from parsing the program's own ELF64 file. The ELF helpers
 * read a whole file into a string and bounds-check each header, section and name before using it,
 * so a damaged file only yields fewer symbols. Symbol lists are sorted by Start, which the binary
 * searches of FunctionSymbolAt and TProcessCodeMemory::NameAt rely on. ModuleFunctionSymbols adds
 * the symbols of a separate debug file and caches each path's list under a mutex.
 */
#include "crash/KrlCodeMemory.h"
#include "crash/KrlMemory.h"

#include <algorithm>
#include <cstring>
#include <cxxabi.h>
#include <elf.h>
#include <fstream>
#include <link.h>
#include <map>
#include <mutex>

namespace krl {

// These base defaults report nothing known, so a subclass overrides only what it can answer.
bool TCodeMemory::ModuleRange(TAddress, TAddress&, TAddress&) const { return false; }
std::string TCodeMemory::NameAt(TAddress) const { return {}; }
std::string TCodeMemory::ModuleFileName(TAddress) const { return {}; }

TBufferCodeMemory::TBufferCodeMemory(TAddress base, std::vector<std::uint8_t> bytes)
    : fBase(base), fBytes(std::move(bytes))
{
}

bool TBufferCodeMemory::Read(TAddress addr, void* dest, std::size_t count) const
{
    // The checks compare distances from fBase, so addr + count is never computed and cannot wrap.
    // With base 0x1000 and 16 bytes, Read(0x100c, 4) succeeds and Read(0x100d, 4) fails; a zero
    // count at 0x1010 still succeeds.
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
    // High is inclusive: the last byte, 0x100f for 16 bytes at 0x1000.
    high = fBase + fBytes.size() - 1;
    return true;
}

std::string TBufferCodeMemory::NameAt(TAddress addr) const
{
    // Linear scan in insertion order, so the first name added for an address wins.
    for (const auto& [a, name] : fNames)
        if (a == addr)
            return name;
    return {};
}

// Duplicates are kept; a later name for the same address is never returned by NameAt.
void TBufferCodeMemory::AddName(TAddress addr, std::string name) { fNames.emplace_back(addr, std::move(name)); }

namespace {

std::string Demangled(const char* name)
{
    int status = 0;
    // On success __cxa_demangle returns a malloc'd buffer, which must be freed. Plain C names such
    // as "main" fail to demangle and come back unchanged.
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
    // The check is written as a subtraction, so offset + sizeof(T) cannot overflow on a huge
    // offset taken from a header.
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
    // dl_iterate_phdr reports the main program first, so its load address becomes the bias for the
    // symbols read from /proc/self/exe.
    auto* image = static_cast<TMainImage*>(data);
    image->Bias = info->dlpi_addr;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        // Only loaded segments marked executable count; Low and High span all of them, with High
        // inclusive.
        if (ph.p_type == PT_LOAD && (ph.p_flags & PF_X) && ph.p_memsz > 0) {
            image->Low = std::min<TAddress>(image->Low, info->dlpi_addr + ph.p_vaddr);
            image->High = std::max<TAddress>(image->High, info->dlpi_addr + ph.p_vaddr + ph.p_memsz - 1);
        }
    }
    return 1; // the first entry is the main program
}

} // namespace

namespace {

bool ReadFile(const std::string& path, std::string& file)
{
    // The stream opens at its end, so tellg gives the file size for the single read below.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    file.resize(std::size_t(in.tellg()));
    in.seekg(0);
    in.read(file.data(), std::streamsize(file.size()));
    return bool(in);
}

bool ElfHeader(const std::string& file, Elf64_Ehdr& eh)
{
    // Only 64-bit files are read, and the section header size must match Elf64_Shdr because
    // sections are located by index times that size.
    return At(file, 0, eh) && std::memcmp(eh.e_ident, ELFMAG, SELFMAG) == 0 && eh.e_ident[EI_CLASS] == ELFCLASS64
        && eh.e_shentsize == sizeof(Elf64_Shdr);
}

// The contents of the sections of a type; false when the header lies outside the file.
bool SectionBytes(const std::string& file, const Elf64_Ehdr& eh, unsigned index, Elf64_Shdr& sh)
{
    // SHT_NOBITS sections such as .bss have no bytes in the file, so they are rejected along with
    // sections running past its end.
    return index < eh.e_shnum && At(file, eh.e_shoff + std::uint64_t(index) * sizeof(Elf64_Shdr), sh)
        && sh.sh_type != SHT_NOBITS && sh.sh_offset <= file.size() && file.size() - sh.sh_offset >= sh.sh_size;
}

void AddSymbols(const std::string& file, const Elf64_Ehdr& eh, const Elf64_Shdr& sh, bool demangle,
                std::vector<TFunctionSymbol>& result)
{
    Elf64_Shdr strings;
    // sh_link names the string table of the symbol table; without a usable one no names can be
    // read.
    if (sh.sh_entsize != sizeof(Elf64_Sym) || !SectionBytes(file, eh, sh.sh_link, strings))
        return;
    for (std::uint64_t off = 0; off + sizeof(Elf64_Sym) <= sh.sh_size; off += sizeof(Elf64_Sym)) {
        Elf64_Sym sym;
        if (!At(file, sh.sh_offset + off, sym))
            break;
        // Only defined functions are kept: a zero st_value marks an undefined import, and a name
        // offset past the string table is skipped.
        if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_value == 0 || sym.st_name >= strings.sh_size)
            continue;
        const char* name = file.data() + strings.sh_offset + sym.st_name;
        // The name must end inside the string table, or reading it as a C string would run past
        // the section.
        if (std::memchr(name, 0, strings.sh_size - sym.st_name) == nullptr)
            continue;
        result.push_back({sym.st_value, sym.st_size, demangle ? Demangled(name) : std::string(name)});
    }
}

// The function symbols of both tables (.symtab and .dynsym), by address.
std::vector<TFunctionSymbol> FunctionSymbolsOf(const std::string& file, bool demangle)
{
    std::vector<TFunctionSymbol> result;
    Elf64_Ehdr eh;
    if (!ElfHeader(file, eh))
        return result;
    for (unsigned i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr sh;
        if (SectionBytes(file, eh, i, sh) && (sh.sh_type == SHT_SYMTAB || sh.sh_type == SHT_DYNSYM))
            AddSymbols(file, eh, sh, demangle, result);
    }
    // Both tables go into one list, so a function listed in .symtab and .dynsym appears twice at
    // the same Start.
    std::sort(result.begin(), result.end(),
              [](const TFunctionSymbol& a, const TFunctionSymbol& b) { return a.Start < b.Start; });
    return result;
}

std::string HexText(const std::uint8_t* bytes, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += "0123456789abcdef"[bytes[i] >> 4];
        text += "0123456789abcdef"[bytes[i] & 15];
    }
    return text;
}

// Where the system keeps the separate debug file of an ELF file: by its build id,
// else by the name its debug link gives.
std::vector<std::string> DebugFileCandidates(const std::string& path, const std::string& file)
{
    std::vector<std::string> candidates;
    Elf64_Ehdr eh;
    if (!ElfHeader(file, eh))
        return candidates;
    Elf64_Shdr names;
    const bool haveNames = SectionBytes(file, eh, eh.e_shstrndx, names);
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    for (unsigned i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr sh;
        if (!SectionBytes(file, eh, i, sh))
            continue;
        const char* p = file.data() + sh.sh_offset;
        if (sh.sh_type == SHT_NOTE) {
            // namesz, descsz, type, "GNU\0", then the id.
            for (std::uint64_t at = 0; at + 12 <= sh.sh_size;) {
                std::uint32_t head[3];
                std::memcpy(head, p + at, sizeof head);
                // Note name and descriptor sizes are padded to 4 bytes. For a GNU build id the
                // name is 4 bytes ("GNU\0"), so the id starts 16 bytes into the note.
                const std::uint64_t nameSize = (head[0] + 3u) & ~3u, descSize = (head[1] + 3u) & ~3u;
                // A size that runs past the section ends the scan of this section.
                if (nameSize + descSize > sh.sh_size - at - 12)
                    break;
                if (head[2] == NT_GNU_BUILD_ID && head[0] == 4 && std::memcmp(p + at + 12, "GNU", 4) == 0
                    && head[1] >= 2) {
                    const std::string id = HexText(reinterpret_cast<const std::uint8_t*>(p + at + 16), head[1]);
                    // The first two hex digits form the subfolder. A 20-byte id gives 40 digits:
                    // "/usr/lib/debug/.build-id/" + 2 digits + "/" + 38 digits + ".debug".
                    candidates.push_back("/usr/lib/debug/.build-id/" + id.substr(0, 2) + "/" + id.substr(2)
                                         + ".debug");
                }
                at += 12 + nameSize + descSize;
            }
        } else if (haveNames && sh.sh_name < names.sh_size
                   && std::strncmp(file.data() + names.sh_offset + sh.sh_name, ".gnu_debuglink",
                                   names.sh_size - sh.sh_name) == 0) {
            const std::string link(p, strnlen(p, sh.sh_size));
            // A link holding a folder is ignored. For /opt/app/bin/prog with link "prog.debug",
            // the candidates are /opt/app/bin/prog.debug, /opt/app/bin/.debug/prog.debug and
            // /usr/lib/debug/opt/app/bin/prog.debug.
            if (!link.empty() && link.find('/') == std::string::npos)
                for (const std::string& dir : {folder, folder + ".debug/", "/usr/lib/debug" + folder})
                    candidates.push_back(dir + link);
        }
    }
    return candidates;
}

} // namespace

std::vector<TFunctionSymbol> ReadElfFunctionSymbols(const std::string& path, bool demangle)
{
    std::string file;
    if (!ReadFile(path, file))
        return {};
    return FunctionSymbolsOf(file, demangle);
}

std::shared_ptr<const std::vector<TFunctionSymbol>> ModuleFunctionSymbols(const std::string& path)
{
    static std::mutex lock;
    static std::map<std::string, std::shared_ptr<const std::vector<TFunctionSymbol>>> cache;
    std::lock_guard guard(lock);
    // The entry is created empty on first use. A failed read still stores an empty list, so a path
    // is read at most once.
    auto& entry = cache[path];
    if (entry)
        return entry;
    std::string file;
    auto symbols = std::make_shared<std::vector<TFunctionSymbol>>();
    if (ReadFile(path, file)) {
        *symbols = FunctionSymbolsOf(file, false);
        for (const std::string& candidate : DebugFileCandidates(path, file)) {
            std::string debugFile;
            // A candidate equal to the module itself is skipped, so its symbols are not added
            // twice.
            if (candidate == path || !ReadFile(candidate, debugFile))
                continue;
            std::vector<TFunctionSymbol> more = FunctionSymbolsOf(debugFile, false);
            if (more.empty())
                continue;
            symbols->insert(symbols->end(), more.begin(), more.end());
            std::sort(symbols->begin(), symbols->end(),
                      [](const TFunctionSymbol& a, const TFunctionSymbol& b) { return a.Start < b.Start; });
            // Only the first debug file that yields symbols is merged; the list is sorted again
            // because the merged symbols interleave by address.
            break;
        }
    }
    entry = std::move(symbols);
    return entry;
}

bool FunctionSymbolAt(const std::vector<TFunctionSymbol>& symbols, TAddress addr, TFunctionSymbol& symbol)
{
    // upper_bound finds the first symbol starting after addr, so the one before it is the last
    // symbol starting at or below addr.
    auto it = std::upper_bound(symbols.begin(), symbols.end(), addr,
                               [](TAddress a, const TFunctionSymbol& s) { return a < s.Start; });
    if (it == symbols.begin())
        return false;
    // Of the aliases of one address the shortest name ("clone3", not "__GI___clone3").
    const TAddress start = std::prev(it)->Start;
    const TFunctionSymbol* best = nullptr;
    // Walks back over all symbols sharing that start. A size of 0 counts as 1, so such a symbol
    // covers only its first byte. With "__GI___clone3" and "clone3" both at 0x1000 with size 0x20,
    // address 0x1010 gives "clone3".
    for (; it != symbols.begin() && std::prev(it)->Start == start; --it) {
        const TFunctionSymbol& s = *std::prev(it);
        if (addr < start + std::max<TAddress>(s.Size, 1) && (!best || s.Name.size() < best->Name.size()))
            best = &s;
    }
    if (!best)
        return false;
    symbol = *best;
    symbol.Name = DemangledName(best->Name);
    return true;
}

std::string DemangledName(const std::string& name) { return Demangled(name.c_str()); }

TProcessCodeMemory::TProcessCodeMemory()
{
    TMainImage image;
    // Only the first entry is read, because NoteMainImage returns 1 and dl_iterate_phdr stops
    // there.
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
    // Execute-only code too, which process_vm_readv refuses.
    return TryReadMemory(addr, dest, count);
}

bool TProcessCodeMemory::ModuleRange(TAddress addr, TAddress& low, TAddress& high) const
{
    // Only the main program's code range is known, so addresses in shared libraries give false.
    if (addr < fCodeLow || addr > fCodeHigh)
        return false;
    low = fCodeLow;
    high = fCodeHigh;
    return true;
}

std::string TProcessCodeMemory::NameAt(TAddress addr) const
{
    // Only an exact start match yields a name, so an address inside a function gives an empty
    // string; FunctionAt covers that case.
    auto it = std::lower_bound(fSymbols->begin(), fSymbols->end(), addr,
                               [](const TFunctionSymbol& s, TAddress a) { return s.Start < a; });
    return it != fSymbols->end() && it->Start == addr ? DemangledName(it->Name) : std::string();
}

bool TProcessCodeMemory::FunctionAt(TAddress addr, TFunctionSymbol& symbol) const
{
    return FunctionSymbolAt(*fSymbols, addr, symbol);
}

} // namespace krl
