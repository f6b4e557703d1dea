/*
 * Builds the curves the graph window shows for its inputs (gas temperature, radiation, material
 * property tables and a 3D node history) as TInputCurve point lists with axis limits, and reads
 * the 1D solver's results. CurrentResultShape turns the global result arrays into a TResultShape
 * whose counts are clamped to the sizes actually stored, and ShapeFits checks a shape against
 * those arrays again. The result readers (ThinnedNodes, SampledHistoryRows, SampledHeatFlux,
 * PlaneTemperatureAt, TemperatureAtPlace) take that shape and index only within it. Tables are
 * 1-based here, so element 0 of each is never read as a point. A curve is shown only when its
 * Drawn flag is set; the paths that set no points return before setting it.
 */
#include "charts/GraphCurves.h"

#include "app/CalidrexDecla.h"
#include "app/FireCurves.h"
#include "solver1d/Solver1D.h"

#include <QList>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace {

// YRange's starting limits: with no points lo stays 10000 and hi -10000; lo never rises above
// 10000 and hi never drops below -10000.
constexpr double SearchStart = 10000;
// Every node the grid may have: the walk reaches the right face of any grid.
constexpr int MaxWalkNodes = MaxNodes1D;
// Upper clamp for StoredRowCount in CurrentResultShape.
constexpr int MaxHistorySteps = 24999998;

// Limits of the y values of points [from, to).
void YRange(const std::vector<TCurvePoint>& p, size_t from, size_t to, double& lo, double& hi)
{
    lo = SearchStart;
    hi = -SearchStart;
    for (size_t i = from; i < std::min(to, p.size()); ++i) {
        lo = std::min(lo, p[i].Y);
        hi = std::max(hi, p[i].Y);
    }
}

// A table count usable with a 1-based table of `size` elements.
int Usable(int n, size_t size)
{
    // The highest 1-based index usable: e.g. n = 60 with 51 elements gives 50; a negative n gives
    // 0.
    return std::clamp(n, 0, int(size) - 1);
}

// t_j = j * Duration / (n - 1) for j = 0..n-1, value f(t), then (Duration, close).
template <typename F>
TInputCurve SampledCurve(int n, double Duration, F f, bool closing, double close)
{
    TInputCurve c;
    for (int j = 0; j < n; ++j) {
        // Callers pass n of 100 to 1000, so n - 1 is never zero; the last sample falls exactly on
        // Duration.
        const double t = j * Duration / (n - 1);
        c.Points.push_back({t, f(t)});
    }
    // The y range covers only the sampled points, so the closing point does not widen it.
    YRange(c.Points, 0, size_t(n), c.YMin, c.YMax);
    if (closing)
        c.Points.push_back({Duration, close});
    c.XMin = 0;
    // 5% extra room on the time axis after the curve ends.
    c.XMax = 1.05 * Duration;
    c.Drawn = true;
    return c;
}

double SineValue(double mean, double amplitude, double period, double t)
{
    // The amplitude is peak to peak: mean 20 and amplitude 10 swing between 15 and 25.
    return mean + 0.5 * amplitude * std::sin(2 * std::numbers::pi * t / period);
}

TInputCurve SineCurve(const SinusvormigTempVerloopTyp& s, int tab)
{
    if (!DoubleSineCurve) {
        TInputCurve c = SampledCurve(150, s.TotDuurSinus,
            [&](double t) { return SineValue(s.TempGemSinus, s.TempAmplSinus, s.DUURSinus, t); }, true,
            s.TempGemSinus);
        // YMin is taken from the highest sample so the axis spans a full amplitude even where no
        // sample hits the trough exactly.
        c.YMin = c.YMax - s.TempAmplSinus;
        return c;
    }
    // With a double sine, tab 0 shows the first sine, tab 1 the second and tab 2 their sum over
    // the longer duration; any other tab gives no curve.
    switch (tab) {
    case 0:
        return SampledCurve(250, s.TotDuurSinus,
            [&](double t) { return SineValue(s.TempGemSinus, s.TempAmplSinus, s.DUURSinus, t); }, true,
            s.TempGemSinus);
    case 1:
        return SampledCurve(250, s.TotDuurSinus2,
            [&](double t) { return SineValue(s.TempGemSinus2, s.TempAmplSinus2, s.DUURSinus2, t); }, true,
            s.TempGemSinus2);
    case 2: {
        TInputCurve c = SampledCurve(1000, std::max(s.TotDuurSinus, s.TotDuurSinus2),
            [&](double t) {
                // Each sine adds only while t is within its own duration, so after the shorter one
                // ends the sum follows the other alone.
                double y = 0;
                if (t <= s.TotDuurSinus)
                    y += SineValue(s.TempGemSinus, s.TempAmplSinus, s.DUURSinus, t);
                if (t <= s.TotDuurSinus2)
                    y += SineValue(s.TempGemSinus2, s.TempAmplSinus2, s.DUURSinus2, t);
                return y;
            },
            false, 0);
        c.XMax = 1.05 * c.Points.back().X;
        return c;
    }
    default:
        return {};
    }
}

