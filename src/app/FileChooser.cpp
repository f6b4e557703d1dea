#include "app/FileChooser.h"

namespace {
IFileChooser* g_chooser = nullptr;
}

IFileChooser* SetFileChooser(IFileChooser* chooser)
{
    IFileChooser* previous = g_chooser;
    g_chooser = chooser;
    return previous;
}

IFileChooser* FileChooser()
{
    return g_chooser;
}

TFileChoice ChooseFile(const TFileChooserRequest& request)
{
    if (!g_chooser)
        return {};
    return g_chooser->ChooseFile(request);
}
