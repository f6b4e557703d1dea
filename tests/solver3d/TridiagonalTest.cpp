// The tridiagonal solve of the sweeps.

#include "solver3d/Tridiagonal3D.h"

#include <gtest/gtest.h>

namespace {

TEST(Tridiagonal3D, OneRow)
{
    TAMat A = {{0, 0, 0}, {0, 4, 0}};
    TPlaatsGrootheid D = {0, 10}, X;
    SolveTridiagonalSystem(A, 1, D, X);
    EXPECT_EQ(X[1], 2.5);
}

// Two lines of a sweep (the second starts with Sub = 0) in one call give
// what each line gives alone; checked against the rows themselves.
TEST(Tridiagonal3D, LinesBackToBackAreSolvedIndependently)
{
    const std::vector<TAMatRow> rows = {{0, 0, 0},   {0, 4, -1},  {-1, 4, -1}, {-1, 3, 0}, // line 1
                                        {0, 5, -2},  {-2, 6, -2}, {-1, 4, -1}, {-1, 5, -1}, {-2, 7, -1},
                                        {-1, 4, -1}, {-1, 4, -1}, {-1, 4, -1}, {-1, 4, -1}, {-1, 4, -1},
                                        {-1, 4, -1}, {-1, 4, -1}, {-1, 4, -1}, {-1, 3, 0}};
    const int N = int(rows.size()) - 1;
    TPlaatsGrootheid D(size_t(N) + 1);
    for (int i = 1; i <= N; ++i)
        D[size_t(i)] = 1.5 * i - 7;
    TAMat A(rows.begin(), rows.end());
    TPlaatsGrootheid X;
    SolveTridiagonalSystem(A, N, D, X);
    for (int i = 1; i <= N; ++i) {
        const auto& r = rows[size_t(i)];
        const double lhs = r[0] * (i > 1 ? X[size_t(i) - 1] : 0) + r[1] * X[size_t(i)] +
                           r[2] * (i < N ? X[size_t(i) + 1] : 0);
        EXPECT_NEAR(lhs, D[size_t(i)], 1e-12) << i;
    }
    TAMat line1(rows.begin(), rows.begin() + 4);
    TPlaatsGrootheid d1(D.begin(), D.begin() + 4), x1;
    SolveTridiagonalSystem(line1, 3, d1, x1);
    for (int i = 1; i <= 3; ++i)
        EXPECT_NEAR(x1[size_t(i)], X[size_t(i)], 1e-13);
}

} // namespace
