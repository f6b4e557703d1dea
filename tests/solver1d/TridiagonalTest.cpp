#include "TridiagonalSolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

TEST(Tridiagonal, SolvesADiagonallyDominantSystem)
{
    const int N = 200;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1, 1);
    TAMat A(N + 2, TAMatRow{0, 0, 0});
    std::vector<double> x(N + 2), d(N + 2), solution(N + 2);
    for (int i = 1; i <= N; ++i) {
        A[i] = {i > 1 ? u(rng) : 0.0, 3 + u(rng), i < N ? u(rng) : 0.0};
        x[i] = 100 * u(rng);
    }
    const TAMat original = A;
    for (int i = 1; i <= N; ++i)
        d[i] = A[i][0] * (i > 1 ? x[i - 1] : 0) + A[i][1] * x[i] + A[i][2] * (i < N ? x[i + 1] : 0);
    const std::vector<double> rhs = d;

    SolveTridiagonal(A, N, d.data(), solution.data());
    for (int i = 1; i <= N; ++i)
        EXPECT_NEAR(solution[i], x[i], 1e-10) << i;
    EXPECT_EQ(d, rhs); // the right-hand side is left alone
    for (int i = 1; i <= N; ++i) {
        EXPECT_EQ(A[i][0], original[i][0]);
        EXPECT_EQ(A[i][1], original[i][1]);
    }

    // In place: the solution over the right-hand side.
    TAMat B = original;
    SolveTridiagonal(B, N, d.data(), d.data());
    for (int i = 1; i <= N; ++i)
        EXPECT_NEAR(d[i], x[i], 1e-10) << i;
}

TEST(Tridiagonal, OneAndTwoRows)
{
    TAMat A = {{0, 0, 0}, {0, 4, 0}};
    double d[] = {0, 10}, x[] = {0, 0};
    SolveTridiagonal(A, 1, d, x);
    EXPECT_DOUBLE_EQ(x[1], 2.5);

    TAMat B = {{0, 0, 0}, {0, 2, 1}, {1, 3, 0}};
    double d2[] = {0, 4, 7}, x2[] = {0, 0, 0};
    SolveTridiagonal(B, 2, d2, x2);
    EXPECT_DOUBLE_EQ(x2[1], 1);
    EXPECT_DOUBLE_EQ(x2[2], 2);
}

// Rows whose coupling is zero split the system: one call solves both parts.
TEST(Tridiagonal, IndependentLinesInOneCall)
{
    TAMat A = {{0, 0, 0}, {0, 2, -1}, {-1, 2, 0}, {0, 2, -1}, {-1, 2, 0}};
    double d[] = {0, 1, 1, 3, 3}, x[5] = {};
    SolveTridiagonal(A, 4, d, x);
    EXPECT_NEAR(x[1], 1, 1e-14);
    EXPECT_NEAR(x[2], 1, 1e-14);
    EXPECT_NEAR(x[3], 3, 1e-14);
    EXPECT_NEAR(x[4], 3, 1e-14);
}

} // namespace
