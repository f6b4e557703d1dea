// The model step of the 3D picture: the plotted box of node indices, the face
// cells with their colours in painter's order, and the contour lines.
#include "model3d/Grid3D.h"
#include "views3d/ColourScale3D.h"
#include "views3d/Conrec3D.h"
#include "views3d/GouraudFill3D.h"
#include "views3d/Render3D.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace {

// Distance from node (I, J, K) (from 0) to the next node along each axis, or to
// the previous one at the last node of an axis.
VectorType GridSpacingAt3D(const TRasterCoordinaten3D& R, int I, int J, int K)
{
    // Reads R[0] and R[0][0], so every axis needs at least one node; the callers return first when
    // N_ is 0.
    const int nx = int(R.size()), ny = int(R[0].size()), nz = int(R[0][0].size());
    const auto& p = R[size_t(I)][size_t(J)][size_t(K)];
    VectorType d;
    if (nx > 1)
        d.x = I + 1 < nx ? R[size_t(I + 1)][size_t(J)][size_t(K)].x - p.x
                         : std::fabs(p.x - R[size_t(I - 1)][size_t(J)][size_t(K)].x);
    if (ny > 1)
        d.y = J + 1 < ny ? R[size_t(I)][size_t(J + 1)][size_t(K)].y - p.y
                         : std::fabs(p.y - R[size_t(I)][size_t(J - 1)][size_t(K)].y);
    if (nz > 1)
        d.z = K + 1 < nz ? R[size_t(I)][size_t(J)][size_t(K + 1)].z - p.z
                         : std::fabs(p.z - R[size_t(I)][size_t(J)][size_t(K - 1)].z);
    return d;
}

// Narrows one axis of the plotted box to the nodes within Lo..Hi metres
// (measured from the first node). Spacing(n) is the spacing at node n (from 0).
template <class F>
void NarrowToRange(int Count, double Lo, double Hi, double MaxCoord, F Spacing, int& MinCd, int& MaxCd)
{
    if (Lo > Hi) // limits entered the wrong way round
        std::swap(Lo, Hi);
    MinCd = 1;
    MaxCd = 1;
    // c is the coordinate of node n measured from the first node and summed from the spacings.
    // MinCd counts the nodes below Lo, with a 1e-6 relative tolerance that keeps a node at Lo, and
    // MaxCd counts those below Hi; each count starts at 1.
    double c = 0;
    // A node on the upper limit is not counted, also where the sum of the
    // spacings puts it a rounding below; a limit on the body's end takes in
    // its last node.
    for (int n = 1; n <= Count; ++n) {
        if (c < 0.999999 * Lo)
            ++MinCd;
        if (c < Hi && !SamePlace3D(c, Hi))
            ++MaxCd;
        c += Spacing(n - 1);
    }
    // Example: five nodes 1 m apart (0..4), Lo 1 and Hi 3. The loop gives MinCd 2 and MaxCd 4; the
    // body reaches beyond Hi, so MaxCd becomes 3 and nodes 2..3 are plotted. With Hi 4 at the
    // body's end, MaxCd ends at 5 and the last node is kept.
    if (MaxCoord > Hi && !SamePlace3D(MaxCoord, Hi) && MinCd < MaxCd)
        --MaxCd;
    MaxCd = std::min(MaxCd, Count);
    // A range beyond the last node keeps the last plane.
    MinCd = std::min(MinCd, MaxCd);
}

QRgb ToQRgb(TColor c)
{
    // Unpacks the low byte as red, the next as green and the third as blue, the reverse of
    // MakeColor.
    return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

} // namespace

void TRender3D::AxisPositions()
{
    const auto& R = M_.RasterCoordinaten;
    // Positions are cumulative spacings from 0 at the first node, taken along the line through the
    // first node of the other two axes.
    Xs_.assign(size_t(std::max(M_.NX, 0)), 0);
    Ys_.assign(size_t(std::max(M_.NY, 0)), 0);
    Zs_.assign(size_t(std::max(M_.NZ, 0)), 0);
    // With no nodes the vectors stay zero-filled, and empty for an axis of size 0.
    if (N_ == 0)
        return;
    for (int i = 1; i < M_.NX; ++i)
        Xs_[size_t(i)] = Xs_[size_t(i - 1)] + GridSpacingAt3D(R, i - 1, 0, 0).x;
    for (int j = 1; j < M_.NY; ++j)
        Ys_[size_t(j)] = Ys_[size_t(j - 1)] + GridSpacingAt3D(R, 0, j - 1, 0).y;
    for (int k = 1; k < M_.NZ; ++k)
        Zs_[size_t(k)] = Zs_[size_t(k - 1)] + GridSpacingAt3D(R, 0, 0, k - 1).z;
}

