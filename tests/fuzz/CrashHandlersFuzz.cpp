// The crash library's handler lists and report plugins against a plain model:
// handlers of every kind registered and unregistered, fired with every
// combination of phase, sync and handled; handlers and plugins that register,
// unregister, clear, raise or fire again while they are called. A firing walks
// the handlers registered when it began and skips those unregistered meanwhile.
// After every step the calls made and the plugins found agree with the model.

#include "FuzzOperations.h"
#include "FuzzSupport.h"

#include "crash/KrlHandlers.h"
#include "crash/KrlPlugins.h"
#include "crash/KrlReport.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace krl;

// The six lists: exception, action and hidden handlers; procedures and methods.
enum EList { lExc, lExcOO, lAct, lActOO, lHid, lHidOO, lCount };
// Eight procedures per procedure list; a method list reaches eight too, as four objects times two
// codes.
constexpr int kSlots = 8;

// One registration; it compares equal only when slot, sync and phase all match, which is how the
// model tells a repeat registration.
struct TEntry {
    int slot = 0;
    TSyncType sync = stDontSync;
    TExceptPhase phase = epNotHandledYet;
    bool operator==(const TEntry&) const = default;
};

// What a handler or plugin does when it is called.
struct TReaction {
    int handled = 0; // 1: set, 2: clear
    bool raise = false;
    int change = 0;  // 1: register `other`, 2: unregister `other`, 3: unregister itself, 4: fire again
    // The list for changes 1 and 2; for plugins, `other.slot` instead picks a name, modulo how
    // many plugins were ever registered.
    int otherList = 0;
    TEntry other;
};

// Shared by the real handlers and the model: `model` holds the lists the library should have,
// `reactions` what each list and slot does when called, `calls` the real calls in order, `params`
// the current firing's parameters so a fire-again reaction can copy them, and `depth` how deep
// real firings are nested.
struct TState {
    std::array<std::vector<TEntry>, lCount> real;  // kept by the calls the handlers make
    std::array<std::vector<TEntry>, lCount> model;
    std::array<std::array<TReaction, kSlots>, lCount> reactions;
    std::vector<std::pair<int, int>> calls; // list, slot
    TFireHandlersParams* params = nullptr;
    int depth = 0;
} S;

// Their addresses are the method objects; a called method finds its slot by the address's index in
// this array.
std::array<int, 4> Objects;

TExceptEventOO ExcOO(int slot);
TExceptActionEventOO ActOO(int slot);
TExceptEvent ExcProc(int slot);
TExceptActionEvent ActProc(int slot);

bool Listed(const std::vector<TEntry>& list, const TEntry& e)
{
    return std::find(list.begin(), list.end(), e) != list.end();
}

void Register(int list, const TEntry& e)
{
    switch (list) {
    case lExc: RegisterExceptionHandler(ExcProc(e.slot), e.sync, e.phase); break;
    case lExcOO: RegisterExceptionHandler(ExcOO(e.slot), e.sync, e.phase); break;
    case lAct: RegisterActionHandler(ActProc(e.slot), e.sync); break;
    case lActOO: RegisterActionHandler(ActOO(e.slot), e.sync); break;
    case lHid: RegisterHiddenExceptionHandler(ExcProc(e.slot), e.sync); break;
    case lHidOO: RegisterHiddenExceptionHandler(ExcOO(e.slot), e.sync); break;
    }
}

// Only exception lists keep a phase; the others are stored with epNotHandledYet, so an entry
// differing only in phase counts as the same and is not added twice.
void ModelRegister(int list, TEntry e)
{
    if (list != lExc && list != lExcOO)
        e.phase = epNotHandledYet;
    if (!Listed(S.model[std::size_t(list)], e))
        S.model[std::size_t(list)].push_back(e);
}

