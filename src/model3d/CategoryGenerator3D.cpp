/*
 * Assigns a material category to every grid node of Model3D from four kinds of shapes: layers
 * along an axis, eight-point volumes, a pasted node list and cylinders. GenerateCategories3D needs
 * grid coordinates that match NX × NY × NZ, and it checks each chosen kind before it changes
 * anything. Every node then starts at the base category, or at its current valid category, and the
 * kinds are applied in a fixed order: layers, eight-point volumes, node list, cylinders. A later
 * kind, or a later shape of the same kind, wins. The result is also kept in a static snapshot,
 * against which NodesWithOwnCategory3D tells whether the categories changed since they were last
 * generated or reset.
 */
#include "model3d/CategoryGenerator3D.h"

#include "app/JobChecks.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"
#include "model3d/Grid3D.h"
#include "model3d/NodeListParser.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace {

constexpr int TextVolumeNo = TextNo(971), TextMinNotBelowMax = TextNo(972), TextLowerBelowLower = TextNo(987),
              TextLowerBelowUpper = TextNo(988);
constexpr int TextXDirection = TextNo(977), TextForLayer = TextNo(978), TextBetweenLayer = TextNo(979), TextInLayer = TextNo(980),
              TextAndSurface = TextNo(981), TextAndLayer = TextNo(982), TextAreOnly = TextNo(983), TextGridDistances = TextNo(984),
              TextOrMore = TextNo(985), TextChangeGrid = TextNo(986), TextGenerateAnyway = TextNo(1167);
constexpr int TextYDirection = TextNo(2900), TextZDirection = TextNo(2901);
constexpr int TextVolume8No = TextNo(2902), TextVolume8Degenerate = TextNo(2903);
constexpr int TextCylinderNo = TextNo(2904), TextCylinderNoAxis = TextNo(2905);
constexpr int TextVolume8Corner = TextNo(2907); // ", point %1, %2-coordinate [m]: %3"

