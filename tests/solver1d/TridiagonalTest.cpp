/*
 * Checks SolveTridiagonal against systems whose solution is chosen beforehand. Arrays are 1-based
 * with index 0 unused, and each TAMatRow holds the sub, main and super diagonal. The right side is
 * built from a known x, or written so that a known x solves it. The checks cover the result, that
 * the right side and the first two matrix columns are left alone, and that output may overlay
 * input.
 */
#include "solver1d/TridiagonalSolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Lengths around the switch to the two-ended elimination and its odd and even
// remainders.
TEST(Tridiagonal, SolvesDiagonallyDominantSystems)
{
    for (int N : {3, 15, 16, 17, 18, 19, 20, 21, 200, 201, 5000}) {
        SCOPED_TRACE(N);
        // Seeding with N makes each size reproducible.
        std::mt19937 rng{static_cast<unsigned>(N)};
        std::uniform_real_distribution<double> u(-1, 1);
        TAMat A(size_t(N + 2), TAMatRow{0, 0, 0});
        std::vector<double> x(size_t(N + 2)), d(size_t(N + 2)), solution(size_t(N + 2));
        for (int i = 1; i <= N; ++i) {
            // The main diagonal is at least 2 and each off-diagonal at most 1 in size. The first
            // row has no sub term and the last no super term.
            A[size_t(i)] = {i > 1 ? u(rng) : 0.0, 3 + u(rng), i < N ? u(rng) : 0.0};
            x[size_t(i)] = 100 * u(rng);
        }
        const TAMat original = A;
        for (int i = 1; i <= N; ++i) {
            const auto& r = A[size_t(i)];
            // d = A·x.
            d[size_t(i)] = r[0] * (i > 1 ? x[size_t(i - 1)] : 0) + r[1] * x[size_t(i)] + r[2] * (i < N ? x[size_t(i + 1)] : 0);
        }
        const std::vector<double> rhs = d;

        SolveTridiagonal(A, N, d.data(), solution.data());
        for (int i = 1; i <= N; ++i)
            ASSERT_NEAR(solution[size_t(i)], x[size_t(i)], 1e-10) << i;
        EXPECT_EQ(d, rhs); // the right-hand side is left alone
        for (int i = 1; i <= N; ++i) {
            // Only the sub and main diagonals are compared.
            EXPECT_EQ(A[size_t(i)][0], original[size_t(i)][0]);
            EXPECT_EQ(A[size_t(i)][1], original[size_t(i)][1]);
        }

        // In place: the solution over the right-hand side.
        TAMat B = original;
        // The same array is passed as right side and solution.
        SolveTridiagonal(B, N, d.data(), d.data());
        for (int i = 1; i <= N; ++i)
            ASSERT_NEAR(d[size_t(i)], x[size_t(i)], 1e-10) << i;
    }
}

TEST(Tridiagonal, OneAndTwoRows)
{
    // 4·x = 10 gives 2.5.
    TAMat A = {{0, 0, 0}, {0, 4, 0}};
    double d[] = {0, 10}, x[] = {0, 0};
    SolveTridiagonal(A, 1, d, x);
    EXPECT_DOUBLE_EQ(x[1], 2.5);

    // 2·x1 + x2 = 4 and x1 + 3·x2 = 7 give x1 = 1 and x2 = 2.
    TAMat B = {{0, 0, 0}, {0, 2, 1}, {1, 3, 0}};
    double d2[] = {0, 4, 7}, x2[] = {0, 0, 0};
    SolveTridiagonal(B, 2, d2, x2);
    EXPECT_DOUBLE_EQ(x2[1], 1);
    EXPECT_DOUBLE_EQ(x2[2], 2);
}

// Rows whose coupling is zero split the system: one call solves all lines.
TEST(Tridiagonal, IndependentLinesInOneCall)
{
    for (int lines : {2, 5, 9}) {
        const int N = 4 * lines;
        TAMat A(size_t(N + 1), TAMatRow{0, 0, 0});
        std::vector<double> d(size_t(N + 1)), x(size_t(N + 1));
        for (int l = 0; l < lines; ++l) {
            for (int k = 1; k <= 4; ++k) {
                const int i = 4 * l + k;
                // Each block of four rows is -1, 2, -1, with zero coupling at its ends. With d =
                // (v, 0, 0, v) the constant v solves it: 2v − v = v, −v + 2v − v = 0.
                A[size_t(i)] = {k > 1 ? -1.0 : 0.0, 2, k < 4 ? -1.0 : 0.0};
                d[size_t(i)] = (k == 1 || k == 4) ? l + 1.0 : 0.0; // solution l+1 on the whole line
            }
        }
        SolveTridiagonal(A, N, d.data(), x.data());
        // (i − 1) / 4 + 1 is the line's number: rows 1 to 4 give 1, rows 5 to 8 give 2.
        for (int i = 1; i <= N; ++i)
            EXPECT_NEAR(x[size_t(i)], (i - 1) / 4 + 1, 1e-12) << lines << " lines, row " << i;
    }
}

} // namespace
