// Series building of the graph window on a large job: 25 layers, 5000 nodes,
// 50 output times and 25,000 stored steps. Measures the set-up and drawing of
// kind 1 (first output time and all output times) and kind 2 (all planes),
// without painting.

#include "BenchSupport.h"

#include "app/CalidrexDecla.h"
#include "charts/Calidrexgrafisch.h"
#include "solver1d/Solver1D.h"

#include <QApplication>
#include <QTabBar>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

void MakeLargeResults()
{
    const bool smoke = BenchSmoke();
    const int layers = 25, elementsPerLayer = smoke ? 4 : 200, outputs = smoke ? 3 : 50;
    const int steps = smoke ? 100 : 25000;
    Mode3D = false;
    LayerCount = layers;
    NodeCount = 1 + layers * elementsPerLayer; // 5001: the walk stops at 4997
    for (int L = 1; L <= layers; ++L) {
        LayerThickness[size_t(L)] = 0.02;
        LayerElementCount[size_t(L)] = elementsPerLayer;
        LayerElementSize[size_t(L)] = 0.02 / elementsPerLayer;
        LayerIsCavity[size_t(L)] = false;
    }
    OutputTimeCount = outputs;
    TemperatureAtOutputs.assign(size_t(outputs + 1), std::vector<float>(size_t(NodeCount + 1)));
    for (int k = 1; k <= outputs; ++k) {
        OutputTimes[size_t(k)] = 2.0 * k;
        for (int i = 1; i <= NodeCount; ++i)
            TemperatureAtOutputs[size_t(k)][size_t(i)] = float(20 + 1000 * std::exp(-i / (100.0 * k)));
    }
    TimeStep = 12;
    TotalTime = steps * TimeStep / 60;
    StoreInterval = 1;
    PlaceStepInterval = 5;
    StoredRowCount = steps;
    InterfaceHistory.assign(size_t(steps + 2), std::vector<float>(size_t(layers + 2)));
    for (int r = 1; r <= steps + 1; ++r)
        for (int v = 1; v <= layers + 1; ++v)
            InterfaceHistory[size_t(r)][size_t(v)] = float(20 + r * 0.01 / v);
    HeatFluxLeft.assign(size_t(steps + 1), 1000.0f);
    HeatFluxRight.assign(size_t(steps + 1), 0.0f);
    RecordResultDimensions();
    ResultsUpToDate = true;
    GraphOfResults = true;
    JobFileName.clear();
}

// Arg 0: kind 1, first output time; 1: kind 1, all output times; 2: kind 2, all planes.
void BuildGraphSeries(benchmark::State& state)
{
    MakeLargeResults();
    const int which = int(state.range(0));
    GraphKind = which == 2 ? 2 : 1;
    auto form = std::make_unique<TForm2>();
    const int tab = which == 0 ? 0 : form->TabControl1->count() - 1;
    for (auto _ : state) {
        form->Afbeelden();
        if (tab != form->TabControl1->currentIndex())
            form->TabControl1->setCurrentIndex(tab);
        benchmark::DoNotOptimize(form->sp_XYLine1->Count());
    }
}

} // namespace

BENCHMARK(BuildGraphSeries)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitializeDeclarations();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FinalizeDeclarations();
    return 0;
}
