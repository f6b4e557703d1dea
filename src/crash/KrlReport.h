#pragma once
// The report object of one exception or freeze: what is known of it, the bug
// report built on demand (header, sections, text), the report callbacks and the
// user-level actions. It is a settings object too: settings written through it
// change this exception only.

#include "crash/KrlExceptInfo.h"
#include "crash/KrlFields.h"
#include "crash/KrlReportTypes.h"
#include "crash/KrlSettings.h"

#include <array>
#include <condition_variable>
#include <ctime>
#include <thread>

namespace krl {

using TBugReportCallback = void (*)(bool complete, const WideString& bugReport,
                                    const IKXException& exceptIntf);
// A method callback: code and object; two callbacks match when both agree.
struct TBugReportCallbackOO {
    void (*code)(void* object, bool complete, const WideString& bugReport,
                 const IKXException& exceptIntf) = nullptr;
    void* object = nullptr;
    bool operator==(const TBugReportCallbackOO&) const = default;
};

inline constexpr std::uint32_t InfiniteWait = 0xFFFFFFFFu;

struct TThreadStack {
    TThreadId tid = 0;
    WideString threadName;
    std::uintptr_t exceptAddr = 0;
    bool exceptThread = false;
    bool extException = false;
    std::uintptr_t stackBottom = 0, stackTop = 0;
    std::uintptr_t creatorAddr = 0;
    std::uintptr_t ebp = 0;
    bool vyrTermination = false;
    AnsiString preparedStack;
    TStackTrace callstack;
    TThreadId creatorTid = 0;
    int innerExceptNo = 0;
    WideString innerExceptClass, innerExceptMessage;
};

class TIKXException : public TIKXSettings {
public:
    // The report of one exception of `module`, made by the capture.
    static IKXException NewExceptionReport(KrlModule module, const TExceptionFacts& facts);
    explicit TIKXException(KrlModule module);
    ~TIKXException() override;

    IKXException Self();

    // ---- the exception ----
    TExceptPhase GetPhase() const { return fPhase.load(); }
    bool GetCanContinue() const { return fCanContinue.load(); }
    // Cannot go beyond what the creator allowed (`TExceptionFacts::continueAllowed`).
    void SetCanContinue(bool value) { fCanContinue.store(value && fCanContinue2); }
    TExceptType GetExceptType() const { return fFacts.type; }
    WideString GetExceptClass();
    WideString GetExceptMessage();
    void SetExceptMessage(const WideString& value);
    std::uintptr_t GetExceptAddr() const { return fExceptAddr.load(); }
    TThreadId GetCrashedThreadId() const { return fFacts.crashedThreadId; }
    TThreadId GetThreadId(int index);
    TStackTrace GetCallstack(int index);
    std::uint32_t GetCallstackCrc(int index);
    const TContextRecord* GetContext() const { return fFacts.context ? &*fFacts.context : nullptr; }
    std::uint8_t GetSource() const { return fFacts.source; }
    const TExceptionFacts& Facts() const { return fFacts; }

    // ---- the report ----
    IKXFields GetBugReportHeader();
    IKXFields GetBugReportSections();
    WideString GetBugReport_() { return GetBugReport(true, InfiniteWait); }
    void SetBugReport(const WideString& text);
    // The report text; waits at most timeoutMs for the completion when it must be complete.
    WideString GetBugReport(bool mustBeComplete, std::uint32_t timeoutMs);
    bool IsComplete() const { return fComplete.load(); }
    TScreenShot GetScreenShot();
    void SetScreenShot(TScreenShot bitmap);
    void BeginUpdate();
    void EndUpdate();
    void SetModified();
    // Number of the report's current state; grows with every change.
    std::int64_t ReportNumber();

    void RegisterBugReportCallback(TBugReportCallback callback, bool critical);
    void RegisterBugReportCallback(TBugReportCallbackOO callback, bool critical);
    void UnregisterBugReportCallback(TBugReportCallback callback);
    void UnregisterBugReportCallback(TBugReportCallbackOO callback);

    bool GetCreateBugReport() const { return fCreateBugReport.load(); }
    void SetCreateBugReport(bool v) { fCreateBugReport.store(v); }
    bool GetCreateScreenShot() const { return fCreateScreenShot.load(); }
    void SetCreateScreenShot(bool v) { fCreateScreenShot.store(v); }
    bool GetCallHandlers() const { return fCallHandlers.load(); }
    void SetCallHandlers(bool v) { fCallHandlers.store(v); }
    bool GetAppendScreenShot() const { return fAppendScreenShot.load(); }
    void SetAppendScreenShot(bool v) { fAppendScreenShot.store(v); }
    TKXShowSetting GetShowSetting() const { return fShowSetting.load(); }
    void SetShowSetting(TKXShowSetting v) { fShowSetting.store(v); }
    WideString GetShowAssistant();
    void SetShowAssistant(const WideString& v);
    // Sets the phase and fires the exception handlers; true when one handled it.
    bool FireHandlers(TExceptPhase phase);

    // ---- actions ----
    void Show();
    void ShowBugReport();
    void SendBugReport();
    // True when the report was written.
    bool SaveBugReport();
    bool PrintBugReport();
    void ContinueApplication();
    void RestartApplication();
    void CloseApplication();

