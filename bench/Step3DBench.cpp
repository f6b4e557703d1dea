// The cost of a three-dimensional time step, per node and step (counter
// ns_per_node_step: the time loop of Calculate3D, from the first step's frame
// to the end of the last step, without the set-up; cpu_ns_per_node_step: the
// processor time of the process over that loop, which a busy machine disturbs
// less, and which on several threads is the sum of theirs).
//
//   Job/<job>: the jobs of bench/data with their own method on one thread:
//     corner_m1, corner_m2 (1440 steps) and corner_m5 (7200 steps), a corner
//     of 81 × 41 × 2 nodes with the ISO fire and radiation on two faces and
//     the properties from tables.
//   PlainLoop: the explicit step of corner_m5 as a plain loop (PlainLoop3D.cpp),
//     the bound that Job/corner_m5 is held to.
//   Million/<method>/<threads>: corner_m5's material and faces on a cube of
//     100 × 100 × 100 nodes, 20 steps of 1 s, with methods 1, 2 and 5 on 1, 2,
//     4 and 8 threads.
//   Stream/<threads>: what the memory gives the solver's threads, a = b + s·c
//     over three arrays of 64 MB (bytes_per_second counts 24 bytes per entry);
//     a step of the million-node job that moves as many bytes per node as
//     this allows cannot run faster on more threads.
//
// Each benchmark gives the minimum of its repetitions too (`_min`). One core,
// alternating runs, five each (one command):
//
//   taskset -c 2 build-rel3d/bench/bench_step3d --benchmark_filter='Job|Plain'
//       --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
//
// CALIDREX_BENCH_SMOKE=1 runs a few steps of each on a small cube.

#include "BenchSupport.h"
#include "PlainLoop3D.h"

#include "app/CalculationProgress.h"
#include "app/CalidrexDecla.h"
#include "app/JobFile3D.h"
#include "solver3d/ParallelFor3D.h"
#include "solver3d/Run3DCalculation.h"
#include "solver3d/Solver3D.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The progress of a run: the time loop starts at its first poll of pending
// events and ends with the closing text.
class TStopwatch final : public ICalculationProgress {
public:
    void Open() override {}
    void SetGauge(int) override {}
    void BepalenRestDuur(double, double) override {}
    void NogEvenGeduld() override
    {
        end = TClock::now();
        cpuEnd = ProcessSeconds();
    }
    void ProcessMessages() override
    {
        if (!started) {
            start = TClock::now();
            cpuStart = ProcessSeconds();
            started = true;
        }
    }
    void Close() override {}
    bool started = false;
    TClock::time_point start, end;
    double cpuStart = 0, cpuEnd = 0;
};

// Reads bench/data/<name>.Calidrex3D into the job.
bool ReadJob(const std::string& name)
{
    InitializeDeclarations();
    Mode3D = true;
    InitializeJobData();
    const QString file =
        QStringLiteral(CALIDREX_BENCH_DATA "/") + QString::fromStdString(name) + ".Calidrex3D";
    return Read3DJobFile(file) && !JobFailed && !JobReadFailed;
}

// corner_m5 on a cube of n nodes per axis at the corner's spacing, `steps` steps of 1 s.
bool CubeJob(int n, int steps, int method)
{
    if (!ReadJob("corner_m5"))
        return false;
    TData3D& m = Model3D;
    for (auto* blocks : {&m.BlokXCoord, &m.BlokYCoord, &m.BlokZCoord})
        *blocks = {0.0025 * (n - 1)};
    for (auto* intervals : {&m.NXBlok, &m.NYBlok, &m.NZBlok})
        *intervals = {n - 1};
    m.AantalBlokkenXRichting = m.AantalBlokkenYRichting = m.AantalBlokkenZRichting = 1;
    m.NX = m.NY = m.NZ = n;
    m.CategorieNummer.assign(size_t(n) * size_t(n) * size_t(n) + 1, 1);
    Method3D = method;
    TimeStepCount = steps;
    OutputTimeCount = 1;
    OutputTimes[1] = steps / 60.0;
    return Prepare3DGrid();
}

