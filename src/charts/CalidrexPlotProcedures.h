#pragma once
// One-call drawing procedures of the 3D views: lines, flood fills, texts,
// brushes, circles, rectangles, fonts and pens. Each changes only what it names
// and leaves the other pen, brush and font settings as they were. The geometry
// (SignedAngle, PointInPolygon) is in PlotGeometry.h, free of Qt.

#include "charts/PlotGeometry.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QRect>
#include <QString>

#include <vector>

// A canvas: the painter and the colour its texts are written in (a painter
// writes text with its pen).
struct TCanvas {
    QPainter& Painter;
    QColor FontColor = Qt::black;
};

enum TFillStyle { fsSurface, fsBorder };
enum TPenMode { pmCopy, pmNot, pmXor, pmNotXor };

// Line from (X1, Y1) to (X2, Y2) with the current pen; the end point is not painted.
void CanvasLine(TCanvas& Canvas, int X1, int Y1, int X2, int Y2);
// Brush := (BrushColor, BrushStyle); fill from (X, Y): fsBorder up to the border
// of colour Color, fsSurface across the area of colour Color; then the brush is
// white and clear. On an image the pixels are flood-filled; on other targets
// (printer, SVG) the Outline polygon is filled instead, when given.
void CanvasFill(TCanvas& Canvas, int X, int Y, const QColor& Color, TFillStyle FillStyle, const QColor& BrushColor,
                Qt::BrushStyle BrushStyle, const QPolygon* Outline = nullptr);
// Text with its top-left corner at (X, Y), in the current font and font colour,
// on the brush's colour unless the brush is clear.
void CanvasText(TCanvas& Canvas, int X, int Y, const QString& Text);
void CanvasBrush(TCanvas& Canvas, Qt::BrushStyle Style, const QColor& Color);
// Ellipse in CircleRect(X, Y, Diameter) with the current pen and brush.
void CanvasCircle(TCanvas& Canvas, int X, int Y, int Diameter);
// Rectangle (X1, Y1, X2, Y2): outline on X1..X2-1, Y1..Y2-1, filled with the brush.
void CanvasRectangle(TCanvas& Canvas, int X1, int Y1, int X2, int Y2);
void CanvasFont(TCanvas& Canvas, const QString& Name, int Size, const QColor& Color, bool Bold);
void CanvasPen(TCanvas& Canvas, const QColor& Color, Qt::PenStyle Style, TPenMode Mode, int Width);

// The pixels a flood fill of Image from (X, Y) covers, one rectangle per run of
// a row: fsBorder takes every pixel reached without crossing the colour Color,
// fsSurface every pixel of that colour reached. The image is only read.
std::vector<QRect> FloodFillRuns(const QImage& Image, int X, int Y, QRgb Color, TFillStyle FillStyle);
