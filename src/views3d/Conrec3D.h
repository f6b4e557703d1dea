#pragma once
// Contour tracing of a rectangular grid of values (the CONREC method): every
// grid cell is split into four triangles around its centre, and each level is
// traced through each triangle as a straight piece. No drawing.

#include <functional>
#include <vector>

inline constexpr int ContourLevelCount = 15;

// One piece of a contour line in plane coordinates, with the level index and
// the grid cell (i, j) it lies in.
struct TContourSegment3D {
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    int Level = 0;
    int I = 0, J = 0;
};

// Value(i, j) for i in ilb..iub, j in jlb..jub; X[i] and Y[j] the coordinates.
// Cells are visited with j from jub - 1 down to jlb, i from ilb up to iub - 1.
// A level equal to the cell minimum is not traced. Levels are in increasing
// order; cells wholly below the first or above the last are skipped.
void Conrec3D(const std::function<double(int, int)>& Value, int ilb, int iub, int jlb, int jub,
              const std::vector<double>& X, const std::vector<double>& Y, const std::vector<double>& Levels,
              const std::function<void(const TContourSegment3D&)>& Segment);

// The same for one cell of four values: D00 at (X0, Y0), D01 at (X0, Y1),
// D10 at (X1, Y0), D11 at (X1, Y1). Cheaper than the grid form for the cells
// of the picture.
void ConrecCell3D(double D00, double D01, double D10, double D11, double X0, double X1, double Y0, double Y1,
                  const std::vector<double>& Levels, int I, int J,
                  const std::function<void(const TContourSegment3D&)>& Segment);

// Level k = Min + k * |Max - Min| / 14, k = 0..14.
std::vector<double> ContourLevels3D(double Min, double Max);
