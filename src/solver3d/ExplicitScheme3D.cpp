// Method 5: the explicit scheme. Every node's cell balances the conduction
// through its six sides (conductances of the two nodes' λ in series over
// their spacing) and the loads of the faces it lies on; a prescribed face
// sets the node's temperature (on an edge or a corner between prescribed
// faces the mean of theirs).
//
// The new temperature of a node is (1 − c)·T plus non-negative multiples of
// its neighbours' and its gases' temperatures, where c = dt/(ρc)·Σ (the
// conductances and the surface transfer of its cell per width). The step is
// stable, and keeps every temperature between the lowest and the highest it
// started from, while c ≤ 1 at every node: the scheme's stability rule, which
// each step reports as the largest time step it allowed.
//
// A plane of constant X is one run of node numbers. Every node of it takes
// the same arithmetic: along each axis the conductance to a missing neighbour
// is 0 (so a mirror face adds nothing), and a node on a face with heat
// transfer adds the face's inflow to that axis's flow. The new temperatures
// are checked against the step's bounds as they are written.

#include "solver3d/ParallelFor3D.h"
#include "solver3d/PlaneProperties3D.h"
#include "solver3d/Run3D.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace {

// Work of one thread over a plane of P = NY·NZ nodes, index m = (J-1)·NZ + K-1.
struct TExplicitWork {
    std::array<std::vector<double>, 2> x; // towards the next plane, of two planes in turn
    std::vector<double> yPad, zPad;       // towards the next Y line and Z node, after NZ and 1 zeros
    std::vector<double> zero;             // towards a missing plane
    // Inflow of the face along each axis and its transfer coefficient (per area).
    std::array<std::vector<double>, 3> inflow, transfer;
    std::vector<double> c;      // dt/(ρc) · Σ conductances and transfer per width
    std::vector<double> wy, wz; // 1 / cell width along Y and Z of node m
    TPlaneProperties3D properties;
    void Size(const TSolverGrid3D& g)
    {
        const size_t NZ = size_t(g.NZ), P = size_t(g.NY) * NZ;
        for (auto& v : x)
            v.assign(P, 0.0);
        yPad.assign(NZ + P, 0.0);
        zPad.assign(1 + P, 0.0);
        zero.assign(P, 0.0);
        for (auto& v : inflow)
            v.assign(P, 0.0);
        for (auto& v : transfer)
            v.assign(P, 0.0);
        c.assign(P, 0.0);
        properties.Size(g);
        wy.resize(P);
        wz.resize(P);
        for (size_t m = 0; m < P; ++m) {
            wy[m] = 1 / g.Axis[1].Width[m / NZ + 1];
            wz[m] = 1 / g.Axis[2].Width[m % NZ + 1];
        }
    }
};

// One stretch of a plane: where the neighbours' temperatures and
// conductances lie (a missing neighbour: the node itself with conductance 0).
struct TExplicitStretch {
    const double* t;         // the nodes
    const double *tx0, *tx1; // their neighbours along X, below and above
    const double *ty0, *ty1; // along Y; along Z they are t - 1 and t + 1
    const double *gx0, *gx1, *gy0, *gy1, *gz0, *gz1;
    const double *qx, *qy, *qz; // face inflow along each axis (when its flag is set)
    const double *ax, *ay, *az; // its transfer coefficient
    const double *wy, *wz;      // 1 / cell width
    double wx;
    const double* rate; // dt / (ρc)
};

// New temperatures and c of `count` nodes; QX, QY, QZ: a face inflow along
// that axis. (The outputs are parameters: so the compiler knows that they
// overlap no input, and the loop vectorises.)
template <bool QX, bool QY, bool QZ>
void ExplicitNodes(const TExplicitStretch& s, double* __restrict out, double* __restrict c, size_t count)
{
    const double *t0 = s.t, *tx0 = s.tx0, *tx1 = s.tx1, *ty0 = s.ty0, *ty1 = s.ty1, *tz0 = s.t - 1,
                 *tz1 = s.t + 1;
    const double *gx0 = s.gx0, *gx1 = s.gx1, *gy0 = s.gy0, *gy1 = s.gy1, *gz0 = s.gz0, *gz1 = s.gz1;
    const double *qx = s.qx, *qy = s.qy, *qz = s.qz, *ax = s.ax, *ay = s.ay, *az = s.az;
    const double *wy = s.wy, *wz = s.wz, *rate = s.rate;
    const double wx = s.wx;
    for (size_t m = 0; m < count; ++m) {
        const double t = t0[m];
        double fx = gx0[m] * (tx0[m] - t) + gx1[m] * (tx1[m] - t);
        double fy = gy0[m] * (ty0[m] - t) + gy1[m] * (ty1[m] - t);
        double fz = gz0[m] * (tz0[m] - t) + gz1[m] * (tz1[m] - t);
        double gx = gx0[m] + gx1[m], gy = gy0[m] + gy1[m], gz = gz0[m] + gz1[m];
        if constexpr (QX) {
            fx += qx[m];
            gx += ax[m];
        }
        if constexpr (QY) {
            fy += qy[m];
            gy += ay[m];
        }
        if constexpr (QZ) {
            fz += qz[m];
            gz += az[m];
        }
        const double sum = fx * wx + fy * wy[m] + fz * wz[m];
        const double weight = gx * wx + gy * wy[m] + gz * wz[m];
        out[m] = t + rate[m] * sum;
        c[m] = rate[m] * weight;
    }
}

