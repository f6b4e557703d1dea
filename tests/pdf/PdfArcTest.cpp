// Elliptic arcs as Bézier curves.
#include "pdf/PdfArc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace qpdf;

namespace {

// Counts only the curve elements. The tests compare this count with the array size to show that a
// plain arc holds one move followed by nothing but curves.
int Curves(const teaDrawArray& e)
{
    return int(
        std::count_if(e.begin(), e.end(), [](const teaDrawtype& d) { return d.res == tcaRes::caCurve; }));
}

// How far a point is off the ellipse, in units of the equation.
double OffEllipse(const std::array<float, 2>& p, double cx, double cy, double a, double b)
{
    // Scales the point onto the unit circle, so a point exactly on the ellipse gives 0. With
    // centre (0,0) and a = b = 100, the point (100,0) gives |1 + 0 − 1| = 0.
    const double x = (p[0] - cx) / a, y = (p[1] - cy) / b;
    return std::fabs(x * x + y * y - 1);
}

} // namespace

// Each case builds a plain arc and checks its number of curves and that its start and every
// curve's end lie on the ellipse.
TEST(PdfArc, SegmentCountsAndEndPointsOnTheEllipse)
{
    struct Case {
        const char* what;
        int cx, cy, w, h, sx, sy, ex, ey;
        bool clockwise;
        int curves;
    };
    // A box 201 wide has semi-axis (201 − 1) / 2 = 100, so (100,0) and (0,100) lie on the circle.
    // Going clockwise from one to the other is expected to take 4 curves, and counter-clockwise 8.
    // The flat case lists 0 curves, which leaves its count unchecked.
    const Case cases[] = {
        {"quarter circle", 0, 0, 201, 201, 100, 0, 0, 100, true, 4},
        {"full circle", 0, 0, 201, 201, 100, 0, 100, 0, true, 16},
        {"three quarters counter-clockwise", 0, 0, 201, 201, 100, 0, 0, 100, false, 8},
        {"flat ellipse", 50, 20, 401, 41, 300, 20, 50, 60, false, 0},
    };
    for (const Case& k : cases) {
        teaDrawArray e;
        EXPECT_TRUE(
            BuildArcPath(k.cx, k.cy, k.w, k.h, k.sx, k.sy, k.ex, k.ey, k.clockwise, TArcKind::Arc, e));
        if (k.curves > 0) {
            EXPECT_EQ(Curves(e), k.curves) << k.what;
        }
        EXPECT_EQ(e.front().res, tcaRes::caMoveto);
        EXPECT_EQ(int(e.size()), Curves(e) + 1) << k.what;
        // The flat ellipse has a = 200, b = 20 and centre (50,20). Its given start (300,20) is
        // (250/200)² − 1 = 0.5625 off the ellipse, yet the path's first point must be within 1e-6.
        // So only the direction of the given points from the centre decides where the path starts
        // and ends.
        const double a = (k.w - 1) / 2.0, b = (k.h - 1) / 2.0;
        EXPECT_LT(OffEllipse(e.front().pts[0], k.cx, k.cy, a, b), 1e-6) << k.what;
        for (const teaDrawtype& d : e) {
            if (d.res == tcaRes::caCurve) {
                // Only pts[2], the end of each curve, is tested, because the two control points of
                // a Bézier curve lie off the ellipse.
                EXPECT_LT(OffEllipse(d.pts[2], k.cx, k.cy, a, b), 1e-6) << k.what;
            }
        }
    }
}

TEST(PdfArc, PieChordAndArcTo)
{
    teaDrawArray pie;
    // The pie moves to the centre (10,20), draws a line out to the arc, and finishes with a line
    // back to the centre.
    ASSERT_TRUE(BuildArcPath(10, 20, 201, 101, 110, 20, 10, 120, true, TArcKind::Pie, pie));
    EXPECT_EQ(pie[0].res, tcaRes::caMoveto);
    EXPECT_EQ(pie[0].pts[0], (std::array<float, 2>{10, 20}));
    EXPECT_EQ(pie[1].res, tcaRes::caLine);
    EXPECT_EQ(pie.back().res, tcaRes::caLine);
    EXPECT_EQ(pie.back().pts[0], (std::array<float, 2>{10, 20}));
    teaDrawArray chord;
    ASSERT_TRUE(BuildArcPath(0, 0, 201, 201, 100, 0, 0, 100, true, TArcKind::Chord, chord));
    // A chord closes with a line back to the arc's first point.
    EXPECT_EQ(chord.back().res, tcaRes::caLine);
    EXPECT_EQ(chord.back().pts[0], chord.front().pts[0]);
    // an arc-to ends at the GDI end point whatever the direction
    for (const bool clockwise : {true, false}) {
        teaDrawArray to;
        ASSERT_TRUE(BuildArcPath(0, 0, 201, 201, 100, 0, 0, 100, clockwise, TArcKind::ArcTo, to));
        EXPECT_EQ(to.back().res, tcaRes::caPosition);
        EXPECT_NEAR(to.back().pts[0][0], 0, 1e-4);
        EXPECT_NEAR(to.back().pts[0][1], 100, 1e-4);
        // Ahead of its curves an arc-to holds a line and then a move. Its last element is a
        // position rather than a drawn segment, and it lies at (0,100) in both directions.
        EXPECT_EQ(to[0].res, tcaRes::caLine);
        EXPECT_EQ(to[1].res, tcaRes::caMoveto);
    }
}

TEST(PdfArc, ZeroSemiAxisKeepsTheLeadingElements)
{
    // A width or height of 1 gives a semi-axis of 0. A width of 0 gives (0 − 1) / 2, below zero,
    // which the bound below also holds at 0.
    for (const auto& [w, h] : {std::pair{1, 50}, std::pair{50, 1}, std::pair{1, 1}, std::pair{0, 10}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        teaDrawArray pie, chord;
        ASSERT_TRUE(BuildArcPath(5, 7, w, h, 15, 7, 5, 17, true, TArcKind::Pie, pie));
        ASSERT_GE(pie.size(), 4u);
        EXPECT_EQ(pie[0].res, tcaRes::caMoveto);
        EXPECT_EQ(pie[0].pts[0], (std::array<float, 2>{5, 7}));
        EXPECT_EQ(pie[1].res, tcaRes::caLine);
        EXPECT_EQ(pie.back().res, tcaRes::caLine);
        EXPECT_EQ(pie.back().pts[0], (std::array<float, 2>{5, 7}));
        // Curves carry three points and every other element one, so this walks just the points
        // each element uses.
        for (const teaDrawtype& e : pie)
            for (std::size_t k = 0; k < (e.res == tcaRes::caCurve ? 3u : 1u); ++k) {
                const auto& p = e.pts[k];
                EXPECT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]));
                // flat: nothing leaves the box
                EXPECT_LE(std::abs(p[0] - 5), std::max(0, w - 1) / 2.0 + 1e-4);
                EXPECT_LE(std::abs(p[1] - 7), std::max(0, h - 1) / 2.0 + 1e-4);
            }
        ASSERT_TRUE(BuildArcPath(5, 7, w, h, 15, 7, 5, 17, false, TArcKind::Chord, chord));
        EXPECT_EQ(chord[0].res, tcaRes::caMoveto);
        EXPECT_EQ(chord.back().res, tcaRes::caLine);
        EXPECT_EQ(chord.back().pts[0], chord[0].pts[0]);
    }
}
