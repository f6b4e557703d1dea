// The XY plot: construction, invalidation, series and markers, automatic limits
// and the layout.
#include "charts/sgr_def.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

// The left and right axes carry the vertical flag; the right and top axes also carry all three
// bits of HiddenTicks.
constexpr int VerticalFlag = 1 << sfVertical;
constexpr int HiddenTicks = (1 << sfNoTicksLines) | (1 << sfNoTicksLabel) | (1 << sfOpposite);

} // namespace

// The four axes are owned here; each series and marker instead keeps a pointer back to the plot,
// which the destructor clears.
Tsp_XYPlot::Tsp_XYPlot(QWidget* AOwner)
    : QWidget(AOwner), LA(std::make_unique<Tsp_Axis>(VerticalFlag)),
      RA(std::make_unique<Tsp_Axis>(VerticalFlag | HiddenTicks)), BA(std::make_unique<Tsp_Axis>(0)),
      TA(std::make_unique<Tsp_Axis>(HiddenTicks))
{
    // paintEvent covers every pixel, either with the buffer image or by DrawAll, so Qt need not
    // erase the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(180, 120);
    fColor = palette().color(QPalette::Button);
    for (Tsp_Axis* a : {LA.get(), RA.get(), BA.get(), TA.get()})
        a->fPlot = this;
    // Only the left and bottom axes draw grid lines until this is changed.
    LA->GridAttr().SetVisible(true);
    BA->GridAttr().SetVisible(true);
}

Tsp_XYPlot::~Tsp_XYPlot()
{
    // Series and markers outlive the plot, so their back pointers are cleared; markers also lose
    // their axis pointers, because those axes die with the plot.
    for (Tsp_DataSeries* s : std::as_const(fSeries))
        s->fPlot = nullptr;
    for (Tsp_PlotMarker* m : fBSML + fASML) {
        m->fPlot = nullptr;
        m->fXAx = m->fYAx = nullptr;
    }
    for (Tsp_Axis* a : {LA.get(), RA.get(), BA.get(), TA.get()})
        a->fPlot = nullptr;
}

void Tsp_XYPlot::CopyAxis(Tsp_Axis* own, const Tsp_Axis& v)
{
    if (own == &v)
        return;
    own->Assign(v);
    Invalidate();
}

// The layout stays valid: only the surround and field are redrawn, and update() must follow
// because BufferIsInvalid schedules nothing.
void Tsp_XYPlot::SetBorderStyle(Tsp_BorderStyle v)
{
    if (fFrameStyle == v)
        return;
    fFrameStyle = v;
    BufferIsInvalid();
    update();
}

void Tsp_XYPlot::SetFieldColor(const QColor& v)
{
    // A new field colour leaves the layout and the surround as they are.
    if (FBColor == v)
        return;
    FBColor = v;
    InvalidateParts(false, false, true);
}

void Tsp_XYPlot::SetColor(const QColor& v)
{
    if (fColor == v)
        return;
    fColor = v;
    Invalidate();
}

void Tsp_XYPlot::SetBufferedDisplay(bool v)
{
    if (v == BufferedDisplay())
        return;
    // The buffer starts at the widget's size; paintEvent recreates it when the size or the device
    // pixel ratio differ.
    if (v)
        fDDBBuf = std::make_unique<Tsp_MemBitmap>(width(), height());
    else
        fDDBBuf.reset();
    Invalidate();
}

void Tsp_XYPlot::Invalidate()
{
    ValidArrange = ValidAround = ValidField = false;
    update();
}

void Tsp_XYPlot::InvalidateParts(bool ArrangeToo, bool AroundToo, bool FieldToo)
{
    if (ArrangeToo)
        ValidArrange = false;
    if (AroundToo)
        ValidAround = false;
    if (FieldToo)
        ValidField = false;
    update();
}

// Keeps the layout and does not call update(); the caller decides whether and when to repaint.
void Tsp_XYPlot::BufferIsInvalid()
{
    ValidAround = ValidField = false;
}

void Tsp_XYPlot::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    Invalidate();
}

