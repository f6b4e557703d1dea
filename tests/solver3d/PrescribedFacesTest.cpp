// Prescribed faces in the implicit methods: the value of the step's start,
// the mean of the faces on an edge or corner between prescribed faces, and a
// surface that follows a rising temperature against the exact solution.

#include "Job3D.h"
#include "solver3d/Solver3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

struct ImplicitMethod {
    const char* name;
    int method;
};
const ImplicitMethod kImplicitMethods[] = {{"three_pass", 1}, {"lod", 2}};

class PrescribedFaces3D : public ::testing::TestWithParam<ImplicitMethod> {
protected:
    void Run()
    {
        Method3D = GetParam().method;
        Calculate3D(Model3D.TN3D);
        ASSERT_FALSE(StopRequested);
        ASSERT_TRUE(ResultsUpToDate);
    }
};

// Face `face` prescribed to the gas temperature `slope`·t [°C per min] (a
// table curve from 0 at 0 min).
void SetRampFace(int face, double slope)
{
    SetPrescribedFace(face, 0);
    TTempRandvoorwaarden& bc = BoundaryConditions[size_t(face)];
    bc.TEMPVERLOOP = CurveTable;
    bc.WillekeurigTempVerloop.NPUNTENL = 2;
    bc.WillekeurigTempVerloop.XBRANDL[1] = 0;
    bc.WillekeurigTempVerloop.YBRANDL[1] = 0;
    bc.WillekeurigTempVerloop.XBRANDL[2] = 1000;
    bc.WillekeurigTempVerloop.YBRANDL[2] = 1000 * slope;
}

// A node of a prescribed face holds the gas temperature of the start of the
// step that ends at its row's time: one step behind the curve.
TEST_P(PrescribedFaces3D, FaceTakesTheGasTemperatureOfTheStepsStart)
{
    NewJob3D();
    SetGridCoordinates3D(Spaced(1, 2), Spaced(1, 2), Spaced(1, 2));
    SetCategory3D(1, 1.0, 1000, 1000, -5);
    SetRampFace(0, 1); // °C = minutes
    SetTimes({2.5, 5, 10}, 4);
    Run();
    const double rowStart[] = {0, 2.5, 7.5}; // start of the step that ends at 2.5, 5 and 10 min
    EXPECT_EQ(Result3D(0, 2, 2, 1), -5.0);
    for (int r = 1; r <= 3; ++r)
        for (int I = 1; I <= 3; ++I)
            for (int J = 1; J <= 3; ++J)
                EXPECT_NEAR(Result3D(r, I, J, 1), rowStart[r - 1], 1e-9) << "row " << r << " node " << I << J;
}

// Nodes on several faces: the prescribed ones decide, and between prescribed
// faces the node takes the mean of their values.
TEST_P(PrescribedFaces3D, EdgesAndCornersBetweenPrescribedFacesTakeTheMean)
{
    NewJob3D();
    SetGridCoordinates3D(Spaced(0.3, 3), Spaced(0.3, 3), Spaced(0.3, 3));
    SetCategory3D(1, 1.0, 1000, 1000, 20);
    SetRampFace(2, 8);         // X = 0: 8 °C per minute
    SetPrescribedFace(4, 100); // Y = 0
    SetPrescribedFace(0, 500); // Z = 0
    SetGasFace(3, 900, 25);    // X = 0.3, heat transfer
    SetVirtualFace(5);
    SetVirtualFace(1);
    SetTimes({10, 20}, 4); // 5 min steps: the rows hold the face 2 curve at 5 and 15 min
    Run();
    struct Case {
        const char* name;
        int I, J, K;
        double face2; // weight of face 2's value
        double rest;  // the constant part
    };
    // Face 2 gives 8·start [°C]; each case is (face2·8·start + rest).
    const Case cases[] = {
        {"face 2", 1, 2, 2, 1, 0},
        {"face 4", 2, 1, 2, 0, 100},
        {"edge faces 2 and 4", 1, 1, 2, 0.5, 50},
        {"edge faces 2 and 0", 1, 2, 1, 0.5, 250},
        {"edge faces 4 and 0", 2, 1, 1, 0, 300},
        {"corner faces 2, 4 and 0", 1, 1, 1, 1.0 / 3, 200},
        {"edge faces 2 and 5 (virtual)", 1, 4, 2, 1, 0},
        {"edge faces 2 and 1 (virtual)", 1, 2, 4, 1, 0},
        {"edge faces 3 (heat transfer) and 4", 4, 1, 2, 0, 100},
        {"corner faces 3, 4 and 0", 4, 1, 1, 0, 300},
    };
    const double start[] = {0, 5, 15}; // min
    for (int r = 1; r <= 2; ++r)
        for (const Case& c : cases)
            EXPECT_NEAR(Result3D(r, c.I, c.J, c.K), c.face2 * 8 * start[r] + c.rest, 1e-9)
                << c.name << ", row " << r;
}

// T at depth x [m] and time t [s] in a half-space at 0 °C whose surface rises
// as r·t [°C/s], with diffusivity a [m²/s].
double RampSolution(double r, double a, double x, double t)
{
    const double eta = x / (2 * std::sqrt(a * t));
    return r * t *
           ((1 + 2 * eta * eta) * std::erfc(eta) -
            2 / std::sqrt(std::numbers::pi) * eta * std::exp(-eta * eta));
}

// A column along X whose face X = 0 rises at 0.1 °C/s: the half-space
// solution. The surface runs one step (here 6 °C of 360) behind the curve, so
// the error near the face is about r·dt and falls in proportion to the step.
TEST_P(PrescribedFaces3D, RisingSurfaceFollowsTheHalfSpaceSolution)
{
    const double lambda = 1.0, rho = 1000, c = 1000, a = lambda / (rho * c), r = 0.1;
    const std::vector<double> x = Spaced(0.3, 30);
    double previous = 0;
    for (const int steps : {60, 120}) {
        NewJob3D();
        SetGridCoordinates3D(x, {0, 0.01}, {0, 0.01});
        SetCategory3D(1, lambda, rho, c, 0);
        SetRampFace(2, r * 60);
        SetTimes({30, 60}, steps);
        Run();
        const double dt = 3600.0 / steps;
        double error = 0;
        for (int row = 1; row <= 2; ++row) {
            const double t = 1800.0 * row;
            for (int I = 1; I <= 31; ++I) {
                const double exact = RampSolution(r, a, x[size_t(I - 1)], t);
                error = std::max(error, std::fabs(Result3D(row, I, 1, 1) - exact));
                // The face node holds the curve at the step's start.
                if (I == 1) {
                    EXPECT_NEAR(Result3D(row, 1, 2, 2), r * (t - dt), 1e-9);
                }
            }
        }
        std::printf("%d steps: largest error %.3f K\n", steps, error);
        EXPECT_LT(error, 1.05 * r * dt) << steps << " steps"; // the surface lag, the rest smaller
        if (previous > 0) {
            EXPECT_LT(error, 0.55 * previous);
        }
        previous = error;
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, PrescribedFaces3D, ::testing::ValuesIn(kImplicitMethods),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
