/*
 * Takes a top-level widget's frame from its platform window's margins, and returns empty margins
 * when that window or its frame cannot be read yet.
 */
#include "controls/WindowManagerFrame.h"

#include <QWidget>
#include <QWindow>

QMargins WindowManagerFrame(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    if (!handle || !window.testAttribute(Qt::WA_WState_Created))
        return {};
    const QMargins m = handle->frameMargins();
    if (m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0)
        return {};
    if (m.left() == 0 && m.top() == 0)
        return {};
    return m;
}
