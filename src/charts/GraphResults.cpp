// The result half of the graph window's drawing: temperatures over the place
// (with the equivalent-load and stress views), over the time per plane, and the
// surface heat flux; the tab row, the two view buttons and the read-offs.

#include "charts/Calidrexgrafisch.h"
#include "charts/GraphPalette.h"

#include "app/CalidrexDecla.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "controls/PushBtn.h"
#include "solver1d/EquivalentLoad.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QButtonGroup>
#include <QTabBar>

#include <algorithm>
#include <optional>

namespace {

// Each min/max search starts with lo at 10000 and hi at -10000, so the first value replaces both
// bounds. If there are no values, lo stays above hi.
constexpr double SearchStart = 10000;
// ReadOffAtPlace tells a read-off point from the plane markers by point size: a size above
// ReadOffPointSize - 2, that is above 8, means the read-off point is shown.
constexpr int ReadOffPointSize = 10, PlanePointSize = 6;

QString R3(double v)
{
    return RealToStr(8, 8, 3, v);
}

} // namespace

bool TForm2::ResultsAvailable() const
{
    // ShapeFits guards against a later calculation having shrunk the arrays that Shape still
    // indexes. The walks below index TemperatureAtOutputs and NodePlace without bounds checks of
    // their own.
    return ResultsUpToDate && Shape.NodeCount > 0 && Shape.OutputTimeCount > 0 && ShapeFits(Shape);
}

void TForm2::ClearResultSeries()
{
    // The fixed series are always present; entries of GraphLines may be null and are skipped.
    for (Tsp_XYLine* s : {sp_XYLine1, sp_XYLine2, sp_XYLine3, sp_XYLine4, sp_XYLine5})
        s->Clear();
    for (auto& line : GraphLines)
        if (line)
            line->Clear();
    // Nothing read from the old results stays: the information box and the read-offs.
    TekstArray.clear();
    Label10->clear();
    Label15->clear();
}

void TForm2::ResultsWentStale()
{
    // Only the result kinds depend on the calculation; DrawSeries then shows the notice and clears
    // the series if the results no longer fit.
    if (GraphKind == 1 || GraphKind == 2 || GraphKind == 13)
        TekenLijn();
}

void TForm2::TekenLijn()
{
    // One re-range and repaint per series at the end, not one per point.
    std::vector<Tsp_XYDataSeries*> locked;
    // Only series not already locked are locked here and unlocked below, so a lock held by the
    // caller survives the redraw.
    for (Tsp_XYPlot* p : {XYPlot, XYPlot2})
        for (int i = 0; i < p->SeriesCount(); ++i)
            if (auto* s = qobject_cast<Tsp_XYDataSeries*>(p->GetSeriesPtr(i)); s && !s->LockInvalidate()) {
                s->SetLockInvalidate(true);
                locked.push_back(s);
            }
    DrawSeries();
    ApplyDisplayOptions();
    for (Tsp_XYDataSeries* s : locked)
        s->SetLockInvalidate(false);
    PlaatjeGemaakt = true;
    CurvePoints.clear();
    // Both plots repaint once, after every series has been refilled and unlocked.
    XYPlot->Invalidate();
    XYPlot2->Invalidate();
}

void TForm2::DrawSeries()
{
    switch (GraphKind) {
    case 1: case 2: case 13:
        // Results changed or gone since the set-up: show nothing rather than stale curves.
        ShowNoResultsNotice(!ResultsAvailable());
        if (!ResultsAvailable())
            ClearResultSeries();
        else if (GraphKind == 1)
            DrawKind1();
        else if (GraphKind == 2)
            DrawKind2();
        else
            DrawKind13();
        break;
    default:
        ShowNoResultsNotice(false);
        DrawInputCurve();
        break;
    }
}

void TForm2::AddWalk(Tsp_XYLine* line, const std::vector<float>& values, double sign)
{
    // X comes from NodePlace of each thinned node and Y is sign times the value. Nodes beyond the
    // value array are skipped, and a sign of -1 plots stresses with their sign flipped.
    for (int i : ThinnedNodes(Shape))
        if (size_t(i) < values.size())
            line->AddXY(Shape.NodePlace[size_t(i)], sign * values[size_t(i)]);
}

