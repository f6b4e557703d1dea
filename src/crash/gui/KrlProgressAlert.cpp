#include "crash/gui/KrlProgressAlert.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QTimer>

#include <cstddef>
#include <cstring>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace krl {

TProgressAlert::TProgressAlert(const QString& title, bool withPicture)
{
    setObjectName(QStringLiteral("TIProgressAlert"));
    setWindowTitle(title);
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
    fLabel->setMinimumWidth(220);
    fLabel->setMaximumWidth(420);
    fLabel->setMinimumHeight(26);
    grid->addWidget(fLabel, 0, 1);
    fBar = new QProgressBar(this);
    fBar->setObjectName(QStringLiteral("FBar"));
    fBar->setRange(0, 1000);
    fBar->setTextVisible(false);
    grid->addWidget(fBar, 1, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

TProgressAlert::~TProgressAlert()
{
    // Destroyed while shown: the parent is given back to the user as Close does.
    Close();
    ReleaseSlot();
}

namespace {

constexpr int AlertSlots = 8;

// A place on the screen is held by a socket bound to a name of its own in the
// abstract namespace: the name is free again when the holder ends, whatever way.
int HoldSlotName(int slot)
{
    const std::string name = "krlProgressAlertPos." + std::to_string(getuid()) + "." + std::to_string(slot);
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

void TProgressAlert::PlaceInSlot()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || fSlot < 0)
        return;
    const QRect work = screen->availableGeometry();
    const QSize outer = frameGeometry().size();
    // The frame's bottom right at (right - 2, bottom - 2 - slot * height).
    move(work.x() + work.width() - 2 - outer.width(),
         work.y() + work.height() - 2 - fSlot * outer.height() - outer.height());
}

void TProgressAlert::SetTitle(const QString& title)
{
    if (title != windowTitle())
        setWindowTitle(title);
}

void TProgressAlert::AddArea(const QString& text, std::int64_t weight)
{
    fAreas.AddArea(text.toStdU16String(), weight);
    if (fAreas.AreaCount() == 1)
        ShowText();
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

void TProgressAlert::ShowText() { fLabel->setText(QString::fromStdU16String(fAreas.CurrentText())); }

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
    if (activate) {
        ReleaseSlot();
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect whole = screen->geometry();
            const QSize outer = frameGeometry().size();
            move(whole.x() + (whole.width() - outer.width()) / 2, whole.y() + (whole.height() - outer.height()) / 2);
        }
        showNormal();
        raise();
        activateWindow();
    } else {
        ClaimSlot();
        PlaceInSlot();
        showNormal();
        // The window manager's frame is known once the window is mapped.
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                PlaceInSlot();
        });
    }
    SetPosition(fAreas.Position());
    return true;
}

void TProgressAlert::Close()
{
    if (!isVisible())
        return;
    fClosing = true;
    close();
    fClosing = false;
    ReleaseSlot();
    if (QWidget* parent = fParentWindow.data()) {
        fParentWindow = nullptr;
        parent->setEnabled(true);
        parent->activateWindow();
    }
}

void TProgressAlert::closeEvent(QCloseEvent* event)
{
    if (fClosing)
        event->accept();
    else
        event->ignore();
}

} // namespace krl
