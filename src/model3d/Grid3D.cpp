/*
 * Builds the three-dimensional grid held in Model3D. GenerateGrid3D tests the blocks of each axis
 * and turns them into node coordinates with AxisCoordinates3D. It then fills RasterCoordinaten,
 * sizes the category and transition-flag arrays and calls the grid-ready notifier.
 * NumberGridNodes, with method 1, numbers the nodes in Adres and walks every grid line along X, Y
 * and Z, flagging nodes where the category changes; the layer volumes choose which node of the
 * pair is flagged. When the grid is refused, GridBlocksFault gives the reason in the order the
 * blocks are tested.
 */
#include "model3d/Grid3D.h"

#include "app/CalidrexDecla.h"
#include "app/JobChecks.h"
#include "app/JobFile3D.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <stdexcept>

namespace {

// Number of the text that heads every message of a failed grid generation; the reason or the
// out-of-memory text follows on a new line.
constexpr int TextGridFailed = 1007;
// The geometry window's messages about the blocks of an axis.
constexpr int TextBlocksBelowOne = 949, TextBlocksBelowOneEnd = 950, TextIntervalsBelowTwo = 951,
              TextIntervalsOfBlock = 952, TextIntervalsBelowTwoEnd = 953, TextLengthMax = 954,
              TextLengthOfBlock = 955, TextLengthNotPositive = 956;
// "The grid blocks in the %1-direction give %2 grid points; the job has %3."
constexpr int TextGridPointsDiffer = 3889;

// A function-local static, read by GenerateGrid3D and swapped by SetGridReadyNotifier; while it is
// empty, nothing is called.
std::function<void()>& GridReadyNotifier()
{
    static std::function<void()> notifier;
    return notifier;
}

using TFlags3D = std::vector<std::vector<std::vector<bool>>>;

// Resizes [nx][ny][nz], keeping what lies inside the new size.
void ResizeFlags(TFlags3D& flags, int nx, int ny, int nz)
{
    // New entries start false; NumberGridNodes clears the arrays first when it needs every flag
    // false.
    flags.resize(size_t(nx));
    for (auto& plane : flags) {
        plane.resize(size_t(ny));
        for (auto& line : plane)
            line.resize(size_t(nz));
    }
}

// Summed in 64 bits so many intervals cannot overflow before they are compared with a node count;
// indexes without a bound check, so `intervals` needs at least `blocks` entries.
std::int64_t IntervalSum(const std::vector<int>& intervals, int blocks)
{
    std::int64_t sum = 0;
    for (int b = 0; b < blocks; ++b)
        sum += intervals[size_t(b)];
    return sum;
}

// Intervals 2 and 4 need 7 nodes: the sum of the intervals plus one.
bool AxisValid(const std::vector<double>& lengths, const std::vector<int>& intervals, int blocks,
               int nodes)
{
    if (blocks < 1 || lengths.size() < size_t(blocks) || intervals.size() < size_t(blocks))
        return false;
    for (int b = 0; b < blocks; ++b) {
        const double length = lengths[size_t(b)];
        if (intervals[size_t(b)] < 1 || !std::isfinite(length) || length <= 0.0)
            return false;
    }
    return IntervalSum(intervals, blocks) + 1 == std::int64_t(nodes);
}

// Coordinates of every node, in place; throws std::bad_alloc when memory runs out.
void FillCoordinates(TData3D& m, const std::vector<double>& xs, const std::vector<double>& ys,
                     const std::vector<double>& zs)
{
    // Each level is resized rather than rebuilt, so a grid of the same shape is overwritten in
    // place; xs, ys and zs must hold NX, NY and NZ values, which GridBlocksValid3D ensures in
    // GenerateGrid3D.
    TRasterCoordinaten3D& grid = m.RasterCoordinaten;
    grid.resize(size_t(m.NX));
    for (int i = 0; i < m.NX; ++i) {
        grid[size_t(i)].resize(size_t(m.NY));
        for (int j = 0; j < m.NY; ++j) {
            auto& line = grid[size_t(i)][size_t(j)];
            line.resize(size_t(m.NZ));
            for (int k = 0; k < m.NZ; ++k)
                line[size_t(k)] = VectorType{xs[size_t(i)], ys[size_t(j)], zs[size_t(k)]};
        }
    }
}

// ---- transition nodes

struct TLine {
    // Entry 0 of each vector is unused, so p is the 1-based position along the line.
    std::vector<int> Cat;      // category of the p-th node, p from 1
    std::vector<double> Coord; // coordinate along the line, p from 1
    std::vector<std::array<int, 3>> Index; // 0-based grid index of the p-th node
};

// The first layer volume having its low bound exactly at 0, where every axis starts, makes each
// line start inside; FlagLine toggles this at every flagged transition.
bool StartsInside(const TData3D& m)
{
    return m.NVolumesLagen > 0 && !m.LagenVorm.LaagsteWaarde.empty() &&
           m.LagenVorm.LaagsteWaarde[0] == 0.0;
}

// The shift of the flagged node at a transition between p and p+1.
int TransitionShift(const TData3D& m, int direction, bool inside, double cp, double cp1)
{
    const TLagenVorm& v = m.LagenVorm;
    // Only volumes that every array covers are read, so arrays shorter than NVolumesLagen are
    // never indexed past their end.
    const size_t volumes = std::min({size_t(std::max(m.NVolumesLagen, 0)), v.Richting.size(),
                                     v.LaagsteWaarde.size(), v.HoogsteWaarde.size()});
    int shift = 0;
    for (size_t l = 0; l < volumes; ++l) {
        if (v.Richting[l] != direction)
            continue;
        // Outside a layer the next crossing is a low bound; inside one it is a high bound.
        const double bound = inside ? v.HoogsteWaarde[l] : v.LaagsteWaarde[l];
        // A bound on a node (but for the rounding of the node's coordinate) lies
        // on it, not between it and its neighbour.
        if (!(cp < bound && bound < cp1) || SamePlace3D(bound, cp) || SamePlace3D(bound, cp1))
            continue;
        // Shift 1 when the bound lies nearer p+1: cp 0.1, cp1 0.2 and bound 0.17 give 1, while
        // bound 0.12 gives 0. Each matching volume overwrites shift, so the last one between the
        // nodes decides.
        shift = std::fabs(bound - cp1) < std::fabs(bound - cp) ? 1 : 0;
        // Along Z, a low bound within an absolute 1e-7 below cp1 that still lies outside
        // SamePlace3D's tolerance keeps shift 0.
        if (direction == 2 && !inside && std::fabs(bound - cp1) <= 1e-7)
            shift = 0;
    }
    return shift;
}

void FlagLine(const TData3D& m, int direction, const TLine& line, TFlags3D& flags)
{
    // Positions run 1..n, and a transition needs two nodes on each side, so p runs 3..n-2; lines
    // of fewer than five nodes flag nothing.
    const int n = int(line.Cat.size()) - 1;
    bool inside = StartsInside(m);
    const auto& cat = line.Cat;
    for (int p = 3; p <= n - 2; ++p) {
        // A transition lies between p and p+1 when p-1 and p share a category that p+1 lacks and
        // p-2 and p+2 differ. Categories 1,1,1,2,2,2 give one at p 3; p 4 fails because cat[3]
        // differs from cat[4].
        if (cat[size_t(p - 2)] == cat[size_t(p + 2)] || cat[size_t(p - 1)] == cat[size_t(p + 1)] ||
            cat[size_t(p - 1)] != cat[size_t(p)])
            continue;
        const int shift = TransitionShift(m, direction, inside, line.Coord[size_t(p)],
                                          line.Coord[size_t(p + 1)]);
        // Inside, p or p+1 is flagged; outside, p+1 or p+2. Both stay within 1..n since p is at
        // most n-2. In the example above, starting outside with shift 0, node 4 is flagged.
        const int flagged = inside ? p + shift : p + 1 + shift;
        const auto& at = line.Index[size_t(flagged)];
        flags[size_t(at[0])][size_t(at[1])][size_t(at[2])] = true;
        // Each flagged transition counts as crossing a bound, so the next one is tested against
        // the other bound.
        inside = !inside;
    }
}

// Walks every grid line along `direction` (0 X, 1 Y, 2 Z).
void FlagDirection(const TData3D& m, int direction, TFlags3D& flags)
{
    // `other` holds the two axes across the line in increasing order, so the loops below visit
    // each line exactly once.
    const int size[3] = {m.NX, m.NY, m.NZ};
    int other[2], o = 0;
    for (int a = 0; a < 3; ++a)
        if (a != direction)
            other[o++] = a;
    const int n = size[direction];
    TLine line;
    // Sized once and overwritten for each line, since every line in this direction has the same n
    // nodes.
    line.Cat.resize(size_t(n) + 1);
    line.Coord.resize(size_t(n) + 1);
    line.Index.resize(size_t(n) + 1);
    for (int a = 0; a < size[other[0]]; ++a) {
        for (int b = 0; b < size[other[1]]; ++b) {
            for (int p = 1; p <= n; ++p) {
                std::array<int, 3> at{};
                at[size_t(other[0])] = a;
                at[size_t(other[1])] = b;
                at[size_t(direction)] = p - 1;
                const VectorType& c = m.RasterCoordinaten[size_t(at[0])][size_t(at[1])][size_t(at[2])];
                // GridNodeNumber3D takes 1-based indices, so each 0-based index is raised by one.
                const std::uint32_t node = GridNodeNumber3D(at[0] + 1, at[1] + 1, at[2] + 1, m.NY, m.NZ);
                // A node number beyond CategorieNummer reads as category 0.
                line.Cat[size_t(p)] = node < m.CategorieNummer.size() ? m.CategorieNummer[node] : 0;
                line.Coord[size_t(p)] = direction == 0 ? c.x : direction == 1 ? c.y : c.z;
                line.Index[size_t(p)] = at;
            }
            FlagLine(m, direction, line, flags);
        }
    }
}

} // namespace

