// An exception that escapes an event handler while a popup menu is open or a
// widget holds the mouse and the keyboard: the menu closes and the grabs go
// before the report, so that its box can be used.
#include "crash/KrlCapture.h"
#include "crash/KrlWindows.h"
#include "crash/gui/KrlGuiWindows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <stdexcept>

using namespace krl;

namespace {

void ThrowAndReport(const QWidget& receiver)
{
    try {
        throw std::runtime_error("thrown by an event handler");
    } catch (...) {
        ReportEventHandlerException(&receiver);
    }
}

} // namespace

TEST(KrlCancelMode, PopupsCloseAndGrabsGoBeforeAnEventHandlersExceptionIsReported)
{
    SetWindows(MakeGuiWindows());
    QWidget window;
    window.resize(200, 100);
    window.show();
    QMenu menu;
    menu.addAction(QStringLiteral("First"));
    menu.popup(QPoint(20, 20));
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activePopupWidget(), &menu);
    ThrowAndReport(window);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_FALSE(menu.isVisible());

    window.grabMouse();
    window.grabKeyboard();
    ASSERT_EQ(QWidget::mouseGrabber(), &window);
    ThrowAndReport(window);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    SetWindows(nullptr);
}
