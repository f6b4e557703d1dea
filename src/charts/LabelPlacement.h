#pragma once
// Placement of short texts inside the plot field, apart from each other and from
// the tick labels around the field.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

// Boxes for texts of `Sizes` that belong to the x pixels `Anchors`, with their tops
// at `BaseY` where that keeps them inside `Field`. A text starts 2 pixels right of
// its anchor, or ends 2 pixels left of it where it would leave the field. A box
// that would stand outside the field moves into it; a box that would overlap one
// placed before moves a row up (or down, when there is no room above). An anchor
// more than 2 pixels outside the field (a panned or zoomed axis) gets an empty
// box: its text is not shown.
std::vector<QRect> PlaceLabelsAlongLine(const std::vector<int>& Anchors, const std::vector<QSize>& Sizes, int BaseY,
                                        const QRect& Field);

// A box of `Size` in a corner of `Field`, `Inset` pixels from its edges: the top
// right corner, unless a curve (a polyline, or a single point) passes through the
// box there; then the first of the bottom right, top left and bottom left corners
// that no curve passes through (the top right one when every corner is crossed).
QRect ClearLegendCorner(const QSize& Size, const QRect& Field, int Inset,
                        const std::vector<std::vector<QPoint>>& Curves);
