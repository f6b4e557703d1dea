/*
 * Derives the 3D picture's plot-option state in the shared Model3D and view globals: node and
 * category visibility vectors indexed by number minus one, a compact text of the shown categories,
 * rotation signs from AxisNormals3D, and per-axis section limits. Axis numbers 0, 1 and 2 select
 * x, y and z through accessors that return references, so the limits are edited in place.
 * ResetSectionLimits3D sets the starting limits and CheckSectionLimits3D validates them after
 * editing.
 */
#include "views3d/PlotOptions3D.h"

#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"
#include "model3d/Grid3D.h"

#include <QStringList>

#include <algorithm>

namespace {

constexpr int TextSectionOutsideModel = 888;
constexpr int TextSectionOrder = 899;

size_t NodeCount3D()
{
    const TData3D& m = Model3D;
    // Negative dimensions count as zero, and the product is formed in size_t rather than int.
    return size_t(std::max(m.NX, 0)) * size_t(std::max(m.NY, 0)) * size_t(std::max(m.NZ, 0));
}

// Whether node (i, j, k) lies on face `face` (6: on any outer face).
bool OnFace(int face, int i, int j, int k)
{
    const TData3D& m = Model3D;
    switch (face) {
    case 0: return k == 0;
    case 1: return k == m.NZ - 1;
    case 2: return j == 0;
    case 3: return j == m.NY - 1;
    case 4: return i == 0;
    case 5: return i == m.NX - 1;
    default:
        // Every face number outside 0..5 means the whole outer surface, not only 6.
        return i == 0 || j == 0 || k == 0 || i == m.NX - 1 || j == m.NY - 1 || k == m.NZ - 1;
    }
}

void ShowListed(std::vector<bool>& shown, size_t count, const TNGelijk& Numbers, int LastIndex)
{
    shown.assign(count, false);
    // Only the first LastIndex+1 numbers count, capped at the list size; for example LastIndex 2
    // with five numbers uses three, and LastIndex -1 uses none.
    const size_t used = std::min(Numbers.size(), size_t(std::max(LastIndex + 1, 0)));
    // Numbers outside 1..count are skipped, and a repeated number just marks the same entry again.
    for (size_t n = 0; n < used; ++n)
        if (Numbers[n] >= 1 && Numbers[n] <= count)
            shown[Numbers[n] - 1] = true;
}

} // namespace

std::uint32_t NodeNumberOf3D(int i, int j, int k)
{
    // Worked example: with NY 3 and NZ 4, node (1, 2, 3) gives (1·3+2)·4+3+1 = 24; the arithmetic
    // is in int.
    return std::uint32_t((i * Model3D.NY + j) * Model3D.NZ + k + 1);
}

void MarkIndicatedNodes3D()
{
    TData3D& m = Model3D;
    // Starting all false means the face case below marks only the face nodes; SelectieKnopen is
    // left unchanged in that case.
    m.TekenenKnopen.assign(NodeCount3D(), false);
    if (!m.KnoopnummersIndicatie) {
        m.SelectieKnopen = false;
        return;
    }
    if (!m.AlleenBuitenOmtrek && !m.VlakBuitenOmtrek) {
        m.TekenenKnopen.assign(NodeCount3D(), true);
        m.SelectieKnopen = false;
        return;
    }
    // VlakBuitenOmtrek takes precedence over AlleenBuitenOmtrek.
    const int face = m.VlakBuitenOmtrek ? m.VlakNrContourlijnen : 6;
    for (int i = 0; i < m.NX; ++i)
        for (int j = 0; j < m.NY; ++j)
            for (int k = 0; k < m.NZ; ++k)
                if (OnFace(face, i, j, k))
                    m.TekenenKnopen[NodeNumberOf3D(i, j, k) - 1] = true;
}

void ShowListedNodes3D(const TNGelijk& Numbers, int LastIndex)
{
    ShowListed(Model3D.TekenenKnopen, NodeCount3D(), Numbers, LastIndex);
}

