/*
 * Sets up and drives the drawing of the 3D picture. Draw3DPicture wraps one TRender3D in a saved
 * painter state and a catch-all handler. Draw then runs its steps in a fixed order: the viewport
 * and model arrays, the node points, the camera, the clipped scene, and, unless a drag is in
 * progress, the title, legend, icon and a one-time warning. Viewport3D maps normalised coordinates
 * to pixels, and DrawCameraSegment3D turns one camera-space segment into a line, node symbol, axis
 * or labelled contour. RendererMemory3D keeps the box, the last viewing direction and the warning
 * count between pictures, and is reset with the other program state.
 */
#include "views3d/CalidrexTeken3D.h"

#include "views3d/ColourScale3D.h"
#include "views3d/Render3D.h"

#include "app/NumberFormat.h"
#include "charts/PlotGeometry.h"
#include "model3d/Grid3D.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <exception>

// One instance for the whole program, built on first use; it carries values from one picture to
// the next.
TRendererMemory3D& RendererMemory3D()
{
    static TRendererMemory3D memory;
    return memory;
}

namespace {
// Registered during static initialisation; the reset assigns a default-constructed memory, so the
// next picture starts from default values.
const bool RendererMemoryResetAdded = AddStateReset([] { RendererMemory3D() = TRendererMemory3D{}; });
} // namespace

TViewport3D Viewport3D(int Width, int Height)
{
    TViewport3D v;
    v.Width = Width;
    v.Height = Height;
    // Worked example, 800 × 600: LeftMargin 80, TopBand 49 (4.92 % of 600 rounded), the area x
    // from -79 to 719 and y from 49 to 550.
    v.LeftMargin = int(RoundHalfEven(0.1 * Width));
    v.TopBand = int(RoundHalfEven(0.082 * Height));
    v.AreaLeft = 1 - v.LeftMargin;
    v.AreaRight = Width - 1 - v.LeftMargin;
    v.AreaTop = v.TopBand;
    v.AreaBottom = Height - 1 - v.TopBand;
    v.HalfWidth = (v.AreaRight - v.AreaLeft) / 2.0;
    v.CentreX = v.AreaLeft + v.HalfWidth;
    // HalfHeight is negative so that a larger YN moves up the screen: with the numbers above it is
    // -250.5 and CentreY 299.5, so YN = 1 lands on AreaTop 49 and YN = -1 on AreaBottom 550.
    v.HalfHeight = (v.AreaTop - v.AreaBottom) / 2.0;
    v.CentreY = v.AreaBottom + v.HalfHeight;
    return v;
}

QPoint TViewport3D::ProjectToScreen3D(double XN, double YN) const
{
    // Far outside points are held at a distance the painter still handles.
    static constexpr double Far = 1e6;
    // NaN and infinite coordinates become pixel 0; others are clamped to ±1e6 before rounding, so
    // the conversion to int stays in range.
    const auto pixel = [](double v) {
        if (!std::isfinite(v))
            return 0;
        return int(RoundHalfEven(std::clamp(v, -Far, Far)));
    };
    // XN = 1 gives AreaRight and XN = -1 AreaLeft; for a width of 800 these are 719 and -79.
    return {pixel(HalfWidth * XN + CentreX), pixel(HalfHeight * YN + CentreY)};
}

QColor TemperatureColour3D(double Fraction)
{
    // The fraction goes through the wavelength scale of TemperatureToRGB and the packed framework
    // colour before becoming a QColor.
    return ToQColor(MakeColor(TemperatureToRGB(Fraction)));
}

TRender3D::TRender3D(QPainter& Painter, int Width, int Height, const TPicture3DWindow& Window)
    : Painter_(Painter), Canvas_{Painter}, Window_(Window), M_(Model3D), Vp_(Viewport3D(Width, Height)),
      Box_(RendererMemory3D().Box)
{
}

