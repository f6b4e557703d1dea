#pragma once
// The picture of another process's windows as the X server shows them: used by
// the crash helper, whose own widgets are not the crashed program's.

#include <set>

class QImage;
class QPoint;

namespace krl {

// The visible top-level windows of the processes `pids` (by _NET_WM_PID, also
// on a window manager's frame children), cut from the screen at their places
// on white; parts covered by other windows stay white. Null when there is no
// X display or no such window.
QImage CaptureXWindowsOf(const std::set<int>& pids);

// On X11: a fatal signal releases the pointer and keyboard grabs of the
// application's X connection (an open menu holds them) before its report, so
// that the crash helper's box can be used. Nothing on other platforms.
void ReleaseXGrabsOnFatalSignal();

// Draws the mouse cursor into `image`, whose top left lies at `origin` of the
// X screen: the cursor the X server shows (XFixes), else a plain arrow at the
// pointer. Nothing without an X display or with the pointer on another screen.
void DrawXCursor(QImage& image, const QPoint& origin);

} // namespace krl