void TRender3D::FillAdres()
{
    const size_t nx = size_t(M_.NX), ny = size_t(M_.NY), nz = size_t(M_.NZ);
    // Index 0 of every dimension stays 0. Nodes are numbered from 1 with k fastest, then j, then
    // i, the same order as Points; for 2 × 3 × 4, Adres[2][1][1] is 13.
    M_.Adres.assign(nx + 1,
                    std::vector<std::vector<std::uint32_t>>(ny + 1, std::vector<std::uint32_t>(nz + 1, 0)));
    std::uint32_t n = 0;
    for (size_t i = 1; i <= nx; ++i)
        for (size_t j = 1; j <= ny; ++j)
            for (size_t k = 1; k <= nz; ++k)
                M_.Adres[i][j][k] = ++n;
}

void TRender3D::SetPlottedBox()
{
    // By default the whole grid is plotted; only the axis chosen by KeuzePlotVlak 0..2 is
    // narrowed, and not with a node selection or in outer-face mode.
    M_.MinICd = 1;
    M_.MaxICd = M_.NX;
    M_.MinJCd = 1;
    M_.MaxJCd = M_.NY;
    M_.MinKCd = 1;
    M_.MaxKCd = M_.NZ;
    if (N_ == 0 || M_.KeuzePlotVlak < 0 || M_.KeuzePlotVlak > 2 || M_.SelectieKnopen || M_.VlakBuitenOmtrek)
        return;
    const auto& R = M_.RasterCoordinaten;
    switch (M_.KeuzePlotVlak) {
    case 0:
        NarrowToRange(
            M_.NX, M_.MinXPlotVlak, M_.MaxXPlotVlak, M_.MaxXCoord,
            [&](int n) { return GridSpacingAt3D(R, n, 0, 0).x; }, M_.MinICd, M_.MaxICd);
        break;
    case 1:
        NarrowToRange(
            M_.NY, M_.MinYPlotVlak, M_.MaxYPlotVlak, M_.MaxYCoord,
            [&](int n) { return GridSpacingAt3D(R, 0, n, 0).y; }, M_.MinJCd, M_.MaxJCd);
        break;
    default:
        NarrowToRange(
            M_.NZ, M_.MinZPlotVlak, M_.MaxZPlotVlak, M_.MaxZCoord,
            [&](int n) { return GridSpacingAt3D(R, 0, 0, n).z; }, M_.MinKCd, M_.MaxKCd);
        break;
    }
}

std::vector<TGesorteerdeTriangles> TRender3D::Cells()
{
    // The same setup steps as Draw, in the same order, then the cells as DrawModel3D builds them,
    // returned instead of drawn; the result is empty when temperatures are not plotted.
    SetUpViewport();
    CollectNodePoints3D();
    SetUpView();
    AxisPositions();
    if (!PlotTemperatures3D)
        return {};
    FillAdres();
    DrawTemperatureRange3D();
    SetPlottedBox();
    return BuildCells();
}

bool TRender3D::TemperaturesAvailable() const
{
    // The row needs more than N_ entries because node numbers 1..N_ index it directly, and Adres
    // must be filled for the current NX.
    return N_ > 0 && TimeIndex_ >= 0 && size_t(TimeIndex_) < M_.TN3D.size() &&
           M_.TN3D[size_t(TimeIndex_)].size() > size_t(N_) && M_.Adres.size() == size_t(M_.NX) + 1;
}

double TRender3D::NodeTemperature(std::uint32_t Node) const
{
    // There is no bounds check here; the callers test TemperaturesAvailable first.
    return M_.TN3D[size_t(TimeIndex_)][Node];
}

void TRender3D::DrawModel3D()
{
    AxisPositions();
    // The same order as Cells: Adres and the temperature range come before the plotted box and the
    // cells.
    if (PlotTemperatures3D) {
        FillAdres();
        DrawTemperatureRange3D();
    }
    SetPlottedBox();
    if (PlotTemperatures3D) {
        std::vector<TGesorteerdeTriangles> cells;
        try {
            cells = BuildCells();
        } catch (const std::exception& e) {
            qWarning() << "3D picture: the face cells were not built:" << e.what();
            cells.clear();
        }
        // Drawn bottom to top: cells, section contours, then nodes and grid lines over them.
        DrawSortedCells3D(cells);
        if (M_.ContourLijnenTonen)
            DrawSectionContours3D();
    }
    DrawNodes3D();
    if (M_.Rasterlijnen)
        DrawGridLines3D();
}

