// The module list of a trace: this process through the loader, another one
// through its /proc/<pid>/maps.

#include "crash/KrlMapFileInternal.h"
#include "crash/KrlStackTrace.h"

#include <elf.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>

namespace krl {

// Looks through the modules found so far, then asks Locate. A located module is kept only if its
// range really holds addr, and it returns -1 when nothing does. Indexes never change, since
// modules are only appended.
int TStackModules::ModuleOf(TAddress addr)
{
    for (std::size_t i = 0; i < fList.size(); ++i)
        if (fList[i].low <= addr && addr < fList[i].high)
            return int(i);
    TStackModule module;
    if (!Locate(addr, module) || !(module.low <= addr && addr < module.high))
        return -1;
    return Add(std::move(module));
}

int TStackModules::Add(TStackModule module)
{
    fList.push_back(std::move(module));
    return int(fList.size()) - 1;
}

// Nothing is found here; the process-specific classes below override it.
bool TStackModules::Locate(TAddress, TStackModule&) { return false; }

// Symbols are read once per module, on first use, from its file. The lookup uses file addresses,
// so the bias is taken off and added back to the start: bias 0x7f0000000000 turns 0x7f0000001234
// into 0x1234.
bool TStackModules::SymbolAt(int index, TAddress addr, TFunctionSymbol& symbol)
{
    TStackModule& m = fList[std::size_t(index)];
    if (m.path.empty() || addr < m.bias)
        return false;
    if (!m.symbols)
        m.symbols = ModuleFunctionSymbols(m.path);
    if (!FunctionSymbolAt(*m.symbols, addr - m.bias, symbol))
        return false;
    symbol.Start += m.bias;
    return true;
}

namespace {

// A hexadecimal number of at most 16 digits filling the whole text.
bool ParseHex(std::string_view text, TAddress& value)
{
    // Sixteen digits fill 64 bits, so longer text is refused rather than overflowing.
    if (text.empty() || text.size() > 16)
        return false;
    value = 0;
    for (char c : text) {
        const int digit = c >= '0' && c <= '9' ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            return false;
        value = value << 4 | TAddress(digit);
    }
    return true;
}

} // namespace

// Each line holds a range, permissions, offset, device and inode, then an optional path. The path
// is the rest of the line and may hold spaces, such as a trailing " (deleted)". Lines without the
// five fields, or with an unreadable or reversed range or an unreadable offset, are skipped.
std::vector<TMapsLine> ParseMapsText(std::string_view text)
{
    std::vector<TMapsLine> lines;
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string range, perms, offset, dev, inode;
        TMapsLine l;
        if (!(ls >> range >> perms >> offset >> dev >> inode))
            continue;
        std::getline(ls >> std::ws, l.path);
        const auto dash = range.find('-');
        if (dash == std::string::npos || !ParseHex(std::string_view(range).substr(0, dash), l.start) ||
            !ParseHex(std::string_view(range).substr(dash + 1), l.end) || !ParseHex(offset, l.offset) ||
            l.end < l.start)
            continue;
        // Device "major:minor" in hex and a decimal inode; a line without them
        // stays (its file is then told by its path alone).
        const auto colon = dev.find(':');
        TAddress high = 0, low = 0;
        if (colon != std::string::npos && ParseHex(std::string_view(dev).substr(0, colon), high) &&
            ParseHex(std::string_view(dev).substr(colon + 1), low) && high <= 0xffffffffu && low <= 0xffffffffu) {
            l.devMajor = std::uint32_t(high);
            l.devMinor = std::uint32_t(low);
        }
        // Anything but a whole decimal number gives inode 0, which IsMappedFile never matches.
        const auto [end, error] = std::from_chars(inode.data(), inode.data() + inode.size(), l.inode);
        if (error != std::errc() || end != inode.data() + inode.size())
            l.inode = 0;
        lines.push_back(std::move(l));
    }
    return lines;
}

namespace {

constexpr std::string_view DeletedMark = " (deleted)";

bool EndsWithDeletedMark(const std::string& path)
{
    // The path must be strictly longer than the mark, so a path that is only the mark is not
    // stripped to nothing.
    return path.size() > DeletedMark.size() &&
        std::string_view(path).substr(path.size() - DeletedMark.size()) == DeletedMark;
}

// The file at path is the one the line maps.
bool IsMappedFile(const std::string& path, const TMapsLine& line)
{
    // The same regular file means the same inode and device numbers; an unknown inode (0) never
    // matches.
    struct stat st {};
    return line.inode != 0 && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_ino == line.inode && major(st.st_dev) == line.devMajor && minor(st.st_dev) == line.devMinor;
}

std::string LinkText(const std::string& path)
{
    // Empty when the link cannot be read; a target longer than 4095 bytes is cut.
    char buf[4096];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, std::size_t(n)) : std::string();
}

