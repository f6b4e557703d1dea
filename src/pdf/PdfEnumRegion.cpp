/*
 * Clip-region arithmetic on lists of boxes whose Top grows downward. Subtract cuts one box by
 * another into at most four disjoint pieces, Minus runs every piece of one list past each cutter
 * of the other in turn, And intersects every pair, and Join appends. CombineRegions picks among
 * them by GDI mode and works on bounding boxes instead when the inputs are large or a result
 * passes kMaxRegionRects, trading precision for a bounded cost.
 */
#include "pdf/PdfEnumRegion.h"

#include <algorithm>

namespace qpdf {

namespace {

float Right(const TPdfBox& b)
{
    return b.Left + b.Width;
}

float Bottom(const TPdfBox& b)
{
    return b.Top + b.Height;
}

bool Overlap(const TPdfBox& a, const TPdfBox& b)
{
    // Strict tests: boxes that only share an edge do not overlap, e.g. a over 0..10 and b over
    // 10..20 gives 10 < 10, which is false.
    return a.Left < Right(b) && b.Left < Right(a) && a.Top < Bottom(b) && b.Top < Bottom(a);
}

void AddBox(std::vector<TPdfBox>& out, float left, float top, float right, float bottom)
{
    // Drops empty and inverted boxes, which keeps every stored rectangle non-empty.
    if (right > left && bottom > top)
        out.push_back({left, top, right - left, bottom - top});
}

// a minus b: up to four pieces (a band above, a band below, and the two sides between).
void Subtract(const TPdfBox& a, const TPdfBox& b, std::vector<TPdfBox>& out)
{
    if (!Overlap(a, b)) {
        out.push_back(a);
        return;
    }
    // Example: a = (0,0,10,10) and b = (4,4,2,2) give top 4 and bottom 6, then the band y 0..4
    // above, the band y 6..10 below, and the sides x 0..4 and x 6..10 within y 4..6.
    const float top = std::max(a.Top, b.Top), bottom = std::min(Bottom(a), Bottom(b));
    AddBox(out, a.Left, a.Top, Right(a), top);
    AddBox(out, a.Left, bottom, Right(a), Bottom(a));
    AddBox(out, a.Left, top, std::max(a.Left, b.Left), bottom);
    AddBox(out, std::min(Right(a), Right(b)), top, Right(a), bottom);
}

std::vector<TPdfBox> Minus(const std::vector<TPdfBox>& a, const std::vector<TPdfBox>& b)
{
    std::vector<TPdfBox> pieces = a;
    for (const TPdfBox& cut : b) {
        std::vector<TPdfBox> next;
        for (const TPdfBox& p : pieces)
            Subtract(p, cut, next);
        pieces.swap(next);
        // Stops before the remaining cutters once the count passes the limit; CombineRegions then
        // reduces such a result to its bounds.
        if (pieces.size() > kMaxRegionRects)
            break;
    }
    return pieces;
}

// Pairwise intersections of two disjoint lists are themselves disjoint, so no further cutting is
// needed.
std::vector<TPdfBox> And(const std::vector<TPdfBox>& a, const std::vector<TPdfBox>& b)
{
    std::vector<TPdfBox> out;
    for (const TPdfBox& p : a)
        for (const TPdfBox& q : b)
            AddBox(out, std::max(p.Left, q.Left), std::max(p.Top, q.Top), std::min(Right(p), Right(q)),
                   std::min(Bottom(p), Bottom(q)));
    return out;
}

std::vector<TPdfBox> Join(std::vector<TPdfBox> a, const std::vector<TPdfBox>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TPdfRegion TPdfRegion::Of(const TPdfBox& box)
{
    TPdfRegion r;
    AddBox(r.Rects, box.Left, box.Top, Right(box), Bottom(box));
    return r;
}

TPdfBox TPdfRegion::Bounds() const
{
    if (Rects.empty())
        return {};
    float left = Rects[0].Left, top = Rects[0].Top, right = Right(Rects[0]), bottom = Bottom(Rects[0]);
    for (const TPdfBox& b : Rects) {
        left = std::min(left, b.Left);
        top = std::min(top, b.Top);
        right = std::max(right, Right(b));
        bottom = std::max(bottom, Bottom(b));
    }
    return {left, top, right - left, bottom - top};
}

TPdfRegion CombineRegions(const TPdfRegion& current, const TPdfRegion& other, std::uint32_t mode)
{
    constexpr std::uint32_t RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5;
    const auto& a = current.Rects;
    const auto& b = other.Rects;
    // the product of two large regions is not worth its cost: work on their bounds
    const bool large = a.size() > 1024 || b.size() > 1024 || a.size() * b.size() > kMaxRegionRects * 4;
    if (large && mode != RGN_COPY)
        return CombineRegions(TPdfRegion::Of(current.Bounds()), TPdfRegion::Of(other.Bounds()), mode);
    TPdfRegion out;
    switch (mode) {
    case RGN_AND: out.Rects = And(a, b); break;
    // Only the parts of b outside a are appended, so the union stays disjoint.
    case RGN_OR: out.Rects = Join(a, Minus(b, a)); break;
    case RGN_XOR: out.Rects = Join(Minus(a, b), Minus(b, a)); break;
    case RGN_DIFF: out.Rects = Minus(a, b); break;
    case RGN_COPY: out = other; break;
    default: return current;
    }
    if (out.Rects.size() > kMaxRegionRects)
        return TPdfRegion::Of(out.Bounds());
    return out;
}

} // namespace qpdf
