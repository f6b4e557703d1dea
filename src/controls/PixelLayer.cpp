/*
 * Keeps a shape as an image of opaque pixels on a transparent background. The drawing methods only
 * set clipped pixels to opaque colours, and the queries read which pixels are set from the alpha
 * channel. Draw paints the pixels themselves; DrawRasterOp uses them only as a clip mask.
 */
#include "controls/PixelLayer.h"

#include <QBitmap>

#include <algorithm>
#include <cstdlib>

// Sizes below 1 are raised to 1, so the image is never null.
TPixelLayer::TPixelLayer(int width, int height)
    : FImage(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied)
{
    FImage.fill(Qt::transparent);
}

void TPixelLayer::Pixel(int x, int y, const QColor& c)
{
    // Pixels outside the image are dropped silently; alpha is forced opaque so IsSet sees every
    // drawn pixel.
    if (x >= 0 && y >= 0 && x < FImage.width() && y < FImage.height())
        FImage.setPixel(x, y, c.rgb() | 0xFF000000u);
}

void TPixelLayer::Line(QPoint a, QPoint b, const QColor& c)
{
    const int dx = b.x() - a.x();
    const int dy = b.y() - a.y();
    // When a equals b, n and end are 0, so nothing is drawn and the divisions never run.
    const int n = std::max(std::abs(dx), std::abs(dy));
    // Along the longer axis step i lies exactly i pixels from the start: only the
    // steps inside the image are drawn.
    const bool alongX = std::abs(dx) >= std::abs(dy);
    const long long from = alongX ? a.x() : a.y();
    const long long last = (alongX ? FImage.width() : FImage.height()) - 1;
    const bool forward = (alongX ? dx : dy) >= 0;
    // first and end bound the steps whose longer-axis position lies in 0..last. Example: a (-3,
    // 0), b (5, 2), width 10: from -3, first 3, end min(8, 13) = 8, so steps 3..7 draw x 0..4, and
    // b is left out.
    const long long first = std::max(0LL, forward ? -from : from - last);
    const long long end = std::min<long long>(n, (forward ? last - from : from) + 1);
    for (long long i = first; i < end; ++i) {
        // Rounded positions along the longer axis, halves away from the start.
        const int x = a.x() + int((2 * i * dx + (dx >= 0 ? n : -n)) / (2LL * n));
        const int y = a.y() + int((2 * i * dy + (dy >= 0 ? n : -n)) / (2LL * n));
        Pixel(x, y, c);
    }
}

void TPixelLayer::PolyLine(std::initializer_list<QPoint> pts, const QColor& c)
{
    const QPoint* prev = nullptr;
    for (const QPoint& p : pts) {
        if (prev)
            Line(*prev, p, c);
        // Each segment leaves out its end point, which is the next segment's start, so shared
        // points are set once.
        prev = &p;
    }
}

void TPixelLayer::FillRect(int l, int t, int r, int b, const QColor& c)
{
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x)
            Pixel(x, y, c);
}

void TPixelLayer::Outline(int l, int t, int r, int b, const QColor& c)
{
    if (l > r || t > b)
        return;
    for (int x = l; x <= r; ++x) {
        Pixel(x, t, c);
        Pixel(x, b, c);
    }
    for (int y = t; y <= b; ++y) {
        Pixel(l, y, c);
        Pixel(r, y, c);
    }
}

bool TPixelLayer::IsSet(int x, int y) const
{
    return x >= 0 && y >= 0 && x < FImage.width() && y < FImage.height()
        && qAlpha(FImage.pixel(x, y)) != 0;
}

QColor TPixelLayer::PixelColor(int x, int y) const
{
    return IsSet(x, y) ? QColor(FImage.pixel(x, y)) : QColor();
}

QRegion TPixelLayer::Region() const
{
    return QRegion(QBitmap::fromImage(FImage.createAlphaMask()));
}

void TPixelLayer::Draw(QPainter& p, qreal opacity) const
{
    if (opacity <= 0)
        return;
    p.save();
    p.setOpacity(std::min<qreal>(opacity, 1.0));
    p.drawImage(0, 0, FImage);
    p.restore();
}

void TPixelLayer::DrawRasterOp(QPainter& p, const QColor& c, QPainter::CompositionMode mode) const
{
    p.save();
    // Clipped to the set pixels, the fill changes only what lies under them; the layer's own
    // colours are not used.
    p.setClipRegion(Region(), Qt::IntersectClip);
    p.setCompositionMode(mode);
    p.fillRect(FImage.rect(), c);
    p.restore();
}