// Runs the job in Model3D with `threads` threads (0: the solver's choice).
void Run(benchmark::State& state, int threads)
{
    SetSolverThreads3D(threads);
    TStopwatch watch;
    ICalculationProgress* previous = SetCalculationProgress(&watch);
    double seconds = 0, cpu = 0;
    for (auto _ : state) {
        watch.started = false;
        Calculate3D(Model3D.TN3D);
        if (StopRequested || !watch.started) {
            state.SkipWithError("the run stopped");
            break;
        }
        const double loop = std::chrono::duration<double>(watch.end - watch.start).count();
        state.SetIterationTime(loop);
        seconds += loop;
        cpu += watch.cpuEnd - watch.cpuStart;
    }
    SetCalculationProgress(previous);
    const double nodeSteps =
        std::max(1.0, double(state.iterations()) * Model3D.NX * Model3D.NY * Model3D.NZ * TimeStepCount);
    state.counters["threads"] = BlockCount3D();
    state.counters["ns_per_node_step"] = 1e9 * seconds / nodeSteps;
    state.counters["cpu_ns_per_node_step"] = 1e9 * cpu / nodeSteps;
    SetSolverThreads3D(0);
}

double Smallest(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

void Job(benchmark::State& state, const std::string& name)
{
    if (!ReadJob(name)) {
        state.SkipWithError("the job could not be read");
        return;
    }
    if (BenchSmoke()) {
        TimeStepCount = 20;
        OutputTimeCount = 1;
        OutputTimes[1] = 20.0 / 60;
    }
    if (!Prepare3DGrid()) {
        state.SkipWithError("no grid");
        return;
    }
    Run(state, 1);
}

void PlainLoop(benchmark::State& state)
{
    const int steps = BenchSmoke() ? 20 : 7200;
    double seconds = 0, cpu = 0;
    for (auto _ : state) {
        const auto start = TClock::now();
        const double cpuStart = ProcessSeconds();
        const TPlainLoopResult r = RunPlainLoopCorner(steps);
        cpu += ProcessSeconds() - cpuStart;
        const double loop = std::chrono::duration<double>(TClock::now() - start).count();
        benchmark::DoNotOptimize(r.Corner[2]);
        state.SetIterationTime(loop);
        seconds += loop;
        state.counters["corner_120min"] = r.Corner[2];
    }
    const double nodeSteps = std::max(1.0, double(state.iterations()) * PlainLoopNodes * steps);
    state.counters["ns_per_node_step"] = 1e9 * seconds / nodeSteps;
    state.counters["cpu_ns_per_node_step"] = 1e9 * cpu / nodeSteps;
}

void Million(benchmark::State& state)
{
    const int n = BenchSmoke() ? 12 : 100;
    if (!CubeJob(n, BenchSmoke() ? 4 : 20, int(state.range(0)))) {
        state.SkipWithError("the job could not be made");
        return;
    }
    Run(state, int(state.range(1)));
}

void Stream(benchmark::State& state)
{
    const size_t n = BenchSmoke() ? 1 << 16 : size_t(8) << 20;
    std::vector<double> a(n, 0.0), b(n, 1.0), c(n, 2.0);
    SetSolverThreads3D(int(state.range(0)));
    const int blocks = 64;
    for (auto _ : state) {
        ParallelForBlocks3D(0, blocks - 1, [&](int lo, int hi, int) {
            const size_t from = n * size_t(lo) / blocks, to = n * size_t(hi + 1) / blocks;
            double* __restrict x = a.data();
            for (size_t i = from; i < to; ++i)
                x[i] = b[i] + 0.5 * c[i];
        });
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = BlockCount3D();
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(3 * sizeof(double) * n));
    SetSolverThreads3D(0);
}

void Register()
{
    for (const char* job : {"corner_m1", "corner_m2", "corner_m5"})
        benchmark::RegisterBenchmark((std::string("Job/") + job).c_str(), Job, std::string(job))
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->ComputeStatistics("min", Smallest);
    benchmark::RegisterBenchmark("PlainLoop", PlainLoop)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->ComputeStatistics("min", Smallest);
    benchmark::RegisterBenchmark("Million", Million)
        ->ArgNames({"method", "threads"})
        ->ArgsProduct({{1, 2, 5}, {1, 2, 4, 8}})
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->ComputeStatistics("min", Smallest);
    benchmark::RegisterBenchmark("Stream", Stream)
        ->ArgName("threads")
        ->Arg(1)
        ->Arg(2)
        ->Arg(4)
        ->Arg(8)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

} // namespace

int main(int argc, char** argv)
{
    Register();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
