/*
 * Tsp_Axis adds a link to a plot on top of Tsp_Scale: each setter changes a field and, when fPlot
 * is set, asks the plot for a whole or partial redraw. The line and grid attributes report their
 * changes through OnChange callbacks that capture this; HookAttributes installs them, and the
 * destructor and Assign remove them. Typed limits go through ChangeMinMax and clear the auto
 * flags. StoreMinMax and RestoreMinMax keep one saved pair of limits, which any limit set by hand
 * drops.
 */
#include "charts/sgr_def.h"

Tsp_Axis::Tsp_Axis(int Flags) : Tsp_Scale(Flags)
{
    // The grid starts mid grey and hidden.
    fGrid.SetColor(QColor(0x80, 0x80, 0x80));
    fGrid.SetVisible(false);
    HookAttributes();
}

Tsp_Axis::~Tsp_Axis()
{
    // Both callbacks capture this, so they are cleared before the axis is gone.
    fGrid.OnChange = nullptr;
    fLineAttr.OnChange = nullptr;
}

void Tsp_Axis::HookAttributes()
{
    fLineAttr.OnChange = [this](Tsp_CustomLineAttr*) {
        if (fPlot)
            fPlot->Invalidate();
    };
    // A grid change asks only for a partial redraw, while a change to the axis line redraws the
    // whole plot.
    fGrid.OnChange = [this](Tsp_CustomLineAttr*) {
        if (fPlot)
            fPlot->InvalidateParts(false, false, true);
    };
}

void Tsp_Axis::SetMargin(int v)
{
    if (fMargin == v)
        return;
    fMargin = v;
    if (fPlot)
        fPlot->Invalidate();
}

void Tsp_Axis::SetCaption(const QString& v)
{
    if (fCaption == v)
        return;
    fCaption = v;
    // The caption is drawn only if it has a character above code 32. For example "   " gives false
    // and " x" gives true.
    fDrawCaption = false;
    for (QChar c : v)
        if (c.unicode() > 32)
            fDrawCaption = true;
    if (fPlot)
        fPlot->Invalidate();
}

void Tsp_Axis::SetMin(double v)
{
    // The auto flag and the saved pair are dropped even when the value is unchanged and the method
    // returns early.
    fFlags &= ~(1 << sfAutoMin);
    fMinMaxStored = false;
    if (v == fMin)
        return;
    ChangeMinMax(v, fMax);
    if (fPlot)
        fPlot->Invalidate();
}

void Tsp_Axis::SetMax(double v)
{
    fFlags &= ~(1 << sfAutoMax);
    fMinMaxStored = false;
    if (v == fMax)
        return;
    ChangeMinMax(fMin, v);
    if (fPlot)
        fPlot->Invalidate();
}

void Tsp_Axis::SetTicksCount(int v)
{
    // A count of 300 becomes MaxTicks and -5 becomes 0. Ticks and their positions are recomputed
    // before the redraw.
    v = std::clamp(v, 0, MaxTicks);
    if (v == fTicksCount)
        return;
    fTicksCount = v;
    CalcTicks();
    CalcTicksPos();
    if (fPlot)
        fPlot->Invalidate();
}

void Tsp_Axis::SetLabelFormat(const QString& v)
{
    if (fLabelFormat == v)
        return;
    fLabelFormat = v;
    if (fPlot)
        fPlot->Invalidate();
}

void Tsp_Axis::SetMinMax(double aMin, double aMax)
{
    // ChangeMinMax runs only when a limit differs, but the flags are cleared and the redraw
    // requested in every case.
    if (aMin != fMin || aMax != fMax)
        ChangeMinMax(aMin, aMax);
    fFlags &= ~((1 << sfAutoMin) | (1 << sfAutoMax));
    fMinMaxStored = false;
    if (fPlot)
        fPlot->Invalidate();
}

void Tsp_Axis::MoveMinMax(double aDelta)
{
    // As in SetMinMax, the auto flags and the saved pair go, but here the redraw is partial.
    ShiftBy(false, 0, aDelta);
    fFlags &= ~((1 << sfAutoMin) | (1 << sfAutoMax));
    fMinMaxStored = false;
    if (fPlot)
        fPlot->InvalidateParts(false, true, true);
}

void Tsp_Axis::Assign(const Tsp_Axis& Source)
{
    if (&Source == this)
        return;
    fFlags = Source.fFlags;
    fO = Source.fO;
    fLen = Source.fLen;
    fTicksCount = Source.fTicksCount;
    fLabelFormat = Source.fLabelFormat;
    fMargin = Source.fMargin;
    fCaption = Source.fCaption;
    fDrawCaption = Source.fDrawCaption;
    // The source's saved pair is not copied.
    fMinMaxStored = false;
    // The attributes are unhooked while they are copied, so copying them requests no redraws.
    // HookAttributes then points them at this axis.
    fLineAttr.OnChange = nullptr;
    fGrid.OnChange = nullptr;
    ChangeMinMax(Source.fMin, Source.fMax);
    fLineAttr.Assign(Source.fLineAttr);
    fGrid.Assign(Source.fGrid);
    HookAttributes();
}

void Tsp_Axis::StoreMinMax()
{
    // Only the first call stores a pair. For example, Store at 0..10, zoom to 2..5 and Store
    // again: the pair kept is still 0..10.
    if (fMinMaxStored)
        return;
    sMin = fMin;
    sMax = fMax;
    fMinMaxStored = true;
}

void Tsp_Axis::RestoreMinMax()
{
    // A Restore without a pair does nothing, and after a Restore the pair is gone. No redraw is
    // requested here.
    if (!fMinMaxStored)
        return;
    ChangeMinMax(sMin, sMax);
    fMinMaxStored = false;
}

void Tsp_Axis::GetTickLabel(int Index, QString& S) const
{
    // The plot's OnGetTickLabel may rewrite the label that the base class made. The handler takes
    // a non-const axis, hence the const_cast.
    Tsp_Scale::GetTickLabel(Index, S);
    if (fPlot && fPlot->OnGetTickLabel)
        fPlot->OnGetTickLabel(const_cast<Tsp_Axis*>(this), Index, TickValue(Index), S);
}

void Tsp_Axis::FlagChanged(int Index, bool Value)
{
    switch (Index) {
    case sfInversed:
        // Inversion changes the scale factor, so it is recomputed before the ticks.
        CalcScaleFactor();
        CalcTicks();
        CalcTicksPos();
        if (fPlot)
            fPlot->Invalidate();
        break;
    case sfNoTicksLines:
    case sfNoTicksLabel:
    case sfNotAdjusted:
        CalcTicks();
        CalcTicksPos();
        if (fPlot)
            fPlot->Invalidate();
        break;
    case sfAutoMin:
    case sfAutoMax:
        // The plot re-ranges the axis whenever an auto flag changes, but redraws only when the
        // flag was turned on.
        if (fPlot) {
            fPlot->AutoRangeAxis(this);
            if (Value)
                fPlot->Invalidate();
        }
        break;
    default:
        if (fPlot)
            fPlot->Invalidate();
    }
}