std::vector<TGesorteerdeTriangles> TRender3D::BuildCells()
{
    std::vector<TGesorteerdeTriangles> cells;
    // Returns nothing when temperatures are missing or the range is zero, NaN or infinite, since
    // the range divides the colour fraction.
    if (!TemperaturesAvailable() || !(Max_ != Min_) || !std::isfinite(Max_ - Min_))
        return cells;
    // Faces are built in this order, and the stable sort keeps it among cells at equal distance.
    static constexpr int Order[FaceCount3D] = {1, 0, 5, 4, 3, 2};
    const auto built = [&](int face) {
        // In outer-face mode only face VlakNrContourlijnen is built, or all six faces when it is
        // 6.
        return !M_.VlakBuitenOmtrek || M_.VlakNrContourlijnen == face || M_.VlakNrContourlijnen == 6;
    };
    // Sized from the loops that will run.
    const size_t nI = size_t(std::max(M_.MaxICd - M_.MinICd, 0)),
                 nJ = size_t(std::max(M_.MaxJCd - M_.MinJCd, 0)),
                 nK = size_t(std::max(M_.MaxKCd - M_.MinKCd, 0));
    // Counts per face for the reserve, an upper bound because cells behind the eye are dropped.
    // Example: plotted i 1..4 and j 1..3 give nI 3, nJ 2 and 6 cells on each k face.
    const size_t perFace[FaceCount3D] = {nI * nJ, nI * nJ, nI * nK, nI * nK, nJ * nK, nJ * nK};
    size_t count = 0;
    for (int f : Order)
        if (built(f))
            count += perFace[f];
    cells.reserve(count);
    for (int f : Order)
        if (built(f))
            BuildFace(f, cells);
    // Painter's order: farthest first.
    std::stable_sort(cells.begin(), cells.end(),
                     [](const TGesorteerdeTriangles& a, const TGesorteerdeTriangles& b) {
                         // Farther cells come first, so nearer ones paint over them.
                         return a.AfstOogPt > b.AfstOogPt;
                     });
    return cells;
}

