// The three methods on a concrete block in the ISO fire: they converge as the
// step halves and agree with each other; the fire prescribed on part of a
// face at coarse steps; and the radiation term of a face.

#include "Job3D.h"
#include "MessageRecorder.h"
#include "solver3d/FaceLoad3D.h"
#include "solver3d/Solver3D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// A 0.2 m concrete cube (11 nodes per axis) at 20 °C with temperature-dependent
// λ and c; its faces virtual.
void ConcreteCube(int method)
{
    NewJob3D();
    Method3D = method;
    SetGridCoordinates3D(Spaced(0.2, 10), Spaced(0.2, 10), Spaced(0.2, 10));
    SetCategory3D(1, 1.6, 2300, 900, 20);
    Model3D.Labda[1] = {{0, 0}, {20, 1.6}, {400, 1.1}, {1200, 0.6}};
    Model3D.LabdaN[1] = 3;
    Model3D.SW[1] = {{0, 0}, {20, 900}, {100, 1100}, {200, 1000}, {1200, 1100}};
    Model3D.SWN[1] = 4;
}

// The concrete cube with the ISO fire on faces 0 and 2 with radiation, ambient
// air on face 4, the rest virtual, 2 h in `steps` steps. Returns the field at
// the end.
std::vector<double> IsoBlock(int method, int steps)
{
    ConcreteCube(method);
    for (int f : {0, 2}) {
        SetGasFace(f, 20, 25, true, 0.7);
        BoundaryConditions[size_t(f)].TEMPVERLOOP = CurveIso;
        BoundaryConditions[size_t(f)].IsoQDUUR = 240;
    }
    SetGasFace(4, 20, 4);
    SetTimes({120}, steps);
    Calculate3D(Model3D.TN3D);
    EXPECT_FALSE(StopRequested);
    return Model3D.TN3D.at(1);
}

double MaxDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    double d = 0;
    for (size_t n = 1; n < a.size(); ++n)
        d = std::max(d, std::fabs(a[n] - b[n]));
    return d;
}

TEST(MethodComparison3D, IsoBlockConvergesAndTheMethodsAgree)
{
    // The explicit scheme at a 1.25 s step as the reference (stable below
    // about 20 s here; its own time error is a few hundredths of a kelvin).
    const std::vector<double> reference = IsoBlock(5, 5760);
    EXPECT_GT(reference[1], 700.0); // the fired corner
    struct Case {
        int method;
        int steps; // coarsest
    };
    for (const Case c : {Case{1, 30}, Case{2, 30}, Case{5, 720}}) {
        std::vector<double> before;
        double previous = 0;
        for (int k = 0; k < 3; ++k) {
            const int steps = c.steps << k;
            const std::vector<double> field = IsoBlock(c.method, steps);
            const double error = MaxDifference(field, reference);
            std::printf("method %d, %d steps: %.4f K\n", c.method, steps, error);
            if (k > 0) {
                EXPECT_LT(error, 0.75 * previous) << "method " << c.method << ", " << steps << " steps";
                // First order in the step (properties at the start of each
                // step): what remains is about the last change.
                EXPECT_LT(error, 1.5 * MaxDifference(field, before)) << "method " << c.method;
            }
            previous = error;
            before = field;
        }
    }
}

// The ISO fire prescribed on the middle quarter of face 0 of the concrete cube,
// the rest of that face and the other faces virtual, 2 h in 64 steps: methods
// 1 and 2 calculate it, no node leaves the range of the start and the fire
// temperatures, and the two agree within a few kelvin of some 1000 °C (method
// 2 refused it before, with a node next to the fire below its start).
TEST(MethodComparison3D, FirePrescribedOnPartOfAFaceAtCoarseSteps)
{
    std::vector<double> fields[3];
    for (const int method : {1, 2}) {
        MessageRecorder messages;
        ConcreteCube(method);
        SetPrescribedFace(0, 20);
        BoundaryConditions[0].TEMPVERLOOP = CurveIso;
        BoundaryConditions[0].IsoQDUUR = 240;
        const double a[5] = {0, 0.25, 0.25, 0.75, 0.75}, b[5] = {0, 0.25, 0.75, 0.75, 0.25};
        for (int p = 1; p <= 4; ++p) {
            Model3D.α[size_t(p)][0] = a[p];
            Model3D.β[size_t(p)][0] = b[p];
        }
        Model3D.RestVanDeRand[0] = 2;
        SetTimes({60, 120}, 64);
        Calculate3D(Model3D.TN3D);
        ASSERT_FALSE(StopRequested) << "method " << method;
        EXPECT_EQ(messages.Count(), 0) << "method " << method;
        for (const auto& row : Model3D.TN3D)
            EXPECT_GE(*std::min_element(row.begin() + 1, row.end()), 20.0) << "method " << method;
        fields[method] = Model3D.TN3D.at(2);
    }
    EXPECT_NEAR(Result3D(2, 6, 6, 1), 20 + 345 * std::log10(8 * 120 + 1), 1e-6); // the middle of the fire
    const double difference = MaxDifference(fields[1], fields[2]);
    std::printf("methods 1 and 2 differ by %.3f K at most\n", difference);
    EXPECT_LT(difference, 3.0);
}

TEST(MethodComparison3D, RadiationTermOfAFace)
{
    const double sigma = 5.67051e-8, eps = 0.8;
    struct Case {
        const char* name;
        bool radiation;
        double gas, surface, expected;
    };
    const Case cases[] = {
        {"fire on cold surface", true, 1000, 20, eps * sigma * (std::pow(1273.15, 4) - std::pow(293.15, 4))},
        {"equal temperatures", true, 640, 640, 0},
        {"radiation off", false, 1000, 20, 0},
    };
    for (const Case& c : cases) {
        NewJob3D();
        SetGridCoordinates3D({0, 1}, {0, 1}, {0, 1});
        SetGasFace(2, c.gas, 0.0, c.radiation, eps);
        TSolverGrid3D grid;
        ASSERT_TRUE(BuildSolverGrid3D(Model3D, grid));
        TFaceBoundaries3D faces;
        faces.Prepare(Model3D, BoundaryConditions, grid);
        faces.Update(0, 1);
        const TFaceCondition3D& cond = faces.Condition(2, 1, 1, 1);
        ASSERT_EQ(cond.Kind, TBoundaryKind3D::Convective) << c.name;
        const double q = SurfaceInflow3D(cond, c.surface);
        if (c.expected == 0) {
            EXPECT_EQ(q, 0.0) << c.name;
        } else {
            EXPECT_NEAR(q, c.expected, 1e-9 * c.expected) << c.name;
        }
    }
}

} // namespace
