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

#include "solver3d/ParallelFor3D.h"
#include "solver3d/Run3D.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace {

// Conductances of one X plane: towards the next plane (X), and within the
// plane towards the next Y line and the next Z node; index (J-1)·NZ + K-1.
struct TPlaneConductances {
    std::vector<double> x, y, z;
};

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
    // The largest c of the nodes of one block and the first node that has it.
    struct TLimit {
        double c = 0;
        std::int64_t node = 0;
        void Take(double value, std::int64_t n)
        {
            if (value > c) {
                c = value;
                node = n;
            }
        }
    };

    // Planes lo..hi, with the conductances of plane lo - 1 computed again;
    // `slot` names the thread's work arrays.
    void Planes(const TRun3D& run, int lo, int hi, int slot);
    void Conductances(const TRun3D& run, int I, TPlaneConductances& g) const;
    // The new temperature of a node on a face; `c` gets the node's c.
    double BoundaryNode(const TRun3D& run, int I, int J, int K, const TPlaneConductances& before,
                        const TPlaneConductances& here, double& c) const;

    std::vector<double> next_;                            // temperatures at the end of the step
    std::array<std::vector<double>, 3> invWidth_;         // [axis][index]
    std::vector<std::array<TPlaneConductances, 2>> work_; // per thread: two planes in turn
    std::vector<TLimit> limits_;                          // per block, at its first plane
    double stableStep_ = std::numeric_limits<double>::infinity();
    std::int64_t limitingNode_ = 0;
};

void TExplicitScheme3D::Prepare(TRun3D& run)
{
    next_.assign(size_t(run.Grid.NodeCount) + 2, 0.0);
    for (int a = 0; a < 3; ++a) {
        const TAxis3D& axis = run.Grid.Axis[size_t(a)];
        invWidth_[size_t(a)].assign(size_t(axis.Count) + 1, 0.0);
        for (int i = 1; i <= axis.Count; ++i)
            invWidth_[size_t(a)][size_t(i)] = 1 / axis.Width[size_t(i)];
    }
}

void TExplicitScheme3D::Conductances(const TRun3D& run, int I, TPlaneConductances& g) const
{
    const TSolverGrid3D& grid = run.Grid;
    const int NY = grid.NY, NZ = grid.NZ;
    const size_t plane = size_t(NY) * size_t(NZ);
    g.x.resize(plane);
    g.y.resize(plane);
    g.z.resize(plane);
    const double* lambda = run.Conductivity.data() + grid.Node(I, 1, 1);
    const std::int64_t sx = grid.Stride[0];
    const double* hz = grid.Axis[2].HPlus.data() + 1;
    if (I < grid.NX) {
        const double h = grid.Axis[0].HPlus[size_t(I)];
        for (size_t m = 0; m < plane; ++m)
            g.x[m] = PairConductance3D(lambda[m], lambda[m + size_t(sx)], h);
    }
    for (int J = 1; J < NY; ++J) {
        const double h = grid.Axis[1].HPlus[size_t(J)];
        const size_t base = size_t(J - 1) * size_t(NZ);
        for (size_t k = 0; k < size_t(NZ); ++k)
            g.y[base + k] = PairConductance3D(lambda[base + k], lambda[base + k + size_t(NZ)], h);
    }
    for (int J = 1; J <= NY; ++J) {
        const size_t base = size_t(J - 1) * size_t(NZ);
        for (size_t k = 0; k + 1 < size_t(NZ); ++k)
            g.z[base + k] = PairConductance3D(lambda[base + k], lambda[base + k + 1], hz[k]);
    }
}

double TExplicitScheme3D::BoundaryNode(const TRun3D& run, int I, int J, int K,
                                       const TPlaneConductances& before, const TPlaneConductances& here,
                                       double& c) const
{
    c = 0;
    if (double value = 0; PrescribedTemperature3D(run, I, J, K, value))
        return value;
    const TSolverGrid3D& grid = run.Grid;
    const double* T = run.Temperature.data();
    const std::int64_t n = grid.Node(I, J, K);
    const size_t m = size_t(J - 1) * size_t(grid.NZ) + size_t(K - 1);
    const double t = T[n];
    const int idx[3] = {I, J, K};
    // Conductance towards the lower and the upper neighbour along each axis.
    const double* lower[3] = {before.x.data(), here.y.data(), here.z.data()};
    const double* upper[3] = {here.x.data(), here.y.data(), here.z.data()};
    const size_t lowerAt[3] = {m, m - size_t(grid.NZ), m - 1};
    double sum = 0, weight = 0;
    for (int a = 0; a < 3; ++a) {
        const std::int64_t s = grid.Stride[size_t(a)];
        const int i = idx[a];
        double f = 0, g = 0;
        if (i > 1) {
            f += lower[a][lowerAt[a]] * (T[n - s] - t);
            g += lower[a][lowerAt[a]];
        } else if (const auto& face = run.Faces.Condition(FaceOf3D(a, false), I, J, K);
                   face.Kind == TBoundaryKind3D::Convective) {
            f += SurfaceInflow3D(face, t);
            g += SurfaceTransfer3D(face, t);
        }
        if (i < grid.Axis[size_t(a)].Count) {
            f += upper[a][m] * (T[n + s] - t);
            g += upper[a][m];
        } else if (const auto& face = run.Faces.Condition(FaceOf3D(a, true), I, J, K);
                   face.Kind == TBoundaryKind3D::Convective) {
            f += SurfaceInflow3D(face, t);
            g += SurfaceTransfer3D(face, t);
        }
        sum += f * invWidth_[size_t(a)][size_t(i)];
        weight += g * invWidth_[size_t(a)][size_t(i)];
    }
    c = run.StepOverCapacity(n) * weight;
    return t + run.StepOverCapacity(n) * sum;
}

