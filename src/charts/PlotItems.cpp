// The bases of what a plot draws in its field: data series and plot markers.
#include "charts/sgr_def.h"

// ---- series ----------------------------------------------------------------------

Tsp_DataSeries::Tsp_DataSeries(QObject* AOwner) : QObject(AOwner) {}

Tsp_DataSeries::~Tsp_DataSeries()
{
    if (fPlot) {
        // Removed without re-ranging: the series is going.
        fPlot->fSeries.removeOne(this);
        // Only the field is redrawn, the same partial invalidation used wherever the ranges are
        // left as they are.
        fPlot->InvalidateParts(false, false, true);
    }
}

void Tsp_DataSeries::SetPlot(Tsp_XYPlot* v)
{
    // The equality test keeps a reassignment to the same plot from removing and re-adding the
    // series. Leaving the old plot goes through RemoveSeries while fPlot still names it.
    if (fPlot == v)
        return;
    if (fPlot)
        fPlot->RemoveSeries(this);
    fPlot = v;
    if (v)
        v->AddSeries(this);
}

Tsp_Axis* Tsp_DataSeries::XAxisObject() const
{
    if (!fPlot)
        return nullptr;
    // Any value other than dsxTop means the bottom axis; with no plot there is no axis.
    return fWXA == dsxTop ? fPlot->TopAxis() : fPlot->BottomAxis();
}

Tsp_Axis* Tsp_DataSeries::YAxisObject() const
{
    if (!fPlot)
        return nullptr;
    return fWYA == dsyRight ? fPlot->RightAxis() : fPlot->LeftAxis();
}

void Tsp_DataSeries::SetXAxis(Tsp_WhatXAxis v)
{
    if (fWXA == v)
        return;
    fWXA = v;
    if (!fPlot)
        return;
    // The series left one horizontal axis and joined the other: both re-range.
    const bool b = fPlot->AutoRangeAxis(fPlot->BottomAxis());
    const bool t = fPlot->AutoRangeAxis(fPlot->TopAxis());
    if (b || t)
        fPlot->Invalidate();
    else
        fPlot->InvalidateParts(false, false, true); // drawn against the other axis now
}

void Tsp_DataSeries::SetYAxis(Tsp_WhatYAxis v)
{
    if (fWYA == v)
        return;
    fWYA = v;
    if (!fPlot)
        return;
    const bool l = fPlot->AutoRangeAxis(fPlot->LeftAxis());
    const bool r = fPlot->AutoRangeAxis(fPlot->RightAxis());
    if (l || r)
        fPlot->Invalidate();
    else
        fPlot->InvalidateParts(false, false, true);
}

void Tsp_DataSeries::SetLegend(const QString& v)
{
    if (fLegend == v)
        return;
    fLegend = v;
    LegendChanged();
}

void Tsp_DataSeries::SetActive(bool v)
{
    if (fActive == v)
        return;
    // Unlike NotifyPlot, this reports to the plot in both directions, so a series that turns
    // inactive is still announced.
    fActive = v;
    if (fPlot)
        fPlot->SeriesChanged(this);
}

void Tsp_DataSeries::NotifyPlot(int Kind)
{
    // Inactive or unattached series stay silent. Kind 0 goes through SeriesChanged, Kind 1 only
    // redraws the field, and any other value does nothing.
    if (!fActive || !fPlot)
        return;
    if (Kind == 0)
        fPlot->SeriesChanged(this);
    else if (Kind == 1)
        fPlot->InvalidateParts(false, false, true);
}

void Tsp_DataSeries::BringToFront()
{
    if (fPlot)
        fPlot->MoveSeries(this, true);
}

void Tsp_DataSeries::SendToBack()
{
    if (fPlot)
        fPlot->MoveSeries(this, false);
}

// ---- markers ---------------------------------------------------------------------

Tsp_PlotMarker::Tsp_PlotMarker(QObject* AOwner) : QObject(AOwner) {}

Tsp_PlotMarker::~Tsp_PlotMarker()
{
    // Markers are registered under their draw time, so removal passes the current fWhenDraw.
    if (fPlot)
        fPlot->RemoveMarker(this, fWhenDraw);
}

void Tsp_PlotMarker::ResolveAxes()
{
    // The cached axis pointers are reset when there is no plot. They must be resolved again after
    // every change of plot or axis choice, as the setters here do.
    if (!fPlot) {
        fXAx = fYAx = nullptr;
        return;
    }
    fXAx = fWXA == dsxTop ? fPlot->TopAxis() : fPlot->BottomAxis();
    fYAx = fWYA == dsyRight ? fPlot->RightAxis() : fPlot->LeftAxis();
}

void Tsp_PlotMarker::SetPlot(Tsp_XYPlot* v)
{
    if (fPlot == v)
        return;
    if (fPlot)
        fPlot->RemoveMarker(this, fWhenDraw);
    fPlot = v;
    ResolveAxes();
    if (v)
        v->AddMarker(this, fWhenDraw);
}

void Tsp_PlotMarker::SetWhenDraw(Tsp_WhenDrawMarker v)
{
    if (fWhenDraw == v)
        return;
    // Removal uses the old draw time before it changes; the marker then joins the list of the new
    // one.
    if (fPlot)
        fPlot->RemoveMarker(this, fWhenDraw);
    fWhenDraw = v;
    if (fPlot)
        fPlot->AddMarker(this, fWhenDraw);
}

void Tsp_PlotMarker::SetXAxis(Tsp_WhatXAxis v)
{
    if (fWXA == v)
        return;
    fWXA = v;
    ResolveAxes();
    InvalidateField();
}

void Tsp_PlotMarker::SetYAxis(Tsp_WhatYAxis v)
{
    if (fWYA == v)
        return;
    fWYA = v;
    ResolveAxes();
    InvalidateField();
}

void Tsp_PlotMarker::SetVisible(bool v)
{
    if (fVisible == v)
        return;
    fVisible = v;
    InvalidateField();
}

void Tsp_PlotMarker::InvalidateField()
{
    if (fPlot)
        fPlot->InvalidateParts(false, false, true);
}

void Tsp_PlotMarker::BringToFront()
{
    // Reordering stays within the marker's own draw-time list.
    if (fPlot)
        fPlot->MoveMarker(this, fWhenDraw, true);
}

void Tsp_PlotMarker::SendToBack()
{
    if (fPlot)
        fPlot->MoveMarker(this, fWhenDraw, false);
}