void Draw3DPicture(QPainter& Painter, int Width, int Height, const TPicture3DWindow& Window)
{
    // An inactive painter or an empty size draws nothing, not even the white frame.
    if (!Painter.isActive() || Width <= 0 || Height <= 0)
        return;
    // Saved before and restored after, also when drawing throws, so pens, brushes and clipping set
    // while drawing do not reach the caller.
    Painter.save();
    try {
        TRender3D(Painter, Width, Height, Window).Draw();
    } catch (const std::exception& e) {
        qWarning() << "3D picture: drawing stopped:" << e.what();
    } catch (...) {
        qWarning() << "3D picture: drawing stopped by an unknown exception";
    }
    Painter.restore();
}

void TRender3D::Draw()
{
    // The order matters: SetUpViewport sizes RasterCoordinaten and N_, CollectNodePoints3D copies
    // them into Points, and SetUpView builds the box and camera from Points.
    SetUpViewport();
    CollectNodePoints3D();
    SetUpView();
    // The scene stays within the picture area: a turned or zoomed model never
    // covers the title band or the legend column.
    Painter_.save();
    Painter_.setClipRect(QRect(QPoint(Vp_.LeftMargin, Vp_.TopBand), QPoint(Vp_.Width - 5, Vp_.Height - 5)),
                         Qt::IntersectClip);
    DrawCoordinateAxes3D();
    // While dragging only the axes are drawn; the early return below also skips the title, legend,
    // icon and the category warning.
    if (!Dragging3D) {
        DrawModel3D();
        if (M_.VolumeEntiteitenTonen)
            DrawVolumes3D();
    }
    Painter_.restore();
    if (Dragging3D)
        return;
    DrawTitleBlock3D();
    DrawLegend3D();
    DrawPlotIcon3D();
    // Said once, until the number of such nodes changes.
    int& reported = RendererMemory3D().ReportedBadCategoryNodes;
    // reported is updated after every full picture, so the warning comes back whenever the count
    // changes, including after it has dropped to zero.
    if (BadCategoryNodes_ > 0 && BadCategoryNodes_ != reported)
        qWarning() << "3D picture:" << BadCategoryNodes_ << "nodes have a material category outside 1 .."
                   << M_.NCategorien << "and are left out";
    reported = BadCategoryNodes_;
}

void TRender3D::SetUpViewport()
{
    // The start state of a canvas: black pen, and the frame cleared white.
    CanvasPen(Canvas_, Qt::black, Qt::SolidLine, pmCopy, 1);
    CanvasBrush(Canvas_, Qt::SolidPattern, Qt::white);
    CanvasRectangle(Canvas_, -Vp_.LeftMargin, 0, Vp_.Width - 4, Vp_.Height - 4);
    CanvasBrush(Canvas_, Qt::NoBrush, Qt::white);

    // With flags 6, 7 and 8 clear, each component of the rotation vector is ±1 from AxisNormals3D;
    // with a flag set, that component is kept as it is.
    RotationVector3D.x = ViewFlags3D[6] ? RotationVector3D.x : (AxisNormals3D[1] ? 1 : -1);
    RotationVector3D.y = ViewFlags3D[7] ? RotationVector3D.y : (AxisNormals3D[2] ? -1 : 1);
    RotationVector3D.z = ViewFlags3D[8] ? RotationVector3D.z : (AxisNormals3D[3] ? 1 : -1);

    // Negative grid sizes count as 0, which makes N_ 0 so no nodes are numbered; node numbers
    // otherwise run 1..N_.
    const int nx = std::max(M_.NX, 0), ny = std::max(M_.NY, 0), nz = std::max(M_.NZ, 0);
    N_ = std::uint32_t(nx) * std::uint32_t(ny) * std::uint32_t(nz);
    // resize keeps the existing show/hide choices and adds new categories hidden.
    M_.TekenenCategorie.resize(size_t(std::max(M_.NCategorien, 0)), false);
    M_.Vertices = N_;
    NodeValuePositions.X.resize(N_);
    NodeValuePositions.Y.resize(N_);
    TimeIndex_ = Window_.TimeIndex;
    // Counted from node 1 upward; NodeCategory gives 0 for a node without a valid category,
    // including one past the end of CategorieNummer.
    for (std::uint32_t n = 1; n <= N_; ++n)
        if (NodeCategory(n) == 0)
            ++BadCategoryNodes_;
    // Node coordinates for every index triple (contents kept).
    M_.RasterCoordinaten.resize(size_t(nx));
    for (auto& plane : M_.RasterCoordinaten) {
        plane.resize(size_t(ny));
        for (auto& line : plane)
            line.resize(size_t(nz));
    }
    if (N_ > 0)
        NumberGridNodes();
}

