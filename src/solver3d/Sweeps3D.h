#pragma once
// The sweeps of the implicit schemes (methods 1 and 2): tridiagonal systems
// along the grid lines of one axis, solved in batches of lines side by side,
// the batches on several threads.
//
// Along an axis the conduction of node i is, per unit of time step over heat
// capacity, L(F)_i = a_i·(F[i-1] − F[i]) + c_i·(F[i+1] − F[i]) + face inflow,
// with a = dt·G-/(ρc·width), c = dt·G+/(ρc·width) (the conservative cell
// balance of the explicit scheme). The implicit half of L takes the gas at
// the end of the step and the radiation linearised about the explicit field.
// Internal to the solver.

#include "solver3d/PlaneProperties3D.h"
#include "solver3d/Run3D.h"

#include <array>
#include <cstdint>
#include <vector>

// One sweep along Axis over the part Fraction of the step, L taken over that
// part: for every node the row
//   S − ½L_implicit(S) = Base + Σ weight·Add + ExplicitWeight·L(Field) + ½(load terms).
struct TSweep3D {
    int Axis = 0;
    double Fraction = 1;
    const double* Field = nullptr; // the explicit operator and the radiation slope are taken at it
    const double* Base = nullptr;
    const double* Add[2] = {nullptr, nullptr};
    double AddWeight[2] = {0, 0};
    double ExplicitWeight = 0.5;
    double* Out = nullptr; // may be Field or Base: a batch reads only its own lines' nodes before writing
    // The face conditions at the start of the sweep (the gas of the explicit
    // half) and at its end (the gas of the implicit half, the values of the
    // nodes on prescribed faces); null: the step's (TSweeps3D::Update).
    const TFaceBoundaries3D* Start = nullptr;
    const TFaceBoundaries3D* End = nullptr;
    // Out holds the step's new temperatures: they are checked against the
    // step's bounds (TRun3D::CheckLow, CheckHigh) as they are written.
    bool Check = false;
};

// The lines of one batch, solved side by side: entry [i·B + q] belongs to
// node i of line q (B lines), so that the loops run across the lines.
struct TLineWork {
    std::vector<double> a, c, f, sub, diag, sup, d, add0, add1, gBefore;
    std::vector<double> load, implicitLoad, slope; // [end·B + q], end 0 low, 1 high
    std::vector<std::int64_t> node;                // [q]: node number of the line's first node
    // Sizes for N nodes per line and B lines; never shrinks, so that the
    // sweeps of the three axes take turns without allocating.
    void Size(int N, int B)
    {
        const size_t rows = size_t(N + 2) * size_t(B);
        for (auto* v : {&a, &c, &f, &sub, &diag, &sup, &d, &add0, &add1})
            if (v->size() < rows)
                v->resize(rows);
        for (auto* v : {&load, &implicitLoad, &slope})
            if (v->size() < 2 * size_t(B))
                v->resize(2 * size_t(B));
        if (node.size() < size_t(B)) {
            gBefore.resize(size_t(B));
            node.resize(size_t(B));
        }
    }
};

// One grid line of a sweep's axis: its first node and that node's indices.
struct TSweepLine {
    std::int64_t first = 0;
    std::array<int, 3> idx{};
    bool onFace = false; // the line lies in a face of another axis
};

// The lines of one axis, in batches solved side by side: batch b holds the
// lines start[b]..start[b + 1] - 1. A batch has as many lines as keep its
// rows within the cache (every line has its own column), there are enough
// batches for every thread, and where the lines' first nodes follow each
// other in runs long enough (along X the whole plane, along Y a line of Z
// nodes) a batch stays within a run, so that its nodes of one row follow
// each other too.
struct TSweepLines {
    std::vector<TSweepLine> lines;
    std::vector<size_t> start;
    int largest = 1; // lines of the largest batch
    int Batches() const { return int(start.size()) - 1; }
    // Cuts the lines (of N nodes each) into batches for `threads` threads.
    void Cut(int N, int threads);
};

class TSweeps3D {
public:
    void Prepare(const TRun3D& run);
    // Faces at the start and the end of the step in progress, dt/(ρc) of
    // every node and the conductances towards its next neighbours; with ly
    // and lz, also L along Y and Z of the start field, with the face loads at
    // the start of the step (the explicit half of a sweep over the whole step).
    void Update(TRun3D& run, double* ly = nullptr, double* lz = nullptr);
    // False when a temperature checked lies outside the step's bounds.
    bool Sweep(const TRun3D& run, TSweep3D s);
    // The face conditions at the end of the step in progress.
    const TFaceBoundaries3D& EndFaces() const { return end_; }

private:
    // Solves the lines from..from + count - 1; false when a temperature checked
    // lies outside the step's bounds.
    bool Batch(const TRun3D& run, const TSweep3D& s, size_t from, size_t count, TLineWork& w) const;
    void PlaneOperators(const TRun3D& run, int I, double* ly, double* lz) const;
    void Couplings(const TRun3D& run, const TSweep3D& s, size_t Bs, TLineWork& w) const;
    void Ends(const TRun3D& run, const TSweep3D& s, size_t from, size_t Bs, TLineWork& w) const;
    void Fixed(const TRun3D& run, const TSweep3D& s, size_t from, size_t Bs, TLineWork& w) const;

    TFaceBoundaries3D end_; // the face conditions at the end of the step
    bool anyPrescribed_ = false;
    std::array<std::vector<double>, 3> invWidth_; // [axis][index]
    std::array<TSweepLines, 3> lines_;            // [axis]
    std::array<std::vector<double>, 3> g_;   // [axis][n]: conductance towards the next node, 0 at the last
    std::vector<TLineWork> work_;            // per block
    std::vector<TPlaneProperties3D> planes_; // per block
    std::vector<double> iwy_, iwz_, zeros_;  // [m] of a plane: 1 / cell width along Y and Z; NZ zeros
};
