#include "platform/fonts/GlyphDrawing.h"

#include <QBrush>
#include <QFont>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <utility>

namespace fonts {

namespace {

constexpr double MinVisiblePixels = 0.5;
// The longest side of a glyph image handed to FreeType: a glyph of a few ems
// stays well inside the rows of some 700 cells its rasterizer holds.
constexpr double MaxImagePixels = 256;
// Font sizes FreeType renders glyph images of: a glyph of a few thousandths of
// a pixel magnified back takes seconds or fails. Beyond these the transform's
// scale is far from one, and outlines look the same.
constexpr double MinImageFontPixels = 0.5;
constexpr double MaxImageFontPixels = 20000;

// The largest and smallest factor by which the linear part of `t` stretches
// a length (its singular values), without squaring the entries.
std::pair<double, double> Stretches(const QTransform& t)
{
    const double e = (t.m11() + t.m22()) / 2, f = (t.m11() - t.m22()) / 2;
    const double g = (t.m21() + t.m12()) / 2, h = (t.m21() - t.m12()) / 2;
    const double q = std::hypot(e, h), r = std::hypot(f, g);
    return {q + r, std::abs(q - r)};
}

} // namespace

TGlyphDrawing GlyphDrawing(double pixelSize, const QTransform& toDevice)
{
    const QTransform& t = toDevice;
    const double entries[] = {pixelSize, t.m11(), t.m12(), t.m13(), t.m21(),
                              t.m22(),   t.m23(), t.m31(), t.m32(), t.m33()};
    if (!std::all_of(std::begin(entries), std::end(entries), [](double v) { return std::isfinite(v); }) ||
        !(pixelSize > 0))
        return TGlyphDrawing::None;
    if (t.type() == QTransform::TxProject)
        return TGlyphDrawing::Outlines; // as QPainter draws them too
    const auto [longest, shortest] = Stretches(t);
    const double length = pixelSize * longest;
    if (!std::isfinite(length) || length < MinVisiblePixels || !(pixelSize * shortest > 0))
        return TGlyphDrawing::None;
    if (length > MaxImagePixels || pixelSize < MinImageFontPixels || pixelSize > MaxImageFontPixels)
        return TGlyphDrawing::Outlines;
    return TGlyphDrawing::Images;
}

void FillGlyphOutlines(QPainter& painter, const QPainterPath& outlines, const QBrush& brush)
{
    const bool smooth = painter.testRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::Antialiasing, painter.testRenderHint(QPainter::TextAntialiasing) &&
                                                      !(painter.font().styleStrategy() & QFont::NoAntialias));
    painter.fillPath(outlines, brush);
    painter.setRenderHint(QPainter::Antialiasing, smooth);
}

void DrawText(QPainter& painter, const QPointF& at, const QString& text)
{
    // The painter's font is already set up for its device's resolution.
    const QFont& font = painter.font();
    double pixelSize = font.pixelSize();
    if (pixelSize <= 0) {
        const QPaintDevice* device = painter.device();
        pixelSize = font.pointSizeF() * (device ? device->logicalDpiY() : 96) / 72.0;
    }
    switch (GlyphDrawing(pixelSize, painter.deviceTransform())) {
    case TGlyphDrawing::None:
        return;
    case TGlyphDrawing::Images:
        painter.drawText(at, text);
        return;
    case TGlyphDrawing::Outlines: {
        QPainterPath path;
        path.addText(at, font, text);
        FillGlyphOutlines(painter, path, painter.pen().brush());
        return;
    }
    }
}

} // namespace fonts
