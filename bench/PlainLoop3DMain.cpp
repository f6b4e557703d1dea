// bench_plain_loop3d: runs the plain loop of the corner job once and prints
// the corner temperatures and the time per node and step.
//
//   bench_plain_loop3d [STEPS]

#include "PlainLoop3D.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const int steps = argc > 1 ? std::atoi(argv[1]) : 7200;
    if (steps < 1) {
        std::fprintf(stderr, "usage: bench_plain_loop3d [STEPS]\n");
        return 64;
    }
    const auto start = std::chrono::steady_clock::now();
    const TPlainLoopResult r = RunPlainLoopCorner(steps);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("corner after 30, 60, 120 min: %.3f %.3f %.3f °C\n", r.Corner[0], r.Corner[1], r.Corner[2]);
    std::printf("%.3f s, %.2f ns per node and step\n", seconds,
                1e9 * seconds / (double(PlainLoopNodes) * steps));
    return 0;
}
