/*
 * A process-wide list of report plugins behind one mutex, which every function here takes before
 * it touches the list. Registering appends, so the list keeps registration order and allows
 * duplicate names. Lookup by name ignores case, while unregistering compares names exactly.
 * CallReportPlugin needs no lock because it works on a plugin the caller already holds.
 */
#include "crash/KrlPlugins.h"

#include "crash/KrlListHardware.h"
#include "crash/KrlListModules.h"
#include "crash/KrlListProcesses.h"
#include "crash/KrlReport.h"

#include <unistd.h>

#include <mutex>
#include <vector>

namespace krl {
namespace {

struct Registry {
    std::mutex lock;
    std::vector<TReportPlugin> plugins;
};

// A function-local static is built on its first call, thread-safely by the language's rules, so
// registration from any static initializer finds the registry ready.
Registry& Plugins()
{
    static Registry registry;
    return registry;
}

} // namespace

void RegisterReportPlugin(const WideString& name, const WideString& description,
                          TBugReportPluginW proc, bool ownSection)
{
    TReportPlugin plugin;
    plugin.name = name;
    plugin.description = description;
    // This overload fills only procOldW, so CallReportPlugin reaches it because procOldA stays
    // empty.
    plugin.procOldW = std::move(proc);
    plugin.ownSection = ownSection;
    RegisterReportPlugin(std::move(plugin));
}

void RegisterReportPlugin(TReportPlugin plugin)
{
    std::lock_guard lock(Plugins().lock);
    Plugins().plugins.push_back(std::move(plugin));
}

void UnregisterReportPlugin(const WideString& name)
{
    std::lock_guard lock(Plugins().lock);
    auto& list = Plugins().plugins;
    // The loop returns right after erase, so the now invalid iterator is never advanced.
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->name == name) {
            list.erase(it);
            return;
        }
}

void ClearReportPlugins()
{
    std::lock_guard lock(Plugins().lock);
    Plugins().plugins.clear();
}

std::optional<TReportPlugin> FindReportPlugin(const WideString& name)
{
    std::lock_guard lock(Plugins().lock);
    // The plugin is returned by value, so the caller can run its procedures after the lock is
    // released, even while other threads change the list.
    for (const TReportPlugin& p : Plugins().plugins)
        if (EqualsNoCaseW(p.name, name))
            return p;
    return std::nullopt;
}

WideString CallReportPlugin(const TReportPlugin& plugin, const IKXException& report)
{
    if (plugin.procOldA)
        return AnsiToWide(plugin.procOldA());
    if (plugin.procOldW)
        return plugin.procOldW();
    if (plugin.procNewA)
        return AnsiToWide(plugin.procNewA(report));
    if (plugin.procNewW)
        return plugin.procNewW(report);
    return {};
}

void RegisterLibraryPlugins()
{
    RegisterReportPlugin(u"hardware", u"list of installed hardware", HardwareListText, true);
    RegisterReportPlugin(u"processes", u"list of running processes", ProcessListText, true);
    // The modules of the process the exception happened in (the crashed one,
    // when the crash helper makes the report).
    TReportPlugin modules;
    modules.name = u"modules";
    modules.description = u"list of loaded modules";
    modules.procNewW = [](const IKXException& report) {
        // An empty report gives pid 0. A report made by this very process also passes 0. A report
        // from the crash helper about process 4321 passes 4321.
        const int pid = report ? report->Facts().processId : 0;
        return ModuleListText(pid == int(getpid()) ? 0 : pid);
    };
    modules.ownSection = true;
    RegisterReportPlugin(std::move(modules));
}

void UnregisterLibraryPlugins()
{
    // Plugins are removed in the reverse order of their registration, each by its exact name.
    UnregisterReportPlugin(u"modules");
    UnregisterReportPlugin(u"processes");
    UnregisterReportPlugin(u"hardware");
}

} // namespace krl
