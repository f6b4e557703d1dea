/*
 * Implements the report object of one exception or freeze, built from the capture's facts: its
 * exception class and message are computed lazily, and its thread stacks and callstack checksums
 * are read by index. Texts, the cached report, the report number and the screenshot are guarded by
 * fSection, and the header, sections, thread stacks and inner exceptions by fListsMade. The
 * callback lists of all reports share one process-wide lock. Every change goes through
 * SetModified, which bumps the report number, drops the cached text and notifies the callbacks.
 * User actions first run the handlers through ReportServices and stop when one handles the action;
 * each hook is checked before use, so a missing hook does nothing.
 */
#include "crash/KrlReport.h"

#include "crash/KrlBugReportFile.h"
#include "crash/KrlWindows.h"

#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <mutex>

namespace krl {
namespace {

// Guards the callback lists of every report.
std::mutex& CallbackListLock()
{
    // A function-local static is created on first use with thread-safe initialisation; one mutex
    // serves every report, so the lists of all reports are never changed concurrently.
    static std::mutex lock;
    return lock;
}

} // namespace

// Process-wide switches are atomics, so a completion thread can read them while another thread
// changes them, without a lock.
std::atomic<bool> ReportCommandLine{true};
std::atomic<int> StackDumpLines{20};
std::atomic<bool> OuterExceptionDetailsOnly{false};
std::atomic<bool> KeepEmptyReportLines{false};

// One hook table for the process; a member left empty makes the matching step a no-op, as every
// caller tests it first.
TReportServices& ReportServices()
{
    static TReportServices services;
    return services;
}

// Stores the local time with millisecond precision: at 1234567 ms since the epoch, fTimeMs is
// 1234567 % 1000 = 567.
TIKXException::TIKXException(KrlModule module) : TIKXSettings(module, false)
{
    fValid = true;
    fModule = module;
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    localtime_r(&t, &fTime);
    fTimeMs = int(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch())
                      .count() % 1000);
}

// The report must be owned by a shared_ptr, because Self() relies on shared_from_this; make_shared
// gives that ownership.
IKXException TIKXException::NewExceptionReport(KrlModule module, const TExceptionFacts& facts)
{
    auto report = std::make_shared<TIKXException>(module);
    report->fModuleSettings = SettingsOfModule(module);
    if (report->fModuleSettings)
        report->fVersionVar = report->fModuleSettings->VersionVar();
    // Settings written through the report land in its own buffer, which is released in the
    // destructor.
    report->fSettings = &report->fSettingsBuf;
    report->fFacts = facts;
    report->fExceptAddr.store(facts.exceptAddr);
    // fCanContinue2 is the ceiling that SetCanContinue can never raise.
    report->fCanContinue2 = facts.continueAllowed;
    report->fCanContinue.store(facts.continueAllowed);
    return report;
}

TIKXException::~TIKXException()
{
    DetachLists();
    // Set before joining, so a running completion stops at its next step instead of holding up
    // destruction.
    fAbortCompleteThread.store(true);
    if (fCompleteTh.joinable()) {
        // The completion holds a reference, so a last release can happen on its
        // own thread; that thread must not wait for itself.
        if (fCompleteTh.get_id() == std::this_thread::get_id())
            fCompleteTh.detach();
        else
            fCompleteTh.join();
    }
    // The header and section lists may be held elsewhere after this report is gone; they are cut
    // loose from it here.
    if (fBugReportHeader)
        fBugReportHeader->ClearExcParent();
    if (fBugReportSections)
        fBugReportSections->ClearExcParent();
    // Cleared before the buffer it points to is freed.
    fSettings = nullptr;
    FreeModuleProps(fSettingsBuf);
}

IKXException TIKXException::Self()
{
    return std::static_pointer_cast<TIKXException>(shared_from_this());
}

// Read lookup order: the report's own values without defaults, then the module's settings, then
// the report with defaults allowed. A write stops after the first step, so it creates the value on
// this report only. Example: "x" unset here but set on the module returns the module's value.
std::optional<TKXProperty> TIKXException::FindProp(const AnsiString& name, bool allowDefault,
                                                   bool write, TPropertyType createTyp)
{
    auto p = TIKXSettings::FindProp(name, false, write, createTyp);
    if (p || write)
        return p;
    if (fModuleSettings)
        if (auto q = fModuleSettings->FindProp(name, false, false, createTyp))
            return q;
    return TIKXSettings::FindProp(name, allowDefault, false, createTyp);
}

