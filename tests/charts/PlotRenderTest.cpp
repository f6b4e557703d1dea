// The plot drawn into an image, checked on its pixels.
#include "PlotTestSupport.h"

#include "charts/sgr_mark.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

const QColor Grey(0x80, 0x80, 0x80);

// Rows of `color` in column x between y0 and y1.
std::vector<int> RowsOf(const QImage& img, int x, int y0, int y1, const QColor& color)
{
    std::vector<int> rows;
    for (int y = y0; y <= y1; ++y)
        if (img.pixelColor(x, y) == color)
            rows.push_back(y);
    return rows;
}

} // namespace

// Data 0..100 with automatic limits: the left axis runs from -2.5 to 102.5, the
// grid sits at 0, 20, ..., 100, the field is white and framed in black.
TEST(PlotRender, AutoRangedPlotOnThePixels)
{
    auto plot = MakePlot(400, 300);
    plot->LeftAxis()->SetAutoMin(true);
    plot->LeftAxis()->SetAutoMax(true);
    plot->BottomAxis()->SetAutoMin(true);
    plot->BottomAxis()->SetAutoMax(true);
    auto s = MakeDiagonal(plot.get(), Qt::red);
    EXPECT_DOUBLE_EQ(plot->LeftAxis()->Min(), -2.5);
    EXPECT_DOUBLE_EQ(plot->LeftAxis()->Max(), 102.5);
    ASSERT_EQ(plot->LeftAxis()->TicksCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(plot->LeftAxis()->TickValue(i), 20.0 * i, 1e-9);

    const QImage img = plot->RenderImage();
    // The frame of the field, found in the middle column and row.
    const int xm = img.width() / 2, ym = img.height() / 2;
    const std::vector<int> blackRows = RowsOf(img, xm, 0, img.height() - 1, Qt::black);
    ASSERT_GE(blackRows.size(), 2u);
    const int T = blackRows.front(); // top axis line
    int B = -1;                      // bottom axis line: the black row with white above it
    for (int y : blackRows)
        if (y > T && img.pixelColor(xm, y - 1) != Qt::black)
            B = y;
    ASSERT_GT(B, T + 10);
    int L = -1, R = -1;
    for (int x = 0; x < img.width(); ++x)
        if (img.pixelColor(x, ym) == Qt::black && img.pixelColor(x + 1, ym) != Qt::black && L < 0)
            L = x;
    for (int x = img.width() - 1; x > L; --x)
        if (img.pixelColor(x, ym) == Qt::black) {
            R = x;
            break;
        }
    ASSERT_GT(L, 0);
    ASSERT_GT(R, L + 10);
    // The frame is closed: all four lines black along the field.
    for (int x = L; x <= R; ++x) {
        EXPECT_EQ(Pixel(img, x, T), QColor(Qt::black)) << x;
        EXPECT_EQ(Pixel(img, x, B), QColor(Qt::black)) << x;
    }
    for (int y = T; y <= B; ++y) {
        EXPECT_EQ(Pixel(img, L, y), QColor(Qt::black)) << y;
        EXPECT_EQ(Pixel(img, R, y), QColor(Qt::black)) << y;
    }
    // Grid rows: value v at B - 1 - rnd((v + 2.5) * (B - T - 2) / 105).
    const std::vector<int> grey = RowsOf(img, L + 2, T + 1, B - 1, Grey);
    ASSERT_EQ(grey.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        const double v = 100 - 20.0 * i; // from the top
        EXPECT_EQ(grey[std::size_t(i)], B - 1 - int(std::lround((v + 2.5) * (B - T - 2) / 105))) << v;
    }
    // The field between the grid lines is white; the diagonal passes through its centre.
    EXPECT_EQ(Pixel(img, L + 2, (grey[0] + grey[1]) / 2), QColor(Qt::white));
    const int x50 = L + 1 + int(std::lround(52.5 * (R - L - 2) / 105));
    const int y50 = B - 1 - int(std::lround(52.5 * (B - T - 2) / 105));
    bool red = false;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            red = red || Pixel(img, x50 + dx, y50 + dy) == QColor(Qt::red);
    EXPECT_TRUE(red) << "no line near " << x50 << "," << y50;
    // Tick marks: four pixels left of the left axis line at each grid row.
    for (int y : grey)
        for (int k = 1; k <= 4; ++k)
            EXPECT_NE(Pixel(img, L - k, y), QColor(Qt::white)) << "tick mark at row " << y;
}

TEST(PlotRender, DrawPlotIgnoresNoCanvasAndTinySizes)
{
    auto plot = MakePlot();
    plot->DrawPlot(nullptr, 200, 200);
    QImage img(9, 50, QImage::Format_RGB32);
    img.fill(Qt::green);
    QPainter p(&img);
    plot->DrawPlot(&p, 9, 50);
    plot->DrawPlot(&p, 50, 9);
    p.end();
    EXPECT_EQ(img.pixelColor(4, 25), QColor(Qt::green));
    // A control of size 0 copies nothing and reports it.
    plot->resize(0, 0);
    EXPECT_FALSE(plot->CopyToClipboardBitmap());
}

// Points that share a pixel column are drawn as one vertical segment: the
// picture equals the one drawn segment by segment.
TEST(PlotRender, MergedColumnsDrawTheSamePicture)
{
    auto plot = MakePlot(300, 200);
    plot->BottomAxis()->SetMinMax(0, 1000);
    plot->LeftAxis()->SetMinMax(-1.2, 1.2);
    Tsp_XYLine s;
    s.LineAttr().SetColor(Qt::blue);
    for (int i = 0; i <= 5000; ++i)
        s.AddXY(i * 0.2, std::sin(i * 0.37) * std::cos(i * 0.011) * 1.1 + (i % 97 == 0 ? 40 : 0));
    s.SetPlot(plot.get());
    const QImage merged = plot->RenderImage();

    s.SetActive(false);
    QImage reference = plot->RenderImage();
    {
        QPainter p(&reference);
        p.setClipRect(plot->FieldRect());
        p.setPen(QPen(Qt::blue, 0, Qt::SolidLine, Qt::SquareCap));
        Tsp_Axis* xa = plot->BottomAxis();
        Tsp_Axis* ya = plot->LeftAxis();
        for (int i = 1; i < s.Count(); ++i)
            p.drawLine(xa->V2P(s.GetX(i - 1)), ya->V2P(s.GetY(i - 1)), xa->V2P(s.GetX(i)), ya->V2P(s.GetY(i)));
    }
    int diff = 0;
    for (int y = 0; y < merged.height(); ++y)
        for (int x = 0; x < merged.width(); ++x)
            diff += merged.pixel(x, y) != reference.pixel(x, y);
    EXPECT_EQ(diff, 0);
}

// A segment is drawn unless both ends are far outside (beyond 16000 pixels).
TEST(PlotRender, FarPointsSkipOnlySegmentsWithBothEndsFar)
{
    auto plot = MakePlot(300, 200);
    plot->BottomAxis()->SetMinMax(0, 10);
    plot->LeftAxis()->SetMinMax(0, 10);
    Tsp_XYLine s;
    s.LineAttr().SetColor(Qt::red);
    s.AddXY(5, 5);
    s.AddXY(5, 1e9); // far: the segment up from (5, 5) is drawn
    s.AddXY(6, 1e9); // far to far: skipped
    s.SetPlot(plot.get());
    const QImage img = plot->RenderImage();
    const QRect f = plot->FieldRect();
    const int x5 = plot->BottomAxis()->V2P(5);
    EXPECT_EQ(img.pixelColor(x5, f.top() + 2), QColor(Qt::red));
    EXPECT_NE(img.pixelColor(x5, plot->LeftAxis()->V2P(5) + 3), QColor(Qt::red));
    // The far-to-far segment along the top is not drawn.
    EXPECT_NE(img.pixelColor(plot->BottomAxis()->V2P(5.5), f.top()), QColor(Qt::red));
}

TEST(PlotRender, ImageMarkerReachingIntoTheFieldIsDrawn)
{
    auto plot = MakePlot(300, 200);
    plot->BottomAxis()->SetMinMax(0, 10);
    plot->LeftAxis()->SetMinMax(0, 10);
    QImage pic(40, 40, QImage::Format_RGB32);
    pic.fill(Qt::magenta);
    Tsp_ImageMarker m;
    m.SetPicture(pic);
    m.SetX(-0.5); // left of the field, reaching into it
    m.SetY(5);
    m.SetPlot(plot.get());
    const QImage img = plot->RenderImage();
    const QRect f = plot->FieldRect();
    const int y = plot->LeftAxis()->V2P(5) + 10;
    EXPECT_EQ(img.pixelColor(f.left() + 2, y), QColor(Qt::magenta));
    EXPECT_NE(img.pixelColor(f.left() - 3, y), QColor(Qt::magenta)); // clipped to the field
}

// A point on the top edge of the field (a peak on the top of the Y axis) shows
// its whole symbol, reaching over the edge; beside and below the field, where
// the tick labels stand, symbols stay clipped; a point outside the field shows
// none, and the line stays inside the field.
TEST(PlotRender, SymbolsOfPeaksOnTheTopOfTheFieldAreWhole)
{
    auto plot = MakePlot(300, 200);
    plot->BottomAxis()->SetMinMax(0, 10);
    plot->LeftAxis()->SetMinMax(0, 10);
    Tsp_XYLine s;
    s.LineAttr().SetColor(Qt::red);
    s.PointAttr().SetKind(ptRectangle);
    s.PointAttr().SetHSize(9); // four pixels each way
    s.PointAttr().SetVSize(9);
    s.PointAttr().SetColor(Qt::blue);
    s.PointAttr().SetBorderColor(Qt::blue);
    s.PointAttr().SetVisible(true);
    const double points[][2] = {{5, 10}, {0, 0}, {8, 12}};
    for (const auto& p : points)
        s.AddXY(p[0], p[1]);
    s.SetPlot(plot.get());
    plot->BottomAxis()->SetMinMax(0, 10);
    plot->LeftAxis()->SetMinMax(0, 10);
    const QImage img = plot->RenderImage();
    const QRect f = plot->FieldRect();
    const QColor blue(Qt::blue);

    const int peakX = plot->BottomAxis()->V2P(5), peakY = plot->LeftAxis()->V2P(10);
    ASSERT_LE(std::abs(peakY - f.top()), 1);
    EXPECT_EQ(img.pixelColor(peakX, peakY - 3), blue) << "the peak's symbol is cut at the top";
    EXPECT_EQ(img.pixelColor(peakX, peakY + 3), blue);
    // The corner point: inside the field only.
    const int cornerX = plot->BottomAxis()->V2P(0), cornerY = plot->LeftAxis()->V2P(0);
    EXPECT_EQ(img.pixelColor(cornerX + 3, cornerY - 3), blue);
    EXPECT_NE(img.pixelColor(cornerX - 3, cornerY - 3), blue);
    EXPECT_NE(img.pixelColor(cornerX + 3, cornerY + 3), blue);
    // Above the field: no symbol, and the line from the peak ends at the edge.
    const int outX = plot->BottomAxis()->V2P(8);
    for (int y = 0; y < f.top() - 1; ++y) {
        EXPECT_NE(img.pixelColor(outX, y), blue) << y;
        EXPECT_NE(img.pixelColor(outX, y), QColor(Qt::red)) << y;
    }
}

TEST(PlotRender, ANarrowControlKeepsAFieldOfThreePixels)
{
    auto plot = MakePlot(30, 24);
    plot->ArrangeNow();
    EXPECT_EQ(plot->FieldRect().width(), 3);
    EXPECT_EQ(plot->FieldRect().height(), 3);
}

TEST(PlotAutoRange, AxesFollowTheSeriesThatUseThem)
{
    auto plot = MakePlot();
    for (Tsp_Axis* a : {plot->BottomAxis(), plot->TopAxis()}) {
        a->SetAutoMin(true);
        a->SetAutoMax(true);
    }
    Tsp_XYLine empty;
    empty.SetPlot(plot.get()); // no points: nothing to range from
    EXPECT_DOUBLE_EQ(plot->BottomAxis()->Min(), 0);
    EXPECT_DOUBLE_EQ(plot->BottomAxis()->Max(), 10);

    Tsp_XYLine s;
    s.AddXY(200, 1);
    s.AddXY(600, 2);
    s.SetPlot(plot.get());
    EXPECT_DOUBLE_EQ(plot->BottomAxis()->Min(), 190);
    EXPECT_DOUBLE_EQ(plot->BottomAxis()->Max(), 610);
    // Moved to the top axis: that axis takes the data's range.
    s.SetXAxis(dsxTop);
    EXPECT_DOUBLE_EQ(plot->TopAxis()->Min(), 190);
    EXPECT_DOUBLE_EQ(plot->TopAxis()->Max(), 610);
    // An inactive series counts for nothing; the limits stay as they were.
    s.SetActive(false);
    EXPECT_DOUBLE_EQ(plot->TopAxis()->Max(), 610);
    // Only a maximum from the data: the minimum stays and takes no margin.
    Tsp_Axis* l = plot->LeftAxis();
    l->SetMinMax(0, 1);
    l->SetAutoMax(true);
    s.SetActive(true);
    s.SetYAxis(dsyLeft);
    EXPECT_DOUBLE_EQ(l->Min(), 0);
    EXPECT_DOUBLE_EQ(l->Max(), 2.05);
}

// The fast append stores the point without re-ranging; inside a drawing it draws
// the new segment at once, clipped to the field.
TEST(PlotRender, QuickAddXY)
{
    auto plot = MakePlot(300, 200);
    plot->BottomAxis()->SetMinMax(0, 10);
    plot->LeftAxis()->SetMinMax(0, 10);
    plot->BottomAxis()->SetAutoMax(true);
    Tsp_XYLine s;
    s.LineAttr().SetColor(Qt::red);
    s.AddXY(5, 5);
    s.SetPlot(plot.get());
    const double max = plot->BottomAxis()->Max();
    s.QuickAddXY(6, 5);
    EXPECT_EQ(s.Count(), 2);
    EXPECT_DOUBLE_EQ(plot->BottomAxis()->Max(), max);

    plot->BottomAxis()->SetMinMax(0, 10);
    bool added = false;
    plot->OnDrawEnd = [&](Tsp_XYPlot*) {
        if (!added)
            s.QuickAddXY(40, 5); // far right of the field: the segment from (6, 5) is drawn
        added = true;
    };
    const QImage img = plot->RenderImage();
    Tsp_Axis* xa = plot->BottomAxis();
    const int y = plot->LeftAxis()->V2P(5);
    EXPECT_EQ(img.pixelColor(xa->V2P(9), y), QColor(Qt::red));
    EXPECT_NE(img.pixelColor(plot->FieldRect().right() + 3, y), QColor(Qt::red)); // clipped
}

// A series moved to another axis is drawn against it at once, also from the
// buffer and when no axis has automatic limits.
TEST(PlotRender, SeriesMovedToAnotherAxisIsRedrawn)
{
    auto plot = MakePlot(400, 300);
    plot->SetBufferedDisplay(true);
    plot->BottomAxis()->SetMinMax(0, 100);
    plot->LeftAxis()->SetMinMax(0, 100);
    plot->RightAxis()->SetMinMax(0, 1000);
    auto s = MakeDiagonal(plot.get(), Qt::red);
    const auto upperRedRows = [&] {
        QImage img(plot->size(), QImage::Format_RGB32);
        plot->render(&img); // repaints only what was invalidated
        const QRect f = plot->FieldRect();
        const int x = f.left() + f.width() * 9 / 10;
        return RowsOf(img, x, f.top() + 1, f.center().y(), Qt::red).size();
    };
    EXPECT_GT(upperRedRows(), 0u); // y = 90 of 0..100: high in the field
    s->SetYAxis(dsyRight);
    EXPECT_EQ(upperRedRows(), 0u); // y = 90 of 0..1000: low in the field
    s->SetYAxis(dsyLeft);
    EXPECT_GT(upperRedRows(), 0u);
    s->SetXAxis(dsxTop); // top axis 0..10: x = 90 lies off the field
    EXPECT_EQ(upperRedRows(), 0u);
}

namespace {

// Bounding box of the pixels that are not white.
QRect InkBox(const QImage& img)
{
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) != QColor(Qt::white))
                box |= QRect(x, y, 1, 1);
    return box;
}

