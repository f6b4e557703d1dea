#pragma once
// Material properties of the nodes: the (temperature, value) tables of the
// categories, the spacings of a node and its Fourier numbers.

#include "app/CalidrexDecla.h"

#include <vector>

// Value of the table of `Category` (points 1..PointCount) at temperature T:
// the first value at or below the first temperature, the last value at or
// above the last, linear in between. The search never reads past the points
// the table holds; an unsorted table without a bracketing pair gives the
// first value. A category or point count outside the table gives 0.
void InterpolateProperty(const TCategorieEigenschappen& Table, int Category, int PointCount, double T, double& Value);

// One category's table prepared for lookups in a time loop; gives the values of
// InterpolateProperty. `hint` is the segment found last time for this node.
class TCategoryTable3D {
public:
    void Build(const TCategorieEigenschappen& table, int category, int points);
    bool Constant() const { return T_.size() <= 1; }
    double Eval(double t, int& hint) const
    {
        const int n = int(T_.size());
        if (n <= 1 || t <= T_[0])
            return Y_[0];
        if (T_[size_t(n) - 1] <= t)
            return Y_[size_t(n) - 1];
        int h = hint;
        if (!ascending_ || !(h >= 0 && h < n - 1 && T_[size_t(h)] < t && t <= T_[size_t(h) + 1])) {
            h = Search(t);
            if (h < 0)
                return Y_[0];
            hint = h;
        }
        return s_[size_t(h)] * t + b_[size_t(h)];
    }

private:
    int Search(double t) const;
    bool ascending_ = true; // the hint is only trusted in a rising table
    std::vector<double> T_{0.0}, Y_{0.0}, s_, b_;
};

// Writes DeltaX, DeltaY, DeltaZ (distance to the next node along the axis) and
// DeltaX_1, DeltaY_1, DeltaZ_1 (to the previous one) of Model3D for node
// (I, J, K); at a face the missing distance is the existing one.
void ComputeNodeSpacing(int I, int J, int K);

// Fourier numbers λ·dt/(ρ·c·h²) per axis of a node with conductivity `lambda`,
// density `rho` and specific heat `c`, with the forward spacings of the last
// ComputeNodeSpacing.
void ComputeFourierNumbers(double timeStep, double lambda, double rho, double c, double& Rx, double& Ry, double& Rz);
