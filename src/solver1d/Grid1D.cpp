#include "solver1d/Solver1D.h"
#include "solver1d/Solver1DRun.h"

#include "app/JobChecks.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"
#include "app/ShellHooks.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

TSolver1DRun Run1D;

namespace {
const bool Run1DResetAdded = AddStateReset([] { Run1D = TSolver1DRun{}; });
}

double EndTime1D()
{
    return OutputTimes[std::clamp(OutputTimeCount, 1, MaxOutputTimes)] * 60;
}

double InterpolateProperty(const TPropertyTable& table, int layer, int points, double temperature)
{
    const int n = std::clamp(points, 1, MaxTablePoints);
    const double T = temperature;
    if (T <= PropertyTemp(table, layer, 1))
        return PropertyValue(table, layer, 1);
    if (PropertyTemp(table, layer, n) <= T)
        return PropertyValue(table, layer, n);
    for (int p = 1; p < n; ++p) {
        const double ta = PropertyTemp(table, layer, p), tb = PropertyTemp(table, layer, p + 1);
        if (!(ta <= T && T <= tb) || ta == tb)
            continue;
        const double ya = PropertyValue(table, layer, p), yb = PropertyValue(table, layer, p + 1);
        const double s = (yb - ya) / (tb - ta);
        const double intercept = ya - s * ta;
        return s * T + intercept;
    }
    return PropertyValue(table, layer, 1);
}

void ResetNodeMinima(int count)
{
    count = std::max(count, 1);
    NodeMinEModulus.assign(count, 1e30);
    NodeMinCompressiveStrength.assign(count, 1e30);
    NodeMinEModulus[0] = NodeMinCompressiveStrength[0] = 0;
}

