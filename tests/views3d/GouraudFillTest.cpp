// Shaded triangles: corner colours, the linear mix inside, and no gap or
// double painting where two triangles meet.
#include "RecordingDevice.h"

#include "views3d/GouraudFill3D.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Signed area test of a point against the quad P0..P3 (convex, either orientation).
bool StrictlyInsideConvex(const QPoint (&P)[4], double x, double y)
{
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        const QPointF a = P[i], b = P[(i + 1) % 4];
        const double e = (b.x() - a.x()) * (y - a.y()) - (b.y() - a.y()) * (x - a.x());
        const int s = e > 1e-12 ? 1 : (e < -1e-12 ? -1 : 0);
        if (s == 0 || (sign != 0 && s != sign))
            return false;
        sign = s;
    }
    return true;
}

} // namespace

TEST(GouraudFill3D, CornerColoursAndTheMixInside)
{
    QImage img(60, 60, QImage::Format_RGB32);
    img.fill(Qt::white);
    const QPoint p[3] = {{0, 0}, {59, 0}, {0, 59}};
    const QRgb c[3] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    FillTriangleGouraud(img, p, c);
    // Pixel (0, 0): sample (0.5, 0.5), weights (58, 0.5, 0.5) / 59.
    const QRgb corner = img.pixel(0, 0);
    EXPECT_NEAR(qRed(corner), 255 * 58.0 / 59, 1);
    EXPECT_NEAR(qGreen(corner), 255 * 0.5 / 59, 1);
    EXPECT_NEAR(qBlue(corner), 255 * 0.5 / 59, 1);
    const QRgb near = img.pixel(57, 0);
    EXPECT_GT(qGreen(near), 240);
    // Pixel (19, 19): sample (19.5, 19.5), weights (20, 19.5, 19.5) / 59.
    const QRgb mid = img.pixel(19, 19);
    EXPECT_NEAR(qRed(mid), 255 * 20.0 / 59, 1);
    EXPECT_NEAR(qGreen(mid), 255 * 19.5 / 59, 1);
    EXPECT_NEAR(qBlue(mid), 255 * 19.5 / 59, 1);
    // Right of the hypotenuse nothing was painted.
    EXPECT_EQ(img.pixel(40, 40), qRgb(255, 255, 255));
}

TEST(GouraudFill3D, TwoTrianglesOfAQuadCoverEveryInsidePixelOnce)
{
    const QPoint quads[][4] = {
        {{3, 2}, {41, 7}, {37, 33}, {5, 29}},
        {{20, 1}, {39, 20}, {20, 39}, {1, 20}}, // diagonal edges through pixel centres
        {{0, 0}, {39, 0}, {39, 39}, {0, 39}},
        {{10, 4}, {30, 12}, {33, 38}, {8, 21}},
    };
    for (const auto& q : quads) {
        // Paint each triangle separately and count.
        QImage a(45, 45, QImage::Format_ARGB32_Premultiplied), b = a;
        a.fill(Qt::white);
        b.fill(Qt::white);
        const QRgb black[3] = {qRgb(0, 0, 0), qRgb(0, 0, 0), qRgb(0, 0, 0)};
        const QPoint t1[3] = {q[0], q[1], q[2]}, t2[3] = {q[0], q[3], q[2]};
        FillTriangleGouraud(a, t1, black);
        FillTriangleGouraud(b, t2, black);
        for (int y = 0; y < 45; ++y)
            for (int x = 0; x < 45; ++x) {
                const int n = (a.pixel(x, y) == qRgb(0, 0, 0)) + (b.pixel(x, y) == qRgb(0, 0, 0));
                ASSERT_LE(n, 1) << "painted twice at " << x << "," << y;
                if (StrictlyInsideConvex(q, x + 0.5, y + 0.5)) {
                    ASSERT_EQ(n, 1) << "gap at " << x << "," << y;
                }
            }
    }
}