std::vector<double> AxisCoordinates3D(const std::vector<double>& lengths,
                                      const std::vector<int>& intervals, int blocks, double* lastStep)
{
    std::vector<double> coords;
    // The node count passed is the sum of the intervals plus one, so only the usability of the
    // blocks is tested.
    if (!AxisValid(lengths, intervals, blocks, int(IntervalSum(intervals, std::max(blocks, 0)) + 1)))
        return coords;
    double position = 0.0, end = 0.0, step = 0.0;
    for (int b = 0; b < blocks; ++b) {
        step = lengths[size_t(b)] / intervals[size_t(b)];
        int count = intervals[size_t(b)];
        // The first block also gets its starting node at 0. Later blocks start one of their own
        // steps past the previous block's last node. Lengths 1 and 2 with intervals 2 and 4 give
        // 0, 0.5, 1 and then 1.5, 2, 2.5, 3, with lastStep 0.5.
        if (b == 0)
            ++count;
        else
            position = end + step;
        for (int n = 0; n < count; ++n) {
            coords.push_back(position);
            position += step;
        }
        // Position has already moved one step past the last node written.
        end = position - step;
    }
    if (lastStep)
        *lastStep = step;
    return coords;
}

namespace {

// Why the blocks give no usable grid, for the first fault in the order of the
// test (GridBlocksValid3D): an axis without blocks, a block without intervals
// or length, a node count the blocks do not give, a grid of too many nodes.
// Empty when there is none.
QString GridBlocksFault(const TData3D& m)
{
    const auto t = [](int n) { return LoadUIText(n); };
    struct TAxis {
        const std::vector<double>& lengths;
        const std::vector<int>& intervals;
        int blocks, nodes;
    };
    // References to the model's vectors in X, Y, Z order, so u'X' plus the axis index names the
    // axis.
    const TAxis axes[3] = {{m.BlokXCoord, m.NXBlok, m.AantalBlokkenXRichting, m.NX},
                           {m.BlokYCoord, m.NYBlok, m.AantalBlokkenYRichting, m.NY},
                           {m.BlokZCoord, m.NZBlok, m.AantalBlokkenZRichting, m.NZ}};
    for (int axis = 0; axis < 3; ++axis) {
        const TAxis& a = axes[axis];
        const QString letter(QChar(u'X' + axis));
        if (a.blocks < 1)
            return t(TextBlocksBelowOne) + QLatin1Char(' ') + letter + t(TextBlocksBelowOneEnd);
        for (int b = 0; b < a.blocks; ++b) {
            const QString block = QString::number(b + 1);
            if (size_t(b) >= a.intervals.size() || a.intervals[size_t(b)] < 1)
                return t(TextIntervalsBelowTwo) + QLatin1Char(' ') + letter + t(TextIntervalsOfBlock) + block +
                       t(TextIntervalsBelowTwoEnd);
            if (size_t(b) >= a.lengths.size() || !std::isfinite(a.lengths[size_t(b)]) || !(a.lengths[size_t(b)] > 0))
                return t(TextLengthMax) + letter + t(TextLengthOfBlock) + block + t(TextLengthNotPositive);
        }
        const std::int64_t points = IntervalSum(a.intervals, a.blocks) + 1;
        if (points != a.nodes)
            return LoadUIText(TextGridPointsDiffer).arg(letter, QString::number(points), QString::number(a.nodes));
    }
    // Limits are tested only after all three axes have consistent counts, as in GridBlocksValid3D:
    // each axis on its own before the total. A non-empty text from CountFault is the fault.
    for (int axis = 0; axis < 3; ++axis)
        if (const QString fault = CountFault(axes[axis].nodes, 1, MaxGridNodes3D); !fault.isEmpty())
            return TJobFault{JobField(JobText::GridPointsX + axis), fault}.Text();
    const std::int64_t nodes = std::int64_t(m.NX) * m.NY * m.NZ;
    if (const QString fault = CountFault(nodes, 1, MaxGridNodes3D); !fault.isEmpty())
        return TJobFault{JobField(JobText::GridPoints), fault}.Text();
    return {};
}

} // namespace

