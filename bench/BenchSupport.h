#pragma once
// Shared pieces of the benchmark programs.

#include <cstdlib>

// True in the tests' smoke runs (CALIDREX_BENCH_SMOKE=1): tiny cases only.
inline bool BenchSmoke()
{
    const char* s = std::getenv("CALIDREX_BENCH_SMOKE");
    return s && *s == '1';
}
