// Method 2 is second order in the time step for every layout of prescribed
// faces: on one axis (the last swept), on two and on three axes, and with an
// edge between faces of different values. The reference is method 1, second
// order itself, with steps eight times finer than the finest of method 2 on
// the same grid.

#include "Job3D.h"
#include "solver3d/Solver3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct FaceLayout {
    const char* name;
    std::vector<int> isoFaces; // faces prescribed to the ISO fire
    int coldFace;              // a face prescribed to 20 °C, or -1
};

// A 0.2 m concrete cube, 6 nodes per axis, the layout's prescribed faces, the
// other faces virtual; 2 h in `steps` steps. The field at the end.
std::vector<double> FiredCube(const FaceLayout& layout, int method, int steps)
{
    NewJob3D();
    Method3D = method;
    SetGridCoordinates3D(Spaced(0.2, 5), Spaced(0.2, 5), Spaced(0.2, 5));
    SetCategory3D(1, 1.6, 2300, 900, 20);
    for (const int f : layout.isoFaces) {
        SetPrescribedFace(f, 20);
        BoundaryConditions[size_t(f)].TEMPVERLOOP = CurveIso;
        BoundaryConditions[size_t(f)].IsoQDUUR = 240;
    }
    if (layout.coldFace >= 0)
        SetPrescribedFace(layout.coldFace, 20);
    SetTimes({120}, steps);
    Calculate3D(Model3D.TN3D);
    EXPECT_FALSE(StopRequested) << layout.name << ", method " << method << ", " << steps << " steps";
    return Model3D.TN3D.at(1);
}

double LargestDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    double d = 0;
    for (size_t n = 1; n < a.size(); ++n)
        d = std::max(d, std::fabs(a[n] - b[n]));
    return d;
}

class LodOrder3D : public ::testing::TestWithParam<FaceLayout> {};

TEST_P(LodOrder3D, ErrorFallsWithTheSquareOfTheStep)
{
    const FaceLayout& layout = GetParam();
    const std::vector<double> reference = FiredCube(layout, 1, 4096);
    double previous = 0;
    for (const int steps : {128, 256, 512}) {
        const double error = LargestDifference(FiredCube(layout, 2, steps), reference);
        std::printf("%s: %d steps, largest error %.4f K\n", layout.name, steps, error);
        if (previous > 0) {
            // Second order: towards a quarter (0.30 and 0.28 here); first order
            // gives a half.
            EXPECT_LT(error, 0.35 * previous) << layout.name << ", " << steps << " steps";
        }
        previous = error;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, LodOrder3D,
                         ::testing::Values(FaceLayout{"z_only", {0}, -1}, FaceLayout{"x_and_y", {2, 4}, -1},
                                           FaceLayout{"x_y_and_z", {2, 4, 0}, -1},
                                           FaceLayout{"fire_beside_cold_face", {2}, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