bool GridBlocksValid3D()
{
    const TData3D& m = Model3D;
    if (!AxisValid(m.BlokXCoord, m.NXBlok, m.AantalBlokkenXRichting, m.NX) ||
        !AxisValid(m.BlokYCoord, m.NYBlok, m.AantalBlokkenYRichting, m.NY) ||
        !AxisValid(m.BlokZCoord, m.NZBlok, m.AantalBlokkenZRichting, m.NZ))
        return false;
    // Each factor is at least 1, so a partial product above the limit ends the test.
    const std::int64_t plane = std::int64_t(m.NX) * m.NY;
    return m.NX <= MaxGridNodes3D && m.NY <= MaxGridNodes3D && plane <= MaxGridNodes3D &&
           plane * m.NZ <= MaxGridNodes3D;
}

void GenerateGrid3D(int Category, bool& Failed)
{
    // Cleared first, so the flag reports only this call.
    Failed = false;
    TData3D& m = Model3D;
    try {
        // A range_error lands in the std::exception branch, which asks GridBlocksFault for the
        // reason to show.
        if (!GridBlocksValid3D())
            throw std::range_error("grid blocks out of range");
        double dx = 0, dy = 0, dz = 0;
        const auto xs = AxisCoordinates3D(m.BlokXCoord, m.NXBlok, m.AantalBlokkenXRichting, &dx);
        const auto ys = AxisCoordinates3D(m.BlokYCoord, m.NYBlok, m.AantalBlokkenYRichting, &dy);
        const auto zs = AxisCoordinates3D(m.BlokZCoord, m.NZBlok, m.AantalBlokkenZRichting, &dz);
        const size_t nodes = size_t(m.NX) * size_t(m.NY) * size_t(m.NZ);

        // Unusable blocks were refused above, before anything changed; from here
        // only memory can run out.
        FillCoordinates(m, xs, ys, zs);
        m.DeltaX = dx;
        m.DeltaY = dy;
        m.DeltaZ = dz;
        // Transition flags exist only for method 1; other methods leave them untouched.
        if (Method3D == 1) {
            ResizeFlags(m.RandKnoopXr, m.NX, m.NY, m.NZ);
            ResizeFlags(m.RandKnoopYr, m.NX, m.NY, m.NZ);
            ResizeFlags(m.RandKnoopZr, m.NX, m.NY, m.NZ);
        }
        std::vector<std::uint8_t>& categories = m.CategorieNummer;
        const size_t oldSize = categories.size();
        // Entry 0 is unused, so node numbers index the vector directly; NumberGridNodes checks
        // this size before it flags transitions.
        categories.resize(nodes + 1);
        if (Category >= 0) {
            std::fill(categories.begin() + 1, categories.end(), std::uint8_t(Category));
        } else {
            // Only entries beyond the old size get the base: growing from 8 nodes (size 9) to 27
            // sets entries 9..27 and keeps 1..8, while a shrinking grid sets none.
            const auto base = std::uint8_t(ValidBaseCategory3D());
            for (size_t n = std::max<size_t>(oldSize, 1); n <= nodes; ++n)
                categories[n] = base;
        }
    } catch (const std::bad_alloc&) {
        qWarning("Grid generation failed: out of memory");
        Failed = true;
        LocalizedMessageDlg(LoadUIText(TextGridFailed) + QLatin1Char('\n') + LoadUIText(JobText::OutOfMemory), mtError,
                            mbOK);
        return;
    } catch (const std::exception& e) {
        qWarning("Grid generation failed: %s", e.what());
        Failed = true;
        QString text = LoadUIText(TextGridFailed);
        if (const QString why = GridBlocksFault(m); !why.isEmpty())
            text += QLatin1Char('\n') + why;
        LocalizedMessageDlg(text, mtError, mbOK);
        return;
    }
    // Reached only on success, because both failure branches return first; an empty notifier is
    // skipped.
    if (GridReadyNotifier())
        GridReadyNotifier()();
}

