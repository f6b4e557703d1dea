#include "charts/LabelPlacement.h"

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
            placed.emplace_back();
            continue;
        }
        QRect box(QPoint(Anchors[i] + 2, BaseY), Sizes[i]);
        if (box.right() > Field.right())
            box.moveRight(Anchors[i] - 2);
        box.moveLeft(std::max(box.left(), Field.left()));
        box.moveTop(std::max(Field.top(), std::min(box.top(), Field.bottom() - box.height() + 1)));
        placed.push_back(FreeRow(box, Field, placed));
    }
    return placed;
}
