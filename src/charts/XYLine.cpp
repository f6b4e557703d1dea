// Drawing of a line series: segments, point symbols, the fast append and the
// legend marker.
#include "charts/sgr_data.h"

#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace {

// A point is far when a pixel coordinate lies beyond +-16000.
bool Far(int x, int y)
{
    return x < -16000 || x > 16000 || y < -16000 || y > 16000;
}

// Whether runs of points in one pixel column may be drawn as one vertical
// segment: a raster target, no scaling, one-pixel solid lines without smoothing.
bool MayMergeColumns(const QPainter& c, const Tsp_LineAttr& a)
{
    return c.paintEngine() && c.paintEngine()->type() == QPaintEngine::Raster &&
           c.transform().type() <= QTransform::TxTranslate && !c.testRenderHint(QPainter::Antialiasing) &&
           a.Width() <= 1 && a.Style() == Qt::SolidLine;
}

} // namespace

Tsp_XYLine::Tsp_XYLine(QObject* AOwner) : Tsp_XYDataSeries(AOwner)
{
    fPA.OnChange = [this](Tsp_PointAttr* s) { AttrChanged(s); };
}

Tsp_XYLine::~Tsp_XYLine()
{
    fPA.OnChange = nullptr;
}

void Tsp_XYLine::AttrChanged(void* Sender)
{
    Tsp_XYDataSeries::AttrChanged(Sender);
}

void Tsp_XYLine::SetSymbolAttr(QPainter& p) const
{
    fPA.SetPenAttr(p);
    p.setBrush(fPA.Brush());
}

QRect Tsp_XYLine::SymbolRoom() const
{
    // The symbol of a point on the top edge of the field (a peak on the top of
    // the Y axis) is drawn whole, reaching into the margin above the field,
    // but never beyond the plot. Beside and below the field stand the tick
    // labels: there the symbols stay clipped.
    const int reach = fPA.HalfV() + fPA.BorderWidth();
    const QRect plot(0, 0, fPlot->DrawingWidth(), fPlot->DrawingHeight());
    return fPlot->FieldRect().adjusted(0, -reach, 0, 0) & plot;
}

void Tsp_XYLine::DrawPoint(int x, int y)
{
    QPainter& c = *fCanvas;
    const int h = fPA.HalfH(), v = fPA.HalfV();
    // A symbol without width or height is the line (or dot) of its box,
    // x - h to x + h by y - v to y + v; the shapes below would draw nothing.
    if ((h == 0 || v == 0) && fPA.Kind() != ptCross) {
        c.drawLine(x - h, y - v, x + h, y + v);
        return;
    }
    // The one-pixel outline of a polygon leaves out some corner pixels; every
    // corner is the symbol's.
    const auto polygon = [&c](const QPoint* pts, int n) {
        c.drawPolygon(pts, n);
        if (c.pen().widthF() <= 1)
            c.drawPoints(pts, n);
    };
    switch (fPA.Kind()) {
    case ptRectangle:
    case ptCustom:
        c.drawRect(QRect(x - h, y - v, 2 * h, 2 * v));
        break;
    case ptEllipse:
        c.drawEllipse(QRect(x - h, y - v, 2 * h, 2 * v));
        break;
    case ptDiamond: {
        const QPoint pts[] = {{x, y - v}, {x + h, y}, {x, y + v}, {x - h, y}};
        polygon(pts, 4);
        break;
    }
    case ptCross:
        c.drawLine(x - h, y, x + h, y);
        c.drawLine(x, y - v, x, y + v);
        break;
    case ptTriangle: {
        const QPoint pts[] = {{x, y - v}, {x + h, y + v}, {x - h, y + v}};
        polygon(pts, 3);
        break;
    }
    case ptDownTriangle: {
        const QPoint pts[] = {{x - h, y - v}, {x + h, y - v}, {x, y + v}};
        polygon(pts, 3);
        break;
    }
    }
}

void Tsp_XYLine::Draw()
{
    if (fPN == 0 || !fPlot || !fPlot->DrawingCanvas())
        return;
    if (!fPA.Visible() && (!fLineAttr.Visible() || fPN == 1))
        return;
    fCanvas = fPlot->DrawingCanvas();
    Tsp_Axis* xa = XAxisObject();
    Tsp_Axis* ya = YAxisObject();
    double v0, v1;
    if (GetXMin(v0) && GetXMax(v1) && (xa->Max() < v0 || xa->Min() > v1))
        return;
    if (GetYMin(v0) && GetYMax(v1) && (ya->Max() < v0 || ya->Min() > v1))
        return;
    QPainter& c = *fCanvas;
    c.save();
    if (fPN >= 2 && fLineAttr.Visible() && fLineAttr.Style() != Qt::NoPen)
        DrawLines(c, xa, ya);
    if (fPA.Visible())
        DrawSymbols(c, xa, ya);
    c.restore();
}

