#pragma once
// The two halves of the crash target with windows: the crash and its handling
// sequence, and the exception box the sequence shows.

#include "crash/KrlHandlingTypes.h"
#include "crash/KrlStrings.h"
#include "crash/KrlThreads.h"

#include <cstdint>
#include <string>

class QRect;

void AppendLine(const std::string& line);
// Shows the box of the crash as the mode says; returns how the program goes on
// (0 continue, 1 restart, 2 close).
int ShowCrashBox(const std::string& mode, const std::string& picture, const krl::WideString& className,
                 const krl::WideString& message, std::uintptr_t address, krl::TThreadId threadId,
                 bool continueAllowed, bool frozen);

// The library's own handling sequence and exception box, the report saved
// automatically to `bugFile` (mode "keys-kill": the program and its helper are
// killed while the box is open). With the send assistant (mode "keys-send")
// the assistant is noted as in "keys-assistant", and every window shown.
krl::TEndAction ShowRealCrashBox(krl::TKXExceptionFacts& facts, const std::string& bugFile,
                                 const std::string& mode);

// The colour of the window that the "window" mode shows before it crashes.
constexpr std::uint32_t ColouredWindowRgb = 0xFF1E90A0;
// Shows that window (a QApplication on the display of the environment).
void ShowColouredWindow();
// Shows it with the library's windows installed and opens a popup menu over
// it, which grabs the pointer and the keyboard; notes "menu open".
void OpenMenuOverWindow();
// In the helper: the report's screenshot of the program's windows as BMP.
void SaveReportScreenShot(const std::string& picture, const krl::WideString& className,
                          const krl::WideString& message);
// Starts this program in mode "cover": it shows a black window over the right
// half of the upper half of the coloured one, writes "cover" and stays until
// the screenshot is made. Mode "cover-low" does the same at the place the
// "stacked" mode wants it.
void StartCover(const char* program, const std::string& outFile);
int ShowCover(const std::string& outFile, const QRect& place);
// Maps an InputOnly window of its own at `place` (raw X, no window manager)
// and notes "inputonly"; ends with the cover.
int ShowInputOnlyCover(const std::string& outFile, const QRect& place);
// Mode "stacked": a blue window, then a red one over it, then the blue one
// raised, and another program's black window over a part of the red one
// alone; once the screen shows them so, "box <x> <y> <width> <height>" of the
// two windows' frames and the in-process screenshot of the program's windows
// as the picture (the screen as it was: "<picture>.screen.png"); then the red
// one raised and its screenshot as "<picture>.red-raised.png", and "shot".
int CaptureStackedWindows(const char* program, const std::string& outFile, const std::string& picture);
// Mode "alerts": three progress alerts shown without activation, the first
// with a long text; once the window manager framed them, a line per alert
// "alert <slot> <frame x> <y> <width> <height> <text line width> <height>",
// then "work <x> <y> <width> <height>" of the work area, and the screen as the
// picture.
int ShowAlerts(const std::string& picture);
// Mode "holdalerts": three progress alerts shown without activation, on the
// platform the program is given; "held <slot> <slot> <slot>", then they stay
// until the file "<out file>.release" is made (three minutes at most).
int HoldAlerts(const std::string& outFile);
// Mode "alertmin": an activated alert above a window under the window manager:
// "framed <0/1> frame <width> <height>", the line of what it asks the window
// manager for (see WindowManagerRequests), then asked to minimise "back <0/1>
// parentenabled <0/1>", and closed "closed parentenabled <0/1>".
int ShowAlertAndMinimise(const std::string& picture);
// Mode "cursor": the pointer is put at (200, 200), in the coloured window, and
// the whole screen as a screenshot takes it goes to "<picture>.screen.png".
void CaptureScreenWithPointer(const std::string& picture);