// Plain vector arithmetic for the plane, volume and cylinder tests below.
VectorType Minus(const VectorType& a, const VectorType& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
VectorType Cross(const VectorType& a, const VectorType& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const VectorType& a, const VectorType& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

QString N(long long n) { return QString::number(n); }

// Axis 0 gives x, 1 gives y, and any other value gives z.
double Coordinate(const VectorType& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

// Coordinates of the nodes along `axis` on the grid line through the origin.
std::vector<double> AxisLine(int axis)
{
    const TData3D& m = Model3D;
    // Reads RasterCoordinaten along one edge of the grid, so the grid must match NX, NY and NZ;
    // the only caller runs once GridCoordinatesCurrent3D holds.
    const int n = axis == 0 ? m.NX : axis == 1 ? m.NY : m.NZ;
    std::vector<double> c(size_t(std::max(n, 0)));
    for (int v = 0; v < n; ++v) {
        const int i = axis == 0 ? v : 0, j = axis == 1 ? v : 0, k = axis == 2 ? v : 0;
        c[size_t(v)] = Coordinate(m.RasterCoordinaten[size_t(i)][size_t(j)][size_t(k)], axis);
    }
    return c;
}

// Each count is the smallest of the declared count and the sizes of its parallel vectors, so a
// short vector limits the shapes used instead of being read past its end.
size_t LayerVolumeCount()
{
    const TData3D& m = Model3D;
    const TLagenVorm& v = m.LagenVorm;
    return std::min({size_t(std::max(m.NVolumesLagen, 0)), v.Richting.size(), v.LaagsteWaarde.size(),
                     v.HoogsteWaarde.size(), m.LagenVormCategorie.size()});
}
size_t Volume8Count()
{
    const TData3D& m = Model3D;
    return std::min({size_t(std::max(m.NVolumes8Point, 0)), m.PrismaVorm.size(), m.PrismaVormCategorie.size()});
}
size_t CylinderCount()
{
    const TData3D& m = Model3D;
    return std::min({size_t(std::max(m.NVolumesCilinder, 0)), m.CilinderVorm.Coordinaten.size(),
                     m.CilinderVorm.Straal.size(), m.CilinderCategorie.size()});
}

// Order and overlap of the layers of one direction.
bool LayerOrderValid()
{
    // Each layer is compared only with the one just before it, and only when both have the same
    // direction. A layer of [0.2, 0.5] followed by [0.4, 0.8] fails because 0.5 > 0.4, and the
    // message names layers 2 and 1. The first fault shows its message and ends the check.
    const TLagenVorm& v = Model3D.LagenVorm;
    for (size_t l = 0; l < LayerVolumeCount(); ++l) {
        const QString head = T(TextVolumeNo) + N(qint64(l) + 1);
        QString fault;
        if (!(v.HoogsteWaarde[l] > v.LaagsteWaarde[l]))
            fault = head + T(TextMinNotBelowMax);
        else if (l > 0 && v.Richting[l] == v.Richting[l - 1] && v.LaagsteWaarde[l - 1] > v.LaagsteWaarde[l])
            fault = head + T(TextLowerBelowLower) + N(qint64(l));
        else if (l > 0 && v.Richting[l] == v.Richting[l - 1] && v.HoogsteWaarde[l - 1] > v.LaagsteWaarde[l])
            fault = head + T(TextLowerBelowUpper) + N(qint64(l));
        if (!fault.isEmpty()) {
            PlainMessageDlg(fault, mtError, mbYes);
            return false;
        }
    }
    return true;
}

// The question about too few grid intervals; Yes goes on.
bool AskGridDistances(int axis, const QString& what, const QString& required)
{
    // The axis indexes this table, so it must be 0..2; LayerSpacingAccepted only passes such axes.
    const int prefix[3] = {TextXDirection, TextYDirection, TextZDirection};
    const QString text = T(prefix[axis]) + what + T(TextGridDistances) + required + T(TextOrMore) +
                         T(TextChangeGrid) + T(TextGenerateAnyway);
    return PlainMessageDlg(text, mtWarning, mbYes | mbNo) == mrYes;
}

// The first layer that has too few grid intervals before or within it asks
// whether to go on; the answer ends the check. True when generation may go on.
bool LayerSpacingAccepted()
{
    const TLagenVorm& v = Model3D.LagenVorm;
    // The three grid lines are read once, before the layer loop.
    std::vector<double> lines[3];
    for (int a = 0; a < 3; ++a)
        lines[a] = AxisLine(a);
    for (size_t l = 0; l < LayerVolumeCount(); ++l) {
        const int axis = v.Richting[l];
        // Layers with a direction outside 0..2, or with a lower bound not above 0, are not
        // checked.
        if (axis < 0 || axis > 2 || !(v.LaagsteWaarde[l] > 0))
            continue;
        const std::vector<double>& c = lines[axis];
        const double low = v.LaagsteWaarde[l], high = v.HoogsteWaarde[l];
        for (size_t p = 0; p < c.size(); ++p) {
            // The spacing at node p is the distance to the next node, or to the previous one at
            // the last node; a zero spacing is skipped.
            const double step = p + 1 < c.size() ? c[p + 1] - c[p] : p > 0 ? std::fabs(c[p] - c[p - 1]) : 0.0;
            if (!(step > 0))
                continue;
            // A bound on a node, but for the rounding of its coordinate, is not above it.
            if (low > c[p] && !SamePlace3D(low, c[p])) {
                // The gap runs from 0 for the first layer, and otherwise from the upper bound of
                // the layer before it in the list.
                const double gap = l == 0 ? low : low - v.HoogsteWaarde[l - 1];
                // Whole grid spacings in the gap, with 1e-7 against rounding. A spacing of 0.01
                // and a first layer starting at 0.025 give g = 2 < 3, so the question is asked.
                const long long g = (long long)std::trunc(gap / step + 1e-7);
                const int required = l == 0 ? 3 : 4;
                if (g > 0 && g < required) {
                    const QString what = l == 0
                        ? T(TextForLayer) + N(1) + T(TextAndSurface) + N(g)
                        : T(TextBetweenLayer) + N(qint64(l)) + T(TextAndLayer) + N(qint64(l) + 1) + T(TextAreOnly) + N(g);
                    // The answer to the first question found is the result, so later layers are
                    // not checked.
                    return AskGridDistances(axis, what, N(required));
                }
            }
            if (high > 0 && high > c[p] && !SamePlace3D(high, c[p])) {
                // Whole spacings within the layer: a thickness of 0.015 with a spacing of 0.01
                // gives k = 1, which is below 2, so the question is asked.
                const long long k = (long long)std::trunc((high - low) / step + 1e-7);
                if (k < 2)
                    return AskGridDistances(axis, T(TextInLayer) + N(qint64(l) + 1) + T(TextAreOnly) + N(k),
                                            QStringLiteral("2"));
            }
        }
    }
    return true;
}

std::uint8_t CategoryByte(int category)
{
    // Clamped into a byte: 300 becomes 255 and -1 becomes 0.
    return std::uint8_t(std::clamp(category, 0, 255));
}

// The node categories as the generator last left them.
std::vector<std::uint8_t>& GeneratedCategories()
{
    // A function-local static, so it is built on first use.
    static std::vector<std::uint8_t> categories;
    return categories;
}
// Registering during static initialisation means every state reset clears the snapshot.
const bool GeneratedCategoriesResetAdded = AddStateReset([] { GeneratedCategories().clear(); });

void MarkDrawn(std::vector<bool>& drawn, int category)
{
    // Category c marks entry c - 1; category 0, or one above the vector's size, marks nothing.
    if (category >= 1 && size_t(category) <= drawn.size())
        drawn[size_t(category - 1)] = true;
}

} // namespace

// Twelve triangles, two for each face of an eight-corner volume, with corners numbered 1..8 for
// Volume[0..7]. InsideVolume8 needs a point to lie on the non-negative side of every one of them,
// so the corner order of a volume must fit these windings.
const int Volume8Triangles[12][3] = {{1, 3, 4}, {1, 2, 3}, {5, 8, 7}, {5, 8, 6}, {1, 5, 2}, {2, 5, 6},
                                     {3, 8, 4}, {3, 7, 8}, {2, 6, 3}, {3, 6, 7}, {1, 4, 5}, {4, 8, 5}};

int PlaneSide(const VectorType& A, const VectorType& B, const VectorType& C, const VectorType& P)
{
    // A zero-area triangle returns 0, so it never rules a point out.
    const VectorType n = Cross(Minus(B, A), Minus(C, A));
    const double n2 = Dot(n, n);
    if (n2 == 0)
        return 0;
    // A signed distance in metres; only a point more than 1e-10 below the plane counts as -1, so a
    // point on a face counts as inside.
    const double d = Dot(n, Minus(P, A)) / std::sqrt(n2);
    return d < -1e-10 ? -1 : 1;
}

bool InsideVolume8(const TPrismaVorm8& Volume, const VectorType& P)
{
    for (const auto& t : Volume8Triangles)
        if (PlaneSide(Volume[size_t(t[0] - 1)], Volume[size_t(t[1] - 1)], Volume[size_t(t[2] - 1)], P) == -1)
            return false;
    return true;
}

bool Volume8Degenerate(const TPrismaVorm8& Volume)
{
    // The size is the largest distance between two corners; it scales the tolerances below.
    double size = 0;
    for (const VectorType& a : Volume)
        for (const VectorType& b : Volume)
            size = std::max(size, std::sqrt(Dot(Minus(a, b), Minus(a, b))));
    if (!(size > 0) || !std::isfinite(size))
        return true;
    // Signed volume from the bounding triangles (divergence theorem).
    double sixfold = 0;
    for (const auto& t : Volume8Triangles) {
        const VectorType& a = Volume[size_t(t[0] - 1)];
        const VectorType& b = Volume[size_t(t[1] - 1)];
        const VectorType& c = Volume[size_t(t[2] - 1)];
        const VectorType n = Cross(Minus(b, a), Minus(c, a));
        // The cross product's length is twice the triangle's area. A face triangle smaller than
        // 1e-9 size² makes the volume degenerate.
        if (std::sqrt(Dot(n, n)) <= 1e-9 * size * size)
            return true;
        // Summing a · (b × c) over the triangles gives six times the signed volume. With a size of
        // 1 m, a volume of up to 1e-9 m³ counts as degenerate.
        sixfold += Dot(a, Cross(b, c));
    }
    return std::fabs(sixfold) / 6 <= 1e-9 * size * size * size;
}

bool InsideCylinder(const VectorType& P1, const VectorType& P2, double R, const VectorType& P)
{
    const VectorType axis = Minus(P2, P1), rel = Minus(P, P1);
    const double L2 = Dot(axis, axis);
    // A zero-length axis contains no node.
    if (!(L2 > 0))
        return false;
    // t is the dot product of rel with the axis, so t / length is the distance along the axis from
    // P1.
    const double t = Dot(rel, axis);
    // The node's place along the axis: the ends belong to the cylinder, also
    // where a node's coordinate lies a rounding beyond them.
    const double length = std::sqrt(L2), along = t / length;
    const bool between = (along >= 0 || SamePlace3D(along, 0)) && (along <= length || SamePlace3D(along, length));
    // The squared distance from the axis is |rel|² - t²/L2, and the radius limit has 0.01 % slack:
    // R = 0.1 admits up to 0.010001.
    return between && Dot(rel, rel) - t * t / L2 <= 1.0001 * R * R;
}

bool InsideLayer(double Low, double High, double C)
{
    // The tolerance is relative: Low 0.2 and High 0.5 admit coordinates from 0.19999998 to
    // 0.50000005.
    return Low * 0.9999999 <= C && C <= High * 1.0000001;
}

bool CheckLayerVolumes()
{
    // The spacing is asked about only when the grid coordinates are current, because it reads node
    // coordinates.
    return LayerOrderValid() && (!GridCoordinatesCurrent3D() || LayerSpacingAccepted());
}

bool CheckCylinderRadii()
{
    const TCilinderVorm& c = Model3D.CilinderVorm;
    bool valid = true;
    // Every cylinder is checked and each fault gets its own message; a radius fault hides the axis
    // check of that cylinder.
    for (size_t v = 0; v < CylinderCount(); ++v) {
        const VectorType axis = Minus(c.Coordinaten[v][1], c.Coordinaten[v][0]);
        if (!(c.Straal[v] > 0)) {
            PlainMessageDlg(QStringLiteral("Straal van cylinder nr. ") + N(qint64(v) + 1) +
                                QStringLiteral(" moet groter dan nul zijn"),
                            mtError, mbOK);
            valid = false;
        } else if (!(Dot(axis, axis) > 0)) {
            PlainMessageDlg(T(TextCylinderNo) + N(qint64(v) + 1) + T(TextCylinderNoAxis), mtError, mbOK);
            valid = false;
        }
    }
    return valid;
}

bool CheckVolumes8()
{
    // A corner far outside the body, named by its volume, point and coordinate.
    for (size_t v = 0; v < Volume8Count(); ++v) {
        for (size_t p = 0; p < Model3D.PrismaVorm[v].size(); ++p) {
            const VectorType& corner = Model3D.PrismaVorm[v][p];
            const double coordinates[3] = {corner.x, corner.y, corner.z};
            for (int axis = 0; axis < 3; ++axis) {
                const QString reason = VolumeCornerFault(coordinates[axis], axis);
                if (reason.isEmpty())
                    continue;
                LocalizedMessageDlg(T(TextVolume8No) + N(qint64(v) + 1) +
                                        T(TextVolume8Corner)
                                            .arg(qint64(p) + 1)
                                            .arg(QString(QLatin1Char("XYZ"[axis])), reason),
                                    mtError, mbOK);
                return false;
            }
        }
    }
    bool valid = true;
    // Every volume is checked for degeneracy, and each degenerate one is reported.
    for (size_t v = 0; v < Volume8Count(); ++v) {
        if (Volume8Degenerate(Model3D.PrismaVorm[v])) {
            LocalizedMessageDlg(T(TextVolume8No) + N(qint64(v) + 1) + T(TextVolume8Degenerate), mtError, mbOK);
            valid = false;
        }
    }
    return valid;
}

int GeneratorBaseCategory3D(int Chosen)
{
    // A choice outside 1..NCategorien falls back to 1.
    return Chosen >= 1 && Chosen <= Model3D.NCategorien ? Chosen : 1;
}

bool GridCoordinatesCurrent3D()
{
    const TData3D& m = Model3D;
    // Current means NX, NY and NZ are at least 1 and RasterCoordinaten has exactly NX × NY × NZ
    // points.
    if (m.NX < 1 || m.NY < 1 || m.NZ < 1 || m.RasterCoordinaten.size() != size_t(m.NX))
        return false;
    for (const auto& plane : m.RasterCoordinaten) {
        if (plane.size() != size_t(m.NY))
            return false;
        for (const auto& line : plane)
            if (line.size() != size_t(m.NZ))
                return false;
    }
    return true;
}

void ResetCategories3D(int Base)
{
    TData3D& m = Model3D;
    const size_t nodes = size_t(std::max(m.NX, 0)) * size_t(std::max(m.NY, 0)) * size_t(std::max(m.NZ, 0));
    // Entry 0 is kept but never filled; nodes 1..NX·NY·NZ all get Base.
    m.CategorieNummer.resize(nodes + 1);
    std::fill(m.CategorieNummer.begin() + 1, m.CategorieNummer.end(), CategoryByte(Base));
    // The snapshot makes NodesWithOwnCategory3D return 0 until a node changes.
    GeneratedCategories() = m.CategorieNummer;
}

std::size_t NodesWithOwnCategory3D(int Base)
{
    const TData3D& m = Model3D;
    // While the categories equal the snapshot, no node counts as having its own category.
    if (m.CategorieNummer == GeneratedCategories())
        return 0;
    std::size_t own = 0;
    for (size_t n = 1; n < m.CategorieNummer.size(); ++n) {
        const int category = m.CategorieNummer[n];
        // Counts valid categories that differ from Base: nodes of 2, 3 and 1 with Base 1 give 2.
        own += category >= 1 && category <= m.NCategorien && category != Base;
    }
    return own;
}

bool GenerateCategories3D(const TCategoryKinds3D& Kinds, int Base, const TNodeListShape3D& List,
                          const std::function<bool()>& StartFromBase)
{
    TData3D& m = Model3D;
    // Without current grid coordinates the node loops below would read past RasterCoordinaten, so
    // nothing changes.
    if (!GridCoordinatesCurrent3D()) {
        qWarning("Categories not generated: the grid of %d x %d x %d nodes was not generated", m.NX, m.NY, m.NZ);
        return false;
    }
    // The chosen kinds are checked in order, and the first failure returns with the model
    // unchanged.
    if (Kinds.Layers && !CheckLayerVolumes())
        return false;
    if (Kinds.Volumes8 && !CheckVolumes8())
        return false;
    if (Kinds.Cylinders && !CheckCylinderRadii())
        return false;
    TNGelijk listed;
    std::uint32_t listCount = 0;
    if (Kinds.NodeList) {
        bool refused = false;
        // A refused paste returns before anything is written.
        CopyPasteKnoopOntleden(List.Text, refused, listed, listCount);
        if (refused)
            return false;
    }

    const size_t nodes = size_t(m.NX) * size_t(m.NY) * size_t(m.NZ);
    std::vector<std::uint8_t> cat(nodes + 1, CategoryByte(Base));
    // Entry 0 is carried over from the model, since node numbers start at 1.
    cat[0] = m.CategorieNummer.empty() ? 0 : m.CategorieNummer[0];
    // The callback is asked only when it is set. A false answer keeps each node's current valid
    // category as its start, and invalid ones start at Base.
    if (StartFromBase && !StartFromBase()) {
        for (size_t n = 1; n <= nodes && n < m.CategorieNummer.size(); ++n)
            if (m.CategorieNummer[n] >= 1 && m.CategorieNummer[n] <= m.NCategorien)
                cat[n] = m.CategorieNummer[n];
    }
    // Only categories used by a chosen kind's shapes are marked to be drawn; the base is marked
    // only when such a shape uses it.
    std::vector<bool> drawn(size_t(std::max(m.NCategorien, 0)), false);
    // Nodes are numbered from 1 with k running fastest, n = i·NY·NZ + j·NZ + k + 1. With NY = 3
    // and NZ = 4, node (1, 2, 3) is 24, matching the index into cat.
    const auto forEachNode = [&](auto&& apply) {
        std::uint32_t n = 0;
        for (int i = 0; i < m.NX; ++i)
            for (int j = 0; j < m.NY; ++j)
                for (int k = 0; k < m.NZ; ++k)
                    apply(++n, m.RasterCoordinaten[size_t(i)][size_t(j)][size_t(k)]);
    };
    if (Kinds.Layers) {
        const TLagenVorm& v = m.LagenVorm;
        for (size_t l = 0; l < LayerVolumeCount(); ++l)
            MarkDrawn(drawn, m.LagenVormCategorie[l]);
        // Every layer containing the node assigns its category, so the last one in the list wins.
        forEachNode([&](std::uint32_t n, const VectorType& p) {
            for (size_t l = 0; l < LayerVolumeCount(); ++l)
                if (v.Richting[l] >= 0 && v.Richting[l] <= 2 &&
                    InsideLayer(v.LaagsteWaarde[l], v.HoogsteWaarde[l], Coordinate(p, v.Richting[l])))
                    cat[n] = m.LagenVormCategorie[l];
        });
    }
    if (Kinds.Volumes8) {
        for (size_t s = 0; s < Volume8Count(); ++s)
            MarkDrawn(drawn, m.PrismaVormCategorie[s]);
        forEachNode([&](std::uint32_t n, const VectorType& p) {
            for (size_t s = 0; s < Volume8Count(); ++s)
                if (InsideVolume8(m.PrismaVorm[s], p))
                    cat[n] = m.PrismaVormCategorie[s];
        });
    }
    if (Kinds.NodeList) {
        // Each listed entry with an index up to listCount, within the vector's size, gives its
        // node the list's category, clamped into a byte.
        for (std::uint32_t e = 0; e <= listCount && e < listed.size(); ++e)
            cat[listed[e]] = CategoryByte(List.Category);
        MarkDrawn(drawn, List.Category);
    }
    if (Kinds.Cylinders) {
        const TCilinderVorm& c = m.CilinderVorm;
        for (size_t s = 0; s < CylinderCount(); ++s)
            MarkDrawn(drawn, m.CilinderCategorie[s]);
        forEachNode([&](std::uint32_t n, const VectorType& p) {
            for (size_t s = 0; s < CylinderCount(); ++s)
                if (InsideCylinder(c.Coordinaten[s][0], c.Coordinaten[s][1], c.Straal[s], p))
                    cat[n] = m.CilinderCategorie[s];
        });
    }
    // The categories, the drawn flags and the snapshot are replaced together, only on success.
    m.CategorieNummer = std::move(cat);
    m.TekenenCategorie = drawn;
    GeneratedCategories() = m.CategorieNummer;
    return true;
}
