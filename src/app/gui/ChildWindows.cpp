#include "app/gui/ChildWindows.h"

#include "app/gui/CalidrexMain.h"
#include "app/FormInstances.h"

#include "app/gui/DialogSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>

#include <algorithm>

namespace {

// The window classes that show or edit the job: the problem description, the
// control quantities and the step estimate, the dimension choice, the layer
// form and its concrete window, the boundary-condition editor, the graph
// window, the 3D geometry window with its concrete, generator and category
// dialogs, the 3D picture and its options dialog.
constexpr const char* JobWindowClasses[] = {
    "TForm3",           "TStuurgrootheden",   "TSchattingTijdstappen",       "TCalidrexRekenDimensie",
    "TForm4",           "TVolgensEurocode",   "TRandvoorwaarden",            "TForm2",
    "TGeometrie3D",     "TVolgensEurocode3D", "TGeneratieCategorien",        "TCalidrexMateriaalCategorie",
    "TPlotGeometrie3D", "TCalidrexZichtBareKnopen"};

bool IsJobWindow(const QWidget* w)
{
    for (const char* name : JobWindowClasses)
        if (w->inherits(name))
            return true;
    return false;
}

} // namespace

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

void CloseJobWindows()
{
    // The workspace's windows newest first, then the separate ones.
    QList<QPointer<QWidget>> windows;
    if (MDIAppForm)
        for (QMdiSubWindow* frame : MDIAppForm->Workspace->subWindowList(QMdiArea::CreationOrder))
            if (frame->widget() && IsJobWindow(frame->widget()))
                windows.prepend(frame->widget());
    for (QWidget* w : QApplication::topLevelWidgets())
        if (IsJobWindow(w) && !windows.contains(w))
            windows.append(w);
    for (const QPointer<QWidget>& w : windows) {
        if (!w)
            continue; // closed with a window before it
        if (auto* form = qobject_cast<TCalidrexForm*>(w.data()))
            form->CloseChecked();
        else
            CloseWindow(w);
    }
    // Closed windows free themselves later; their timers and destructors must not
    // outlive the job.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool QueryCloseWindows()
{
    QList<QPointer<QWidget>> windows;
    if (MDIAppForm) {
        const QList<QMdiSubWindow*> frames = MDIAppForm->Workspace->subWindowList(QMdiArea::StackingOrder);
        for (auto it = frames.rbegin(); it != frames.rend(); ++it)
            if ((*it)->widget())
                windows.append((*it)->widget());
    }
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !windows.contains(w))
            windows.append(w);
    for (const QPointer<QWidget>& w : windows) {
        auto* query = dynamic_cast<ICloseQuery*>(w.data());
        if (query && !query->CloseQuery())
            return false;
    }
    return true;
}

void BringToFront(QWidget* form)
{
    if (!form)
        return;
    if (auto* frame = qobject_cast<QMdiSubWindow*>(form->parentWidget()); frame && frame->widget() == form) {
        if (frame->isMinimized())
            frame->showNormal();
        if (frame->mdiArea())
            frame->mdiArea()->setActiveSubWindow(frame);
        return;
    }
    QWidget* window = form->window();
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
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