// Computed once and cached; a freeze always reports the class EFrozen.
WideString TIKXException::GetExceptClass()
{
    std::lock_guard lock(fSection);
    if (fExceptClass.empty())
        fExceptClass = fFacts.type == etFrozen ? WideString(u"EFrozen") : fFacts.className;
    return fExceptClass;
}

WideString TIKXException::GetExceptMessage()
{
    {
        std::lock_guard lock(fSection);
        if (!fExceptMessage.empty())
            return fExceptMessage;
    }
    // The message is built outside fSection; if another thread stored one in the meantime, the
    // first stored text wins, so all callers see the same message.
    const WideString message = fFacts.type == etFrozen ? GetFrozenMsg() : EndSentence(fFacts.message);
    std::lock_guard lock(fSection);
    if (fExceptMessage.empty())
        fExceptMessage = message;
    return fExceptMessage;
}

void TIKXException::FrozenMsgValues(WideString& exceptClass, WideString& exceptMsg,
                                    WideString& errorDetails)
{
    exceptClass = GetExceptClass();
    // A freeze's message is this text itself; its own stays unknown.
    exceptMsg = fFacts.type == etFrozen ? WideString() : GetExceptMessage();
    IKXFields sections;
    {
        // Only the pointer is copied under the lock; reading the section's content happens
        // afterwards.
        std::lock_guard lock(fListsMade);
        sections = fBugReportSections;
    }
    if (sections)
        errorDetails = sections->GetContent(u"error details");
}

void TIKXException::SetExceptMessage(const WideString& value)
{
    std::lock_guard lock(fSection);
    fExceptMessage = value;
}

TThreadId TIKXException::GetThreadId(int index)
{
    std::lock_guard lock(fListsMade);
    // An index out of range yields thread id 0 rather than failing.
    return index >= 0 && index < int(fThreadStacks.size()) ? fThreadStacks[size_t(index)].tid : 0;
}

TStackTrace TIKXException::GetCallstack(int index)
{
    std::lock_guard lock(fListsMade);
    return index >= 0 && index < int(fThreadStacks.size()) ? fThreadStacks[size_t(index)].callstack
                                                           : TStackTrace();
}

std::uint32_t TIKXException::GetCallstackCrc(int index)
{
    // There are only three checksums (indexes 0 to 2); others give 0. No lock is needed, since
    // each entry is atomic.
    return index >= 0 && index <= 2 ? fCallstackCrc[size_t(index)].load() : 0;
}

void TIKXException::SetBugReport(const WideString& text)
{
    {
        std::lock_guard lock(fSection);
        fBugReport = text;
    }
    FireChangeEvent();
}

TScreenShot TIKXException::GetScreenShot()
{
    std::lock_guard lock(fSection);
    // Captures at most once, under fSection, so concurrent callers share one picture. A missing
    // hook or a failed capture clears fCreateScreenShot, so later calls do not retry.
    if (!fScreenShot && fCreateScreenShot.load()) {
        if (ReportServices().captureScreen)
            fScreenShot = ReportServices().captureScreen(GetScreenShotAppOnly());
        if (!fScreenShot)
            fCreateScreenShot.store(false);
    }
    return fScreenShot;
}

bool TIKXException::TakesScreenShot()
{
    // Fast path without the lock when capturing is still wanted.
    if (fCreateScreenShot.load())
        return true;
    std::lock_guard lock(fSection);
    return fScreenShot != nullptr;
}

void TIKXException::SetScreenShot(TScreenShot bitmap)
{
    std::lock_guard lock(fSection);
    fScreenShot = std::move(bitmap);
}

WideString TIKXException::GetShowAssistant()
{
    std::lock_guard lock(fSection);
    return fShowAssis;
}

void TIKXException::SetShowAssistant(const WideString& v)
{
    std::lock_guard lock(fSection);
    fShowAssis = v;
}

// ---- change protocol ----

void TIKXException::BeginUpdate() { ++fUpdating; }

