// A timed fire in every method: a concrete column under a 30-minute block
// fire. The result must approach the fine-step answer as the step shrinks,
// and the same fire entered as a table must give the same result.

#include "Job3D.h"
#include "solver3d/Solver3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

constexpr double kDepth = 0.2;   // m
constexpr int kCells = 10;       // intervals along the depth
constexpr double kFire = 1000;   // °C
constexpr double kDuration = 30; // min
constexpr double kEnd = 60;      // min, the output time

// The column, 0.2 m deep along X: fire on the face X = 0 (heat transfer
// only), every other face virtual.
void ColumnUnderFire(bool asTable)
{
    NewJob3D();
    SetGridCoordinates3D(Spaced(kDepth, kCells), {0, 0.1}, {0, 0.1});
    SetCategory3D(1, 1.5, 2300, 1000, 20);
    SetGasFace(2, kFire, 25);
    TTempRandvoorwaarden& bc = BoundaryConditions[2];
    bc.TEMPTNUL = 20;
    if (asTable) {
        bc.TEMPVERLOOP = CurveTable;
        auto& tab = bc.WillekeurigTempVerloop;
        const double x[] = {0, kDuration, kDuration, kEnd}, y[] = {kFire, kFire, 20, 20};
        tab.NPUNTENL = 4;
        for (int p = 1; p <= 4; ++p) {
            tab.XBRANDL[size_t(p)] = x[p - 1];
            tab.YBRANDL[size_t(p)] = y[p - 1];
        }
    } else {
        bc.TEMPVERLOOP = CurveBlock;
        bc.LUCHTTEMP = kFire;
        bc.BlokvormigTempVerloop.Qduur = kDuration;
    }
}

// Mean temperature of the column at the output time, each node weighted by
// its cell (half cells at the two ends).
double MeanTemperature(int method, double stepSeconds, bool asTable)
{
    ColumnUnderFire(asTable);
    Method3D = method;
    SetTimes({kEnd}, int(std::lround(kEnd * 60 / stepSeconds)));
    Calculate3D(Model3D.TN3D);
    EXPECT_FALSE(StopRequested);
    double sum = 0, weights = 0;
    for (int I = 1; I <= kCells + 1; ++I) {
        const double w = I == 1 || I == kCells + 1 ? 0.5 : 1.0;
        sum += w * Result3D(1, I, 1, 1);
        weights += w;
    }
    return sum / weights;
}

struct FireCase {
    const char* name;
    int method;
    double steps[3];     // s, from large to small
    double fine;         // s, the reference step
    double tolerance[3]; // K, allowed distance to the reference per step
};

class FireCurve3D : public ::testing::TestWithParam<FireCase> {};

TEST_P(FireCurve3D, ConvergesToFineStepsAndBlockEqualsTable)
{
    const FireCase& c = GetParam();
    const double reference = MeanTemperature(c.method, c.fine, false);
    EXPECT_NEAR(MeanTemperature(c.method, c.fine, true), reference, 1e-9 * reference);
    double lastError = INFINITY;
    for (int k = 0; k < 3; ++k) {
        const double step = c.steps[k];
        const double block = MeanTemperature(c.method, step, false);
        const double table = MeanTemperature(c.method, step, true);
        const double error = std::fabs(block - reference);
        std::printf("method %d, %g s steps: block %.2f, table %.2f, fine (%g s) %.2f °C\n", c.method, step,
                    block, table, c.fine, reference);
        EXPECT_NEAR(table, block, 1e-9 * block) << step << " s";
        EXPECT_LE(error, c.tolerance[k]) << step << " s";
        EXPECT_LT(error, lastError + 1e-6) << step << " s: no closer than the larger step";
        lastError = error;
    }
}

const FireCase kFireCases[] = {
    {"three_pass", 1, {1200, 600, 300}, 5, {1, 0.2, 0.05}},
    {"lod", 2, {1200, 600, 300}, 5, {1, 0.2, 0.05}},
    {"explicit", 5, {60, 30, 15}, 1, {0.05, 0.02, 0.01}},
};

INSTANTIATE_TEST_SUITE_P(Methods, FireCurve3D, ::testing::ValuesIn(kFireCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
