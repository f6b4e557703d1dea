// The explicit scheme against exact solutions: a field at rest, a column and a
// cube heated through their faces (series solutions), and steady conduction
// across changes of step and of material.

#include "Job3D.h"
#include "MessageRecorder.h"
#include "solver1d/Solver1D.h"
#include "solver3d/ParallelFor3D.h"
#include "solver3d/Solver3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

TEST(Explicit3D, UniformFieldWithVirtualFacesStaysExactly)
{
    NewJob3D();
    SetGridCoordinates3D(Spaced(0.3, 4), {0, 0.05, 0.2}, Spaced(0.1, 5));
    SetCategory3D(1, 1.7, 2300, 900, 37.25);
    SetTimes({10, 20}, 40);
    MessageRecorder messages;
    Calculate3D(Model3D.TN3D);
    ASSERT_FALSE(StopRequested);
    EXPECT_TRUE(ResultsUpToDate);
    EXPECT_EQ(messages.Count(), 0);
    EXPECT_EQ(Calculation3DStepsDone(), 40);
    ASSERT_EQ(Model3D.TN3D.size(), 3u);
    for (int r = 0; r <= 2; ++r)
        for (int n = 1; n <= 5 * 3 * 6; ++n)
            ASSERT_EQ(Model3D.TN3D[size_t(r)][size_t(n)], 37.25) << "row " << r << " node " << n;
}

// A column along X: heat transfer at X = 0, every other face virtual; the
// exact solution is that of a slab of twice the length heated on both faces.
TEST(Explicit3D, ColumnEqualsSeriesSolutionAndOneDimensionalSolver)
{
    const double L = 0.1, lambda = 1.0, rho = 1000, c = 1000, alpha = 50, Tg = 100, T0 = 0;
    const std::vector<double> minutes = {1000.0 / 60, 3000.0 / 60, 6000.0 / 60};
    NewJob3D();
    SetGridCoordinates3D(Spaced(L, 20), {0, 0.01}, {0, 0.01});
    SetCategory3D(1, lambda, rho, c, T0);
    SetGasFace(2, Tg, alpha);
    SetTimes(minutes, 3000);
    Calculate3D(Model3D.TN3D);
    ASSERT_FALSE(StopRequested);

    std::vector<std::vector<double>> column(4, std::vector<double>(21));
    for (int r = 1; r <= 3; ++r) {
        const double fourier = lambda / (rho * c) * minutes[size_t(r - 1)] * 60 / (L * L);
        for (int I = 1; I <= 21; ++I) {
            const double x = L * (I - 1) / 20;
            const double exact = Tg + (T0 - Tg) * SlabRatio(alpha * L / lambda, (L - x) / L, fourier);
            // Discretisation error of h = L/20 and a Fourier number of 0.08 per
            // step: about 0.03 K of the 100 K rise (0.1 K allowed).
            EXPECT_NEAR(Result3D(r, I, 1, 1), exact, 0.1) << "x " << x << " row " << r;
            EXPECT_EQ(Result3D(r, I, 2, 2), Result3D(r, I, 1, 1));
            column[size_t(r)][size_t(I - 1)] = Result3D(r, I, 1, 1);
        }
    }

    // The same slab in the one-dimensional solver (its own grid and step; the
    // two differ by about 0.025 K).
    Mode3D = false;
    InitializeJobData();
    SelectScheme(TScheme::Implicit);
    SetLayers({{L, lambda, rho, c, T0}});
    SetConstantGas(0, Tg, alpha);
    SetAdiabatic(1);
    SetTimes(minutes, 6000);
    Calculate1D();
    ASSERT_FALSE(StopRequested);
    for (int r = 1; r <= 3; ++r)
        for (int I = 1; I <= 21; I += 4)
            EXPECT_NEAR(column[size_t(r)][size_t(I - 1)], TemperatureAt(r, L * (I - 1) / 20), 0.1)
                << "node " << I;
}