void TForm2::AddWalk(Tsp_XYLine* line, const std::vector<double>& values, double sign)
{
    for (int i : ThinnedNodes(Shape))
        if (size_t(i) < values.size())
            line->AddXY(Shape.NodePlace[size_t(i)], sign * values[size_t(i)]);
}

// Draws every layer boundary as one connected polyline. It rises at x = 0 from A to B, then for
// each plane 2..LayerCount+1 runs along B, drops to A and returns to B. With two layers:
// (0,A),(0,B),(x2,B),(x2,A),(x2,B),(x3,B),(x3,A),(x3,B). PlanePlace must hold index LayerCount +
// 1.
void TForm2::TekenLaagOvergangen(double A, double B)
{
    const QColor c = AllLinesBlack ? QColor(Qt::black) : QColor(Qt::red);
    sp_XYLine2->LineAttr().SetWidth(1);
    sp_XYLine2->LineAttr().SetStyle(Qt::SolidLine);
    sp_XYLine2->LineAttr().SetColor(c);
    sp_XYLine2->PointAttr().SetColor(c);
    sp_XYLine2->PointAttr().SetBorderColor(c);
    sp_XYLine2->Clear();
    sp_XYLine2->AddXY(0, A);
    sp_XYLine2->AddXY(0, B);
    for (int v = 2; v <= Shape.LayerCount + 1; ++v) {
        const double x = Shape.PlanePlace[size_t(v)];
        sp_XYLine2->AddXY(x, B);
        sp_XYLine2->AddXY(x, A);
        sp_XYLine2->AddXY(x, B);
    }
}

// t is the 0-based tab. Tabs 0..OutputTimeCount-1 are single output times; t == OutputTimeCount is
// the tab of all times, where single is false.
void TForm2::DrawKind1()
{
    const int t = SelectedTab();
    const int n = Shape.NodeCount;
    const double lastPlace = Shape.NodePlace[size_t(n)];
    const bool single = t >= 0 && t < Shape.OutputTimeCount;
    if (!GraphPerOutputTime) {
        for (size_t k = 1; k < GraphLines.size(); ++k)
            GraphLines[k]->Clear();
        XYPlot->LeftAxis()->SetTicksCount(10);
        // Back from the stress view the axis reads temperatures again.
        XYPlot->LeftAxis()->SetCaption(LeftAxisCaption(1));
        // The planes; a read-off point takes their place after the drawing.
        sp_XYLine2->SetLegend(T(174));
        if (single)
            sp_XYLine1->SetLegend(T(173) + RealToStr(8, 8, 2, Shape.OutputTimes[size_t(t + 1)]) + QStringLiteral(" [min.]"));
        // The range is over the selected time or over all times, so the plane lines span exactly
        // the plotted temperatures.
        const auto [lo, hi] = TemperatureRange(single ? t + 1 : 1, single ? t + 1 : Shape.OutputTimeCount);
        TekenLaagOvergangen(lo, hi);
        XYPlot->LeftAxis()->SetMinMax(lo, hi);
        XYPlot->BottomAxis()->SetMinMax(0, lastPlace);
        if (single)
            DrawKind1Temperature(t);
    }
    // The equivalent-load and per-time views of one output time end here. The code below handles
    // only the tab of all times.
    if ((EquivalentLoadRequested || GraphPerOutputTime) && single) {
        sp_XYLine1->SetLegend(T(173) + RealToStr(8, 8, 2, Shape.OutputTimes[size_t(t + 1)]) + QStringLiteral(" [min.]"));
        DrawKind1Temperature(t);
        // The equivalent load of this time is computed before the stress view below reads
        // StressAtOutputs for it.
        if (GraphPerOutputTime && !Mode3D)
            ComputeEquivalentTemperatureLoad(t + 1);
        if (EquivalentLoadView) {
            // The planes of this time, not of the one drawn before.
            const auto [lo, hi] = TemperatureRange(t + 1, t + 1);
            TekenLaagOvergangen(lo, hi);
            DrawEquivalentLoad(t);
        } else if (GraphPerOutputTime) {
            DrawStressOfOneTime(t);
        } else {
            sp_XYLine4->Clear();
            sp_XYLine5->Clear();
        }
        return;
    }
    // In the stress mode the tab of all times plots stresses; in the plain mode it plots one
    // temperature walk per output time into GraphLines[1..OutputTimeCount].
    if (GraphPerOutputTime && !Mode3D) {
        DrawStressAllTimes();
    } else if (t == Shape.OutputTimeCount) {
        // The single-time curve and both equivalent-load lines are emptied, so that only the
        // per-time lines remain.
        for (Tsp_XYLine* s : {sp_XYLine1, sp_XYLine4, sp_XYLine5}) {
            s->Clear();
            s->SetLegend(QString());
        }
        for (int k = 1; k <= Shape.OutputTimeCount; ++k) {
            GraphLines[size_t(k)]->Clear();
            AddWalk(GraphLines[size_t(k)].get(), TemperatureAtOutputs[size_t(k)]);
        }
    }
}

