/*
 * Traces contour segments through quadrilateral cells. Each cell is split into four triangles that
 * share the cell centre, whose value is the mean of the four corners. For each level within the
 * cell's span, the signs of the three triangle vertices select a case from the Case table, and the
 * resulting segment is handed to the callback with its level index and cell. Conrec3D walks a
 * whole grid through ConrecCell3D, and ContourLevels3D gives evenly spaced levels.
 */
#include "views3d/Conrec3D.h"

#include <algorithm>
#include <cmath>

namespace {

// Case[sign of m1 + 1][sign of centre + 1][sign of m3 + 1].
constexpr int Case[3][3][3] = {
    {{0, 0, 8}, {0, 2, 5}, {7, 6, 9}},
    {{0, 3, 4}, {1, 3, 1}, {4, 3, 0}},
    {{9, 6, 7}, {5, 2, 0}, {8, 0, 0}},
};

int Sign(double h)
{
    // Zero gives 0, so a vertex exactly on the level counts as on it, not above or below.
    return h > 0 ? 1 : (h < 0 ? -1 : 0);
}

} // namespace

void ConrecCell3D(double D00, double D01, double D10, double D11, double X0, double X1, double Y0, double Y1,
                  const std::vector<double>& Levels, int I, int J,
                  const std::function<void(const TContourSegment3D&)>& Segment)
{
    const int nc = int(Levels.size());
    if (nc == 0)
        return;
    const double dmin = std::min(std::min(D00, D01), std::min(D10, D11));
    const double dmax = std::max(std::max(D00, D01), std::max(D10, D11));
    // Levels are taken as ascending; the cell is skipped when it lies wholly below the first or
    // above the last.
    if (dmax < Levels.front() || dmin > Levels.back())
        return;
    // Corners 1 (i, j), 2 (i+1, j), 3 (i+1, j+1), 4 (i, j+1); 0 the centre.
    const double xh[5] = {(X0 + X1) / 2, X0, X1, X1, X0};
    const double yh[5] = {(Y0 + Y1) / 2, Y0, Y0, Y1, Y1};
    const double d[5] = {0, D00, D10, D11, D01};
    for (int k = 0; k < nc; ++k) {
        const double level = Levels[size_t(k)];
        // dmin < level, so a level equal to the lowest corner is not traced.
        if (!(dmin < level && level <= dmax))
            continue;
        double h[5];
        int sh[5];
        for (int m = 1; m <= 4; ++m) {
            h[m] = d[m] - level;
            sh[m] = Sign(h[m]);
        }
        // The centre value is the mean of the four corner differences, not a sampled value.
        h[0] = (h[1] + h[2] + h[3] + h[4]) / 4;
        sh[0] = Sign(h[0]);
        const auto cross = [&](int p, int q, double& x, double& y) {
            // Linear zero of h along edge p-q: h_p = -1 at x 0 and h_q = 3 at x 4 give (3·0 -
            // (-1)·4)/4 = 1.
            x = (h[q] * xh[p] - h[p] * xh[q]) / (h[q] - h[p]);
            y = (h[q] * yh[p] - h[p] * yh[q]) / (h[q] - h[p]);
        };
        for (int m = 1; m <= 4; ++m) {
            // Triangle m has corner m, the centre and the next corner, wrapping from 4 to 1.
            const int m1 = m, m2 = 0, m3 = m == 4 ? 1 : m + 1;
            const int c = Case[sh[m1] + 1][sh[m2] + 1][sh[m3] + 1];
            if (c == 0)
                continue;
            TContourSegment3D s;
            s.Level = k;
            s.I = I;
            s.J = J;
            // Cases 1-3 run between two vertices lying on the level, 4-6 from a vertex on the
            // level to the crossing on the opposite edge, and 7-9 between crossings on two edges.
            switch (c) {
            case 1:
                s = {xh[m1], yh[m1], xh[m2], yh[m2], k, I, J};
                break;
            case 2:
                s = {xh[m2], yh[m2], xh[m3], yh[m3], k, I, J};
                break;
            case 3:
                s = {xh[m3], yh[m3], xh[m1], yh[m1], k, I, J};
                break;
            case 4:
                s.X1 = xh[m1];
                s.Y1 = yh[m1];
                cross(m2, m3, s.X2, s.Y2);
                break;
            case 5:
                s.X1 = xh[m2];
                s.Y1 = yh[m2];
                cross(m3, m1, s.X2, s.Y2);
                break;
            case 6:
                s.X1 = xh[m3];
                s.Y1 = yh[m3];
                cross(m1, m2, s.X2, s.Y2);
                break;
            case 7:
                cross(m1, m2, s.X1, s.Y1);
                cross(m2, m3, s.X2, s.Y2);
                break;
            case 8:
                cross(m2, m3, s.X1, s.Y1);
                cross(m3, m1, s.X2, s.Y2);
                break;
            default: // 9
                cross(m3, m1, s.X1, s.Y1);
                cross(m1, m2, s.X2, s.Y2);
                break;
            }
            Segment(s);
        }
    }
}

void Conrec3D(const std::function<double(int, int)>& Value, int ilb, int iub, int jlb, int jub,
              const std::vector<double>& X, const std::vector<double>& Y, const std::vector<double>& Levels,
              const std::function<void(const TContourSegment3D&)>& Segment)
{
    // Index ranges beyond X or Y, or negative lower bounds, draw nothing.
    if (ilb < 0 || jlb < 0 || iub >= int(X.size()) || jub >= int(Y.size()))
        return;
    // Corner values are passed in the order ConrecCell3D expects: (i, j), (i, j+1), (i+1, j),
    // (i+1, j+1).
    for (int j = jub - 1; j >= jlb; --j)
        for (int i = ilb; i <= iub - 1; ++i)
            ConrecCell3D(Value(i, j), Value(i, j + 1), Value(i + 1, j), Value(i + 1, j + 1), X[size_t(i)],
                         X[size_t(i + 1)], Y[size_t(j)], Y[size_t(j + 1)], Levels, i, j, Segment);
}

std::vector<double> ContourLevels3D(double Min, double Max)
{
    std::vector<double> levels(ContourLevelCount);
    for (int k = 0; k < ContourLevelCount; ++k)
        levels[size_t(k)] = Min + k * std::fabs(Max - Min) / (ContourLevelCount - 1);
    return levels;
}
