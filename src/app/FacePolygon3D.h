#pragma once
// The loaded part of a face of the three-dimensional body: whether its
// polygon is the whole face. The solver, the boundary-condition editor and
// the report all decide this with the one rule below.

#include "app/CalidrexDecla.h"

// Fractions of a polygon this close to a side of the face lie on it: far
// above the rounding of a computed or printed fraction, far below any strip of
// a face meant to stay unloaded. The same share of the face's size is the
// distance within which a node lies on the polygon's boundary.
inline constexpr double kFaceFractionTolerance = 1e-9;

// True when the partial-face polygon of `face` (fractions α, β of `model`)
// is not the whole face. A polygon through the four corners of the face,
// each within kFaceFractionTolerance, in an order that goes round it (from
// any corner, either way), is the whole face.
bool PartialFace3D(const TData3D& model, int face);
