#include "TridiagonalSolver.h"

void SolveTridiagonal(TAMat& A, int N, const double* d, double* x)
{
    if (N < 1)
        return;
    TAMatRow* row = A.data();
    if (N == 1) {
        x[1] = d[1] / row[1][1];
        return;
    }
    // Forward elimination; the reduced right-hand side goes into x.
    row[1][2] = row[1][2] / row[1][1];
    x[1] = d[1] / row[1][1];
    for (int i = 2; i < N; ++i) {
        const double m = row[i][1] - row[i][0] * row[i - 1][2];
        row[i][2] = row[i][2] / m;
        x[i] = (d[i] - row[i][0] * x[i - 1]) / m;
    }
    x[N] = (d[N] - row[N][0] * x[N - 1]) / (row[N][1] - row[N][0] * row[N - 1][2]);
    for (int i = N - 1; i >= 1; --i)
        x[i] = x[i] - row[i][2] * x[i + 1];
}
