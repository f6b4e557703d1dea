#pragma once
// How the three-dimensional input windows reach the picture window of the grid
// without knowing it: the picture window installs the hooks; until it does they
// do nothing (and no picture is open).

#include <functional>

class QRect;
class QWidget;

struct TPicture3DHooks {
    // Closes an open picture window and opens a new one owned by `owner`.
    std::function<void(QWidget* owner)> Open;
    // Closes the open picture window.
    std::function<void()> Close;
    // True while a picture window is open; when not installed, whether PlotGeometrie3D is set.
    std::function<bool()> IsOpen;
    // Redraws the open picture with the current model.
    std::function<void()> Redraw;
    // The open picture, opened by `opener` and clear of it at `before`, which
    // `opener` now covers: placed beside it anew, as on opening.
    std::function<void(QWidget* opener, const QRect& before)> KeepBeside;
};

TPicture3DHooks& Picture3DHooks();

void OpenPicture3D(QWidget* owner);
void ClosePicture3D();
bool Picture3DOpen();
// Redraws the open picture; nothing while none is open.
void RedrawPicture3D();
// After `opener` grew from `before`: the picture it opened beside it stays beside it.
void KeepPicture3DBeside(QWidget* opener, const QRect& before);
