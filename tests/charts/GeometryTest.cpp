// Plane geometry, the page-rectangle arithmetic and label placement, checked against hand values.
#include "charts/LabelPlacement.h"
#include "charts/PageLayout.h"
#include "charts/PlotGeometry.h"

#include "app/CalidrexDecla.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(Geometry, SignedAngle)
{
    struct {
        double x1, y1, x2, y2, expected;
    } const cases[] = {
        {1, 0, 0, 1, M_PI / 2},
        {0, 1, 1, 0, -M_PI / 2},
        {-1, 0.0001, -1, -0.0001, 0.0002}, // across the negative x axis: small, not near -2 pi
        {-1, -0.0001, -1, 0.0001, -0.0002},
        {1, 1, 2, 2, 0},
        {1, 0, -1, 0, M_PI}, // exactly pi stays pi
    };
    for (const auto& c : cases)
        EXPECT_NEAR(SignedAngle(c.x1, c.y1, c.x2, c.y2), c.expected, 1e-7)
            << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
}

TEST(Geometry, PointInPolygon)
{
    const std::vector<VectorTyp2D> ccw{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const std::vector<VectorTyp2D> cw{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const std::vector<VectorTyp2D> concave{{0, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}}; // a notch from the top
    struct {
        const std::vector<VectorTyp2D>* poly;
        int count;
        VectorTyp2D p;
        bool inside;
    } const cases[] = {
        {&ccw, 4, {0.5, 0.5}, true},   {&ccw, 4, {1.5, 0.5}, false},  {&cw, 4, {0.5, 0.5}, true},
        {&cw, 4, {1.5, 0.5}, false},   {&ccw, 4, {-0.2, 0.9}, false}, {&ccw, 0, {0.5, 0.5}, false},
        // On an edge the edge itself is seen under exactly +-pi; atan2 gives -pi on
        // the bottom edge (sum 0: outside) and +pi on the top edge (sum 2 pi: inside).
        {&ccw, 4, {0.5, 0}, false},    {&ccw, 4, {0.5, 1}, true},
        {&concave, 5, {2, 2}, false},  {&concave, 5, {2, 0.5}, true}, {&concave, 5, {3.5, 3}, true},
        {&ccw, 9, {0.5, 0.5}, true},   // a count above the vertices given is cut to them
    };
    for (const auto& c : cases)
        EXPECT_EQ(PointInPolygon(*c.poly, c.count, c.p), c.inside) << c.p.x << "," << c.p.y << " count " << c.count;
}

TEST(Geometry, RoundHalfEvenAndCircleRect)
{
    struct {
        double x;
        long long r;
    } const cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {2.4999, 2}, {2.5001, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundHalfEven(c.x), c.r) << c.x;
    EXPECT_EQ(CircleRect(10, 10, 5), (TIntRect{8, 8, 13, 13}));
    EXPECT_EQ(CircleRect(10, 10, 7), (TIntRect{6, 6, 13, 13}));
}

TEST(PageLayout, EnsureMinPlotSize)
{
    struct {
        int w, h, ew, eh;
    } const cases[] = {{80, 60, 101, 76}, {100, 75, 100, 75}, {400, 50, 601, 76}, {50, 300, 101, 601}, {0, 0, 101, 101}};
    for (const auto& c : cases) {
        int w = c.w, h = c.h;
        EnsureMinPlotSize(w, h);
        EXPECT_EQ(w, c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.eh) << c.w << "x" << c.h;
    }
}

TEST(PageLayout, FitRectIntoAndFitAspect)
{
    // A wide page area 300 x 100 and a 2:1 plot: 200 x 100 centred.
    EXPECT_EQ(FitRectInto(300, 100, 2.0), (TIntRect{50, 0, 250, 100}));
    // A tall area 100 x 300: 100 x 50 centred vertically.
    EXPECT_EQ(FitRectInto(100, 300, 2.0), (TIntRect{0, 125, 100, 175}));
    int w = 300, h = 100;
    FitAspect(w, h, 1.5); // keeps the width when it is the larger side
    EXPECT_EQ(h, 200);
    w = 100, h = 300;
    FitAspect(w, h, 0.5);
    EXPECT_EQ(w, 150);
}

TEST(PageLayout, MoverStaysOnThePage)
{
    const TIntRect limit{10, 10, 210, 310};
    const TIntRect r{50, 50, 150, 100};
    EXPECT_EQ(MovedRect(r, 20, 5, limit), (TIntRect{70, 55, 170, 105}));
    EXPECT_EQ(MovedRect(r, -100, -100, limit), (TIntRect{10, 10, 110, 60}));
    EXPECT_EQ(MovedRect(r, 500, 500, limit), (TIntRect{110, 260, 210, 310}));
    // Resizing keeps the proportion 2:1 and the left-top corner.
    EXPECT_EQ(ResizedRect(r, true, 20, 2.0, limit), (TIntRect{50, 50, 170, 110}));
    EXPECT_EQ(ResizedRect(r, false, 10, 2.0, limit), (TIntRect{50, 50, 170, 110}));
    // Beyond the right edge: stops at it.
    EXPECT_EQ(ResizedRect(r, true, 500, 2.0, limit), (TIntRect{50, 50, 210, 130}));
    // Narrower than 19 pixels: refused.
    EXPECT_EQ(ResizedRect(r, true, -95, 2.0, limit), r);
}

TEST(PageLayout, PrintTargetScalesThePictureToThePage)
{
    const TIntRect shape{20, 10, 120, 150}; // 100 x 140 on screen
    const TIntRect picture{30, 24, 80, 59}; // 50 x 35 at (10, 14)
    EXPECT_EQ(PrintTarget(1000, 1400, shape, picture), (TIntRect{100, 140, 600, 490}));
}

// Plane numbers along the zero line: inside the field, clear of each other.
TEST(Geometry, LabelsAlongALineStayInTheFieldAndApart)
{
    const QRect field(50, 20, 300, 200); // x 50..349, y 20..219
    const QSize s(10, 14);
    struct {
        const char* name;
        std::vector<int> anchors;
        int baseY;
        std::vector<QRect> expected;
    } const cases[] = {
        {"on the zero line", {60, 200}, 100, {{62, 100, 10, 14}, {202, 100, 10, 14}}},
        {"zero below the field", {60, 200}, 226, {{62, 206, 10, 14}, {202, 206, 10, 14}}},
        {"zero above the field", {60}, 5, {{62, 20, 10, 14}}},
        {"close planes stack upwards", {60, 64, 66}, 226, {{62, 206, 10, 14}, {66, 192, 10, 14}, {68, 178, 10, 14}}},
        {"close planes at the top stack downwards", {60, 64}, 0, {{62, 20, 10, 14}, {66, 34, 10, 14}}},
        {"the right edge writes left of its line", {349}, 100, {{338, 100, 10, 14}}},
        {"just left of the field moves in", {48}, 100, {{50, 100, 10, 14}}},
        {"outside the field is not shown", {30, 60, 380}, 100, {{}, {62, 100, 10, 14}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<QRect> boxes =
            PlaceLabelsAlongLine(c.anchors, std::vector<QSize>(c.anchors.size(), s), c.baseY, field);
        ASSERT_EQ(boxes.size(), c.expected.size());
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_EQ(boxes[i], c.expected[i]) << "label " << i;
            if (boxes[i].isEmpty())
                continue;
            EXPECT_TRUE(field.contains(boxes[i])) << "label " << i;
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(boxes[i].intersects(boxes[j])) << "labels " << j << " and " << i;
        }
    }
}

// The legend box stands in the top right corner of the field unless a curve
// crosses it there; then in the first free corner of bottom right, top left,
// bottom left; in the top right one when every corner is crossed.
TEST(Geometry, LegendCornerLeavesTheCurvesFree)
{
    const QRect field(10, 20, 400, 300); // x 10..409, y 20..319
    const QSize box(100, 40);
    const QPoint topRight(404 - 100, 26), bottomRight(304, 314 - 40), topLeft(16, 26), bottomLeft(16, 274);
    const std::vector<QPoint> riseToTheTop{{130, 319}, {160, 40}, {409, 21}};  // along the top to the end
    const std::vector<QPoint> fallFromTheTop{{10, 40}, {200, 50}, {409, 319}}; // top left to bottom right
    const std::vector<QPoint> diagonal{{10, 319}, {300, 20}};                  // left of the top right corner
    struct {
        const char* name;
        std::vector<std::vector<QPoint>> curves;
        QPoint expected;
    } const cases[] = {
        {"no curve", {}, topRight},
        {"a diagonal", {diagonal}, topRight},
        {"a curve along the top", {riseToTheTop}, bottomRight},
        {"along the top and falling to the right", {riseToTheTop, fallFromTheTop}, bottomLeft},
        {"along the top, a marker in the bottom right corner", {riseToTheTop, {QPoint(350, 300)}}, topLeft},
        {"a marker alone in the top right corner", {{QPoint(350, 40)}}, bottomRight},
        {"every corner crossed", {{{10, 30}, {409, 30}}, {{10, 300}, {409, 300}}}, topRight},
    };
    for (const auto& c : cases) {
        const QRect at = ClearLegendCorner(box, field, 6, c.curves);
        EXPECT_EQ(at.topLeft(), c.expected) << c.name;
        EXPECT_EQ(at.size(), box) << c.name;
    }
}