void Tsp_XYLine::DrawLines(QPainter& c, Tsp_Axis* xa, Tsp_Axis* ya)
{
    fLineAttr.SetPenAttr(c);
    QPen pen = c.pen();
    pen.setCapStyle(Qt::SquareCap); // both end pixels, so merged columns look the same
    c.setPen(pen);
    c.setBrush(Qt::NoBrush);
    const bool merge = MayMergeColumns(c, fLineAttr);
    std::vector<int> X(static_cast<std::size_t>(fPN)), Y(static_cast<std::size_t>(fPN));
    xa->V2PArray(XV.data(), fPN, X.data());
    ya->V2PArray(YV.data(), fPN, Y.data());
    std::vector<QLine> lines;
    lines.reserve(std::size_t(std::min(fPN, 8192)));
    const auto flush = [&] {
        c.drawLines(lines.data(), int(lines.size()));
        lines.clear();
    };
    int px = X[0], py = Y[0];
    bool pfar = Far(px, py);
    for (int i = 1; i < fPN; ++i) {
        const int x = X[std::size_t(i)];
        int y = Y[std::size_t(i)];
        const bool far = Far(x, y);
        if (merge && !pfar && !far && x == px) {
            // A run of points in one column: the segments between them cover
            // exactly the column from the least to the greatest y.
            int lo = std::min(py, y), hi = std::max(py, y);
            int j = i + 1;
            for (; j < fPN; ++j) {
                const int xj = X[std::size_t(j)], yj = Y[std::size_t(j)];
                if (xj != px || Far(xj, yj))
                    break;
                lo = std::min(lo, yj);
                hi = std::max(hi, yj);
                y = yj;
            }
            lines.emplace_back(px, lo, px, hi);
            i = j - 1;
            py = y;
        } else {
            if (!(pfar && far))
                lines.emplace_back(px, py, x, y);
            px = x;
            py = y;
            pfar = far;
        }
        if (lines.size() >= 8192)
            flush();
    }
    flush();
}

void Tsp_XYLine::DrawSymbols(QPainter& c, Tsp_Axis* xa, Tsp_Axis* ya)
{
    SetSymbolAttr(c);
    const QRect field = fPlot->FieldRect();
    if (fPA.Kind() != ptCustom)
        c.setClipRect(SymbolRoom(), Qt::ReplaceClip);
    for (int i = 0; i < fPN; ++i) {
        const int x = xa->V2P(XV[std::size_t(i)]), y = ya->V2P(YV[std::size_t(i)]);
        if (!field.contains(x, y))
            continue;
        if (fPA.Kind() != ptCustom)
            DrawPoint(x, y);
        else if (OnDrawCustomPoint)
            OnDrawCustomPoint(this, XV[std::size_t(i)], YV[std::size_t(i)], x, y);
    }
}

void Tsp_XYLine::QuickAddXY(double aX, double aY)
{
    StorePoint(aX, aY);
    if (!CanInvalidate() || !fActive)
        return;
    QPainter* c = fPlot->DrawingCanvas();
    if (!c) {
        // Outside a drawing the plot repaints; the new segment comes with it.
        fPlot->BufferIsInvalid();
        fPlot->update();
        return;
    }
    // Inside a drawing (a field-draw or draw-end handler): only the new segment.
    fCanvas = c;
    Tsp_Axis* xa = XAxisObject();
    Tsp_Axis* ya = YAxisObject();
    const QRect field = fPlot->FieldRect();
    c->save(); // the clip to the field ends with the new segment
    c->setClipRect(field, Qt::IntersectClip);
    const int x = xa->V2P(aX), y = ya->V2P(aY);
    const bool inside = field.contains(x, y);
    if (fLineAttr.Visible() && fPN >= 2) {
        const int px = xa->V2P(XV[std::size_t(fPN - 2)]), py = ya->V2P(YV[std::size_t(fPN - 2)]);
        if (inside || field.contains(px, py)) {
            fLineAttr.SetPenAttr(*c);
            c->setBrush(Qt::NoBrush);
            c->drawLine(px, py, x, y);
        }
    }
    if (fPA.Visible() && inside) {
        if (fPA.Kind() != ptCustom)
            c->setClipRect(SymbolRoom(), Qt::ReplaceClip);
        SetSymbolAttr(*c);
        if (fPA.Kind() == ptCustom && OnDrawCustomPoint)
            OnDrawCustomPoint(this, aX, aY, x, y);
        else
            DrawPoint(x, y);
    }
    c->restore();
}

void Tsp_XYLine::DrawLegendMarker(QPainter& LCanvas, QRect MR)
{
    if (!fLineAttr.Visible() && !fPA.Visible())
        return;
    fDLM = true;
    QPainter* old = fCanvas;
    fCanvas = &LCanvas;
    LCanvas.save();
    // MR as left, top, right, bottom (right and bottom exclusive).
    const int l = MR.x(), t = MR.y(), r = MR.x() + MR.width(), b = MR.y() + MR.height();
    const int ym = (t + b) / 2;
    if (fLineAttr.Visible()) {
        fLineAttr.SetPenAttr(LCanvas);
        LCanvas.setBrush(Qt::NoBrush);
        // The pen leaves out the line's last pixel: it ends at r - 1.
        LCanvas.drawLine(l + 1, ym + 2, r, ym + 2);
    }
    if (fPA.Visible()) {
        SetSymbolAttr(LCanvas);
        const int xm = (l + r) / 2;
        if (fPA.Kind() == ptCustom && OnDrawCustomPoint)
            OnDrawCustomPoint(this, 0, 0, xm, ym);
        else
            DrawPoint(xm, ym + 2);
    }
    LCanvas.restore();
    fCanvas = old;
    fDLM = false;
}