// The RWS table the solver applies, cut at the end of the fire (plus the cooling).
TInputCurve RwsCurve(const TTempRandvoorwaarden& bc)
{
    const RWSBrandkrommeTyp& rws = bc.RWSBrandkromme;
    const TRwsTable table = RwsTableOf(bc);
    // The cooling phase adds 90 to the cut; table times beyond the cut are pulled back to it.
    // Example: QDuurTan 120 with cooling gives 210, and a point at 300 is drawn at 210.
    const double cut = rws.InclAfkoelfase ? rws.QDuurTan + 90 : rws.QDuurTan;
    TInputCurve c;
    for (int k = 1; k <= Usable(table.Count, table.X.size()); ++k)
        c.Points.push_back({std::min(table.X[size_t(k)], cut), table.Y[size_t(k)]});
    YRange(c.Points, 0, c.Points.size(), c.YMin, c.YMax);
    c.XMax = c.Points.empty() ? 0 : 1.05 * c.Points.back().X;
    c.Drawn = true;
    return c;
}

// The RABT-ZTV curve at its phase ends, from the solver's own function.
TInputCurve RabtZtvCurve(int side)
{
    // The side is not range-checked here; GasTemperatureCurve checks it before calling.
    const bool train = RabtZtvTrain[size_t(side)];
    const TRabtZtvTimes times = RabtZtvTimes(train);
    TInputCurve c;
    // Only the four phase ends are computed, so the curve is drawn as straight lines between them.
    for (double t : {0.0, times.RiseEnd, times.HoldEnd, times.CoolEnd})
        c.Points.push_back({t, RabtZtvGasTemperature(train, t)});
    YRange(c.Points, 0, c.Points.size(), c.YMin, c.YMax);
    c.XMax = 1.05 * times.CoolEnd;
    c.Drawn = true;
    return c;
}

TInputCurve Hydrocarbon(double peak, double duration, double t0)
{
    // At t = 0 the bracket is 1 - 0.325 - 0.675 = 0, so the curve starts at t0 and rises towards
    // peak + t0.
    return SampledCurve(100, duration,
        [&](double t) { return peak * (1 - 0.325 * std::exp(-0.167 * t) - 0.675 * std::exp(-2.5 * t)) + t0; },
        true, t0);
}

} // namespace

