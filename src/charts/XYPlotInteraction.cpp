// What the user does with the plot: zoom to a dragged rectangle (Shift), pan
// (Ctrl), undo by a click, the cursor line, and copies to the clipboard. The
// rubber band and the cursor line are overlays drawn after the plot picture.
#include "charts/sgr_def.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgGenerator>
#include <QThread>

#include <algorithm>

namespace {

// Only these four modifiers are compared; other modifier bits such as the keypad flag are ignored.
constexpr Qt::KeyboardModifiers ShiftKeys =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

} // namespace

void Tsp_XYPlot::StoreAxesLimits()
{
    const auto all = {LA.get(), RA.get(), BA.get(), TA.get()};
    // When every axis already holds stored limits, they are kept, so the limits from before the
    // first of several zooms and pans are the ones a click brings back.
    if (std::all_of(all.begin(), all.end(), [](Tsp_Axis* a) { return a->MinMaxStored(); }))
        return;
    for (Tsp_Axis* a : all)
        a->StoreMinMax();
}

void Tsp_XYPlot::RestoreAxesLimits()
{
    const auto all = {LA.get(), RA.get(), BA.get(), TA.get()};
    // Restores nothing unless all four axes hold stored limits.
    if (!std::all_of(all.begin(), all.end(), [](Tsp_Axis* a) { return a->MinMaxStored(); }))
        return;
    for (Tsp_Axis* a : all)
        a->RestoreMinMax();
    Invalidate();
}

Tsp_XYPlot::TAxesView Tsp_XYPlot::AxesView() const
{
    const auto of = [](const Tsp_Axis* a) {
        // The snapshot holds limits, stored limits, automatic flags and the stored state of each
        // axis; SetAxesView writes all of them back and redraws everything.
        return TAxisView{a->Min(), a->Max(), a->sMin, a->sMax, a->AutoMin(), a->AutoMax(), a->MinMaxStored()};
    };
    return {of(LA.get()), of(RA.get()), of(BA.get()), of(TA.get())};
}

void Tsp_XYPlot::SetAxesView(const TAxesView& View)
{
    const auto set = [](Tsp_Axis* a, const TAxisView& v) {
        a->ChangeMinMax(v.Min, v.Max);
        a->SetAutoMin(v.AutoMin);
        a->SetAutoMax(v.AutoMax);
        a->sMin = v.StoredMin;
        a->sMax = v.StoredMax;
        a->fMinMaxStored = v.Stored;
    };
    set(LA.get(), View.Left);
    set(RA.get(), View.Right);
    set(BA.get(), View.Bottom);
    set(TA.get(), View.Top);
    Invalidate();
}

void Tsp_XYPlot::ZoomAxis(Tsp_Axis* Axis, int p1, int p2)
{
    // Pixels become axis values; the pair is sorted, so the order of p1 and p2 does not matter.
    double mn = Axis->P2V(p1), mx = Axis->P2V(p2);
    if (mn > mx)
        std::swap(mn, mx);
    bool CanZoom = true;
    // The handler may clear CanZoom to leave this axis as it is.
    if (OnAxisZoom)
        OnAxisZoom(Axis, mn, mx, CanZoom);
    if (CanZoom)
        Axis->ChangeMinMax(mn, mx);
}

void Tsp_XYPlot::ZoomToRect(const TIntRect& Rect, Tsp_zpDirections Directions)
{
    // Rectangles of two pixels or less each way are treated as clicks, not zooms.
    if (Directions == zpdNone || Rect.Width() <= 2 || Rect.Height() <= 2)
        return;
    StoreAxesLimits();
    if (Directions == zpdHorizontal || Directions == zpdBoth) {
        ZoomAxis(BA.get(), Rect.Left, Rect.Right);
        ZoomAxis(TA.get(), Rect.Left, Rect.Right);
    }
    if (Directions == zpdVertical || Directions == zpdBoth) {
        // Rows grow downward, so the bottom pixel gives the lower value.
        ZoomAxis(LA.get(), Rect.Bottom, Rect.Top);
        ZoomAxis(RA.get(), Rect.Bottom, Rect.Top);
    }
    Invalidate();
}

void Tsp_XYPlot::PanAxes()
{
    StoreAxesLimits();
    TIntRect& R = fZoomData.R;
    // mouseMoveEvent leaves the previous pointer position in Right and Bottom and the new one in
    // Left and Top, so a drag of 5 pixels to the right gives dx -5.
    const int dx = R.Right - R.Left;
    if (dx != 0 && (fPanEnabled == zpdHorizontal || fPanEnabled == zpdBoth)) {
        BA->ScrollBy(dx);
        TA->ScrollBy(dx);
        // Labels change but the layout is kept.
        InvalidateParts(false, true, true);
    }
    const int dy = R.Bottom - R.Top;
    if (dy != 0 && (fPanEnabled == zpdVertical || fPanEnabled == zpdBoth)) {
        LA->ScrollBy(dy);
        RA->ScrollBy(dy);
        InvalidateParts(false, true, true);
    }
}

