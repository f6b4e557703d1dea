// Data of the series: growable value arrays with cached extremes, and the point
// attributes.
#include "charts/sgr_data.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

// Both value arrays get one element more than fCapacity (33 for the default 32), and Grow,
// SetCapacity and AdjustCapacity keep that size rule.
Tsp_XYDataSeries::Tsp_XYDataSeries(QObject* AOwner)
    : Tsp_DataSeries(AOwner), XV(std::size_t(fCapacity) + 1), YV(std::size_t(fCapacity) + 1)
{
    // Any change of the line attributes reaches AttrChanged, which asks the plot only to redraw
    // its field.
    fLineAttr.OnChange = [this](Tsp_CustomLineAttr* s) { AttrChanged(s); };
}

Tsp_XYDataSeries::~Tsp_XYDataSeries()
{
    // Drops the callback that captures this before the members are destroyed.
    fLineAttr.OnChange = nullptr;
}

void Tsp_XYDataSeries::Grow(int by)
{
    fCapacity += by;
    XV.resize(std::size_t(fCapacity) + 1);
    YV.resize(std::size_t(fCapacity) + 1);
}

void Tsp_XYDataSeries::DataChanged()
{
    if (!CanInvalidate())
        return;
    // Kind 0 makes the plot re-range its axes before redrawing.
    NotifyPlot(0);
    // Repainted with the next pass of the event loop; a burst of additions
    // costs one drawing.
    fPlot->update();
}

// When first is true, the point becomes all four extremes. Otherwise an invalid cache stays
// invalid until CalcMinMax rescans. For example, with XMin 1, XMax 5 and aX 7, XMax becomes 7.
void Tsp_XYDataSeries::UpdateExtremes(double aX, double aY, bool first)
{
    if (first) {
        XMin = XMax = aX;
        YMin = YMax = aY;
        ValidMinMax = true;
        return;
    }
    if (!ValidMinMax)
        return;
    if (aX < XMin)
        XMin = aX;
    else if (aX > XMax)
        XMax = aX;
    if (aY < YMin)
        YMin = aY;
    else if (aY > YMax)
        YMax = aY;
}

void Tsp_XYDataSeries::StorePoint(double aX, double aY)
{
    // The array has no free slot below fCapacity, so it grows by one step of fInc.
    if (fPN >= fCapacity)
        Grow(fInc);
    XV[std::size_t(fPN)] = aX;
    YV[std::size_t(fPN)] = aY;
    UpdateExtremes(aX, aY, fPN == 0);
    ++fPN;
}

void Tsp_XYDataSeries::AddXY(double aX, double aY)
{
    StorePoint(aX, aY);
    DataChanged();
}

void Tsp_XYDataSeries::AddXYArrays(const double* pX, const double* pY, int n)
{
    if (n <= 0 || !pX || !pY)
        return;
    // Grows by whole steps: with fInc 32 and n 50, by 32 * (50 / 32 + 1) = 64.
    if (fPN + n >= fCapacity)
        Grow(fInc * (n / fInc + 1));
    std::memcpy(&XV[std::size_t(fPN)], pX, sizeof(double) * std::size_t(n));
    std::memcpy(&YV[std::size_t(fPN)], pY, sizeof(double) * std::size_t(n));
    const int old = fPN;
    fPN += n;
    // A stale cache, a first batch or a batch at least twice the old count (old 10, n 20) is left
    // to a full rescan. Smaller batches extend the cached extremes point by point.
    if (!ValidMinMax || n >= 2 * old || old == 0) {
        ValidMinMax = false;
    } else {
        for (int i = old; i < fPN; ++i)
            UpdateExtremes(XV[std::size_t(i)], YV[std::size_t(i)], false);
    }
    // Notifies the plot but, unlike DataChanged, schedules no repaint itself.
    if (CanInvalidate())
        NotifyPlot(0);
}