using TExplicitNodesFn = void (*)(const TExplicitStretch&, double*, double*, size_t);
constexpr TExplicitNodesFn ExplicitNodesFns[8] = {
    ExplicitNodes<false, false, false>, ExplicitNodes<true, false, false>, ExplicitNodes<false, true, false>,
    ExplicitNodes<true, true, false>,   ExplicitNodes<false, false, true>, ExplicitNodes<true, false, true>,
    ExplicitNodes<false, true, true>,   ExplicitNodes<true, true, true>};

class TExplicitScheme3D final : public IScheme3D {
public:
    void Prepare(TRun3D& run) override;
    void Step(TRun3D& run) override;
    double StableTimeStep(std::int64_t& node) const override
    {
        node = limitingNode_;
        return stableStep_;
    }

private:
    // What a block of planes found: the largest c, the first node that has
    // it, and whether every new temperature lay within the step's bounds.
    struct TBlockResult {
        double c = 0;
        std::int64_t node = 0;
        bool inside = true;
        void Take(double value, std::int64_t n)
        {
            if (value > c) {
                c = value;
                node = n;
            }
        }
    };
    // A node on a prescribed face.
    struct TPrescribedNode {
        int I, J, K;
    };

    // Planes lo..hi, with the conductances of plane lo - 1 computed again;
    // `slot` names the thread's work arrays.
    void Planes(TRun3D& run, int lo, int hi, int slot);
    // The inflow and transfer of the faces of plane I at the start-of-step temperatures.
    void FaceLoads(const TRun3D& run, int I, TExplicitWork& w) const;
    void Plane(const TRun3D& run, int I, TExplicitWork& w, const std::vector<double>& gxBefore,
               const std::vector<double>& gx);
    void Finish(const TRun3D& run, int I, TExplicitWork& w, TBlockResult& result);

    std::vector<double> next_;                    // temperatures at the end of the step
    std::array<std::vector<double>, 3> invWidth_; // [axis][index]
    std::array<bool, FaceCount3D> convective_{};  // the face has nodes with heat transfer
    std::vector<TPrescribedNode> prescribed_;     // in node order
    std::vector<size_t> prescribedStart_;         // [I]: the first of plane I in prescribed_
    std::vector<TExplicitWork> work_;             // per thread
    std::vector<TBlockResult> results_;           // per block, at its first plane
    double stableStep_ = std::numeric_limits<double>::infinity();
    std::int64_t limitingNode_ = 0;
};

void TExplicitScheme3D::Prepare(TRun3D& run)
{
    const TSolverGrid3D& g = run.Grid;
    next_.assign(size_t(g.NodeCount) + 2, 0.0);
    for (int a = 0; a < 3; ++a) {
        const TAxis3D& axis = g.Axis[size_t(a)];
        invWidth_[size_t(a)].assign(size_t(axis.Count) + 1, 0.0);
        for (int i = 1; i <= axis.Count; ++i)
            invWidth_[size_t(a)][size_t(i)] = 1 / axis.Width[size_t(i)];
    }
    for (int face = 0; face < FaceCount3D; ++face)
        convective_[size_t(face)] = run.Faces.HasConvective(face);
    prescribed_.clear();
    prescribedStart_.assign(size_t(g.NX) + 2, 0);
    for (int I = 1; I <= g.NX; ++I) {
        prescribedStart_[size_t(I)] = prescribed_.size();
        for (int J = 1; J <= g.NY; ++J) {
            const bool rim = I == 1 || I == g.NX || J == 1 || J == g.NY;
            for (int K = 1; K <= g.NZ; K += rim ? 1 : std::max(1, g.NZ - 1))
                if (double value = 0; PrescribedTemperature3D(run, I, J, K, value))
                    prescribed_.push_back({I, J, K});
        }
    }
    prescribedStart_[size_t(g.NX) + 1] = prescribed_.size();
    work_.clear();
}