std::string HexText(TAddress value)
{
    // Lowercase hex without prefix or padding.
    char text[24];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

std::vector<TMapsLine> ReadMaps(int pid)
{
    // An unreadable maps file gives an empty list.
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::ostringstream text;
    text << in.rdbuf();
    return ParseMapsText(text.str());
}

// The last file mapping holding addr (maps lines are in address order, so the
// only one), null when none does.
const TMapsLine* FileMappingAt(const std::vector<TMapsLine>& maps, TAddress addr)
{
    // Only mappings whose path starts with '/' count, which leaves out anonymous mappings and
    // bracketed ones such as the stack.
    const TMapsLine* found = nullptr;
    for (const auto& l : maps)
        if (l.start <= addr && addr < l.end && !l.path.empty() && l.path[0] == '/')
            found = &l;
    return found;
}

} // namespace

std::string MappedFileName(const TMapsLine& line)
{
    // The mark is kept when the file bearing that literal name is the one mapped; otherwise it is
    // cut off.
    if (!EndsWithDeletedMark(line.path) || IsMappedFile(line.path, line))
        return line.path;
    return line.path.substr(0, line.path.size() - DeletedMark.size());
}

// Chooses the file to read for a mapping. This is its path when that is the mapped file; otherwise
// the process's exe link, when it points to that path and is readable. Failing that, it is the
// map_files entry, then the path unless marked deleted, and empty when none of these applies.
std::string MappedFileToRead(int pid, const TMapsLine& line)
{
    if (IsMappedFile(line.path, line))
        return line.path;
    const std::string process = "/proc/" + std::to_string(pid) + "/";
    // The program's file by its link, open to whoever may trace the process;
    // any mapping by its entry in map_files, where the system allows that.
    if (LinkText(process + "exe") == line.path && ::access((process + "exe").c_str(), R_OK) == 0)
        return process + "exe";
    const std::string mapped = process + "map_files/" + HexText(line.start) + "-" + HexText(line.end);
    if (::access(mapped.c_str(), R_OK) == 0)
        return mapped;
    // Not marked as gone: the file is still there, under other numbers than
    // the mapping's (as overlay file systems give).
    return EndsWithDeletedMark(line.path) ? std::string() : line.path;
}

bool OwnMappedFile(TAddress address, std::string& name, std::string& fileToRead)
{
    // Reads this process's own maps to find the file behind the address.
    const int pid = int(::getpid());
    const auto maps = ReadMaps(pid);
    const TMapsLine* line = FileMappingAt(maps, address);
    if (!line)
        return false;
    name = MappedFileName(*line);
    fileToRead = MappedFileToRead(pid, *line);
    return true;
}

namespace {

struct TPhdrQuery {
    TAddress address = 0;
    TAddress low = 0, high = 0;
    std::string name;
    TAddress bias = 0;
    bool found = false;
};

int FindLoadedModule(dl_phdr_info* info, std::size_t, void* arg)
{
    // dl_iterate_phdr calls this for each loaded object, and it spans all of the object's PT_LOAD
    // segments. When one of them holds the address, it records the span, name and load bias and
    // returns 1 to stop the walk.
    auto* q = static_cast<TPhdrQuery*>(arg);
    TAddress low = ~TAddress(0), high = 0;
    bool holds = false;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD)
            continue;
        const TAddress begin = info->dlpi_addr + ph.p_vaddr;
        low = std::min(low, begin);
        high = std::max(high, begin + ph.p_memsz);
        // Compared as a difference so that begin + p_memsz cannot wrap.
        if (q->address >= begin && q->address - begin < ph.p_memsz)
            holds = true;
    }
    if (!holds)
        return 0;
    q->low = low;
    q->high = high;
    q->name = info->dlpi_name != nullptr ? info->dlpi_name : "";
    q->bias = info->dlpi_addr;
    q->found = true;
    return 1;
}

