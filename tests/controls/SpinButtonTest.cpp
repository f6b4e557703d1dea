/*
 * Tests TSpinButton, which holds an up and a down TTimerSpeedButton, for layout, auto-repeat,
 * stopping when the mouse is lost, focus, keys and glyphs. The System* helpers send mouse events
 * through the top-level QWindow with QTest, so QGuiApplication::mouseButtons tracks the held
 * button as it would for real input. Other tests send straight to the widget instead.
 * ShowBoxAndClose runs a real modal loop, and TEventProbe runs an action when a widget gets an
 * event of one type, so a modal box can be made to open in the middle of a press.
 */
#include "ControlTestSupport.h"
#include "controls/RealSpin.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

// Mouse events through the window, as the window system delivers them, so the
// application knows which buttons are down.
QWindow* WindowOf(QWidget* w)
{
    // The top level must be shown first; until then Qt has no window handle and this returns null.
    return w->window()->windowHandle();
}

QPoint InWindow(QWidget* w, QPoint p)
{
    // QTest's window functions take window coordinates, so the point is mapped from the widget to
    // its top level.
    return w->mapTo(w->window(), p);
}

void SystemPress(QWidget* w, QPoint p)
{
    QTest::mousePress(WindowOf(w), Qt::LeftButton, {}, InWindow(w, p));
}

void SystemMove(QWidget* w, QPoint p)
{
    QTest::mouseMove(WindowOf(w), InWindow(w, p));
}

void SystemRelease(QWidget* w, QPoint p)
{
    QTest::mouseRelease(WindowOf(w), Qt::LeftButton, {}, InWindow(w, p));
}

// Opens a modal message box and closes it from inside its event loop.
void ShowBoxAndClose(QWidget* parent)
{
    QMessageBox box(QMessageBox::Warning, "Box", "Wrong value", QMessageBox::Ok, parent);
    // The zero-delay timer fires only once exec's event loop runs, so it accepts the box from
    // inside that loop and exec returns. Parenting the timer to the box drops it if the box goes
    // first.
    QTimer::singleShot(0, &box, [&box] { box.accept(); });
    box.exec();
}

// Runs an action when a widget gets an event of one type.
class TEventProbe : public QObject {
public:
    TEventProbe(QObject* target, QEvent::Type type, std::function<void()> action)
        : FType(type)
        , FAction(std::move(action))
    {
        // Qt removes the filter by itself when the probe is destroyed.
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == FType)
            FAction();
        // Returning false lets the event go on to the widget as usual.
        return false;
    }

private:
    QEvent::Type FType;
    std::function<void()> FAction;
};

} // namespace

TEST(SpinButton, ButtonsShareTheHeightAndOverlapByOnePixel)
{
    THost host;
    TSpinButton s(&host);
    EXPECT_EQ(s.size(), QSize(20, 25));
    EXPECT_EQ(s.UpButton()->geometry(), QRect(0, 0, 20, 12));
    // The buttons share the height with one row of overlap: up is rows 0–11 and down starts at row
    // 11, so 12 + 14 - 1 = 25.
    EXPECT_EQ(s.DownButton()->geometry(), QRect(0, 11, 20, 14));

    host.ShowActive();
    s.resize(10, 40);
    // A width below 15 is raised to 15. The 40-pixel height splits into 20 and 21 rows,
    // overlapping at row 19: 20 + 21 - 1 = 40.
    EXPECT_EQ(s.size(), QSize(15, 40));
    EXPECT_EQ(s.UpButton()->geometry(), QRect(0, 0, 15, 20));
    EXPECT_EQ(s.DownButton()->geometry(), QRect(0, 19, 15, 21));
}