void TIKXException::EndUpdate()
{
    // Only the outermost EndUpdate applies a deferred change. Begin, Begin, SetModified
    // (deferred), End leaves 1 and does nothing; the second End reaches 0 and runs one
    // SetModified.
    if (--fUpdating == 0 && fDirty.load())
        SetModified();
}

void TIKXException::SetModified()
{
    if (fUpdating.load() != 0) {
        fDirty.store(true);
        return;
    }
    // Clearing fBugReport forces the next request for the text to rebuild it for the new report
    // number.
    fDirty.store(false);
    {
        std::lock_guard lock(fSection);
        ++fCorrectBugReportNo;
        fBugReport.clear();
    }
    // Fired after fSection is released: callbacks may call getters that lock it, and a std::mutex
    // cannot be locked twice.
    FireChangeEvent();
}

std::int64_t TIKXException::ReportNumber()
{
    std::lock_guard lock(fSection);
    return fCorrectBugReportNo;
}

void TIKXException::SetSavedReport(const WideString& text, const WideString& file)
{
    {
        std::lock_guard lock(fSection);
        fSavedReport = text;
        fSavedReportFile = file;
    }
    // Storing an automatically saved text also marks the report as saved.
    fMailWasSaved.store(true);
}

WideString TIKXException::GetSavedReport()
{
    std::lock_guard lock(fSection);
    return fSavedReport;
}

WideString TIKXException::GetSavedReportFile()
{
    std::lock_guard lock(fSection);
    return fSavedReportFile;
}

void TIKXException::FireChangeEvent()
{
    std::vector<std::pair<TBugReportCallback, bool>> plain;
    std::vector<std::pair<TBugReportCallbackOO, bool>> methods;
    {
        std::lock_guard lock(CallbackListLock());
        plain = fBugReportCallbacks;
        methods = fBugReportCallbacksOO;
    }
    // With no callbacks, the report text is not built at all.
    if (plain.empty() && methods.empty())
        return;
    // The text and the completion state are taken once and shared by every callback in this round.
    const WideString text = GetBugReport(false, InfiniteWait);
    const IKXException self = Self();
    const bool complete = fComplete.load();
    // Called from a copy, each only while it is still registered: an earlier
    // callback may have removed it and freed its object.
    const auto registered = [](const auto& list, const auto& callback) {
        std::lock_guard lock(CallbackListLock());
        return std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.first == callback; });
    };
    for (const auto& [callback, critical] : plain)
        if (registered(fBugReportCallbacks, callback))
            callback(complete, text, self);
    for (const auto& [callback, critical] : methods)
        if (registered(fBugReportCallbacksOO, callback))
            callback.code(callback.object, complete, text, self);
}

// ---- callbacks ----

namespace {
// A callback already in the list only has its critical flag updated, and false tells the caller
// not to call it again.
template <class List, class Callback>
bool AddOrUpdate(List& list, const Callback& callback, bool critical)
{
    std::lock_guard lock(CallbackListLock());
    for (auto& entry : list)
        if (entry.first == callback) {
            entry.second = critical;
            return false;
        }
    list.emplace_back(callback, critical);
    return true;
}

// AddOrUpdate keeps entries unique, so removing the first match removes the callback entirely.
template <class List, class Callback>
void RemoveFirst(List& list, const Callback& callback)
{
    std::lock_guard lock(CallbackListLock());
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->first == callback) {
            list.erase(it);
            return;
        }
}
} // namespace

void TIKXException::RegisterBugReportCallback(TBugReportCallback callback, bool critical)
{
    // A null callback or one already registered returns here. A new callback is called at once
    // with the current text.
    if (!callback || !AddOrUpdate(fBugReportCallbacks, callback, critical))
        return;
    // With a callback waiting, completion may run in its own thread.
    fMultiThreadedComplete.store(true);
    const WideString text = GetBugReport(false, InfiniteWait);
    callback(fComplete.load(), text, Self());
}

void TIKXException::RegisterBugReportCallback(TBugReportCallbackOO callback, bool critical)
{
    if (!callback.code || !AddOrUpdate(fBugReportCallbacksOO, callback, critical))
        return;
    fMultiThreadedComplete.store(true);
    const WideString text = GetBugReport(false, InfiniteWait);
    callback.code(callback.object, fComplete.load(), text, Self());
}

