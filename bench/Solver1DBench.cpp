// Speed of the one-dimensional calculation, per node and time step.
//
//   Default/<scheme>: the new job (one layer of 0.1 m, RWS fire, 30000 steps).
//   Layers25/<scheme>: 25 layers with temperature-dependent properties and
//                      about 4900 nodes, ISO fire.
//   Tridiagonal: the tridiagonal solve alone on 5000 rows.
//
// CALIDREX_BENCH_SMOKE=1 shortens every job (same grid, fewer steps).

#include "BenchSupport.h"

#include "app/CalculationProgress.h"
#include "app/CalidrexDecla.h"
#include "solver1d/Solver1D.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

enum Scheme { Implicit, Explicit, CrankNicolson };

void SelectScheme(int s)
{
    Explicit1D = s == Explicit;
    CrankNicolson1D = s == CrankNicolson;
}

void NewJob()
{
    InitializeDeclarations();
    Mode3D = false;
    InitializeJobData();
}

// Keeps the time step and the grid but runs only a short part of the job.
void ShortenForSmoke()
{
    if (!BenchSmoke())
        return;
    const double f = 0.01;
    OutputTimes[1] = OutputTimes[OutputTimeCount] * f;
    OutputTimeCount = 1;
    TotalTime = OutputTimes[1];
    TimeStepCount = std::max(1, int(TimeStepCount * f));
}

// A concrete-like table of 10 points: value v0 at 20 °C changing by `slope` per 100 °C.
void FillTable(TPropertyTable& table, LayerInts& points, int L, double v0, double slope)
{
    points[L] = 10;
    for (int p = 1; p <= 10; ++p) {
        PropertyTemp(table, L, p) = 20 + 120.0 * (p - 1);
        PropertyValue(table, L, p) = v0 * (1 + slope * 1.2 * (p - 1));
    }
}

void Layers25Job(int scheme)
{
    NewJob();
    SelectScheme(scheme);
    LayerCount = 25;
    for (int L = 1; L <= 25; ++L) {
        LayerThickness[L] = 0.02 + 0.002 * (L % 5);
        LayerDensity[L] = 2000 + 20.0 * L;
        LayerStartTemperature[L] = 20;
        FillTable(ConductivityTable, ConductivityPoints, L, 1.2 + 0.05 * (L % 7), -0.06);
        FillTable(SpecificHeatTable, SpecificHeatPoints, L, 900 + 10.0 * (L % 3), 0.08);
    }
    auto& left = BoundaryConditions[0];
    left.TEMPVERLOOP = CurveIso;
    left.IsoQDUUR = 1e6;
    auto& right = BoundaryConditions[1];
    right.TEMPVERLOOP = CurveConstant;
    right.ConstanteTemp = 20;
    OutputTimeCount = 1;
    OutputTimes[1] = TotalTime = 30;
    // The most steps (the finest grid) that stay within the node limit.
    int lo = 100, hi = 25000000;
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        TimeStepCount = mid;
        bool failed = false;
        LayerElementCount.fill(0);
        // Count the nodes without the grid set-up's message.
        StoreInterval = 1;
        const double dt = OutputTimes[1] / mid * 60;
        int nodes = 1;
        for (int L = 1; L <= 25; ++L) {
            const double a = PropertyValue(ConductivityTable, L, 1) / LayerDensity[L] / PropertyValue(SpecificHeatTable, L, 1);
            const double target = std::sqrt(a * dt * (Explicit1D ? StabilityParameter : 1.0));
            nodes += std::max(2, int(LayerThickness[L] / target));
        }
        (void)failed;
        (nodes <= 4900 ? lo : hi) = mid;
    }
    TimeStepCount = lo;
    ShortenForSmoke();
}

void DefaultJob(int scheme)
{
    NewJob();
    SelectScheme(scheme);
    ShortenForSmoke();
}

void Run(benchmark::State& state, void (*setUp)(int))
{
    const int scheme = int(state.range(0));
    setUp(scheme);
    double nodeSteps = 0;
    for (auto _ : state) {
        Calculate1D();
        if (StopRequested) {
            state.SkipWithError("the calculation stopped");
            return;
        }
        nodeSteps += double(NodeCount) * StoredRowCount;
    }
    state.counters["nodes"] = NodeCount;
    state.counters["steps"] = StoredRowCount;
    state.counters["per_node_step"] = benchmark::Counter(nodeSteps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Default(benchmark::State& state)
{
    Run(state, DefaultJob);
}

void Layers25(benchmark::State& state)
{
    Run(state, Layers25Job);
}

void SchemeArgs(benchmark::internal::Benchmark* b)
{
    b->ArgName("scheme")->Arg(Implicit)->Arg(Explicit)->Arg(CrankNicolson)->Unit(benchmark::kMillisecond);
}

void Tridiagonal(benchmark::State& state)
{
    const int N = 5000;
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(0.1, 1);
    TAMat original(N + 2, TAMatRow{0, 0, 0});
    std::vector<double> d(N + 2), x(N + 2);
    for (int i = 1; i <= N; ++i) {
        const double a = -u(rng), c = -u(rng);
        original[i] = {a, 1 - a - c, c};
        d[i] = 100 * u(rng);
    }
    TAMat A = original;
    for (auto _ : state) {
        state.PauseTiming();
        A = original;
        state.ResumeTiming();
        SolveTridiagonal(A, N, d.data(), x.data());
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["per_row"] = benchmark::Counter(double(N) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(Default)->Apply(SchemeArgs);
BENCHMARK(Layers25)->Apply(SchemeArgs);
BENCHMARK(Tridiagonal);

BENCHMARK_MAIN();
