#pragma once
// The road's windows as the X server has them (the window manager's lists,
// where a window's frame stands), and a window manager for a road.

#include <QProcess>
#include <QRect>
#include <QSize>
#include <QStringList>

// The X server's value of a root window property of window ids; empty when it has none.
QStringList RootWindowList(const char* property);

// The frame of a top-level X window as the window manager drew it, in the
// screen's pixels: the window's place on the screen widened by the frame
// extents the window manager gives it (_NET_FRAME_EXTENTS). Null while the
// window manager has not framed it.
QRect FrameOnScreen(unsigned long window);
// The size of the X screen in its pixels.
QSize XScreenSize();
// True when the X window is mapped and all its ancestors are (not minimised).
bool XWindowViewable(unsigned long window);

// A window manager (openbox) on the road's display while it lives: it frames
// the windows (title bar, close box) and keeps windows that ask for it on top
// of the others.
class WindowManager {
public:
    WindowManager();
    ~WindowManager();
    // True once it frames the windows mapped, while it runs.
    bool Running() const;

private:
    bool Named() const; // it names itself on the root window
    QProcess wm_;
    bool framing_ = false;
};