void Unregister(int list, int slot)
{
    switch (list) {
    case lExc: UnregisterExceptionHandler(ExcProc(slot)); break;
    case lExcOO: UnregisterExceptionHandler(ExcOO(slot)); break;
    case lAct: UnregisterActionHandler(ActProc(slot)); break;
    case lActOO: UnregisterActionHandler(ActOO(slot)); break;
    case lHid: UnregisterHiddenExceptionHandler(ExcProc(slot)); break;
    case lHidOO: UnregisterHiddenExceptionHandler(ExcOO(slot)); break;
    }
}

void ModelUnregister(int list, int slot)
{
    // Every entry of the slot goes, whatever its sync and phase, as the library unregisters by
    // procedure or method alone.
    std::erase_if(S.model[std::size_t(list)], [&](const TEntry& e) { return e.slot == slot; });
}

// The real handler's reaction (the model applies the same one in its own run).
void React(int list, int slot, bool& handled)
{
    // The call is recorded before the reaction, so a handler that raises or unregisters itself
    // still appears in the sequence.
    S.calls.emplace_back(list, slot);
    const TReaction& r = S.reactions[std::size_t(list)][std::size_t(slot)];
    if (r.handled)
        handled = r.handled == 1;
    switch (r.change) {
    case 1: Register(r.otherList, r.other); break;
    case 2: Unregister(r.otherList, r.other.slot); break;
    case 3: Unregister(list, slot); break;
    case 4:
        // A nested firing reuses a copy of the current parameters and stops at two levels, so a
        // handler that fires again cannot recurse without end.
        if (S.depth < 2 && S.params) {
            TFireHandlersParams again = *S.params;
            ++S.depth;
            CallHandlerLists(again);
            --S.depth;
        }
        break;
    }
    if (r.raise)
        throw std::runtime_error("handler");
}

// Procedures: one per slot; a list is told by the hidden flag of the call.
bool HiddenCall = false;
// Exception and hidden procedures share one function per slot; `HiddenCall`, set before each real
// firing, decides which list the call is credited to.
template <int N> void ExcProcN(const IKXException&, bool& handled) { React(HiddenCall ? lHid : lExc, N, handled); }
template <int N> void ActProcN(TExceptAction, const IKXException&, bool& handled) { React(lAct, N, handled); }

void ExcMethodA(void* object, const IKXException&, bool& handled)
{
    React(HiddenCall ? lHidOO : lExcOO, int(static_cast<int*>(object) - Objects.data()), handled);
}
void ExcMethodB(void* object, const IKXException&, bool& handled)
{
    // Code B serves slots 4 to 7, so its index in `Objects` gets 4 added; for example object 2
    // with code B is slot 6.
    React(HiddenCall ? lHidOO : lExcOO, 4 + int(static_cast<int*>(object) - Objects.data()), handled);
}
void ActMethodA(void* object, TExceptAction, const IKXException&, bool& handled)
{
    React(lActOO, int(static_cast<int*>(object) - Objects.data()), handled);
}
void ActMethodB(void* object, TExceptAction, const IKXException&, bool& handled)
{
    React(lActOO, 4 + int(static_cast<int*>(object) - Objects.data()), handled);
}

// Builds the eight instantiations in slot order, so `ExcProc(slot)` always yields the same
// function pointer and unregistering matches registering.
template <int... N> constexpr std::array<TExceptEvent, sizeof...(N)> ExcProcs(std::integer_sequence<int, N...>)
{
    return {&ExcProcN<N>...};
}
template <int... N> constexpr std::array<TExceptActionEvent, sizeof...(N)> ActProcs(std::integer_sequence<int, N...>)
{
    return {&ActProcN<N>...};
}

TExceptEvent ExcProc(int slot) { return ExcProcs(std::make_integer_sequence<int, kSlots>())[std::size_t(slot)]; }
TExceptActionEvent ActProc(int slot) { return ActProcs(std::make_integer_sequence<int, kSlots>())[std::size_t(slot)]; }
// Two slots of a method list share an object or a code, never both.
TExceptEventOO ExcOO(int slot) { return {slot < 4 ? &ExcMethodA : &ExcMethodB, &Objects[std::size_t(slot % 4)]}; }
TExceptActionEventOO ActOO(int slot) { return {slot < 4 ? &ActMethodA : &ActMethodB, &Objects[std::size_t(slot % 4)]}; }