void Tsp_XYDataSeries::InsertXY(int i, double aX, double aY)
{
    if (i < 0 || i > fPN)
        return;
    // Inserting at the end is an append.
    if (i == fPN) {
        AddXY(aX, aY);
        return;
    }
    if (fPN >= fCapacity)
        Grow(fInc);
    // Shifts [i, fPN) up by one; the slot at fPN exists because of the growth just above.
    std::move_backward(XV.begin() + i, XV.begin() + fPN, XV.begin() + fPN + 1);
    std::move_backward(YV.begin() + i, YV.begin() + fPN, YV.begin() + fPN + 1);
    XV[std::size_t(i)] = aX;
    YV[std::size_t(i)] = aY;
    UpdateExtremes(aX, aY, false);
    ++fPN;
    DataChanged();
}

void Tsp_XYDataSeries::ReplaceXY(int i, double aX, double aY)
{
    if (i < 0 || i >= fPN)
        return;
    XV[std::size_t(i)] = aX;
    YV[std::size_t(i)] = aY;
    // The replaced value may have been an extreme, so the cache cannot be extended and must be
    // rebuilt.
    ValidMinMax = false;
    DataChanged();
}

void Tsp_XYDataSeries::Delete(int i)
{
    if (i < 0 || i >= fPN)
        return;
    // The removed point may have been an extreme.
    ValidMinMax = false;
    std::move(XV.begin() + i + 1, XV.begin() + fPN, XV.begin() + i);
    std::move(YV.begin() + i + 1, YV.begin() + fPN, YV.begin() + i);
    --fPN;
    DataChanged();
}

void Tsp_XYDataSeries::DeleteRange(int fromi, int toi)
{
    if (toi < fromi)
        std::swap(fromi, toi);
    // Only fromi is checked; a toi at or past the last point just cuts the series at fromi.
    if (fromi < 0 || fromi >= fPN)
        return;
    ValidMinMax = false;
    // With fPN 10, fromi 3 and toi 5, points 6 to 9 move to 3 to 6 and fPN becomes 7.
    if (toi < fPN - 1) {
        const int n = toi - fromi + 1;
        std::move(XV.begin() + toi + 1, XV.begin() + fPN, XV.begin() + fromi);
        std::move(YV.begin() + toi + 1, YV.begin() + fPN, YV.begin() + fromi);
        fPN -= n;
    } else {
        fPN = fromi;
    }
    DataChanged();
}

void Tsp_XYDataSeries::Clear()
{
    // Capacity is kept; the plot is told only if points were actually removed from an active
    // series.
    const bool had = fPN > 0;
    fPN = 0;
    ValidMinMax = false;
    if (had && fActive && CanInvalidate())
        NotifyPlot(0);
}

void Tsp_XYDataSeries::SetCapacity(int C)
{
    C = std::max(C, 0);
    // A capacity below the point count drops the points past C, then fits the arrays to what is
    // left.
    if (C < fPN) {
        fPN = C;
        AdjustCapacity();
        ValidMinMax = false;
        if (CanInvalidate())
            NotifyPlot(0);
        return;
    }
    // Always rounds to the multiple of fInc above C: with fInc 32, C 40 gives 64 and C 64 gives
    // 96.
    const int cap = fInc * (C / fInc + 1);
    if (cap != fCapacity) {
        fCapacity = cap;
        XV.resize(std::size_t(fCapacity) + 1);
        YV.resize(std::size_t(fCapacity) + 1);
    }
}

void Tsp_XYDataSeries::AdjustCapacity()
{
    // With fPN 0 this gives fInc, so an empty series keeps one step of room.
    const int cap = fInc * (fPN / fInc + 1);
    if (cap != fCapacity) {
        fCapacity = cap;
        XV.resize(std::size_t(fCapacity) + 1);
        YV.resize(std::size_t(fCapacity) + 1);
    }
}

void Tsp_XYDataSeries::SetLockInvalidate(bool v)
{
    if (fLockInvalidate == v)
        return;
    fLockInvalidate = v;
    // Only unlocking passes CanInvalidate, giving one notification for all changes made while
    // locked.
    if (CanInvalidate())
        NotifyPlot(0);
}

void Tsp_XYDataSeries::AttrChanged(void*)
{
    if (CanInvalidate())
        NotifyPlot(1);
}

