#include "charts/CalidrexPlotProcedures.h"

#include <QPaintDevice>
#include <QPaintEngine>

#include <vector>

void CanvasLine(TCanvas& Canvas, int X1, int Y1, int X2, int Y2)
{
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

void FloodFillImage(QImage& Image, int X, int Y, QRgb Color, TFillStyle FillStyle, QRgb FillColor)
{
    if (Image.isNull() || X < 0 || Y < 0 || X >= Image.width() || Y >= Image.height())
        return;
    if (Image.format() != QImage::Format_ARGB32_Premultiplied && Image.format() != QImage::Format_ARGB32 &&
        Image.format() != QImage::Format_RGB32)
        Image.convertTo(QImage::Format_ARGB32_Premultiplied);
    const int w = Image.width(), h = Image.height();
    const QRgb fill = Image.format() == QImage::Format_ARGB32 ? FillColor : qPremultiply(FillColor);
    const QRgb target = Image.format() == QImage::Format_ARGB32 ? Color : qPremultiply(Color);
    const auto px = [&](int x, int y) -> QRgb& { return reinterpret_cast<QRgb*>(Image.scanLine(y))[x]; };
    const auto fillable = [&](int x, int y) {
        const QRgb c = px(x, y);
        if (c == fill)
            return false;
        return FillStyle == fsBorder ? c != target : c == target;
    };
    if (!fillable(X, Y))
        return;
    // Scanline fill: fill a run, remember the runs above and below.
    std::vector<std::pair<int, int>> stack{{X, Y}};
    while (!stack.empty()) {
        auto [x, y] = stack.back();
        stack.pop_back();
        if (!fillable(x, y))
            continue;
        int l = x, r = x;
        while (l > 0 && fillable(l - 1, y))
            --l;
        while (r < w - 1 && fillable(r + 1, y))
            ++r;
        for (int i = l; i <= r; ++i)
            px(i, y) = fill;
        for (int ny : {y - 1, y + 1}) {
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
}

void CanvasFill(TCanvas& Canvas, int X, int Y, const QColor& Color, TFillStyle FillStyle, const QColor& BrushColor,
                Qt::BrushStyle BrushStyle, const QPolygon* Outline)
{
    QPainter& p = Canvas.Painter;
    p.setBrush(QBrush(BrushColor, BrushStyle));
    QPaintDevice* dev = p.device();
    const bool raster = dev && dev->devType() == QInternal::Image && p.transform().type() <= QTransform::TxTranslate;
    if (BrushStyle != Qt::NoBrush) {
        if (raster) {
            const QPoint d = p.transform().map(QPoint(X, Y));
            FloodFillImage(*static_cast<QImage*>(dev), d.x(), d.y(), Color.rgba(), FillStyle, BrushColor.rgba());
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
    const QPen old = p.pen();
    p.setPen(Canvas.FontColor);
    p.drawText(X, Y + p.fontMetrics().ascent(), Text);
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