// A handler fits when its sync kind matches the call: stDontSync only for unsynced calls, the
// others only for synced ones, and after a failed sync only stTrySyncCallAlways. For example
// stTrySyncCallAlways with callSync true and syncFailed true fits; any other synced kind then does
// not.
bool Eligible(TSyncType sync, const TFireHandlersParams& p)
{
    return (sync != stDontSync) == p.callSync && (!p.syncFailed || sync == stTrySyncCallAlways);
}

// Counts calls at nesting depth 0 only, the model of what `CallHandlerLists` answers.
int OuterCalls = 0;

// The model's firing: which handlers, in which order, and what becomes of handled.
void ModelFire(TFireHandlersParams& p, std::vector<std::pair<int, int>>& calls, int depth)
{
    // The walk goes over this copy, so handlers registered during it are not reached, while `call`
    // checks the live model and skips those unregistered meanwhile.
    const auto lists = S.model; // the handlers of the moment of firing
    const TExceptPhase phase = p.exc->GetPhase();
    // From epPostProcessing on, handled no longer stops the walk and is reset to false afterwards.
    const bool late = phase >= epPostProcessing;
    // ... each called only while it is still registered
    const auto call = [&](int list, const TEntry& e) {
        if (!Listed(S.model[std::size_t(list)], e))
            return;
        calls.emplace_back(list, e.slot);
        if (depth == 0)
            ++OuterCalls;
        const TReaction& r = S.reactions[std::size_t(list)][std::size_t(e.slot)];
        if (r.handled)
            p.handled = r.handled == 1;
        switch (r.change) {
        case 1: ModelRegister(r.otherList, r.other); break;
        case 2: ModelUnregister(r.otherList, r.other.slot); break;
        case 3: ModelUnregister(list, e.slot); break;
        case 4:
            if (depth < 2) {
                TFireHandlersParams again = *S.params;
                ModelFire(again, calls, depth + 1);
            }
            break;
        }
    };
    // Unless `all` is set or the phase is late, the walk stops once handled is set; `byPhase`
    // limits it to entries of the report's current phase.
    const auto walk = [&](int list, bool all, bool byPhase) {
        for (const TEntry& e : lists[std::size_t(list)]) {
            if (!all && p.handled && !late)
                break;
            if (!Eligible(e.sync, p) || (byPhase && e.phase != phase))
                continue;
            call(list, e);
        }
    };
    // Exceptions try methods before procedures, the procedures only if still unhandled or late;
    // actions stop on handled in any phase and ignore phase; hidden handlers are all called
    // whatever handled says.
    switch (p.eventType) {
    case hetException:
        walk(lExcOO, false, true);
        if (!p.handled || late)
            walk(lExc, false, true);
        if (late)
            p.handled = false;
        break;
    case hetAction:
        for (const TEntry& e : lists[lActOO]) {
            if (p.handled)
                break;
            if (Eligible(e.sync, p))
                call(lActOO, e);
        }
        for (const TEntry& e : lists[lAct]) {
            if (p.handled)
                break;
            if (Eligible(e.sync, p))
                call(lAct, e);
        }
        break;
    case hetHidden:
        walk(lHidOO, true, false);
        walk(lHid, true, false);
        if (late)
            p.handled = false;
        break;
    }
}

// Slot, sync kind (0 to 2) and phase (0 to 4) come from the input.
TEntry AnEntry(TFuzzOperations& in)
{
    TEntry e;
    e.slot = int(in.Range(0, kSlots - 1));
    e.sync = TSyncType(in.Range(0, 2));
    e.phase = TExceptPhase(in.Range(0, 4));
    return e;
}

// ---- plugins ----

struct TPluginModel {
    // `id` indexes `PluginReactions` and `PluginNames`; ids are never reused.
    WideString name;
    int id = 0;
};
std::vector<TPluginModel> PluginModel;
std::vector<TReaction> PluginReactions;
std::vector<WideString> PluginNames;

