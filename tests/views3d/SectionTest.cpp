// The plotted box of a section along an axis: which nodes a range in metres
// takes in, also on a generated grid whose nodes lie at running sums of steps.

#include "Model3DFixture.h"

#include "app/CalidrexDecla.h"
#include "model3d/Grid3D.h"
#include "views3d/CalidrexTeken3D.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Draws 11 x 3 x 3 nodes over 1.0 x 0.2 x 0.2 m with the section lo..hi along
// X; the X places of the nodes are `xs` when given.
void DrawSectionAlongX(double lo, double hi, const std::vector<double>& xs = {})
{
    MakeBoxModel3D(11, 3, 3, 1.0, 0.2, 0.2);
    for (size_t i = 0; i < xs.size() && i < 11; ++i)
        for (auto& line : Model3D.RasterCoordinaten[i])
            for (VectorType& p : line)
                p.x = xs[i];
    Model3D.KeuzePlotVlak = 0;
    Model3D.MinXPlotVlak = lo;
    Model3D.MaxXPlotVlak = hi;
    QImage img = WhiteImage3D(400, 300);
    QPainter painter(&img);
    Draw3DPicture(painter, 400, 300, TPicture3DWindow{});
}

} // namespace

TEST(Picture3D, PlottedBoxOfASectionAlongX)
{
    const struct {
        double lo, hi;
        int minI, maxI;
    } cases[] = {
        {0.2, 0.55, 3, 6}, // nodes at 0.2 .. 0.5 m
        {0.2, 0.5, 3, 5},  // a node on the upper limit is not counted
        {0.55, 0.2, 3, 6}, // limits the wrong way round are swapped
        {1.5, 2.0, 11, 11}, {-1, 5, 1, 11},
    };
    for (const auto& c : cases) {
        DrawSectionAlongX(c.lo, c.hi);
        EXPECT_EQ(Model3D.MinICd, c.minI) << c.lo << " " << c.hi;
        EXPECT_EQ(Model3D.MaxICd, c.maxI) << c.lo << " " << c.hi;
        // The nodes drawn are those of the box.
        for (int i = 1; i <= 11; ++i) {
            const bool drawn = NodeValuePositions.X[size_t(NodeNumber3D(i, 2, 2) - 1)] >= 0;
            EXPECT_EQ(drawn, c.minI <= i && i <= c.maxI) << i;
        }
    }
}

// The nodes of a generated grid lie at running sums of the steps (the ninth of
// 0.1 m steps at 0.7999999999999999): a limit typed as a node's place is on
// that node all the same.
TEST(Picture3D, PlottedBoxOfAGeneratedGridTakesLimitsOnNodesAsOnThem)
{
    const struct {
        double lo, hi;
        int minI, maxI;
    } cases[] = {
        {0.2, 0.8, 3, 8}, // as 0.2 .. 0.5 gives 3 .. 5: the node on the upper limit is not counted
        {0.2, 0.5, 3, 5}, {0.8, 0.8, 9, 9}, {0.3, 0.3, 4, 4}, {0.2, 1.0, 3, 11},
    };
    const std::vector<double> xs = AxisCoordinates3D({1.0}, {10}, 1);
    ASSERT_EQ(xs.size(), 11u);
    ASSERT_NE(xs[8], 0.8);
    for (const auto& c : cases) {
        DrawSectionAlongX(c.lo, c.hi, xs);
        EXPECT_EQ(Model3D.MinICd, c.minI) << c.lo << " " << c.hi;
        EXPECT_EQ(Model3D.MaxICd, c.maxI) << c.lo << " " << c.hi;
    }
}
