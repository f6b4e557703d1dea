#pragma once
// The properties of the nodes plane by plane (a plane: the nodes of one X
// index, a run of NY·NZ node numbers) and the conductances between
// neighbours that the schemes build their steps from. A thread keeps the
// planes it works on in a ring of three, so that a plane's properties are
// found once per step, just before they are needed.
// Internal to the solver.

#include "solver3d/Run3D.h"

#include <array>
#include <vector>

class TPlaneProperties3D {
public:
    // Sizes the ring for the planes of `grid` (once per run).
    void Size(const TSolverGrid3D& grid);
    bool Sized() const { return P_ != 0; }
    // λ and dt/(ρc) of plane I at the nodes' temperatures. `own`: the plane is
    // the calling thread's, so its nodes keep their table segments for the
    // next step (TRun3D::PropertiesOf).
    void Evaluate(TRun3D& run, int I, bool own);
    const double* Lambda(int I) const { return lambda_[size_t(I % 3)].data(); }
    const double* Rate(int I) const { return rate_[size_t(I % 3)].data(); }
    // Conductances (TRun3D PairConductance3D) of the nodes of plane I towards
    // plane I + 1, 0 for the last plane (planes I and I + 1 evaluated), into
    // x[0..P); and within plane I towards the next Y line and the next Z node,
    // 0 where there is none, into y[0..P) and z[0..P).
    void TowardsNextPlane(const TSolverGrid3D& grid, int I, double* x) const;
    void WithinPlane(int I, double* y, double* z) const;

private:
    size_t NZ_ = 0, P_ = 0;
    std::array<std::vector<double>, 3> lambda_, rate_; // plane I at [I % 3]
    std::vector<double> hy_, hz_;                      // spacing to the next node along Y and Z of node m
};