void TExplicitScheme3D::FaceLoads(const TRun3D& run, int I, TExplicitWork& w) const
{
    const TSolverGrid3D& g = run.Grid;
    const int NY = g.NY, NZ = g.NZ;
    const double* T = run.Temperature.data() + g.Node(I, 1, 1);
    const auto load = [&](int face, int J, int K, int axis) {
        const size_t m = size_t(J - 1) * size_t(NZ) + size_t(K - 1);
        const TFaceCondition3D& f = run.Faces.Condition(face, I, J, K);
        const bool on = f.Kind == TBoundaryKind3D::Convective;
        w.inflow[size_t(axis)][m] = on ? SurfaceInflow3D(f, T[m]) : 0.0;
        w.transfer[size_t(axis)][m] = on ? SurfaceTransfer3D(f, T[m]) : 0.0;
    };
    const int xFace = I == 1 ? FaceOf3D(0, false) : I == g.NX ? FaceOf3D(0, true) : -1;
    if (xFace >= 0 && convective_[size_t(xFace)])
        for (int J = 1; J <= NY; ++J)
            for (int K = 1; K <= NZ; ++K)
                load(xFace, J, K, 0);
    for (const bool high : {false, true}) {
        if (const int face = FaceOf3D(1, high); convective_[size_t(face)])
            for (int K = 1; K <= NZ; ++K)
                load(face, high ? NY : 1, K, 1);
        if (const int face = FaceOf3D(2, high); convective_[size_t(face)])
            for (int J = 1; J <= NY; ++J)
                load(face, J, high ? NZ : 1, 2);
    }
}

// New temperatures and c of plane I, in three stretches: the line J = 1, the
// lines inside, the line J = NY.
void TExplicitScheme3D::Plane(const TRun3D& run, int I, TExplicitWork& w, const std::vector<double>& gxBefore,
                              const std::vector<double>& gx)
{
    const TSolverGrid3D& g = run.Grid;
    const size_t NZ = size_t(g.NZ), P = size_t(g.NY) * NZ;
    const std::int64_t base = g.Node(I, 1, 1);
    const double* T = run.Temperature.data() + base;
    const std::int64_t sx = g.Stride[0];
    TExplicitStretch s{};
    s.t = T;
    s.tx0 = I > 1 ? T - sx : T;
    s.tx1 = I < g.NX ? T + sx : T;
    s.ty0 = T - NZ;
    s.ty1 = T + NZ;
    s.gx0 = gxBefore.data();
    s.gx1 = gx.data();
    s.gy1 = w.yPad.data() + NZ;
    s.gy0 = w.yPad.data();
    s.gz1 = w.zPad.data() + 1;
    s.gz0 = w.zPad.data();
    s.qx = w.inflow[0].data();
    s.qy = w.inflow[1].data();
    s.qz = w.inflow[2].data();
    s.ax = w.transfer[0].data();
    s.ay = w.transfer[1].data();
    s.az = w.transfer[2].data();
    s.wx = invWidth_[0][size_t(I)];
    s.wy = w.wy.data();
    s.wz = w.wz.data();
    s.rate = w.properties.Rate(I);
    double* out = next_.data() + base;
    double* c = w.c.data();
    const bool qx = (I == 1 && convective_[size_t(FaceOf3D(0, false))]) ||
                    (I == g.NX && convective_[size_t(FaceOf3D(0, true))]);
    const bool qz = convective_[size_t(FaceOf3D(2, false))] || convective_[size_t(FaceOf3D(2, true))];
    const auto kind = [&](bool qy) { return size_t(qx) | size_t(qy) << 1 | size_t(qz) << 2; };
    const auto from = [](TExplicitStretch t, size_t m) {
        for (const double** p :
             {&t.t,   &t.tx0, &t.tx1, &t.ty0, &t.ty1, &t.gx0, &t.gx1, &t.gy0, &t.gy1, &t.gz0,
              &t.gz1, &t.qx,  &t.qy,  &t.qz,  &t.ax,  &t.ay,  &t.az,  &t.wy,  &t.wz,  &t.rate})
            *p += m;
        return t;
    };
    // J = 1: no neighbour below along Y.
    TExplicitStretch first = s;
    first.ty0 = T;
    ExplicitNodesFns[kind(convective_[size_t(FaceOf3D(1, false))])](first, out, c, NZ);
    ExplicitNodesFns[kind(false)](from(s, NZ), out + NZ, c + NZ, P - 2 * NZ);
    // J = NY: none above.
    TExplicitStretch last = from(s, P - NZ);
    last.ty1 = last.t;
    ExplicitNodesFns[kind(convective_[size_t(FaceOf3D(1, true))])](last, out + (P - NZ), c + (P - NZ), NZ);
}

