// Line work of the 3D picture: coordinate axes with arrow heads, captions and
// scale, node symbols and numbers, the model box, the partial-load outline,
// grid lines and the outlines of the category volumes.
#include "views3d/Render3D.h"

#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "charts/PlotGeometry.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {
// Resource numbers of the three axis captions, passed to LoadUIText in DrawAxis.
constexpr int TextXAxis = TextNo(760), TextYAxis = TextNo(761), TextZAxis = TextNo(762);

int Round(double v)
{
    return int(RoundHalfEven(v));
}
} // namespace

void TRender3D::DrawCoordinateAxes3D()
{
    const TBox3D& b = Box_;
    if (b.MinX > b.MaxX)
        return; // no node yet
    // Each axis starts at the box minimum along its own direction and at the larger of 0 and the
    // box minimum on the other two, so all three pass through the origin when the box contains it.
    const double x0 = std::max(b.MinX, 0.0), y0 = std::max(b.MinY, 0.0), z0 = std::max(b.MinZ, 0.0);
    const VectorType xs{b.MinX, y0, z0}, ys{x0, b.MinY, z0}, zs{x0, y0, b.MinZ};
    // The length is the model's extent along the axis, taken with fabs so that reversed bounds
    // still give a forward segment; the segment kind tells the axes apart.
    DrawWorldSegment3D(xs, Sum3D(xs, {std::fabs(M_.MaxXCoord - M_.MinXCoord), 0, 0}), 0, Red3D, false, 0,
                       TSegmentKind3D::AxisX);
    DrawWorldSegment3D(ys, Sum3D(ys, {0, std::fabs(M_.MaxYCoord - M_.MinYCoord), 0}), 0, Red3D, false, 0,
                       TSegmentKind3D::AxisY);
    DrawWorldSegment3D(zs, Sum3D(zs, {0, 0, std::fabs(M_.MaxZCoord - M_.MinZCoord)}), 0, Red3D, false, 0,
                       TSegmentKind3D::AxisZ);
}

void TRender3D::DrawAxis(TSegmentKind3D Kind, QPoint A, QPoint B)
{
    try {
        const int x1 = A.x(), y1 = A.y(), x2 = B.x(), y2 = B.y();
        // Ten percent longer, with an arrow head at the end.
        const int xe = x2 + Round(0.1 * (x2 - x1)), ye = y2 + Round(0.1 * (y2 - y1));
        CanvasPen(Canvas_, ToQColor(Red3D), Qt::SolidLine, pmCopy, PenWidth(1, 3));
        CanvasLine(Canvas_, x1, y1, xe, ye);
        DrawArrowHead(false, x1, y1, xe, ye);
        const int caption = Kind == TSegmentKind3D::AxisX   ? TextXAxis
                            : Kind == TSegmentKind3D::AxisY ? TextYAxis
                                                            : TextZAxis;
        CanvasFont(Canvas_, QStringLiteral("Courier new"), TextPoints(FigureFontSize - 2.0), ToQColor(Blue3D),
                   true);
        // A caption that would start in the legend column is moved right of
        // it, so that it is not cut at the picture's edge.
        int xc = xe + Round(0.0075 * Vp_.Width);
        if (Painter_.hasClipping())
            xc = std::max(xc, int(std::ceil(Painter_.clipBoundingRect().left())));
        CanvasText(Canvas_, xc, ye + Round(0.0075 * Vp_.Height) - 5, LoadUIText(caption));
        if (!AxisDivisions3D)
            return;
        const double lo = Kind == TSegmentKind3D::AxisX   ? M_.MinXCoord
                          : Kind == TSegmentKind3D::AxisY ? M_.MinYCoord
                                                          : M_.MinZCoord;
        const double hi = Kind == TSegmentKind3D::AxisX   ? M_.MaxXCoord
                          : Kind == TSegmentKind3D::AxisY ? M_.MaxYCoord
                                                          : M_.MaxZCoord;
        CanvasPen(Canvas_, ToQColor(Blue3D), Qt::SolidLine, pmCopy, PenWidth(1, 3));
        CanvasFont(Canvas_, QStringLiteral("Courier new"), TextPoints(FigureFontSize - 4.0), ToQColor(Red3D),
                   false);
        // Ten ticks at tenths of the unextended segment A to B, with k = 10 landing on B and no
        // tick at A; for lo = 0 and hi = 5 the labels read 0.5, 1.0 up to 5.0.
        for (int k = 1; k <= 10; ++k) {
            const int x = Round(x1 + k * (x2 - x1) / 10.0), y = Round(y1 + k * (y2 - y1) / 10.0);
            CanvasCircle(Canvas_, x, y, 6);
            CanvasFill(Canvas_, x, y, ToQColor(Blue3D), fsSurface, ToQColor(Red3D), Qt::SolidPattern);
            CanvasText(Canvas_, x, y - 4, RealToStr(8, 8, 3, lo + k * (hi - lo) / 10));
        }
    } catch (const std::exception& e) {
        qWarning() << "3D picture: an axis was not drawn:" << e.what();
    }
}

