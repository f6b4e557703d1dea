/*
 * Free functions that forward to whatever hooks the picture window installed in one function-local
 * static TPicture3DHooks; each call does nothing while its hook is empty, and closing, redrawing
 * and keeping beside also require an open picture.
 */
#include "app/gui/Picture3DHooks.h"

#include "app/FormInstances.h"

TPicture3DHooks& Picture3DHooks()
{
    static TPicture3DHooks hooks;
    return hooks;
}

void OpenPicture3D(QWidget* owner)
{
    if (Picture3DHooks().Open)
        Picture3DHooks().Open(owner);
}

void ClosePicture3D()
{
    if (Picture3DOpen() && Picture3DHooks().Close)
        Picture3DHooks().Close();
}

bool Picture3DOpen()
{
    if (Picture3DHooks().IsOpen)
        return Picture3DHooks().IsOpen();
    return PlotGeometrie3D != nullptr;
}

void RedrawPicture3D()
{
    if (Picture3DOpen() && Picture3DHooks().Redraw)
        Picture3DHooks().Redraw();
}

void KeepPicture3DBeside(QWidget* opener, const QRect& before)
{
    if (Picture3DOpen() && Picture3DHooks().KeepBeside)
        Picture3DHooks().KeepBeside(opener, before);
}