namespace {

// ") The calculated time is too short for these layers: ..."
constexpr int TextTimeTooShortForGrid = 3888;

// Elements of a layer of `thickness` with wanted element size `target`: at least
// 2; a size that gives more elements than the grid can hold gives one more than
// the node limit, so the grid is refused rather than overflowing.
int ElementCount(double thickness, double target)
{
    if (!(thickness > 0))
        return 2;
    const double ratio = thickness / target;
    if (!(ratio < MaxNodes1D + 1.0))
        return MaxNodes1D + 1;
    const int n = std::max(1, int(std::trunc(ratio)));
    const double size = thickness / n;
    const int count = int(std::nearbyint(thickness / size));
    return std::max(2, count);
}

// Target element size of a layer for a time step [s].
double TargetStep(int L, double timeStep)
{
    const double widen = Explicit1D ? StabilityParameter : 1.0;
    return std::sqrt(LayerDiffusivity[L] * timeStep * widen);
}

int LayerElements(int L, double target)
{
    if (LayerIsCavity[L] && CavityRadiationOnly[L])
        return 1;
    return ElementCount(LayerThickness[L], target);
}

// Nodes of the grid for a time step, as SetUpGrid1D counts them.
int GridNodes(double timeStep)
{
    int nodes = 1;
    for (int L = 1; L <= LayerCount; ++L)
        nodes += LayerElements(L, TargetStep(L, timeStep));
    return nodes;
}

// "The grid of this job allows at most %1 time steps."
constexpr int TextMostTimeSteps = 4901;

// The time step of `steps` steps up to the last output time, as SetUpGrid1D takes it.
double TimeStepOf(long long steps)
{
    return OutputTimes[std::clamp(OutputTimeCount, 1, MaxOutputTimes)] / double(steps) * 60;
}

// The largest number of time steps below `tooMany` whose grid holds no more
// nodes than the limit, or 0 when not even one step fits. The node count grows
// with the number of steps, so the bound is found by halving.
long long MostTimeStepsForGrid(long long tooMany)
{
    if (GridNodes(TimeStepOf(1)) > MaxNodes1D)
        return 0;
    long long fits = 1;
    while (tooMany - fits > 1) {
        const long long middle = fits + (tooMany - fits) / 2;
        (GridNodes(TimeStepOf(middle)) > MaxNodes1D ? tooMany : fits) = middle;
    }
    return fits;
}

// Text 231 advises fewer time steps, and says how many the grid allows; when
// even one step over the whole time gives too many nodes, the time itself is
// too short.
QString TooManyNodesText()
{
    const long long most = MostTimeStepsForGrid(TimeStepCount);
    const QString text = LoadUIText(230) + QString::number(MaxNodes1D);
    if (most == 0)
        return text + LoadUIText(TextTimeTooShortForGrid);
    return text + LoadUIText(231) + QStringLiteral(". ") + LoadUIText(TextMostTimeSteps).arg(most);
}

// Texts of the refusal of an explicit run whose time step is too long.
constexpr int TextUnstable = 992;          // "The calculation process is unstable most probably."
constexpr int TextNeededSteps = 408;       // "Estimated minimal needed number of time steps:"
constexpr int TextStepsBeyondLimit = 404;  // "From the convergence criterion follows a larger number of time steps than available"
constexpr int TextLayerNo = 238;           // "Layer no. "

// The explicit scheme is stable while no element is narrower than
// sqrt(2 · diffusivity · time step), which the grid keeps by widening the
// elements by the stability parameter (at least 2). A layer thinner than two
// such widths still gets two elements: that time step is too long for it. A
// radiation-only cavity conducts nothing and sets no limit.
double StableWidth(int L, double timeStep)
{
    return std::sqrt(JobRange::MinStability * LayerDiffusivity[L] * timeStep);
}

// The first layer whose elements the time step `timeStep` makes too narrow for
// the explicit scheme, or 0.
int UnstableLayer(double timeStep)
{
    if (!Explicit1D)
        return 0;
    for (int L = 1; L <= LayerCount; ++L) {
        if (LayerIsCavity[L] && CavityRadiationOnly[L])
            continue;
        const double size = LayerThickness[L] / LayerElements(L, TargetStep(L, timeStep));
        if (size < StableWidth(L, timeStep) * (1 - 1e-12))
            return L;
    }
    return 0;
}

// The fewest time steps up to the end that keep every layer stable, or 0 when
// more than the largest number of steps would be needed.
long long StableStepCount()
{
    const double end = OutputTimes[std::clamp(OutputTimeCount, 1, MaxOutputTimes)];
    // Two elements of the stable width fit in a layer from a step count of
    // 4 · 2 · a · end / thickness² on; the grid's own rule has the last word.
    double estimate = TimeStepCount + 1.0;
    for (int L = 1; L <= LayerCount; ++L)
        if (!(LayerIsCavity[L] && CavityRadiationOnly[L]))
            estimate = std::max(estimate, std::ceil(4 * JobRange::MinStability * LayerDiffusivity[L] * end * 60 /
                                                    (LayerThickness[L] * LayerThickness[L])));
    if (!(estimate <= JobRange::MaxTimeSteps))
        return 0;
    const long long first = (long long)estimate;
    for (long long n = first; n <= std::min<long long>(JobRange::MaxTimeSteps, first + 1000); ++n)
        if (UnstableLayer(end / double(n) * 60) == 0)
            return n;
    return first;
}

QString UnstableText(int L)
{
    const long long steps = StableStepCount();
    QString text = LoadUIText(TextLayerNo) + QString::number(L) + QStringLiteral(": ") + LoadUIText(TextUnstable) +
                   QLatin1Char(' ');
    if (steps == 0)
        return text + LoadUIText(TextStepsBeyondLimit) + QStringLiteral(" ( <= ") +
               QString::number(JobRange::MaxTimeSteps) + QLatin1Char(')');
    return text + LoadUIText(TextNeededSteps) + QLatin1Char(' ') + QString::number(steps);
}

} // namespace