// Both bounds are inclusive, over nodes 1..NodeCount. When FirstOutput > LastOutput, the result is
// (10000, -10000).
std::pair<double, double> TForm2::TemperatureRange(int FirstOutput, int LastOutput) const
{
    double lo = SearchStart, hi = -SearchStart;
    for (int k = FirstOutput; k <= LastOutput; ++k)
        for (int i = 1; i <= Shape.NodeCount; ++i) {
            lo = std::min(lo, double(TemperatureAtOutputs[size_t(k)][size_t(i)]));
            hi = std::max(hi, double(TemperatureAtOutputs[size_t(k)][size_t(i)]));
        }
    return {lo, hi};
}

void TForm2::DrawKind1Temperature(int t)
{
    sp_XYLine1->Clear();
    ApplyPalette(*sp_XYLine1, ResultPalette(t + 1), AllLinesBlack);
    AddWalk(sp_XYLine1, TemperatureAtOutputs[size_t(t + 1)]);
}

void TForm2::DrawEquivalentLoad(int t)
{
    const TEquivalentLoad r = ComputeEquivalentTemperatureLoad(t + 1);
    const TEquivalentRise rise = DeriveEquivalentRise(r);
    const auto& T1 = TemperatureAtOutputs[size_t(t + 1)];
    // Top is the higher of the two surface temperatures, at the first and the last node.
    const double top = std::max(T1[1], T1[size_t(Shape.NodeCount)]);
    XYPlot->LeftAxis()->SetMinMax(top < 0 ? top : 0, top);
    XYPlot->LeftAxis()->SetCaption(T(158) + QStringLiteral(" [°C]"));

    // A quantity whose denominator is zero shows "–" and draws no line.
    const QString dash = QStringLiteral("–");
    TekstArray = QStringList(9);
    TekstArray[0] = T(662);
    TekstArray[1] = T(76) + (rise.RiseComputable ? R3(rise.MeanRise) : dash);
    TekstArray[2] = T(77) + (rise.GradientComputable ? R3(rise.Gradient) : dash);
    if (!SpouwAanwezig) {
        TekstArray[3] = T(657);
        TekstArray[4] = T(678) + R3(ReferencePoint);
        TekstArray[5] = T(658) + R3(-r.Nr);
        TekstArray[6] = T(659) + R3(-r.Mr);
        TekstArray[7] = T(660) + R3(-r.N0);
        TekstArray[8] = T(661) + R3(-r.M0);
    }
    const double d = Shape.PlanePlace.back();
    sp_XYLine4->LineAttr().SetColor(Qt::black);
    sp_XYLine4->LineAttr().SetWidth(1);
    sp_XYLine4->LineAttr().SetStyle(Qt::DashLine);
    sp_XYLine4->PointAttr().SetColor(Qt::black);
    sp_XYLine4->PointAttr().SetBorderColor(Qt::black);
    sp_XYLine4->Clear();
    sp_XYLine4->SetLegend(T(175));
    const QColor gradient = AllLinesBlack ? QColor(Qt::black) : QColor(Qt::blue);
    sp_XYLine5->LineAttr().SetColor(gradient);
    sp_XYLine5->LineAttr().SetWidth(1);
    sp_XYLine5->LineAttr().SetStyle(Qt::DashLine);
    sp_XYLine5->PointAttr().SetColor(gradient);
    sp_XYLine5->PointAttr().SetBorderColor(gradient);
    sp_XYLine5->Clear();
    sp_XYLine5->SetLegend(T(176));
    // The mean-rise line needs a computable rise, and the gradient line needs both a rise and a
    // gradient.
    if (!rise.RiseComputable)
        return;
    const double dT = rise.MeanRise;
    sp_XYLine4->AddXY(0, dT);
    sp_XYLine4->AddXY(d, dT);
    if (!rise.GradientComputable)
        return;
    const double g = rise.Gradient;
    // The gradient line is high at the left end for g > 0 and high at the right end otherwise.
    // With dT = 100, d = 0.2 and g = 50, it runs (0,110) to (0.2,100); with g = -50, it runs
    // (0,100) to (0.2,110).
    if (g > 0) {
        sp_XYLine5->AddXY(0, dT + d * g);
        sp_XYLine5->AddXY(d, dT);
    } else {
        sp_XYLine5->AddXY(0, dT);
        sp_XYLine5->AddXY(d, dT - d * g);
    }
}

