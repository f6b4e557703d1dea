#pragma once
// A transparent layer of single pixels, set the way the classic line functions set
// them (a line stops one pixel before its end point). A shape is built first and
// then put on the control in one go: solid, blended with what lies behind it, or
// combined with it by a raster operation. Every pixel is touched once, so a
// blended or inverted shape whose lines overlap looks right.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRegion>

#include <initializer_list>

class TPixelLayer {
public:
    TPixelLayer(int width, int height);

    void Pixel(int x, int y, const QColor& c);
    // From a up to, but not including, b.
    void Line(QPoint a, QPoint b, const QColor& c);
    // Lines through the points; the last point is not set.
    void PolyLine(std::initializer_list<QPoint> pts, const QColor& c);
    // Inclusive rectangle, filled or only its outline.
    void FillRect(int l, int t, int r, int b, const QColor& c);
    void Outline(int l, int t, int r, int b, const QColor& c);

    bool IsSet(int x, int y) const;
    QColor PixelColor(int x, int y) const;
    QRegion Region() const;

    // Draws the set pixels with their colours at the given opacity (0..1).
    void Draw(QPainter& p, qreal opacity = 1.0) const;
    // Combines colour c with the pixels below the set ones by a raster operation.
    void DrawRasterOp(QPainter& p, const QColor& c, QPainter::CompositionMode mode) const;

private:
    QImage FImage;
};
