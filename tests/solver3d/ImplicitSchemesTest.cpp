// Methods 1 (three passes) and 2 (locally one-dimensional sweeps) against
// exact solutions, fields at rest, line independence and each other.

#include "Job3D.h"
#include "solver3d/FaceLoad3D.h"
#include "solver3d/ParallelFor3D.h"
#include "solver3d/Solver3D.h"
#include "solver3d/SolverGrid3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

struct MethodCase {
    const char* name;
    int method;
};
const MethodCase kMethods[] = {{"three_pass", 1}, {"lod", 2}};
std::string MethodName(const ::testing::TestParamInfo<MethodCase>& info)
{
    return info.param.name;
}

class Implicit3D : public ::testing::TestWithParam<MethodCase> {
protected:
    void Run()
    {
        Method3D = GetParam().method;
        Calculate3D(Model3D.TN3D);
        ASSERT_FALSE(StopRequested);
        ASSERT_TRUE(ResultsUpToDate);
    }
    // Largest |T − value| over every node of every row.
    static double MaxDeviation(double value)
    {
        double d = 0;
        for (const auto& row : Model3D.TN3D)
            for (size_t n = 1; n < row.size(); ++n)
                d = std::max(d, std::fabs(row[n] - value));
        return d;
    }
};

// Two materials, a graded grid and temperature-dependent conductivity.
void TwoMaterialBody(double start)
{
    SetGridCoordinates3D({0, 0.02, 0.05, 0.1, 0.2}, {0, 0.05, 0.06, 0.2}, {0, 0.01, 0.03, 0.07, 0.15});
    SetCategory3D(1, 1.7, 2300, 900, start);
    SetCategory3D(2, 45, 7850, 450, start);
    Model3D.Labda[1] = {{0, 0}, {0, 2.0}, {1000, 0.8}};
    Model3D.LabdaN[1] = 2;
    for (int I = 1; I <= 5; ++I)
        for (int J = 1; J <= 4; ++J)
            for (int K = 1; K <= 5; ++K)
                SetNodeCategory3D(I, J, K, (I + J + K) % 2 ? 2 : 1);
}

TEST_P(Implicit3D, UniformFieldWithVirtualFacesStays)
{
    NewJob3D();
    TwoMaterialBody(37.25);
    SetTimes({10, 20}, 40);
    Run();
    EXPECT_LE(MaxDeviation(37.25), 1e-12);
}

// Body and gas at 20 °C, every face convective with radiation, 600 s steps.
TEST_P(Implicit3D, BodyAndGasAtTheSameTemperatureStay)
{
    NewJob3D();
    TwoMaterialBody(20);
    for (int f = 0; f < 6; ++f)
        SetGasFace(f, 20, 8 + f, f % 2 == 0, 0.7);
    SetTimes({50 * 60, 100 * 60}, 600);
    Run();
    EXPECT_LE(MaxDeviation(20), 1e-9);
}

// Two materials at a uniform 20 °C, every face adiabatic, 10 h.
TEST_P(Implicit3D, TwoMaterialsAtRestStayWithAdiabaticFaces)
{
    NewJob3D();
    TwoMaterialBody(20);
    SetTimes({600}, 60);
    Run();
    EXPECT_LE(MaxDeviation(20), 1e-9);
}

// A column along X heated at X = 0: the slab series solution (a slab of twice
// the length heated on both faces).
TEST_P(Implicit3D, ColumnEqualsSeriesSolution)
{
    const double L = 0.1, lambda = 1.0, rho = 1000, c = 1000, alpha = 50, Tg = 100, T0 = 0;
    const std::vector<double> minutes = {1000.0 / 60, 3000.0 / 60, 6000.0 / 60};
    NewJob3D();
    SetGridCoordinates3D(Spaced(L, 20), {0, 0.01}, {0, 0.01});
    SetCategory3D(1, lambda, rho, c, T0);
    SetGasFace(2, Tg, alpha);
    SetTimes(minutes, 600); // 10 s: a Fourier number of 0.4 per step
    Run();
    for (int r = 1; r <= 3; ++r) {
        const double fourier = lambda / (rho * c) * minutes[size_t(r - 1)] * 60 / (L * L);
        for (int I = 1; I <= 21; ++I) {
            const double x = L * (I - 1) / 20;
            const double exact = Tg + (T0 - Tg) * SlabRatio(alpha * L / lambda, (L - x) / L, fourier);
            // Space and time errors of about 0.03 K of the 100 K rise.
            EXPECT_NEAR(Result3D(r, I, 1, 1), exact, 0.1) << "x " << x << " row " << r;
            EXPECT_NEAR(Result3D(r, I, 2, 2), Result3D(r, I, 1, 1), 1e-12); // rounding of the solve
        }
    }
}

