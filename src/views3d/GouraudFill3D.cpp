/*
 * Shaded triangles are drawn by one of two paths. FillTriangleGouraud walks the triangle's clipped
 * bounding box in doubled integer coordinates, tests each pixel centre with three edge functions,
 * and writes barycentric-blended colours straight into 32-bit scan lines.
 * FillTriangleFlatSubdivided instead cuts the triangle into a lattice of small flat triangles
 * drawn through the painter. PainterWritesImagePixels decides which path FillQuadGouraud takes for
 * both halves of a quad, and on the direct path the corners and clip are shifted by the painter's
 * translation.
 */
#include "views3d/GouraudFill3D.h"

#include <QPaintDevice>
#include <QPolygon>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Edge function in doubled coordinates (samples at pixel centres are odd).
inline long long Edge(long long ax, long long ay, long long bx, long long by, long long px, long long py)
{
    // Twice the signed area of triangle a, b, p: zero when p lies on line a-b, and its sign tells
    // the side.
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// Of two triangles sharing an edge, the one that sees it in this direction owns
// the samples lying exactly on it.
inline bool OwnsEdge(long long dx, long long dy)
{
    // Two triangles traverse a shared edge in opposite directions, so exactly one of them passes
    // this test.
    return dy > 0 || (dy == 0 && dx < 0);
}

// Per channel, the weighted sum of the three corner colours, rounded and clamped to 0..255.
QRgb Mix(const QRgb (&C)[3], double w0, double w1, double w2)
{
    const auto ch = [&](int (*get)(QRgb)) {
        const double v = w0 * get(C[0]) + w1 * get(C[1]) + w2 * get(C[2]);
        return std::clamp(int(std::lrint(v)), 0, 255);
    };
    return qRgb(ch(qRed), ch(qGreen), ch(qBlue));
}

} // namespace

void FillTriangleGouraud(QImage& Image, const QPoint (&P)[3], const QRgb (&C)[3])
{
    FillTriangleGouraud(Image, P, C, Image.rect());
}

void FillTriangleGouraud(QImage& Image, const QPoint (&P)[3], const QRgb (&C)[3], const QRect& Clip)
{
    // Pixels are written as QRgb through scanLine, which needs 32 bits per pixel.
    if (Image.depth() != 32 || Image.isNull())
        return;
    const QRect bounds = Clip.intersected(Image.rect());
    if (bounds.isEmpty())
        return;
    long long x[3], y[3];
    for (int i = 0; i < 3; ++i) {
        // Doubling makes a pixel centre (x + 0.5) the odd integer 2x + 1, so every edge value
        // stays an exact integer.
        x[i] = 2LL * P[i].x();
        y[i] = 2LL * P[i].y();
    }
    int o[3] = {0, 1, 2};
    long long area = Edge(x[0], y[0], x[1], y[1], x[2], y[2]);
    // Collinear corners enclose nothing.
    if (area == 0)
        return;
    // Swapping two corners makes the winding positive, so inside means all three edge values are
    // at least 0; the colours are reordered in the same way below.
    if (area < 0) {
        std::swap(o[1], o[2]);
        area = -area;
    }
    const long long X0 = x[o[0]], Y0 = y[o[0]], X1 = x[o[1]], Y1 = y[o[1]], X2 = x[o[2]], Y2 = y[o[2]];
    const QRgb c[3] = {C[o[0]], C[o[1]], C[o[2]]};
    const int minX = std::max(bounds.left(), std::min({P[0].x(), P[1].x(), P[2].x()}));
    const int maxX = std::min(bounds.right(), std::max({P[0].x(), P[1].x(), P[2].x()}));
    const int minY = std::max(bounds.top(), std::min({P[0].y(), P[1].y(), P[2].y()}));
    const int maxY = std::min(bounds.bottom(), std::max({P[0].y(), P[1].y(), P[2].y()}));
    if (minX > maxX || minY > maxY)
        return;
    // Sample on an edge: inside only for the owning triangle.
    const long long b0 = OwnsEdge(X2 - X1, Y2 - Y1) ? 0 : 1;
    const long long b1 = OwnsEdge(X0 - X2, Y0 - Y2) ? 0 : 1;
    const long long b2 = OwnsEdge(X1 - X0, Y1 - Y0) ? 0 : 1;
    const double inv = 1.0 / double(area);
    const double r[3] = {double(qRed(c[0])), double(qRed(c[1])), double(qRed(c[2]))};
    const double g[3] = {double(qGreen(c[0])), double(qGreen(c[1])), double(qGreen(c[2]))};
    const double b[3] = {double(qBlue(c[0])), double(qBlue(c[1])), double(qBlue(c[2]))};
    // Steps of the edge functions per pixel to the right (2 in doubled units).
    const long long s0 = -(Y2 - Y1) * 2, s1 = -(Y0 - Y2) * 2, s2 = -(Y1 - Y0) * 2;
    for (int py = minY; py <= maxY; ++py) {
        const long long sy = 2LL * py + 1, sx = 2LL * minX + 1;
        long long e0 = Edge(X1, Y1, X2, Y2, sx, sy);
        long long e1 = Edge(X2, Y2, X0, Y0, sx, sy);
        long long e2 = Edge(X0, Y0, X1, Y1, sx, sy);
        QRgb* line = reinterpret_cast<QRgb*>(Image.scanLine(py));
        for (int px = minX; px <= maxX; ++px, e0 += s0, e1 += s1, e2 += s2) {
            if (e0 - b0 < 0 || e1 - b1 < 0 || e2 - b2 < 0)
                continue;
            // Each e is measured against the edge opposite one corner and equals area at that
            // corner, so the weights sum to 1; for example, at the centroid each weight is 1/3 and
            // the pixel gets the mean of the three colours.
            const double w0 = double(e0) * inv, w1 = double(e1) * inv, w2 = double(e2) * inv;
            // The clamp absorbs rounding that could push a channel just past 0 or 255.
            const int R = std::clamp(int(std::lrint(w0 * r[0] + w1 * r[1] + w2 * r[2])), 0, 255);
            const int G = std::clamp(int(std::lrint(w0 * g[0] + w1 * g[1] + w2 * g[2])), 0, 255);
            const int B = std::clamp(int(std::lrint(w0 * b[0] + w1 * b[1] + w2 * b[2])), 0, 255);
            line[px] = qRgb(R, G, B);
        }
    }
}

