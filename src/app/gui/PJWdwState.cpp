/*
 * Restores and saves a window's placement through an event filter on the form and, when the form
 * sits in a workspace, on its sub-window frame as well. The filter restores at the first Show, or
 * at a Restore asked for before it, and saves on each non-spontaneous Hide while AutoSaveRestore
 * is on. Along the way it keeps the frame's normal rectangle and a separate window's frame offset,
 * since a minimised or maximised window no longer reports them. Restore reads the stored values
 * through FetchPlacement and the read handler, applies size and position at once, and queues the
 * state for a later event-loop turn. TPJRegWdwState keeps the five integers with TRegistryIni
 * under a key made from the executable and form names.
 */
#include "app/gui/PJWdwState.h"

#include "app/gui/WindowFrame.h"
#include "platform/RegistryIni.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPoint>
#include <QScreen>
#include <QScrollBar>
#include <QWidget>
#include <QWindow>

#include <optional>

namespace {

// Minimised takes precedence, so a window flagged both minimised and maximised reports 1.
int StateOf(const QWidget* w)
{
    if (w->windowState() & Qt::WindowMinimized)
        return 1;
    if (w->windowState() & Qt::WindowMaximized)
        return 2;
    return 0;
}

// Waits, handling events meanwhile.
void WaitPumpingMessages(int ms)
{
    QElapsedTimer timer;
    timer.start();
    // processEvents is given only the time still left, so the wait ends near ms even while events
    // keep arriving. A ms of zero or less returns at once.
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, int(ms - timer.elapsed()));
}

} // namespace

// The component is the form's child and is deleted with it. A form that is already visible counts
// as shown, so its next Show does not restore.
TPJCustomWdwState::TPJCustomWdwState(QWidget* form)
    : QObject(form), fWindow(form)
{
    fFormShown = form->isVisible();
    form->installEventFilter(this);
}

// The QPointers are null once their widgets are gone, so filters are removed only from live
// windows.
TPJCustomWdwState::~TPJCustomWdwState()
{
    if (fWindow)
        fWindow->removeEventFilter(this);
    if (fFrame)
        fFrame->removeEventFilter(this);
}

void TPJCustomWdwState::SetIgnoreState(bool on)
{
    if (on)
        Options |= woIgnoreState;
    else
        Options &= ~unsigned(woIgnoreState);
}

TPJCustomWdwState* TPJCustomWdwState::FindOn(QWidget* form)
{
    return form ? form->findChild<TPJCustomWdwState*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// A form inside a workspace is sized, moved and changed in state through its QMdiSubWindow; any
// other form directly.
QWidget* TPJCustomWdwState::Target() const
{
    if (!fWindow)
        return nullptr;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(fWindow->parentWidget()))
        return sub;
    return fWindow;
}

// This runs on every Show and parent change. Switching frames drops the noted normal rectangle,
// since it belonged to the old frame.
void TPJCustomWdwState::WatchFrame()
{
    QMdiSubWindow* frame = fWindow ? qobject_cast<QMdiSubWindow*>(fWindow->parentWidget()) : nullptr;
    if (frame == fFrame)
        return;
    if (fFrame)
        fFrame->removeEventFilter(this);
    fFrame = frame;
    fNormalRect = QRect();
    if (frame) {
        frame->installEventFilter(this);
        // The new frame's rectangle is noted at once, in case it is already in the normal state.
        NoteNormalRect();
    }
}

// A frame changes its state before it takes the minimised or maximised geometry,
// so a move or resize in the normal state is one of the normal rectangle.
void TPJCustomWdwState::NoteNormalRect()
{
    if (fFrame && !(fFrame->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
        fNormalRect = QRect(fFrame->pos(), fFrame->size());
}

// Noted once, when the window manager has framed the window in the normal
// state: later moves may belong to a change of state already under way.
void TPJCustomWdwState::NoteNormalFrame()
{
    QWidget* w = Target();
    // Until the window is a normal, not full-screen, framed top-level window, each call returns
    // without noting anything.
    if (fNormalFrameKnown || !w || !w->isWindow() || StateOf(w) != 0 || w->isFullScreen() || !WindowFramed(w))
        return;
    // For example, a frame top-left at (100, 70) and a client top-left at (108, 100) give an
    // offset of (-8, -30).
    fNormalFrameOffset = WindowFrameRect(w).topLeft() - w->geometry().topLeft();
    fNormalFrameKnown = true;
}

bool TPJCustomWdwState::eventFilter(QObject* watched, QEvent* event)
{
    // Events of the workspace frame only refresh its normal rectangle and are then passed on.
    if (watched == fFrame && fFrame) {
        const QEvent::Type type = event->type();
        if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show)
            NoteNormalRect();
        return QObject::eventFilter(watched, event);
    }
    if (watched == fWindow) {
        // These events arrive often while a window settles, which gives NoteNormalFrame its chance
        // once the window is framed.
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Paint:
        case QEvent::WindowActivate:
            NoteNormalFrame();
            break;
        default:
            break;
        }
        // A Show may find the form newly placed in or taken out of a sub-window, so the frame is
        // looked up again before restoring.
        if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
            WatchFrame();
        // Only the first Show restores. fRestorePending carries a Restore that was called before
        // it.
        if (event->type() == QEvent::Show && !fFormShown) {
            fFormShown = true;
            if (AutoSaveRestore || fRestorePending)
                Restore();
        } else if (event->type() == QEvent::Hide && !event->spontaneous() && fFormShown && AutoSaveRestore) {
            Save();
        }
    }
    return QObject::eventFilter(watched, event);
}

