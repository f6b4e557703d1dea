#include "crash/gui/KrlProgressAlert.h"

#include "controls/WindowManagerFrame.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPoint>
#include <QProgressBar>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace krl {

namespace {

// Room in the title bar for the window manager's icon and four buttons.
constexpr int TitleButtonsRoom = 110;

// The frame of the last alert the window manager framed: the guess for an
// alert whose own frame is not known yet.
QMargins LastFrameMargins;

xcb_atom_t AlertAtom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Asks an X window manager for a dialog that can be moved but not minimised,
// maximised, resized or closed. The Motif hints say so to most window managers;
// openbox keeps its minimise and maximise buttons whatever those hints say and
// leaves them out only for a toolbar's window, so that type comes first and
// the dialog type stands behind it. Qt writes both properties from the window
// flags: this runs after the last change of the flags, before the window is mapped.
void AskForDialogWithoutButtons(QWidget& w)
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return;
    const auto window = xcb_window_t(w.winId());
    const xcb_atom_t types[] = {AlertAtom(c, "_NET_WM_WINDOW_TYPE_TOOLBAR"), AlertAtom(c, "_NET_WM_WINDOW_TYPE_DIALOG")};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, AlertAtom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 2,
                        types);
    // flags, functions, decorations, input mode, status
    enum : std::uint32_t { HintFunctions = 1, HintDecorations = 2, FuncMove = 4, DecorBorder = 2, DecorTitle = 8 };
    const std::uint32_t motif[5] = {HintFunctions | HintDecorations, FuncMove, DecorBorder | DecorTitle, 0, 0};
    const xcb_atom_t motifAtom = AlertAtom(c, "_MOTIF_WM_HINTS");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, motifAtom, motifAtom, 32, 5, motif);
}

} // namespace

TProgressAlert::TProgressAlert(const QString& title, bool withPicture)
{
    setObjectName(QStringLiteral("TIProgressAlert"));
    setWindowTitle(title);
    // A dialog with a title only (see AskForDialogWithoutButtons).
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(9, 9, 11, 11);
    grid->setHorizontalSpacing(10);
    if (withPicture) {
        fBmpWnd = new QLabel(this);
        fBmpWnd->setObjectName(QStringLiteral("FBmpWnd"));
        fBmpWnd->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
        fBmpWnd->setFixedSize(32, 32);
        grid->addWidget(fBmpWnd, 0, 0, Qt::AlignTop);
    }
    fLabel = new QLabel(this);
    fLabel->setObjectName(QStringLiteral("FLabel"));
    fLabel->setWordWrap(true);
    fLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(fLabel, 0, 1);
    fBar = new QProgressBar(this);
    fBar->setObjectName(QStringLiteral("FBar"));
    fBar->setRange(0, 1000);
    fBar->setTextVisible(false);
    grid->addWidget(fBar, 1, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    FitText();
    fFrameWatch = new QTimer(this);
    fFrameWatch->setInterval(20);
    connect(fFrameWatch, &QTimer::timeout, this, [this] {
        KeepPlace();
        if (!isVisible() || !WindowManagerFrame(*this).isNull() || ++fFrameChecks >= 250)
            fFrameWatch->stop();
    });
}

TProgressAlert::~TProgressAlert()
{
    // Destroyed while shown: the parent is given back to the user as Close does.
    Close();
    ReleaseSlot();
}

namespace {

constexpr int AlertSlots = 8;

// The screen whose places the alerts share: the X or Wayland display the
// program shows its windows on (an X display without its screen number, so
// ":1" and ":1.0" are one). Programs on other displays never cover these
// alerts, nor do they take their places. A platform without a display of its
// own (offscreen, a framebuffer) gives each program a screen of its own.
std::string AlertScreenName()
{
    const QString platform = QGuiApplication::platformName();
    std::string display;
    if (platform == QLatin1String("xcb")) {
        display = "x" + qEnvironmentVariable("DISPLAY").toStdString();
        const std::size_t colon = display.rfind(':');
        const std::size_t dot = display.find('.', colon == std::string::npos ? 0 : colon);
        if (colon != std::string::npos && dot != std::string::npos)
            display.erase(dot);
    } else if (platform.startsWith(QLatin1String("wayland"))) {
        const QString name = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
        display = "w" + (name.startsWith(QLatin1Char('/')) ? name
                                                          : qEnvironmentVariable("XDG_RUNTIME_DIR") + QLatin1Char('/') + name)
                            .toStdString();
    } else {
        display = "p" + std::to_string(getpid());
    }
    // Within the room of a socket's name: a long one by its hash.
    if (display.size() > 60)
        display = "h" + std::to_string(std::hash<std::string>{}(display));
    return display;
}

// A place on the screen is held by a socket bound to a name of its own in the
// abstract namespace: the name is free again when the holder ends, whatever way.
int HoldSlotName(int slot)
{
    const std::string name = "krlProgressAlertPos." + std::to_string(getuid()) + "." + AlertScreenName() + "." +
                             std::to_string(slot);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size())) !=
        0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

void TProgressAlert::ClaimSlot()
{
    ReleaseSlot();
    fSlot = 0; // all taken: the lowest place, held by nobody
    for (int j = 0; j < AlertSlots; ++j)
        if (const int fd = HoldSlotName(j); fd >= 0) {
            FPosEvent = fd;
            fSlot = j;
            return;
        }
}

void TProgressAlert::ReleaseSlot()
{
    if (FPosEvent >= 0)
        ::close(FPosEvent);
    FPosEvent = -1;
    fSlot = -1;
}

QMargins TProgressAlert::FrameMargins() const
{
    const QMargins own = WindowManagerFrame(*this);
    return own.isNull() ? LastFrameMargins : own;
}

void TProgressAlert::PlaceInSlot()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || fSlot < 0)
        return;
    const QRect work = screen->availableGeometry();
    const QMargins frame = FrameMargins();
    const QSize outer = size().grownBy(frame);
    fPlacedOuter = outer;
    const QPoint frameTopLeft(work.x() + work.width() - 2 - outer.width(),
                              work.y() + work.height() - 2 - fSlot * outer.height() - outer.height());
    // The window's own rectangle, inside the frame.
    const QPoint client = frameTopLeft + QPoint(frame.left(), frame.top());
    if (client != geometry().topLeft() || !testAttribute(Qt::WA_Moved))
        setGeometry(QRect(client, size()));
}

