#pragma once
// The one interface through which the library asks for its windows. The
// program installs a host: in the program itself it runs every call on the GUI
// thread (queued and blocking when the caller is another thread); in the crash
// helper process it shows the windows there. Without a host the library does
// without windows.

#include "crash/KrlReportTypes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace krl {

enum TNVModalResult : std::uint8_t { nvmInvalid, nvmOk, nvmSkip, nvmCancel };

class TKrlWindows {
public:
    virtual ~TKrlWindows() = default;
    // Shows the exception as its show setting says; returns when the user is done.
    virtual void PresentException(const IKXException& report) = 0;
    // The details step and the close step of the open box of this report.
    virtual void ShowDetails(const IKXException& report) = 0;
    virtual void CloseBox(const IKXException& report) = 0;
    // Runs the assistant of that name for the report.
    virtual TNVModalResult RunAssistant(const WideString& name, const IKXException& report) = 0;
    // Progress alerts, by the number CreateProgress hands out: made without
    // areas and not shown; ShowProgress shows it once its first areas are
    // added. An alert that does not activate sits at the bottom right of the
    // work area, in the lowest place no other such alert holds, and leaves the
    // focus where it is.
    virtual int CreateProgress(const WideString& title, bool activate) = 0;
    virtual void AddProgressArea(int alert, const WideString& text, std::int64_t weight) = 0;
    virtual void ShowProgress(int) {}
    virtual void SetProgress(int alert, int area, int position) = 0;
    // Empties the alert's areas (a send rebuilds them per route).
    virtual void ClearProgressAreas(int) {}
    virtual void CloseProgress(int alert) = 0;
    // Lets the windows of the calling thread draw themselves while it waits.
    virtual void ProcessMessages() {}
    virtual void MessageBox(const WideString& title, const WideString& text) = 0;
    // The same with the error icon (a send that failed).
    virtual void ErrorBox(const WideString& title, const WideString& text) { MessageBox(title, text); }
    // The open box of the report leaves the band of windows that stay on top
    // (before a send: the mail program's windows come over it).
    virtual void LeaveTopmostBand(const IKXException&) {}
    virtual WideString ChooseSaveFile(const WideString& proposed, const WideString& title) = 0;
    virtual bool PrintReport(const WideString& report, const WideString& documentName) = 0;
    virtual void CopyToClipboard(const WideString& text) = 0;
    virtual bool OpenUrl(const WideString& url) = 0;
    virtual TScreenShot CaptureScreen(bool appOnly) = 0;
    // The screen's mode as "1920x1080, 24 bit"; empty without a screen.
    virtual WideString DisplayMode() { return {}; }
    // Called in the thread that raised an exception, before its report: when
    // that thread owns the windows, open popups close and mouse and keyboard
    // grabs go, so that the box can be used.
    virtual void CancelMode() {}
    // Whether the thread that owns the windows takes up a call within the
    // time (it may be waiting for the very thread that asks).
    virtual bool WindowThreadAnswers(int timeoutMs) { return timeoutMs >= 0; }
};

// Set while a freeze is shown once the frozen program answers again: the box
// of the freeze then closes by itself.
inline std::atomic<bool> FrozenProgramAnswersAgain{false};

void SetWindows(std::shared_ptr<TKrlWindows> host);
std::shared_ptr<TKrlWindows> Windows();
// Plugs the host into the report services (present, details, close box,
// screenshot, save dialog, printing, display mode); entries without a host stay as they are,
// except the presentation, which goes to the console (PresentOnConsole).
void InstallWindowServices();

// Breaks a long exception message after ". " (not near either end) for the box.
WideString BreakLongMessage(const WideString& message);
// A colour (0xBBGGRR) lighter by amount per channel, or darker when two or more
// channels would pass 256.
std::uint32_t ShadeColour(std::uint32_t colour, std::uint32_t amount);
// Shaded by amount in the direction that directionAmount would take.
std::uint32_t ShadeColour(std::uint32_t colour, std::uint32_t amount, std::uint32_t directionAmount);
// Frame n (7 down to 0) of an eight-step fade: n eighths of `from` and the rest
// of `to`, per channel, truncated; frame 0 is `to` exactly.
std::uint32_t FadeColour(std::uint32_t from, std::uint32_t to, int n);

// The e-mail address check of the contact form.
bool IsValidEmailAddress(const WideString& address);

// The work of a progress alert as weighted areas; positions in thousandths.
class TProgressAreas {
public:
    void AddArea(const WideString& text, std::int64_t weight);
    void ClearAreas();
    int AreaCount() const { return int(fAreas.size()); }
    int CurrentArea() const { return fCurrent; }
    void SetCurrentArea(int index);
    void AreaDone() { SetCurrentArea(fCurrent + 1); }
    void SetPosition(int value) { fPosition = value; }
    int Position() const { return fPosition; }
    // The bar's value, 0..1000.
    int Overall() const;
    WideString CurrentText() const;
    // The text of area `index`; empty outside the list.
    WideString AreaText(int index) const;

private:
    struct Area {
        std::int64_t before = 0, weight = 0;
        WideString text;
    };
    std::vector<Area> fAreas;
    std::int64_t fSum = 0;
    int fCurrent = 0;
    int fPosition = 0;
};

} // namespace krl