void TRender3D::DrawArrowHead(bool Double, int X0, int Y0, int X1, int Y1)
{
    // Wing length is 1% of the viewport width.
    const double L = 0.01 * Vp_.Width;
    const int dx = X1 - X0, dy = Y1 - Y0;
    // atan gives the shaft angle only within (-pi/2, pi/2); a vertical shaft is handled separately
    // to avoid dividing by zero.
    const double q = dx != 0 ? std::atan(double(dy) / dx) : (Y1 > Y0 ? M_PI / 2 : -M_PI / 2);
    // s mirrors the wings for shafts pointing left, the half-plane that atan cannot distinguish.
    const int s = dx >= 0 ? 1 : -1;
    const auto wings = [&](int x, int y) {
        // Example: a shaft pointing right (q = 0, s = 1) gives wing ends at (x - 0.71L, y - 0.71L)
        // and (x - 0.71L, y + 0.71L), two lines swept back at 45 degrees.
        CanvasLine(Canvas_, x, y, x + s * Round(L * std::sin(q - M_PI / 4)),
                   y - s * Round(L * std::sin(q + M_PI / 4)));
        CanvasLine(Canvas_, x, y, x - s * Round(L * std::sin(q + M_PI / 4)),
                   y - s * Round(L * std::sin(q - M_PI / 4)));
    };
    wings(X1, Y1);
    if (Double)
        wings(Round(X0 + 0.9 * dx), Round(Y0 + 0.9 * dy));
}

void TRender3D::DrawNodes3D()
{
    if (M_.AlleenBuitenOmtrek || !M_.KnoopnummersIndicatie)
        DrawModelBox3D();
    // A value of -1 marks a node with no symbol; DrawNodeSymbol records the positions of the nodes
    // it draws.
    std::fill(NodeValuePositions.X.begin(), NodeValuePositions.X.end(), -1);
    std::fill(NodeValuePositions.Y.begin(), NodeValuePositions.Y.end(), -1);
    // resize only appends false for nodes beyond the current length; existing flags keep their
    // values for the selection branch.
    M_.TekenenKnopen.resize(N_, false);
    const int nx = M_.NX, ny = M_.NY, nz = M_.NZ;
    // Nodes are numbered from 1 with k varying fastest, so n = (i-1)*ny*nz + (j-1)*nz + k; with
    // 2x2x2 nodes, (1,1,2) is 2, (1,2,1) is 3 and (2,1,1) is 5.
    const auto each = [&](auto f) {
        int n = 0;
        for (int i = 1; i <= nx; ++i)
            for (int j = 1; j <= ny; ++j)
                for (int k = 1; k <= nz; ++k)
                    f(i, j, k, ++n);
    };
    // In selection mode only nodes already flagged in TekenenKnopen are drawn, and the
    // partial-load outline is drawn only on this path.
    if (M_.SelectieKnopen) {
        each([&](int i, int j, int k, int n) {
            if (M_.TekenenKnopen[size_t(n - 1)])
                DrawNode3D(i, j, k, n);
        });
        if (M_.TekenDeelOppervl)
            DrawPartialLoadOutline();
        return;
    }
    // Values 0..2 limit the nodes to an index range along i, j or k; nodes outside it are
    // unflagged, so DrawNodeSymbol skips them.
    const int axis = M_.KeuzePlotVlak;
    if (axis >= 0 && axis <= 2) {
        each([&](int i, int j, int k, int n) {
            const bool inside = axis == 0   ? M_.MinICd <= i && i <= M_.MaxICd
                                : axis == 1 ? M_.MinJCd <= j && j <= M_.MaxJCd
                                            : M_.MinKCd <= k && k <= M_.MaxKCd;
            if (inside)
                DrawNode3D(i, j, k, n);
            else
                M_.TekenenKnopen[size_t(n - 1)] = false;
        });
        return;
    }
    if (!M_.AlleenBuitenOmtrek && !PlotTemperatures3D) {
        each([&](int i, int j, int k, int n) { DrawNode3D(i, j, k, n); });
        return;
    }
    const int face = M_.WelkVlakKnopenZichtbaar;
    each([&](int i, int j, int k, int n) {
        // Face order is k-min, k-max, j-min, j-max, i-min, i-max; face 6 means any outer face, and
        // any other value shows no node.
        const bool on[FaceCount3D] = {k == 1, k == nz, j == 1, j == ny, i == 1, i == nx};
        bool shown = false;
        if (face >= 0 && face <= 5)
            shown = on[face];
        else if (face == 6)
            shown = on[0] || on[1] || on[2] || on[3] || on[4] || on[5];
        if (shown)
            DrawNode3D(i, j, k, n);
    });
}