void NumberGridNodes()
{
    if (Method3D != 1)
        return;
    TData3D& m = Model3D;
    // Index 0 of each level stays 0. The counter runs X outermost and Z fastest, so Adres[i][j][k]
    // equals GridNodeNumber3D(i, j, k, NY, NZ).
    m.Adres.assign(size_t(m.NX) + 1,
                   std::vector<std::vector<std::uint32_t>>(
                       size_t(m.NY) + 1, std::vector<std::uint32_t>(size_t(m.NZ) + 1, 0)));
    std::uint32_t counter = 1;
    for (int i = 1; i <= m.NX; ++i)
        for (int j = 1; j <= m.NY; ++j)
            for (int k = 1; k <= m.NZ; ++k)
                m.Adres[size_t(i)][size_t(j)][size_t(k)] = counter++;

    // Cleared before resizing so no flag from an earlier numbering survives.
    for (TFlags3D* flags : {&m.RandKnoopXr, &m.RandKnoopYr, &m.RandKnoopZr}) {
        flags->clear();
        ResizeFlags(*flags, m.NX, m.NY, m.NZ);
    }
    // With a single category there is no change of category to flag.
    if (m.NCategorien == 1)
        return;
    if (m.NX <= 0 || m.NY <= 0 || m.NZ <= 0)
        return;
    // Each size is read only after the one before it proved non-empty. A grid generated for other
    // counts, or categories not sized to it, skips the flagging.
    if (m.RasterCoordinaten.size() != size_t(m.NX) || m.RasterCoordinaten[0].size() != size_t(m.NY) ||
        m.RasterCoordinaten[0][0].size() != size_t(m.NZ) ||
        m.CategorieNummer.size() != size_t(m.NX) * size_t(m.NY) * size_t(m.NZ) + 1) {
        qWarning("Transition nodes skipped: the grid was not generated for %d x %d x %d nodes", m.NX,
                 m.NY, m.NZ);
        return;
    }
    FlagDirection(m, 0, m.RandKnoopXr);
    FlagDirection(m, 1, m.RandKnoopYr);
    FlagDirection(m, 2, m.RandKnoopZr);
}

