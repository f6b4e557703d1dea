/*
 * Turns the model's raster coordinates into the per-axis spacings the schemes use, and numbers the
 * nodes. BuildSolverGrid3D checks the coordinate arrays against NX, NY and NZ, sets the counts and
 * strides, then builds each axis along its first grid line. NumberNodes3D fills Adres in the same
 * order as TSolverGrid3D::Node, with X outermost and Z fastest.
 */
#include "solver3d/SolverGrid3D.h"

#include <cmath>

namespace {

// Coordinates of one axis, read along the first grid line of that axis.
template <class TGet> bool BuildAxis(int count, TGet coordinate, TAxis3D& axis)
{
    if (count < 2)
        return false;
    axis.Count = count;
    axis.Coord.assign(size_t(count) + 1, 0.0);
    for (int i = 1; i <= count; ++i)
        axis.Coord[size_t(i)] = coordinate(i - 1);
    for (int i = 1; i < count; ++i) {
        const double h = axis.Coord[size_t(i) + 1] - axis.Coord[size_t(i)];
        // A NaN spacing also fails the h > 0 test, so any spacing that is not rising or not finite
        // refuses the grid.
        if (!(h > 0) || !std::isfinite(h))
            return false;
    }
    axis.HMinus.assign(size_t(count) + 1, 0.0);
    axis.HPlus.assign(size_t(count) + 1, 0.0);
    axis.Width.assign(size_t(count) + 1, 0.0);
    for (int i = 1; i <= count; ++i) {
        const size_t s = size_t(i);
        const double below = i > 1 ? axis.Coord[s] - axis.Coord[s - 1] : 0.0;
        const double above = i < count ? axis.Coord[s + 1] - axis.Coord[s] : 0.0;
        // At an end the missing neighbour takes the spacing of the existing one. Coordinates 0,
        // 0.1, 0.3 give node 1 spacings 0.1/0.1 and width 0.05, node 2 width 0.15, and node 3
        // spacings 0.2/0.2 and width 0.1.
        axis.HMinus[s] = i > 1 ? below : above;
        axis.HPlus[s] = i < count ? above : below;
        axis.Width[s] = 0.5 * (below + above);
    }
    return true;
}

} // namespace

bool BuildSolverGrid3D(const TData3D& model, TSolverGrid3D& grid)
{
    const auto& rc = model.RasterCoordinaten;
    const int nx = model.NX, ny = model.NY, nz = model.NZ;
    if (nx < 2 || ny < 2 || nz < 2 || rc.size() < size_t(nx))
        return false;
    for (const auto& plane : rc) {
        if (plane.size() < size_t(ny))
            return false;
        for (const auto& line : plane)
            if (line.size() < size_t(nz))
                return false;
    }
    grid.NX = nx;
    grid.NY = ny;
    grid.NZ = nz;
    // With NY 3 and NZ 4 the strides are {12, 4, 1}.
    grid.Stride = {std::int64_t(ny) * nz, nz, 1};
    grid.NodeCount = std::int64_t(nx) * ny * nz;
    // The && stops at the first axis that fails, leaving the later axes unbuilt, although
    // NX..NodeCount are already written.
    return BuildAxis(
               nx, [&](int i) { return rc[size_t(i)][0][0].x; }, grid.Axis[0]) &&
           BuildAxis(
               ny, [&](int j) { return rc[0][size_t(j)][0].y; }, grid.Axis[1]) &&
           BuildAxis(
               nz, [&](int k) { return rc[0][0][size_t(k)].z; }, grid.Axis[2]);
}

void NumberNodes3D(TData3D& model)
{
    const int nx = model.NX, ny = model.NY, nz = model.NZ;
    model.Adres.assign(size_t(nx) + 1, std::vector<std::vector<std::uint32_t>>(
                                           size_t(ny) + 1, std::vector<std::uint32_t>(size_t(nz) + 1, 0)));
    std::uint32_t n = 0;
    // The counter follows the loop order, so Adres[i][j][k] equals TSolverGrid3D::Node(i, j, k).
    for (int i = 1; i <= nx; ++i)
        for (int j = 1; j <= ny; ++j)
            for (int k = 1; k <= nz; ++k)
                model.Adres[size_t(i)][size_t(j)][size_t(k)] = ++n;
}
