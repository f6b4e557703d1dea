#pragma once
// Work over independent grid planes on several threads. Each index is handled
// by exactly one thread with the same arithmetic as on one thread, so the
// results do not depend on the number of threads.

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

// Threads the solver uses (1: everything on the calling thread). The default
// is the number of processors, at most 8.
void SetSolverThreads3D(int count);
int SolverThreads3D();
