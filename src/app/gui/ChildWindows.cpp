#include "app/gui/ChildWindows.h"

#include "app/gui/CalidrexMain.h"
#include "app/FormInstances.h"

#include <QLayout>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

#include <algorithm>

QWidget* MainWindowWidget()
{
    return MDIAppForm;
}

bool CloseWindow(QWidget* form)
{
    if (!form)
        return true;
    if (auto* frame = qobject_cast<QMdiSubWindow*>(form->parentWidget()); frame && frame->widget() == form)
        return frame->close();
    return form->close();
}

void ShowWindow(QWidget* form, TWindowKind kind)
{
    if (!form)
        return;
    if (kind == TWindowKind::MdiChild && MDIAppForm) {
        MDIAppForm->AddChildWindow(form)->show();
        return;
    }
    if (kind == TWindowKind::Dialog && MDIAppForm && !form->parentWidget())
        form->setParent(MDIAppForm, form->windowFlags() | Qt::Dialog);
    form->show();
}

void FitFrameIntoWorkspace(QMdiSubWindow* frame, QSize wanted)
{
    if (!frame || !frame->mdiArea() || frame->isMaximized() || frame->isMinimized())
        return;
    const QRect room = frame->mdiArea()->viewport()->rect();
    // Sizes are measured with the window's texts and controls as they are now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (QWidget* w : {frame->widget(), static_cast<QWidget*>(frame)})
        if (w && w->layout())
            w->layout()->activate();
    const QSize size = wanted.boundedTo(room.size()).expandedTo(frame->minimumSizeHint());
    frame->resize(size);
    const int x = std::clamp(frame->x(), 0, std::max(0, room.width() - frame->width()));
    const int y = std::clamp(frame->y(), 0, std::max(0, room.height() - frame->height()));
    frame->move(x, y);
}

void CentreOnScreen(QWidget* window)
{
    if (!window)
        return;
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    if (window->layout())
        window->layout()->activate();
    window->resize(window->size().expandedTo(window->minimumSizeHint()));
    QRect r(QPoint(0, 0), window->size());
    r.moveCenter(screen->availableGeometry().center());
    window->move(r.topLeft());
}