TInputCurve GasTemperatureCurve(int Side, int SineTab)
{
    // An out-of-range side, or a boundary without gas temperature, gives a default curve with no
    // points.
    if (Side < 0 || Side >= int(BoundaryConditions.size()))
        return {};
    const TTempRandvoorwaarden& bc = BoundaryConditions[size_t(Side)];
    if (bc.TypeRandvoorwaarde != BcGasOnly && bc.TypeRandvoorwaarde != BcGasAndRadiation)
        return {};
    const double t0 = bc.TEMPTNUL;
    switch (bc.TEMPVERLOOP) {
    case CurveBlock: {
        const double d = bc.BlokvormigTempVerloop.Qduur;
        TInputCurve c;
        // Vertical steps at 0 and d. Example: t0 20, air 1000, d 60 give (0, 20), (0, 1000), (60,
        // 1000), (60, 20).
        c.Points = {{0, t0}, {0, bc.LUCHTTEMP}, {d, bc.LUCHTTEMP}, {d, t0}};
        c.XMax = 1.05 * d;
        c.YMin = std::min(t0, bc.LUCHTTEMP);
        c.YMax = std::max(t0, bc.LUCHTTEMP);
        c.Drawn = true;
        return c;
    }
    case CurveIso:
        // At t = 0 the logarithm is ln 1 = 0, so the curve starts at t0.
        return SampledCurve(100, bc.IsoQDUUR, [&](double t) { return 149.8315963 * std::log(8 * t + 1) + t0; },
                            true, t0);
    case CurveRws:
        return RwsCurve(bc);
    case CurveTable: {
        const auto& tab = bc.WillekeurigTempVerloop;
        // Fewer than one usable point gives no curve.
        const int n = Usable(tab.NPUNTENL, tab.XBRANDL.size());
        TInputCurve c;
        if (n < 1)
            return c;
        // The first point is moved to time 0 whatever its table time; the y range below starts at
        // index 1 and so leaves this first point out.
        c.Points.push_back({0, tab.YBRANDL[1]});
        for (int k = 2; k <= n; ++k)
            c.Points.push_back({tab.XBRANDL[size_t(k)], tab.YBRANDL[size_t(k)]});
        YRange(c.Points, 1, c.Points.size(), c.YMin, c.YMax);
        // XMax uses the last table time, so with one point the axis ends at XBRANDL[1] while the
        // point sits at 0.
        c.XMax = 1.05 * tab.XBRANDL[size_t(n)];
        c.Drawn = true;
        return c;
    }
    case CurveSine:
        return SineCurve(bc.SinusvormigTempVerloop, SineTab);
    case CurveEurocodeHydrocarbon:
        return Hydrocarbon(1080, bc.EuroCodeDuur, t0);
    case CurveHcm:
        return Hydrocarbon(1280, bc.DuurGemodificeerdeKromme, t0);
    case CurveRabtZtv:
        return RabtZtvCurve(Side);
    default:
        return {};
    }
}

TInputCurve RadiationCurve(int Side)
{
    if (Side < 0 || Side >= int(BoundaryConditions.size()))
        return {};
    const TTempRandvoorwaarden& bc = BoundaryConditions[size_t(Side)];
    if (bc.TypeRandvoorwaarde != BcRadiationOnly && bc.TypeRandvoorwaarde != BcGasAndRadiation)
        return {};
    TInputCurve c;
    // Profile 1 is a block, 2 a table, 3 a half sine; any other value returns a curve with no
    // points.
    switch (bc.VERLOOPSTRALING) {
    case 1: {
        const double q = bc.BlokvormigStralingsVerloop.Q, d = bc.BlokvormigStralingsVerloop.Qduur;
        c.Points = {{0, 0}, {0, q}, {d, q}, {d, 0}};
        c.XMax = 1.05 * d;
        c.YMin = 0;
        c.YMax = q;
        break;
    }
    case 2: {
        const auto& tab = bc.WillekeurigStralingVerloop;
        const int n = Usable(tab.NPUNTENSTR, tab.XBRANDSTR.size());
        if (n < 1)
            return c;
        for (int k = 1; k <= n; ++k)
            c.Points.push_back({tab.XBRANDSTR[size_t(k)], tab.YBRANDSTR[size_t(k)]});
        YRange(c.Points, 0, c.Points.size(), c.YMin, c.YMax);
        // A closing drop to zero at the last time, added after the range so zero widens it only
        // when the table holds it.
        c.Points.push_back({tab.XBRANDSTR[size_t(n)], 0});
        c.XMax = tab.XBRANDSTR[size_t(n)];
        break;
    }
    case 3: {
        const auto& s = bc.HalfSinusStralingsverloop;
        for (int j = 0; j < 150; ++j) {
            // 150 samples, the last one at TotDUURSinusStraling.
            const double t = j * s.TotDUURSinusStraling / 149;
            // Negative halves of the sine are cut to zero: with DUURSinusStraling 30, times from
            // 30 to 60 are drawn at 0.
            const double q = s.StralingMaximum * std::sin(std::numbers::pi * t / s.DUURSinusStraling);
            c.Points.push_back({t, std::max(q, 0.0)});
        }
        YRange(c.Points, 0, c.Points.size(), c.YMin, c.YMax);
        c.XMax = c.Points.back().X;
        break;
    }
    default:
        return c;
    }
    c.Drawn = true;
    return c;
}