// Lowest PT_LOAD address of an ELF64 file, rounded down to its page; 0 on any error.
TAddress FirstLoadAddress(const std::string& path)
{
    // The first PT_LOAD entry is taken, since ELF lists loadable segments in ascending address
    // order. A header that is not 64-bit class, has an odd entry size or has over 256 entries
    // gives 0.
    std::ifstream in(path, std::ios::binary);
    Elf64_Ehdr eh{};
    if (!in.read(reinterpret_cast<char*>(&eh), sizeof eh) || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
        eh.e_phentsize != sizeof(Elf64_Phdr) || eh.e_phnum > 256)
        return 0;
    in.seekg(std::streamoff(eh.e_phoff));
    for (int i = 0; i < eh.e_phnum; ++i) {
        Elf64_Phdr ph{};
        if (!in.read(reinterpret_cast<char*>(&ph), sizeof ph))
            return 0;
        if (ph.p_type == PT_LOAD)
            return ph.p_vaddr & ~TAddress(0xfff);
    }
    return 0;
}

// The debug information of another process's module, read once per file and
// load address: every trace of a report asks for it again. Null when the file
// has none.
std::shared_ptr<const TMapFile> RemoteMapFile(const std::string& name, const std::string& fileToRead,
                                              TAddress bias)
{
    // The cache is shared by all traces and threads, hence the static mutex. The key holds the
    // bias, so one file loaded at two addresses gets two models.
    static std::mutex lock;
    static std::map<std::tuple<std::string, std::string, TAddress>, std::shared_ptr<const TMapFile>> cache;
    std::lock_guard guard(lock);
    const auto key = std::make_tuple(name, fileToRead, bias);
    if (const auto it = cache.find(key); it != cache.end())
        return it->second;
    // Kept only once built: a model that failed to build is tried again.
    auto mf = std::make_shared<const TMapFile>(true, std::string(), name, bias, true, false, fileToRead);
    auto& entry = cache[key];
    if (mf->IsValid())
        entry = std::move(mf);
    return entry;
}

} // namespace

bool TOwnProcessModules::Locate(TAddress addr, TStackModule& module)
{
    // The range and bias come from the loader, the name and readable file from this process's
    // maps. An empty loader name falls back to the target of /proc/self/exe.
    TPhdrQuery q;
    q.address = addr;
    dl_iterate_phdr(FindLoadedModule, &q);
    if (!q.found)
        return false;
    std::string name, file;
    if (!OwnMappedFile(addr, name, file)) {
        name = q.name.empty() ? LinkText("/proc/self/exe") : q.name;
        file = name;
    }
    module.low = q.low;
    module.high = q.high;
    module.name = Utf8ToWideStr(WithoutFolder(name));
    module.path = file;
    module.bias = q.bias;
    // A map file is attached only when it is valid, so a non-null mapFile is usable.
    auto mf = MapFileForAddress(addr);
    if (mf && mf->IsValid())
        module.mapFile = std::move(mf);
    return true;
}

TRemoteProcessModules::TRemoteProcessModules(int pid) : fPid(pid) {}

bool TRemoteProcessModules::Locate(TAddress addr, TStackModule& module)
{
    // The module spans every mapping with the same path. Its base is the lowest mapping with file
    // offset 0, and its bias is that base minus the file's first load address. A file whose first
    // PT_LOAD is at 0, mapped at 0x555500000000, gets that bias; an executable mapped at its own
    // link address gets 0.
    const auto maps = ReadMaps(fPid);
    const TMapsLine* line = FileMappingAt(maps, addr);
    if (!line)
        return false;
    const std::string path = line->path;
    TAddress low = ~TAddress(0), high = 0, base = ~TAddress(0);
    for (const auto& l : maps) {
        if (l.path != path)
            continue;
        low = std::min(low, l.start);
        high = std::max(high, l.end);
        if (l.offset == 0)
            base = std::min(base, l.start);
    }
    module.low = low;
    module.high = high;
    const std::string name = MappedFileName(*line);
    module.name = Utf8ToWideStr(WithoutFolder(name));
    const std::string file = MappedFileToRead(fPid, *line);
    // Without a mapping at offset 0 or a readable file, the module keeps only its name and range;
    // its empty path makes SymbolAt fail.
    if (base != ~TAddress(0) && !file.empty()) {
        const TAddress bias = base - FirstLoadAddress(file);
        module.path = file;
        module.bias = bias;
        module.mapFile = RemoteMapFile(name, file, bias);
    }
    return true;
}

} // namespace krl