TEST(SpinButton, HeldButtonRepeatsAfter400ThenEvery100Milliseconds)
{
    THost host;
    TSpinButton s(&host);
    host.ShowActive();
    int ups = 0, downs = 0;
    s.OnUpClick = [&](QObject* sender) {
        // The sender is the spin button, not the child button that was pressed.
        EXPECT_EQ(sender, &s);
        ++ups;
    };
    s.OnDownClick = [&](QObject*) { ++downs; };
    TTimerSpeedButton* up = s.UpButton();

    SystemPress(up, {5, 5});
    QTimer* timer = up->RepeatTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 400);
    EXPECT_EQ(ups, 0);
    FireTimer(timer); // 400 ms
    EXPECT_EQ(ups, 1);
    // After the first tick at 400 ms the interval drops to 100 ms for every later tick.
    EXPECT_EQ(timer->interval(), 100);
    for (int i = 0; i < 5; ++i) // 500 .. 900 ms
        FireTimer(timer);
    EXPECT_EQ(ups, 6);
    SystemRelease(up, {5, 5});
    // The release adds one last click (7) and stops the timer.
    EXPECT_EQ(ups, 7);
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(downs, 0);
}

TEST(SpinButton, ReleasingOutsideStopsWithoutAnotherClick)
{
    THost host;
    TSpinButton s(&host);
    host.ShowActive();
    int downs = 0;
    s.OnDownClick = [&](QObject*) { ++downs; };
    TTimerSpeedButton* down = s.DownButton();
    SystemPress(down, {5, 5});
    QTimer* timer = down->RepeatTimer();
    FireTimer(timer);
    EXPECT_EQ(downs, 1);
    SystemMove(down, {60, 5});
    // Dragging off the button shows it up while the press is still held.
    EXPECT_FALSE(down->Down());
    FireTimer(timer); // shown up: no repeat
    EXPECT_EQ(downs, 1);
    SystemRelease(down, {60, 5});
    // A release away from the button neither clicks nor leaves the timer running.
    EXPECT_EQ(downs, 1);
    EXPECT_FALSE(timer->isActive());
}

TEST(SpinButton, PressHandledAfterTheButtonIsUpStillClicks)
{
    THost host;
    TSpinButton s(&host);
    host.ShowActive();
    int ups = 0;
    s.OnUpClick = [&](QObject*) { ++ups; };
    // Sent straight to the widget: the application sees no button down, as with
    // a quick click whose press is handled late.
    ASSERT_FALSE(QGuiApplication::mouseButtons() & Qt::LeftButton);
    MouseClick(s.UpButton(), {5, 5});
    EXPECT_EQ(ups, 1);
}