namespace {

// (temperature, value) points 1..count of a layer table.
TInputCurve LayerTable(const TPropertyTable& table, const LayerInts& counts, int layer)
{
    TInputCurve c;
    // Layers are 1-based; layer 0 or a layer beyond the count table gives no points.
    if (layer < 1 || layer >= int(counts.size()))
        return c;
    // The count is clamped to 0..MaxTablePoints before the table is read.
    const int n = std::clamp(counts[size_t(layer)], 0, MaxTablePoints);
    for (int p = 1; p <= n; ++p)
        c.Points.push_back({PropertyTemp(table, layer, p), PropertyValue(table, layer, p)});
    return c;
}

// Points 1..count of the property table of a three-dimensional material category.
TInputCurve CategoryTable(const TCategorieEigenschappen& table, const std::vector<std::uint8_t>& counts,
                          int category)
{
    TInputCurve c;
    if (category < 0 || size_t(category) >= table.size() || size_t(category) >= counts.size())
        return c;
    const auto& rows = table[size_t(category)];
    // Row 0 is unused, so at most rows.size() - 1 points are taken.
    const int n = std::min<int>(counts[size_t(category)], int(rows.size()) - 1);
    for (int p = 1; p <= n; ++p)
        c.Points.push_back({rows[size_t(p)].Temp, rows[size_t(p)].Waarde});
    return c;
}

} // namespace

TInputCurve PropertyCurve(int Kind, int Layer)
{
    TInputCurve c;
    bool fromFirstPoint = false;
    switch (Kind) {
    // Kinds 5 and 6 read the 3D category tables in Mode3D, Layer being the category; kinds 7, 10
    // and 11 always read layer tables. Only 5 and 6 start their x axis at the first point instead
    // of 0.
    case 5:
        c = Mode3D ? CategoryTable(Model3D.Labda, Model3D.LabdaN, Layer)
                   : LayerTable(ConductivityTable, ConductivityPoints, Layer);
        fromFirstPoint = true;
        break;
    case 6:
        c = Mode3D ? CategoryTable(Model3D.SW, Model3D.SWN, Layer)
                   : LayerTable(SpecificHeatTable, SpecificHeatPoints, Layer);
        fromFirstPoint = true;
        break;
    case 7:
        c = LayerTable(EModulusTable, EModulusPoints, Layer);
        break;
    case 10:
        c = LayerTable(ExpansionTable, ExpansionPoints, Layer);
        break;
    case 11:
        c = LayerTable(CompressiveStrengthTable, CompressiveStrengthPoints, Layer);
        break;
    default:
        return c;
    }
    if (c.Points.empty())
        return c;
    YRange(c.Points, 0, c.Points.size(), c.YMin, c.YMax);
    c.XMin = fromFirstPoint ? c.Points.front().X : 0;
    c.XMax = c.Points.back().X;
    c.Drawn = true;
    return c;
}

TNodeHistory3D& NodeHistory3D()
{
    // One history shared by every caller, created on first use.
    static TNodeHistory3D history;
    return history;
}

TInputCurve NodeHistoryCurve()
{
    TInputCurve c;
    c.Points = NodeHistory3D().Points;
    if (c.Points.empty())
        return c;
    YRange(c.Points, 0, c.Points.size(), c.YMin, c.YMax);
    c.XMax = c.Points.back().X;
    c.Drawn = true;
    return c;
}

// ---- results ---------------------------------------------------------------