void TForm2::DrawStressOfOneTime(int t)
{
    XYPlot->LeftAxis()->SetTicksCount(10);
    sp_XYLine1->SetLegend(T(173) + RealToStr(8, 8, 2, Shape.OutputTimes[size_t(t + 1)]) + QStringLiteral(" [min.]"));
    sp_XYLine2->SetLegend(T(174));
    XYPlot->LeftAxis()->SetCaption(T(664) + QStringLiteral(" [N/mm2]"));
    const std::vector<double> empty;
    // A time without a stress row reads an empty vector, so the range search and the walk add
    // nothing.
    const auto& S = size_t(t + 1) < StressAtOutputs.size() ? StressAtOutputs[size_t(t + 1)] : empty;
    double lo = SearchStart, hi = -SearchStart;
    for (int i = 1; i <= Shape.NodeCount && size_t(i) < S.size(); ++i) {
        lo = std::min(lo, -S[size_t(i)]);
        hi = std::max(hi, -S[size_t(i)]);
    }
    // The arguments are passed as (hi, lo), so the horizontal runs of the plane polyline lie along
    // lo.
    TekenLaagOvergangen(hi, lo);
    XYPlot->LeftAxis()->SetMinMax(lo, hi);
    const double last = Shape.NodePlace[size_t(Shape.NodeCount)];
    XYPlot->BottomAxis()->SetMinMax(0, last);
    for (size_t k = 1; k < GraphLines.size(); ++k)
        GraphLines[k]->Clear();
    sp_XYLine1->Clear();
    ApplyPalette(*sp_XYLine1, ResultPalette(t + 1), AllLinesBlack);
    AddWalk(sp_XYLine1, S, -1);
    // A dashed zero line is drawn only when the stress range crosses zero. It reuses
    // GraphLines[1], which was cleared above.
    if ((hi > 0) != (lo > 0) && GraphLines.size() > 1) {
        Tsp_XYLine* zero = GraphLines[1].get();
        zero->Clear();
        zero->LineAttr().SetWidth(1);
        zero->LineAttr().SetColor(AllLinesBlack ? QColor(Qt::black) : QColor(Qt::blue));
        zero->LineAttr().SetStyle(Qt::DashLine);
        zero->AddXY(0, 0);
        zero->AddXY(last, 0);
    }
}

void TForm2::DrawStressAllTimes()
{
    // Each time's equivalent load is computed before its stresses are read. The range is taken
    // across all times before any line is filled, so every line shares one axis.
    for (Tsp_XYLine* s : {sp_XYLine4, sp_XYLine5, sp_XYLine1}) {
        s->Clear();
        s->SetLegend(QString());
    }
    double lo = SearchStart, hi = -SearchStart;
    for (int k = 1; k <= Shape.OutputTimeCount; ++k) {
        ComputeEquivalentTemperatureLoad(k);
        if (size_t(k) >= StressAtOutputs.size())
            continue;
        const auto& S = StressAtOutputs[size_t(k)];
        for (int i = 1; i <= Shape.NodeCount && size_t(i) < S.size(); ++i) {
            lo = std::min(lo, -S[size_t(i)]);
            hi = std::max(hi, -S[size_t(i)]);
        }
    }
    XYPlot->LeftAxis()->SetMinMax(lo, hi);
    TekenLaagOvergangen(hi, lo);
    for (int k = 1; k <= Shape.OutputTimeCount; ++k) {
        GraphLines[size_t(k)]->Clear();
        if (size_t(k) < StressAtOutputs.size())
            AddWalk(GraphLines[size_t(k)].get(), StressAtOutputs[size_t(k)], -1);
    }
}

