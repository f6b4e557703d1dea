#pragma once
// The window host of the crash library in a program with a Qt GUI: every call
// runs on the GUI thread, as a queued blocking call when it comes from another
// thread (the exception-handling thread). The crash helper process installs
// the same host in its own QApplication.

#include "crash/KrlBitmap.h"
#include "crash/gui/KrlGuiInstall.h"
#include "crash/KrlWindows.h"

class QImage;

namespace krl {

std::shared_ptr<TKrlWindows> MakeGuiWindows();

// The picture of the program's visible top-level windows on white, or of the
// whole screen where the platform allows it (X11); null when there is nothing.
// On X11 the windows are taken from the screen as they are stacked there, and
// what other programs' windows cover stays white; in the crash helper the
// program's windows are the reported process's.
QImage CaptureScreenImage(bool appOnly);
INVBitmap BitmapFromImage(const QImage& image);
QImage ImageFromBitmap(const TINVBitmap& bitmap);

} // namespace krl
