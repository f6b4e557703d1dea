/*
 * Checks that A and D reach row N, grows X to fit, then runs the shared solver.
 */
#include "solver3d/Tridiagonal3D.h"

void SolveTridiagonalSystem(TAMat& A, int N, const TPlaatsGrootheid& D, TPlaatsGrootheid& X)
{
    if (N < 1 || A.size() <= size_t(N) || D.size() <= size_t(N))
        return;
    if (X.size() <= size_t(N))
        X.resize(size_t(N) + 1);
    SolveTridiagonal(A, N, D.data(), X.data());
}