// p is the 0-based tab; p < PlaneCount selects one plane into sp_XYLine3, and any other tab draws
// every plane into GraphLines[v]. SampledHistoryRows also yields the end of the bottom axis.
void TForm2::DrawKind2()
{
    const int p = SelectedTab();
    const bool single = p >= 0 && p < Shape.PlaneCount;
    sp_XYLine3->Clear();
    sp_XYLine3->SetLegend(QString());
    double end = 0;
    const std::vector<THistorySample> rows = SampledHistoryRows(Shape, end);
    double lo = SearchStart, hi = -SearchStart;
    for (const THistorySample& s : rows)
        for (int v = single ? p + 1 : 1; v <= (single ? p + 1 : Shape.PlaneCount); ++v) {
            lo = std::min(lo, double(InterfaceHistory[size_t(s.Row)][size_t(v)]));
            hi = std::max(hi, double(InterfaceHistory[size_t(s.Row)][size_t(v)]));
        }
    XYPlot2->BottomAxis()->SetMinMax(0, end);
    XYPlot2->LeftAxis()->SetMinMax(lo, hi);
    for (size_t v = 1; v < GraphLines.size(); ++v)
        GraphLines[v]->Clear();
    if (single) {
        sp_XYLine3->SetLegend(PlaneLabel(p + 1, Shape.PlanePlace[size_t(p + 1)]));
        ApplyPalette(*sp_XYLine3, PlanePalette(p + 1), AllLinesBlack);
        // Capacity is reserved for all samples plus one, so the line does not grow point by point.
        sp_XYLine3->SetCapacity(int(rows.size()) + 1);
        for (const THistorySample& s : rows)
            sp_XYLine3->AddXY(s.Minutes, InterfaceHistory[size_t(s.Row)][size_t(p + 1)]);
    } else {
        for (int v = 1; v <= Shape.PlaneCount && size_t(v) < GraphLines.size(); ++v) {
            GraphLines[size_t(v)]->SetCapacity(int(rows.size()) + 1);
            for (const THistorySample& s : rows)
                GraphLines[size_t(v)]->AddXY(s.Minutes, InterfaceHistory[size_t(s.Row)][size_t(v)]);
            GraphLines[size_t(v)]->SetLegend(PlaneLabel(v, Shape.PlanePlace[size_t(v)]));
        }
    }
    // The time read-off is recomputed against the curve just drawn.
    MaskEdit2Change();
}

// The flux is stored in W/m² and plotted in kW/m², so the range is divided by 1000. If
// HeatFluxRange fails, lo and hi stay 0.
void TForm2::DrawKind13()
{
    sp_XYLine1->Clear();
    double lo = 0, hi = 0;
    HeatFluxRange(Shape, lo, hi);
    XYPlot->BottomAxis()->SetMinMax(0, Shape.TotalTime);
    XYPlot->LeftAxis()->SetMinMax(lo / 1000, hi / 1000);
    const auto fill = [this](Tsp_XYLine* line, const std::vector<float>& flux) {
        line->Clear();
        for (const TCurvePoint& p : SampledHeatFlux(Shape, flux))
            line->AddXY(p.X, p.Y);
    };
    fill(sp_XYLine1, HeatFluxLeft);
    fill(sp_XYLine2, HeatFluxRight);
    // The auxiliary flux lines are filled only for a side with flame radiation.
    if (RadiationFlameLeft)
        fill(sp_XYLine4, HeatFluxAux1);
    if (RadiationFlameRight)
        fill(sp_XYLine5, HeatFluxAux2);
}

// ---- tabs, buttons, read-offs --------------------------------------------------

void TForm2::TabControl1Change()
{
    const int t = SelectedTab();
    if (GraphKind == 1 && t == Shape.OutputTimeCount)
        sp_XYLine2->SetLegend(T(174));
    TekenLijn();
    if (GraphKind == 1) {
        const bool all = t == Shape.OutputTimeCount;
        PushBtn1->setEnabled(!all);
        Label2->setEnabled(!all);
        if (all)
            MaskEdit1->clear();
    } else if (GraphKind == 2) {
        // The tab of all planes has index LayerCount + 1, after the LayerCount + 1 plane tabs. A
        // read-off makes no sense on it, so the field is cleared.
        const bool all = t == Shape.LayerCount + 1;
        PushBtn1->setEnabled(!all);
        Label2->setEnabled(!all);
        if (all)
            MaskEdit2->clear();
    }
    ShowReadOffFields();
}

