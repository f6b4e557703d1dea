// The module list of a trace: this process through the loader, another one
// through its /proc/<pid>/maps.

#include "crash/KrlMapFileInternal.h"
#include "crash/KrlStackTrace.h"

#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>

namespace krl {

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

bool TStackModules::Locate(TAddress, TStackModule&) { return false; }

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
        lines.push_back(std::move(l));
    }
    return lines;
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

std::string OwnExecutable()
{
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, std::size_t(n)) : std::string();
}

// Lowest PT_LOAD address of an ELF64 file, rounded down to its page; 0 on any error.
TAddress FirstLoadAddress(const std::string& path)
{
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

std::vector<TMapsLine> ReadMaps(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::ostringstream text;
    text << in.rdbuf();
    return ParseMapsText(text.str());
}

// The debug information of another process's module, read once per file and
// load address: every trace of a report asks for it again.
std::shared_ptr<const TMapFile> RemoteMapFile(const std::string& path, TAddress bias)
{
    static std::mutex lock;
    static std::map<std::pair<std::string, TAddress>, std::shared_ptr<const TMapFile>> cache;
    std::lock_guard guard(lock);
    const auto [it, added] = cache.try_emplace({path, bias});
    if (added) { // null when the file has no debug information
        auto mf = std::make_shared<const TMapFile>(true, std::string(), path, bias, true, false);
        if (mf->IsValid())
            it->second = std::move(mf);
    }
    return it->second;
}

} // namespace

bool TOwnProcessModules::Locate(TAddress addr, TStackModule& module)
{
    TPhdrQuery q;
    q.address = addr;
    dl_iterate_phdr(FindLoadedModule, &q);
    if (!q.found)
        return false;
    const std::string file = q.name.empty() ? OwnExecutable() : q.name;
    module.low = q.low;
    module.high = q.high;
    module.name = Utf8ToWideStr(WithoutFolder(file));
    module.path = q.name.empty() ? ReadablePathOf(getpid(), file) : file;
    module.bias = q.bias;
    auto mf = MapFileForAddress(addr);
    if (mf && mf->IsValid())
        module.mapFile = std::move(mf);
    return true;
}

TRemoteProcessModules::TRemoteProcessModules(int pid) : fPid(pid) {}

std::string ReadablePathOf(int pid, const std::string& mappedPath)
{
    constexpr std::string_view deleted = " (deleted)";
    if (mappedPath.size() < deleted.size() ||
        mappedPath.compare(mappedPath.size() - deleted.size(), deleted.size(), deleted) != 0)
        return mappedPath;
    const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    char buf[4096];
    const ssize_t n = ::readlink(exe.c_str(), buf, sizeof buf - 1);
    return n > 0 && std::string_view(buf, std::size_t(n)) == mappedPath ? exe : mappedPath;
}

bool TRemoteProcessModules::Locate(TAddress addr, TStackModule& module)
{
    const auto maps = ReadMaps(fPid);
    std::string path;
    for (const auto& l : maps)
        if (l.start <= addr && addr < l.end && !l.path.empty() && l.path[0] == '/')
            path = l.path;
    if (path.empty())
        return false;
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
    module.name = Utf8ToWideStr(WithoutFolder(path));
    if (base != ~TAddress(0)) {
        const std::string file = ReadablePathOf(fPid, path);
        const TAddress bias = base - FirstLoadAddress(file);
        module.path = file;
        module.bias = bias;
        module.mapFile = RemoteMapFile(file, bias);
    }
    return true;
}

} // namespace krl