void Tsp_XYDataSeries::CalcMinMax()
{
    // A valid cache or an empty series leaves the extremes untouched.
    if (ValidMinMax || fPN == 0)
        return;
    // From the first point: no assumed bounds.
    XMin = XMax = XV[0];
    YMin = YMax = YV[0];
    for (int i = 1; i < fPN; ++i) {
        XMin = std::min(XMin, XV[std::size_t(i)]);
        XMax = std::max(XMax, XV[std::size_t(i)]);
        YMin = std::min(YMin, YV[std::size_t(i)]);
        YMax = std::max(YMax, YV[std::size_t(i)]);
    }
    ValidMinMax = true;
}

bool Tsp_XYDataSeries::GetXMin(double& V)
{
    // An empty series reports no limit; otherwise the cache is rebuilt if stale.
    if (fPN == 0)
        return false;
    CalcMinMax();
    V = XMin;
    return true;
}

bool Tsp_XYDataSeries::GetXMax(double& V)
{
    if (fPN == 0)
        return false;
    CalcMinMax();
    V = XMax;
    return true;
}

bool Tsp_XYDataSeries::GetYMin(double& V)
{
    if (fPN == 0)
        return false;
    CalcMinMax();
    V = YMin;
    return true;
}

bool Tsp_XYDataSeries::GetYMax(double& V)
{
    if (fPN == 0)
        return false;
    CalcMinMax();
    V = YMax;
    return true;
}

// ---- point attributes ----------------------------------------------------------

void Tsp_PointAttr::Changed()
{
    if (OnChange)
        OnChange(this);
}

void Tsp_PointAttr::SetKind(TPointKind v)
{
    if (fPointType == v)
        return;
    fPointType = v;
    Changed();
}

void Tsp_PointAttr::SetHSize(int v)
{
    // Stores half the size. A negative size becomes 1, giving half 0 and full size 1. Sizes 6 and
    // 7 both store 3, so the second notifies nothing.
    if (v < 0)
        v = 1;
    if (v / 2 == fHSize)
        return;
    fHSize = v / 2;
    Changed();
}

void Tsp_PointAttr::SetVSize(int v)
{
    if (v < 0)
        v = 1;
    if (v / 2 == fVSize)
        return;
    fVSize = v / 2;
    Changed();
}

void Tsp_PointAttr::SetVisible(bool v)
{
    if (fVisible == v)
        return;
    fVisible = v;
    Changed();
}

void Tsp_PointAttr::SetBorderWidth(int v)
{
    if (v < 0)
        v = 1;
    // The border is no wider than either half size: with halves 2 and 2, 5 becomes 2.
    v = std::min({v, fHSize, fVSize});
    if (v == fBorderWidth)
        return;
    fBorderWidth = v;
    Changed();
}

void Tsp_PointAttr::SetBorderColor(const QColor& v)
{
    if (fBorderColor == v)
        return;
    fBorderColor = v;
    Changed();
}

void Tsp_PointAttr::SetColor(const QColor& v)
{
    if (fBrush.color() == v)
        return;
    fBrush.setColor(v);
    Changed();
}

void Tsp_PointAttr::SetStyle(Qt::BrushStyle v)
{
    if (fBrush.style() == v)
        return;
    fBrush.setStyle(v);
    Changed();
}

void Tsp_PointAttr::SetPenAttr(QPainter& p) const
{
    // Widths up to 1 become 0, a Qt cosmetic pen of one device pixel.
    p.setPen(QPen(fBorderColor, fBorderWidth <= 1 ? 0 : fBorderWidth));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void Tsp_PointAttr::Assign(const Tsp_PointAttr& Source)
{
    if (&Source == this)
        return;
    // Uses the setters, so each property that differs fires Changed. Full sizes are passed and
    // halved back.
    SetKind(Source.Kind());
    SetVisible(Source.Visible());
    SetHSize(Source.HSize());
    SetVSize(Source.VSize());
    if (fBrush != Source.fBrush) {
        fBrush = Source.fBrush;
        Changed();
    }
}