void TRender3D::BuildFace(int Face, std::vector<TGesorteerdeTriangles>& Cells)
{
    // Face planes and in-plane axes: 0/1 k fixed (x, y), 2/3 j fixed (x, z), 4/5 i fixed (y, z).
    const bool zFace = Face <= 1, yFace = Face == 2 || Face == 3;
    // plane is the fixed index of the face: the low or high end of the plotted box on that axis.
    const int plane = Face == 0   ? M_.MinKCd
                      : Face == 1 ? M_.MaxKCd
                      : Face == 2 ? M_.MinJCd
                      : Face == 3 ? M_.MaxJCd
                      : Face == 4 ? M_.MinICd
                                  : M_.MaxICd;
    const int aMin = zFace || yFace ? M_.MinICd : M_.MinJCd, aMax = zFace || yFace ? M_.MaxICd : M_.MaxJCd;
    const int bMin = zFace ? M_.MinJCd : M_.MinKCd, bMax = zFace ? M_.MaxJCd : M_.MaxKCd;
    const std::vector<double>& first = zFace || yFace ? Xs_ : Ys_;
    const std::vector<double>& second = zFace ? Ys_ : Zs_;
    const std::vector<double>& third = zFace ? Zs_ : (yFace ? Ys_ : Xs_);
    // The position vectors are 0-based and the grid indices 1-based, hence the -1.
    const double third0 = third[size_t(plane - 1)];
    // Node (i, j, k) of in-plane indices (a, b).
    const auto nodeOf = [&](int a, int b) -> std::uint32_t {
        if (zFace)
            return M_.Adres[size_t(a)][size_t(b)][size_t(plane)];
        if (yFace)
            return M_.Adres[size_t(a)][size_t(plane)][size_t(b)];
        return M_.Adres[size_t(plane)][size_t(a)][size_t(b)];
    };
    const double range = Max_ - Min_;
    const bool contours = M_.ContourLijnenTonen;
    // For the k faces the corners go (a, b), (a, b-1), (a-1, b-1), (a-1, b); for the other faces
    // they go (a, b), (a-1, b), (a-1, b-1), (a, b-1), the opposite way round.
    static constexpr int CornerA[2][4] = {{0, 0, -1, -1}, {0, -1, -1, 0}};
    static constexpr int CornerB[2][4] = {{0, -1, -1, 0}, {0, 0, -1, -1}};
    const int order = zFace ? 0 : 1;
    // Each cell spans grid indices a-1..a and b-1..b inside the plotted box.
    for (int a = aMin + 1; a <= aMax; ++a)
        for (int b = bMin + 1; b <= bMax; ++b) {
            TGesorteerdeTriangles cell;
            VectorType centroid;
            bool inFront = true;
            for (int c = 0; c < 4; ++c) {
                const int ca = a + CornerA[order][c], cb = b + CornerB[order][c];
                const std::uint32_t node = nodeOf(ca, cb);
                const double pa = first[size_t(ca - 1)], pb = second[size_t(cb - 1)];
                // Corners are placed from the axis positions, not from RasterCoordinaten.
                const VectorType world = PlaneToWorld(Face, pa, pb, third0);
                centroid = Sum3D(centroid, world);
                cell.Corner[size_t(c)] = Camera_.ToCamera(world);
                inFront = inFront && cell.Corner[size_t(c)].z > 0;
                // Colour fraction (T - Min_) / range: with a range of 10 to 30, a temperature of
                // 25 gives 0.75.
                cell.Col[size_t(c)] = MakeColor(TemperatureToRGB((NodeTemperature(node) - Min_) / range));
                if (c == 0)
                    cell.TekenenCategorie = CategoryShown(NodeCategory(node));
            }
            // A cell not wholly in front of the eye would be projected through
            // it, mirrored; like a clipped line it is left out.
            if (!inFront)
                continue;
            if (contours) {
                cell.VlakNummer = Face;
                // Temp1..4 are laid out as D00, D01, D10, D11 of ConrecCell3D, at (x1, y1), (x1,
                // y2), (x2, y1) and (x2, y2).
                cell.Temp1 = NodeTemperature(nodeOf(a - 1, b - 1));
                cell.Temp2 = NodeTemperature(nodeOf(a - 1, b));
                cell.Temp3 = NodeTemperature(nodeOf(a, b - 1));
                cell.Temp4 = NodeTemperature(nodeOf(a, b));
                cell.x1World = first[size_t(a - 2)];
                cell.x2World = first[size_t(a - 1)];
                cell.y1World = second[size_t(b - 2)];
                cell.y2World = second[size_t(b - 1)];
                cell.DerdeWaarde = third0;
            }
            // Sort key: the world distance from the eye point to the mean of the four corners.
            cell.AfstOogPt = Length3D(Difference3D(EyePoint3D, Scaled3D(centroid, 0.25)));
            Cells.push_back(cell);
        }
}

VectorType TRender3D::PlaneToWorld(int Face, double X, double Y, double Third) const
{
    // X and Y are the in-plane coordinates of the face and Third the fixed one, on the axes laid
    // out in BuildFace.
    if (Face <= 1)
        return {X, Y, Third};
    if (Face <= 3)
        return {X, Third, Y};
    return {Third, X, Y};
}

void TRender3D::DrawSortedCells3D(std::vector<TGesorteerdeTriangles>& Cells)
{
    if (M_.ContourLijnenTonen) {
        // Label flags and levels are reset for each picture. Each face and level is labelled once,
        // on the first segment drawn, which in painter's order lies in the farthest shown cell
        // that holds it.
        LabelDone_ = {};
        Levels_ = ContourLevels3D(Min_, Max_);
    }
    for (const TGesorteerdeTriangles& cell : Cells) {
        // Hidden categories are skipped here, after sorting.
        if (!cell.TekenenCategorie)
            continue;
        FillCellGouraud(cell);
        if (M_.ContourLijnenTonen)
            ContourCell3D(cell);
    }
}

void TRender3D::FillCellGouraud(const TGesorteerdeTriangles& Cell)
{
    QPoint p[4];
    QRgb c[4];
    for (int i = 0; i < 4; ++i) {
        VectorType v = Cell.Corner[size_t(i)];
        // The same pan shift as DrawCameraSegment3D; there is no clipping, since BuildFace kept
        // only cells wholly in front of the eye.
        v.x += PanX3D * v.z;
        v.y -= PanY3D * v.z;
        p[i] = ProjectCamera(v);
        c[i] = ToQRgb(Cell.Col[size_t(i)]);
    }
    FillQuadGouraud(Painter_, p, c);
}