std::function<void()> SetGridReadyNotifier(std::function<void()> notifier)
{
    // The stored function is moved out before the new one is assigned, so the caller gets the
    // previous notifier back to restore later.
    std::function<void()> previous = std::move(GridReadyNotifier());
    GridReadyNotifier() = std::move(notifier);
    return previous;
}

int ValidBaseCategory3D()
{
    const TData3D& m = Model3D;
    return m.BasisMatCat >= 1 && m.BasisMatCat <= m.NCategorien ? m.BasisMatCat : 1;
}

std::uint32_t FirstInvalidNodeCategory3D()
{
    const TData3D& m = Model3D;
    // Node 0 is skipped, so a result of 0 can mean that every node is valid.
    for (size_t n = 1; n < m.CategorieNummer.size(); ++n)
        if (m.CategorieNummer[n] < 1 || m.CategorieNummer[n] > m.NCategorien)
            return std::uint32_t(n);
    return 0;
}

std::size_t RepairNodeCategories3D()
{
    TData3D& m = Model3D;
    const auto base = std::uint8_t(ValidBaseCategory3D());
    std::size_t changed = 0;
    for (size_t n = 1; n < m.CategorieNummer.size(); ++n) {
        if (m.CategorieNummer[n] < 1 || m.CategorieNummer[n] > m.NCategorien) {
            m.CategorieNummer[n] = base;
            ++changed;
        }
    }
    return changed;
}
