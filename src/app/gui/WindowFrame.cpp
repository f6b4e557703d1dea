#include "app/gui/WindowFrame.h"

#include "controls/WindowManagerFrame.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QMargins>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace {

const QString FramePlacementName = QStringLiteral("FramePlacement");

// Puts the client area where a frame of these margins stands at `at`.
void PlaceByKnownFrame(QWidget* window, QPoint at)
{
    const QMargins m = WindowManagerFrame(*window);
    const QPoint client = at + QPoint(m.left(), m.top());
    if (window->geometry().topLeft() != client)
        window->setGeometry(QRect(client, window->size()));
}

// Puts a window's frame at its place once the window manager has framed the
// window. Lives as a child of the window until then. The frame is told by a
// window property, without an event to the window: while the window is shown
// the placement looks for it a few times a second, and gives up after a while
// (no window manager frames the window).
//
// A window manager frames a window in steps (the frame made at the screen's
// corner, the window put in it, the frame decorated and moved to its place),
// and a busy one may still move the frame after the program placed it by the
// first frame it saw, or put the frame where the client area was asked to be.
// So the place is kept until the frame has stood at it for a quiet moment: a
// frame found elsewhere before it stood there, or standing where its client
// area was asked to be, is put back (a few times at most). A frame moved
// elsewhere after it stood at its place was moved by the user: it stays.
class TFramePlacement final : public QObject {
public:
    TFramePlacement(QWidget* window, QPoint at, const std::function<void()>& placed)
        : QObject(window), fWindow(window)
    {
        setObjectName(FramePlacementName);
        Retarget(at, placed);
        fPoll.setInterval(PollInterval);
        QObject::connect(&fPoll, &QTimer::timeout, this, [this] { Check(); });
        window->installEventFilter(this);
        if (window->isVisible())
            Watch();
    }

    // The frame's place; the window stands there by its client area now, or, when
    // framed, by its frame.
    void Retarget(QPoint at, const std::function<void()>& placed)
    {
        fAt = at;
        fPlaced = placed;
        fStood = false;
        fPutBack = 0;
        if (fKeeping)
            fQuiet.start();
    }
    // The place, while it is still to be taken or kept.
    std::optional<QPoint> Pending() const
    {
        if (fDone)
            return std::nullopt;
        return fAt;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != fWindow)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            Watch();
            break;
        case QEvent::Hide:
            fPoll.stop();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Paint:
        case QEvent::WindowActivate:
            Check();
            break;
        default:
            break;
        }
        return false;
    }

private:
    static constexpr int PollInterval = 20;   // ms
    static constexpr int GiveUpAfter = 15000; // ms shown without a frame
    static constexpr int QuietFor = 300;      // ms the frame stands still at its place
    static constexpr int KeepAtMost = 3000;   // ms after the first placement
    static constexpr int PutBackAtMost = 5;

    void Watch()
    {
        if (!fKeeping)
            fShown.start();
        fPoll.start();
    }

    static bool Normal(const QWidget* w)
    {
        constexpr Qt::WindowStates notNormal = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
        return !(w->windowState() & notNormal);
    }

    void Check()
    {
        if (fPlacing || fDone || !fWindow)
            return;
        if (fKeeping) {
            Keep();
        } else if (WindowFramed(fWindow)) {
            Place();
        } else if (fShown.isValid() && fShown.elapsed() > GiveUpAfter) {
            fPoll.stop();
        }
    }

    // Not from within the window's own paint or move.
    void Place()
    {
        fPlacing = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                fPlacing = false;
                QWidget* w = fWindow;
                if (!w || fDone || !WindowFramed(w))
                    return;
                // Also where the window manager pushed a frame that stood above
                // the screen down onto it (by the height of the title bar, not to
                // its place).
                if (Normal(w))
                    PlaceByKnownFrame(w, fAt);
                if (!fKeeping) {
                    fKeeping = true;
                    fKept.start();
                }
                fQuiet.start();
                if (fPlaced)
                    fPlaced();
            },
            Qt::QueuedConnection);
    }

    void Keep()
    {
        QWidget* w = fWindow;
        if (!Normal(w) || fKept.elapsed() > KeepAtMost) {
            Finish();
            return;
        }
        if (!WindowFramed(w))
            return; // shown again, not framed again yet
        // A scaled screen's pixel may not fall on a whole logical one.
        const auto near = [](QPoint a, QPoint b) { return (a - b).manhattanLength() <= 1; };
        const QPoint frame = WindowFrameRect(w).topLeft();
        if (near(frame, fAt)) {
            fStood = true;
            if (fQuiet.elapsed() >= QuietFor)
                Finish();
            return;
        }
        const QMargins m = WindowManagerFrame(*w);
        const bool byClientArea = near(frame + QPoint(m.left(), m.top()), fAt);
        if ((fStood && !byClientArea) || ++fPutBack > PutBackAtMost)
            Finish();
        else
            Place();
    }

    void Finish()
    {
        fDone = true;
        fPoll.stop();
        deleteLater();
    }

    QPointer<QWidget> fWindow;
    QPoint fAt;
    std::function<void()> fPlaced;
    QTimer fPoll;
    QElapsedTimer fShown; // shown, not framed yet
    QElapsedTimer fKept;  // since the first placement
    QElapsedTimer fQuiet; // since the last placement
    bool fPlacing = false;
    bool fKeeping = false;
    bool fDone = false;
    bool fStood = false; // the frame has stood at its place
    int fPutBack = 0;
};

} // namespace

std::optional<QPoint> PendingFramePlace(const QWidget* window)
{
    if (!window)
        return std::nullopt;
    const auto* placement = dynamic_cast<const TFramePlacement*>(
        window->findChild<QObject*>(FramePlacementName, Qt::FindDirectChildrenOnly));
    return placement ? placement->Pending() : std::nullopt;
}

bool WindowFramed(const QWidget* window)
{
    return window && window->isWindow() && !WindowManagerFrame(*window).isNull();
}

QRect WindowFrameRect(const QWidget* window)
{
    if (!window)
        return {};
    if (!window->isWindow())
        return window->geometry();
    return window->geometry().marginsAdded(WindowManagerFrame(*window));
}

void MoveWindowFrame(QWidget* window, QPoint at, const std::function<void()>& placed)
{
    if (!window)
        return;
    auto* placement = dynamic_cast<TFramePlacement*>(
        window->findChild<QObject*>(FramePlacementName, Qt::FindDirectChildrenOnly));
    // Qt places a window that is not made yet frame and all when it makes it.
    if (!window->isWindow() || !window->testAttribute(Qt::WA_WState_Created)) {
        window->move(at);
        delete placement;
    } else if (WindowFramed(window)) {
        // By the frame the window manager tells, not by what Qt kept of it; a
        // place still being kept is kept at the new place.
        PlaceByKnownFrame(window, at);
        if (placement)
            placement->Retarget(at, placed);
    } else {
        window->move(at);
        if (placement)
            placement->Retarget(at, placed);
        else
            new TFramePlacement(window, at, placed);
    }
    if (placed)
        placed();
}