void TIKXException::UnregisterBugReportCallback(TBugReportCallback callback)
{
    RemoveFirst(fBugReportCallbacks, callback);
}

void TIKXException::UnregisterBugReportCallback(TBugReportCallbackOO callback)
{
    RemoveFirst(fBugReportCallbacksOO, callback);
}

bool TIKXException::CriticalBugReportCallbackExists()
{
    std::lock_guard lock(CallbackListLock());
    for (const auto& entry : fBugReportCallbacks)
        if (entry.second)
            return true;
    for (const auto& entry : fBugReportCallbacksOO)
        if (entry.second)
            return true;
    return false;
}

std::thread::id TIKXException::GetCompleteThreadId()
{
    std::lock_guard lock(fCompleteLock);
    return fCompleteTid;
}

void TIKXException::SetPhase(TExceptPhase phase)
{
    // Post-processing of a report that is already complete is recorded as epCompleteReport.
    fPhase.store(phase == epPostProcessing && fComplete.load() ? epCompleteReport : phase);
}

void TIKXException::SetInner(const std::vector<TInnerException>& inner)
{
    std::lock_guard lock(fListsMade);
    fFacts.inner = inner;
}

bool TIKXException::FireHandlers(TExceptPhase phase)
{
    SetPhase(phase);
    const auto& run = ReportServices().runHandlers;
    // Without a handler hook, the exception counts as not handled.
    return run ? run(eaNone, Self()) : false;
}

// ---- actions ----

namespace {
// True means a handler took the action over, and the caller then skips its own step.
bool Fire(TExceptAction action, const IKXException& report)
{
    const auto& run = ReportServices().runHandlers;
    return run ? run(action, report) : false;
}
} // namespace

void TIKXException::Show()
{
    if (ReportServices().presentException)
        ReportServices().presentException(Self());
}

void TIKXException::ShowBugReport()
{
    if (ReportServices().showDetails)
        ReportServices().showDetails(Self());
}

void TIKXException::SendBugReport()
{
    const IKXException self = Self();
    if (Fire(eaSendBugReport, self))
        return;
    // Called only for its effect, so the picture exists before the text is sent.
    if (GetAppendScreenShot())
        GetScreenShot();
    if (ReportServices().sendBugReport) {
        // The mail program's windows are to come over the report's box.
        if (const auto host = Windows())
            host->LeaveTopmostBand(self);
        ReportServices().sendBugReport(GetBugReport(true, InfiniteWait), self);
    }
    Fire(eaSendBugReport3, self);
}

bool TIKXException::SaveBugReport()
{
    const IKXException self = Self();
    // A handled save returns false and skips the after-event, even if the handler wrote a file.
    if (Fire(eaSaveBugReport, self))
        return false;
    const bool saved = SaveBugReportFile(WideString(), GetBugReport(true, InfiniteWait), *this, false);
    Fire(eaSaveBugReport3, self);
    return saved;
}

bool TIKXException::PrintBugReport()
{
    const IKXException self = Self();
    if (Fire(eaPrintBugReport, self))
        return false;
    const bool printed = PrintReportText(GetBugReport(true, InfiniteWait), *this);
    Fire(eaPrintBugReport3, self);
    return printed;
}

void TIKXException::ContinueApplication()
{
    const IKXException self = Self();
    // The handlers' answer is ignored here; the box closes regardless.
    Fire(eaContinueApplication, self);
    if (ReportServices().closeBox)
        ReportServices().closeBox(self);
}

void TIKXException::RestartApplication()
{
    const IKXException self = Self();
    if (Fire(eaRestartApplication, self))
        return;
    // The box is closed before the program restarts.
    if (ReportServices().closeBox)
        ReportServices().closeBox(self);
    if (ReportServices().restartProgram)
        ReportServices().restartProgram(self);
}

void TIKXException::CloseApplication()
{
    const IKXException self = Self();
    if (Fire(eaCloseApplication, self))
        return;
    if (ReportServices().closeBox)
        ReportServices().closeBox(self);
    if (ReportServices().closeProgram)
        ReportServices().closeProgram(self);
}

} // namespace krl
