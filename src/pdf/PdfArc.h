#pragma once
// Axis-aligned elliptic arcs as cubic Bézier curves, in logical (metafile) units.

#include <array>
#include <vector>

namespace qpdf {

enum class TArcKind { Arc = 0, ArcTo = 1, Pie = 3, Chord = 4 };

enum class tcaRes { caMoveto, caLine, caCurve, caPosition };

struct teaDrawtype {
    tcaRes res = tcaRes::caMoveto;
    std::array<std::array<float, 2>, 3> pts{}; // a move, line or position uses pts[0]
};
using teaDrawArray = std::vector<teaDrawtype>;

// (startX, startY), (endX, endY): points on the start and end radials. True when
// more than one element results. A zero semi-axis (a box one unit
// wide or high) gives flat curves after the leading elements.
bool BuildArcPath(int centerX, int centerY, int width, int height, int startX, int startY, int endX, int endY,
                  bool clockwise, TArcKind kind, teaDrawArray& elements);

} // namespace qpdf