TEST(SpinButton, RepeatStopsWhenTheButtonLosesTheMouse)
{
    struct Case {
        const char* name;
        std::function<void(THost&, TSpinButton&)> loseMouse;
    };
    const Case cases[] = {
        {"disabled", [](THost&, TSpinButton& s) { s.setEnabled(false); }},
        {"window hidden", [](THost& host, TSpinButton&) { host.hide(); }},
        {"modal box", [](THost& host, TSpinButton&) { ShowBoxAndClose(&host); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        THost host;
        TSpinButton s(&host);
        host.ShowActive();
        int ups = 0;
        s.OnUpClick = [&](QObject*) { ++ups; };
        TTimerSpeedButton* up = s.UpButton();
        SystemPress(up, {5, 5});
        QTimer* timer = up->RepeatTimer();
        ASSERT_NE(timer, nullptr);
        FireTimer(timer);
        EXPECT_EQ(ups, 1);
        c.loseMouse(host, s);
        if (timer->isActive())
            FireTimer(timer);
        // One more tick stands for one already queued when the mouse was lost; it must not click.
        FireTimer(timer); // a tick left in the queue
        EXPECT_EQ(ups, 1);
        EXPECT_FALSE(timer->isActive());
        EXPECT_FALSE(up->Down());
        // A press sent through the window can leave the application thinking the button is still
        // down; a release on another window clears that before the next case.
        if (QGuiApplication::mouseButtons() & Qt::LeftButton) {
            THost other;
            other.ShowActive();
            SystemRelease(&other, {5, 5});
        }
    }
}

TEST(SpinButton, PressThatOpensAModalBoxDoesNotRepeat)
{
    THost host;
    QLineEdit field(&host);
    field.setGeometry(0, 100, 80, 20);
    QLineEdit target(&host);
    target.setGeometry(100, 100, 80, 20);
    TSpinButton s(&host);
    s.move(200, 10);
    s.SetFocusControl(&target);
    host.ShowActive();
    field.setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(field.hasFocus());
    // The field's exit check complains in a modal box.
    TEventProbe check(&field, QEvent::FocusOut, [&] { ShowBoxAndClose(&host); });
    int ups = 0;
    s.OnUpClick = [&](QObject*) { ++ups; };
    TTimerSpeedButton* up = s.UpButton();
    SystemPress(up, {3, 3});
    QTimer* timer = up->RepeatTimer();
    // The modal box takes the mouse during the press, so repeating never starts and the button is
    // not left down.
    EXPECT_TRUE(timer == nullptr || !timer->isActive());
    EXPECT_FALSE(up->Down());
    THost other;
    other.ShowActive();
    SystemRelease(&other, {5, 5});
    // The release lands on another window, and not even one click is raised.
    EXPECT_EQ(ups, 0);
}

TEST(SpinButton, FocusGoesToTheFocusControlOrStaysWhereItIs)
{
    THost host;
    QLineEdit other(&host);
    other.setGeometry(0, 100, 80, 20);
    QLineEdit target(&host);
    target.setGeometry(100, 100, 80, 20);
    TSpinButton s(&host);
    s.move(200, 10);
    host.ShowActive();
    other.setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(other.hasFocus());

    MouseClick(s.UpButton(), {3, 3});
    // With no focus control and no tab stop, a click does not move focus.
    EXPECT_TRUE(other.hasFocus()); // no tab stop: the focus stays

    s.SetFocusControl(&target);
    MouseClick(s.UpButton(), {3, 3});
    EXPECT_TRUE(target.hasFocus());

    s.SetFocusControl(nullptr);
    s.SetTabStop(true);
    MouseClick(s.DownButton(), {3, 3});
    // With a tab stop and no focus control, the spin button takes focus itself and marks the
    // clicked button with the focus rectangle.
    EXPECT_TRUE(s.hasFocus());
    EXPECT_EQ(s.FocusedButton(), s.DownButton());
    EXPECT_TRUE(s.DownButton()->TimeBtnState() & tbFocusRect);
    EXPECT_FALSE(s.UpButton()->TimeBtnState() & tbFocusRect);
}

TEST(SpinButton, KeysClickTheButtons)
{
    THost host;
    TSpinButton s(&host);
    s.SetTabStop(true);
    host.ShowActive();
    QStringList log;
    s.OnUpClick = [&](QObject*) { log << "up"; };
    s.OnDownClick = [&](QObject*) { log << "down"; };
    KeyPress(&s, Qt::Key_Space);
    KeyPress(&s, Qt::Key_Down);
    KeyPress(&s, Qt::Key_Space);
    KeyPress(&s, Qt::Key_Up);
    // Space clicks the focused button, which is up at first; an arrow clicks its own button and
    // moves focus to it, so the second Space clicks down.
    EXPECT_EQ(log, QStringList({"up", "down", "down", "up"}));
    EXPECT_EQ(s.FocusedButton(), s.UpButton());
}

TEST(SpinButton, NullGlyphRestoresTheDefault)
{
    TSpinButton s;
    QImage two(18, 6, QImage::Format_ARGB32);
    two.fill(Qt::red);
    s.SetDownGlyph(two);
    s.SetDownNumGlyphs(2);
    s.SetDownGlyph(QImage());
    // A null image resets both the glyph and its count: two glyphs 9 px wide in an 18×6 strip go
    // back to the single 9×6 default.
    EXPECT_EQ(s.DownNumGlyphs(), 1);
    EXPECT_EQ(s.DownGlyph(), TSpinButton::DefaultGlyph(false));
    EXPECT_EQ(s.DownGlyph().size(), QSize(9, 6));
}
