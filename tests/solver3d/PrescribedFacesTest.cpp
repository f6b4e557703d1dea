// Prescribed faces in all three methods: the value of the step's end, the
// mean of the faces on an edge or corner between prescribed faces, a field
// that every method must reproduce exactly at any step, one step of fire, and
// a surface that follows a rising temperature against the exact solution.

#include "Job3D.h"
#include "solver3d/Solver3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

struct PrescribedMethod {
    const char* name;
    int method;
};
const PrescribedMethod kPrescribedMethods[] = {{"three_pass", 1}, {"lod", 2}, {"explicit", 5}};
const PrescribedMethod kImplicitMethods[] = {{"three_pass", 1}, {"lod", 2}};

class PrescribedFaces3D : public ::testing::TestWithParam<PrescribedMethod> {
protected:
    void Run()
    {
        Method3D = GetParam().method;
        Calculate3D(Model3D.TN3D);
        ASSERT_FALSE(StopRequested);
        ASSERT_TRUE(ResultsUpToDate);
    }
};
class PrescribedImplicit3D : public PrescribedFaces3D {};

// Face `face` prescribed to the gas temperature start + `slope`·t [°C per
// min] (a table curve from `start` at 0 min).
void SetRampFace(int face, double slope, double start = 0)
{
    SetPrescribedFace(face, 0);
    TTempRandvoorwaarden& bc = BoundaryConditions[size_t(face)];
    bc.TEMPVERLOOP = CurveTable;
    bc.WillekeurigTempVerloop.NPUNTENL = 2;
    bc.WillekeurigTempVerloop.XBRANDL[1] = 0;
    bc.WillekeurigTempVerloop.YBRANDL[1] = start;
    bc.WillekeurigTempVerloop.XBRANDL[2] = 1000;
    bc.WillekeurigTempVerloop.YBRANDL[2] = start + 1000 * slope;
}

// A node of a prescribed face holds the gas temperature of the end of the
// step, the time its row belongs to.
TEST_P(PrescribedFaces3D, FaceTakesTheGasTemperatureOfTheStepsEnd)
{
    NewJob3D();
    SetGridCoordinates3D(Spaced(1, 2), Spaced(1, 2), Spaced(1, 2));
    SetCategory3D(1, 1.0, 1000, 1000, -5);
    SetRampFace(0, 1); // °C = minutes
    SetTimes({2.5, 5, 10}, 4);
    Run();
    const double rowTime[] = {2.5, 5, 10};
    EXPECT_EQ(Result3D(0, 2, 2, 1), -5.0);
    for (int r = 1; r <= 3; ++r)
        for (int I = 1; I <= 3; ++I)
            for (int J = 1; J <= 3; ++J)
                EXPECT_NEAR(Result3D(r, I, J, 1), rowTime[r - 1], 1e-9) << "row " << r << " node " << I << J;
}

// Nodes on several faces: the prescribed ones decide, and between prescribed
// faces the node takes the mean of their values; every method alike.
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
    SetTimes({10, 20}, 4); // 5 min steps: the rows hold the face 2 curve at 10 and 20 min
    Run();
    struct Case {
        const char* name;
        int I, J, K;
        double face2; // weight of face 2's value
        double rest;  // the constant part
    };
    // Face 2 gives 8·time [°C]; each case is (face2·8·time + rest).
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
        {"corner faces 2, 5 (virtual) and 1 (virtual)", 1, 4, 4, 1, 0},
    };
    const double time[] = {0, 10, 20}; // min
    for (int r = 1; r <= 2; ++r)
        for (const Case& c : cases)
            EXPECT_NEAR(Result3D(r, c.I, c.J, c.K), c.face2 * 8 * time[r] + c.rest, 1e-9)
                << c.name << ", row " << r;
}

