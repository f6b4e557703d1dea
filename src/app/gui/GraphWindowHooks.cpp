#include "GraphWindowHooks.h"

#include "FormInstances.h"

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
    if (Form2 && GraphWindowHooks().Close)
        GraphWindowHooks().Close();
}
