// Property tables, spacings and the grid as the solver sees it.

#include "Job3D.h"
#include "solver3d/Properties3D.h"
#include "solver3d/SolverGrid3D.h"

#include <gtest/gtest.h>

namespace {

TEST(Properties3D, InterpolatesAndHoldsTheEndValues)
{
    const TCategorieEigenschappen table = {{}, {{0, 0}, {20, 1.6}, {200, 1.2}, {1200, 0.6}}};
    struct Case {
        double t, v;
    };
    for (const Case c :
         {Case{20, 1.6}, Case{110, 1.4}, Case{1500, 0.6}, Case{-10, 1.6}, Case{200, 1.2}, Case{700, 0.9}}) {
        double v = -1;
        InterpolateProperty(table, 1, 3, c.t, v);
        EXPECT_NEAR(v, c.v, 1e-12) << c.t;
        TCategoryTable3D fast;
        fast.Build(table, 1, 3);
        std::uint8_t hint = 0;
        EXPECT_EQ(fast.Eval(c.t, hint), v) << c.t;
    }
}

// A node keeps the segment of its last lookup: from there the lookup finds
// the segment of any later temperature, up or down the table, across the
// steep step of a moisture peak and on the table's own temperatures.
TEST(Properties3D, KeptSegmentFindsEveryLaterTemperature)
{
    const TCategorieEigenschappen table = {
        {}, {{0, 0}, {20, 900}, {100, 900}, {101, 1470}, {115, 1470}, {200, 1000}, {400, 1100}, {1200, 1100}}};
    TCategoryTable3D fast;
    fast.Build(table, 1, 7);
    std::uint8_t hint = 0;
    for (const double t : {20.0, 500.0, 100.5, 1200.0, 1e6, -40.0, 101.0, 100.0, 1199.0, 115.0, 20.0, 300.0,
                           200.0, 1200.5, 19.0, 650.0}) {
        double v = -1;
        InterpolateProperty(table, 1, 7, t, v);
        EXPECT_EQ(fast.Eval(t, hint), v) << t;
    }
}

// A point count beyond the points the table holds is cut to them; an
// unsorted table gives the first bracketing segment or the first value.
TEST(Properties3D, NeverReadsBeyondTheTable)
{
    const TCategorieEigenschappen table = {{}, {{0, 0}, {20, 2.0}, {100, 1.0}}};
    double v = -1;
    InterpolateProperty(table, 1, 50, 60, v);
    EXPECT_DOUBLE_EQ(v, 1.5);
    InterpolateProperty(table, 1, 50, 500, v);
    EXPECT_EQ(v, 1.0);
    InterpolateProperty(table, 7, 3, 60, v);
    EXPECT_EQ(v, 0.0);

    const TCategorieEigenschappen unsorted = {{}, {{0, 0}, {20, 1.0}, {300, 3.0}, {100, 5.0}}};
    InterpolateProperty(unsorted, 1, 3, 50, v);
    EXPECT_DOUBLE_EQ(v, 1.0 + 2.0 * 30 / 280);
    TCategoryTable3D fast;
    fast.Build(unsorted, 1, 3);
    std::uint8_t hint = 1;
    EXPECT_EQ(fast.Eval(50, hint), v);
}

TEST(Properties3D, SpacingsOnBothSidesAndAtTheFaces)
{
    NewJob3D();
    SetGridCoordinates3D({0, 0.1, 0.3, 0.35}, {0, 2}, {0, 1, 3});
    ComputeNodeSpacing(1, 1, 2);
    EXPECT_DOUBLE_EQ(Model3D.DeltaX_1, 0.1);
    EXPECT_DOUBLE_EQ(Model3D.DeltaX, 0.1);
    EXPECT_DOUBLE_EQ(Model3D.DeltaZ_1, 1);
    EXPECT_DOUBLE_EQ(Model3D.DeltaZ, 2);
    ComputeNodeSpacing(3, 2, 3);
    EXPECT_DOUBLE_EQ(Model3D.DeltaX_1, 0.2);
    EXPECT_DOUBLE_EQ(Model3D.DeltaX, 0.05);
    EXPECT_DOUBLE_EQ(Model3D.DeltaY_1, 2);
    EXPECT_DOUBLE_EQ(Model3D.DeltaY, 2);
    EXPECT_DOUBLE_EQ(Model3D.DeltaZ, 2);

    TSolverGrid3D grid;
    ASSERT_TRUE(BuildSolverGrid3D(Model3D, grid));
    EXPECT_EQ(grid.NodeCount, 4 * 2 * 3);
    EXPECT_EQ(grid.Node(2, 1, 3), 1 * 6 + 0 * 3 + 3);
    EXPECT_DOUBLE_EQ(grid.Axis[0].Width[1], 0.05);
    EXPECT_DOUBLE_EQ(grid.Axis[0].Width[3], 0.125);
    EXPECT_DOUBLE_EQ(grid.Axis[0].Width[4], 0.025);

    Model3D.RasterCoordinaten[2][0][0].x = 0.1; // two grid lines on one place
    EXPECT_FALSE(BuildSolverGrid3D(Model3D, grid));
}

} // namespace
