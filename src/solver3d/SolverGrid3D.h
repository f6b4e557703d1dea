#pragma once
// The grid as the three-dimensional schemes see it: node numbers, the node
// coordinates per axis, the spacings on both sides of every node and the width
// of the node's cell. Built once per run from Model3D.

#include "app/CalidrexDecla.h"

#include <array>
#include <cstdint>
#include <vector>

// Axes: 0 X (index I), 1 Y (J), 2 Z (K).
struct TAxis3D {
    int Count = 0;              // nodes along the axis (at least 2)
    std::vector<double> Coord;  // [1..Count] m
    std::vector<double> HMinus; // [1..Count] distance to the node below; at index 1 the one above
    std::vector<double> HPlus;  // [1..Count] distance to the node above; at index Count the one below
    std::vector<double> Width;  // [1..Count] cell width: (h- + h+)/2 inside, h/2 at both ends
};

// Place of a node along one axis.
enum class TAxisPlace : std::uint8_t { Interior, Low, High };

struct TSolverGrid3D {
    std::array<TAxis3D, 3> Axis;
    int NX = 0, NY = 0, NZ = 0;
    std::int64_t NodeCount = 0;
    std::array<std::int64_t, 3> Stride{}; // node-number step along X, Y, Z

    // Node number of the 1-based indices: X outermost, Z fastest.
    std::int64_t Node(int I, int J, int K) const
    {
        return (std::int64_t(I) - 1) * Stride[0] + (std::int64_t(J) - 1) * Stride[1] + K;
    }
    TAxisPlace Place(int axis, int index) const
    {
        return index == 1                          ? TAxisPlace::Low
               : index == Axis[size_t(axis)].Count ? TAxisPlace::High
                                                   : TAxisPlace::Interior;
    }
};

// Builds the grid from NX, NY, NZ and RasterCoordinaten (node (I, J, K) at
// [I-1][J-1][K-1]). False when an axis has fewer than two nodes, the
// coordinates are not sized to the counts, or two grid lines of an axis do not
// rise strictly.
bool BuildSolverGrid3D(const TData3D& model, TSolverGrid3D& grid);

// Numbers every node in Adres [NX+1][NY+1][NZ+1] (entries with an index 0 stay 0).
void NumberNodes3D(TData3D& model);
