// Speed of the three-dimensional grid: coordinates (GenerateGrid3D) and node
// numbers with the transition nodes of method 1 (NumberGridNodes), on cubes of
// n × n × n nodes with three material categories in layers along every axis.
//
// CALIDREX_BENCH_SMOKE=1 runs only the small cube.

#include "BenchSupport.h"

#include "app/CalidrexDecla.h"
#include "model3d/Grid3D.h"

#include <benchmark/benchmark.h>

namespace {

// A cube of n nodes per axis in two blocks per axis.
void Cube(int n)
{
    InitializeDeclarations();
    Mode3D = true;
    InitializeJobData();
    TData3D& m = Model3D;
    const int first = (n - 1) / 2, second = n - 1 - first;
    for (int axis = 0; axis < 3; ++axis) {
        (axis == 0 ? m.AantalBlokkenXRichting : axis == 1 ? m.AantalBlokkenYRichting : m.AantalBlokkenZRichting) = 2;
        (axis == 0 ? m.BlokXCoord : axis == 1 ? m.BlokYCoord : m.BlokZCoord) = {0.3, 0.7};
        (axis == 0 ? m.NXBlok : axis == 1 ? m.NYBlok : m.NZBlok) = {first, second};
    }
    m.NX = m.NY = m.NZ = n;
    m.NCategorien = 3;
    Method3D = 1;
}

void GenerateGrid(benchmark::State& state)
{
    const int n = int(state.range(0));
    Cube(n);
    for (auto _ : state) {
        Model3D.RasterCoordinaten.clear();
        bool failed = false;
        GenerateGrid3D(1, failed);
        benchmark::DoNotOptimize(Model3D.RasterCoordinaten.data());
    }
    state.SetItemsProcessed(state.iterations() * n * n * n);
}

void NumberNodes(benchmark::State& state)
{
    const int n = int(state.range(0));
    Cube(n);
    bool failed = false;
    GenerateGrid3D(1, failed);
    for (size_t node = 1; node < Model3D.CategorieNummer.size(); ++node)
        Model3D.CategorieNummer[node] = std::uint8_t(1 + (node / 7) % 3);
    for (auto _ : state) {
        NumberGridNodes();
        benchmark::DoNotOptimize(Model3D.RandKnoopXr.data());
    }
    state.SetItemsProcessed(state.iterations() * n * n * n);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(21);
    if (!BenchSmoke())
        b->Arg(101)->Arg(201);
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(GenerateGrid)->Apply(Sizes);
BENCHMARK(NumberNodes)->Apply(Sizes);

BENCHMARK_MAIN();