void TRender3D::DrawNode3D(int I, int J, int K, int Node)
{
    try {
        const int category = NodeCategory(std::uint32_t(Node));
        // A node of category 0 is skipped and its flag is left unchanged.
        if (category == 0)
            return;
        // The flag is what lets DrawNodeSymbol draw this node later.
        M_.TekenenKnopen[size_t(Node - 1)] = true;
        const auto flag = [&](const std::vector<std::vector<std::vector<bool>>>& r) {
            const size_t i = size_t(I - 1), j = size_t(J - 1), k = size_t(K - 1);
            // Lookups outside the nested vectors count as false instead of indexing out of range.
            return i < r.size() && j < r[i].size() && k < r[i][j].size() && r[i][j][k];
        };
        const bool transition = Method3D == 1 && M_.OvergangSymbolenTonen &&
                                (flag(M_.RandKnoopXr) || flag(M_.RandKnoopYr) || flag(M_.RandKnoopZr));
        // Points is indexed by the node number itself, while TekenenKnopen uses Node - 1.
        const VectorType& p = M_.Points[size_t(Node)];
        // A zero-length segment places the node; its kind selects the plain or transition symbol.
        DrawWorldSegment3D(p, p, Node, CategoryColour(category), false, 0,
                           transition ? TSegmentKind3D::NodeTransition : TSegmentKind3D::Node);
    } catch (const std::exception& e) {
        qWarning() << "3D picture: node" << Node << "was not drawn:" << e.what();
    }
}

void TRender3D::DrawNodeSymbol(int Node, QPoint At, TSegmentKind3D Kind, TColor Colour)
{
    // Only numbers 1..size that DrawNode3D has flagged get a symbol.
    if (Node < 1 || size_t(Node) > M_.TekenenKnopen.size() || !M_.TekenenKnopen[size_t(Node - 1)])
        return;
    const bool shown = CategoryShown(NodeCategory(std::uint32_t(Node)));
    if (M_.KnoopnummersIndicatie && shown) {
        int d = M_.DiameterKnopen;
        int width = 3;
        // When printing, the diameter is ten times larger and the pen is 10 wide.
        if (Window_.Printing) {
            d *= 10;
            width = 10;
        }
        QColor pen = PlotTemperatures3D ? QColor(Qt::black) : ToQColor(Colour);
        // Transition symbols always use the category colour and a pen 3 wide, with three times the
        // diameter, applied after the printing scale (a diameter of 4 becomes 40 and then 120).
        if (Kind == TSegmentKind3D::NodeTransition) {
            pen = ToQColor(Colour);
            width = 3;
            d = Round(3.0 * d);
        }
        CanvasPen(Canvas_, pen, Qt::SolidLine, pmCopy, width);
        if (d <= 1) // a circle of one pixel is the pen's dot
            Painter_.drawPoint(At);
        else
            CanvasCircle(Canvas_, At.x(), At.y(), d);
        // A position is recorded only when a symbol is actually drawn.
        NodeValuePositions.X[size_t(Node - 1)] = At.x();
        NodeValuePositions.Y[size_t(Node - 1)] = At.y();
    }
    if (M_.KnoopnummersPlotten && shown) {
        CanvasFont(Canvas_, QStringLiteral("Times New Roman"), TextPoints(FigureFontSize - 4.0),
                   ToQColor(Blue3D), true);
        CanvasText(Canvas_, At.x(), At.y(), QString::number(Node));
    }
}

