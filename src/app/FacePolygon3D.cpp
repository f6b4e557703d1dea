#include "app/FacePolygon3D.h"

#include <cmath>
#include <cstddef>

namespace {

// The corner of the face at fractions (a, b) as bits (1: a at 1, 2: b at 1),
// or -1 when (a, b) is no corner.
int FaceCornerBits(double a, double b)
{
    int bits = 0;
    const double v[2] = {a, b};
    for (int i = 0; i < 2; ++i) {
        if (std::fabs(v[i] - 1) <= kFaceFractionTolerance)
            bits |= 1 << i;
        else if (!(std::fabs(v[i]) <= kFaceFractionTolerance))
            return -1;
    }
    return bits;
}

} // namespace

bool PartialFace3D(const TData3D& m, int face)
{
    if (face < 0 || face >= FaceCount3D)
        return true;
    // Whole: the four corners of the face, each once, in an order that goes
    // round the face (from any corner, either way).
    int corner[4];
    int seen = 0;
    for (int p = 1; p <= 4; ++p) {
        corner[p - 1] = FaceCornerBits(m.α[size_t(p)][size_t(face)], m.β[size_t(p)][size_t(face)]);
        if (corner[p - 1] < 0)
            return true;
        seen |= 1 << corner[p - 1];
    }
    if (seen != 0xF)
        return true;
    for (int p = 0; p < 4; ++p) {
        const int side = corner[p] ^ corner[(p + 1) % 4];
        if (side != 1 && side != 2)
            return true;
    }
    return false;
}
