#pragma once
// The graph window as the editors see it. The graph window installs these when
// it joins the program; until then the editors' picture buttons open nothing.

#include <functional>

class QWidget;

struct TGraphWindowHooks {
    // Closes and frees an open graph window.
    std::function<void()> Close;
    // Opens a new graph window for GraphKind and CurrentLayer, owned by `owner`.
    std::function<void(QWidget* owner)> Open;
    // True while a graph window is open.
    std::function<bool()> IsOpen;
};

TGraphWindowHooks& GraphWindowHooks();

// The hooks, each doing nothing when not installed.
void CloseGraphWindow();
void OpenGraphWindow(QWidget* owner);
bool GraphWindowOpen();
