// A held spin button whose press makes the field left behind complain in a message
// box: the release goes to the box, and the button must not step on by itself.

#include "RoadSupport.h"
#include "app/FormInstances.h"
#include "app/MessageDlg.h"
#include "app/gui/CalidrexStuurgrootheden.h"
#include "app/gui/GuiMessageDlg.h"
#include "app/gui/SpinEdit.h"
#include "controls/RealSpin.h"

#include <QApplication>
#include <QLineEdit>
#include <QAbstractButton>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

class SpinRepeatRoad : public WallJobRoadTest {
protected:
    void TearDown() override
    {
        if (presenter) {
            presenter->OnShown = nullptr;
            SetMessagePresenter(before);
        }
        if (!messages)
            messages = std::make_unique<MessageRecorder>();
        WallJobRoadTest::TearDown();
    }

    IMessagePresenter* before = nullptr;
    TGuiMessagePresenter* presenter = nullptr;
};

} // namespace

TEST_F(SpinRepeatRoad, ButtonHeldWhileAMessageOpensStaysPut)
{
    StartProgram({job});
    auto* clock = form->findChild<QToolButton*>(QStringLiteral("SpeedButton5"));
    ASSERT_NE(clock, nullptr);
    QTest::mouseClick(clock, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([] { return Stuurgrootheden && Stuurgrootheden->isVisible(); }));
    TStuurgrootheden* window = Stuurgrootheden;
    window->window()->activateWindow();
    WaitFor([window] { return window->isActiveWindow(); });

    // Too few points in time: leaving the field says so in a real message box.
    TypeKeys(window->SpinEdit2->Edit(), QStringLiteral("5"));
    Settle();
    messages.reset();
    before = MessagePresenter();
    presenter = &InstallGuiMessagePresenter();
    const int count = window->SpinEdit3->Value();

    // Held 1.5 s on "up" of the place steps; the box takes the release, then OK.
    TTimerSpeedButton* up = window->SpinEdit3->Button()->UpButton();
    const QPoint at = up->mapToGlobal(up->rect().center());
    int boxes = 0;
    presenter->OnShown = [&boxes](QMessageBox& box) {
        ++boxes;
        Pump(1500); // still held
        Xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        Settle();
        box.buttons().value(0)->click();
    };
    ASSERT_TRUE(Xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                         QStringLiteral("mousedown"), QStringLiteral("1")}));
    ASSERT_TRUE(WaitFor([&boxes] { return boxes > 0 && !QApplication::activeModalWidget(); }))
        << "no message about the points in time";

    // Left alone for a second: the count stays where it was.
    Pump(1000);
    EXPECT_EQ(window->SpinEdit3->Value(), count);
    EXPECT_EQ(boxes, 1);
    EXPECT_FALSE(up->Down());
    SaveShot(Screen(), QStringLiteral("spin-after-message"));
}
