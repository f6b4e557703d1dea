#pragma once
// The frame a window manager has put around a top-level window.

#include <QMargins>

class QWidget;

// The frame around a window as the window manager tells it; null while it has
// told nothing, and while what the platform reads is no frame yet (a window
// not reparented into its frame yet measures itself; one just put into a frame
// not decorated yet sits at its corner). Read from the platform window, which
// follows the window manager's frame extents: the widget's own frame geometry
// learns of a frame only when the window moves or is resized, and a window
// manager may decorate a window without moving it.
QMargins WindowManagerFrame(const QWidget& window);
