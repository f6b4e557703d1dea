// Drawing of the XY plot: surround, axes, captions, frame and field, onto the
// widget, the off-screen buffer or any caller's painter.
#include "charts/sgr_def.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// A GDI-style outline: the pixels l..r-1 and t..b-1, one pixel wide.
void Outline(QPainter& p, int l, int t, int r, int b)
{
    if (r - l < 1 || b - t < 1)
        return;
    p.drawRect(QRect(l, t, r - l - 1, b - t - 1));
}

// A raised or lowered frame of width 1 on (0, 0, w, h).
void Frame3D(QPainter& p, int w, int h, const QColor& topLeft, const QColor& bottomRight)
{
    p.setPen(QPen(topLeft, 0));
    p.drawLine(0, h - 1, 0, 0);
    p.drawLine(0, 0, w - 1, 0);
    p.setPen(QPen(bottomRight, 0));
    p.drawLine(w - 1, 0, w - 1, h - 1);
    p.drawLine(w - 1, h - 1, 0, h - 1);
}

} // namespace

QFont Tsp_XYPlot::PlotFont() const
{
    // In pixels of the drawing (96 per inch), so that a scaled painter scales the
    // texts with the rest of the plot.
    QFont f = font();
    if (f.pixelSize() <= 0)
        f.setPixelSize(std::max(1, int(std::lround(f.pointSizeF() * 96 / 72))));
    return f;
}

void Tsp_XYPlot::DoDrawEnd()
{
    if (OnDrawEnd)
        OnDrawEnd(this);
}

void Tsp_XYPlot::DoFieldDraw()
{
    if (OnFieldDraw)
        OnFieldDraw(this);
}

void Tsp_XYPlot::DrawAll()
{
    fDCanvas->setFont(PlotFont());
    if (!ValidArrange)
        Arrange();
    DrawAround();
    DrawField();
    DoDrawEnd();
    DrawFrame();
}

// Steps 2 to 6: surround, axis lines, ticks and labels, captions, frame.
void Tsp_XYPlot::DrawAround()
{
    QPainter& c = *fDCanvas;
    c.save();
    c.setRenderHint(QPainter::Antialiasing, false);
    const int DW = fDWidth, DH = fDHeight;
    const int l = FR.x(), t = FR.y(), r = FRRight(), b = FRBottom();
    c.fillRect(QRect(0, 0, DW, t), fColor);
    c.fillRect(QRect(0, b + 1, DW, DH - b - 1), fColor);
    c.fillRect(QRect(0, t, l, b + 1 - t), fColor);
    c.fillRect(QRect(r, t, DW - r, b + 1 - t), fColor);

    c.setBrush(Qt::NoBrush);
    const auto w = [](const Tsp_Axis* a) { return a->LineAttr().Visible() ? a->LineAttr().Width() : 0; };
    TA->DrawLine(c, 0, w(RA.get()));
    RA->DrawLine(c, w(BA.get()), 0);
    BA->DrawLine(c, w(LA.get()), 0);
    LA->DrawLine(c, 0, w(TA.get()));

    const QColor fontColor = palette().color(QPalette::WindowText);
    c.setPen(QPen(fontColor, 0));
    c.setFont(PlotFont());
    for (Tsp_Axis* a : {TA.get(), RA.get(), LA.get(), BA.get()})
        a->DrawTicks(c);
    DrawCaptions();
    c.restore();
    DrawFrame();
}

QFont Tsp_XYPlot::CaptionFont(const Tsp_Axis* Axis) const
{
    QFont f = PlotFont();
    f.setBold(true);
    const int room = (Axis->IsVertical() ? fDHeight : fDWidth) - 4;
    const int wide = QFontMetrics(f).horizontalAdvance(Axis->Caption());
    if (wide > room && room > 0) {
        // Proportionally smaller, then a pixel at a time where rounding keeps it too wide.
        int px = std::max(6, f.pixelSize() * room / wide);
        f.setPixelSize(px);
        while (px > 6 && QFontMetrics(f).horizontalAdvance(Axis->Caption()) > room)
            f.setPixelSize(--px);
    }
    return f;
}

