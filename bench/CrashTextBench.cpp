// Replacements in the crash report's texts: every hit of a shrinking, an
// equal-length and a growing replacement in a text of n hits, and a run of
// blanks collapsed by a rescan. Time per hit stays flat as n grows.

#include "BenchSupport.h"

#include "crash/KrlStrings.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace krl;

void ReplaceHits(benchmark::State& state)
{
    const std::size_t hits = std::size_t(state.range(0));
    const char* replacement[] = {"z", "zz", "zzz"};
    const char* newText = replacement[state.range(1)];
    std::string text;
    for (std::size_t i = 0; i < hits; ++i)
        text += "xy.";
    for (auto _ : state) {
        std::string t = text;
        benchmark::DoNotOptimize(ReplaceAllA(t, "xy", newText));
        benchmark::DoNotOptimize(t.data());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(hits));
}

void CollapseBlanks(benchmark::State& state)
{
    const std::string text = "a" + std::string(std::size_t(state.range(0)), ' ') + "b";
    for (auto _ : state) {
        std::string t = text;
        benchmark::DoNotOptimize(ReplaceAllA(t, "  ", " ", true));
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * state.range(0));
}

const long Large = BenchSmoke() ? 1000 : 1'000'000;

} // namespace

BENCHMARK(ReplaceHits)->ArgsProduct({{1000, Large}, {0, 1, 2}});
BENCHMARK(CollapseBlanks)->Arg(1000)->Arg(Large);

BENCHMARK_MAIN();