void TRender3D::DrawPartialLoadOutline()
{
    const int plane = M_.KeuzePlotVlak;
    // Planes 0/1 lie at the z minimum/maximum, 2/3 at the x minimum/maximum and 4/5 at the y
    // minimum/maximum.
    if (plane < 0 || plane > 5)
        return;
    const TBox3D& b = Box_;
    VectorType p[4];
    for (int i = 0; i < 4; ++i) {
        // Rows 1..4 of the α and β tables give the four corners as fractions along the plane's two
        // in-plane axes; for example, α = 0.5 on plane 0 is halfway across the box in x.
        const double al = M_.α[size_t(i + 1)][size_t(plane)], be = M_.β[size_t(i + 1)][size_t(plane)];
        if (plane <= 1)
            p[i] = {b.MinX + al * (b.MaxX - b.MinX), b.MinY + be * (b.MaxY - b.MinY),
                    plane == 0 ? b.MinZ : b.MaxZ};
        else if (plane <= 3)
            p[i] = {plane == 2 ? b.MinX : b.MaxX, b.MinY + al * (b.MaxY - b.MinY),
                    b.MinZ + be * (b.MaxZ - b.MinZ)};
        else
            p[i] = {b.MinX + al * (b.MaxX - b.MinX), plane == 4 ? b.MinY : b.MaxY,
                    b.MinZ + be * (b.MaxZ - b.MinZ)};
    }
    for (int i = 0; i < 4; ++i)
        DrawWorldSegment3D(p[i], p[(i + 1) % 4], 0, Red3D, false, 0, TSegmentKind3D::PartialOutline);
}

void TRender3D::DrawModelBox3D()
{
    // The box runs from the origin to the maximum coordinates, not from Box_'s minimums.
    const double X = M_.MaxXCoord, Y = M_.MaxYCoord, Z = M_.MaxZCoord;
    const VectorType faces[6][4] = {
        {{0, 0, 0}, {X, 0, 0}, {X, Y, 0}, {0, Y, 0}}, {{0, 0, Z}, {X, 0, Z}, {X, Y, Z}, {0, Y, Z}},
        {{0, 0, 0}, {X, 0, 0}, {X, 0, Z}, {0, 0, Z}}, {{0, Y, 0}, {X, Y, 0}, {X, Y, Z}, {0, Y, Z}},
        {{0, 0, 0}, {0, Y, 0}, {0, Y, Z}, {0, 0, Z}}, {{X, 0, 0}, {X, Y, 0}, {X, Y, Z}, {X, 0, Z}},
    };
    // The six faces are drawn as closed quads, so each of the 12 box edges is drawn twice.
    for (const auto& f : faces)
        for (int i = 0; i < 4; ++i)
            DrawWorldSegment3D(f[i], f[(i + 1) % 4], 0, Black3D, false, 0, TSegmentKind3D::ModelBox);
}

void TRender3D::DrawGridLines3D()
{
    const auto& R = M_.RasterCoordinaten;
    // Negative counts are treated as zero, so no lines are drawn.
    const size_t nx = size_t(std::max(M_.NX, 0)), ny = size_t(std::max(M_.NY, 0)),
                 nz = size_t(std::max(M_.NZ, 0));
    const auto line = [&](const VectorType& a, const VectorType& b) {
        DrawWorldSegment3D(a, b, 0, Silver3D, false, 0, TSegmentKind3D::GridLine);
    };
    // Joins neighbours along i; with nx = 3, each (j, k) row gets 2 segments.
    for (size_t i = 1; i < nx; ++i)
        for (size_t j = 0; j < ny; ++j)
            for (size_t k = 0; k < nz; ++k)
                line(R[i - 1][j][k], R[i][j][k]);
    for (size_t i = 0; i < nx; ++i)
        for (size_t j = 1; j < ny; ++j)
            for (size_t k = 0; k < nz; ++k)
                line(R[i][j - 1][k], R[i][j][k]);
    for (size_t i = 0; i < nx; ++i)
        for (size_t j = 0; j < ny; ++j)
            for (size_t k = 1; k < nz; ++k)
                line(R[i][j][k - 1], R[i][j][k]);
}

void TRender3D::DrawVolumes3D()
{
    DrawEightPointVolumes3D();
    DrawCylinderVolumes3D();
    DrawLayerVolumes3D();
}

