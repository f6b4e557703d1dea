#include "app/gui/ChildWindows.h"

#include "app/gui/MainWindowServices.h"

#include "app/gui/DialogSupport.h"
#include "app/gui/WindowFrame.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QGuiApplication>
#include <QLayout>
#include <QObject>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>

namespace {

// A workspace window closed while active hands the keyboard back to the window
// that was active when it opened (the window whose button opened it, say), not
// to whichever the workspace would take next.
class TActivationReturn : public QObject {
public:
    explicit TActivationReturn(QMdiArea* area)
        : QObject(area)
    {
    }

    void Watch(QMdiSubWindow* frame, QMdiArea* area)
    {
        fOpener.insert(frame, area->activeSubWindow());
        frame->installEventFilter(this);
        connect(frame, &QObject::destroyed, this, [this, frame] { fOpener.remove(frame); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Close && event->type() != QEvent::Hide)
            return false;
        auto* frame = qobject_cast<QMdiSubWindow*>(watched);
        // None while the workspace itself goes (the program ends).
        QMdiArea* area = frame ? frame->mdiArea() : nullptr;
        if (!area)
            return false;
        // The workspace takes the window out (and activates another) before
        // the window is hidden: whether it was active is noted at its close.
        if (event->type() == QEvent::Close)
            fClosingActive = frame == area->activeSubWindow() ? frame : nullptr;
        else if (frame == fClosingActive) {
            fClosingActive = nullptr;
            const QPointer<QMdiSubWindow> back = fOpener.value(frame);
            if (back && back != frame && area->isVisible() && back->isVisible() && !back->isMinimized() &&
                area->subWindowList().contains(back.data()))
                area->setActiveSubWindow(back);
        }
        return false;
    }

private:
    QPointer<QMdiSubWindow> fClosingActive;
    QHash<QMdiSubWindow*, QPointer<QMdiSubWindow>> fOpener;
};

TActivationReturn* ActivationReturn(QMdiArea* area)
{
    static QPointer<TActivationReturn> tracker;
    if (!tracker || tracker->parent() != area)
        tracker = new TActivationReturn(area);
    return tracker;
}

// "The window "%1" holds changes that are not confirmed yet ..."
constexpr int TextUnconfirmedChanges = 4410;
// "... they are lost when the program closes. Close the program anyway?"
constexpr int TextCloseWithUnconfirmedChanges = 4417;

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

// The keyboard goes into a new workspace window: to its first field that takes
// it, else to the window. The main window gives the keyboard back to its last
// holder when it is activated again (after a message, say), and that holder's
// window comes to the front: it must be the new window, not the one before it.
void TakeKeyboard(QWidget* form)
{
    if (form->isAncestorOf(QApplication::focusWidget()))
        return;
    for (QWidget* w = form->nextInFocusChain(); w && w != form; w = w->nextInFocusChain()) {
        if (form->isAncestorOf(w) && w->isVisibleTo(form) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    form->setFocus(Qt::OtherFocusReason);
}

} // namespace

QWidget* MainWindowWidget()
{
    IChildWindowHost* host = MainWindowServices().ChildWindows;
    return host ? host->MainWidget() : nullptr;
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
    IChildWindowHost* host = MainWindowServices().ChildWindows;
    if (kind == TWindowKind::MdiChild && host) {
        QMdiSubWindow* frame = host->AddChildWindow(form);
        ActivationReturn(host->ChildWorkspace())->Watch(frame, host->ChildWorkspace());
        frame->show();
        TakeKeyboard(form);
        return;
    }
    if (kind == TWindowKind::Dialog && host && !form->parentWidget())
        form->setParent(host->MainWidget(), form->windowFlags() | Qt::Dialog);
    // A separate window that no one placed opens in the middle of the screen,
    // not in its corner over the main window's menu (a stored place comes after).
    if (kind == TWindowKind::Dialog && form->isWindow() && !form->testAttribute(Qt::WA_Moved))
        CentreOnScreen(form);
    form->show();
}

void CloseJobWindows()
{
    // The workspace's windows newest first, then the separate ones.
    QList<QPointer<QWidget>> windows;
    if (IChildWindowHost* host = MainWindowServices().ChildWindows)
        for (QMdiSubWindow* frame : host->ChildWorkspace()->subWindowList(QMdiArea::CreationOrder))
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

void CloseFormsOfClass(const char* className)
{
    QList<QPointer<TCalidrexForm>> forms;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* form = qobject_cast<TCalidrexForm*>(w); form && form->inherits(className) && !IsClosedWindow(form))
            forms << form;
    for (const QPointer<TCalidrexForm>& form : forms)
        if (form)
            form->CloseChecked();
}

namespace {

// The field being typed in, in an open window of the job, takes its text as
// leaving it would, and keeps the keyboard; false when its window refused the
// text (its message shown).
bool LeaveFocusedField()
{
    const QPointer<QWidget> focus = QApplication::focusWidget();
    if (!focus)
        return true;
    const TCalidrexForm* form = nullptr;
    for (QWidget* w = focus; w && !form; w = w->parentWidget())
        form = qobject_cast<TCalidrexForm*>(w);
    if (!form || IsClosedWindow(form))
        return true;
    const unsigned long before = MessagesShown();
    focus->clearFocus();
    // A refused text has taken the keyboard back already; a cell editor that
    // handed its text over has closed.
    if (focus && !QApplication::focusWidget())
        focus->setFocus(Qt::OtherFocusReason);
    return MessagesShown() == before;
}

} // namespace

bool StoreTypedInputOfWindows()
{
    if (!LeaveFocusedField())
        return false;
    QList<QPointer<TCalidrexForm>> forms;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* form = qobject_cast<TCalidrexForm*>(w); form && !IsClosedWindow(form))
            forms << form;
    for (const QPointer<TCalidrexForm>& form : forms) {
        if (form && !form->StoreTypedInput()) {
            BringToFront(form);
            return false;
        }
    }
    return true;
}

TCalidrexForm* WindowWithUnconfirmedChanges()
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* form = qobject_cast<TCalidrexForm*>(w);
            form && !IsClosedWindow(form) && form->HasUnconfirmedChanges())
            return form;
    return nullptr;
}