bool Tsp_XYPlot::ShiftMatches(const QMouseEvent* e, Qt::KeyboardModifiers keys) const
{
    // True only with the left button held alone and exactly the wanted modifiers among the four
    // checked.
    return e->buttons() == Qt::LeftButton && (e->modifiers() & ShiftKeys) == (keys & ShiftKeys);
}

void Tsp_XYPlot::mousePressEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    // State 0 is idle, 1 a press for zooming, 2 dragging the band, 3 a press for panning and 4
    // panning; zoom is tested first, so it wins when both use the same modifiers.
    if (e->button() == Qt::LeftButton && fZoomData.State == 0) {
        TIntRect& R = fZoomData.R;
        if (ShiftMatches(e, fZoomShift) && fZoomEnabled != zpdNone) {
            // FR is needed below and in UpdateZoomCorner.
            if (!ValidArrange)
                ArrangeNow();
            R.Left = p.x();
            R.Top = p.y();
            // A horizontal-only band spans the field's full height and a vertical-only one its
            // full width; UpdateZoomCorner pins the other corner the same way.
            if (fZoomEnabled == zpdHorizontal)
                R.Top = FR.y();
            if (fZoomEnabled == zpdVertical)
                R.Left = FR.x();
            fZoomData.State = 1;
        } else if (ShiftMatches(e, fPanShift) && fPanEnabled != zpdNone) {
            if (!ValidArrange)
                ArrangeNow();
            R.Left = p.x();
            R.Top = p.y();
            fZoomData.State = 3;
            QApplication::setOverrideCursor(fPanCursor);
            // Each pushed override cursor is counted so that mouseReleaseEvent pops all of them.
            ++fPushedCursors;
        }
    }
    QWidget::mousePressEvent(e);
}

void Tsp_XYPlot::UpdateZoomCorner(int X, int Y)
{
    TIntRect& R = fZoomData.R;
    R.Right = X;
    R.Bottom = Y;
    if (fZoomEnabled == zpdHorizontal)
        R.Bottom = FRBottom();
    if (fZoomEnabled == zpdVertical)
        R.Right = FRRight();
}

void Tsp_XYPlot::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    TIntRect& R = fZoomData.R;
    switch (fZoomData.State) {
    case 1:
        // A move of three pixels or less keeps the press a click.
        if (std::abs(p.x() - R.Left) > 3 || std::abs(p.y() - R.Top) > 3) {
            fZoomData.State = 2;
            QApplication::setOverrideCursor(Qt::CrossCursor);
            ++fPushedCursors;
            UpdateZoomCorner(p.x(), p.y());
            update();
        }
        break;
    case 2:
        UpdateZoomCorner(p.x(), p.y());
        update();
        break;
    case 3:
        // Panning starts only once the pointer has left the pressed pixel.
        if (p.x() == R.Left && p.y() == R.Top)
            break;
        fZoomData.State = 4;
        [[fallthrough]];
    case 4:
        R.Right = R.Left;
        R.Bottom = R.Top;
        R.Left = p.x();
        R.Top = p.y();
        PanAxes();
        break;
    default:
        break;
    }
    QWidget::mouseMoveEvent(e);
}

void Tsp_XYPlot::mouseReleaseEvent(QMouseEvent* e)
{
    const int state = fZoomData.State;
    if (state == 1) {
        // A click without a drag undoes zooms and pans by restoring the stored limits.
        RestoreAxesLimits();
    } else if (state == 2) {
        TIntRect r = fZoomData.R;
        // A band dragged leftward or upward is turned around: Left 100 and Right 40 become 41 and
        // 101, still 60 wide.
        if (r.Right < r.Left)
            r = {r.Right + 1, r.Top, r.Left + 1, r.Bottom};
        if (r.Bottom < r.Top)
            r = {r.Left, r.Bottom + 1, r.Right, r.Top + 1};
        // The state is cleared before the zoom so that the repaint it requests draws no band.
        fZoomData.State = 0;
        ZoomToRect(r, fZoomEnabled);
        update(); // the rubber band goes
    }
    if (state != 0) {
        fZoomData.State = 0;
        // Any gesture ends with the release, and every cursor it pushed is popped.
        for (; fPushedCursors > 0; --fPushedCursors)
            QApplication::restoreOverrideCursor();
    }
    QWidget::mouseReleaseEvent(e);
}

