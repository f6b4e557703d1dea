// Speed of the three-dimensional schemes, and what the solver's threads give.
//
//   Corner/<threads>: the corner of a column, 9 × 18 × 41 = 6642 nodes (X in
//   blocks of 0.1 m and 0.3 m, 4 intervals each; Y 0.25 m in 17; Z 2 m in 40),
//   a concrete-like material, the ISO fire on faces X min and Y min by heat
//   transfer and radiation, the other faces virtual; explicit, 7200 steps to
//   60 min. Threads 1 is one core; threads 0 lets the solver choose from the
//   processors the process may use and the job (counter `threads`): all cores;
//   2, 3, 4 and 8 are fixed counts for comparison.
//
//   Cube/<n>/<threads>: an n × n × n cube of that material, explicit, 1000
//   steps, with a fixed thread count; `us_per_step` against n³ shows from how
//   many nodes per thread a further thread pays for its synchronisation.
//
//   Round/<threads>: one round of empty blocks, the synchronisation alone.
//
//   Explicit50/<threads>: the 50 × 50 × 50 cube, 1000 steps; items are node-steps.
//   Implicit50/<method>/<threads>: methods 1 and 2 on that cube, 200 steps of 10 s.
//
// CALIDREX_BENCH_SMOKE=1 runs tiny grids and few steps.

#include "BenchSupport.h"

#include "app/CalidrexDecla.h"
#include "solver3d/ParallelFor3D.h"
#include "solver3d/Solver3D.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

void Table(std::vector<TEigenschapPunt>& t, double v0, double slope)
{
    t.assign(11, {});
    for (int p = 1; p <= 10; ++p)
        t[size_t(p)] = {20 + 120.0 * (p - 1), v0 + slope * 1.2 * (p - 1)};
}

// Node coordinates of one axis: blocks of (length, intervals).
std::vector<double> Axis(const std::vector<std::pair<double, int>>& blocks)
{
    std::vector<double> c{0.0};
    for (const auto& [length, intervals] : blocks) {
        const double start = c.back();
        for (int i = 1; i <= intervals; ++i)
            c.push_back(start + length * i / intervals);
    }
    return c;
}

// A body of the concrete-like material on the grid x × y × z; the ISO fire on
// the faces of `fired` (by number), the others virtual; explicit.
void ConcreteBody(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z,
                  const std::vector<int>& fired)
{
    InitializeDeclarations();
    Mode3D = true;
    InitializeJobData();
    SetDefaultBoundaryConditions(true);
    Method3D = 5;
    TData3D& m = Model3D;
    m.NX = int(x.size());
    m.NY = int(y.size());
    m.NZ = int(z.size());
    m.AantalBlokkenXRichting = m.AantalBlokkenYRichting = m.AantalBlokkenZRichting = 1;
    m.RasterCoordinaten.assign(
        x.size(), std::vector<std::vector<VectorType>>(y.size(), std::vector<VectorType>(z.size())));
    for (size_t i = 0; i < x.size(); ++i)
        for (size_t j = 0; j < y.size(); ++j)
            for (size_t k = 0; k < z.size(); ++k)
                m.RasterCoordinaten[i][j][k] = {x[i], y[j], z[k]};
    m.NCategorien = 1;
    m.CategorieNummer.assign(x.size() * y.size() * z.size() + 1, 1);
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
        const bool fire = std::find(fired.begin(), fired.end(), f) != fired.end();
        TTempRandvoorwaarden& bc = BoundaryConditions[size_t(f)];
        bc.VirtueleRand = !fire;
        bc.DirectOpgelegdeTemp = false;
        bc.TypeRandvoorwaarde = BcGasAndRadiation;
        bc.TEMPVERLOOP = CurveIso;
        bc.TEMPTNUL = 20;
        bc.IsoQDUUR = 240;
        bc.Alfa = 25;
        m.BrandInclBoltzMannStraling[size_t(f)] = fire;
        m.EmissieOpp[size_t(f)] = 0.7;
    }
}

void ConcreteCube(int n, int steps)
{
    const std::vector<double> x = Axis({{0.5, n - 1}});
    ConcreteBody(x, x, x, {0, 1});
    // Steps of 2 s: stable down to a spacing of 1 cm.
    OutputTimeCount = 1;
    OutputTimes[1] = 2.0 * steps / 60;
    TimeStepCount = steps;
}

void CornerJob()
{
    if (BenchSmoke())
        ConcreteBody(Axis({{0.1, 1}, {0.3, 1}}), Axis({{0.25, 3}}), Axis({{2, 4}}), {2, 4});
    else
        ConcreteBody(Axis({{0.1, 4}, {0.3, 4}}), Axis({{0.25, 17}}), Axis({{2, 40}}), {2, 4});
    OutputTimeCount = 2;
    OutputTimes[1] = 30;
    OutputTimes[2] = 60;
    TimeStepCount = BenchSmoke() ? 40 : 7200; // the smoke grid: 90 s steps, within the explicit rule
}

// Runs the job of the globals with `threads` threads (0: chosen by the solver).
void Run(benchmark::State& state, int threads)
{
    SetSolverThreads3D(threads);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Calculate3D(Model3D.TN3D);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (StopRequested)
            state.SkipWithError("the run stopped");
        benchmark::DoNotOptimize(Model3D.TN3D[1][1]);
    }
    state.counters["threads"] = BlockCount3D();
    state.counters["us_per_step"] = 1e6 * seconds / std::max(1.0, double(state.iterations()) * TimeStepCount);
    SetSolverThreads3D(0);
    const double nodes = double(Model3D.NX) * Model3D.NY * Model3D.NZ;
    const double nodeSteps = nodes * TimeStepCount;
    state.SetItemsProcessed(int64_t(double(state.iterations()) * nodeSteps));
    state.counters["ns_per_node_step"] = benchmark::Counter(
        nodeSteps * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Corner(benchmark::State& state)
{
    CornerJob();
    Run(state, int(state.range(0)));
}
BENCHMARK(Corner)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void Cube(benchmark::State& state)
{
    const int n = BenchSmoke() ? 4 : int(state.range(0));
    ConcreteCube(n, BenchSmoke() ? 10 : 1000);
    Run(state, int(state.range(1)));
}
BENCHMARK(Cube)
    ->ArgsProduct({{8, 10, 13, 16, 20, 25, 32}, {1, 2, 3, 4, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One round over 8 empty blocks per iteration: the synchronisation alone.
void Round(benchmark::State& state)
{
    SetSolverThreads3D(int(state.range(0)));
    for (auto _ : state)
        ParallelForBlocks3D(1, 8, [](int lo, int hi, int slot) { benchmark::DoNotOptimize(lo + hi + slot); });
    state.counters["threads"] = BlockCount3D();
    SetSolverThreads3D(0);
}
BENCHMARK(Round)->ArgName("threads")->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(8)->UseRealTime();

void Explicit50(benchmark::State& state)
{
    ConcreteCube(BenchSmoke() ? 8 : 50, BenchSmoke() ? 10 : 1000);
    Run(state, int(state.range(0)));
}
BENCHMARK(Explicit50)->Arg(1)->Arg(2)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Methods 1 and 2 on the same cube, 200 steps of 10 s: Implicit50/<method>/<threads>.
void Implicit50(benchmark::State& state)
{
    ConcreteCube(BenchSmoke() ? 8 : 50, 200);
    OutputTimes[1] = 2000.0 / 60;
    Method3D = int(state.range(0));
    Run(state, int(state.range(1)));
}
BENCHMARK(Implicit50)
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({2, 1})
    ->Args({2, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