void TProgressAlert::KeepPlace()
{
    if (fSlot < 0 || !isVisible())
        return;
    const QMargins own = WindowManagerFrame(*this);
    if (!own.isNull())
        LastFrameMargins = own;
    if (size().grownBy(FrameMargins()) != fPlacedOuter)
        PlaceInSlot();
}

bool TProgressAlert::event(QEvent* e)
{
    const bool done = QDialog::event(e);
    if (e->type() == QEvent::Move || e->type() == QEvent::Resize)
        KeepPlace();
    return done;
}

void TProgressAlert::SetTitle(const QString& title)
{
    if (title != windowTitle()) {
        setWindowTitle(title);
        FitText();
    }
}

void TProgressAlert::AddArea(const QString& text, std::int64_t weight)
{
    fAreas.AddArea(text.toStdU16String(), weight);
    if (fAreas.AreaCount() == 1)
        ShowText();
    else
        FitText();
}

void TProgressAlert::AreaDone()
{
    SetCurrentArea(fAreas.CurrentArea() + 1);
}

void TProgressAlert::SetCurrentArea(int index)
{
    const int before = fAreas.CurrentArea();
    const int position = fAreas.Position();
    fAreas.SetCurrentArea(index);
    if (before != fAreas.CurrentArea() || position != fAreas.Position()) {
        ShowText();
        fBar->setValue(fAreas.Overall());
    }
}

void TProgressAlert::SetPosition(int value)
{
    fAreas.SetPosition(value);
    fBar->setValue(fAreas.Overall());
    ProcessMessages();
}

void TProgressAlert::ProcessMessages()
{
    if (QThread::currentThread() == thread())
        QCoreApplication::processEvents();
}

std::unique_ptr<TProgressAlert> CreateProgressAlert(const QString& title, bool withPicture)
{
    return std::make_unique<TProgressAlert>(title, withPicture);
}