WideString PluginName(TFuzzOperations& in)
{
    // "a"/"A" and "ab"/"aB" differ only in case, which exercises the case-blind lookup; the empty
    // name is among them too.
    static const char16_t names[][4] = {u"a", u"A", u"b", u"ab", u"aB", u""};
    return names[in.Range(0, 5)];
}

bool SameNoCase(const WideString& a, const WideString& b)
{
    if (a.size() != b.size())
        return false;
    // Compared unit by unit with `std::tolower`.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(int(a[i])) != std::tolower(int(b[i])))
            return false;
    return true;
}

void RegisterPlugin(WideString name)
{
    const int id = int(PluginReactions.size());
    PluginReactions.push_back({});
    PluginNames.push_back(name);
    // The callback reads its reaction when called, so a reaction set after registering takes
    // effect; a registration it makes goes through this function and so into the model as well.
    RegisterReportPlugin(name, u"", [id]() -> WideString {
        const TReaction r = PluginReactions[std::size_t(id)];
        if (r.change == 1)
            RegisterPlugin(PluginNames[std::size_t(r.other.slot % int(PluginNames.size()))]);
        if (r.change == 2)
            UnregisterReportPlugin(PluginNames[std::size_t(r.other.slot % int(PluginNames.size()))]);
        if (r.change == 3)
            ClearReportPlugins();
        if (r.raise)
            throw std::runtime_error("plugin");
        return u"text " + std::u16string(1, char16_t(u'0' + id % 10));
    }, id % 2 == 0);
    PluginModel.push_back({name, id});
}

void PluginStep(TFuzzOperations& in)
{
    switch (in.Operation(4)) {
    case 0: {
        const std::size_t before = PluginReactions.size();
        RegisterPlugin(PluginName(in));
        PluginReactions[before].change = int(in.Range(0, 4));
        PluginReactions[before].other.slot = int(in.Range(0, 7));
        PluginReactions[before].raise = in.Range(0, 7) == 0;
        break;
    }
    case 1: {
        const WideString name = PluginName(in);
        UnregisterReportPlugin(name);
        // Unregistering is modelled as removing the first entry of exactly that name.
        const auto it = std::find_if(PluginModel.begin(), PluginModel.end(),
                                     [&](const TPluginModel& m) { return m.name == name; });
        if (it != PluginModel.end())
            PluginModel.erase(it);
        break;
    }
    case 2:
        // Clearing happens on one such step in four.
        if (in.Range(0, 3) == 0) {
            ClearReportPlugins();
            PluginModel.clear();
        }
        break;
    default: {
        const WideString name = PluginName(in);
        const std::optional<TReportPlugin> found = FindReportPlugin(name);
        // The plugin found should be the first one, in registration order, whose name matches
        // without case; its name and section flag are compared with that entry.
        const auto it = std::find_if(PluginModel.begin(), PluginModel.end(),
                                     [&](const TPluginModel& m) { return SameNoCase(m.name, name); });
        if (found.has_value() != (it != PluginModel.end()))
            FuzzFail("plugins: found or not");
        if (!found)
            break;
        if (found->name != it->name || found->ownSection != (it->id % 2 == 0))
            FuzzFail("plugins: the first of that name");
        const int id = it->id;
        const TReaction r = PluginReactions[std::size_t(id)];
        WideString text;
        bool raised = false;
        try {
            text = CallReportPlugin(*found, {});
        } catch (const std::runtime_error&) {
            raised = true;
        }
        if (raised != r.raise || (!raised && text != u"text " + std::u16string(1, char16_t(u'0' + id % 10))))
            FuzzFail("plugins: the text of a call");
        // the model of what the call did to the list
        const std::size_t names = PluginNames.size();
        // (a registration during the call is in the model already: RegisterPlugin keeps both)
        if (r.change == 2) {
            // Mirrors the callback's choice of name, the same modulo over the names list's size.
            const WideString gone = PluginNames[std::size_t(r.other.slot) % names];
            const auto g = std::find_if(PluginModel.begin(), PluginModel.end(),
                                        [&](const TPluginModel& m) { return m.name == gone; });
            if (g != PluginModel.end())
                PluginModel.erase(g);
        }
        if (r.change == 3)
            PluginModel.clear();
        break;
    }
    }
}

