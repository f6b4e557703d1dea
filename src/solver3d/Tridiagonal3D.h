#pragma once
// The tridiagonal solve of the implicit three-dimensional sweeps: the one
// solver of the program (the one-dimensional solver's), on rows 1..N.

#include "app/CalidrexDecla.h"
#include "solver1d/TridiagonalSolver.h"

// Solves rows 1..N of A (Sub, Diag, Super) with right-hand side D into X[1..N].
// Lines of a sweep go into one call back to back: a row with Sub = 0 starts a
// line, a row with Super = 0 ends one. The Super column of A is overwritten.
// X may be D itself.
void SolveTridiagonalSystem(TAMat& A, int N, const TPlaatsGrootheid& D, TPlaatsGrootheid& X);
