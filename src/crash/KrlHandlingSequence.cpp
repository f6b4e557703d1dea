#include "crash/KrlHandlingSequence.h"

#include "crash/KrlBugReportFile.h"
#include "crash/KrlExceptInfo.h"
#include "crash/KrlFreezeWatch.h"
#include "crash/KrlHandling.h"
#include "crash/KrlHandlers.h"
#include "crash/KrlReport.h"
#include "crash/KrlSendBugReport.h"
#include "crash/KrlStackTraceText.h"
#include "crash/KrlTools.h"
#include "crash/KrlWindows.h"

#include <QtGlobal>

#include <unistd.h>

#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <thread>

namespace krl {

namespace {

// How long the end of an exception waits for bug reports still being sent.
constexpr std::uint32_t BackgroundSendWaitMs = 120000;

std::mutex SequenceLock;
THandlingSequence& Sequence()
{
    static THandlingSequence sequence;
    return sequence;
}

// What the box decided and the background sends, per report.
struct TReportState {
    std::mutex lock;
    std::map<const TIKXException*, TEndAction> decisions;
    // A background send runs detached and signals its end here.
    std::map<const TIKXException*, std::shared_future<void>> sends;
    std::atomic<int> sending{0};
    // Reports saved before the box asked, until the user's choice is known,
    // with the report's number at that save.
    struct TEarlySave {
        TSavedBugReport saved;
        std::int64_t number = 0;
    };
    std::map<const TIKXException*, TEarlySave> saved;
    // Held while an early save is saved again or taken.
    std::mutex resaving;
};
TReportState& ReportState()
{
    static TReportState state;
    return state;
}

void Decide(const IKXException& report, TEndAction action)
{
    std::lock_guard lock(ReportState().lock);
    ReportState().decisions[report.get()] = action;
}

bool TakeDecision(const IKXException& report, TEndAction& action)
{
    auto& s = ReportState();
    std::lock_guard lock(s.lock);
    const auto it = s.decisions.find(report.get());
    if (it == s.decisions.end())
        return false;
    action = it->second;
    s.decisions.erase(it);
    return true;
}

void FireAction(TExceptAction action, const IKXException& report, bool& handled)
{
    RunHandlers(hetAction, action, report, handled, false);
}

std::shared_future<void> TakeSend(const IKXException& report)
{
    auto& s = ReportState();
    std::lock_guard lock(s.lock);
    std::shared_future<void> send;
    if (auto it = s.sends.find(report.get()); it != s.sends.end()) {
        send = it->second;
        s.sends.erase(it);
    }
    return send;
}

void AutoSend(const WideString& text, const IKXException& report)
{
    bool handled = false;
    FireAction(eaSendBugReport, report, handled);
    if (handled)
        return;
    if (report->GetAppendScreenShot())
        report->GetScreenShot();
    if (const std::shared_future<void> previous = TakeSend(report); previous.valid())
        previous.wait();
    auto done = std::make_shared<std::promise<void>>();
    {
        std::lock_guard lock(ReportState().lock);
        ReportState().sends[report.get()] = done->get_future().share();
    }
    ++ReportState().sending;
    std::thread([text, report, done] {
        try {
            if (const auto& send = ReportServices().sendBugReport)
                send(text, report);
        } catch (const std::exception& e) {
            qWarning("Krellix: the automatic send failed: %s", e.what());
        }
        --ReportState().sending;
        done->set_value();
    }).detach();
    handled = false;
    FireAction(eaSendBugReport3, report, handled);
}

// Runs once the report is complete: automatic send and clipboard copy.
void RunAutoActions(bool complete, const WideString& text, const IKXException& report)
{
    if (!complete || !report->FirstCompleteCallback())
        return;
    if (report->GetAutoSend() && !text.empty())
        AutoSend(text, report);
    if (report->GetAutoClipboard()) {
        if (!text.empty())
            if (auto host = Windows())
                host->CopyToClipboard(text);
    } else {
        report->UnregisterBugReportCallback(RunAutoActions);
    }
}

bool TakeSaved(const IKXException& report, TSavedBugReport& saved)
{
    auto& s = ReportState();
    std::lock_guard resaving(s.resaving);
    std::lock_guard lock(s.lock);
    const auto it = s.saved.find(report.get());
    if (it == s.saved.end())
        return false;
    saved = std::move(it->second.saved);
    s.saved.erase(it);
    return true;
}

// A report saved before the box asked that has changed since (the user's
// contact data and description, say) takes the place of what was saved, so
// that the file, and the copy of it that is sent, hold the report as it is.
void UpdateEarlySave(const IKXException& report)
{
    auto& s = ReportState();
    std::lock_guard resaving(s.resaving);
    TReportState::TEarlySave early;
    {
        std::lock_guard lock(s.lock);
        const auto it = s.saved.find(report.get());
        if (it == s.saved.end())
            return;
        early = it->second;
    }
    const std::int64_t number = report->ReportNumber();
    if (number == early.number)
        return;
    const WideString text = report->GetBugReport(true, InfiniteWait);
    if (!text.empty() && text != report->GetSavedReport() && !ResaveBugReport(early.saved, text, *report)) {
        qWarning("Krellix: the changed bug report could not be saved again");
        return;
    }
    early.number = number;
    std::lock_guard lock(s.lock);
    s.saved[report.get()] = std::move(early);
}

// The automatic save of a report, once, between its two actions (a handler of
// the first may take it over); true when the file was written, `saved` (when
// given) noting what was written.
bool SaveWithActions(const IKXException& report, TSavedBugReport* saved)
{
    if (!report->FirstAutoSave())
        return false;
    const WideString text = report->GetBugReport(true, InfiniteWait);
    if (text.empty())
        return false;
    bool handled = false;
    FireAction(eaSaveBugReport, report, handled);
    if (handled)
        return false;
    const bool written = SaveBugReportFile(WideString(), text, *report, true, saved);
    handled = false;
    FireAction(eaSaveBugReport3, report, handled);
    return written;
}

// The automatic save, done as soon as the report is made and before the box
// asks, so that a program killed while the box is open keeps its report. The
// user's choice later keeps it, or takes it out again when it was sent and
// only unsent reports are to be saved.
void SaveReportAtOnce(const IKXException& report)
{
    if (!report->GetAutoSave() || !report->GetCreateBugReport())
        return;
    if (report->GetAutoSaveIfNotSent() && report->GetMailWasSent())
        return;
    // Taken before the text: a change while it is made is found later by the text.
    TReportState::TEarlySave early;
    early.number = report->ReportNumber();
    if (SaveWithActions(report, &early.saved)) {
        std::lock_guard lock(ReportState().lock);
        ReportState().saved[report.get()] = std::move(early);
    }
}

// The burst rule: 0 never, 1 always, N: the ten recent exceptions within N seconds.
bool Burst(std::uint32_t seconds) { return ExceptionBurst(std::int64_t(seconds)); }

TEndAction AutomaticDecision(const IKXException& report, bool continueAllowed)
{
    bool handled = false;
    if (Burst(report->GetAutoClose()) || (!continueAllowed && !Burst(report->GetAutoRestart()))) {
        FireAction(eaCloseApplication, report, handled);
        FinishException(report, true);
        return TEndAction::eaClose;
    }
    if (Burst(report->GetAutoRestart())) {
        FireAction(eaRestartApplication, report, handled);
        FinishException(report, true);
        return TEndAction::eaRestart;
    }
    FireAction(eaContinueApplication, report, handled);
    return TEndAction::eaContinue;
}

// The please-wait box while the report's start is being made.
class TPleaseWait {
public:
    explicit TPleaseWait(TIKXException& report)
    {
        if (!report.GetShowPleaseWaitBox() || report.GetShowSetting() == TKXShowSetting::ssNothing)
            return;
        fHost = Windows();
        if (!fHost)
            return;
        fAlert = fHost->CreateProgress(report.GetPleaseWaitTitle(), true);
        fHost->AddProgressArea(fAlert, report.GetPleaseWaitText(), 1);
        fHost->ShowProgress(fAlert);
        fReport = &report;
        report.SetTraceProgress([host = fHost, alert = fAlert](int position) { host->SetProgress(alert, 0, position); });
    }
    ~TPleaseWait() { Close(); }
    void Close()
    {
        if (fReport)
            fReport->SetTraceProgress(nullptr);
        if (fHost)
            fHost->CloseProgress(fAlert);
        fHost = nullptr;
        fReport = nullptr;
    }

private:
    TIKXException* fReport = nullptr;
    std::shared_ptr<TKrlWindows> fHost;
    int fAlert = 0;
};

bool MainPhase(const IKXException& report, const TKXExceptionFacts& facts, bool& paused)
{
    if (facts.type != etFrozen && report->GetSuspendThreads() && facts.processId == getpid()) {
        PauseRuntimeThreads(true, 0);
        paused = true;
    }
    if (report->GetCreateScreenShot())
        report->GetScreenShot(); // while the screen still shows the moment
    TPleaseWait wait(*report);
    if (report->GetCreateBugReport())
        report->GetBugReport(false, InfiniteWait); // starts the building
    return FireExceptionHandlers(report, epMainPhase);
}

TExceptionFacts ReportFacts(const TKXExceptionFacts& facts)
{
    TExceptionFacts f;
    f.type = facts.type;
    f.className = facts.className;
    if (const std::type_info* type = ExceptTypeInfo(facts.object))
        f.classBases = BaseClassNames(*type);
    f.message = facts.message;
    f.exceptAddr = facts.address;
    f.crashedThreadId = facts.threadId != 0 ? facts.threadId : CurrentThreadId();
    f.currentEsp = facts.stackPointer;
    f.currentEbp = facts.framePointer;
    f.extException = facts.signalNumber != 0;
    f.vyrTermination = facts.className == u"VyrTermination" || facts.className == u"krl::VyrTermination";
    f.source = std::uint8_t(facts.source);
    f.continueAllowed = facts.continueAllowed;
    f.processId = facts.processId;
    f.preparedStack =
        PackFrames(facts.stack.items);
    f.inner = facts.inner;
    if (facts.processId != 0 && facts.processId != getpid())
        f.threads = facts.threads;
    // Frames of the other threads, read from outside (of another process after a
    // fatal signal, or of this one for a C++ exception).
    for (const auto& [id, stack] : facts.threadStacks)
        f.threadStacks.emplace_back(
            id, PackFrames(stack.items));
    if (facts.context) {
        f.context = facts.context;
    } else if (facts.signalNumber != 0) {
        TContextRecord context;
        context.rip = facts.address;
        context.rsp = facts.stackPointer;
        context.rbp = facts.framePointer;
        f.context = context;
    }
    return f;
}

} // namespace

bool ClassInList(const TKXExceptionFacts& facts, const WideString& list)
{
    WideString names = list;
    TidyDelimitedList(names, ',');
    if (names.empty())
        return false;
    const std::type_info* type = ExceptTypeInfo(facts.object);
    std::size_t at = 0;
    while (at <= names.size()) {
        const std::size_t end = names.find(u',', at);
        const WideString name = names.substr(at, end == WideString::npos ? WideString::npos : end - at);
        if (!name.empty()) {
            const AnsiString utf8 = WideStrToUtf8(name);
            if (type ? ClassInheritsFromName(*type, utf8) : facts.className == name)
                return true;
        }
        if (end == WideString::npos)
            break;
        at = end + 1;
    }
    return false;
}

void ApplyExceptionFilter(TIKXException& r, const TKXExceptionFacts& facts)
{
    bool noBugRep, noScrShot, noSuspend, noHandlers;
    TKXShowSetting show;
    WideString assistant;
    if (ClassInList(facts, r.GetFilter1Classes())) {
        noBugRep = r.GetFilter1NoBugReport();
        noScrShot = r.GetFilter1NoScreenShot();
        noSuspend = r.GetFilter1NoSuspend();
        noHandlers = r.GetFilter1NoHandlers();
        show = r.GetFilter1ShowSetting();
        assistant = r.GetFilter1Assistant();
    } else if (ClassInList(facts, r.GetFilter2Classes())) {
        noBugRep = r.GetFilter2NoBugReport();
        noScrShot = r.GetFilter2NoScreenShot();
        noSuspend = r.GetFilter2NoSuspend();
        noHandlers = r.GetFilter2NoHandlers();
        show = r.GetFilter2ShowSetting();
        assistant = r.GetFilter2Assistant();
    } else {
        noBugRep = r.GetGeneralNoBugReport();
        noScrShot = r.GetGeneralNoScreenShot();
        noSuspend = r.GetGeneralNoSuspend();
        noHandlers = r.GetGeneralNoHandlers();
        show = r.GetGeneralShowSetting();
        assistant = r.GetGeneralAssistant();
    }
    r.SetCreateBugReport(!noBugRep);
    r.SetCreateScreenShot(!noScrShot && r.GetScreenShotDepth() > 0);
    r.SetSuspendThreads(!noSuspend && r.GetSuspendThreads());
    r.SetCallHandlers(!noHandlers);
    r.SetShowSetting(show);
    r.SetShowAssistant(assistant);
}

IKXException NewExceptionReport(const TKXExceptionFacts& facts, IKXModuleSettings settings)
{
    if (!settings)
        settings = MainSettings();
    const KrlModule module = settings ? settings->Module() : LibraryInstance;
    IKXException report = TIKXException::NewExceptionReport(module, ReportFacts(facts));
    ApplyExceptionFilter(*report, facts);
    report->SetAppendScreenShot(report->GetCreateScreenShot());
    return report;
}

TEndAction HandleExceptionRequest(TKXExceptionFacts& facts)
{
    if (facts.signalNumber != 0)
        facts.continueAllowed = false; // nothing after a fatal signal may be trusted
    TEndAction result = facts.continueAllowed ? TEndAction::eaContinue : TEndAction::eaClose;
    bool paused = false;
    try {
        if (ReportState().sending.load() == 0) // a running send still reads its files
            ClearBugReportTempFolder();
        IKXModuleSettings settings;
        if (facts.processId == getpid() && facts.address != 0)
            settings = SettingsOfAddress(reinterpret_cast<const void*>(facts.address));
        const IKXException report = NewExceptionReport(facts, settings);
        report->SetPhase(epQuickFiltering);
        bool handled = facts.type == etHidden;
        if (handled)
            RunHandlers(hetHidden, eaNone, report, handled, false);
        else
            handled = FireExceptionHandlers(report, epQuickFiltering);
        report->SetPhase(epMainPhase);
        if (!handled)
            handled = MainPhase(report, facts, paused);
        report->SetPhase(epPostProcessing);
        if (!handled)
            handled = FireExceptionHandlers(report, epPostProcessing);
        if (!handled || !facts.continueAllowed) {
            if (!handled) {
                if (report->GetAutoSave() || report->GetAutoSend() || report->GetAutoClipboard())
                    report->RegisterBugReportCallback(RunAutoActions, true);
                SaveReportAtOnce(report);
                report->Show();
            }
            TEndAction chosen;
            if (TakeDecision(report, chosen))
                result = chosen; // closed or restarted from the box
            else if (facts.continueAllowed && report->GetShowSetting() != TKXShowSetting::ssNothing &&
                     Windows())
                result = TEndAction::eaContinue; // the user went on in the box
            else
                result = AutomaticDecision(report, facts.continueAllowed);
            if (!handled && result == TEndAction::eaContinue)
                FinishException(report, false);
        }
        ResetFreezeWatchMisses();
    } catch (const std::exception& e) {
        qWarning("Krellix: the handling sequence failed: %s", e.what());
    }
    if (paused)
        PauseRuntimeThreads(false, 0);
    return result;
}

void FinishException(const IKXException& report, bool waitForSending)
{
    if (report->CriticalBugReportCallbackExists() ||
        (HasCompleteReportHandlers() && report->GetCallHandlers()))
        report->GetBugReport(true, InfiniteWait);
    SaveReportIfDue(report, true);
    const std::shared_future<void> send = TakeSend(report);
    if (waitForSending && send.valid())
        send.wait();
    // A send the report started in the background goes on its own thread.
    if (waitForSending && !WaitForBackgroundSends(BackgroundSendWaitMs))
        qWarning("Krellix: a bug report was still being sent after %u ms", BackgroundSendWaitMs);
}

void SaveReportIfDue(const IKXException& report, bool afterUserActions)
{
    if (!report->GetAutoSave())
        return;
    if (afterUserActions) {
        // Saved before the box asked: a report sent meanwhile goes again, one
        // changed meanwhile is saved as it now is.
        const bool withdraw = report->GetAutoSaveIfNotSent() && report->GetMailWasSent();
        if (!withdraw)
            UpdateEarlySave(report);
        if (TSavedBugReport saved; TakeSaved(report, saved)) {
            if (withdraw)
                WithdrawBugReport(saved);
            return;
        }
    }
    if (report->GetAutoSaveIfNotSent() && (!afterUserActions || report->GetMailWasSent()))
        return;
    SaveWithActions(report, nullptr);
}

void InstallHandlingServices()
{
    TReportServices& s = ReportServices();
    s.runHandlers = [](TExceptAction action, const IKXException& report) {
        bool handled = false;
        if (action == eaNone)
            RunHandlers(hetException, eaNone, report, handled, false);
        else
            RunHandlers(hetAction, action, report, handled, true);
        return handled;
    };
    s.closeProgram = [](const IKXException& report) {
        FinishException(report, true);
        Decide(report, TEndAction::eaClose);
    };
    s.restartProgram = [](const IKXException& report) {
        FinishException(report, true);
        Decide(report, TEndAction::eaRestart);
    };
    s.onHandlingThread = [] { return CurrentThreadId() == HandlingThreadId(); };
    s.updateSavedReport = UpdateEarlySave;
}

void SetHandlingSequence(THandlingSequence sequence)
{
    std::lock_guard lock(SequenceLock);
    Sequence() = std::move(sequence);
}

TEndAction RunHandlingSequence(TKXExceptionFacts& facts)
{
    THandlingSequence sequence;
    {
        std::lock_guard lock(SequenceLock);
        sequence = Sequence();
    }
    return sequence ? sequence(facts) : HandleExceptionRequest(facts);
}

} // namespace krl