TResultShape CurrentResultShape()
{
    const TResultDimensions& d = ResultDimensions;
    TResultShape s;
    // Output rows are 1-based, so row 0 is not counted.
    const int outputs = int(TemperatureAtOutputs.size()) - 1;
    // OutputTimeCount is clamped to both the stored temperature rows and the output times.
    s.OutputTimeCount = std::clamp(d.OutputTimeCount, 0, std::max(outputs, 0));
    s.OutputTimeCount = std::min(s.OutputTimeCount, int(d.OutputTimes.size()) - 1);
    int nodes = std::min(d.NodeCount, MaxWalkNodes);
    for (int k = 1; k <= s.OutputTimeCount; ++k)
        nodes = std::min(nodes, int(TemperatureAtOutputs[size_t(k)].size()) - 1);
    s.LayerCount = std::clamp(d.LayerCount, 0, int(d.LayerThickness.size()) - 1);
    // LayerCount must index all three per-layer arrays and is kept at 0 or more.
    s.LayerCount = std::min({s.LayerCount, int(d.LayerElementCount.size()) - 1, int(d.LayerElementSize.size()) - 1});
    s.LayerCount = std::max(s.LayerCount, 0);
    int gridNodes = 1;
    // One node at the start plus one per element: layers of 10 and 5 elements give 16 grid nodes.
    for (int L = 1; L <= s.LayerCount; ++L)
        gridNodes += std::max(d.LayerElementCount[size_t(L)], 0);
    // Without layers there are no nodes.
    s.NodeCount = s.LayerCount > 0 ? std::clamp(nodes, 0, gridNodes) : 0;
    s.TimeStep = d.TimeStep;
    s.TotalTime = d.TotalTime;
    s.StoreInterval = std::max(d.StoreInterval, 1);
    s.PlaceStepInterval = std::max(d.PlaceStepInterval, 0);
    s.StoredRowCount = std::clamp(d.StoredRowCount, 0, MaxHistorySteps);
    s.HistoryRows = std::max(int(InterfaceHistory.size()) - 1, 0);
    s.PlaneCount = s.LayerCount + 1;
    for (const auto& row : InterfaceHistory)
        s.PlaneCount = std::min(s.PlaneCount, int(row.size()) - 1);
    s.PlaneCount = std::max(s.PlaneCount, 0);
    // Times 0..OutputTimeCount are copied, so the 1-based indexing holds.
    s.OutputTimes.assign(d.OutputTimes.begin(), d.OutputTimes.begin() + s.OutputTimeCount + 1);
    s.PlanePlace.assign(size_t(s.LayerCount + 2), 0.0);
    // Cumulative thicknesses, with PlanePlace[1] = 0: thicknesses 0.1 and 0.2 give planes at 0,
    // 0.1 and 0.3.
    for (int v = 2; v <= s.LayerCount + 1; ++v)
        s.PlanePlace[size_t(v)] = s.PlanePlace[size_t(v - 1)] + d.LayerThickness[size_t(v - 1)];

    // The node walk: node N of layer L is its last node, at the plane after the layer.
    s.NodePlace =
        NodePlaces1D(s.LayerCount, s.NodeCount, d.LayerElementCount, d.LayerElementSize, d.LayerThickness);
    s.NodeIsInterface.assign(size_t(s.NodeCount + 1), false);
    // N runs from 1 by each layer's element count, marking each layer's last node: layers of 10
    // and 5 elements mark nodes 11 and 16.
    for (int L = 1, N = 1; L <= s.LayerCount; ++L) {
        N += d.LayerElementCount[size_t(L)];
        if (N >= 1 && N <= s.NodeCount)
            s.NodeIsInterface[size_t(N)] = true;
    }
    return s;
}

bool ShapeFits(const TResultShape& Shape)
{
    // Each index the shape allows must exist in the arrays, output rows up to NodeCount and
    // history rows up to PlaneCount.
    if (int(TemperatureAtOutputs.size()) <= Shape.OutputTimeCount)
        return false;
    for (int k = 1; k <= Shape.OutputTimeCount; ++k)
        if (int(TemperatureAtOutputs[size_t(k)].size()) <= Shape.NodeCount)
            return false;
    if (int(InterfaceHistory.size()) <= Shape.HistoryRows)
        return false;
    for (int r = 1; r <= Shape.HistoryRows; ++r)
        if (int(InterfaceHistory[size_t(r)].size()) <= Shape.PlaneCount)
            return false;
    return true;
}

