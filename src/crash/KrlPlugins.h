#pragma once
// Report plugins: named pieces of text that go into every bug report, as a
// header field or as a section of their own. The Plugins setting says which
// take part, in which order.

#include "crash/KrlReportTypes.h"

#include <functional>
#include <optional>

namespace krl {

using TBugReportPluginA = std::function<AnsiString()>;
using TBugReportPluginW = std::function<WideString()>;
using TBugReportPluginExA = std::function<AnsiString(const IKXException&)>;
using TBugReportPluginExW = std::function<WideString(const IKXException&)>;

struct TReportPlugin {
    WideString name;
    WideString description;
    TBugReportPluginA procOldA;
    TBugReportPluginW procOldW;
    TBugReportPluginExA procNewA;
    TBugReportPluginExW procNewW;
    bool ownSection = false;
};

void RegisterReportPlugin(const WideString& name, const WideString& description,
                          TBugReportPluginW proc, bool ownSection);
void RegisterReportPlugin(TReportPlugin plugin);
// Removes the first plugin of exactly that name.
void UnregisterReportPlugin(const WideString& name);
void ClearReportPlugins();
// The first plugin whose name equals name ignoring case (a copy).
std::optional<TReportPlugin> FindReportPlugin(const WideString& name);
// The plugin's text: the first procedure set, in the order A, W, ExA, ExW.
WideString CallReportPlugin(const TReportPlugin& plugin, const IKXException& report);

// The library's own plugins: "hardware", "processes", "modules", with sections.
void RegisterLibraryPlugins();
void UnregisterLibraryPlugins();

} // namespace krl
