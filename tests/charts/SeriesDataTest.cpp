// Series data: growth of the arrays, extremes, insert and delete, point attributes.
#include "charts/sgr_data.h"

#include <gtest/gtest.h>

#include <vector>

TEST(SeriesData, GrowthSteps)
{
    Tsp_XYLine s;
    EXPECT_EQ(s.Capacity(), 32);
    for (int i = 0; i < 32; ++i)
        s.AddXY(i, i);
    EXPECT_EQ(s.Capacity(), 32); // 32 points in indices 0..32
    s.AddXY(32, 32);             // grows when the count reaches the capacity
    EXPECT_EQ(s.Capacity(), 64);

    Tsp_XYLine t;
    for (int i = 0; i < 10; ++i)
        t.AddXY(i, -i);
    std::vector<double> x(100), y(100);
    for (int i = 0; i < 100; ++i)
        x[std::size_t(i)] = 10 + i, y[std::size_t(i)] = 2.0 * i;
    t.AddXYArrays(x.data(), y.data(), 100);
    EXPECT_EQ(t.Capacity(), 32 + 128);
    EXPECT_EQ(t.Count(), 110);
    EXPECT_DOUBLE_EQ(t.GetX(109), 109);
    double v = 0;
    ASSERT_TRUE(t.GetYMin(v));
    EXPECT_DOUBLE_EQ(v, -9);
    ASSERT_TRUE(t.GetYMax(v));
    EXPECT_DOUBLE_EQ(v, 198);
}

TEST(SeriesData, ExtremesFollowInsertReplaceAndDelete)
{
    Tsp_XYLine s;
    double v = 0;
    EXPECT_FALSE(s.GetXMax(v)); // no points: nothing to report
    // Values far beyond 10000 (an E-modulus table): the minimum comes from the data.
    for (double x : {21000.0, 30000.0, 25000.0})
        s.AddXY(x, x / 1000);
    ASSERT_TRUE(s.GetXMin(v));
    EXPECT_DOUBLE_EQ(v, 21000);

    s.InsertXY(7, 1, 1); // beyond the count: nothing
    EXPECT_EQ(s.Count(), 3);
    s.InsertXY(1, 22000, 5);
    EXPECT_EQ(s.Count(), 4);
    EXPECT_DOUBLE_EQ(s.GetX(1), 22000);
    EXPECT_DOUBLE_EQ(s.GetX(2), 30000);

    s.Delete(2); // the only maximum
    ASSERT_TRUE(s.GetXMax(v));
    EXPECT_DOUBLE_EQ(v, 25000);
    s.ReplaceXY(0, -4, 0);
    ASSERT_TRUE(s.GetXMin(v));
    EXPECT_DOUBLE_EQ(v, -4);

    s.DeleteRange(2, 0); // swapped to 0..2: all points
    EXPECT_EQ(s.Count(), 0);
    EXPECT_FALSE(s.GetYMin(v));
}

TEST(SeriesData, DeleteRangeInTheMiddle)
{
    Tsp_XYLine s;
    for (int i = 0; i < 6; ++i)
        s.AddXY(i, 10 * i);
    s.DeleteRange(1, 3);
    ASSERT_EQ(s.Count(), 3);
    EXPECT_DOUBLE_EQ(s.GetX(0), 0);
    EXPECT_DOUBLE_EQ(s.GetX(1), 4);
    EXPECT_DOUBLE_EQ(s.GetY(2), 50);
    s.DeleteRange(-1, 1); // a start before the first point: nothing
    EXPECT_EQ(s.Count(), 3);
}

TEST(SeriesData, PointAttrSizes)
{
    Tsp_PointAttr a;
    struct {
        int set, reads;
    } const sizes[] = {{5, 5}, {4, 5}, {0, 1}, {-3, 1}, {8, 9}};
    for (const auto& c : sizes) {
        a.SetHSize(c.set);
        EXPECT_EQ(a.HSize(), c.reads) << c.set;
    }
    a.SetHSize(5);
    a.SetVSize(5);
    a.SetBorderWidth(3); // at most the half size
    EXPECT_EQ(a.BorderWidth(), 2);
    a.SetBorderWidth(-1);
    EXPECT_EQ(a.BorderWidth(), 1);

    Tsp_PointAttr b;
    b.SetKind(ptDiamond);
    b.SetHSize(9);
    b.SetVisible(true);
    b.SetBorderColor(Qt::red);
    b.SetColor(Qt::green);
    a.Assign(b); // kind, visibility, sizes and fill; not the border
    EXPECT_EQ(a.Kind(), ptDiamond);
    EXPECT_EQ(a.HSize(), 9);
    EXPECT_TRUE(a.Visible());
    EXPECT_EQ(a.Color(), QColor(Qt::green));
    EXPECT_EQ(a.BorderColor(), QColor(Qt::black));
}