std::vector<int> ThinnedNodes(const TResultShape& Shape)
{
    const int n = Shape.NodeCount;
    // About 250 nodes kept: n = 1000 gives step 4.
    const int step = std::max(1, int(std::lround(n / 250.0)));
    std::vector<int> kept;
    int counter = 0;
    for (int i = 1; i <= n; ++i) {
        // Kept are the first node, the last, each interface and the next node once counter exceeds
        // step; with step 4 that is nodes 1, 6, 11 and on, the count starting again after each
        // kept node.
        if (counter == 0 || counter > step || i == n || Shape.NodeIsInterface[size_t(i)]) {
            kept.push_back(i);
            counter = 1;
        } else {
            ++counter;
        }
    }
    return kept;
}

std::vector<THistorySample> SampledHistoryRows(const TResultShape& Shape, double& EndTime)
{
    std::vector<THistorySample> rows;
    double tau = 0;
    // c counts steps within a store interval, r the history row of the next stored step, q stored
    // rows since the last sample.
    int c = 1, r = 1, q = 1;
    for (int k = 1; k <= Shape.StoredRowCount; ++k) {
        // A row is stored at time 0 and every StoreInterval steps; with PlaceStepInterval 0 every
        // stored row is sampled, and r beyond HistoryRows is never sampled.
        if (c == Shape.StoreInterval || tau == 0) {
            if (q > Shape.PlaceStepInterval) {
                if (r <= Shape.HistoryRows)
                    rows.push_back({r, tau / 60});
                q = 1;
            }
            ++q;
            c = 1;
            ++r;
        } else {
            ++c;
        }
        tau += Shape.TimeStep;
    }
    // One step past the last step counted, in minutes.
    EndTime = (tau + Shape.TimeStep) / 60;
    return rows;
}

std::vector<TCurvePoint> SampledHeatFlux(const TResultShape& Shape, const std::vector<float>& Flux)
{
    constexpr size_t MaxSamples = 202;
    const double span = Shape.TotalTime * 60;
    // At most about 200 intervals over the span, never finer than one time step; MaxSamples bounds
    // the list at 202.
    const double delta = std::max(span / 200, Shape.TimeStep);
    std::vector<TCurvePoint> samples;
    double tau = 0, c = 0;
    for (size_t k = 0; k < Flux.size() && tau <= span && samples.size() < MaxSamples; ++k) {
        if (tau == 0 || c > delta) {
            // Time in minutes and flux divided by 1000.
            samples.push_back({tau / 60, Flux[k] / 1000.0});
            c = 0;
        }
        tau += Shape.TimeStep;
        c += Shape.TimeStep;
        // With a step of zero or less tau never advances, so the loop stops after the first entry.
        if (Shape.TimeStep <= 0)
            break;
    }
    return samples;
}

bool HeatFluxRange(const TResultShape& Shape, double& Min, double& Max)
{
    // These sentinels remain when there are no entries, and the result is false.
    Min = 1e28;
    Max = -1e28;
    const double span = Shape.TotalTime * 60;
    const size_t n = std::min(HeatFluxLeft.size(), HeatFluxRight.size());
    double t = 0;
    bool any = false;
    for (size_t k = 0; k < n && t <= span; ++k) {
        Min = std::min({Min, double(HeatFluxLeft[k]), double(HeatFluxRight[k])});
        Max = std::max({Max, double(HeatFluxLeft[k]), double(HeatFluxRight[k])});
        any = true;
        t += Shape.TimeStep;
        if (Shape.TimeStep <= 0)
            break;
    }
    return any;
}

namespace {

// `Value` within [Low, High]; a value a rounding outside (a billionth of
// `Scale`) is the end it passed; nothing for a value further out.
std::optional<double> WithinEnds(double Value, double Low, double High, double Scale)
{
    // The tolerance follows Scale: Scale 120 allows 1.2e-7, so 120.0000001 is read as 120.
    const double tolerance = 1e-9 * std::abs(Scale);
    // NaN, infinities and reversed limits give nothing.
    if (!std::isfinite(Value) || !(Low <= High) || Value < Low - tolerance || Value > High + tolerance)
        return std::nullopt;
    return std::clamp(Value, Low, High);
}

} // namespace