TEST(GouraudFill3D, NeighbouringCellsLeaveNoGap)
{
    // A 4 x 4 patch of quads on a skewed grid: every pixel inside the patch is painted.
    QImage img(80, 80, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    const auto at = [](int i, int j) { return QPoint(5 + 15 * i + 3 * j, 6 + 4 * i + 14 * j); };
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const QPoint q[4] = {at(i + 1, j + 1), at(i + 1, j), at(i, j), at(i, j + 1)};
            const QRgb c[4] = {qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200), qRgb(200, 200, 0)};
            FillQuadGouraud(p, q, c);
        }
    p.end();
    const QPoint patch[4] = {at(0, 0), at(4, 0), at(4, 4), at(0, 4)};
    int inside = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
            if (StrictlyInsideConvex(patch, x + 0.5, y + 0.5)) {
                ++inside;
                ASSERT_NE(img.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
            }
    EXPECT_GT(inside, 3000);
}

// A painter clipped to a rectangle (also moved by a translation) writes the
// same smooth pixels as an unclipped one inside the rectangle and none outside.
TEST(GouraudFill3D, ClippedPainterFillsSmoothlyWithinItsRectangle)
{
    const QPoint q[4] = {{4, 6}, {70, 10}, {66, 64}, {8, 58}};
    const QRgb c[4] = {qRgb(0, 160, 0), qRgb(255, 140, 0), qRgb(250, 60, 0), qRgb(20, 200, 40)};
    QImage whole(80, 80, QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::white);
    {
        QPainter p(&whole);
        FillQuadGouraud(p, q, c);
    }
    struct Case { QPoint shift; QRect clip; } cases[] = {
        {{0, 0}, QRect(10, 12, 40, 30)},
        {{5, -3}, QRect(0, 0, 30, 70)},  // clip given in moved coordinates
        {{0, 0}, QRect(60, 0, 20, 80)},  // reaches past the quad's right corner
        {{0, 0}, QRect(200, 200, 5, 5)}, // outside the image: nothing painted
    };
    for (const Case& k : cases) {
        QImage img(80, 80, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            p.translate(k.shift);
            p.setClipRect(k.clip);
            ASSERT_TRUE(PainterWritesImagePixels(p));
            const QPoint moved[4] = {q[0] - k.shift, q[1] - k.shift, q[2] - k.shift, q[3] - k.shift};
            FillQuadGouraud(p, moved, c);
        }
        const QRect onImage = k.clip.translated(k.shift);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x) {
                const QRgb want = onImage.contains(x, y) ? whole.pixel(x, y) : qRgb(255, 255, 255);
                ASSERT_EQ(img.pixel(x, y), want) << x << "," << y << " clip " << k.clip.x() << "," << k.clip.y();
            }
    }
}

// Clips the pixels cannot follow exactly are left to the painter.
TEST(GouraudFill3D, OtherClipsAreLeftToThePainter)
{
    QImage img(40, 40, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    EXPECT_TRUE(PainterWritesImagePixels(p));
    p.setClipRect(QRectF(2.5, 3, 20, 20));
    EXPECT_FALSE(PainterWritesImagePixels(p));
    p.setClipRegion(QRegion(0, 0, 10, 10) + QRegion(20, 20, 10, 10));
    EXPECT_FALSE(PainterWritesImagePixels(p));
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, 30, 30));
    p.setClipPath(circle);
    EXPECT_FALSE(PainterWritesImagePixels(p));
    p.setClipping(false);
    p.scale(2, 2);
    EXPECT_FALSE(PainterWritesImagePixels(p));
}

TEST(GouraudFill3D, VectorTargetsGetFlatPiecesBetweenTheCornerColours)
{
    TRecordingDevice dev(100, 100);
    {
        QPainter p(&dev);
        const QPoint q[4] = {{10, 10}, {90, 10}, {90, 90}, {10, 90}};
        const QRgb c[4] = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(255, 0, 0), qRgb(0, 0, 0)};
        FillQuadGouraud(p, q, c);
    }
    const auto& polys = dev.Engine().Polygons;
    ASSERT_GT(polys.size(), 20u); // cut into pieces
    double area = 0;
    for (const auto& poly : polys) {
        ASSERT_EQ(poly.Polygon.size(), 3);
        const QPointF a = poly.Polygon[0], b = poly.Polygon[1], c = poly.Polygon[2];
        area += std::fabs((b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x())) / 2;
        // Red grows with x: the piece's colour follows its centre.
        const double cx = (a.x() + b.x() + c.x()) / 3;
        EXPECT_NEAR(poly.Brush.red(), 255 * (cx - 10) / 80, 20);
        EXPECT_EQ(poly.Brush.green(), 0);
    }
    EXPECT_NEAR(area, 80 * 80, 1e-6);
}
