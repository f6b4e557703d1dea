/*
 * Forwards each call to the matching hook of one function-local static TGraphWindowHooks, doing
 * nothing, or reporting false, while that hook is empty.
 */
#include "editors/EditorHooks.h"

TGraphWindowHooks& GraphWindowHooks()
{
    static TGraphWindowHooks hooks;
    return hooks;
}

void CloseGraphWindow()
{
    if (GraphWindowHooks().Close)
        GraphWindowHooks().Close();
}

void OpenGraphWindow(QWidget* owner)
{
    if (GraphWindowHooks().Open)
        GraphWindowHooks().Open(owner);
}

bool GraphWindowOpen()
{
    return GraphWindowHooks().IsOpen && GraphWindowHooks().IsOpen();
}
