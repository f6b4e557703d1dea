// The stack tracer: call-stack text of unwound frames in a module with debug
// information, with and without a deep recursion to collapse.

#include "BenchSupport.h"

#include "crash/KrlStackTrace.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace krl;

class TBenchModules : public TStackModules {};

void TraceFrames(benchmark::State& state)
{
    const int n = int(state.range(0));
    const bool recursive = state.range(1) != 0;
    auto mf = std::make_shared<TMapFile>();
    mf->AddSegment(true, false, 0x1000, 0x100000, "unit.cpp", false, false);
    for (int i = 0; i < 1000; ++i) {
        mf->AddPublic(true, "Function" + std::to_string(i), false, 0x1000 + TAddress(i) * 0x100);
        for (int k = 0; k < 8; ++k)
            mf->AddLineEntry(i * 10 + k + 1, 0x1000 + TAddress(i) * 0x100 + TAddress(k) * 0x20,
                             false);
    }
    std::vector<TAddress> frames;
    // When recursive, every frame is 0x1345, offset 0x45 in Function3. Otherwise frame i falls at
    // offset 0x45 of Function(i mod 1000), so 64 frames never repeat.
    for (int i = 0; i < n; ++i)
        frames.push_back(recursive ? 0x1000 + 0x345 : 0x1000 + TAddress(i % 1000) * 0x100 + 0x45);
    for (auto _ : state) {
        // The module list is built inside the timed loop, so its set-up is timed along with each
        // trace.
        TBenchModules modules;
        modules.Add({0x1000, 0x101000, u"prog", mf});
        TTraceInput in;
        in.exceptAddr = frames.front();
        in.exceptThread = true;
        TTraceOutput out;
        benchmark::DoNotOptimize(TraceStack(frames, modules, in, &out));
    }
}

} // namespace

// The arguments are the frame count and recursion on or off; smoke runs keep the deep case at 64
// frames.
BENCHMARK(TraceFrames)->Args({64, 0})->Args({64, 1})->Args({BenchSmoke() ? 64 : 1024, 1});

BENCHMARK_MAIN();