void ShowListedCategories3D(const TNGelijk& Numbers, int LastIndex)
{
    ShowListed(Model3D.TekenenCategorie, size_t(std::max(Model3D.NCategorien, 0)), Numbers, LastIndex);
}

QString ShownCategoryList3D()
{
    const int count = std::max(Model3D.NCategorien, 0);
    // A category beyond the list is not drawn.
    const auto shown = [](int c) {
        const auto& list = Model3D.TekenenCategorie;
        return size_t(c - 1) < list.size() && list[size_t(c - 1)];
    };
    QStringList runs;
    bool hidden = false;
    for (int c = 1; c <= count; ++c) {
        if (!shown(c)) {
            hidden = true;
            continue;
        }
        int last = c;
        // Extends the run while the following categories are shown; with 1, 3, 4 and 5 of 6 shown
        // the result is "1,3-5".
        while (last < count && shown(last + 1))
            ++last;
        runs << (last == c ? QString::number(c) : QStringLiteral("%1-%2").arg(c).arg(last));
        // Jumps to the run's end, and the loop's increment then steps past it.
        c = last;
    }
    // With nothing hidden, including zero categories, the result is the empty string.
    if (!hidden)
        return {};
    return runs.isEmpty() ? QStringLiteral("-") : runs.join(QLatin1Char(','));
}

VectorType RotationFromAxisNormals3D()
{
    return {AxisNormals3D[1] ? 1.0 : -1.0, AxisNormals3D[2] ? -1.0 : 1.0, AxisNormals3D[3] ? 1.0 : -1.0};
}

double& SectionMin3D(int axis)
{
    TData3D& m = Model3D;
    // Any axis other than 0 or 1 selects z.
    return axis == 0 ? m.MinXPlotVlak : axis == 1 ? m.MinYPlotVlak : m.MinZPlotVlak;
}

double& SectionMax3D(int axis)
{
    TData3D& m = Model3D;
    return axis == 0 ? m.MaxXPlotVlak : axis == 1 ? m.MaxYPlotVlak : m.MaxZPlotVlak;
}

double ModelMin3D(int axis)
{
    const TData3D& m = Model3D;
    return axis == 0 ? m.MinXCoord : axis == 1 ? m.MinYCoord : m.MinZCoord;
}

double ModelMax3D(int axis)
{
    const TData3D& m = Model3D;
    return axis == 0 ? m.MaxXCoord : axis == 1 ? m.MaxYCoord : m.MaxZCoord;
}

double ModelSpacing3D(int axis)
{
    const TData3D& m = Model3D;
    return axis == 0 ? m.DeltaX : axis == 1 ? m.DeltaY : m.DeltaZ;
}

void ResetSectionLimits3D()
{
    // Starts at axis 1, so the x limits keep their stored values.
    for (int axis = 1; axis <= 2; ++axis) {
        SectionMin3D(axis) = ModelMin3D(axis);
        SectionMax3D(axis) = ModelMax3D(axis);
    }
    for (int axis = 0; axis <= 2; ++axis) {
        if (SectionMin3D(axis) < 0)
            SectionMin3D(axis) = 0;
        if (SectionMax3D(axis) <= 0)
            SectionMax3D(axis) = ModelMax3D(axis);
    }
}

bool CheckSectionLimits3D(int axis)
{
    // An axis outside 0..2 passes without any message.
    if (axis < 0 || axis > 2)
        return true;
    // Limits on the body's ends, or on each other, but for rounding are on them.
    const auto below = [](double a, double b) { return a < b && !SamePlace3D(a, b); };
    bool fine = true;
    // Both checks run, so one call can show two error dialogs.
    if (below(SectionMin3D(axis), ModelMin3D(axis)) || below(ModelMax3D(axis), SectionMax3D(axis))) {
        LocalizedMessageDlg(LoadUIText(TextSectionOutsideModel), mtError, mbOK);
        fine = false;
    }
    if (below(SectionMax3D(axis), SectionMin3D(axis))) {
        LocalizedMessageDlg(LoadUIText(TextSectionOrder), mtError, mbOK);
        fine = false;
    }
    return fine;
}
