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

bool IsElfFile(const std::string& path)
{
    char magic[4] = {};
    std::ifstream file(path, std::ios::binary);
    return file.read(magic, sizeof magic) && std::string_view(magic, 4) == "\x7f" "ELF";
}

// The code modules of another process, at their lowest address, in address
// order: the ELF files it maps executable (fonts, caches and locale files it
// maps for reading are no modules).
std::vector<TLoadedModule> LoadedModulesOf(int pid)
{
    struct TMapped {
        KrlModule lowest = ~KrlModule(0);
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
        if (path.empty() || path[0] != '/' || path.find(" (deleted)") != std::string::npos)
            continue;
        TMapped& f = files[path];
        f.lowest = std::min(f.lowest, KrlModule(std::strtoull(range.c_str(), nullptr, 16)));
        f.executable = f.executable || perms.find('x') != std::string::npos;
    }
    std::vector<TLoadedModule> modules;
    for (const auto& [path, f] : files)
        if (f.executable && IsElfFile(path))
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