bool TForm2::PlaceReadOffShown() const
{
    // A temperature read off the temperature curve of one output time: that
    // of the plain view and of the equivalent load. The stress view draws no
    // temperature curve, nor does the tab of all points in time.
    const int t = SelectedTab();
    const bool temperatureCurve = !GraphPerOutputTime || EquivalentLoadView;
    return GraphKind == 1 && !Mode3D && temperatureCurve && t >= 0 && t < Shape.OutputTimeCount;
}

bool TForm2::ReadOffPointDrawn() const
{
    // What the legend names is what is drawn.
    return GraphKind == 1 && sp_XYLine2->Count() == 1 && sp_XYLine2->Legend() == T(1137);
}

bool TForm2::TimeReadOffShown() const
{
    const int p = SelectedTab();
    // p <= LayerCount leaves out the tab of all planes; p < PlaneCount keeps the index inside the
    // history columns.
    return GraphKind == 2 && !Mode3D && p >= 0 && p <= Shape.LayerCount && p < Shape.PlaneCount;
}

void TForm2::ShowReadOffFields()
{
    Panel3->setVisible(PlaceReadOffShown());
    Panel4->setVisible(TimeReadOffShown());
    // The values again for the curve now shown (or none).
    if (GraphKind == 1)
        MaskEdit1Change();
    else if (GraphKind == 2)
        MaskEdit2Change();
}

void TForm2::RetranslateTabsAndLegends()
{
    // Blocked signals keep the renaming from triggering TabControl1Change and a redraw.
    const QSignalBlocker block(TabControl1);
    const int tabs = TabControl1->count();
    // Tabs are renamed only when their count matches the current shape, so tabs built for older
    // results are left alone.
    if (GraphKind == 1 && tabs >= Shape.OutputTimeCount) {
        for (int i = 1; i <= Shape.OutputTimeCount && i < int(Shape.OutputTimes.size()); ++i) {
            const QString time = RealToStr(8, 8, 2, Shape.OutputTimes[size_t(i)]);
            TabControl1->setTabText(i - 1, T(160) + QStringLiteral(" [min.] ") + time);
            if (size_t(i) < GraphLines.size() && GraphLines[size_t(i)])
                GraphLines[size_t(i)]->SetLegend(T(161) + time + QStringLiteral(" [min.]"));
        }
        if (tabs > Shape.OutputTimeCount)
            TabControl1->setTabText(Shape.OutputTimeCount, T(162));
        if (SelectedTab() == Shape.OutputTimeCount)
            sp_XYLine2->SetLegend(T(174)); // the planes drawn under all output times
    } else if (GraphKind == 2 && tabs == Shape.LayerCount + 2) {
        for (int v = 1; v <= Shape.LayerCount + 1 && v < int(Shape.PlanePlace.size()); ++v) {
            TabControl1->setTabText(v - 1, PlaneLabel(v, Shape.PlanePlace[size_t(v)]));
            if (size_t(v) < GraphLines.size() && GraphLines[size_t(v)])
                GraphLines[size_t(v)]->SetLegend(T(163) + QStringLiteral("%1").arg(v, 2));
        }
        TabControl1->setTabText(Shape.LayerCount + 1, T(164));
    } else if (GraphKind == 3 && tabs == 3) {
        TabControl1->setTabText(0, T(111));
        TabControl1->setTabText(1, T(116));
        TabControl1->setTabText(2, T(165) + QStringLiteral(" (1+2)"));
    } else if (GraphKind == 13) {
        sp_XYLine1->SetLegend(T(1143));
        sp_XYLine4->SetLegend(RadiationFlameLeft ? T(1146) : QString());
        sp_XYLine2->SetLegend(T(1144));
        sp_XYLine5->SetLegend(RadiationFlameRight ? T(1147) : QString());
    }
}

void TForm2::RebuildOutputTabs(bool WithAllTab)
{
    // Signals stay blocked while tabs are removed and added; the callers redraw afterwards.
    const QSignalBlocker block(TabControl1);
    while (TabControl1->count() > 0)
        TabControl1->removeTab(0);
    for (int i = 1; i <= Shape.OutputTimeCount; ++i)
        TabControl1->addTab(T(160) + QStringLiteral(" [min.] ") + RealToStr(8, 8, 2, Shape.OutputTimes[size_t(i)]));
    if (WithAllTab)
        TabControl1->addTab(T(162));
    // The drawing needs a tab: the first.
    TabControl1->setCurrentIndex(0);
}

