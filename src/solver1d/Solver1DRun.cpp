/*
 * Shared machinery of the one-dimensional time stepping. It turns layer property tables into
 * slope-and-intercept segments and evaluates per-node conductivity and specific heat from the
 * current temperatures. It also builds the cells at layer interfaces and cavities and the implicit
 * surface rows, records heat flux and history, and checks for divergence. RunFrame drives a run:
 * it checks the job and sets up the grid, then prepares a TRun. Each round it updates progress,
 * lets the scheme's Step advance NodeTemp and checks the result against the range the loads allow,
 * then moves the time, history and output rows on. State is shared through the Run1D globals;
 * TRun::Prepare reads the grid SetUpGrid1D has just built.
 */
#include "solver1d/Solver1DRun.h"

#include "solver1d/BoundaryLoad.h"
#include "app/CalculationProgress.h"
#include "app/MessageDlg.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/ShellHooks.h"

#include <algorithm>
#include <cmath>

namespace solver1d {

void TFastTable::Build(const TPropertyTable& table, int layer, int points)
{
    table_ = &table;
    layer_ = layer;
    // Clamped to 1..MaxTablePoints, so a table given 0 points still uses its first point.
    n_ = std::clamp(points, 1, MaxTablePoints);
    ascending_ = true;
    for (int p = 0; p < n_; ++p) {
        T_[p] = PropertyTemp(table, layer, p + 1);
        Y_[p] = PropertyValue(table, layer, p + 1);
        // Written so that a NaN temperature also marks the table as not ascending.
        if (p > 0 && !(T_[p - 1] <= T_[p]))
            ascending_ = false;
    }
    // Each segment becomes value = s·t + b, one multiply-add per lookup. Points (20, 1.0) and
    // (100, 0.6) give s = -0.005 and b = 1.1.
    for (int p = 0; p + 1 < n_; ++p) {
        // Equal temperatures make a step. The segment is flat at the upper point's value, which
        // also avoids dividing by zero.
        if (T_[p + 1] == T_[p]) {
            s_[p] = 0;
            b_[p] = Y_[p + 1];
            continue;
        }
        const double s = (Y_[p + 1] - Y_[p]) / (T_[p + 1] - T_[p]);
        s_[p] = s;
        b_[p] = Y_[p] - s * T_[p];
    }
}

int TFastTable::Search(double t) const
{
    // First segment whose upper end is at or above t; a t below the first point gives segment 0.
    // Returns -1 above the last point, and always for a one-point table, which has no segment.
    for (int p = 0; p + 1 < n_; ++p)
        if (t <= T_[p + 1])
            return p;
    return -1;
}

void TRun::Prepare()
{
    N = NodeCount;
    const int size = N + 2;
    // Indexed by node 1..N, with room for indices 0 and N+1.
    kOwn.assign(size, 0);
    cOwn.assign(size, 0);
    kNext.assign(size, 0);
    cNext.assign(size, 0);
    hintK.assign(size, 0);
    hintC.assign(size, 0);
    hintKn.assign(size, 0);
    hintCn.assign(size, 0);
    // -1 marks a node that is no cavity face.
    cavityAtFace.assign(size, -1);
    cavities.clear();

    int node = 1;
    for (int L = 1; L <= LayerCount; ++L) {
        TLayerData& d = layer[L];
        d.rho = LayerDensity[L];
        d.dx = LayerElementSize[L];
        d.dx2 = d.dx * d.dx;
        // Layer 1 starts at node 1; each later layer starts one past the interface node it shares
        // with the layer before. Counts 10 and 5 give nodes 1..11 and 12..16, with node 11 the
        // interface.
        d.first = L == 1 ? 1 : node + 1;
        d.last = node + LayerElementCount[L];
        d.cavity = LayerIsCavity[L];
        d.radiationOnly = LayerIsCavity[L] && CavityRadiationOnly[L];
        d.max100 = LayerMax100[L];
        d.k.Build(ConductivityTable, L, ConductivityPoints[L]);
        d.c.Build(SpecificHeatTable, L, SpecificHeatPoints[L]);
        if (d.cavity) {
            TCavity cav;
            // A cavity runs from the node before its layer (its face a) to its last node (face b).
            cav.a = node;
            cav.b = d.last;
            const double el = CavityEmission[L], er = CavityEmission[L + MaxLayers];
            // Exchange factor between two grey faces: with both emissivities 0.8 it is σ / (1.25 +
            // 1.25 - 1) = σ / 1.5. The right emissivity is stored MaxLayers further on.
            cav.g = StefanBoltzmann / (1 / el + 1 / er - 1);
            // Both face nodes point to the same cavity index.
            cavityAtFace[cav.a] = cavityAtFace[cav.b] = int(cavities.size());
            cavities.push_back(cav);
        }
        node = d.last;
    }
}

void TRun::EvaluateProperties(const double* T)
{
    for (int L = 1; L <= LayerCount; ++L) {
        const TLayerData& d = layer[L];
        const int first = d.first, last = d.last;
        // A constant table fills its layer without lookups. The loops below evaluate only what
        // varies, in one pass when both tables do.
        const bool kConst = d.k.Constant(), cConst = d.c.Constant();
        if (kConst)
            std::fill(kOwn.begin() + first, kOwn.begin() + last + 1, d.k.First());
        if (cConst)
            std::fill(cOwn.begin() + first, cOwn.begin() + last + 1, d.c.First());
        if (!kConst && !cConst) {
            for (int i = first; i <= last; ++i) {
                const double t = T[i];
                // Each node keeps its own hint for its own layer's tables, and separate hints
                // (hintKn, hintCn) for the next layer's.
                kOwn[i] = d.k.Eval(t, hintK[i]);
                cOwn[i] = d.c.Eval(t, hintC[i]);
            }
        } else if (!kConst) {
            for (int i = first; i <= last; ++i)
                kOwn[i] = d.k.Eval(T[i], hintK[i]);
        } else if (!cConst) {
            for (int i = first; i <= last; ++i)
                cOwn[i] = d.c.Eval(T[i], hintC[i]);
        }
        // At an interface, kNext and cNext hold the node's properties looked up in the next
        // layer's tables, for the right half of its cell. At the last layer they copy the node's
        // own values.
        if (L < LayerCount) {
            const TLayerData& n = layer[L + 1];
            kNext[last] = n.k.Eval(T[last], hintKn[last]);
            cNext[last] = n.c.Eval(T[last], hintCn[last]);
        } else {
            kNext[last] = kOwn[last];
            cNext[last] = cOwn[last];
        }
    }
}

TFaceCell TRun::FaceCell(int L) const
{
    const TLayerData& left = layer[L];
    const TLayerData& right = layer[L + 1];
    const int i = left.last;
    TFaceCell cell;
    // Left part of the cell: layer L with the node's own properties; right part:
    // layer L+1 with the node's properties in that layer's tables.
    double capLeft = left.rho * cOwn[i] * left.dx;
    double capRight = right.rho * cNext[i] * right.dx;
    cell.gLeft = kOwn[i] / left.dx;
    cell.gRight = kNext[i] / right.dx;
    if (!left.cavity && !right.cavity) {
        // Each link conducts with the mean conductivity of its two ends, as the
        // rows of the nodes inside the layers do.
        cell.gLeft = 0.5 * (kOwn[i - 1] + kOwn[i]) / left.dx;
        cell.gRight = 0.5 * (kNext[i] + kOwn[i + 1]) / right.dx;
    } else if (right.cavity) {
        cell.cavity = cavityAtFace[i];
        cell.sign = -1;
        // A radiation-only cavity adds neither capacity nor conduction on its side, so only the
        // solid half remains.
        if (right.radiationOnly) {
            capRight = 0;
            cell.gRight = 0;
        }
    } else if (left.cavity) {
        cell.cavity = cavityAtFace[i];
        cell.sign = 1;
        if (left.radiationOnly) {
            capLeft = 0;
            cell.gLeft = 0;
        }
    }
    // Time step over the mean of the two half capacities: capLeft 2000 and capRight 0 give f =
    // TimeStep / 1000.
    cell.f = TimeStep / (0.5 * (capLeft + capRight));
    return cell;
}

void TRun::EvaluateExchanges(const double* T)
{
    for (TCavity& cav : cavities)
        cav.qNow = CavityExchange(cav, T);
}

double CavityExchange(const TCavity& cav, const double* T)
{
    const double ta = T[cav.a] + KelvinOffset, tb = T[cav.b] + KelvinOffset;
    const double ta2 = ta * ta, tb2 = tb * tb;
    // Fourth powers in kelvin as two squarings. Faces at 100 °C and 20 °C with g = σ / 1.5
    // exchange about 454 W/m².
    return cav.g * (ta2 * ta2 - tb2 * tb2);
}

// Absolute zero, less what rounding takes off a node that stays there: a job
// that starts at the lowest temperature it may hold does not diverge by it.
constexpr double LowestPlausible1D = -273.15 * (1 + 1e-9);

int FindDivergence(const double* T, int N)
{
    // A counting pass first (it vectorises); the search only when some
    // temperature is out of range or not a number.
    int inRange = 0;
    // Interior nodes 2..N-1 only. Returns 0 when all are plausible, else the first node that is
    // not; NaN fails both comparisons and so counts as out of range.
    for (int i = 2; i < N; ++i)
        inRange += int(T[i] >= LowestPlausible1D) & int(T[i] <= 10000.0);
    if (inRange == N - 2)
        return 0;
    for (int i = 2; i < N; ++i)
        if (!(T[i] >= LowestPlausible1D && T[i] <= 10000.0))
            return i;
    return 0;
}

void TLoadRange::Include(double t)
{
    low_ = std::min(low_, t);
    high_ = std::max(high_, t);
}

void TLoadRange::Start(const double* T, int N, const std::array<double, 2>& gas)
{
    // The range starts as the span of the start temperatures. It widens by whatever can drive a
    // node: gas temperatures and back radiation.
    low_ = high_ = T[1];
    for (int i = 2; i <= N; ++i)
        Include(T[i]);
    lowHolds_ = highHolds_ = true;
    // A layer held at 100 °C is brought down to it.
    for (int L = 1; L <= LayerCount; ++L)
        if (LayerMax100[L])
            low_ = std::min(low_, 100.0);
    for (int side = 0; side < 2; ++side) {
        const TTempRandvoorwaarden& bc = BoundaryConditions[size_t(side)];
        // The gas temperature counts unless the side is radiation-only, and always when the
        // surface temperature is imposed. A flux enters unless the temperature is imposed or the
        // side is gas-only.
        gasUsed_[size_t(side)] = bc.DirectOpgelegdeTemp || bc.TypeRandvoorwaarde != BcRadiationOnly;
        fluxEnters_[size_t(side)] = !bc.DirectOpgelegdeTemp && bc.TypeRandvoorwaarde != BcGasOnly;
        if (gasUsed_[size_t(side)])
            Include(gas[size_t(side)]);
        // Back radiation draws the surface to the temperature of the surroundings.
        if (fluxEnters_[size_t(side)] && BackRadiation)
            Include(BackRadiationTemperature);
    }
}

void TLoadRange::AfterStep(const std::array<double, 2>& gas, const std::array<double, 2>& radiation)
{
    for (size_t side = 0; side < 2; ++side) {
        if (gasUsed_[side])
            Include(gas[side]);
        if (fluxEnters_[side]) {
            // Heating radiation lifts the upper bound and cooling radiation the lower, for the
            // rest of the run; NaN lifts both.
            if (!(radiation[side] <= 0))
                highHolds_ = false;
            if (!(radiation[side] >= 0))
                lowHolds_ = false;
        }
    }
}

double TLoadRange::Lowest() const
{
    // The margin is 1e-4 of the span, at least 1e-4: a range of 20..1000 gets 0.098 on each side.
    // Without a bound the limit is the plausible one.
    const double margin = 1e-4 * std::max(1.0, high_ - low_);
    return lowHolds_ ? std::max(low_ - margin, LowestPlausible1D) : LowestPlausible1D;
}

double TLoadRange::Highest() const
{
    const double margin = 1e-4 * std::max(1.0, high_ - low_);
    return highHolds_ ? std::min(high_ + margin, 10000.0) : 10000.0;
}

int TLoadRange::FindOutside(const double* T, int N) const
{
    const double lo = Lowest(), hi = Highest();
    // A counting pass first (it vectorises); the search only when needed.
    int inRange = 0;
    // Unlike FindDivergence, this checks the surface nodes 1 and N as well.
    for (int i = 1; i <= N; ++i)
        inRange += int(T[i] >= lo) & int(T[i] <= hi);
    if (inRange == N)
        return 0;
    for (int i = 1; i <= N; ++i)
        if (!(T[i] >= lo && T[i] <= hi))
            return i;
    return 0;
}

void ReportDivergence(int node, double temperature, bool beep, double low, double high)
{
    if (beep && BeepOnMessages)
        MessageBeep(TBeepKind::Error);
    // "Enlarging the number of time steps will help perhaps ...", while there is room for more.
    constexpr int TextMoreTimeSteps = 1008;
    const bool moreSteps = TimeStepCount < 25000000;
    // A temperature that a body can have, only not under these loads: the
    // range and what bounds it are named.
    if (std::isfinite(temperature) && temperature >= LowestPlausible1D && temperature <= 10000.0) {
        constexpr int TextOutsideLoadRange = 4902;
        QString shown = RealToStr(8, 8, 2, temperature).trimmed(), lowest = RealToStr(8, 8, 2, low).trimmed(),
                highest = RealToStr(8, 8, 2, high).trimmed();
        // Where the format shows the temperature within the range, all three
        // get the digits that show it outside.
        if (const double value = StrToReal(shown); value >= StrToReal(lowest) && value <= StrToReal(highest)) {
            const int digits = DigitsOutsideRange(temperature, low, high, 3);
            shown = SignificantText(temperature, digits);
            lowest = SignificantText(low, digits);
            highest = SignificantText(high, digits);
        }
        QString msg = LoadUIText(TextOutsideLoadRange)
                          .arg(shown, QString::number(node), QString::number(StepNumber), lowest, highest);
        if (moreSteps)
            msg += QLatin1Char(' ') + LoadUIText(TextMoreTimeSteps);
        LocalizedMessageDlg(msg, mtError, mbOK);
        RestoreCursor();
        StopRequested = true;
        return;
    }
    QString shown = RealToStr(8, 8, 2, temperature);
    // A temperature just outside the range that reads as one inside it gets
    // the digits that show it outside.
    if (const double value = StrToReal(shown); std::isfinite(temperature) && value >= low && value <= high)
        shown = SignificantText(temperature, DigitsOutsideRange(temperature, low, high, 3));
    const QString where = QString::number(node) + LoadUIText(233) + shown + QStringLiteral(" °C ") +
                          LoadUIText(234) + QString::number(StepNumber);
    const QString msg = moreSteps ? LoadUIText(232) + where + QLatin1Char(' ') + LoadUIText(TextMoreTimeSteps)
                                  : LoadUIText(235) + LoadUIText(236) + where;
    LocalizedMessageDlg(msg, mtError, mbOK);
    RestoreCursor();
    StopRequested = true;
}

double ConductionEstimate(int side, const TRun& run, const double* T)
{
    const int N = run.N;
    // Central difference over two elements, -k(T3 - T1)/(2Δx) on the left and its mirror on the
    // right. On both sides heat flowing into the body counts positive, as in the surface balance
    // below.
    if (side == 0)
        return -run.kOwn[1] * (T[3] - T[1]) / (2 * LayerElementSize[1]);
    return run.kOwn[N] * (T[N] - T[N - 2]) / (2 * LayerElementSize[LayerCount]);
}

TSurfaceRow ImplicitSurfaceRow(int side, const TRun& run, const double* T)
{
    const int N = run.N;
    const int node = side == 0 ? 1 : N;
    const TLayerData& ld = run.layer[side == 0 ? 1 : LayerCount];
    const TTempRandvoorwaarden& bc = BoundaryConditions[side];
    const double Tg = run.gas[side];
    const double Ts = T[node];
    TSurfaceRow row;
    // An imposed surface takes the gas temperature as its right-hand side; its flux comes from the
    // conduction estimate, not from a surface balance.
    if (bc.DirectOpgelegdeTemp) {
        row.rhs = Tg;
        row.flux = ConductionEstimate(side, run, T);
        return row;
    }
    const double k = run.kOwn[node];
    const double c = run.cOwn[node];
    const double q = SurfaceFlux(side, Ts, Tg, run.radiation[side]);
    // F is the node's Fourier number for one step. The half cell at the surface doubles the link
    // to the neighbour, hence -2F.
    const double F = k * TimeStep / (ld.rho * c * ld.dx2);
    row.offDiag = -2 * F;
    row.radiative = q;
    if (bc.TypeRandvoorwaarde == BcRadiationOnly) {
        row.diag = 1 + 2 * F;
        // Radiation enters through the half cell: 2F(Δx/k)q equals 2Δt·q/(ρcΔx).
        row.rhs = Ts + 2 * F * (ld.dx / k) * q;
        row.flux = q;
    } else {
        const double alpha = bc.Alfa;
        const double B = 2 * alpha * ld.dx / k;
        // Convection is folded in with B = 2αΔx/k, on the diagonal and with the gas temperature on
        // the right-hand side; α 25, Δx 0.01 and k 1 give B = 0.5.
        row.diag = 1 + 2 * F + F * B;
        row.rhs = Ts + F * B * Tg + 2 * F * (ld.dx / k) * q;
        row.flux = alpha * (Tg - Ts) + q;
    }
    return row;
}

void PutImplicitSurfaceRow(int side, TRun& run, const double* T, TAMatRow* A, double* d)
{
    // Called first so that the row below reads the loads for CurrentTime.
    ComputeBoundaryLoad(side, run.gas[side], run.radiation[side], CurrentTime);
    const TSurfaceRow s = ImplicitSurfaceRow(side, run, T);
    const int node = side == 0 ? 1 : run.N;
    // The left row has no sub-diagonal and the right row no super-diagonal.
    A[node] = side == 0 ? TAMatRow{0, s.diag, s.offDiag} : TAMatRow{s.offDiag, s.diag, 0};
    d[node] = s.rhs;
    RecordHeatFlux(side, s.flux, s.radiative);
}

void RecordHeatFlux(int side, double total, double radiative)
{
    if (!ComputeHeatFlux)
        return;
    // StepNumber is 1-based. Steps beyond the arrays sized in RunFrame are not recorded.
    const size_t s = size_t(StepNumber - 1);
    WarmteStroom& flux = side == 0 ? HeatFluxLeft : HeatFluxRight;
    WarmteStroom& aux = side == 0 ? HeatFluxAux1 : HeatFluxAux2;
    if (s < flux.size())
        flux[s] = float(total);
    if (s < aux.size())
        aux[s] = float(radiative);
}

void RecordHistory(int row, int column, double T)
{
    // An index out of range is ignored, not written.
    if (row >= 0 && size_t(row) < InterfaceHistory.size() && column >= 0
        && size_t(column) < InterfaceHistory[size_t(row)].size())
        InterfaceHistory[size_t(row)][size_t(column)] = float(T);
}

void RecordSurfaceHistory(int row, const double* T, int N)
{
    RecordHistory(row, 1, T[1]);
    // Column 1 is the left surface and column LayerCount+1 the right; the interfaces take columns
    // 2..LayerCount.
    RecordHistory(row, LayerCount + 1, T[N]);
}

void RecordFinalHistory(const TRun& run, int steps)
{
    if (steps < 1)
        return;
    // Row of the last step: with StoreInterval 10 and 95 steps it is 94 / 10 + 2 = 11.
    const int row = (steps - 1) / std::max(StoreInterval, 1) + 2;
    const double* T = NodeTemp.data();
    RecordSurfaceHistory(row, T, run.N);
    for (int L = 1; L < LayerCount; ++L)
        RecordHistory(row, L + 1, T[run.layer[L].last]);
}

bool StartStep(TRun& run, const double* T, bool beep)
{
    // Checked before the properties are evaluated, so no lookup sees a diverged temperature.
    if (const int bad = FindDivergence(T, run.N)) {
        ReportDivergence(bad, T[bad], beep, LowestPlausible1D);
        return false;
    }
    run.EvaluateProperties(T);
    run.EvaluateExchanges(T);
    return true;
}

void RunFrame(TFrameOrder order, IScheme& scheme)
{
    if (!CheckJob1D())
        return;
    SetUpGrid1D(StopRequested);
    if (StopRequested)
        return;
    // A zero, negative or NaN time step stops the run without a message.
    if (!(TimeStep > 0)) {
        StopRequested = true;
        return;
    }

    TRun run;
    run.Prepare();
    // Cleared to the full node capacity for every run.
    CoefficientMatrix.assign(MaxNodes1D + 2, TAMatRow{0, 0, 0});

    int historyRow = 1, storeCounter = 1;
    bool store = true;
    CurrentTime = 0;
    StepNumber = 1;
    NextOutputIndex = 1;
    run.gas = {BoundaryConditions[0].TEMPTNUL, BoundaryConditions[1].TEMPTNUL};
    run.radiation = {0, 0};
    // Needs the start temperatures SetUpGrid1D has put in NodeTemp.
    run.range.Start(NodeTemp.data(), run.N, run.gas);
    StopRequested = false;
    bool estimateDone = false;
    const double endTime = EndTime1D();

    ICalculationProgress& progress = CalculationProgress();
    progress.Open();

    if (ComputeHeatFlux) {
        // Steps to the end time plus one, and at least RunStepCount(): an end time of 3600 s with
        // 10 s steps gives 361.
        const long long n = std::max<long long>(std::llround(std::nearbyint(endTime / TimeStep)) + 1, RunStepCount());
        for (WarmteStroom* w : {&HeatFluxLeft, &HeatFluxRight, &HeatFluxAux1, &HeatFluxAux2})
            w->assign(size_t(n), 0.0f);
    }
    CurrentTime = 0;

    auto estimate = [&] {
        // The remaining time is estimated once, when 2.5 % of the end time has passed.
        if (!estimateDone && CurrentTime >= 0.025 * endTime) {
            progress.BepalenRestDuur(0.025, endTime / 60);
            estimateDone = true;
        }
    };
    auto gaugeAndMessages = [&] {
        // Percentage of the end time reached, truncated to 0..100.
        progress.SetGauge(int(std::trunc(CurrentTime / endTime * 100)));
        progress.ProcessMessages();
    };

    int extraSteps = 0;
    while (RunContinues(CurrentTime, NextOutputIndex, extraSteps)) {
        // The three orders differ only in when the gauge, the estimate and the stop check run; the
        // implicit order returns before estimating.
        switch (order) {
        case TFrameOrder::Implicit:
            gaugeAndMessages();
            if (StopRequested)
                return;
            estimate();
            break;
        case TFrameOrder::Explicit:
            gaugeAndMessages();
            estimate();
            if (StopRequested)
                return;
            break;
        case TFrameOrder::CrankNicolson:
            estimate();
            gaugeAndMessages();
            if (StopRequested)
                return;
            break;
        }

        // On a false Step the run ends without recording results; the scheme handles its own
        // message.
        if (!scheme.Step(run, store, historyRow))
            return;
        // Temperatures the loads cannot give are no result: the step was too long.
        run.range.AfterStep(run.gas, run.radiation);
        if (const int bad = run.range.FindOutside(NodeTemp.data(), run.N)) {
            ReportDivergence(bad, NodeTemp[size_t(bad)], order != TFrameOrder::Explicit, run.range.Lowest(),
                             run.range.Highest());
            return;
        }

        CurrentTime += TimeStep;
        ++StepNumber;
        // With StoreInterval 3, steps 1, 4 and 7 store, and historyRow advances before each of
        // them after the first.
        store = false;
        if (storeCounter == StoreInterval) {
            store = true;
            storeCounter = 1;
            ++historyRow;
        } else {
            ++storeCounter;
        }
        // At most one output per step, taken once the time has passed it (output times in
        // minutes). An output at exactly the current time waits one step.
        if (NextOutputIndex <= OutputTimeCount && CurrentTime > OutputTimes[NextOutputIndex] * 60) {
            PlaceStepsPending = false;
            StoreOutputRow(NextOutputIndex, NodeTemp);
            ++NextOutputIndex;
        }
    }

    // StepNumber was advanced after the last step, so this is the count of steps done.
    StoredRowCount = StepNumber - 1;
    RecordFinalHistory(run, StoredRowCount);
    RecordResultDimensions();
    progress.Close();
}

} // namespace solver1d

