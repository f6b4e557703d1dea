#pragma once
// The perspective picture of the three-dimensional model: the grid nodes, grid
// lines, volume outlines, coordinate axes, the temperature field of one output
// time as shaded cells with contour lines, and around it the title band, the
// legend column and the icon. It draws onto any painter (image, printer, SVG,
// PDF) of a given size; the model and the view come from Model3D, the view
// state View3D and the 3D settings of UserSettings (app/CalidrexDecla.h).

#include <QPainter>
#include <QString>

#include <array>
#include <functional>

// What the picture needs of the 3D plot window.
struct TPicture3DWindow {
    // Drawing for the printer: wider pens, larger node symbols.
    bool Printing = false;
    // The output time shown: row of TN3D, and the text of its tab for the legend.
    int TimeIndex = 0;
    QString TimeText;
    // Receives the view fields when ViewFlags3D[11] is set: look-at point x, y, z,
    // eye point x, y, z, rotation vector x, y, z (8 wide, 3 decimals) and the view
    // angle in degrees (7 wide, 3 decimals), always with "." as decimal point.
    std::function<void(const std::array<QString, 10>&)> ShowView;
};

// PanX3D and PanY3D are in normalised screen units: 1 shifts the picture by half
// the width (height) of the picture area, whatever the size of the model. The
// area reaches beyond the left edge of the canvas, under the legend column;
// this pan puts its centre in the middle of the part between the legend column
// and the area's right edge, where the picture starts.
inline constexpr double CentredPanX3D = 0.2;

// Draws the whole picture into (0, 0) - (Width, Height). Never raises: a failure
// ends the drawing of the element concerned (logged with qWarning).
// Reads and writes the view state (camera, NodeValuePositions, ViewFlags3D[11])
// and the plot fields of Model3D (Points, Vertices, the plotted index box,
// TekenenKnopen, TekenenCategorie, Adres in temperature mode).
void Draw3DPicture(QPainter& Painter, int Width, int Height, const TPicture3DWindow& Window);

// Layout of a canvas: legend column, title band and the picture area onto which
// normalised coordinates -1..1 are mapped. The area reaches LeftMargin pixels
// beyond the left edge of the canvas.
struct TViewport3D {
    int Width = 0, Height = 0;
    int LeftMargin = 0, TopBand = 0;
    int AreaLeft = 0, AreaRight = 0, AreaTop = 0, AreaBottom = 0;
    double HalfWidth = 0, CentreX = 0, HalfHeight = 0, CentreY = 0;
    // Pixel of a normalised point (perspective-divided camera coordinates).
    QPoint ProjectToScreen3D(double XN, double YN) const;
};
TViewport3D Viewport3D(int Width, int Height);

// The colour of a fraction 0..1 of the temperature range.
QColor TemperatureColour3D(double Fraction);

// The bitmap drawn as the icon in the top-left corner when it exists beside the
// program ("CalidrexIconPlot3D.bmp"); otherwise the built-in icon is drawn.
QString PlotIconFile3D();