void TPJCustomWdwState::GetStoredPlacement(int& Left, int& Top, int& Width, int& Height, int& State)
{
    // A field that the read handler sets to WdwStateKeep falls back to the value passed in, not
    // the fetched one. For example, a Width passed as 640 stays 640.
    const int left = Left, top = Top, width = Width, height = Height, state = State;
    FetchPlacement(Left, Top, Width, Height, State);
    if (OnReadWdwState)
        OnReadWdwState(this, Left, Top, Width, Height, State);
    if (Left == WdwStateKeep)
        Left = left;
    if (Top == WdwStateKeep)
        Top = top;
    if (Width == WdwStateKeep)
        Width = width;
    if (Height == WdwStateKeep)
        Height = height;
    if (State == WdwStateKeep)
        State = state;
}

// For a form in a workspace, the area is the viewport plus any visible scroll bars. It is empty
// when the sub-window has no workspace, and Restore then applies no limit.
QRect TPJCustomWdwState::WorkArea(const QRect& window) const
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(fWindow->parentWidget())) {
        QMdiArea* area = sub->mdiArea();
        if (!area)
            return {};
        QRect r = area->viewport()->rect();
        if (area->horizontalScrollBar()->isVisible())
            r.setBottom(r.bottom() + area->horizontalScrollBar()->height());
        if (area->verticalScrollBar()->isVisible())
            r.setRight(r.right() + area->verticalScrollBar()->width());
        return r;
    }
    // A separate window is fitted to the available area of the screen under the stored rectangle's
    // centre, or else of the primary screen.
    QScreen* screen = QGuiApplication::screenAt(window.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void TPJCustomWdwState::Restore()
{
    QWidget* w = Target();
    if (!w)
        return;
    // Before the first showing, the request is only recorded, and the Show event carries it out.
    if (!fFormShown) {
        fRestorePending = true;
        return;
    }
    fRestorePending = false;

    // While a window is being shown its platform window knows the frame position
    // better than the widget does.
    QPoint at = w->pos();
    if (w->isWindow() && w->windowHandle())
        at = w->windowHandle()->framePosition();
    // The current placement is the default for each value that the store and the handler leave.
    int left = at.x(), top = at.y(), width = w->width(), height = w->height();
    int state = StateOf(w);
    GetStoredPlacement(left, top, width, height, state);

    if (Options & woIgnoreSize) {
        width = w->width();
        height = w->height();
    }
    if (Options & woIgnoreState)
        state = 0;

    // The window shrinks to the area first, then shifts. With an area 1000 wide from x 0 and a
    // width of 300, a left of 900 becomes 700 and a left of -50 becomes 0.
    if (Options & woFitWorkArea) {
        const QRect area = WorkArea(QRect(left, top, width, height));
        if (!area.isEmpty()) {
            width = qMin(width, area.width());
            height = qMin(height, area.height());
            if (left + width > area.x() + area.width())
                left = area.x() + area.width() - width;
            if (top + height > area.y() + area.height())
                top = area.y() + area.height() - height;
            if (left < area.x())
                left = area.x();
            if (top < area.y())
                top = area.y();
        }
    }

    // Sized first: a window framed later keeps the place of its frame.
    w->resize(qMax(1, width), qMax(1, height));
    MoveWindowFrame(w, QPoint(left, top));
    // The applied rectangle is kept for ApplyState, which re-applies it when it leaves a maximised
    // state.
    fRestoredRect = QRect(left, top, qMax(1, width), qMax(1, height));
    if (OnAfterWindowSized)
        OnAfterWindowSized(this);

    // The state is applied on a later event-loop turn, after size and place. The call is queued
    // with this object as its context, so it does not run after the component is deleted.
    QMetaObject::invokeMethod(this, [this, state] { ApplyState(state); }, Qt::QueuedConnection);
}

void TPJCustomWdwState::ApplyState(int State)
{
    if (QWidget* w = Target()) {
        const Qt::WindowStates normal = w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
        // Minimising waits MinimizeDelay ms while handling events, then looks up the target again,
        // because those events may have removed it.
        if (State == 1) {
            WaitPumpingMessages(MinimizeDelay);
            if ((w = Target()))
                w->setWindowState(normal | Qt::WindowMinimized);
        } else if (State == 2) {
            w->setWindowState(normal | Qt::WindowMaximized);
        } else if (w->windowState() != normal) {
            // A workspace shows a new window maximised while its last active one
            // was; made normal, it takes the placement just restored, not the size
            // it had before it was shown.
            w->setWindowState(normal);
            if (fRestoredRect.isValid()) {
                w->resize(fRestoredRect.size());
                MoveWindowFrame(w, fRestoredRect.topLeft());
            }
        }
    }
    // fFormRestored is set, and the handler runs, even when there was no target.
    fFormRestored = true;
    if (OnAfterWindowRestored)
        OnAfterWindowRestored(this);
}

QRect TPJCustomWdwState::NormalRect() const
{
    QWidget* w = Target();
    if (!w)
        return {};
    // A separate window's place is its frame's, as the window manager tells it.
    const QRect frame = WindowFrameRect(w);
    // The current rectangle is the frame's top-left with the client size.
    const QRect current(frame.topLeft(), w->size());
    if (StateOf(w) == 0) {
        // A frame not yet at the place it was given (the window manager has not
        // framed the window yet) stands there as far as the window is concerned.
        if (const std::optional<QPoint> pending = PendingFramePlace(w))
            return QRect(*pending, w->size());
        return current;
    }
    // A workspace frame has no normal geometry of its own, so the rectangle noted while it was
    // normal is used.
    if (w == fFrame)
        return fNormalRect.isValid() ? fNormalRect : current;
    // With an offset of (-8, -30), a normal geometry at (108, 100) gives a frame position of (100,
    // 70). The current offset is the fallback when no normal-state offset was noted.
    if (w->normalGeometry().isValid()) {
        // Normal geometry is of the client area; move it to the frame position,
        // by the frame of the normal state where that is known.
        const QPoint frameOffset =
            fNormalFrameKnown ? fNormalFrameOffset : frame.topLeft() - w->geometry().topLeft();
        return QRect(w->normalGeometry().topLeft() + frameOffset, w->normalGeometry().size());
    }
    return current;
}

// The normal rectangle is stored even for a minimised or maximised window, with the state beside
// it, so Restore can size the window first and then apply the state.
void TPJCustomWdwState::Save()
{
    QWidget* w = Target();
    if (!w)
        return;
    const QRect normal = NormalRect();
    PutPlacement(normal.x(), normal.y(), normal.width(), normal.height(), StateOf(w));
}

TPJRegWdwState::TPJRegWdwState(QWidget* form)
    : TPJCustomWdwState(form)
{
    setObjectName(QStringLiteral("PJRegWdwState1"));
}

// A form holds at most one component. FindOn looks for any TPJCustomWdwState among its direct
// children.
TPJRegWdwState* TPJRegWdwState::Create(QWidget* form)
{
    if (!form) {
        qWarning("%s", qPrintable(PJWdwStateNoFormText));
        return nullptr;
    }
    if (TPJCustomWdwState* existing = FindOn(form)) {
        qWarning("%s", qPrintable(PJWdwStateSecondOnFormText.arg(existing->objectName(), form->objectName())));
        return nullptr;
    }
    return new TPJRegWdwState(form);
}

void TPJRegWdwState::SetSubKey(const QString& key)
{
    fSubKey = key;
}

// For example, an executable app.exe and a form named MainForm give
// \Software\app.exe\Window\MainForm.
QString TPJRegWdwState::SubKey() const
{
    if (!fSubKey.isEmpty())
        return fSubKey;
    return QStringLiteral("\\Software\\%1\\Window\\%2")
        .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
             Form() ? Form()->objectName() : QString());
}