QRect Tsp_XYPlot::CaptionRect(const Tsp_Axis* Axis) const
{
    if (!Axis->DrawCaption())
        return {};
    const QFontMetrics fm(CaptionFont(Axis));
    const int th = fm.height(), length = fm.horizontalAdvance(Axis->Caption());
    const int DW = fDWidth, DH = fDHeight;
    const int l = FR.x(), t = FR.y(), r = FRRight(), b = FRBottom();
    // Centred on the field, moved back into the drawing where it would leave it.
    const auto along = [](int centre, int length, int room) {
        return std::max(2, std::min(centre - length / 2, room - 2 - length));
    };
    if (Axis == BA.get()) {
        // Below the tick labels' boxes (their descent reaches into the margin) where the drawing has room.
        int y = DH - BA->Margin();
        const QFontMetrics labels(PlotFont());
        for (int i = 0; i < BA->TicksCount(); ++i)
            y = std::max(y, BA->TickLabelRect(i, labels).bottom() + 1);
        return QRect(along((l + r) / 2, length, DW), std::min(y, DH - th), length, th);
    }
    if (Axis == TA.get())
        return QRect(along((l + r) / 2, length, DW), TA->Margin() - th - 1, length, th);
    const int x = Axis == LA.get() ? LA->Margin() - th - 1 : DW - RA->Margin();
    return QRect(x, along((t + b) / 2, length, DH), th, length);
}

void Tsp_XYPlot::DrawCaptions()
{
    QPainter& c = *fDCanvas;
    for (const Tsp_Axis* a : {BA.get(), TA.get(), LA.get(), RA.get()}) {
        const QRect box = CaptionRect(a);
        if (box.isEmpty())
            continue;
        c.setFont(CaptionFont(a));
        const int ascent = c.fontMetrics().ascent();
        if (!a->IsVertical()) {
            c.drawText(box.left(), box.top() + ascent, a->Caption());
            continue;
        }
        // Left and right captions run upwards from the bottom of their box.
        c.save();
        c.translate(box.left(), box.bottom() + 1);
        c.rotate(-90);
        c.drawText(0, ascent, a->Caption());
        c.restore();
    }
}

void Tsp_XYPlot::DrawFrame()
{
    QPainter& c = *fDCanvas;
    c.save();
    c.setRenderHint(QPainter::Antialiasing, false);
    c.setBrush(Qt::NoBrush);
    const int DW = fDWidth, DH = fDHeight;
    const QColor hi = palette().color(QPalette::Light);
    const QColor sh = palette().color(QPalette::Dark);
    switch (fFrameStyle) {
    case bs_None:
        c.setPen(QPen(fColor, 0));
        Outline(c, 0, 0, DW, DH);
        Outline(c, 1, 1, DW - 1, DH - 1);
        break;
    case bs_Raised:
    case bs_Lowered:
        Frame3D(c, DW, DH, fFrameStyle == bs_Raised ? hi : sh, fFrameStyle == bs_Raised ? sh : hi);
        c.setPen(QPen(fColor, 0));
        Outline(c, 1, 1, DW - 1, DH - 1);
        break;
    case bs_Gutter:
        c.setPen(QPen(hi, 0));
        Outline(c, 1, 1, DW, DH);
        c.setPen(QPen(sh, 0));
        Outline(c, 0, 0, DW - 1, DH - 1);
        break;
    case bs_BlackRect:
        c.setPen(QPen(Qt::black, 0));
        Outline(c, 0, 0, DW, DH);
        c.setPen(QPen(fColor, 0));
        Outline(c, 1, 1, DW - 1, DH - 1);
        break;
    case bs_BoldRect:
        c.setPen(QPen(Qt::black, 0));
        Outline(c, 0, 0, DW, DH);
        Outline(c, 1, 1, DW - 1, DH - 1);
        break;
    case bs_FocusRect: {
        c.setPen(QPen(Qt::black, 0, Qt::DotLine));
        c.setBackground(Qt::white);
        c.setBackgroundMode(Qt::OpaqueMode);
        const QPoint a[] = {{0, 0}, {DW - 2, 0}, {DW - 2, DH - 1}, {1, DH - 1}, {1, 0}};
        const QPoint b[] = {{1, 1}, {DW - 1, 1}, {DW - 1, DH - 2}, {0, DH - 2}, {0, 0}};
        c.drawPolyline(a, 5);
        c.drawPolyline(b, 5);
        break;
    }
    }
    c.restore();
}

