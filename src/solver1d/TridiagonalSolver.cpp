#include "solver1d/TridiagonalSolver.h"

namespace {

// Plain Thomas algorithm, for short systems.
void SolveFromTop(TAMatRow* row, int N, const double* d, double* x)
{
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

} // namespace

// The elimination runs from both ends at once (rows 1..p from the top, rows
// N..p+1 from the bottom) and meets in the middle, so that two independent
// chains of divisions overlap. Along each chain two rows are eliminated per
// division on the chain: with r_i = 1/m_i and m_i = b_i - a_i·c_(i-1)·r_(i-1),
// r_(i+1) = m_i / (b_(i+1)·m_i - a_(i+1)·c_i). The multipliers of both halves
// are kept in the super-diagonal column.
void SolveTridiagonal(TAMat& A, int N, const double* d, double* x)
{
    if (N < 1)
        return;
    TAMatRow* row = A.data();
    if (N == 1) {
        x[1] = d[1] / row[1][1];
        return;
    }
    if (N < 16) {
        SolveFromTop(row, N, d, x);
        return;
    }
    const int p = N / 2;

    // Top, rows 1..p: c'_i = c_i·r_i, d'_i = (d_i - a_i·d'_(i-1))·r_i (d' into x).
    // Bottom, rows N..p+1: a''_j = a_j·s_j, d''_j = (d_j - c_j·d''_(j+1))·s_j with
    // s_j = 1/(b_j - c_j·a''_(j+1)); a''_j is stored over c_j.
    double r = 1 / row[1][1]; // r of the last top row done
    double s = 1 / row[N][1]; // s of the last bottom row done
    const double c1 = row[1][2], aN = row[N][0];
    row[1][2] = row[1][2] * r;
    x[1] = d[1] * r;
    row[N][2] = row[N][0] * s;
    x[N] = d[N] * s;
    int i = 2, j = N - 1;
    // Two rows per chain and turn: i, i+1 from the top, j, j-1 from the bottom.
    // Products of the original off-diagonals are formed before the
    // multipliers overwrite them, so that the chains carry only r and s.
    double cBefore = c1;      // original c_(i-1)
    double aAfter = aN;       // original a_(j+1)
    for (; i + 1 <= p && j - 1 > p; i += 2, j -= 2) {
        const double ei = row[i][0] * cBefore, ei1 = row[i + 1][0] * row[i][2];
        const double fj = row[j][2] * aAfter, fj1 = row[j - 1][2] * row[j][0];
        cBefore = row[i + 1][2];
        aAfter = row[j - 1][0];
        const double mi = row[i][1] - ei * r;
        const double mj = row[j][1] - fj * s;
        const double ri = 1 / mi, sj = 1 / mj;
        r = mi / (row[i + 1][1] * mi - ei1);
        s = mj / (row[j - 1][1] * mj - fj1);
        x[i] = (d[i] - row[i][0] * x[i - 1]) * ri;
        x[j] = (d[j] - row[j][2] * x[j + 1]) * sj;
        row[i][2] = row[i][2] * ri;
        row[j][2] = row[j][0] * sj;
        x[i + 1] = (d[i + 1] - row[i + 1][0] * x[i]) * r;
        x[j - 1] = (d[j - 1] - row[j - 1][2] * x[j]) * s;
        row[i + 1][2] = row[i + 1][2] * r;
        row[j - 1][2] = row[j - 1][0] * s;
    }
    for (; i <= p; ++i) {
        r = 1 / (row[i][1] - row[i][0] * row[i - 1][2]);
        x[i] = (d[i] - row[i][0] * x[i - 1]) * r;
        row[i][2] = row[i][2] * r;
    }
    for (; j > p; --j) {
        s = 1 / (row[j][1] - row[j][2] * row[j + 1][2]);
        x[j] = (d[j] - row[j][2] * x[j + 1]) * s;
        row[j][2] = row[j][0] * s;
    }

    // Rows p and p+1: x_p = d'_p - c'_p·x_(p+1), x_(p+1) = d''_(p+1) - a''_(p+1)·x_p.
    const double cp = row[p][2], aq = row[p + 1][2];
    const double xp = (x[p] - cp * x[p + 1]) / (1 - cp * aq);
    x[p + 1] = x[p + 1] - aq * xp;
    x[p] = xp;

    // Back substitution, both halves at once.
    i = p - 1;
    j = p + 2;
    for (; i >= 1 && j <= N; --i, ++j) {
        x[i] = x[i] - row[i][2] * x[i + 1];
        x[j] = x[j] - row[j][2] * x[j - 1];
    }
    for (; i >= 1; --i)
        x[i] = x[i] - row[i][2] * x[i + 1];
    for (; j <= N; ++j)
        x[j] = x[j] - row[j][2] * x[j - 1];
}
