#pragma once
// Tridiagonal systems: the coefficient matrix and its solver (Thomas algorithm).

#include <array>
#include <vector>

// Row i holds the equation a_i·x(i-1) + b_i·x(i) + c_i·x(i+1) = d_i as {a, b, c};
// rows are used from 1, row 0 is not used.
using TAMatRow = std::array<double, 3>;
using TAMat = std::vector<TAMatRow>;

// Solves rows 1..N of A with right-hand side d[1..N] into x[1..N] (no pivoting).
// The super-diagonal of A is overwritten; d is not changed. x may be d itself.
void SolveTridiagonal(TAMat& A, int N, const double* d, double* x);