int TProgressAlert::BarValue() const { return fBar->value(); }

void TProgressAlert::ShowText()
{
    fLabel->setText(QString::fromStdU16String(fAreas.CurrentText()));
    FitText();
}

void TProgressAlert::FitText()
{
    const QFontMetrics metrics(fLabel->font());
    int w = 0, h = 0;
    for (int i = fAreas.CurrentArea(); i < fAreas.AreaCount(); ++i) {
        const QRect r = metrics.boundingRect(QRect(0, 0, 420, 1 << 20), Qt::TextWordWrap,
                                             QString::fromStdU16String(fAreas.AreaText(i)));
        w = std::max(w, r.width());
        h = std::max(h, r.height());
    }
    // A word longer than the line stays whole, within the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        w = std::min(w, screen->availableGeometry().width() - 100);
    // The line with the picture's column is at least 220 wide, and as high as the picture's middle.
    w = std::max(w, fBmpWnd ? 220 - 40 : 220);
    // Wide enough for the whole title beside the buttons a window manager may
    // add all the same (openbox gives every window minimise and maximise).
    QFont titleFont = font();
    titleFont.setBold(true);
    w = std::max(w, QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + TitleButtonsRoom - (fBmpWnd ? 40 : 0));
    if (fBmpWnd)
        h = std::max(h, 26);
    if (isVisible()) {
        w = std::max(w, fLabel->width());
        h = std::max(h, fLabel->height());
    }
    if (fLabel->size() != QSize(w, h) || fLabel->minimumSize() != fLabel->maximumSize())
        fLabel->setFixedSize(w, h);
}

bool TProgressAlert::Show(QWidget* parentWindow, bool activate)
{
    if (isVisible())
        return false;
    fParentWindow = parentWindow;
    if (fParentWindow)
        fParentWindow->setEnabled(false);
    if (fAreas.AreaCount() == 0)
        AddArea(QStringLiteral("Please wait..."), 1000);
    ShowText();
    setAttribute(Qt::WA_ShowWithoutActivating, !activate);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus, !activate);
    adjustSize();
    // Above its parent, for the window manager too.
    winId();
    QWidget* top = fParentWindow ? fParentWindow->window() : nullptr;
    windowHandle()->setTransientParent(top ? top->windowHandle() : nullptr);
    AskForDialogWithoutButtons(*this);
    if (activate) {
        ReleaseSlot();
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect whole = screen->geometry();
            const QMargins frame = FrameMargins();
            const QSize outer = size().grownBy(frame);
            setGeometry(QRect(QPoint(whole.x() + (whole.width() - outer.width()) / 2 + frame.left(),
                                     whole.y() + (whole.height() - outer.height()) / 2 + frame.top()),
                              size()));
        }
        showNormal();
        raise();
        activateWindow();
    } else {
        ClaimSlot();
        fPlacedOuter = QSize();
        PlaceInSlot();
        showNormal();
        KeepPlace();
        // A window manager frames the window some time after it is mapped,
        // without always moving it: the place follows the frame once it is known.
        fFrameChecks = 0;
        fFrameWatch->start();
    }
    SetPosition(fAreas.Position());
    return true;
}

void TProgressAlert::Close()
{
    if (isVisible()) {
        fClosing = true;
        close();
        fClosing = false;
    }
    ReleaseSlot();
    // The parent goes back to the user even when the window is gone already.
    if (QWidget* parent = fParentWindow.data()) {
        fParentWindow = nullptr;
        parent->setEnabled(true);
        parent->activateWindow();
    }
}

void TProgressAlert::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Minimised all the same (a key of the window manager), it comes back at
    // once: its parent stays disabled while it shows.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && isVisible())
        QMetaObject::invokeMethod(this, [this] {
            if (isMinimized() && isVisible()) {
                showNormal();
                raise();
            }
        }, Qt::QueuedConnection);
}

void TProgressAlert::closeEvent(QCloseEvent* event)
{
    if (fClosing)
        event->accept();
    else
        event->ignore();
}

} // namespace krl