void TRender3D::CollectNodePoints3D()
{
    // Points is 1-based: slot 0 stays a zero vector, and node n = ((i-1)·ny + (j-1))·nz + k with i
    // outermost, the same numbering as FillAdres.
    M_.Points.assign(size_t(N_) + 1, VectorType{});
    size_t n = 1;
    for (const auto& plane : M_.RasterCoordinaten)
        for (const auto& line : plane)
            for (const VectorType& p : line)
                M_.Points[n++] = p;
}

void TRender3D::SetUpView()
{
    // With flag 12 clear the view is automatic: the box is rebuilt from every node point, and the
    // look-at and eye points follow it; the view angle is also recomputed unless flag 9 is set and
    // an earlier angle exists.
    if (!ViewFlags3D[12]) {
        Box_ = TBox3D{};
        for (size_t n = 1; n < M_.Points.size(); ++n)
            Box_.Add(M_.Points[n]);
        LookAtPoint3D = AutomaticLookAtPoint3D(Box_, FullScreen3D);
        EyePoint3D = AutomaticEyePoint3D(Box_, FullScreen3D);
        if (!(ViewFlags3D[9] && PreviousViewAngle3D != 0)) {
            ViewAngle3D = AutomaticViewAngle3D(Box_, EyePoint3D, LookAtPoint3D);
            PreviousViewAngle3D = ViewAngle3D;
        }
    }
    TRendererMemory3D& memory = RendererMemory3D();
    // The last viewing direction is passed in so that an eye on the look-at point keeps the
    // previous direction; the new one is stored for the next picture.
    Camera_ = SetUpCamera3D(EyePoint3D, LookAtPoint3D, RotationVector3D, ViewAngle3D, memory.LastW);
    memory.LastW = Camera_.W;
    if (ViewFlags3D[11])
        ShowViewInWindow3D();
}

void TRender3D::ShowViewInWindow3D()
{
    // Cleared first, so the fields are sent once per request even if the callback throws.
    ViewFlags3D[11] = false;
    const auto field = [](double v) { return QString::asprintf("%8.3f", v); };
    // The angle is sent in degrees: 0.5 rad becomes " 28.648" in seven columns.
    const std::array<QString, 10> texts = {
        field(LookAtPoint3D.x),    field(LookAtPoint3D.y),
        field(LookAtPoint3D.z),    field(EyePoint3D.x),
        field(EyePoint3D.y),       field(EyePoint3D.z),
        field(RotationVector3D.x), field(RotationVector3D.y),
        field(RotationVector3D.z), QString::asprintf("%7.3f", ViewAngle3D * 180 / M_PI)};
    try {
        if (Window_.ShowView)
            Window_.ShowView(texts);
    } catch (const std::exception& e) {
        qWarning() << "3D picture: showing the view failed:" << e.what();
    }
    // The saved points are stored whether or not the callback succeeded.
    SavedLookAtPoint3D = LookAtPoint3D;
    SavedEyePoint3D = EyePoint3D;
}

QPoint TRender3D::ProjectCamera(const VectorType& C) const
{
    double xn = 0, yn = 0;
    PerspectiveDivide3D(C, xn, yn);
    return Vp_.ProjectToScreen3D(xn, yn);
}

void TRender3D::DrawWorldSegment3D(const VectorType& P1, const VectorType& P2, int Node, TColor Colour,
                                   bool Label, double Level, TSegmentKind3D Kind)
{
    DrawCameraSegment3D(Camera_.ToCamera(P1), Camera_.ToCamera(P2), Node, Colour, Label, Level, Kind);
}