// ---- cursor line and overlays ----------------------------------------------------

int Tsp_XYPlot::CursorColumn() const
{
    // The cursor line follows the bottom axis only.
    return BA->V2P(fXCursVal);
}

void Tsp_XYPlot::SetXCursorVal(double v)
{
    fXCursVal = v;
    const int x = CursorColumn();
    // A repaint is requested only when the cursor shows and its pixel column changed.
    if (x != fXCursPos) {
        fXCursPos = x;
        if (fXCursOn)
            update();
    }
}

void Tsp_XYPlot::SetXCursorOn(bool v)
{
    if (v == fXCursOn)
        return;
    fXCursOn = v;
    if (v)
        fXCursPos = CursorColumn();
    update();
}

void Tsp_XYPlot::DrawOverlays(QPainter& p)
{
    // Inverting pens: a white pen in difference mode turns each pixel into its inverse.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // Overlays go onto the widget after the picture at every paint and never into the buffer, so a
    // repaint is enough to take them away.
    p.setCompositionMode(QPainter::CompositionMode_Difference);
    if (fXCursOn) {
        // Recomputed here because the axis limits may have changed since the value was set.
        fXCursPos = CursorColumn();
        // The line is drawn only strictly inside the field; columns on its edges are skipped.
        if (FR.x() < fXCursPos && fXCursPos < FRRight())
            p.setPen(QPen(Qt::white, 0)), p.drawLine(fXCursPos, FR.y() + 1, fXCursPos, FRBottom() - 2);
    }
    if (fZoomData.State == 2) {
        const TIntRect& R = fZoomData.R;
        p.setPen(QPen(Qt::white, 0, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        const QPoint band[] = {
            {R.Left, R.Top}, {R.Right, R.Top}, {R.Right, R.Bottom}, {R.Left, R.Bottom}, {R.Left, R.Top}};
        p.drawPolyline(band, 5);
    }
    p.restore();
}

// ---- clipboard -----------------------------------------------------------------

namespace {

// Puts the data on the clipboard, up to five tries with growing waits; true when
// the clipboard then offers every format of the data.
bool PutOnClipboard(const std::function<QMimeData*()>& make, const QStringList& formats)
{
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb)
        return false;
    for (int i = 1; i <= 5; ++i) {
        // The clipboard takes ownership of the data it is given, so each try builds new data; the
        // waits grow by 100 ms to 500 ms, 1.5 s in all.
        cb->setMimeData(make());
        const QMimeData* got = cb->mimeData();
        if (got && std::all_of(formats.begin(), formats.end(), [got](const QString& f) { return got->hasFormat(f); }))
            return true;
        QThread::msleep(static_cast<unsigned long>(i * 100));
    }
    qWarning("Plot copy: the clipboard did not take the picture");
    return false;
}

} // namespace

bool Tsp_XYPlot::CopyToClipboardMetafile()
{
    const int W = width(), H = height();
    // Same lower size limit as DrawPlot, which would draw nothing.
    if (W <= 9 || H <= 9)
        return false;
    QByteArray svg;
    {
        QBuffer buffer(&svg);
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator gen;
        gen.setOutputDevice(&buffer);
        gen.setSize(QSize(W, H));
        gen.setViewBox(QRect(0, 0, W, H));
        // Falls back to 96 dots per inch, the same scale PlotFont uses for the texts.
        gen.setResolution(logicalDpiX() > 0 ? logicalDpiX() : 96);
        QPainter p(&gen);
        DrawPlot(&p, W, H);
    }
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        RenderImage().save(&buffer, "PNG");
    }
    // If either format came out empty, nothing goes to the clipboard.
    if (svg.isEmpty() || png.isEmpty())
        return false;
    return PutOnClipboard(
        [&] {
            auto* m = new QMimeData;
            m->setData(QStringLiteral("image/svg+xml"), svg);
            m->setData(QStringLiteral("image/png"), png);
            return m;
        },
        {QStringLiteral("image/svg+xml"), QStringLiteral("image/png")});
}

bool Tsp_XYPlot::CopyToClipboardBitmap()
{
    if (width() <= 9 || height() <= 9)
        return false;
    const QImage img = RenderImage();
    return PutOnClipboard(
        [&] {
            auto* m = new QMimeData;
            // setImageData stores the image under application/x-qt-image, the format checked
            // below.
            m->setImageData(img);
            return m;
        },
        {QStringLiteral("application/x-qt-image")});
}
