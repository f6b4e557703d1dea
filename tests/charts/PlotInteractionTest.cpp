// Zoom, pan and undo with the mouse, the cursor line and the clipboard copies.
#include "PlotTestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QMimeData>
#include <QSvgRenderer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Holds the minimum and maximum of all four axes (bottom, top, left, right), so a test can compare
// every limit of a plot at once.
struct Limits {
    double bmin, bmax, tmin, tmax, lmin, lmax, rmin, rmax;
};

Limits LimitsOf(const Tsp_XYPlot& p)
{
    return {p.BottomAxis()->Min(), p.BottomAxis()->Max(), p.TopAxis()->Min(), p.TopAxis()->Max(),
            p.LeftAxis()->Min(),   p.LeftAxis()->Max(),   p.RightAxis()->Min(), p.RightAxis()->Max()};
}

// Checks each of the eight limits with its own EXPECT_DOUBLE_EQ, so every mismatch is reported,
// and tags it with `what` to show which step of the test failed.
void ExpectLimits(const Limits& a, const Limits& b, const char* what)
{
    EXPECT_DOUBLE_EQ(a.bmin, b.bmin) << what;
    EXPECT_DOUBLE_EQ(a.bmax, b.bmax) << what;
    EXPECT_DOUBLE_EQ(a.tmin, b.tmin) << what;
    EXPECT_DOUBLE_EQ(a.tmax, b.tmax) << what;
    EXPECT_DOUBLE_EQ(a.lmin, b.lmin) << what;
    EXPECT_DOUBLE_EQ(a.lmax, b.lmax) << what;
    EXPECT_DOUBLE_EQ(a.rmin, b.rmin) << what;
    EXPECT_DOUBLE_EQ(a.rmax, b.rmax) << what;
}

class PlotInteraction : public ::testing::Test {
protected:
    // Every axis runs from 0 to 100, so opposite axes convert pixels to the same values. show and
    // processEvents lay out and paint the widget before any test maps pixels to values.
    void SetUp() override
    {
        plot = MakePlot(400, 300);
        for (Tsp_Axis* a : {plot->BottomAxis(), plot->TopAxis(), plot->LeftAxis(), plot->RightAxis()})
            a->SetMinMax(0, 100);
        line = MakeDiagonal(plot.get(), Qt::red);
        plot->show();
        QApplication::processEvents();
    }

    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers keys)
    {
        // The modifiers held from the press onward choose what the drag does. In the tests below,
        // Shift zooms and Ctrl pans.
        QTest::mousePress(plot.get(), Qt::LeftButton, keys, from);
        // In steps, as a hand moves.
        QTest::mouseMove(plot.get(), (from + to) / 2);
        QTest::mouseMove(plot.get(), to);
        QTest::mouseRelease(plot.get(), Qt::LeftButton, keys, to);
    }

    std::unique_ptr<Tsp_XYPlot> plot;
    std::unique_ptr<Tsp_XYLine> line;
};

} // namespace