void TRender3D::DrawCameraSegment3D(VectorType C1, VectorType C2, int Node, TColor Colour, bool Label,
                                    double Level, TSegmentKind3D Kind)
{
    // NaN and magnitudes beyond 1e50 are set to 0 so that the clipping and projection below work
    // on finite numbers.
    for (double* v : {&C1.x, &C1.y, &C1.z, &C2.x, &C2.y, &C2.z})
        if (!(std::fabs(*v) <= 1e50))
            *v = 0;
    // The pan is a shift of the normalised picture: scaled by the depth here.
    C1.x += PanX3D * C1.z;
    // Adding PanX3D·z to x shifts x/z by exactly PanX3D after the divide: with x 2, z 4 and pan
    // 0.2 the result is (2 + 0.8)/4 = 0.7 instead of 0.5. PanY3D is subtracted, so a positive
    // value moves the picture down.
    C2.x += PanX3D * C2.z;
    C1.y -= PanY3D * C1.z;
    C2.y -= PanY3D * C2.z;
    const bool axis =
        Kind == TSegmentKind3D::AxisX || Kind == TSegmentKind3D::AxisY || Kind == TSegmentKind3D::AxisZ;
    // Axes skip the pyramid clipping; every other kind is cut to the view and dropped when nothing
    // of it is visible.
    if (!axis && !ClipToViewPyramid3D(C1, C2))
        return;
    const QPoint a = ProjectCamera(C1), b = ProjectCamera(C2);
    if (axis) {
        // Unclipped, but an axis reaching behind the eye would be drawn
        // through it, mirrored.
        if (DrawAxes3D && C1.z > 0 && C2.z > 0)
            DrawAxis(Kind, a, b);
        return;
    }
    switch (Kind) {
    case TSegmentKind3D::Node:
    case TSegmentKind3D::NodeTransition:
        // A node symbol is placed at the first end point of the segment.
        DrawNodeSymbol(Node, a, Kind, Colour);
        return;
    case TSegmentKind3D::GridLine:
        CanvasPen(Canvas_, ToQColor(Silver3D), Qt::SolidLine, pmCopy, PenWidth(1, 3));
        break;
    case TSegmentKind3D::PartialOutline:
    case TSegmentKind3D::Volume:
        CanvasPen(Canvas_, ToQColor(Colour), Qt::SolidLine, pmCopy, PenWidth(2, 5));
        break;
    default: // contour line, model box
        CanvasPen(Canvas_, ToQColor(Colour), Qt::SolidLine, pmCopy, PenWidth(1, 3));
        break;
    }
    CanvasLine(Canvas_, a.x(), a.y(), b.x(), b.y());
    // The label is written at the first end of the segment with the level value; ContourCell3D and
    // ContourFace decide which segments get one.
    if (Kind == TSegmentKind3D::Contour && Label) {
        CanvasFont(Canvas_, QStringLiteral("Times New Roman"), TextPoints(FigureFontSize - 4.0),
                   ToQColor(Blue3D), true);
        CanvasText(Canvas_, a.x(), a.y(), RealToStr(8, 8, 2, Level));
    }
}

int TRender3D::Zoomed(double Size) const
{
    // Example: size 6 at zoom 1.5 gives 9; results are held to ±1000 pixels, and a non-finite
    // product gives 0.
    const double s = Size * ZoomFactor3D;
    return std::isfinite(s) ? int(RoundHalfEven(std::clamp(s, -1000.0, 1000.0))) : 0;
}

int TRender3D::NodeCategory(std::uint32_t Node) const
{
    // Node numbers index CategorieNummer directly, so slot 0 is never a node; a number outside
    // 1..NCategorien gives 0.
    const int c = Node < M_.CategorieNummer.size() ? M_.CategorieNummer[Node] : 0;
    return c >= 1 && c <= M_.NCategorien ? c : 0;
}

bool TRender3D::CategoryShown(int Category) const
{
    // Category c is shown by entry c-1; category 0 and categories past the list are hidden.
    return Category >= 1 && size_t(Category) <= M_.TekenenCategorie.size() &&
           M_.TekenenCategorie[size_t(Category - 1)];
}

TColor TRender3D::CategoryColour(int Category) const
{
    // Colours are 1-based in the same way; an unknown category is drawn black.
    if (Category >= 1 && size_t(Category) <= M_.CategorieKleuren.size())
        return M_.CategorieKleuren[size_t(Category - 1)];
    return Black3D;
}