void TRender3D::DrawEightPointVolumes3D()
{
    if (M_.NVolumes8Point <= 0 || !(M_.Volume8PuntenGeneren || M_.AllesTegelijkGenereren))
        return;
    // Corners 0-1-2-3 form one face and 4-5-6-7 the opposite face; the remaining four pairs join
    // them.
    static constexpr int Edges[12][2] = {{0, 3}, {1, 2}, {4, 7}, {5, 6}, {0, 4}, {1, 5},
                                         {3, 7}, {2, 6}, {0, 1}, {4, 5}, {3, 2}, {7, 6}};
    // The count is capped by the shortest of the three lists, so every index below stays in range.
    const size_t n =
        std::min({size_t(M_.NVolumes8Point), M_.PrismaVorm.size(), M_.PrismaVormCategorie.size()});
    for (size_t v = 0; v < n; ++v) {
        const TColor colour = CategoryColour(M_.PrismaVormCategorie[v]);
        for (const auto& e : Edges)
            DrawWorldSegment3D(M_.PrismaVorm[v][size_t(e[0])], M_.PrismaVorm[v][size_t(e[1])], 0, colour,
                               false, 0, TSegmentKind3D::Volume);
    }
}

void TRender3D::DrawCylinderVolumes3D()
{
    if (M_.NVolumesCilinder <= 0 || !(M_.CilinderGeneren || M_.AllesTegelijkGenereren))
        return;
    const auto& c = M_.CilinderVorm;
    const size_t n = std::min(
        {size_t(M_.NVolumesCilinder), c.Coordinaten.size(), c.Straal.size(), M_.CilinderCategorie.size()});
    // A step of 10 degrees makes 36 steps around the cylinder.
    constexpr double Step = M_PI / 18;
    for (size_t v = 0; v < n; ++v) {
        const VectorType A = c.Coordinaten[v][0], B = c.Coordinaten[v][1];
        const double r = c.Straal[v];
        const VectorType axis = Difference3D(B, A);
        // e1 is perpendicular to both A and the axis, and e2 to e1 and the axis, so that e1 and e2
        // span the circle's plane at each end.
        const VectorType e1 = Normalised3D(Cross3D(Scaled3D(A, -1), axis));
        const VectorType e2 = Normalised3D(Cross3D(e1, axis));
        const auto at = [&](const VectorType& base, double phi) {
            return Sum3D(base, Scaled3D(Sum3D(Scaled3D(e1, std::cos(phi)), Scaled3D(e2, std::sin(phi))), r));
        };
        const TColor colour = CategoryColour(M_.CilinderCategorie[v]);
        // Each step draws one line along the cylinder and one rim segment at each end.
        for (int s = 0; s <= 36; ++s) {
            const double phi = s * Step;
            DrawWorldSegment3D(at(A, phi), at(B, phi), 0, colour, false, 0, TSegmentKind3D::Volume);
            DrawWorldSegment3D(at(A, phi), at(A, phi + Step), 0, colour, false, 0, TSegmentKind3D::Volume);
            DrawWorldSegment3D(at(B, phi), at(B, phi + Step), 0, colour, false, 0, TSegmentKind3D::Volume);
        }
    }
}

void TRender3D::DrawLayerVolumes3D()
{
    if (M_.NVolumesLagen <= 0 || !(M_.LagenGeneren || M_.AllesTegelijkGenereren))
        return;
    const auto& l = M_.LagenVorm;
    const size_t n = std::min({size_t(M_.NVolumesLagen), l.Richting.size(), l.LaagsteWaarde.size(),
                               l.HoogsteWaarde.size(), M_.LagenVormCategorie.size()});
    const double X = M_.MaxXCoord, Y = M_.MaxYCoord, Z = M_.MaxZCoord;
    for (size_t v = 0; v < n; ++v) {
        const TColor colour = CategoryColour(M_.LagenVormCategorie[v]);
        // Each layer is outlined by two planes, at its lowest and highest values, across the full
        // model extent.
        for (double c : {l.LaagsteWaarde[v], l.HoogsteWaarde[v]}) {
            VectorType p[4];
            // Direction 0, 1 or 2 gives a plane normal to x, y or z; for any other value, continue
            // skips that plane.
            switch (l.Richting[v]) {
            case 0:
                p[0] = {c, 0, 0}, p[1] = {c, Y, 0}, p[2] = {c, Y, Z}, p[3] = {c, 0, Z};
                break;
            case 1:
                p[0] = {0, c, 0}, p[1] = {X, c, 0}, p[2] = {X, c, Z}, p[3] = {0, c, Z};
                break;
            case 2:
                p[0] = {0, 0, c}, p[1] = {X, 0, c}, p[2] = {X, Y, c}, p[3] = {0, Y, c};
                break;
            default:
                continue;
            }
            for (int i = 0; i < 4; ++i)
                DrawWorldSegment3D(p[i], p[(i + 1) % 4], 0, colour, false, 0, TSegmentKind3D::Volume);
        }
    }
}
