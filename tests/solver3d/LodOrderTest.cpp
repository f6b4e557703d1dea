// Method 2 is second order in the time step for every layout of face loads:
// prescribed faces on one axis, on two and on three axes, an edge between
// faces of different values, heat transfer on part of a face (beside a
// virtual, an air or a fixed rest) and heat transfer with prescribed faces on
// several axes. The reference is method 1, second order itself, with steps
// eight times finer than the finest of method 2 on the same grid.

#include "Job3D.h"
#include "solver3d/Solver3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

void IsoPrescribed(int face)
{
    SetPrescribedFace(face, 20);
    BoundaryConditions[size_t(face)].TEMPVERLOOP = CurveIso;
    BoundaryConditions[size_t(face)].IsoQDUUR = 240;
}

// The ISO fire through heat transfer (α 25) and radiation (ε 0.7).
void IsoTransfer(int face)
{
    SetGasFace(face, 20, 25, true, 0.7);
    BoundaryConditions[size_t(face)].TEMPVERLOOP = CurveIso;
    BoundaryConditions[size_t(face)].IsoQDUUR = 240;
}

// The ISO fire through heat transfer on the middle of `face` (a quarter of the
// face's area); the rest of the face is virtual (code 2), air (0) or a fixed
// temperature (1), both at 20 °C.
void IsoOnPolygon(int face, int rest)
{
    IsoTransfer(face);
    const double a[5] = {0, 0.25, 0.25, 0.75, 0.75}, b[5] = {0, 0.25, 0.75, 0.75, 0.25};
    for (int p = 1; p <= 4; ++p) {
        Model3D.α[size_t(p)][size_t(face)] = a[p];
        Model3D.β[size_t(p)][size_t(face)] = b[p];
    }
    Model3D.RestVanDeRand[size_t(face)] = std::uint8_t(rest);
    Model3D.TempLucht[size_t(face)] = Model3D.TempVast[size_t(face)] = 20;
}

struct FaceLayout {
    const char* name;
    void (*loads)(); // the loaded faces; the others stay virtual
};

const FaceLayout kLayouts[] = {
    {"z_only", [] { IsoPrescribed(0); }},
    {"x_and_y", [] { IsoPrescribed(2), IsoPrescribed(4); }},
    {"x_y_and_z", [] { IsoPrescribed(2), IsoPrescribed(4), IsoPrescribed(0); }},
    {"fire_beside_cold_face", [] { IsoPrescribed(2), SetPrescribedFace(4, 20); }},
    {"transfer_on_polygon_rest_virtual", [] { IsoOnPolygon(0, 2); }},
    {"transfer_on_polygon_rest_air", [] { IsoOnPolygon(0, 0); }},
    {"transfer_on_x_polygon_rest_fixed", [] { IsoOnPolygon(2, 1); }},
    {"transfer_prescribed_and_air_on_three_axes",
     [] { IsoTransfer(0), IsoPrescribed(2), SetGasFace(4, 20, 4); }},
};

// A 0.2 m concrete cube (constant properties), 6 nodes per axis, the
// layout's loads; 2 h in `steps` steps. The field at the end.
std::vector<double> FiredCube(const FaceLayout& layout, int method, int steps)
{
    NewJob3D();
    Method3D = method;
    SetGridCoordinates3D(Spaced(0.2, 5), Spaced(0.2, 5), Spaced(0.2, 5));
    SetCategory3D(1, 1.6, 2300, 900, 20);
    layout.loads();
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
            // Second order: towards a quarter (0.25 to 0.30 here); first order
            // gives a half.
            EXPECT_LT(error, 0.35 * previous) << layout.name << ", " << steps << " steps";
        }
        previous = error;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, LodOrder3D, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
