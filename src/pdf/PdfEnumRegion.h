#pragma once
// Clip regions of a metafile rendering: sets of disjoint boxes in points (top
// measured from the page top), combined as GDI combines regions.

#include "pdf/PdfTypes.h"

#include <cstdint>
#include <vector>

namespace qpdf {

struct TPdfRegion {
    std::vector<TPdfBox> Rects; // disjoint, none empty

    static TPdfRegion Of(const TPdfBox& box);
    bool Empty() const { return Rects.empty(); }
    // The smallest box holding every rectangle; all zero for an empty region.
    TPdfBox Bounds() const;
};

// Combines `current` with `other` by a GDI region mode (RGN_AND 1, RGN_OR 2,
// RGN_XOR 3, RGN_DIFF 4, RGN_COPY 5); an unknown mode gives `current`. A result of
// more than kMaxRegionRects rectangles is reduced to its bounding box.
TPdfRegion CombineRegions(const TPdfRegion& current, const TPdfRegion& other, std::uint32_t mode);

inline constexpr std::size_t kMaxRegionRects = 4096;

} // namespace qpdf