void TRender3D::ContourCell3D(const TGesorteerdeTriangles& Cell)
{
    // Cell index 0, 0 is passed because the segment's cell is not read here; plane coordinates go
    // back to world through the cell's face.
    ConrecCell3D(Cell.Temp1, Cell.Temp2, Cell.Temp3, Cell.Temp4, Cell.x1World, Cell.x2World, Cell.y1World,
                 Cell.y2World, Levels_, 0, 0, [&](const TContourSegment3D& s) {
                     bool label = false;
                     bool& done = LabelDone_[size_t(Cell.VlakNummer)][size_t(s.Level)];
                     if (M_.WaardenContLijnTonen && !done) {
                         label = true;
                         done = true;
                     }
                     DrawWorldSegment3D(PlaneToWorld(Cell.VlakNummer, s.X1, s.Y1, Cell.DerdeWaarde),
                                        PlaneToWorld(Cell.VlakNummer, s.X2, s.Y2, Cell.DerdeWaarde), 0,
                                        Black3D, label, Levels_[size_t(s.Level)], TSegmentKind3D::Contour);
                 });
}

void TRender3D::DrawSectionContours3D()
{
    // Whole-face contours are drawn only in outer-face mode and need the levels set by
    // DrawSortedCells3D.
    if (!M_.VlakBuitenOmtrek || !TemperaturesAvailable() || Levels_.empty())
        return;
    // Faces 0..5 are drawn singly and 6 draws all; any other number draws none.
    if (M_.VlakNrContourlijnen >= 0 && M_.VlakNrContourlijnen <= 5)
        ContourFace(M_.VlakNrContourlijnen);
    else if (M_.VlakNrContourlijnen == 6)
        for (int f = 0; f < FaceCount3D; ++f)
            ContourFace(f);
}

void TRender3D::ContourFace(int Face)
{
    const bool zFace = Face <= 1, yFace = Face == 2 || Face == 3;
    const int plane = Face == 0   ? M_.MinKCd
                      : Face == 1 ? M_.MaxKCd
                      : Face == 2 ? M_.MinJCd
                      : Face == 3 ? M_.MaxJCd
                      : Face == 4 ? M_.MinICd
                                  : M_.MaxICd;
    // The grid covers every node of the face's two axes, while the plane comes from the plotted
    // box.
    const std::vector<double>& X = zFace || yFace ? Xs_ : Ys_;
    const std::vector<double>& Y = zFace ? Ys_ : Zs_;
    const std::vector<double>& third = zFace ? Zs_ : (yFace ? Ys_ : Xs_);
    const double third0 = third[size_t(plane - 1)];
    // Conrec indices are 0-based and Adres indices 1-based.
    const auto value = [&](int i, int j) {
        std::uint32_t node;
        if (zFace)
            node = M_.Adres[size_t(i + 1)][size_t(j + 1)][size_t(plane)];
        else if (yFace)
            node = M_.Adres[size_t(i + 1)][size_t(plane)][size_t(j + 1)];
        else
            node = M_.Adres[size_t(plane)][size_t(i + 1)][size_t(j + 1)];
        return NodeTemperature(node);
    };
    struct TWaardePlot {
        bool Algehad = false;
        int XC = 1, YC = 1;
    };
    std::array<TWaardePlot, ContourLevelCount> labels{};
    Conrec3D(
        value, 0, int(X.size()) - 1, 0, int(Y.size()) - 1, X, Y, Levels_, [&](const TContourSegment3D& s) {
            const int k = s.Level;
            bool label = false;
            // A level is labelled at most once per face, only in a cell past the first row and
            // column. For k > 0, the stored cell of level k-1 must also equal that of level k;
            // both start at (1, 1), and a label stores its own cell.
            if (M_.WaardenContLijnTonen && !labels[size_t(k)].Algehad && s.I > 1 && s.J > 1 &&
                (k == 0 || (labels[size_t(k - 1)].XC == labels[size_t(k)].XC &&
                            labels[size_t(k - 1)].YC == labels[size_t(k)].YC)))
                label = true;
            DrawWorldSegment3D(PlaneToWorld(Face, s.X1, s.Y1, third0), PlaneToWorld(Face, s.X2, s.Y2, third0),
                               0, Black3D, label, Levels_[size_t(k)], TSegmentKind3D::Contour);
            if (label)
                labels[size_t(k)] = {true, s.I, s.J};
        });
}