void SetUpGrid1D(bool& Failed)
{
    Failed = false;
    PlaceStepsPending = true;
    if (LayerCount < 1 || LayerCount > MaxLayers) {
        Failed = true;
        return;
    }

    StoreInterval = std::max(1, TimeStepCount / 2000 + 1);
    TimeStep = OutputTimes[std::clamp(OutputTimeCount, 1, MaxOutputTimes)] / TimeStepCount * 60;

    for (int L = 1; L <= LayerCount; ++L) {
        if (LayerIsCavity[L]) {
            PropertyValue(ConductivityTable, L, 1) = CavityAirConductivity;
            LayerDensity[L] = CavityAirDensity;
            PropertyValue(SpecificHeatTable, L, 1) = CavityAirSpecificHeat;
        }
        LayerDiffusivity[L] = PropertyValue(ConductivityTable, L, 1) / LayerDensity[L] / PropertyValue(SpecificHeatTable, L, 1);
        // The explicit scheme needs wider elements for stability.
        LayerTargetStep[L] = TargetStep(L, TimeStep);
    }

    NodeCount = 1;
    for (int L = 1; L <= LayerCount; ++L) {
        LayerElementCount[L] = LayerElements(L, LayerTargetStep[L]);
        LayerElementSize[L] = LayerThickness[L] / LayerElementCount[L];
        NodeCount += LayerElementCount[L];
    }

    if (NodeCount > MaxNodes1D) {
        if (BeepOnMessages)
            MessageBeep(TBeepKind::Exclamation);
        LocalizedMessageDlg(TooManyNodesText(), mtError, mbOK);
        Failed = true;
        return;
    }
    if (const int L = UnstableLayer(TimeStep)) {
        if (BeepOnMessages)
            MessageBeep(TBeepKind::Exclamation);
        LocalizedMessageDlg(UnstableText(L), mtError, mbOK);
        Failed = true;
        return;
    }

    WalkLayer = 1;
    NextInterfaceNode = LayerElementCount[1] + 1;
    for (int i = 1; i <= NodeCount; ++i) {
        if (NextInterfaceNode < i) {
            ++WalkLayer;
            NextInterfaceNode += LayerElementCount[WalkLayer];
        }
        NodeWork[i] = NodeTemp[i] = LayerStartTemperature[WalkLayer];
    }

    ResetNodeMinima(NodeCount + 1);

    // History rows: the start and then one every StoreInterval steps.
    const long long rows = 1 + solver1d::RunStepCount() / StoreInterval;
    InterfaceHistory.assign(size_t(rows + 2), std::vector<float>(LayerCount + 2, 0.0f));
}

std::vector<double> NodePlaces1D()
{
    return NodePlaces1D(LayerCount, NodeCount, LayerElementCount, LayerElementSize, LayerThickness);
}

std::vector<double> NodePlaces1D(int Layers, int Nodes, std::span<const int> Counts,
                                 std::span<const double> Sizes, std::span<const double> Thicknesses)
{
    std::vector<double> x(size_t(std::max(Nodes, 0) + 1), 0.0);
    Layers = std::min({Layers, int(Counts.size()) - 1, int(Sizes.size()) - 1, int(Thicknesses.size()) - 1});
    int node = 1;
    double start = 0;
    for (int L = 1; L <= Layers && node < Nodes; ++L) {
        const int count = Counts[size_t(L)];
        const double end = start + Thicknesses[size_t(L)];
        for (int e = 1; e <= count && node + e <= Nodes; ++e)
            x[size_t(node + e)] = e == count ? end : start + e * Sizes[size_t(L)];
        start = end;
        node += std::max(count, 0);
    }
    return x;
}

bool solver1d::RunContinues(double time, int nextOutput, int& extraSteps)
{
    if (time <= EndTime1D())
        return true;
    if (nextOutput <= OutputTimeCount && extraSteps < OutputTimeCount) {
        ++extraSteps;
        return true;
    }
    return false;
}

long long solver1d::RunStepCount()
{
    if (!(TimeStep > 0))
        return 0;
    CurrentTime = 0;
    long long steps = 0;
    int next = 1, extra = 0;
    while (RunContinues(CurrentTime, next, extra)) {
        ++steps;
        CurrentTime += TimeStep;
        if (next <= OutputTimeCount && CurrentTime > OutputTimes[next] * 60)
            ++next;
    }
    return steps;
}