void Tsp_XYPlot::changeEvent(QEvent* e)
{
    // Fonts change label sizes and so the layout, and palettes change colours, so everything is
    // redrawn.
    if (e->type() == QEvent::FontChange || e->type() == QEvent::PaletteChange)
        Invalidate();
    QWidget::changeEvent(e);
}

// ---- series and markers -----------------------------------------------------

void Tsp_XYPlot::AddSeries(Tsp_DataSeries* Series)
{
    if (!Series)
        return;
    // Adding a series twice keeps one entry; an inactive series is added without any redraw.
    if (!fSeries.contains(Series))
        fSeries.append(Series);
    if (Series->Active())
        SeriesChanged(Series);
}

void Tsp_XYPlot::RemoveSeries(Tsp_DataSeries* Series)
{
    // A series that is not in the list changes nothing.
    if (!fSeries.removeOne(Series))
        return;
    if (Series && Series->Active())
        SeriesChanged(Series);
}

void Tsp_XYPlot::SeriesChanged(Tsp_DataSeries* Series)
{
    Tsp_Axis* x = Series->XAxis() == dsxTop ? TA.get() : BA.get();
    Tsp_Axis* y = Series->YAxis() == dsyRight ? RA.get() : LA.get();
    // Both calls run before the test, so the X and Y axes are both re-ranged even when the first
    // already reports a change.
    const bool rx = AutoRangeAxis(x);
    const bool ry = AutoRangeAxis(y);
    // New limits can change label widths and so the layout, so everything is invalidated;
    // otherwise only the field is redrawn.
    if (rx || ry)
        Invalidate();
    else
        InvalidateParts(false, false, true);
}

void Tsp_XYPlot::MoveSeries(Tsp_DataSeries* Series, bool ToFront)
{
    const int i = int(fSeries.indexOf(Series));
    if (i < 0)
        return;
    // Series are drawn in list order, so the last entry is in front; a series already at the
    // wanted end triggers no redraw.
    if (ToFront && i < fSeries.size() - 1)
        fSeries.move(i, fSeries.size() - 1);
    else if (!ToFront && i > 0)
        fSeries.move(i, 0);
    else
        return;
    InvalidateParts(false, false, true);
}

void Tsp_XYPlot::AddMarker(Tsp_PlotMarker* Marker, Tsp_WhenDrawMarker WhenDraw)
{
    if (!Marker)
        return;
    // Markers in fBSML are drawn under the series and those in fASML over them.
    QList<Tsp_PlotMarker*>& list = WhenDraw == dmBeforeSeries ? fBSML : fASML;
    if (!list.contains(Marker))
        list.append(Marker);
    if (Marker->Visible())
        InvalidateParts(false, false, true);
}

void Tsp_XYPlot::RemoveMarker(Tsp_PlotMarker* Marker, Tsp_WhenDrawMarker WhenDraw)
{
    QList<Tsp_PlotMarker*>& list = WhenDraw == dmBeforeSeries ? fBSML : fASML;
    list.removeOne(Marker);
    if (Marker && Marker->Visible())
        InvalidateParts(false, false, true);
}

void Tsp_XYPlot::MoveMarker(Tsp_PlotMarker* Marker, Tsp_WhenDrawMarker WhenDraw, bool ToFront)
{
    QList<Tsp_PlotMarker*>& list = WhenDraw == dmBeforeSeries ? fBSML : fASML;
    const int i = int(list.indexOf(Marker));
    if (i < 0)
        return;
    if (ToFront && i < list.size() - 1)
        list.move(i, list.size() - 1);
    else if (!ToFront && i > 0)
        list.move(i, 0);
    else
        return;
    InvalidateParts(false, false, true);
}