// The legend marker of a series in the cell (0, 0)-(21, 21), right and bottom
// excluded: its line on row 12, its symbol around (10, 12).
QImage LegendMarker(Tsp_XYLine& s)
{
    QImage img(24, 26, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    s.DrawLegendMarker(p, QRect(0, 0, 21, 21));
    return img;
}

} // namespace

// A symbol covers its box, x - h to x + h by y - v to y + v, with every corner
// of its outline: a half size of 0 gives one pixel (or the line of its box).
TEST(PlotRender, SymbolsCoverTheirBoxWithEveryCorner)
{
    const int x = 10, y = 12;
    for (const TPointKind kind : {ptRectangle, ptEllipse, ptDiamond, ptCross, ptTriangle, ptDownTriangle})
        for (const auto& [h, v] : {std::pair{0, 0}, {0, 2}, {1, 1}, {3, 3}, {4, 2}}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", half sizes " << h << " x " << v);
            Tsp_XYLine s;
            s.LineAttr().SetVisible(false);
            s.PointAttr().SetKind(kind);
            s.PointAttr().SetHSize(2 * h + 1);
            s.PointAttr().SetVSize(2 * v + 1);
            s.PointAttr().SetColor(Qt::black);
            s.PointAttr().SetVisible(true);
            const QImage img = LegendMarker(s);
            EXPECT_EQ(InkBox(img), QRect(QPoint(x - h, y - v), QPoint(x + h, y + v)));
            std::vector<QPoint> corners;
            if (kind == ptTriangle)
                corners = {{x, y - v}, {x + h, y + v}, {x - h, y + v}};
            else if (kind == ptDownTriangle)
                corners = {{x - h, y - v}, {x + h, y - v}, {x, y + v}};
            else if (kind == ptDiamond || kind == ptCross)
                corners = {{x, y - v}, {x + h, y}, {x, y + v}, {x - h, y}};
            for (const QPoint& c : corners)
                EXPECT_NE(img.pixelColor(c), QColor(Qt::white)) << "corner " << c.x() << "," << c.y();
        }
}