    // ---- used by the library itself ----
    bool CriticalBugReportCallbackExists();
    std::thread::id GetCompleteThreadId();
    void SetPhase(TExceptPhase phase);
    bool GetMailWasSent() const { return fMailWasSent.load(); }
    void SetMailWasSent(bool v) { fMailWasSent.store(v); }
    bool GetMailWasSaved() const { return fMailWasSaved.load(); }
    void SetMailWasSaved(bool v) { fMailWasSaved.store(v); }
    // The text last saved automatically into the bug-report file, and that
    // file (marks the report saved).
    void SetSavedReport(const WideString& text, const WideString& file);
    WideString GetSavedReport();
    WideString GetSavedReportFile();
    bool FirstCompleteCallback() { return ++fFirstCompleteCallback == 0; }
    bool FirstAutoSave() { return ++fFirstAutoSave == 0; }
    void SetInner(const std::vector<TInnerException>& inner);
    // Completion waits until someone asks for a complete report.
    void SetDontCompleteYet(bool v) { fDontCompleteYet.store(v); }
    // Completion may run in its own thread on any caller's thread.
    void SetMultiThreadedComplete(bool v) { fMultiThreadedComplete.store(v); }
    // Stops the completion at its next step (library shutdown).
    void AbortCompletion() { fAbortCompleteThread.store(true); }
    const std::atomic<bool>& AbortFlag() const { return fAbortCompleteThread; }
    // Where the traces of the completion show their progress (the please-wait
    // window while it is open); empty: nowhere.
    void SetTraceProgress(std::function<void(int)> progress);
    std::function<void(int)> TraceProgress();
    const std::tm& Time() const { return fTime; }
    int TimeMs() const { return fTimeMs; }

    std::optional<TKXProperty> FindProp(const AnsiString& name, bool allowDefault, bool write,
                                        TPropertyType createTyp) override;

    // The completion: fills the placeholders of the sections and of "callstack crc".
    static void CompleteBugReport(const IKXException& report);

protected:
    // The report's own screenshot decides (its filter, a failed capture, a picture set on it).
    bool TakesScreenShot() override;
    void FrozenMsgValues(WideString& exceptClass, WideString& exceptMsg,
                         WideString& errorDetails) override;

private:
    friend class TReportBuilder;
    void FireChangeEvent();
    void StartCompletion();
    bool WaitForCompletion(std::uint32_t timeoutMs);
    WideString AssembleText();

    IKXModuleSettings fModuleSettings;
    TKXSettingsModule fSettingsBuf;
    TExceptionFacts fFacts;
    std::atomic<TExceptPhase> fPhase{epNotHandledYet};
    std::atomic<bool> fCanContinue{true};
    bool fCanContinue2 = true;
    std::atomic<std::uintptr_t> fExceptAddr{0};
    std::array<std::atomic<std::uint32_t>, 3> fCallstackCrc{};

    IKXFields fBugReportHeader;
    IKXFields fBugReportSections;
    std::mutex fListsMade; // guards the creation of the two lists and fThreadStacks
    std::recursive_mutex fBuildLock; // one thread fills an empty header or section list
    WideString fBugReport;
    std::atomic<bool> fComplete{false};
    TScreenShot fScreenShot;
    std::atomic<int> fUpdating{0};
    std::atomic<bool> fDirty{false};
    std::atomic<bool> fCreateBugReport{true};
    std::atomic<bool> fCreateScreenShot{false};
    std::atomic<bool> fCallHandlers{true};
    std::atomic<bool> fAppendScreenShot{false};
    std::atomic<TKXShowSetting> fShowSetting{TKXShowSetting::ssFullBox};
    WideString fShowAssis;
    std::vector<TThreadStack> fThreadStacks;
    std::mutex fSection; // guards fBugReport, the report number, the texts and the screenshot
    std::int64_t fCorrectBugReportNo = 0;

    std::thread fCompleteTh;
    std::thread::id fCompleteTid;
    std::mutex fCompleteLock;
    std::condition_variable fCompleteCv;
    bool fCompletionRunning = false;
    std::atomic<bool> fAbortCompleteThread{false};
    std::atomic<bool> fMailWasSent{false};
    std::atomic<bool> fMailWasSaved{false};
    WideString fSavedReport;     // guarded by fSection
    WideString fSavedReportFile; // guarded by fSection
    std::atomic<int> fFirstCompleteCallback{-1};
    std::atomic<int> fFirstAutoSave{-1};
    std::atomic<bool> fDontCompleteYet{false};
    std::atomic<bool> fMultiThreadedComplete{false};
    WideString fExceptClass, fExceptMessage;
    std::vector<std::pair<TBugReportCallback, bool>> fBugReportCallbacks;
    std::vector<std::pair<TBugReportCallbackOO, bool>> fBugReportCallbacksOO;
    std::tm fTime{};
    int fTimeMs = 0;
    std::mutex fProgressLock;
    std::function<void(int)> fTraceProgress;
};

// Process-wide values of the report.
inline constexpr char LibraryVersionText[] = "5.1.3";
extern std::atomic<bool> ReportCommandLine;
extern std::atomic<int> StackDumpLines;
extern std::atomic<bool> OuterExceptionDetailsOnly;
extern std::atomic<bool> KeepEmptyReportLines;
// The number of the last header built; the crash helper continues the count of
// the process it reports on.
std::int64_t ExceptionCounterValue();
void SetExceptionCounter(std::int64_t value);

// The report text of a header and a section list (the layout every reader parses).
WideString FormatReportText(TIKXFields& header, TIKXFields& sections, bool keepEmptyLines);

} // namespace krl