void TExplicitScheme3D::Planes(const TRun3D& run, int lo, int hi, int slot)
{
    const TSolverGrid3D& grid = run.Grid;
    const int NY = grid.NY, NZ = grid.NZ;
    const std::int64_t sx = grid.Stride[0];
    const double* sod = run.StepOverDensity.data();
    const double* heat = run.SpecificHeat.data();
    const double* wz = invWidth_[2].data();
    double* out = next_.data();
    auto& work = work_[size_t(slot)];
    TLimit& limit = limits_[size_t(lo)];
    double c = 0;
    int before = 0;
    if (lo > 1)
        Conductances(run, lo - 1, work[0]);
    for (int I = lo; I <= hi; ++I) {
        const TPlaneConductances& gb = work[size_t(before)];
        TPlaneConductances& g = work[size_t(1 - before)];
        Conductances(run, I, g);
        const bool innerI = I > 1 && I < grid.NX;
        const double* T = run.Temperature.data();
        for (int J = 1; J <= NY; ++J) {
            const std::int64_t base = grid.Node(I, J, 0);
            if (!innerI || J == 1 || J == NY) {
                for (int K = 1; K <= NZ; ++K) {
                    out[base + K] = BoundaryNode(run, I, J, K, gb, g, c);
                    limit.Take(c, base + K);
                }
                continue;
            }
            const double wx = invWidth_[0][size_t(I)], wy = invWidth_[1][size_t(J)];
            const size_t mb = size_t(J - 1) * size_t(NZ) - 1; // m of node K is mb + K
            const double* gxb = gb.x.data() + mb;
            const double* gx = g.x.data() + mb;
            const double* gyb = g.y.data() + mb - size_t(NZ);
            const double* gy = g.y.data() + mb;
            const double* gz = g.z.data() + mb;
            const double* t0 = T + base;
            // The conductances of inner node K per width, and so per heat capacity of its cell.
            const auto innerWeight = [&](int K) {
                return (gxb[K] + gx[K]) * wx + (gyb[K] + gy[K]) * wy + (gz[K - 1] + gz[K]) * wz[K];
            };
            out[base + 1] = BoundaryNode(run, I, J, 1, gb, g, c);
            limit.Take(c, base + 1);
            double line = 0; // the largest c of the inner nodes of the line
            for (int K = 2; K < NZ; ++K) {
                const double t = t0[K];
                const double fx = (gxb[K] * (t0[K - sx] - t) + gx[K] * (t0[K + sx] - t)) * wx;
                const double fy = (gyb[K] * (t0[K - NZ] - t) + gy[K] * (t0[K + NZ] - t)) * wy;
                const double fz = (gz[K - 1] * (t0[K - 1] - t) + gz[K] * (t0[K + 1] - t)) * wz[K];
                out[base + K] = t + sod[base + K] * (fx + fy + fz) / heat[base + K];
                line = std::max(line, sod[base + K] * innerWeight(K) / heat[base + K]);
            }
            if (line > limit.c) // which node: seldom asked, so not in the loop above
                for (int K = 2; K < NZ; ++K)
                    limit.Take(sod[base + K] * innerWeight(K) / heat[base + K], base + K);
            out[base + NZ] = BoundaryNode(run, I, J, NZ, gb, g, c);
            limit.Take(c, base + NZ);
        }
        before = 1 - before;
    }
}

void TExplicitScheme3D::Step(TRun3D& run)
{
    run.Faces.Update(run.Time, run.TimeStep);
    if (work_.size() < size_t(BlockCount3D()))
        work_.resize(size_t(BlockCount3D()));
    limits_.assign(size_t(run.Grid.NX) + 1, TLimit{});
    ParallelForBlocks3D(1, run.Grid.NX, [&](int lo, int hi, int slot) { Planes(run, lo, hi, slot); });
    run.Temperature.swap(next_); // every node was written
    // The blocks in the order of their nodes, so that the node named is the
    // first with the largest c, whatever the threads.
    TLimit worst;
    for (const TLimit& l : limits_)
        worst.Take(l.c, l.node);
    limitingNode_ = worst.node;
    stableStep_ = worst.c > 0 ? run.TimeStep / worst.c : std::numeric_limits<double>::infinity();
}

} // namespace

std::unique_ptr<IScheme3D> MakeExplicitScheme3D()
{
    return std::make_unique<TExplicitScheme3D>();
}
