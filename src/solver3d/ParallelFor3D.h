#pragma once
// Work over independent grid planes on several threads. Each index is handled
// by exactly one thread with the same arithmetic as on one thread, so the
// results do not depend on the number of threads.

#include <cstdint>
#include <functional>

// Runs body(i) for i = first..last, in contiguous blocks over the solver's
// threads (the calling thread takes the first block); returns when all are done.
// An exception that escapes the body in any thread ends that thread's block;
// when all are done the first one goes on in the calling thread.
void ParallelFor3D(int first, int last, const std::function<void(int)>& body);

// Called in the calling thread inside the catch block of such an exception,
// before it goes on: the program's start-up hands it to the crash report here.
void SetWorkerErrorReporter3D(std::function<void()> report);

// Runs body(lo, hi, block) once per block of first..last: the same blocks as
// ParallelFor3D, `block` counting from 0 below BlockCount3D().
void ParallelForBlocks3D(int first, int last, const std::function<void(int, int, int)>& body);
int BlockCount3D();

// Threads the solver uses (1: everything on the calling thread). With 0, the
// default, every run chooses them by SolverThreadsFor3D from the processors
// the process may use and the size of its job. SolverThreads3D returns the
// count set (0: chosen per run).
void SetSolverThreads3D(int count);
int SolverThreads3D();

// Sizes the threads for a run over `nodes` grid nodes (when chosen per run);
// the driver calls it before the first step.
void PrepareSolverThreads3D(std::int64_t nodes);

// The threads for a job of `nodes` nodes on `processors` usable processors:
// at most one per processor, at most 8, and only as many as have enough nodes
// each to outweigh the synchronisation of a step. At least 1.
int SolverThreadsFor3D(int processors, std::int64_t nodes);

// The fewest nodes per thread of SolverThreadsFor3D: some 20 µs of work per
// round. In bench_solver3d (Cube, Corner) on a busy 8-core machine, also on 3
// of its processors, a thread with fewer nodes gained little or lost and
// cost up to twice the processor time; from about 4000 on it gained a fifth
// or more.
inline constexpr std::int64_t MinNodesPerThread3D = 4000;
