// Speed of the three-dimensional schemes, per node and time step.
//
//   Explicit50/<threads>: a 50 × 50 × 50 grid of a concrete-like material with
//   temperature-dependent conductivity and specific heat (10 points each),
//   the ISO fire on two faces by heat transfer and radiation, one face at
//   ambient air, the rest virtual; 1000 steps per run. The items are node-steps.
//
//   Implicit50/<method>/<threads>: methods 1 and 2 on that cube, 200 steps of 10 s.
//
// CALIDREX_BENCH_SMOKE=1 runs an 8 × 8 × 8 grid.

#include "BenchSupport.h"

#include "app/CalidrexDecla.h"
#include "solver3d/ParallelFor3D.h"
#include "solver3d/Solver3D.h"

#include <benchmark/benchmark.h>

namespace {

void Table(std::vector<TEigenschapPunt>& t, double v0, double slope)
{
    t.assign(11, {});
    for (int p = 1; p <= 10; ++p)
        t[size_t(p)] = {20 + 120.0 * (p - 1), v0 + slope * 1.2 * (p - 1)};
}

void ConcreteCube(int n)
{
    InitializeDeclarations();
    Mode3D = true;
    InitializeJobData();
    SetDefaultBoundaryConditions(true);
    Method3D = 5;
    TData3D& m = Model3D;
    m.NX = m.NY = m.NZ = n;
    m.AantalBlokkenXRichting = m.AantalBlokkenYRichting = m.AantalBlokkenZRichting = 1;
    const double h = 0.5 / (n - 1);
    m.RasterCoordinaten.assign(
        size_t(n), std::vector<std::vector<VectorType>>(size_t(n), std::vector<VectorType>(size_t(n))));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k)
                m.RasterCoordinaten[size_t(i)][size_t(j)][size_t(k)] = {h * i, h * j, h * k};
    m.NCategorien = 1;
    m.CategorieNummer.assign(size_t(n) * n * n + 1, 1);
    m.Labda.assign(2, {});
    m.SW.assign(2, {});
    Table(m.Labda[1], 1.6, -0.09);
    Table(m.SW[1], 900, 8);
    m.LabdaN = {0, 10};
    m.SWN = {0, 10};
    m.SM = {0, 2300};
    m.StartTemp = {0, 20};
    for (int f = 0; f < FaceCount3D; ++f) {
        for (int p = 1; p <= 4; ++p) {
            m.α[size_t(p)][size_t(f)] = p >= 3 ? 1 : 0;
            m.β[size_t(p)][size_t(f)] = p == 2 || p == 3 ? 1 : 0;
        }
        TTempRandvoorwaarden& bc = BoundaryConditions[size_t(f)];
        bc.VirtueleRand = f >= 3;
        bc.DirectOpgelegdeTemp = false;
        bc.TypeRandvoorwaarde = BcGasAndRadiation;
        bc.TEMPVERLOOP = f == 2 ? CurveConstant : CurveIso;
        bc.ConstanteTemp = 20;
        bc.TEMPTNUL = 20;
        bc.IsoQDUUR = 240;
        bc.Alfa = f == 2 ? 4 : 25;
        m.BrandInclBoltzMannStraling[size_t(f)] = f < 2;
        m.EmissieOpp[size_t(f)] = 0.7;
    }
    // A step of 2 s (stable for h = 1 cm) over 1000 steps.
    OutputTimeCount = 1;
    OutputTimes[1] = 2000.0 / 60;
    TimeStepCount = 1000;
}

void Explicit50(benchmark::State& state)
{
    const int n = BenchSmoke() ? 8 : 50;
    ConcreteCube(n);
    SetSolverThreads3D(int(state.range(0)));
    for (auto _ : state) {
        Calculate3D(Model3D.TN3D);
        if (StopRequested)
            state.SkipWithError("the run stopped");
        benchmark::DoNotOptimize(Model3D.TN3D[1][1]);
    }
    SetSolverThreads3D(1);
    const double nodeSteps = double(n) * n * n * TimeStepCount;
    state.SetItemsProcessed(int64_t(state.iterations() * nodeSteps));
    state.counters["ns_per_node_step"] = benchmark::Counter(
        nodeSteps * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(Explicit50)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// Methods 1 and 2 on the same cube, 200 steps of 10 s: Implicit50/<method>/<threads>.
void Implicit50(benchmark::State& state)
{
    const int n = BenchSmoke() ? 8 : 50;
    ConcreteCube(n);
    Method3D = int(state.range(0));
    TimeStepCount = 200;
    SetSolverThreads3D(int(state.range(1)));
    for (auto _ : state) {
        Calculate3D(Model3D.TN3D);
        if (StopRequested)
            state.SkipWithError("the run stopped");
        benchmark::DoNotOptimize(Model3D.TN3D[1][1]);
    }
    SetSolverThreads3D(1);
    const double nodeSteps = double(n) * n * n * TimeStepCount;
    state.SetItemsProcessed(int64_t(state.iterations() * nodeSteps));
    state.counters["ns_per_node_step"] = benchmark::Counter(
        nodeSteps * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(Implicit50)
    ->Args({1, 1})
    ->Args({1, 4})
    ->Args({2, 1})
    ->Args({2, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