void TForm2::PushBtn1PushBtnChanged(bool State)
{
    // The two view buttons exclude each other. With the equivalent-load view on, the tab of all
    // times is left out, and both flags follow State.
    if (PushBtn1->State())
        PushBtn2->SetState(false);
    RebuildOutputTabs(!State);
    EquivalentLoadView = State;
    GraphPerOutputTime = State;
    TekenLijn();
    ShowReadOffFields();
}

void TForm2::PushBtn2PushBtnChanged(bool State)
{
    // The stress view is GraphPerOutputTime without EquivalentLoadView, and it keeps the tab of
    // all times. Switching it off leaves the tabs as they are.
    if (State) {
        PushBtn1->SetState(false);
        EquivalentLoadView = false;
        GraphPerOutputTime = true;
        RebuildOutputTabs(true);
    } else {
        GraphPerOutputTime = false;
    }
    TekenLijn();
    ShowReadOffFields();
}

void TForm2::MaskEdit1Change()
{
    QString text = MaskEdit1->text();
    FilterRealText(text);
    // The text is written back only when filtering changed it, so an unchanged field is not set
    // again.
    if (text != MaskEdit1->text())
        MaskEdit1->setText(text);
    ReadOffAtPlace(StrToReal(text));
}

void TForm2::ReadOffAtPlace(double X)
{
    // A value only where the curve shown has one: never a made-up 0.
    const bool typed = !MaskEdit1->text().isEmpty();
    // A value needs typed text, the read-off field shown for this tab, and results that still fit.
    const std::optional<double> value = typed && PlaceReadOffShown() && ResultsAvailable()
                                            ? TemperatureAtPlace(Shape, SelectedTab() + 1, X)
                                            : std::nullopt;
    if (value) {
        Label10->setText(R3(*value));
        // A longer value widens the read-off strip instead of squeezing its caption.
        if (Panel3->sizeHint().width() > Panel3->width())
            FormResize();
        ShowReadOffPoint(X, *value);
        return;
    }
    Label10->clear();
    // No point: the transition planes come back in its place.
    if (GraphKind == 1 && sp_XYLine2->PointAttr().HSize() > ReadOffPointSize - 2) {
        sp_XYLine2->PointAttr().SetHSize(PlanePointSize);
        sp_XYLine2->PointAttr().SetVSize(PlanePointSize);
        sp_XYLine2->SetLegend(T(174));
        TekenLijn();
    }
}

void TForm2::ShowReadOffPoint(double X, double Y)
{
    // The read-off point takes over sp_XYLine2 as its only point, replacing the plane lines until
    // it is cleared.
    sp_XYLine2->PointAttr().SetHSize(ReadOffPointSize);
    sp_XYLine2->PointAttr().SetVSize(ReadOffPointSize);
    // The point is the read-off itself, not a marker of a curve: drawn
    // whether the curves show their points or not.
    sp_XYLine2->PointAttr().SetVisible(true);
    sp_XYLine2->PointAttr().SetColor(AllLinesBlack ? QColor(Qt::black) : QColor(Qt::red));
    sp_XYLine2->Clear();
    sp_XYLine2->AddXY(X, Y);
    sp_XYLine2->SetLegend(T(1137));
}

void TForm2::MaskEdit2Change()
{
    QString text = MaskEdit2->text();
    FilterRealText(text);
    if (text != MaskEdit2->text())
        MaskEdit2->setText(text);
    const double Tm = StrToReal(text);
    // Negative times and times past the last output time are rejected before interpolation. With
    // no output times, last is 0.
    const double last = Shape.OutputTimeCount > 0 ? Shape.OutputTimes[size_t(Shape.OutputTimeCount)] : 0;
    if (text.isEmpty() || Tm < 0 || Tm > last)
        Label15->clear();
    else
        ReadOffAtTime(Tm);
}

void TForm2::ReadOffAtTime(double Tm)
{
    const std::optional<double> value = TimeReadOffShown() && ResultsAvailable()
                                            ? PlaneTemperatureAt(Shape, SelectedTab() + 1, Tm)
                                            : std::nullopt;
    // With no value, only the field is cleared; the drawing stays as it is.
    if (!value) {
        Label15->clear();
        return;
    }
    Label15->setText(R3(*value));
    if (Panel4->sizeHint().width() > Panel4->width())
        FormResize();
}
