#include "crash/gui/KrlProgressAlert.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>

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
    QCoreApplication::processEvents();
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
    show();
    if (activate) {
        raise();
        activateWindow();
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
    if (fParentWindow) {
        fParentWindow->setEnabled(true);
        fParentWindow->activateWindow();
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
