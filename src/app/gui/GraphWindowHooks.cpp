/*
 * Sends graph window requests through one static set of optional callbacks. A call does nothing
 * when its hook is unset, and Close and Redraw run only while the window counts as open. Without
 * an IsOpen hook, the window counts as open while Form2 is set.
 */
#include "app/gui/GraphWindowHooks.h"

#include "app/FormInstances.h"

TGraphWindowHooks& GraphWindowHooks()
{
    static TGraphWindowHooks hooks;
    return hooks;
}

void OpenGraphWindow(QWidget* owner)
{
    if (GraphWindowHooks().Open)
        GraphWindowHooks().Open(owner);
}

void CloseGraphWindow()
{
    if (GraphWindowOpen() && GraphWindowHooks().Close)
        GraphWindowHooks().Close();
}

bool GraphWindowOpen()
{
    if (GraphWindowHooks().IsOpen)
        return GraphWindowHooks().IsOpen();
    return Form2 != nullptr;
}

void RedrawGraphWindow()
{
    if (GraphWindowOpen() && GraphWindowHooks().Redraw)
        GraphWindowHooks().Redraw();
}