// Step 7: the field, clipped to FR.
void Tsp_XYPlot::DrawField()
{
    QPainter& c = *fDCanvas;
    c.save();
    c.setRenderHint(QPainter::Antialiasing, false);
    c.setClipRect(FR, Qt::IntersectClip);
    if (FBColor.isValid())
        c.fillRect(FR, FBColor);
    DoFieldDraw();
    c.setBrush(Qt::NoBrush);
    const int l = FR.x(), t = FR.y(), r = FRRight(), b = FRBottom();
    for (Tsp_Axis* a : {LA.get(), BA.get(), RA.get(), TA.get()}) {
        if (!a->GridAttr().Visible() || a->TicksCount() == 0)
            continue;
        a->GridAttr().SetPenAttr(c);
        for (int i = 0; i < a->TicksCount(); ++i) {
            const int p = a->TickPos(i);
            if (a->IsVertical()) {
                if (t < p && p < b - 1)
                    c.drawLine(l, p, r - 1, p);
            } else if (l < p && p < r - 1) {
                c.drawLine(p, t, p, b - 1);
            }
        }
    }
    // By index, re-checked: a point handler called while a series is drawn may
    // take series or markers off the plot.
    for (qsizetype i = 0; i < fBSML.size(); ++i)
        if (fBSML[i]->Visible())
            fBSML[i]->Draw();
    for (qsizetype i = 0; i < fSeries.size(); ++i)
        if (fSeries[i]->Active())
            fSeries[i]->Draw();
    for (qsizetype i = 0; i < fASML.size(); ++i)
        if (fASML[i]->Visible())
            fASML[i]->Draw();
    c.restore();
}

void Tsp_XYPlot::paintEvent(QPaintEvent*)
{
    fDWidth = width();
    fDHeight = height();
    if (fDWidth < 1 || fDHeight < 1)
        return;
    QPainter w(this);
    if (fDDBBuf) {
        const qreal ratio = devicePixelRatioF();
        if (fDDBBuf->Width() != fDWidth || fDDBBuf->Height() != fDHeight || fDDBBuf->Ratio() != ratio) {
            fDDBBuf->Recreate(fDWidth, fDHeight, ratio);
            // On a fractionally scaled screen the drawing's edges leave device
            // pixels between its parts: those show the surround, not old memory.
            if (fDDBBuf->Valid())
                fDDBBuf->Bitmap().fill(fColor);
            ValidArrange = ValidAround = ValidField = false;
        }
    }
    if (fDDBBuf && fDDBBuf->Valid()) {
        QPainter b(&fDDBBuf->Bitmap());
        fDCanvas = &b;
        b.setFont(PlotFont());
        if (!ValidArrange)
            Arrange();
        // Markers on the field's top edge reach into the surround above it: a
        // field drawn anew needs its surround anew, or parts of old markers stay.
        if (!ValidAround || !ValidField) {
            DrawAround();
            ValidAround = true;
        }
        if (!ValidField) {
            DrawField();
            ValidField = true;
        }
        b.end();
        // The decorations (titles, legends, numbers) are drawn on the widget, not
        // into the buffer: their texts may change without the buffer being redrawn.
        w.drawImage(0, 0, fDDBBuf->Bitmap());
        fDCanvas = &w;
        w.setFont(PlotFont());
        DoDrawEnd();
        DrawFrame();
        fDCanvas = nullptr;
    } else {
        fDCanvas = &w;
        DrawAll();
        fDCanvas = nullptr;
    }
    DrawOverlays(w);
}

void Tsp_XYPlot::DrawPlot(QPainter* DC, int W, int H)
{
    if (!DC || W <= 9 || H <= 9)
        return;
    QPainter* oldCanvas = fDCanvas;
    const int oldW = fDWidth, oldH = fDHeight;
    // Back to the control's canvas, size and layout, also when drawing fails.
    struct Restore {
        Tsp_XYPlot* plot;
        QPainter* canvas;
        int w, h;
        ~Restore()
        {
            plot->fDCanvas = canvas;
            plot->fDWidth = w;
            plot->fDHeight = h;
            plot->ValidArrange = false;
            if (!canvas)
                plot->ArrangeNow();
        }
    } restore{this, oldCanvas, oldW, oldH};
    fDCanvas = DC;
    fDWidth = W;
    fDHeight = H;
    ValidArrange = false;
    DC->save();
    DrawAll();
    DC->restore();
}

QImage Tsp_XYPlot::RenderImage()
{
    QImage img(std::max(width(), 1), std::max(height(), 1), QImage::Format_ARGB32_Premultiplied);
    img.fill(fColor);
    QPainter p(&img);
    DrawPlot(&p, img.width(), img.height());
    return img;
}
