#pragma once
// What the report object needs of the exception capture and of the stack
// tracer, as narrow records and replaceable services. The capture fills a
// TExceptionFacts; the tracer and the handlers plug in through TReportServices.

#include "crash/KrlHandlingTypes.h"
#include "crash/KrlStackTrace.h"
#include "crash/KrlStrings.h"
#include "crash/KrlThreads.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace krl {

enum TExceptPhase : std::uint8_t {
    epNotHandledYet, epQuickFiltering, epMainPhase, epPostProcessing, epCompleteReport
};
enum TExceptAction : std::uint8_t {
    eaSendBugReport, eaSaveBugReport, eaPrintBugReport, eaSendBugReport2, eaSaveBugReport2,
    eaPrintBugReport2, eaSendBugReport3, eaSaveBugReport3, eaPrintBugReport3, eaShowBugReport,
    eaHelp, eaContinueApplication, eaRestartApplication, eaCloseApplication, eaNone = 0xFF
};

// What the capture knows of one exception when it makes the report.
struct TExceptionFacts {
    TExceptType type = etNormal;
    WideString className;   // demangled class of the exception object, empty when none
    std::vector<WideString> classBases; // the classes it descends from
    WideString message;     // its message (what()), raw
    std::uintptr_t exceptAddr = 0;
    TThreadId crashedThreadId = 0;
    std::optional<TContextRecord> context;
    std::uintptr_t currentEsp = 0, currentEbp = 0;
    bool extException = false;   // from the processor or the system (a signal)
    bool vyrTermination = false;
    std::uint8_t source = 0;     // where it was caught, as the capture numbers it
    int processId = 0;           // the process it happened in (0: this one)
    bool continueAllowed = true; // whether the program may go on at all; caps the report for good
    // Of another process (after a fatal signal): its threads and their frames, packed.
    std::vector<TThreadId> threads;
    std::vector<std::pair<TThreadId, AnsiString>> threadStacks;
    AnsiString preparedStack;    // stack snapshot taken at the throw
    std::vector<TInnerException> inner;
};

struct TTraceRequest {
    TThreadId tid = 0;
    int processId = 0; // 0: this process
    std::uintptr_t exceptAddr = 0;
    bool exceptThread = false;
    bool extException = false;
    std::uintptr_t stackBottom = 0, stackTop = 0, framePointer = 0;
    std::uintptr_t creatorAddr = 0; // the call that created the thread: the oldest line
    bool vyrTermination = false;
    const AnsiString* preparedStack = nullptr;
    const std::atomic<bool>* abort = nullptr;
    bool relativeAddrs = true;
    bool relativeLines = true;
    bool hideUglyItems = false;                    // leave out frames without a line
    std::function<void(int)> progress;              // 0..1000 of this trace
    std::vector<WideString>* minDebugInfos = nullptr; // "module|identity" texts collected
};

struct TTraceResult {
    WideString text;          // the lines joined by CR LF
    TStackTrace callstack;
    std::uint32_t topCrc = 0, chainCrc = 0;
    std::uintptr_t firstAddr = 0;
    // Entry and address of the function of the most recent item, for the disassembly.
    std::uintptr_t functionEntry = 0, functionAddr = 0;
    bool hasLines = false;
};

class TIKXException;
using IKXException = std::shared_ptr<TIKXException>;

// The screenshot as an encoded picture (PNG bytes); null when there is none.
class TINVBitmap;
// A report's screenshot as captured; encoded only when it is sent.
using TScreenShot = std::shared_ptr<const TINVBitmap>;

// Services of other parts of the library the report calls; every member may be
// left empty (the report then does without).
struct TReportServices {
    // Traces one thread's stack.
    std::function<TTraceResult(const TTraceRequest&)> traceStack;
    // One call-stack line for an address.
    std::function<WideString(std::uintptr_t address, bool relativeAddrs, bool relativeLines)>
        formatStackLine;
    // Fires the handlers of an action (eaNone: the exception event); true when handled.
    std::function<bool(TExceptAction action, const IKXException& report)> runHandlers;
    // Shows the exception as its show setting says.
    std::function<void(const IKXException& report)> presentException;
    // Sends the report text (with the screenshot when one goes along).
    std::function<bool(const WideString& report, const IKXException& settings)> sendBugReport;
    // Saves again a report that changed since it was saved automatically.
    std::function<void(const IKXException& report)> updateSavedReport;
    // Asks the user for a file name to save the report in; empty when cancelled.
    std::function<WideString(const WideString& proposed, const WideString& title)> chooseSaveFile;
    // Prints the report text; false when nothing was printed.
    std::function<bool(const WideString& report, const WideString& documentName)> printReport;
    // Ends the exception (box closed, send waited for), then restarts or closes the program.
    std::function<void(const IKXException& report)> restartProgram;
    std::function<void(const IKXException& report)> closeProgram;
    // The box of this report: the details page, and closing it to continue.
    std::function<void(const IKXException& report)> showDetails;
    std::function<void(const IKXException& report)> closeBox;
    // Disassembly of the function around an address of a process (0: this one);
    // empty when there is none.
    std::function<WideString(std::uintptr_t functionEntry, std::uintptr_t address, int processId,
                             bool formatted, int limit)>
        disassemble;
    // Captures the screen (or the program's windows only).
    std::function<TScreenShot(bool appOnly)> captureScreen;
    // The screen's mode as "1920x1080, 24 bit"; empty without a screen.
    std::function<WideString()> displayMode;
    // True on the exception-handling thread.
    std::function<bool()> onHandlingThread;
    // Expands the report placeholders of a text.
    std::function<WideString(const WideString& text, const IKXException& report)> expandText;
};

TReportServices& ReportServices();

// The stand-ins used while no service is plugged in.
WideString DefaultFormatStackLine(std::uintptr_t address);
WideString StackInternalErrorText(const char* stepName);
// Names of the calling thread's frames from the unwinder; other threads are
// reported as not accessible.
TTraceResult DefaultTraceStack(const TTraceRequest& request);

} // namespace krl
