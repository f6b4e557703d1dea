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
void InterpolateProperty(const TCategorieEigenschappen& Table, int Category, int PointCount, double T,
                         double& Value);

// One category's table prepared for lookups in a time loop; gives the values of
// InterpolateProperty. `hint` is the segment found last time for this node.
class TCategoryTable3D {
public:
    void Build(const TCategorieEigenschappen& table, int category, int points);
    bool Constant() const { return count_ <= 1; }
    double Eval(double t, std::uint8_t& hint) const
    {
        if (!ascending_)
            return Slow(t);
        const TSegment* g = &segment_[hint];
        if (!(g->lo < t && t <= g->hi)) {
            hint = Find(t, hint);
            g = &segment_[hint];
        }
        return g->s * t + g->b;
    }

private:
    // Value s·t + b on lo < t <= hi. Segment 0 holds the first value below
    // the table, the last one the last value from the table's end on.
    struct TSegment {
        double lo, hi, s, b;
    };
    // The segment of t, walked to from segment `from` (a temperature changes
    // little in a step); 0 for not a number.
    std::uint8_t Find(double t, int from) const;
    double Slow(double t) const;

    int count_ = 1;         // points
    bool ascending_ = true; // the segments are only used for a rising table
    std::array<TEigenschapPunt, MaxTablePoints + 1> point_{};
    std::array<TSegment, MaxTablePoints + 1> segment_{};
};

// Writes DeltaX, DeltaY, DeltaZ (distance to the next node along the axis) and
// DeltaX_1, DeltaY_1, DeltaZ_1 (to the previous one) of Model3D for node
// (I, J, K); at a face the missing distance is the existing one.
void ComputeNodeSpacing(int I, int J, int K);

// Fourier numbers λ·dt/(ρ·c·h²) per axis of a node with conductivity `lambda`,
// density `rho` and specific heat `c`, with the forward spacings of the last
// ComputeNodeSpacing.
void ComputeFourierNumbers(double timeStep, double lambda, double rho, double c, double& Rx, double& Ry,
                           double& Rz);
