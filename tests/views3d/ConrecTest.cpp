// Contour tracing of cells and grids.
#include "views3d/Conrec3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<TContourSegment3D> Cell(double d00, double d01, double d10, double d11,
                                    const std::vector<double>& levels)
{
    std::vector<TContourSegment3D> out;
    ConrecCell3D(d00, d01, d10, d11, 0, 2, 0, 4, levels, 0, 0,
                 [&](const TContourSegment3D& s) { out.push_back(s); });
    return out;
}

} // namespace

TEST(Conrec3D, LevelsFromTheRange)
{
    const std::vector<double> l = ContourLevels3D(100, 240);
    ASSERT_EQ(l.size(), 15u);
    EXPECT_DOUBLE_EQ(l[0], 100);
    EXPECT_DOUBLE_EQ(l[7], 170);
    EXPECT_DOUBLE_EQ(l[14], 240);
    // The step is |Max - Min| / 14 also when the range is reversed.
    EXPECT_DOUBLE_EQ(ContourLevels3D(240, 100)[1], 250);
}

TEST(Conrec3D, StraightLineThroughTheMiddleOfACell)
{
    // Columns at 100 (x = 0) and 140 (x = 2); level 120 runs along x = 1.
    const auto s = Cell(100, 100, 140, 140, {80, 120, 160});
    ASSERT_FALSE(s.empty());
    double yLow = 1e9, yHigh = -1e9;
    for (const auto& seg : s) {
        EXPECT_EQ(seg.Level, 1);
        EXPECT_DOUBLE_EQ(seg.X1, 1);
        EXPECT_DOUBLE_EQ(seg.X2, 1);
        yLow = std::min({yLow, seg.Y1, seg.Y2});
        yHigh = std::max({yHigh, seg.Y1, seg.Y2});
    }
    EXPECT_DOUBLE_EQ(yLow, 0);
    EXPECT_DOUBLE_EQ(yHigh, 4);
}

TEST(Conrec3D, NoContourThroughAUniformCell)
{
    // Level 120 equals the cell minimum and is not traced; 140 lies above the maximum.
    EXPECT_TRUE(Cell(120, 120, 120, 120, {100, 120, 140}).empty());
    EXPECT_TRUE(Cell(20, 20, 20, 20, ContourLevels3D(20, 20)).empty());
}

TEST(Conrec3D, EveryEndPointOfALinearFieldLiesOnItsLevel)
{
    // f(x, y) = 10 x + 3 y on a 6 x 5 grid with unequal spacings.
    const std::vector<double> X = {0, 0.5, 1.5, 2, 3.5, 4}, Y = {0, 1, 1.25, 3, 4};
    const auto f = [&](double x, double y) { return 10 * x + 3 * y; };
    const std::vector<double> levels = ContourLevels3D(0, 52);
    int count = 0;
    Conrec3D([&](int i, int j) { return f(X[size_t(i)], Y[size_t(j)]); }, 0, 5, 0, 4, X, Y, levels,
             [&](const TContourSegment3D& s) {
                 ++count;
                 EXPECT_NEAR(f(s.X1, s.Y1), levels[size_t(s.Level)], 1e-9);
                 EXPECT_NEAR(f(s.X2, s.Y2), levels[size_t(s.Level)], 1e-9);
                 EXPECT_GE(s.X1, X[size_t(s.I)] - 1e-12);
                 EXPECT_LE(s.X1, X[size_t(s.I + 1)] + 1e-12);
                 EXPECT_GE(s.Y1, Y[size_t(s.J)] - 1e-12);
                 EXPECT_LE(s.Y1, Y[size_t(s.J + 1)] + 1e-12);
             });
    EXPECT_GT(count, 13); // every inner level crosses the grid
}