void FillTriangleFlatSubdivided(QPainter& Painter, const QPoint (&P)[3], const QRgb (&C)[3])
{
    // Largest single-channel difference between any two corners.
    int spread = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j)
            spread = std::max({spread, std::abs(qRed(C[i]) - qRed(C[j])),
                               std::abs(qGreen(C[i]) - qGreen(C[j])), std::abs(qBlue(C[i]) - qBlue(C[j]))});
    int longest = 0;
    for (int i = 0; i < 3; ++i) {
        const QPoint d = P[(i + 1) % 3] - P[i];
        longest = std::max(longest, d.manhattanLength());
    }
    // Steps of about 32 colour units, at most 5 per side, none below 8 pixels.
    int n = std::clamp((spread + 31) / 32, 1, 5);
    n = std::max(1, std::min(n, longest / 8));
    const auto point = [&](int i, int j) {
        // Lattice point P0 + (i/n)(P1 - P0) + (j/n)(P2 - P0).
        return QPointF(P[0]) + (QPointF(P[1] - P[0]) * i + QPointF(P[2] - P[0]) * j) / n;
    };
    // Weights match point(): C0 gets 1 - (i + j)/n, C1 gets i/n and C2 gets j/n.
    const auto colour = [&](double i, double j) { return Mix(C, 1 - (i + j) / n, i / n, j / n); };
    Painter.save();
    // For each cell, one upright triangle plus an inverted one when there is room, n*n triangles
    // in all.
    for (int i = 0; i < n; ++i)
        for (int j = 0; i + j < n; ++j) {
            const auto flat = [&](QPointF a, QPointF b, QPointF c, QRgb col) {
                // An outline of the fill colour with a cosmetic width covers the seams between
                // neighbouring small triangles.
                Painter.setPen(QPen(QColor(col), 0));
                Painter.setBrush(QColor(col));
                const QPointF t[3] = {a, b, c};
                Painter.drawPolygon(t, 3);
            };
            // (i + 1/3, j + 1/3) is the centroid of the upright triangle, so it is coloured by its
            // mean position.
            flat(point(i, j), point(i + 1, j), point(i, j + 1), colour(i + 1.0 / 3, j + 1.0 / 3));
            if (i + j + 1 < n)
                flat(point(i + 1, j), point(i + 1, j + 1), point(i, j + 1), colour(i + 2.0 / 3, j + 2.0 / 3));
        }
    Painter.restore();
}

bool PainterWritesImagePixels(const QPainter& Painter)
{
    const QPaintDevice* dev = Painter.device();
    if (!dev || dev->devType() != QInternal::Image)
        return false;
    // Only identity or translation is accepted; FillQuadGouraud applies the translation by
    // shifting the corners itself.
    if (Painter.deviceTransform().type() > QTransform::TxTranslate)
        return false;
    if (Painter.hasClipping()) {
        // One rectangle of whole pixels is honoured pixel by pixel; any other
        // clip shape is left to the painter.
        const QRegion region = Painter.clipRegion();
        // The clip must be a single rectangle whose exact bounds equal its whole-pixel bounds.
        if (region.rectCount() > 1 || Painter.clipBoundingRect() != QRectF(region.boundingRect()))
            return false;
    }
    const QImage* img = static_cast<const QImage*>(dev);
    // The formats in which each pixel is one 32-bit QRgb word.
    switch (img->format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return true;
    default:
        return false;
    }
}

void FillQuadGouraud(QPainter& Painter, const QPoint (&P)[4], const QRgb (&C)[4])
{
    const QPoint t1[3] = {P[0], P[1], P[2]}, t2[3] = {P[0], P[3], P[2]};
    const QRgb c1[3] = {C[0], C[1], C[2]}, c2[3] = {C[0], C[3], C[2]};
    if (PainterWritesImagePixels(Painter)) {
        QImage& img = *static_cast<QImage*>(Painter.device());
        // The direct fill bypasses the painter's transform, so its translation is added to every
        // corner by hand.
        const QPoint d = Painter.deviceTransform().map(QPoint(0, 0));
        const QPoint m1[3] = {t1[0] + d, t1[1] + d, t1[2] + d}, m2[3] = {t2[0] + d, t2[1] + d, t2[2] + d};
        // The clip is translated by the same offset so that it is in image pixels, like the
        // corners.
        const QRect clip = Painter.hasClipping() ? Painter.clipRegion().boundingRect().translated(d) : img.rect();
        FillTriangleGouraud(img, m1, c1, clip);
        // The diagonal P0-P2 is traversed in opposite directions by the two triangles, so its
        // pixels are written only once.
        FillTriangleGouraud(img, m2, c2, clip);
    } else {
        FillTriangleFlatSubdivided(Painter, t1, c1);
        FillTriangleFlatSubdivided(Painter, t2, c2);
    }
}