TEST_F(PlotInteraction, ShiftDragZoomsToTheRectangleAndAClickRestores)
{
    const QPoint a(100, 80), b(160, 120); // 60 x 40
    Tsp_Axis* ba = plot->BottomAxis();
    Tsp_Axis* la = plot->LeftAxis();
    const Limits before = LimitsOf(*plot);
    // The expected limits are the drag corners converted by each axis before the zoom. Bottom and
    // top get 100..160. Left and right take their minimum from the lower pixel row (120) and their
    // maximum from row 80, because screen y grows downward.
    const Limits expected{ba->P2V(a.x()), ba->P2V(b.x()), plot->TopAxis()->P2V(a.x()), plot->TopAxis()->P2V(b.x()),
                          la->P2V(b.y()), la->P2V(a.y()), plot->RightAxis()->P2V(b.y()), plot->RightAxis()->P2V(a.y())};
    Drag(a, b, Qt::ShiftModifier);
    ExpectLimits(LimitsOf(*plot), expected, "after the zoom");
    // The zoom state is back to 0 once the drag has ended.
    EXPECT_EQ(plot->ZoomData().State, 0);

    // A Shift click with no movement brings back the limits saved before the zoom.
    QTest::mouseClick(plot.get(), Qt::LeftButton, Qt::ShiftModifier, QPoint(200, 150));
    ExpectLimits(LimitsOf(*plot), before, "after the restoring click");

    // Dragged from the lower right to the upper left: the corners move one pixel on.
    plot->repaint(); // the layout of the restored limits
    // These values are read after the repaint, so P2V works on the restored 0..100 limits rather
    // than the zoomed ones. Starting from b, the zoomed span runs from a + 1 to b + 1.
    const double l = ba->P2V(a.x() + 1), r = ba->P2V(b.x() + 1);
    const double lo = la->P2V(b.y() + 1), hi = la->P2V(a.y() + 1);
    Drag(b, a, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(ba->Min(), l);
    EXPECT_DOUBLE_EQ(ba->Max(), r);
    EXPECT_DOUBLE_EQ(la->Min(), lo);
    EXPECT_DOUBLE_EQ(la->Max(), hi);
}

TEST_F(PlotInteraction, CtrlDragPansByThePixelsMoved)
{
    Tsp_Axis* ba = plot->BottomAxis();
    // This is values per pixel on the bottom axis. A 50-pixel drag to the right lowers both limits
    // by 50 of these. For example, at 0.3 values per pixel, 0..100 becomes -15..85.
    const double perPixel = 1 / ba->PixelsPerValue();
    Drag(QPoint(150, 100), QPoint(200, 100), Qt::ControlModifier);
    EXPECT_NEAR(ba->Min(), -50 * perPixel, 1e-9);
    EXPECT_NEAR(ba->Max(), 100 - 50 * perPixel, 1e-9);
    EXPECT_NEAR(plot->TopAxis()->Min(), -50 * perPixel, 1e-9);
    // The drag stays on row 100, so the vertical axes keep their limits.
    EXPECT_DOUBLE_EQ(plot->LeftAxis()->Min(), 0); // no vertical movement
    // A click restores the limits from before the pan.
    QTest::mouseClick(plot.get(), Qt::LeftButton, Qt::ShiftModifier, QPoint(200, 150));
    // The pan saved the limits too, so the restoring click returns the axis to exactly 0..100.
    EXPECT_DOUBLE_EQ(ba->Min(), 0);
    EXPECT_DOUBLE_EQ(ba->Max(), 100);
}

TEST_F(PlotInteraction, WhatZoomsNothing)
{
    const Limits before = LimitsOf(*plot);
    // Each case is a drag that must change no limit. The cases are: both modifiers together, no
    // modifier, or a rectangle too thin in one direction.
    struct {
        QPoint from, to;
        Qt::KeyboardModifiers keys;
        const char* what;
    } const cases[] = {
        {{100, 80}, {160, 120}, Qt::ShiftModifier | Qt::ControlModifier, "Shift and Ctrl"},
        {{100, 80}, {160, 120}, Qt::NoModifier, "no key"},
        {{100, 80}, {106, 82}, Qt::ShiftModifier, "a rectangle 2 pixels high"},
        {{100, 80}, {101, 120}, Qt::ShiftModifier, "a rectangle 1 pixel wide"},
    };
    for (const auto& c : cases) {
        Drag(c.from, c.to, c.keys);
        ExpectLimits(LimitsOf(*plot), before, c.what);
        // MinMaxStored stays false, which shows that the refused drag saved no limits either.
        EXPECT_FALSE(plot->BottomAxis()->MinMaxStored()) << c.what;
    }
}

TEST_F(PlotInteraction, ARefusedAxisKeepsItsLimits)
{
    // The handler gets each axis with its proposed limits and a flag. Clearing the flag for the
    // left axis alone keeps that axis at 0..100, while the right and bottom axes still zoom.
    plot->OnAxisZoom = [this](Tsp_Axis* axis, double&, double&, bool& can) { can = axis != plot->LeftAxis(); };
    Drag(QPoint(100, 80), QPoint(160, 120), Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(plot->LeftAxis()->Min(), 0);
    EXPECT_DOUBLE_EQ(plot->LeftAxis()->Max(), 100);
    EXPECT_NE(plot->RightAxis()->Max(), 100);
    EXPECT_NE(plot->BottomAxis()->Max(), 100);
}

TEST_F(PlotInteraction, HorizontalZoomSpansTheFieldHeight)
{
    // In zpdHorizontal mode the rectangle's height is ignored: the left axis keeps 0..100 and only
    // the horizontal axes narrow.
    plot->SetZoom(zpdHorizontal);
    Drag(QPoint(100, 80), QPoint(160, 120), Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(plot->LeftAxis()->Min(), 0);
    EXPECT_DOUBLE_EQ(plot->LeftAxis()->Max(), 100);
    EXPECT_LT(plot->BottomAxis()->Max(), 100);
}

// The cursor line inverts the pixels of its column inside the field.
TEST_F(PlotInteraction, CursorLine)
{
    // The cursor is found by comparing grabs taken before and after it is switched on.
    const QImage plain = plot->grab().toImage();
    plot->SetXCursorVal(30);
    plot->SetXCursorOn(true);
    const QImage with = plot->grab().toImage();
    const int x = plot->BottomAxis()->V2P(30);
    const QRect f = plot->FieldRect();
    const int y = f.top() + f.height() / 3;
    // The alpha byte is masked off on both sides, because the bitwise inversion also flips it.
    EXPECT_EQ(with.pixel(x, y) & 0xFFFFFF, ~plain.pixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(with.pixel(x, f.top()), plain.pixel(x, f.top())); // not on the field's first row
    // The cursor is one pixel wide, so the next column stays unchanged.
    EXPECT_EQ(with.pixel(x + 1, y), plain.pixel(x + 1, y));
    plot->SetXCursorOn(false);
    EXPECT_EQ(plot->grab().toImage().pixel(x, y), plain.pixel(x, y));
}

TEST_F(PlotInteraction, CopyPutsPngAndSvgOfTheControlSize)
{
    // Clearing first makes sure the formats found afterwards come from this copy.
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(plot->CopyToClipboardMetafile());
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->hasFormat(QStringLiteral("image/svg+xml")));
    ASSERT_TRUE(m->hasFormat(QStringLiteral("image/png")));
    QSvgRenderer svg(m->data(QStringLiteral("image/svg+xml")));
    ASSERT_TRUE(svg.isValid());
    // The SVG's viewBox starts at the origin and has the widget's size.
    EXPECT_EQ(svg.viewBox(), QRect(QPoint(0, 0), plot->size())); // user units are the control's pixels
    QImage png;
    ASSERT_TRUE(png.loadFromData(m->data(QStringLiteral("image/png")), "PNG"));
    EXPECT_EQ(png.size(), plot->size());
    // The red diagonal is in the picture.
    int red = 0;
    // The loop counts pixels that are exactly red. More than 100 of them means the red diagonal
    // series was painted, not only the frame and grid.
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x)
            red += png.pixelColor(x, y) == QColor(Qt::red);
    EXPECT_GT(red, 100);

    // The bitmap copy puts a plain image on the clipboard, also at the control's size.
    ASSERT_TRUE(plot->CopyToClipboardBitmap());
    const QImage img = QGuiApplication::clipboard()->image();
    EXPECT_EQ(img.size(), plot->size());
}