void StoreOutputRow(int k, const TNodeArray& nodes)
{
    // Resizing to k+1 drops any rows after k, and every row takes the current node count.
    TemperatureAtOutputs.resize(size_t(k + 1));
    for (auto& row : TemperatureAtOutputs)
        row.resize(size_t(NodeCount + 1));
    auto& row = TemperatureAtOutputs[size_t(k)];
    for (int i = 1; i <= NodeCount; ++i)
        row[size_t(i)] = float(nodes[size_t(i)]);
}

void RecordResultDimensions()
{
    TResultDimensions& d = ResultDimensions;
    d.NodeCount = NodeCount;
    // Clamped so the copies below stay within their arrays.
    d.OutputTimeCount = std::clamp(OutputTimeCount, 0, MaxOutputTimes);
    d.LayerCount = std::clamp(LayerCount, 0, MaxLayers);
    d.StoredRowCount = StoredRowCount;
    d.StoreInterval = StoreInterval;
    d.PlaceStepInterval = PlaceStepInterval;
    d.TimeStep = TimeStep;
    d.TotalTime = TotalTime;
    // The +1 keeps the unused entry 0, so entries 1..count keep their indices.
    d.OutputTimes.assign(OutputTimes.begin(), OutputTimes.begin() + d.OutputTimeCount + 1);
    d.LayerElementCount.assign(LayerElementCount.begin(), LayerElementCount.begin() + d.LayerCount + 1);
    d.LayerElementSize.assign(LayerElementSize.begin(), LayerElementSize.begin() + d.LayerCount + 1);
    d.LayerThickness.assign(LayerThickness.begin(), LayerThickness.begin() + d.LayerCount + 1);
}
