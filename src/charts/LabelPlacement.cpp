/*
 * Places short texts and a legend inside the plot field so they stay clear of each other and of
 * the curves. Each text box starts beside its anchor, is clamped into the field, and is then
 * shifted by whole rows until it overlaps no box placed before it. The legend tries four corners
 * in turn and takes the first one that no curve crosses. Both fall back to their first choice when
 * nothing is free, so the result can still overlap.
 */
#include "charts/LabelPlacement.h"

#include <QLineF>
#include <QRectF>

#include <algorithm>

namespace {

bool OverlapsAny(const QRect& box, const std::vector<QRect>& placed)
{
    return std::any_of(placed.begin(), placed.end(), [&](const QRect& r) { return r.intersects(box); });
}

// The box moved across the rows of its height within the field, nearest row
// first, upwards before downwards; the starting box when every row is taken.
QRect FreeRow(const QRect& box, const QRect& field, const std::vector<QRect>& placed)
{
    // A height of at least 1 keeps the division safe. With rows + 1 steps, a search from any start
    // reaches past either end of the field: a field 100 high and a box 20 high give 6, so shifts
    // of up to 120 are tried. At k = 0 both signs test the unshifted box.
    const int h = std::max(1, box.height());
    const int rows = field.height() / h + 1;
    for (int k = 0; k <= rows; ++k)
        for (int sign : {-1, 1}) {
            const QRect candidate = box.translated(0, sign * k * h);
            if (field.contains(candidate) && !OverlapsAny(candidate, placed))
                return candidate;
        }
    return box;
}

} // namespace

std::vector<QRect> PlaceLabelsAlongLine(const std::vector<int>& Anchors, const std::vector<QSize>& Sizes, int BaseY,
                                        const QRect& Field)
{
    std::vector<QRect> placed;
    const std::size_t n = std::min(Anchors.size(), Sizes.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (Anchors[i] < Field.left() - 2 || Anchors[i] > Field.right() + 2) {
            // The empty rectangle keeps the result aligned with the inputs by index. It has no
            // pixels, so it intersects no later box.
            placed.emplace_back();
            continue;
        }
        QRect box(QPoint(Anchors[i] + 2, BaseY), Sizes[i]);
        if (box.right() > Field.right())
            box.moveRight(Anchors[i] - 2);
        box.moveLeft(std::max(box.left(), Field.left()));
        // The top is clamped so the bottom stays inside the field: with field top 0, bottom 99 and
        // a box 20 high, the top is at most 80. A box taller than the field starts at the field
        // top.
        box.moveTop(std::max(Field.top(), std::min(box.top(), Field.bottom() - box.height() + 1)));
        placed.push_back(FreeRow(box, Field, placed));
    }
    return placed;
}

namespace {

// The segment from a to b passes through the box (its edges included).
bool Crosses(const QPoint& a, const QPoint& b, const QRect& box)
{
    // Taking 1 from the width and height puts the right and bottom edges on the last pixel column
    // and row that the QRect covers.
    const QRectF r(box.left(), box.top(), box.width() - 1, box.height() - 1);
    if (r.contains(a) || r.contains(b))
        return true;
    const QLineF line(a, b);
    const QLineF edges[] = {{r.topLeft(), r.topRight()}, {r.topRight(), r.bottomRight()},
                            {r.bottomRight(), r.bottomLeft()}, {r.bottomLeft(), r.topLeft()}};
    return std::any_of(std::begin(edges), std::end(edges),
                       [&](const QLineF& e) { return line.intersects(e, nullptr) == QLineF::BoundedIntersection; });
}

bool CrossedByAny(const QRect& box, const std::vector<std::vector<QPoint>>& curves)
{
    for (const std::vector<QPoint>& curve : curves) {
        if (curve.size() == 1 && Crosses(curve[0], curve[0], box))
            return true;
        for (std::size_t i = 1; i < curve.size(); ++i)
            if (Crosses(curve[i - 1], curve[i], box))
                return true;
    }
    return false;
}

} // namespace

QRect ClearLegendCorner(const QSize& Size, const QRect& Field, int Inset,
                        const std::vector<std::vector<QPoint>>& Curves)
{
    const int left = Field.x() + Inset, right = Field.x() + Field.width() - Inset - Size.width();
    const int top = Field.y() + Inset, bottom = Field.y() + Field.height() - Inset - Size.height();
    const QRect corners[] = {QRect(QPoint(right, top), Size), QRect(QPoint(right, bottom), Size),
                             QRect(QPoint(left, top), Size), QRect(QPoint(left, bottom), Size)};
    for (const QRect& box : corners)
        if (!CrossedByAny(box, Curves))
            return box;
    return corners[0];
}
