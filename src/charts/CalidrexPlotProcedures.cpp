#include "charts/CalidrexPlotProcedures.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QTransform>

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

void CanvasLine(TCanvas& Canvas, int X1, int Y1, int X2, int Y2)
{
    // Without its end point a line of length zero has no pixels.
    if (X1 == X2 && Y1 == Y2)
        return;
    QPainter& p = Canvas.Painter;
    // A flat-capped cosmetic line leaves out its last pixel.
    QPen pen = p.pen();
    const Qt::PenCapStyle old = pen.capStyle();
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.drawLine(X1, Y1, X2, Y2);
    pen.setCapStyle(old);
    p.setPen(pen);
}

namespace {

bool Is32BitRgb(QImage::Format Format)
{
    return Format == QImage::Format_RGB32 || Format == QImage::Format_ARGB32 ||
           Format == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

std::vector<QRect> FloodFillRuns(const QImage& Image, int X, int Y, QRgb Color, TFillStyle FillStyle)
{
    std::vector<QRect> runs;
    if (Image.isNull() || X < 0 || Y < 0 || X >= Image.width() || Y >= Image.height())
        return runs;
    // 32-bit pixels are read in place; other formats from a 32-bit copy. The
    // image itself may have a painter open on it: it is only read.
    const bool direct = Is32BitRgb(Image.format());
    const QImage converted = direct ? QImage() : Image.convertToFormat(QImage::Format_ARGB32);
    const QImage& source = direct ? Image : converted;
    // The colour as a pixel of this image holds it (fewer bits round it).
    QImage one(1, 1, Image.format());
    one.fill(QColor::fromRgba(Color));
    if (!direct)
        one = one.convertToFormat(QImage::Format_ARGB32);
    const QRgb target = reinterpret_cast<const QRgb*>(one.constScanLine(0))[0];
    const int w = source.width(), h = source.height();
    std::vector<bool> visited(std::size_t(w) * std::size_t(h), false);
    const auto fillable = [&](int x, int y) {
        if (visited[std::size_t(y) * std::size_t(w) + std::size_t(x)])
            return false;
        const QRgb c = reinterpret_cast<const QRgb*>(source.constScanLine(y))[x];
        return FillStyle == fsBorder ? c != target : c == target;
    };
    // Scanline fill: take a run, remember the runs above and below.
    std::vector<std::pair<int, int>> stack{{X, Y}};
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        if (!fillable(x, y))
            continue;
        int l = x, r = x;
        while (l > 0 && fillable(l - 1, y))
            --l;
        while (r < w - 1 && fillable(r + 1, y))
            ++r;
        for (int i = l; i <= r; ++i)
            visited[std::size_t(y) * std::size_t(w) + std::size_t(i)] = true;
        runs.emplace_back(l, y, r - l + 1, 1);
        for (const int ny : {y - 1, y + 1}) {
            if (ny < 0 || ny >= h)
                continue;
            bool inRun = false;
            for (int i = l; i <= r; ++i) {
                const bool f = fillable(i, ny);
                if (f && !inRun)
                    stack.emplace_back(i, ny);
                inRun = f;
            }
        }
    }
    return runs;
}

void CanvasFill(TCanvas& Canvas, int X, int Y, const QColor& Color, TFillStyle FillStyle, const QColor& BrushColor,
                Qt::BrushStyle BrushStyle, const QPolygon* Outline)
{
    QPainter& p = Canvas.Painter;
    const QBrush brush(BrushColor, BrushStyle);
    p.setBrush(brush);
    const QPaintDevice* dev = p.device();
    const QTransform device = p.deviceTransform();
    const bool raster = dev && dev->devType() == QInternal::Image && device.type() <= QTransform::TxScale;
    if (BrushStyle != Qt::NoBrush) {
        if (raster) {
            // The fill is found on the image's pixels and painted through the
            // painter, in device pixels; the image itself is never changed here.
            const QPointF d = device.map(QPointF(X, Y));
            const std::vector<QRect> runs =
                FloodFillRuns(*static_cast<const QImage*>(dev), int(std::floor(d.x())),
                              int(std::floor(d.y())), Color.rgba(), FillStyle);
            if (!runs.empty()) {
                p.save();
                p.setWorldTransform(device.inverted() * p.worldTransform());
                p.setRenderHint(QPainter::Antialiasing, false);
                p.setPen(Qt::NoPen);
                p.setBrush(brush);
                p.drawRects(runs.data(), int(runs.size()));
                p.restore();
            }
        } else if (Outline) {
            const QPen old = p.pen();
            p.setPen(Qt::NoPen);
            p.drawPolygon(*Outline);
            p.setPen(old);
        }
    }
    p.setBrush(QBrush(Qt::white, Qt::NoBrush));
}

void CanvasText(TCanvas& Canvas, int X, int Y, const QString& Text)
{
    QPainter& p = Canvas.Painter;
    const QFontMetrics metrics = p.fontMetrics();
    // A brush that is not clear lies under the text's cell.
    if (p.brush().style() != Qt::NoBrush)
        p.fillRect(QRect(X, Y, metrics.horizontalAdvance(Text), metrics.height()), p.brush().color());
    const QPen old = p.pen();
    p.setPen(Canvas.FontColor);
    p.drawText(X, Y + metrics.ascent(), Text);
    p.setPen(old);
}

void CanvasBrush(TCanvas& Canvas, Qt::BrushStyle Style, const QColor& Color)
{
    Canvas.Painter.setBrush(QBrush(Color, Style));
}

namespace {

// A box one pixel wide or high is the line (or dot) of its pixels: the
// painter draws no outline of an empty rectangle. True when it was drawn so.
bool DrawThinBox(QPainter& p, int X1, int Y1, int X2, int Y2)
{
    if (X2 - X1 > 1 && Y2 - Y1 > 1)
        return false;
    const QPen old = p.pen();
    QPen pen = old;
    pen.setCapStyle(Qt::SquareCap); // both end pixels
    p.setPen(pen);
    p.drawLine(X1, Y1, X2 - 1, Y2 - 1);
    p.setPen(old);
    return true;
}

} // namespace

void CanvasCircle(TCanvas& Canvas, int X, int Y, int Diameter)
{
    const TIntRect r = CircleRect(X, Y, Diameter);
    if (r.Width() < 1 || r.Height() < 1 || DrawThinBox(Canvas.Painter, r.Left, r.Top, r.Right, r.Bottom))
        return;
    Canvas.Painter.drawEllipse(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
}

void CanvasRectangle(TCanvas& Canvas, int X1, int Y1, int X2, int Y2)
{
    if (X2 - X1 < 1 || Y2 - Y1 < 1 || DrawThinBox(Canvas.Painter, X1, Y1, X2, Y2))
        return;
    Canvas.Painter.drawRect(QRect(X1, Y1, X2 - X1 - 1, Y2 - Y1 - 1));
}

void CanvasFont(TCanvas& Canvas, const QString& Name, int Size, const QColor& Color, bool Bold)
{
    QFont f = Canvas.Painter.font();
    f.setFamily(Name);
    if (Size > 0)
        f.setPointSize(Size);
    f.setBold(Bold);
    f.setItalic(false);
    f.setUnderline(false);
    f.setStrikeOut(false);
    Canvas.Painter.setFont(f);
    Canvas.FontColor = Color;
}

void CanvasPen(TCanvas& Canvas, const QColor& Color, Qt::PenStyle Style, TPenMode Mode, int Width)
{
    QPainter& p = Canvas.Painter;
    QPen pen = p.pen();
    pen.setColor(Color);
    switch (Mode) {
    case pmCopy:
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    case pmNot:
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        break;
    case pmXor:
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        break;
    case pmNotXor:
        p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        break;
    }
    pen.setWidth(Width <= 1 ? 0 : Width);
    pen.setStyle(Style);
    p.setPen(pen);
}
