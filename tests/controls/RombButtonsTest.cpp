/*
 * Tests TEnhRombButtons, a square control with four buttons (up, left, down, right) that answers
 * the mouse and the arrow keys. Each test puts the control on a THost and grabs the host image
 * before it checks sizes or pixels. Record points all twelve event handlers at one QStringList, so
 * a test can compare the exact order of clicks, presses and releases. Hit areas, the space between
 * buttons, enabled and visible masks, keyboard handling and the pressed look set from code are
 * each checked here.
 */
#include "ControlTestSupport.h"
#include "controls/ERombBtn.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Records every event of the control by name.
void Record(TEnhRombButtons& r, QStringList& log)
{
    // Each handler adds its name to the list it is given. Calling Record again rebinds every
    // handler to a new list, which the case loop below relies on.
    const auto rec = [&log](const char* name) { return [&log, name](QObject*) { log << name; }; };
    r.OnUpClick = rec("UpClick");
    r.OnLeftClick = rec("LeftClick");
    r.OnDownClick = rec("DownClick");
    r.OnRightClick = rec("RightClick");
    r.OnUpMouseDown = rec("UpMouseDown");
    r.OnLeftMouseDown = rec("LeftMouseDown");
    r.OnDownMouseDown = rec("DownMouseDown");
    r.OnRightMouseDown = rec("RightMouseDown");
    r.OnUpMouseUp = rec("UpMouseUp");
    r.OnLeftMouseUp = rec("LeftMouseUp");
    r.OnDownMouseUp = rec("DownMouseUp");
    r.OnRightMouseUp = rec("RightMouseUp");
}

} // namespace

TEST(RombButtons, GeometryAndHitAreasOfA200PixelControl)
{
    THost host(250, 250);
    TEnhRombButtons r(&host);
    r.show();
    Grab(&host);
    // The control settles at 200×200 inside a 250×250 host, and the pixel points below assume that
    // size.
    ASSERT_EQ(r.size(), QSize(200, 200));
    EXPECT_EQ(r.ButtonSpace(), 2);
    EXPECT_EQ(r.BtnHalfW(), 48);
    EXPECT_EQ(r.ButtonOffset(erbUp), QPoint(50, 0));

    // Points 30 px in from an edge on a centre line fall in that edge's button. The centre, the
    // two diagonal points and the corner fall between the buttons, so they press nothing and raise
    // no event.
    struct Case {
        QPoint p;
        TEnhRombButtonPressed expected;
        const char* down;
    } const cases[] = {
        {{100, 30}, erbUp, "UpMouseDown"},   {{30, 100}, erbLeft, "LeftMouseDown"},
        {{100, 170}, erbDown, "DownMouseDown"}, {{170, 100}, erbRight, "RightMouseDown"},
        {{100, 100}, erbNone, nullptr},      {{60, 60}, erbNone, nullptr},
        {{140, 60}, erbNone, nullptr},       {{5, 5}, erbNone, nullptr},
    };
    for (const Case& c : cases) {
        QStringList log;
        Record(r, log);
        MousePress(&r, c.p);
        // The point is streamed so a failure names the case.
        EXPECT_EQ(r.ButtonDown(), c.expected) << c.p.x() << "," << c.p.y();
        EXPECT_EQ(log, c.down ? QStringList{c.down} : QStringList{});
        MouseRelease(&r, c.p);
        // A release clears the pressed state whether or not the press hit a button.
        EXPECT_EQ(r.ButtonDown(), erbNone);
    }
}

TEST(RombButtons, StaysSquareAndLimitsTheSpace)
{
    THost host;
    TEnhRombButtons r(&host);
    r.show();
    r.resize(60, 200);
    Grab(&host);
    // The control stays square: a 60×200 request becomes 60×60, taking the smaller side.
    EXPECT_EQ(r.size(), QSize(60, 60));
    EXPECT_EQ(r.ButtonSpace(), 2);
    r.SetButtonSpace(0);
    // Space is clamped: at this size 0 becomes 1 and 50 becomes 10.
    EXPECT_EQ(r.ButtonSpace(), 1);
    r.SetButtonSpace(50);
    EXPECT_EQ(r.ButtonSpace(), 10);
}

TEST(RombButtons, DisabledAndHiddenButtons)
{
    THost host(250, 250);
    TEnhRombButtons r(&host);
    r.show();
    QStringList log;
    Record(r, log);

    r.SetEnabledButtons(AllRombButtons & ~RombButtonBit(rbUp));
    MouseClick(&r, {100, 30});
    // A disabled button raises no event at all, not even a mouse-down.
    EXPECT_TRUE(log.isEmpty());

    r.SetEnabledButtons(AllRombButtons);
    r.SetVisibleButtons(AllRombButtons & ~RombButtonBit(rbLeft));
    MouseClick(&r, {30, 100});
    // A hidden button still answers a click, but with no MouseDown event, only Click followed by
    // MouseUp.
    EXPECT_EQ(log, QStringList({"LeftClick", "LeftMouseUp"}));

    log.clear();
    MouseClick(&r, {170, 100});
    // A visible, enabled button gives all three events in this order.
    EXPECT_EQ(log, QStringList({"RightMouseDown", "RightClick", "RightMouseUp"}));
}

TEST(RombButtons, HeldArrowKeyPressesOnceAndClicksOnRelease)
{
    THost host(250, 250);
    TEnhRombButtons r(&host);
    r.show();
    QStringList log;
    Record(r, log);
    KeyPress(&r, Qt::Key_Up);
    EXPECT_EQ(r.ButtonDown(), erbUp);
    // Auto-repeated key events (true flag) and a second arrow key leave the first key's button
    // pressed and raise nothing.
    KeyRelease(&r, Qt::Key_Up, true);
    KeyPress(&r, Qt::Key_Up, true);
    KeyPress(&r, Qt::Key_Left, true);
    EXPECT_EQ(r.ButtonDown(), erbUp);
    EXPECT_TRUE(log.isEmpty());
    KeyRelease(&r, Qt::Key_Up);
    // Only the real release of the key clicks; keys raise no MouseDown or MouseUp events.
    EXPECT_EQ(log, QStringList({"UpClick"}));
    EXPECT_EQ(r.ButtonDown(), erbNone);

    log.clear();
    r.SetEnabledButtons(AllRombButtons & ~RombButtonBit(rbDown));
    // A disabled button cannot be pressed from the keyboard either.
    KeyPress(&r, Qt::Key_Down);
    KeyRelease(&r, Qt::Key_Down);
    EXPECT_EQ(r.ButtonDown(), erbNone);
    EXPECT_TRUE(log.isEmpty());
}

TEST(RombButtons, ButtonDownDrawsPressedWithoutEvents)
{
    THost host(250, 250);
    TEnhRombButtons r(&host);
    r.show();
    QStringList log;
    Record(r, log);
    const QPoint o = r.ButtonOffset(erbLeft);
    // The left button's box spans twice the half sizes plus one pixel in each direction, starting
    // at its offset.
    const QRect leftBox(o, QSize(2 * r.BtnHalfW() + 1, 2 * r.BtnHalfH() + 1));
    EXPECT_EQ(CountColor(Grab(&host), Qt::red, leftBox), 0);
    r.SetButtonDown(erbLeft);
    EXPECT_EQ(r.ButtonDown(), erbLeft);
    // Setting the pressed button from code paints it pressed (more than 20 red pixels in its box)
    // and raises no event.
    EXPECT_GT(CountColor(Grab(&host), Qt::red, leftBox), 20);
    EXPECT_TRUE(log.isEmpty());
}
