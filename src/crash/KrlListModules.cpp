#include "crash/KrlListModules.h"

#include "crash/KrlOsInfo.h"
#include "crash/KrlTools.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <sys/uio.h>

namespace krl {

namespace {

struct TModuleItem {
    KrlModule base = 0;
    WideString fileName;
    WideString folder;
    WideString version;
};

WideString AddressText(KrlModule address)
{
    const char16_t digits[] = u"0123456789abcdef";
    WideString text(2 * sizeof(KrlModule), u'0');
    for (size_t k = text.size(); k-- > 0; address >>= 4)
        text[k] = digits[address & 15];
    return text;
}

constexpr std::string_view ElfMagic("\x7f" "ELF", 4);

bool IsElfFile(const std::string& path)
{
    char magic[4] = {};
    std::ifstream file(path, std::ios::binary);
    return file.read(magic, sizeof magic) && std::string_view(magic, 4) == ElfMagic;
}

// A file replaced or removed on disk ("<path> (deleted)") is read where the
// process maps its start.
bool IsElfImage(int pid, KrlModule start)
{
    char magic[4] = {};
    const iovec local{magic, sizeof magic};
    const iovec remote{reinterpret_cast<void*>(start), sizeof magic};
    return process_vm_readv(pid, &local, 1, &remote, 1, 0) == ssize_t(sizeof magic) &&
           std::string_view(magic, 4) == ElfMagic;
}

constexpr std::string_view DeletedMark = " (deleted)";

bool EndsWith(const std::string& text, std::string_view end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The code modules of another process, at their lowest address, in address
// order: the ELF files it maps executable (fonts, caches and locale files it
// maps for reading are no modules).
std::vector<TLoadedModule> LoadedModulesOf(int pid)
{
    struct TMapped {
        KrlModule lowest = ~KrlModule(0);
        KrlModule start = 0; // where the file's first bytes are mapped; 0: nowhere
        bool executable = false;
    };
    std::map<std::string, TMapped> files;
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string range, perms, offset, dev, inode, path;
        if (!(fields >> range >> perms >> offset >> dev >> inode))
            continue;
        std::getline(fields >> std::ws, path);
        if (path.empty() || path[0] != '/')
            continue;
        TMapped& f = files[path];
        const KrlModule from = KrlModule(std::strtoull(range.c_str(), nullptr, 16));
        f.lowest = std::min(f.lowest, from);
        if (std::strtoull(offset.c_str(), nullptr, 16) == 0 && (f.start == 0 || from < f.start) &&
            perms.find('r') != std::string::npos)
            f.start = from;
        f.executable = f.executable || perms.find('x') != std::string::npos;
    }
    // A module whose file was replaced while it ran is listed by the name the
    // system gives it.
    std::vector<TLoadedModule> modules;
    for (const auto& [path, f] : files)
        if (f.executable && (EndsWith(path, DeletedMark) ? f.start != 0 && IsElfImage(pid, f.start) : IsElfFile(path)))
            modules.push_back({f.lowest, Utf8ToWideStr(path)});
    std::sort(modules.begin(), modules.end(),
              [](const TLoadedModule& a, const TLoadedModule& b) { return a.base < b.base; });
    return modules;
}

// A file name or folder as one line of the list: control characters (a path may
// hold line breaks) become "?".
WideString OneLinePath(WideString text)
{
    for (char16_t& c : text)
        if (c < u' ' || c == 0x7F)
            c = u'?';
    return text;
}

} // namespace

WideString ModuleListText(int pid)
{
    std::vector<TModuleItem> items;
    items.reserve(32);
    for (const TLoadedModule& m : pid != 0 ? LoadedModulesOf(pid) : LoadedModules()) {
        WideString folder = FolderOfPath(m.path);
        if (folder.size() > 1)
            folder.pop_back();
        items.push_back({m.base, OneLinePath(FileNameOfPath(m.path)), OneLinePath(folder), GetFileVersionText(m.path)});
    }
    size_t nameW = 0;
    size_t verW = 0;
    for (const TModuleItem& m : items) {
        nameW = std::max(nameW, m.fileName.size());
        verW = std::max(verW, m.version.size());
    }
    WideString text;
    for (const TModuleItem& m : items) {
        text += u"\r\n" + AddressText(m.base) + u" " + PadToWidthW(m.fileName, -int(nameW + 1), u' ') +
                PadToWidthW(m.version, -int(verW + 1), u' ') + m.folder;
    }
    return text.empty() ? text : text.substr(2);
}

} // namespace krl