// Prescribed nodes of plane I, then the largest c and the bounds.
void TExplicitScheme3D::Finish(const TRun3D& run, int I, TExplicitWork& w, TBlockResult& result)
{
    const TSolverGrid3D& g = run.Grid;
    const std::int64_t base = g.Node(I, 1, 1);
    const size_t P = size_t(g.Stride[0]);
    double* out = next_.data() + base;
    double* c = w.c.data();
    for (size_t p = prescribedStart_[size_t(I)]; p < prescribedStart_[size_t(I) + 1]; ++p) {
        const TPrescribedNode& node = prescribed_[p];
        const size_t m = size_t(g.Node(node.I, node.J, node.K) - base);
        PrescribedTemperature3D(run, node.I, node.J, node.K, out[m]);
        c[m] = 0;
    }
    double largest = 0;
    std::int64_t good = 0;
    const double low = run.CheckLow, high = run.CheckHigh;
    for (size_t m = 0; m < P; ++m) {
        largest = std::max(largest, c[m]);
        good += std::int64_t(out[m] >= low) & std::int64_t(out[m] <= high);
    }
    result.inside = result.inside && good == std::int64_t(P);
    if (largest > result.c) // which node: seldom asked, so not in the loop above
        for (size_t m = 0; m < P; ++m)
            result.Take(c[m], base + std::int64_t(m));
}

void TExplicitScheme3D::Planes(TRun3D& run, int lo, int hi, int slot)
{
    const TSolverGrid3D& g = run.Grid;
    TExplicitWork& w = work_[size_t(slot)];
    const size_t NZ = size_t(g.NZ), P = size_t(g.NY) * NZ;
    if (w.c.size() != P)
        w.Size(g);
    TBlockResult& result = results_[size_t(lo)];
    // The properties of plane I, a plane ahead of the update; those of the
    // planes next to the block again, for the conductances towards them.
    const auto properties = [&](int I) { w.properties.Evaluate(run, I, I >= lo && I <= hi); };
    int before = 0;
    if (lo > 1)
        properties(lo - 1);
    properties(lo);
    if (lo > 1)
        w.properties.TowardsNextPlane(g, lo - 1, w.x[0].data());
    for (int I = lo; I <= hi; ++I) {
        if (I < g.NX)
            properties(I + 1);
        const std::vector<double>& gxBefore = I > 1 ? w.x[size_t(before)] : w.zero;
        std::vector<double>& gx = w.x[size_t(1 - before)];
        w.properties.TowardsNextPlane(g, I, gx.data());
        w.properties.WithinPlane(I, w.yPad.data() + NZ, w.zPad.data() + 1);
        FaceLoads(run, I, w);
        Plane(run, I, w, gxBefore, gx);
        Finish(run, I, w, result);
        before = 1 - before;
    }
}

void TExplicitScheme3D::Step(TRun3D& run)
{
    run.Faces.Update(run.Time, run.TimeStep);
    if (work_.size() < size_t(BlockCount3D()))
        work_.resize(size_t(BlockCount3D()));
    results_.assign(size_t(run.Grid.NX) + 1, TBlockResult{});
    ParallelForBlocks3D(1, run.Grid.NX, [&](int lo, int hi, int slot) { Planes(run, lo, hi, slot); });
    run.Temperature.swap(next_); // every node was written
    // The blocks in the order of their nodes, so that the node named is the
    // first with the largest c, whatever the threads.
    TBlockResult worst;
    for (const TBlockResult& r : results_) {
        worst.Take(r.c, r.node);
        worst.inside = worst.inside && r.inside;
    }
    limitingNode_ = worst.node;
    stableStep_ = worst.c > 0 ? run.TimeStep / worst.c : std::numeric_limits<double>::infinity();
    run.CheckedInside = worst.inside;
}

} // namespace

std::unique_ptr<IScheme3D> MakeExplicitScheme3D()
{
    return std::make_unique<TExplicitScheme3D>();
}