std::optional<double> PlaneTemperatureAt(const TResultShape& Shape, int Plane, double Minutes)
{
    if (Plane < 1 || Plane > Shape.PlaneCount || Shape.HistoryRows < 1 || Shape.StoredRowCount < 1 ||
        !(Shape.TimeStep > 0))
        return std::nullopt;
    const auto value = [&](int r) { return double(InterfaceHistory[size_t(r)][size_t(Plane)]); };
    // Row r holds the start of step (r - 1) * StoreInterval + 1; the row after
    // the last regular one holds the state after the last step.
    const double step = Shape.TimeStep / 60;
    // Example: 100 stored steps with StoreInterval 10 give 10 regular rows, capped at HistoryRows.
    const int regular = std::min((Shape.StoredRowCount - 1) / Shape.StoreInterval + 1, Shape.HistoryRows);
    const auto rowTime = [&](int r) {
        return r <= regular ? (r - 1) * Shape.StoreInterval * step : Shape.StoredRowCount * step;
    };
    int last = regular;
    // The row after the regular ones counts only if it exists and lies later in time.
    if (regular + 1 <= Shape.HistoryRows && rowTime(regular + 1) > rowTime(regular))
        last = regular + 1;
    const std::optional<double> t = WithinEnds(Minutes, 0, rowTime(last), rowTime(last));
    if (!t)
        return std::nullopt;
    // With one row, its value holds at every time.
    if (last < 2)
        return value(1);
    // The row at or before t, kept below last so row r + 1 exists. Example: row spacing 1 minute
    // and t = 2.5 give r = 3 (time 2), row 4 at time 3, f = 0.5.
    const int r = std::clamp(int(*t / (Shape.StoreInterval * step)) + 1, 1, last - 1);
    const double a = rowTime(r), b = rowTime(r + 1);
    const double f = b > a ? std::clamp((*t - a) / (b - a), 0.0, 1.0) : 0.0;
    return value(r) + f * (value(r + 1) - value(r));
}

std::optional<double> ReadOffPlace(const TResultShape& Shape, double X)
{
    if (Shape.NodeCount < 1 || Shape.PlanePlace.empty())
        return std::nullopt;
    // X must lie between 0 and the last node's place, with a tolerance scaled by the total
    // thickness.
    return WithinEnds(X, 0, Shape.NodePlace[size_t(Shape.NodeCount)], Shape.PlanePlace.back());
}

std::optional<double> TemperatureAtPlace(const TResultShape& Shape, int Output, double X)
{
    const std::optional<double> x = ReadOffPlace(Shape, X);
    if (Output < 1 || Output > Shape.OutputTimeCount || !x)
        return std::nullopt;
    const auto& T = TemperatureAtOutputs[size_t(Output)];
    // A single node has one temperature for every place.
    if (Shape.NodeCount == 1)
        return T[1];
    // Linear interpolation between neighbouring nodes; nodes at the same place give the first
    // one's value, and a place no segment holds gives nothing.
    for (int i = 1; i < Shape.NodeCount; ++i) {
        const double a = Shape.NodePlace[size_t(i)], b = Shape.NodePlace[size_t(i + 1)];
        if (a <= *x && *x <= b)
            return b > a ? T[size_t(i)] + (*x - a) / (b - a) * (T[size_t(i + 1)] - T[size_t(i)])
                         : T[size_t(i)];
    }
    return std::nullopt;
}

bool ParseGraphSizeFile(const QByteArray& Bytes, int (&Values)[4])
{
    // Four integer lines are needed; any lines after them must be blank, as the empty piece after
    // a final newline is.
    const QList<QByteArray> lines = Bytes.split('\n');
    if (lines.size() < 4)
        return false;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = lines[i].trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    for (int i = 4; i < lines.size(); ++i)
        if (!lines[i].trimmed().isEmpty())
            return false;
    // Values is written only after every check passed, so a failed parse leaves it unchanged.
    std::copy(std::begin(v), std::end(v), std::begin(Values));
    return true;
}
