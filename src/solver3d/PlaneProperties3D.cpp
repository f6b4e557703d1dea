#include "solver3d/PlaneProperties3D.h"

#include <algorithm>

void TPlaneProperties3D::Size(const TSolverGrid3D& g)
{
    NZ_ = size_t(g.NZ);
    P_ = size_t(g.NY) * NZ_;
    for (auto* ring : {&lambda_, &rate_})
        for (auto& plane : *ring)
            plane.assign(P_, 0.0);
    hy_.resize(P_);
    hz_.resize(P_);
    for (size_t m = 0; m < P_; ++m) {
        // Node m of a plane is (J, K) = (m / NZ + 1, m % NZ + 1). With NZ = 4, m = 6 is J = 2, K =
        // 3.
        hy_[m] = g.Axis[1].HPlus[m / NZ_ + 1];
        hz_[m] = g.Axis[2].HPlus[m % NZ_ + 1];
    }
}

void TPlaneProperties3D::Evaluate(TRun3D& run, int I, bool own)
{
    const std::int64_t first = run.Grid.Node(I, 1, 1);
    run.PropertiesOf(first, first + std::int64_t(P_) - 1, lambda_[size_t(I % 3)].data(),
                     rate_[size_t(I % 3)].data(), own);
}

void TPlaneProperties3D::TowardsNextPlane(const TSolverGrid3D& grid, int I, double* x) const
{
    if (I == grid.NX) {
        std::fill(x, x + P_, 0.0);
        return;
    }
    const double* lambda = Lambda(I);
    const double* next = Lambda(I + 1);
    const double h = grid.Axis[0].HPlus[size_t(I)];
    for (size_t m = 0; m < P_; ++m)
        x[m] = PairConductance3D(lambda[m], next[m], h);
}

void TPlaneProperties3D::WithinPlane(int I, double* y, double* z) const
{
    const double* lambda = Lambda(I);
    const double* hy = hy_.data();
    const double* hz = hz_.data();
    for (size_t m = 0; m + NZ_ < P_; ++m)
        y[m] = PairConductance3D(lambda[m], lambda[m + NZ_], hy[m]);
    std::fill(y + (P_ - NZ_), y + P_, 0.0); // the last line has none above
    for (size_t m = 0; m + 1 < P_; ++m)
        z[m] = PairConductance3D(lambda[m], lambda[m + 1], hz[m]);
    // Visits m = NZ − 1, 2NZ − 1, …, the last K of each Y line, whose pairing above reached the
    // next line's first node.
    for (size_t m = NZ_ - 1; m < P_; m += NZ_) // nor the last node of a line
        z[m] = 0;
}