void Reset()
{
    // The library's lists outlive one input, so every slot of every list is unregistered before
    // and after each run.
    for (int list = 0; list < lCount; ++list)
        for (int slot = 0; slot < kSlots; ++slot)
            Unregister(list, slot);
    for (auto& l : S.model)
        l.clear();
    for (auto& l : S.reactions)
        l.fill({});
    ClearReportPlugins();
    PluginModel.clear();
    PluginReactions.clear();
    PluginNames.clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const IKXException report = [] {
        // Library messages are silenced once; the one report object serves every firing.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        return TIKXException::NewExceptionReport(0, {});
    }();
    Reset();
    TFuzzOperations in(data, size);
    for (int steps = 0; !in.Done() && steps < 300; ++steps) {
        switch (in.Operation(6)) {
        case 0:
        case 1: {
            const int list = int(in.Range(0, lCount - 1));
            const TEntry e = AnEntry(in);
            // The reaction is set before registering; registering the same slot again replaces its
            // reaction.
            TReaction& r = S.reactions[std::size_t(list)][std::size_t(e.slot)];
            r.handled = int(in.Range(0, 2));
            r.raise = in.Range(0, 7) == 0;
            r.change = int(in.Range(0, 4));
            r.otherList = int(in.Range(0, lCount - 1));
            r.other = AnEntry(in);
            Register(list, e);
            ModelRegister(list, e);
            break;
        }
        case 2: {
            const int list = int(in.Range(0, lCount - 1));
            const int slot = int(in.Range(0, kSlots - 1));
            Unregister(list, slot);
            ModelUnregister(list, slot);
            break;
        }
        case 3:
        case 4: {
            TFireHandlersParams p;
            p.eventType = THandlerEventType(in.Range(0, 2));
            p.action = TExceptAction(in.Range(0, 13));
            p.exc = report;
            p.handled = in.Bool();
            p.callSync = in.Bool();
            p.syncFailed = in.Bool();
            report->SetPhase(TExceptPhase(in.Range(0, 4)));
            // The model runs first on its own copy of the parameters; its resulting lists are kept
            // and put in place only after the real firing, whose calls, answer and handled flag
            // must then match.
            TFireHandlersParams m = p;
            S.params = &m;
            std::vector<std::pair<int, int>> expected;
            OuterCalls = 0;
            const auto before = S.model;
            ModelFire(m, expected, 0);
            const auto after = S.model;
            S.model = before;
            S.calls.clear();
            S.params = &p;
            // Tells the shared procedures whether this firing's calls are hidden ones.
            HiddenCall = p.eventType == hetHidden;
            const bool called = CallHandlerLists(p);
            S.params = nullptr;
            S.model = after;
            if (S.calls != expected)
                FuzzFail("handlers: other calls than the lists hold");
            if (called != (OuterCalls > 0))
                FuzzFail("handlers: the answer whether one was called");
            if (p.handled != m.handled)
                FuzzFail("handlers: handled");
            break;
        }
        default:
            PluginStep(in);
            break;
        }
        // lists as seen from outside
        bool hidden = !S.model[lHid].empty() || !S.model[lHidOO].empty();
        // Whether any hidden handler is registered must follow the model after every step.
        if (HiddenExceptionHandlersRegistered() != hidden)
            FuzzFail("handlers: hidden handlers registered");
        // A complete-report handler is an exception-list entry registered for the epCompleteReport
        // phase.
        bool complete = false;
        for (int l : {lExc, lExcOO})
            for (const TEntry& e : S.model[std::size_t(l)])
                complete = complete || e.phase == epCompleteReport;
        if (HasCompleteReportHandlers() != complete)
            FuzzFail("handlers: complete-report handlers");
    }
    Reset();
    return 0;
}