// T = c·(x² + 2a·t) solves the heat equation, and every method reproduces it
// to rounding at any step (its second difference and its time slope are
// exact), the explicit one up to the largest step its stability rule allows
// (4 s, 900 steps): a column with a mirror at X = 0 and the face X = L
// prescribed to the rising c·(L² + 2a·t). A face one step behind would be
// 2ac·dt off.
TEST_P(PrescribedFaces3D, ParabolicFieldUnderARisingFaceIsExactAtAnyStep)
{
    const double lambda = 50, rho = 1000, heat = 1000, a = lambda / (rho * heat), c = 1000, L = 0.2;
    const std::vector<double> x = Spaced(L, 10);
    const double slope = 2 * a * c * 60; // °C per minute
    const std::vector<int> stepCounts =
        GetParam().method == 5 ? std::vector<int>{901, 1200} : std::vector<int>{1, 3, 40};
    for (const int steps : stepCounts) {
        NewJob3D();
        SetGridCoordinates3D(x, {0, 1}, {0, 1});
        for (int I = 1; I <= 11; ++I) {
            SetCategory3D(I, lambda, rho, heat, c * x[size_t(I - 1)] * x[size_t(I - 1)]);
            for (int J = 1; J <= 2; ++J)
                for (int K = 1; K <= 2; ++K)
                    SetNodeCategory3D(I, J, K, I);
        }
        SetRampFace(3, slope, c * L * L);
        SetTimes({30, 60}, steps);
        Run();
        for (int row = 1; row <= 2; ++row) {
            // The row holds the end of the first step that reaches its output time.
            const double dt = 3600.0 / steps, t = std::ceil(1800.0 * row / dt - 1e-9) * dt;
            for (int I = 1; I <= 11; ++I) {
                const double xi = x[size_t(I - 1)];
                EXPECT_NEAR(Result3D(row, I, 2, 1), c * (xi * xi + 2 * a * t), 1e-9)
                    << steps << " steps, row " << row << ", x " << xi;
            }
        }
    }
}

// One step of an hour of ISO fire on three prescribed faces: the faces stand
// at the fire's temperature after 60 min and the block has taken up heat,
// within some tens of percent of what fine steps give (a face one step behind
// would leave the whole block at 20 °C).
TEST_P(PrescribedImplicit3D, OneStepOfFireHeatsTheBlock)
{
    const auto run = [this](int steps) {
        NewJob3D();
        SetGridCoordinates3D(Spaced(0.2, 10), Spaced(0.2, 10), Spaced(0.2, 10));
        SetCategory3D(1, 1.6, 2300, 900, 20);
        for (int f : {0, 2, 4}) {
            SetPrescribedFace(f, 20);
            BoundaryConditions[size_t(f)].TEMPVERLOOP = CurveIso;
            BoundaryConditions[size_t(f)].IsoQDUUR = 240;
        }
        SetTimes({60}, steps);
        Run();
        double sum = 0;
        for (int I = 2; I <= 11; ++I)
            for (int J = 2; J <= 11; ++J)
                for (int K = 2; K <= 11; ++K)
                    sum += Result3D(1, I, J, K);
        return sum / 1000; // the mean of the nodes off the fire faces
    };
    const double fine = run(240);
    const double coarse = run(1);
    const double iso60 = 20 + 345 * std::log10(8 * 60 + 1);
    for (const auto& [I, J, K] : {std::array{1, 6, 6}, {6, 1, 6}, {6, 6, 1}, {1, 1, 1}, {1, 11, 11}})
        EXPECT_NEAR(Result3D(1, I, J, K), iso60, 1e-6) << I << J << K;
    std::printf("mean of the inner nodes: %.2f °C in 1 step, %.2f °C in 240\n", coarse, fine);
    EXPECT_GT(fine, 100.0);
    EXPECT_NEAR(coarse - 20, fine - 20, 0.4 * (fine - 20));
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
// solution. The face holds the curve at the end of every step, and the error
// falls with the square of the step until the grid's own error remains.
TEST_P(PrescribedImplicit3D, RisingSurfaceFollowsTheHalfSpaceSolutionToSecondOrder)
{
    const double lambda = 1.0, rho = 1000, c = 1000, a = lambda / (rho * c), r = 0.1;
    const std::vector<double> x = Spaced(0.3, 300);
    double previous = 0;
    for (const int steps : {4, 8, 16}) {
        NewJob3D();
        SetGridCoordinates3D(x, {0, 1}, {0, 1});
        SetCategory3D(1, lambda, rho, c, 0);
        SetRampFace(2, r * 60);
        SetTimes({30, 60}, steps);
        Run();
        double error = 0;
        for (int row = 1; row <= 2; ++row) {
            const double t = 1800.0 * row;
            EXPECT_NEAR(Result3D(row, 1, 2, 2), r * t, 1e-9);
            for (int I = 2; I <= 301; ++I)
                error = std::max(error, std::fabs(Result3D(row, I, 1, 1) - RampSolution(r, a, x[size_t(I - 1)], t)));
        }
        std::printf("%d steps: largest error %.4f K\n", steps, error);
        if (previous > 0) {
            EXPECT_LT(error, 0.3 * previous) << steps << " steps";
        }
        previous = error;
    }
}

const auto kMethodName = [](const auto& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Methods, PrescribedFaces3D, ::testing::ValuesIn(kPrescribedMethods), kMethodName);
INSTANTIATE_TEST_SUITE_P(Methods, PrescribedImplicit3D, ::testing::ValuesIn(kImplicitMethods), kMethodName);

} // namespace