// A cube heated on all six faces: the product of three slab solutions.
TEST(Explicit3D, CubeEqualsProductOfSlabSolutions)
{
    const double a = 0.05, lambda = 1.0, rhoc = 1e6, alpha = 20, Tg = 100, T0 = 0;
    NewJob3D();
    const std::vector<double> x = Spaced(2 * a, 20);
    SetGridCoordinates3D(x, x, x);
    SetCategory3D(1, lambda, 1000, rhoc / 1000, T0);
    for (int f = 0; f < 6; ++f)
        SetGasFace(f, Tg, alpha);
    SetTimes({10, 25}, 1500);
    SetSolverThreads3D(3);
    Calculate3D(Model3D.TN3D);
    SetSolverThreads3D(0);
    ASSERT_FALSE(StopRequested);

    const double biot = alpha * a / lambda;
    struct Point {
        const char* name;
        int I, J, K;
    };
    const Point points[] = {{"corner", 1, 1, 1},
                            {"edge", 1, 1, 11},
                            {"face", 1, 11, 11},
                            {"centre", 11, 11, 11},
                            {"corner opposite", 21, 21, 21},
                            {"edge Y", 21, 11, 1}};
    for (int r = 1; r <= 2; ++r) {
        const double fourier = lambda / rhoc * (r == 1 ? 600 : 1500) / (a * a);
        for (const Point& p : points) {
            double ratio = 1;
            for (int idx : {p.I, p.J, p.K})
                ratio *= SlabRatio(biot, std::fabs(x[size_t(idx - 1)] - a) / a, fourier);
            const double exact = Tg + (T0 - Tg) * ratio;
            // h = a/10, Fourier 0.04 per step and axis: about 0.015 K of the
            // 100 K rise (0.05 K allowed); an unloaded rim is off by kelvins.
            EXPECT_NEAR(Result3D(r, p.I, p.J, p.K), exact, 0.05) << p.name << " row " << r;
        }
    }
}

struct SteadyCase {
    const char* name;
    bool graded;    // two blocks: 0..0.4 in steps of 0.1, then 0.4..1 in steps of 0.05
    double lambdaB; // conductivity of the nodes beyond x = 0.4 (λ = 1 before)
};

class SteadyConduction3D : public ::testing::TestWithParam<SteadyCase> {};

// Prescribed 100 °C at X = 0 and 0 °C at X = 1; the material changes midway
// between the last node at or before 0.4 and the next one, where the exact
// profile has its kink.
TEST_P(SteadyConduction3D, EqualsPiecewiseLinearProfile)
{
    const SteadyCase& t = GetParam();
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
    SetCategory3D(2, t.lambdaB, 1.0, t.lambdaB, 50); // the same diffusivity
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
    // 0.5 ms steps: the explicit scheme's stability rule allows at most
    // 0.63 ms at the nodes beside the change of material.
    SetTimes({8.0 / 60}, 16000);
    Calculate3D(Model3D.TN3D);
    ASSERT_FALSE(StopRequested);

    const double xi = 0.5 * (lastA + firstB);
    const double q = 100 / (xi / 1.0 + (1 - xi) / t.lambdaB);
    for (int I = 1; I <= int(x.size()); ++I) {
        const double X = x[size_t(I - 1)];
        const double exact = X <= xi ? 100 - q * X : q * (1 - X) / t.lambdaB;
        EXPECT_NEAR(Result3D(1, I, 1, 1), exact, 1e-6) << "x " << X;
        EXPECT_NEAR(Result3D(1, I, 2, 2), exact, 1e-6) << "x " << X;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SteadyConduction3D,
                         ::testing::Values(SteadyCase{"two_steps", true, 1.0},
                                           SteadyCase{"two_materials", false, 4.0},
                                           SteadyCase{"ratio_30", false, 30.0},
                                           SteadyCase{"ratio_30_two_steps", true, 1.0 / 30}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// Several threads compute every node with the same arithmetic as one: a job
// with two materials, temperature-dependent tables and every kind of face
// gives bit-identical rows.
TEST(Explicit3D, ThreadsGiveBitIdenticalResults)
{
    auto run = [](int threads) { return RunMixedModel3D(5, 600, threads); };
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

} // namespace