// A cube heated on all six faces: the product of three slab solutions.
TEST_P(Implicit3D, CubeEqualsProductOfSlabSolutions)
{
    const double a = 0.05, lambda = 1.0, rhoc = 1e6, alpha = 20, Tg = 100, T0 = 0;
    NewJob3D();
    const std::vector<double> x = Spaced(2 * a, 20);
    SetGridCoordinates3D(x, x, x);
    SetCategory3D(1, lambda, 1000, rhoc / 1000, T0);
    for (int f = 0; f < 6; ++f)
        SetGasFace(f, Tg, alpha);
    SetTimes({10, 25}, 300); // 5 s: Fourier 0.2 per step and axis
    SetSolverThreads3D(3);
    Run();
    SetSolverThreads3D(0);
    const double biot = alpha * a / lambda;
    const int points[][3] = {{1, 1, 1}, {1, 1, 11}, {1, 11, 11}, {11, 11, 11}, {21, 21, 21}, {21, 11, 1}};
    for (int r = 1; r <= 2; ++r) {
        const double fourier = lambda / rhoc * (r == 1 ? 600 : 1500) / (a * a);
        for (const auto& p : points) {
            double ratio = 1;
            for (int idx : p)
                ratio *= SlabRatio(biot, std::fabs(x[size_t(idx - 1)] - a) / a, fourier);
            EXPECT_NEAR(Result3D(r, p[0], p[1], p[2]), Tg + (T0 - Tg) * ratio, 0.05)
                << p[0] << "," << p[1] << "," << p[2] << " row " << r;
        }
    }
}

// Heat along X only: with a uniform material every X line of the body, on a
// graded grid in Y and Z, carries the same temperatures (to rounding).
TEST_P(Implicit3D, HeatAlongXNeverLeaksAlongYOrZ)
{
    NewJob3D();
    SetGridCoordinates3D(Spaced(0.2, 9), {0, 0.01, 0.05, 0.06}, {0, 0.02, 0.025, 0.1, 0.3});
    SetCategory3D(1, 1.5, 2000, 1000, 20);
    SetGasFace(2, 800, 25, true, 0.8);
    SetTimes({30, 60}, 40);
    Run();
    for (int r = 1; r <= 2; ++r)
        for (int I = 1; I <= 10; ++I)
            for (int J = 1; J <= 4; ++J)
                for (int K = 1; K <= 5; ++K)
                    ASSERT_NEAR(Result3D(r, I, J, K), Result3D(r, I, 1, 1), 1e-11)
                        << I << "," << J << "," << K;
    EXPECT_GT(Result3D(2, 1, 1, 1), 300.0);
}

// Steady conduction between prescribed faces across a change of spacing or of
// material: the piecewise-linear profile, kinked midway between the last node
// of the first part and the first of the second.
TEST_P(Implicit3D, SteadyProfilesAreExact)
{
    struct Case {
        bool graded;
        double lambdaB;
    };
    for (const Case t : {Case{true, 1.0}, Case{false, 4.0}, Case{true, 1.0 / 30}}) {
        std::vector<double> x;
        if (t.graded) {
            for (int i = 0; i <= 4; ++i)
                x.push_back(0.1 * i);
            for (int i = 1; i <= 12; ++i)
                x.push_back(0.4 + 0.05 * i);
        } else {
            x = Spaced(1.0, 20);
        }
        NewJob3D();
        SetGridCoordinates3D(x, {0, 0.1}, {0, 0.1});
        SetCategory3D(1, 1.0, 1.0, 1.0, 50);
        SetCategory3D(2, t.lambdaB, 1.0, t.lambdaB, 50);
        double lastA = 0, firstB = 1;
        for (int I = 1; I <= int(x.size()); ++I) {
            const bool b = x[size_t(I - 1)] > 0.4 + 1e-12;
            if (!b)
                lastA = x[size_t(I - 1)];
            else
                firstB = std::min(firstB, x[size_t(I - 1)]);
            for (int J = 1; J <= 2; ++J)
                for (int K = 1; K <= 2; ++K)
                    SetNodeCategory3D(I, J, K, b ? 2 : 1);
        }
        SetPrescribedFace(2, 100);
        SetPrescribedFace(3, 0);
        SetTimes({8.0 / 60}, 800); // Fourier numbers up to 4 per step
        Run();
        const double xi = 0.5 * (lastA + firstB);
        const double q = 100 / (xi / 1.0 + (1 - xi) / t.lambdaB);
        for (int I = 1; I <= int(x.size()); ++I) {
            const double X = x[size_t(I - 1)];
            const double exact = X <= xi ? 100 - q * X : q * (1 - X) / t.lambdaB;
            EXPECT_NEAR(Result3D(1, I, 1, 1), exact, 1e-6) << "x " << X << " graded " << t.graded;
            EXPECT_NEAR(Result3D(1, I, 2, 2), exact, 1e-6) << "x " << X;
        }
    }
}

// Several threads solve every line with the same arithmetic as one.
TEST_P(Implicit3D, ThreadsGiveBitIdenticalResults)
{
    auto run = [](int threads) { return RunMixedModel3D(GetParam().method, 60, threads); };
    const TPlotTempArray one = run(1);
    for (int threads : {2, 5}) {
        const TPlotTempArray many = run(threads);
        ASSERT_EQ(many.size(), one.size());
        for (size_t r = 0; r < one.size(); ++r)
            EXPECT_EQ(std::memcmp(many[r].data(), one[r].data(), one[r].size() * sizeof(double)), 0)
                << threads;
    }
    EXPECT_GT(one[2][14 * 7 * 10 / 2], 20.0);
}

INSTANTIATE_TEST_SUITE_P(Methods, Implicit3D, ::testing::ValuesIn(kMethods), MethodName);

} // namespace
