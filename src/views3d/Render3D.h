#pragma once
// The state of one drawing of the 3D picture, shared by the renderer's parts:
// the layout, the camera, the temperature range and the segment routine.

#include "views3d/CalidrexTeken3D.h"
#include "views3d/Camera3D.h"

#include "app/CalidrexDecla.h"
#include "charts/CalidrexPlotProcedures.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <vector>

// What a line segment of the picture is; decides clipping, pen and extra drawing.
enum class TSegmentKind3D {
    AxisX,          // "X": coordinate axes, never clipped
    AxisY,          // "Y"
    AxisZ,          // "Z"
    Contour,        // "C": contour line piece, optionally with its level value
    PartialOutline, // "D": edge of a partial-load outline
    NodeTransition, // "KR": node on a material transition
    Node,           // "KK": node symbol
    GridLine,       // "L"
    Volume,         // "V": edge of an eight-point, cylinder or layer volume
    ModelBox,       // "v": edge of the model box
};

// A face cell: four corners in camera coordinates with their colours, and what
// its contour lines need.
struct TGesorteerdeTriangles {
    std::array<VectorType, 4> Corner;
    double AfstOogPt = 0;
    double Temp1 = 0, Temp2 = 0, Temp3 = 0, Temp4 = 0;
    double x1World = 0, y1World = 0, x2World = 0, y2World = 0;
    double DerdeWaarde = 0;
    std::array<TColor, 4> Col{};
    bool TekenenCategorie = false;
    int VlakNummer = 0;
};

// What stays from one drawing to the next.
struct TRendererMemory3D {
    TBox3D Box;       // of the last automatic view
    VectorType LastW; // viewing direction, kept when eye and look-at point coincide
    int ReportedBadCategoryNodes = 0;
};
TRendererMemory3D& RendererMemory3D();

inline QColor ToQColor(TColor c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The smallest font of the picture's texts, in points: a picture of a large
// model or a small window keeps its texts readable.
inline constexpr int MinimumTextPoints3D = 6;
inline constexpr TColor Red3D = 0x0000FF, Blue3D = 0xFF0000, Black3D = 0, Silver3D = 0xC0C0C0;

class TRender3D {
public:
    TRender3D(QPainter& Painter, int Width, int Height, const TPicture3DWindow& Window);

    void Draw();
    // The face cells of the model and view as Draw builds them, farthest first
    // (draws only the frame and the range texts).
    std::vector<TGesorteerdeTriangles> Cells();

    // Segment routine: world points to camera coordinates, pan, clip, project, draw.
    void DrawWorldSegment3D(const VectorType& P1, const VectorType& P2, int Node, TColor Colour, bool Label,
                            double Level, TSegmentKind3D Kind);
    void DrawCameraSegment3D(VectorType C1, VectorType C2, int Node, TColor Colour, bool Label, double Level,
                             TSegmentKind3D Kind);
    QPoint ProjectCamera(const VectorType& C) const;

private:
    // Scene and camera (CalidrexTeken3D.cpp)
    void SetUpViewport();
    void CollectNodePoints3D();
    void SetUpView();
    void ShowViewInWindow3D();

    // Cells (FaceCells3D.cpp)
    void DrawModel3D();
    void FillAdres();
    void SetPlottedBox();
    void AxisPositions();
    std::vector<TGesorteerdeTriangles> BuildCells();
    void BuildFace(int Face, std::vector<TGesorteerdeTriangles>& Cells);
    void DrawSortedCells3D(std::vector<TGesorteerdeTriangles>& Cells);
    void FillCellGouraud(const TGesorteerdeTriangles& Cell);
    void ContourCell3D(const TGesorteerdeTriangles& Cell);
    void DrawSectionContours3D();
    void ContourFace(int Face);
    VectorType PlaneToWorld(int Face, double X, double Y, double Third) const;
    bool TemperaturesAvailable() const;
    double NodeTemperature(std::uint32_t Node) const;

    // Line work (LineWork3D.cpp)
    void DrawCoordinateAxes3D();
    void DrawAxis(TSegmentKind3D Kind, QPoint A, QPoint B);
    void DrawArrowHead(bool Double, int X0, int Y0, int X1, int Y1);
    void DrawNodes3D();
    void DrawNode3D(int I, int J, int K, int Node);
    void DrawNodeSymbol(int Node, QPoint At, TSegmentKind3D Kind, TColor Colour);
    void DrawPartialLoadOutline();
    void DrawModelBox3D();
    void DrawGridLines3D();
    void DrawVolumes3D();
    void DrawEightPointVolumes3D();
    void DrawCylinderVolumes3D();
    void DrawLayerVolumes3D();

    // Frame texts (TitleLegend3D.cpp)
    void DrawTemperatureRange3D();
    void DrawTitleBlock3D();
    void DrawLegend3D();
    void DrawPlotIcon3D();
    // The size from Wanted down to one point below the smallest readable one at
    // which a line of the bold font is at most Pitch pixels high and each of Texts
    // at most Room wide (the smallest when none is); the font is left set in that size.
    int FittingPoints(const QString& Family, int Wanted, double Pitch, double Room, const QStringList& Texts);
    // The line height of the current font, whole pixels.
    int LineHeight() const;
    // Draws Text at its top-left corner (X, Y) in the current font; where it is
    // wider than Room it loses its outer blanks, then its end (marked by an ellipsis).
    void FrameText(int X, int Y, double Room, const QString& Text);
    // The title band's split line, and the band's room for texts between its lines.
    int SplitX() const;
    int BandTop() const;
    int BandBottom() const;

    // Category of a node when it is one of 1..NCategorien, else 0 (such nodes are left out).
    int NodeCategory(std::uint32_t Node) const;
    bool CategoryShown(int Category) const;
    TColor CategoryColour(int Category) const;
    int Zoomed(double Size) const;
    // A font size of the picture: zoomed, and never below what can be read.
    int TextPoints(double Size) const { return std::max(MinimumTextPoints3D, Zoomed(Size)); }
    int PenWidth(int Screen, int Print) const { return Window_.Printing ? Print : Screen; }

    QPainter& Painter_;
    TCanvas Canvas_;
    const TPicture3DWindow& Window_;
    TData3D& M_;
    TViewport3D Vp_;
    TCamera3D Camera_;
    TBox3D& Box_;
    int TimeIndex_ = 0;
    std::uint32_t N_ = 0; // nodes
    double Min_ = 1e20, Max_ = -1e20;
    std::vector<double> Xs_, Ys_, Zs_; // node positions along each axis from the first node
    std::vector<double> Levels_;
    std::array<std::array<bool, 15>, FaceCount3D> LabelDone_{};
    int BadCategoryNodes_ = 0;
};
