#pragma once
// How input windows open and close the graph window without knowing it: the
// graph window installs the hooks; until it does they do nothing.

#include <functional>

class QWidget;

struct TGraphWindowHooks {
    // Creates a new graph window of GraphKind (and CurrentLayer), owned by `owner`, into Form2.
    std::function<void(QWidget* owner)> Open;
    // Closes the graph window held in Form2.
    std::function<void()> Close;
    // True while a graph window is open; when not installed, whether Form2 is set.
    std::function<bool()> IsOpen;
    // Draws the open graph window again from the current job, in place: it is
    // not raised and takes no keyboard focus.
    std::function<void()> Redraw;
};

TGraphWindowHooks& GraphWindowHooks();

void OpenGraphWindow(QWidget* owner);
void CloseGraphWindow();
bool GraphWindowOpen();
void RedrawGraphWindow();
