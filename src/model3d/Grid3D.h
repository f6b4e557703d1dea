#pragma once
// The computational grid of the three-dimensional model: node coordinates from
// the grid blocks of each axis, node numbers and the transition nodes of the
// Douglas-Gunn scheme. Works on Model3D; plain C++ apart from the message of a
// failed generation.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

// Node number of the 1-based grid indices (i along X, j along Y, k along Z):
// X outermost, Z fastest, 1 to nx·ny·nz.
inline constexpr std::uint32_t GridNodeNumber3D(int i, int j, int k, int ny, int nz)
{
    return std::uint32_t((std::int64_t(i) - 1) * ny * nz + (std::int64_t(j) - 1) * nz + k);
}

// True when two places along an axis [m] differ by no more than the rounding
// of a sum of grid steps (a billionth of the larger, at least a picometre): a
// place typed as a node's coordinate, or a body's length, stands on that node.
inline bool SamePlace3D(double A, double B)
{
    return std::fabs(A - B) <= 1e-9 * std::max({std::fabs(A), std::fabs(B), 1e-3});
}

// The coordinates of the nodes along one axis from its block lengths [m] and
// intervals: a running sum starting at 0; the node on the border between two
// blocks belongs to the earlier block. Empty when a block is not usable (no
// blocks, intervals < 1, a length that is not a positive finite number).
// `lastStep` receives the step of the last block.
std::vector<double> AxisCoordinates3D(const std::vector<double>& lengths,
                                      const std::vector<int>& intervals, int blocks,
                                      double* lastStep = nullptr);

// True when the blocks of all three axes are usable, NX, NY and NZ equal one
// more than the sum of the intervals of their axis, and the grid stays within
// MaxGridNodes3D nodes. Shows nothing.
bool GridBlocksValid3D();

// Computes the coordinates of every node into RasterCoordinaten (sized
// [NX][NY][NZ] here when it is not), sizes CategorieNummer to NX·NY·NZ + 1 and,
// with method 1, the transition flags. `Category` >= 0 is given to every node;
// -1 keeps the categories the nodes have and gives nodes that are new the base
// category (ValidBaseCategory3D). On success the grid is announced as ready to
// show. Unusable blocks (GridBlocksValid3D) show text 1007 with the reason
// (the first axis, block or count at fault), set `Failed` and leave the model
// as it was; memory that runs out shows the same text.
void GenerateGrid3D(int Category, bool& Failed);

// With method 1: numbers every node in Adres [NX+1][NY+1][NZ+1] and flags the
// transition nodes along X, Y and Z. Does nothing with other methods.
void NumberGridNodes();

// Called after every successful grid generation (the main window sets its
// "grid ready to show" flag). Returns the previous notifier.
std::function<void()> SetGridReadyNotifier(std::function<void()> notifier);

// The category every node gets where it has none that is valid: the base
// category when it lies in 1..NCategorien, else 1.
int ValidBaseCategory3D();

// The first node number whose category lies outside 1..NCategorien, 0 when
// every node has a valid category (or there are no nodes).
std::uint32_t FirstInvalidNodeCategory3D();
// Gives every node with a category outside 1..NCategorien the base category;
// returns how many nodes were changed.
std::size_t RepairNodeCategories3D();
