#pragma once
// The picture of another process's windows as the X server shows them: used by
// the crash helper, whose own widgets are not the crashed program's.

#include <set>

class QImage;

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

} // namespace krl