QString TPJRegWdwState::ResolveRegLocation()
{
    // OnGetRegData may rewrite the key. The key is resolved anew for each read and each write.
    QString key = SubKey();
    if (OnGetRegData)
        OnGetRegData(key);
    return key;
}

void TPJRegWdwState::FetchPlacement(int& Left, int& Top, int& Width, int& Height, int& State)
{
    TRegistryIni reg(ResolveRegLocation());
    // Without a stored section, every value stays as passed and OnGettingRegData does not run.
    if (!reg.SectionExists(QString()))
        return;
    const struct {
        const char* name;
        int& value;
    } values[] = {{"Left", Left}, {"Top", Top}, {"Width", Width}, {"Height", Height}, {"State", State}};
    // Only the values present are read, so a store holding just Left and Top keeps the current
    // size and state.
    for (const auto& v : values)
        if (reg.ValueExists(QString(), QLatin1String(v.name)))
            v.value = reg.ReadInteger(QString(), QLatin1String(v.name), v.value);
    if (OnGettingRegData)
        OnGettingRegData(reg);
}

void TPJRegWdwState::PutPlacement(int Left, int Top, int Width, int Height, int State)
{
    TRegistryIni reg(ResolveRegLocation());
    reg.WriteInteger(QString(), QStringLiteral("Left"), Left);
    reg.WriteInteger(QString(), QStringLiteral("Top"), Top);
    reg.WriteInteger(QString(), QStringLiteral("Width"), Width);
    reg.WriteInteger(QString(), QStringLiteral("Height"), Height);
    reg.WriteInteger(QString(), QStringLiteral("State"), State);
    // A failed write only leaves a warning. OnPuttingRegData still receives the store.
    if (reg.Failed())
        qWarning("TPJRegWdwState: the window position could not be stored.");
    if (OnPuttingRegData)
        OnPuttingRegData(reg);
}
