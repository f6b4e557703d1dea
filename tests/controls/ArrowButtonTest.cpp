/*
 * Tests for the arrow button: the triangle corner points for each direction on the default
 * 33-pixel square, hit testing that counts only presses inside the triangle, the colours painted
 * when enabled and disabled, and skipping a repaint when the direction does not change.
 * TCountingArrow overrides the edge drawing to count paints. The widget tests place the button on
 * a THost and read pixels from a grab of the host.
 */
#include "ControlTestSupport.h"
#include "controls/arrowbtn.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <array>

namespace {

// Counts DrawArrowEdge calls before handing over to the base drawing, so a test can tell whether a
// paint happened.
class TCountingArrow : public TArrowButton {
public:
    using TArrowButton::TArrowButton;
    int edges = 0;

protected:
    void DrawArrowEdge(QPainter& p) override
    {
        ++edges;
        TArrowButton::DrawArrowEdge(p);
    }
};

using Points = std::array<QPoint, 3>;

} // namespace

TEST(ArrowButton, TrianglePointsOfA33PixelButton)
{
    // Each case gives, for one direction, the expected outer triangle of the frame and the inner
    // triangle of the lit edges.
    struct Case {
        TButtonDirection dir;
        Points outer, inner;
    } const cases[] = {
        {arwUP, {{{16, 3}, {30, 30}, {3, 30}}}, {{{16, 6}, {26, 28}, {6, 28}}}},
        {arwRIGHT, {{{3, 3}, {30, 16}, {3, 30}}}, {{{5, 6}, {27, 16}, {5, 27}}}},
        {arwDOWN, {{{30, 3}, {16, 30}, {3, 3}}}, {{{27, 5}, {16, 27}, {5, 5}}}},
        {arwLEFT, {{{30, 3}, {30, 30}, {3, 16}}}, {{{28, 6}, {28, 28}, {6, 16}}}},
    };
    for (const Case& c : cases) {
        TArrowButton a;
        ASSERT_EQ(a.size(), QSize(33, 33));
        a.SetDirection(c.dir);
        EXPECT_EQ(a.OuterPoints(), c.outer) << c.dir;
        EXPECT_EQ(a.InnerPoints(), c.inner) << c.dir;
    }
}

TEST(ArrowButton, OnlyPressesInsideTheTriangleClick)
{
    THost host;
    TArrowButton a(&host);
    a.show();
    int clicks = 0;
    a.OnClick = [&](QObject*) { ++clicks; };
    // These points lie in the square's corners or beside the triangle's sides: a press there
    // leaves the button up, and the release fires no click.
    for (const QPoint p : {QPoint(2, 2), QPoint(30, 4), QPoint(4, 10)}) {
        MousePress(&a, p);
        EXPECT_FALSE(a.ButtonIsDown());
        MouseRelease(&a, p);
    }
    EXPECT_EQ(clicks, 0);
    MouseClick(&a, {16, 20});
    EXPECT_EQ(clicks, 1);

    MousePress(&a, {16, 20});
    EXPECT_TRUE(a.ButtonIsDown());
    // A press inside followed by a release far outside raises the button without firing OnClick.
    MouseRelease(&a, {60, 60});
    EXPECT_FALSE(a.ButtonIsDown());
    EXPECT_EQ(clicks, 1);
}

TEST(ArrowButton, DrawsTheTriangleInItsColour)
{
    THost host;
    TArrowButton a(&host);
    a.SetDirection(arwDOWN);
    a.show();
    const QImage img = Grab(&host);
    // For arwDOWN the outer triangle's top edge is at y 3, so row 1 above it shows the host while
    // row 12 in the middle column lies in the fill.
    EXPECT_EQ(PixelAt(img, 16, 12), QColor(0x00, 0x80, 0x80));
    EXPECT_EQ(PixelAt(img, 16, 1), HostColor);
    EXPECT_EQ(PixelAt(img, 16, 4), QColor(Qt::black)); // frame
    EXPECT_EQ(PixelAt(img, 16, 5), QColor(Qt::white)); // lit edge P1-P3
}

TEST(ArrowButton, ADisabledButtonIsGreyed)
{
    THost host;
    TArrowButton a(&host);
    a.SetDirection(arwDOWN);
    a.show();
    a.setEnabled(false);
    QImage img = Grab(&host);
    EXPECT_TRUE(Near(PixelAt(img, 16, 12), ButtonFaceColor(&a))); // no colour inside
    EXPECT_TRUE(Near(PixelAt(img, 16, 4), ButtonShadowColor(&a))); // frame
    // The counts cover the button's whole rectangle: a disabled button paints neither the fill
    // colour nor black anywhere.
    EXPECT_EQ(CountColor(img, QColor(0x00, 0x80, 0x80), a.geometry()), 0);
    EXPECT_EQ(CountColor(img, QColor(Qt::black), a.geometry()), 0);

    a.setEnabled(true);
    img = Grab(&host);
    EXPECT_EQ(PixelAt(img, 16, 12), QColor(0x00, 0x80, 0x80));
    EXPECT_EQ(PixelAt(img, 16, 4), QColor(Qt::black));
}

TEST(ArrowButton, SettingTheSameDirectionDoesNotRepaint)
{
    THost host;
    TCountingArrow a(&host);
    a.show();
    // The grab and processEvents flush the first paint, so the counter reset below starts from a
    // settled widget.
    Grab(&host);
    QApplication::processEvents();
    a.edges = 0;
    // The test expects arwUP to be the starting direction, so setting it again must draw nothing,
    // while a real change must.
    a.SetDirection(arwUP);
    QApplication::processEvents();
    EXPECT_EQ(a.edges, 0);
    a.SetDirection(arwLEFT);
    QApplication::processEvents();
    EXPECT_GT(a.edges, 0);
}