// The legend's line runs from one pixel right of the cell's left edge to its
// last pixel column.
TEST(PlotRender, LegendLineReachesTheEndOfItsCell)
{
    for (const int width : {1, 2}) {
        Tsp_XYLine s;
        s.LineAttr().SetColor(Qt::black);
        s.LineAttr().SetWidth(width);
        const QImage img = LegendMarker(s);
        const QRect ink = InkBox(img);
        EXPECT_EQ(ink.left(), 1) << "width " << width;
        EXPECT_EQ(ink.right(), 20) << "width " << width;
    }
}

// A point handler that takes series off the plot while it is drawn: the plot
// draws the series still on it, and no other.
TEST(PlotRender, SeriesTakenOffWhileThePlotIsDrawn)
{
    auto plot = MakePlot();
    auto first = MakeDiagonal(plot.get(), Qt::red, 3);
    auto second = MakeDiagonal(plot.get(), Qt::blue, 3);
    auto third = MakeDiagonal(plot.get(), Qt::green, 3);
    int drawnPoints = 0;
    first->PointAttr().SetKind(ptCustom);
    first->PointAttr().SetVisible(true);
    first->OnDrawCustomPoint = [&](const Tsp_XYLine*, double, double, int, int) {
        ++drawnPoints;
        second.reset();
        third.reset();
    };
    QImage img(400, 300, QImage::Format_RGB32);
    QPainter p(&img);
    plot->DrawPlot(&p, 400, 300);
    p.end();
    EXPECT_GE(drawnPoints, 1);
    EXPECT_EQ(second, nullptr);
    // The first series is drawn, the ones taken off are not.
    bool red = false, blue = false;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            red = red || img.pixelColor(x, y) == QColor(Qt::red);
            blue = blue || img.pixelColor(x, y) == QColor(Qt::blue);
        }
    EXPECT_TRUE(red);
    EXPECT_FALSE(blue);
}