bool JobChangesConfirmed()
{
    if (!StoreTypedInputOfWindows())
        return false;
    TCalidrexForm* form = WindowWithUnconfirmedChanges();
    if (!form)
        return true;
    BringToFront(form);
    LocalizedMessageDlg(LoadUIText(TextUnconfirmedChanges).arg(form->windowTitle()), mtWarning, mbOK);
    return false;
}

bool MayCloseWithUnconfirmedChanges()
{
    // The field being typed in stores its text, as leaving it would.
    if (!LeaveFocusedField())
        return false;
    for (QWidget* w : QApplication::allWidgets()) {
        auto* form = qobject_cast<TCalidrexForm*>(w);
        if (!form || IsClosedWindow(form) || !form->HasUnconfirmedChanges())
            continue;
        BringToFront(form);
        if (LocalizedMessageDlg(LoadUIText(TextCloseWithUnconfirmedChanges).arg(form->windowTitle()), mtWarning,
                                mbYes | mbNo, mbNo) != mrYes)
            return false;
    }
    return true;
}

bool QueryCloseWindows()
{
    QList<QPointer<QWidget>> windows;
    if (IChildWindowHost* host = MainWindowServices().ChildWindows) {
        const QList<QMdiSubWindow*> frames = host->ChildWorkspace()->subWindowList(QMdiArea::StackingOrder);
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

bool IsClosedWindow(const QWidget* form)
{
    if (!form)
        return true;
    if (const auto* frame = qobject_cast<const QMdiSubWindow*>(form->parentWidget()); frame && frame->widget() == form)
        return frame->isHidden();
    return form->isHidden();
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

void FocusOnActivation(QWidget* form, QWidget* field)
{
    if (!form || !field)
        return;
    if (QWidget* focus = QApplication::focusWidget(); focus && (focus == form || form->isAncestorOf(focus)))
        return;
    field->setFocus(Qt::OtherFocusReason);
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
    // Centred frame and all, as far as the frame is known.
    QRect r(QPoint(0, 0), WindowFrameRect(window).size());
    r.moveCenter(screen->availableGeometry().center());
    MoveWindowFrame(window, r.topLeft());
}

namespace {

// The workspace rectangle a widget takes; a window counts with its frame.
QRect WorkspaceRect(const QWidget* w, const QMdiArea* area)
{
    if (const auto* frame = qobject_cast<const QMdiSubWindow*>(w->parentWidget()); frame && frame->widget() == w)
        w = frame;
    if (!area->viewport()->isAncestorOf(w))
        return {};
    return QRect(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
}

} // namespace

QRect TitleBarRect(const QWidget* window, const QMdiArea* area)
{
    const auto* frame = window ? qobject_cast<const QMdiSubWindow*>(window->parentWidget()) : nullptr;
    if (!frame || frame->widget() != window || !area || frame->mdiArea() != area || frame->isMaximized())
        return {};
    if (!area->viewport()->isAncestorOf(frame))
        return {};
    const QPoint corner = frame->mapTo(area->viewport(), QPoint(0, 0));
    const int below = window->mapTo(area->viewport(), QPoint(0, 0)).y();
    return QRect(corner, QPoint(corner.x() + frame->width() - 1, below - 1));
}

namespace {

// `r` cut back until it is clear of every obstacle, at its right side (or, with
// `belowFirst`, at its bottom) where an obstacle allows both; empty when an
// obstacle covers its top-left corner.
QRect ClearOf(QRect r, const QList<QRect>& obstacles, bool belowFirst)
{
    for (bool cut = true; cut && !r.isEmpty();) {
        cut = false;
        for (const QRect& o : obstacles) {
            if (o.isEmpty() || !r.intersects(o))
                continue;
            const bool right = o.left() > r.left(), below = o.top() > r.top();
            if (right && (!belowFirst || !below))
                r.setRight(o.left() - 1);
            else if (below)
                r.setBottom(o.top() - 1);
            else
                return {};
            cut = true;
        }
    }
    return r;
}

// The best room for a frame of size `wanted` (at least `least`) within `room`
// clear of `obstacles`, trying the corners along the edges of `anchor` first.
// Of rooms alike, the first found, or with `rightmost` the one farthest right.
QRect FindRoom(const QRect& room, QSize wanted, QSize least, const QRect& anchor, const QList<QRect>& obstacles,
               bool rightmost = false)
{
    wanted = wanted.boundedTo(room.size());
    QList<int> xs = {anchor.right() + 1, anchor.left() - wanted.width(), anchor.left(), room.left(),
                     room.right() + 1 - wanted.width()};
    QList<int> ys = {anchor.top(), anchor.bottom() + 1, anchor.top() - wanted.height(), room.top(),
                     room.bottom() + 1 - wanted.height()};
    for (const QRect& o : obstacles) {
        xs << o.right() + 1;
        ys << o.bottom() + 1;
    }
    // The largest room; of rooms as large, the one that covers least of the anchor.
    QRect best;
    qint64 bestArea = 0, bestCover = 0;
    for (int y : ys)
        for (int x : xs)
            for (const bool belowFirst : {false, true}) {
                const QRect r = ClearOf(QRect(QPoint(x, y), wanted).intersected(room), obstacles, belowFirst);
                if (r.width() < least.width() || r.height() < least.height() || r.topLeft() != QPoint(x, y))
                    continue;
                const qint64 area = qint64(r.width()) * r.height();
                const QRect covered = r.intersected(anchor);
                const qint64 cover = covered.isEmpty() ? 0 : qint64(covered.width()) * covered.height();
                if (area > bestArea || (area == bestArea && cover < bestCover) ||
                    (rightmost && area == bestArea && cover == bestCover && r.x() > best.x())) {
                    best = r;
                    bestArea = area;
                    bestCover = cover;
                }
            }
    return best;
}

// The buttons a window always shows (its OK, Cancel and commands): visible push
// and tool buttons outside its scrolled parts and outside tab bars.
QList<const QWidget*> FixedButtons(const QWidget* window)
{
    QList<const QWidget*> buttons;
    if (!window)
        return buttons;
    for (const QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if ((!qobject_cast<const QPushButton*>(b) && !qobject_cast<const QToolButton*>(b)) || !b->isVisibleTo(window))
            continue;
        bool fixed = true;
        for (const QWidget* w = b->parentWidget(); w && w != window && fixed; w = w->parentWidget())
            fixed = !qobject_cast<const QAbstractScrollArea*>(w) && !qobject_cast<const QTabBar*>(w);
        if (fixed)
            buttons << b;
    }
    return buttons;
}

} // namespace

bool PlaceBeside(QMdiSubWindow* frame, const QWidget* opener, const QList<const QWidget*>& others,
                 const QList<const QWidget*>& keepVisible, QSize least)
{
    QMdiArea* area = frame ? frame->mdiArea() : nullptr;
    if (!area || !opener || frame->isMaximized() || frame->isMinimized())
        return false;
    const QRect room = area->viewport()->rect();
    const QRect anchor = WorkspaceRect(opener, area);
    QList<QRect> obstacles;
    for (const QWidget* w : others)
        if (w && w->isVisible() && w != frame && w != frame->widget())
            obstacles << WorkspaceRect(w, area);
    least = least.expandedTo(frame->minimumSizeHint()).expandedTo(frame->minimumSize());
    if (frame->widget())
        least = least.expandedTo(frame->widget()->minimumSize() + (frame->size() - frame->widget()->size()));
    least = least.boundedTo(frame->size());
    QRect place = FindRoom(room, frame->size(), least, anchor, obstacles + QList<QRect>{anchor});
    if (place.isEmpty()) {
        // No room beside it: at least the opener's title bar and buttons stay in
        // sight (all of its buttons where there is room for that); the frame
        // takes its least width, to cover as little of the opener as it can, and
        // of places alike the rightmost (a window's controls begin at its left).
        QList<QRect> kept = obstacles;
        const auto* openerFrame = qobject_cast<const QMdiSubWindow*>(opener);
        const QWidget* openerWindow = openerFrame && openerFrame->widget() ? openerFrame->widget() : opener;
        if (const QRect title = TitleBarRect(openerWindow, area); !title.isEmpty())
            kept << title;
        const auto rects = [area](const QList<const QWidget*>& widgets) {
            QList<QRect> list;
            for (const QWidget* w : widgets)
                if (w && w->isVisible())
                    list << WorkspaceRect(w, area).adjusted(-4, -4, 4, 4);
            return list;
        };
        kept += rects(keepVisible);
        const QSize narrow(least.width(), frame->height());
        place = FindRoom(room, narrow, least, anchor, kept + rects(FixedButtons(opener)), true);
        if (place.isEmpty())
            place = FindRoom(room, narrow, least, anchor, kept, true);
    }
    if (place.isEmpty())
        return false;
    frame->setGeometry(place);
    return true;
}
