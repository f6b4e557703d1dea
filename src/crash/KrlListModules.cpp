#include "crash/KrlListModules.h"

#include "crash/KrlOsInfo.h"
#include "crash/KrlTools.h"

#include <algorithm>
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

} // namespace

WideString ModuleListText()
{
    std::vector<TModuleItem> items;
    items.reserve(32);
    for (const TLoadedModule& m : LoadedModules()) {
        WideString folder = FolderOfPath(m.path);
        if (folder.size() > 1)
            folder.pop_back();
        items.push_back({m.base, FileNameOfPath(m.path), folder, GetFileVersionText(m.path)});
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
