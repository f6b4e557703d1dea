#include "app/ControlQuantities.h"

#include "app/CalidrexDecla.h"
#include "app/ResourceLocalizer.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Air in a cavity, as the calculation fills it in.
constexpr double CavityConductivity = 0.024;
constexpr double CavityDensity = 1.29;
constexpr double CavitySpecificHeat = 1000.0;

// Rounds half to even; values beyond the integer range give that range's end.
long long RoundToCount(double v)
{
    if (!(v < 9.0e18))
        return LLONG_MAX;
    if (!(v > -9.0e18))
        return LLONG_MIN;
    return std::llround(std::nearbyint(v));
}

// Elements of a layer with wanted element size `target`: at least 2, as the
// calculation's grid has them.
double ElementCount(double thickness, double target)
{
    const double ratio = thickness / target;
    if (!std::isfinite(ratio))
        return 2;
    return std::max(2.0, std::trunc(ratio));
}

// The smallest stable explicit time step (s) of the grid for time step `dt`;
// 0 when no layer gives one.
double SmallestStableStep(double dt)
{
    const double M = StabilityParameter;
    double smallest = 0;
    for (int L = 1; L <= std::clamp(LayerCount, 0, MaxLayers); ++L) {
        const bool cavity = LayerIsCavity[L];
        const double k = cavity ? CavityConductivity : PropertyValue(ConductivityTable, L, 1);
        const double rho = cavity ? CavityDensity : LayerDensity[L];
        const double c = cavity ? CavitySpecificHeat : PropertyValue(SpecificHeatTable, L, 1);
        const double thickness = LayerThickness[L];
        // A layer without conduction sets no limit.
        if (!(k > 0 && rho > 0 && c > 0 && thickness > 0))
            continue;
        const double a = k / rho / c;
        double size = thickness;
        if (!(cavity && CavityRadiationOnly[L]))
            size = thickness / ElementCount(thickness, std::sqrt(M * a * dt));
        const double stable = size * size / (M * a);
        if (std::isfinite(stable) && stable > 0 && (smallest == 0 || stable < smallest))
            smallest = stable;
    }
    return smallest;
}

} // namespace

double LastOutputTime()
{
    return OutputTimes[std::size_t(std::clamp(OutputTimeCount, MinOutputTimeCount, MaxOutputTimeCount))];
}

TGeneratedOutputTimes GenerateOutputTimes(double TotalMinutes, double StepMinutes)
{
    TGeneratedOutputTimes r;
    const double T = TotalMinutes, S = StepMinutes;
    if (!(S > 0))
        r.Faults.push_back(TextNo(927));
    if (!(T > 0))
        r.Faults.push_back(TextNo(928));
    if (T < S)
        r.Faults.push_back(TextNo(929));
    if (!r.Faults.empty())
        return r;
    r.Count = int(std::min<long long>(RoundToCount(T / S), INT_MAX));
    double time = 0;
    for (int k = 1; k <= std::min(r.Count, MaxOutputTimeCount); ++k) {
        time += S;
        r.Times.push_back(time);
    }
    return r;
}

TTimeStepAdvice EstimateTimeSteps()
{
    TTimeStepAdvice advice;
    const double end = LastOutputTime();
    if (!(end > 0 && std::isfinite(end)))
        return advice;
    double count;
    if (Explicit1D) {
        const int current = TimeStepCount > 0 ? TimeStepCount : MinTimeStepCount;
        const double smallest = SmallestStableStep(end / current * 60);
        if (smallest == 0)
            return advice;
        count = std::nearbyint(end * 60 / smallest);
        // Fewer steps than the field accepts are never needed.
        count = std::max(count, double(MinTimeStepCount));
    } else {
        count = std::nearbyint(end * 60) * (Mode3D ? 2 : 5);
    }
    advice.Available = true;
    if (!(count <= MaxTimeStepCount)) {
        advice.Clipped = true;
        count = MaxTimeStepCount;
    }
    advice.Count = int(count);
    return advice;
}
