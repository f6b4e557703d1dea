#pragma once
// Material properties of the nodes: the (temperature, value) tables of the
// categories, the spacings of a node and its Fourier numbers.

#include "app/CalidrexDecla.h"

#include <array>
#include <cstdint>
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
    bool Constant() const { return n_ <= 1; }
    double Eval(double t, std::uint8_t& hint) const
    {
        if (n_ <= 1 || t <= T_[0])
            return Y_[0];
        if (T_[n_ - 1] <= t)
            return Y_[n_ - 1];
        int h = hint;
        if (!ascending_ || !(h < n_ - 1 && T_[h] < t && t <= T_[h + 1])) {
            h = Search(t);
            if (h < 0)
                return Y_[0];
            hint = std::uint8_t(h);
        }
        return s_[h] * t + b_[h];
    }

private:
    int Search(double t) const;
    int n_ = 1;
    bool ascending_ = true; // the hint is only trusted in a rising table
    std::array<double, MaxTablePoints> T_{}, Y_{}, s_{}, b_{};
};

// Writes DeltaX, DeltaY, DeltaZ (distance to the next node along the axis) and
// DeltaX_1, DeltaY_1, DeltaZ_1 (to the previous one) of Model3D for node
// (I, J, K); at a face the missing distance is the existing one.
void ComputeNodeSpacing(int I, int J, int K);

// Fourier numbers λ·dt/(ρ·c·h²) per axis of a node with conductivity `lambda`,
// density `rho` and specific heat `c`, with the forward spacings of the last
// ComputeNodeSpacing.
void ComputeFourierNumbers(double timeStep, double lambda, double rho, double c, double& Rx, double& Ry, double& Rz);