bool Tsp_XYPlot::AutoRangeAxis(Tsp_Axis* Axis)
{
    // Takes the extremes of the active series on this axis, pads them by 2.5% of the span, and
    // returns true whenever a series gave an automatic limit, even if the limits stay the same.
    if (!Axis || (!Axis->AutoMin() && !Axis->AutoMax()))
        return false;
    const bool horizontal = Axis == BA.get() || Axis == TA.get();
    bool haveLo = false, haveHi = false;
    double lo = 0, hi = 0;
    for (Tsp_DataSeries* s : std::as_const(fSeries)) {
        if (!s->Active())
            continue;
        // A series belongs to this axis when its top or right choice matches whether this axis is
        // the top or right one.
        const bool mine = horizontal ? ((s->XAxis() == dsxTop) == (Axis == TA.get()))
                                     : ((s->YAxis() == dsyRight) == (Axis == RA.get()));
        if (!mine)
            continue;
        double v;
        if (Axis->AutoMin() && (horizontal ? s->GetXMin(v) : s->GetYMin(v)) && (!haveLo || v < lo)) {
            lo = v;
            haveLo = true;
        }
        if (Axis->AutoMax() && (horizontal ? s->GetXMax(v) : s->GetYMax(v)) && (!haveHi || v > hi)) {
            hi = v;
            haveHi = true;
        }
    }
    if (!haveLo && !haveHi)
        return false;
    // With only one automatic side the other keeps the axis value and is not padded: lo 2 from the
    // data and Max 10 give d 0.2 and limits 1.8 to 10.
    if (!haveLo)
        lo = Axis->Min();
    if (!haveHi)
        hi = Axis->Max();
    const double d = (hi - lo) * 0.025;
    if (haveLo)
        lo -= d;
    if (haveHi)
        hi += d;
    if (lo != Axis->Min() || hi != Axis->Max())
        Axis->ChangeMinMax(lo, hi);
    return true;
}

// ---- layout --------------------------------------------------------------------

void Tsp_XYPlot::Arrange()
{
    // Needs fDCanvas, fDWidth and fDHeight set; the width of a '0' and the font's pixel size are
    // what the axes measure their bands and indents with.
    const QFontMetrics fm = fDCanvas->fontMetrics();
    const int fw = fm.horizontalAdvance(QLatin1Char('0'));
    const int fh = fDCanvas->fontInfo().pixelSize();
    FR = QRect(0, 0, fDWidth, fDHeight);
    int left = LA->BandWidth(fw, fh);
    // Each side's room is the largest of that side's axis band and the indents the two crossing
    // axes need at that end.
    left = std::max({left, BA->OrgIndent(fw, fh), TA->OrgIndent(fw, fh)});
    const int below = std::max({BA->BandWidth(fw, fh), LA->OrgIndent(fw, fh), RA->OrgIndent(fw, fh)});
    const int right = std::max({RA->BandWidth(fw, fh), BA->EndIndent(fw, fh), TA->EndIndent(fw, fh)});
    const int above = std::max({TA->BandWidth(fw, fh), LA->EndIndent(fw, fh), RA->EndIndent(fw, fh)});
    // FR holds left, top, right and bottom as the edges (right and bottom exclusive).
    int l = left + LA->Margin();
    int r = fDWidth - right - RA->Margin();
    int b = fDHeight - below - BA->Margin();
    int t = above + TA->Margin();
    // The field keeps at least three pixels each way, even if it then reaches past the drawing.
    if (r < l + 3)
        r = l + 3;
    if (b < t + 3)
        b = t + 3;
    // A QRect built from two corners includes both, so r - 1 and b - 1 keep r and b exclusive: l
    // 40 and r 300 give a field 260 wide.
    FR = QRect(QPoint(l, t), QPoint(r - 1, b - 1));
    // Each axis line lies one pixel outside the field: left at column l - 1, right at column r,
    // bottom at row b, top at row t - 1.
    LA->SetLine(l - 1, b - 1, b - t - 1);
    RA->SetLine(r, b - 1, b - t - 1);
    BA->SetLine(l, b, r - l - 1);
    TA->SetLine(l, t - 1, r - l - 1);
    ValidArrange = true;
}

void Tsp_XYPlot::ArrangeNow()
{
    // A 1 by 1 image gives a painter only for the font metrics, so the layout can be computed
    // outside a paint, at the widget's size.
    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&probe);
    p.setFont(PlotFont());
    QPainter* old = fDCanvas;
    fDCanvas = &p;
    fDWidth = width();
    fDHeight = height();
    Arrange();
    fDCanvas = old;
}
