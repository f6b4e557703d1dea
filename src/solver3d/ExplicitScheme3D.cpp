// Method 5: the explicit scheme. Every node's cell balances the conduction
// through its six sides (conductances of the two nodes' λ in series over
// their spacing) and the loads of the faces it lies on; a prescribed face
// sets the node's temperature.

#include "solver3d/ParallelFor3D.h"
#include "solver3d/Run3D.h"

namespace {

class TExplicitScheme3D final : public IScheme3D {
public:
    void Prepare(TRun3D& run) override;
    void Step(TRun3D& run) override;

private:
    void Conductances(const TRun3D& run, int I);
    void Plane(const TRun3D& run, int I);
    double BoundaryNode(const TRun3D& run, int I, int J, int K) const;

    std::vector<double> next_;               // temperatures at the end of the step
    std::array<std::vector<double>, 3> g_;   // [axis][n]: conductance between n and its next node along the axis
    std::array<std::vector<double>, 3> invWidth_; // [axis][index]
};

void TExplicitScheme3D::Prepare(TRun3D& run)
{
    const size_t size = size_t(run.Grid.NodeCount) + 2;
    next_.assign(size, 0.0);
    for (int a = 0; a < 3; ++a) {
        g_[size_t(a)].assign(size, 0.0);
        const TAxis3D& axis = run.Grid.Axis[size_t(a)];
        invWidth_[size_t(a)].assign(size_t(axis.Count) + 1, 0.0);
        for (int i = 1; i <= axis.Count; ++i)
            invWidth_[size_t(a)][size_t(i)] = 1 / axis.Width[size_t(i)];
    }
}

void TExplicitScheme3D::Conductances(const TRun3D& run, int I)
{
    const TSolverGrid3D& grid = run.Grid;
    const double* lambda = run.Conductivity.data();
    const std::int64_t sx = grid.Stride[0], sy = grid.Stride[1];
    const int NY = grid.NY, NZ = grid.NZ;
    double* gx = g_[0].data();
    double* gy = g_[1].data();
    double* gz = g_[2].data();
    const double* hz = grid.Axis[2].HPlus.data();
    for (int J = 1; J <= NY; ++J) {
        const std::int64_t base = grid.Node(I, J, 0);
        if (I < grid.NX) {
            const double h = grid.Axis[0].HPlus[size_t(I)];
            for (int K = 1; K <= NZ; ++K)
                gx[base + K] = PairConductance3D(lambda[base + K], lambda[base + K + sx], h);
        }
        if (J < NY) {
            const double h = grid.Axis[1].HPlus[size_t(J)];
            for (int K = 1; K <= NZ; ++K)
                gy[base + K] = PairConductance3D(lambda[base + K], lambda[base + K + sy], h);
        }
        for (int K = 1; K < NZ; ++K)
            gz[base + K] = PairConductance3D(lambda[base + K], lambda[base + K + 1], hz[K]);
    }
}

double TExplicitScheme3D::BoundaryNode(const TRun3D& run, int I, int J, int K) const
{
    if (const TFaceCondition3D* p = PrescribedCondition3D(run, I, J, K))
        return p->GasTemperature;
    const TSolverGrid3D& grid = run.Grid;
    const double* T = run.Temperature.data();
    const std::int64_t n = grid.Node(I, J, K);
    const double t = T[n];
    const int idx[3] = {I, J, K};
    double sum = 0;
    for (int a = 0; a < 3; ++a) {
        const std::int64_t s = grid.Stride[size_t(a)];
        const int i = idx[a];
        const int count = grid.Axis[size_t(a)].Count;
        double f = 0;
        if (i > 1)
            f += g_[size_t(a)][size_t(n - s)] * (T[n - s] - t);
        else if (const auto& c = run.Faces.Condition(FaceOf3D(a, false), I, J, K); c.Kind == TBoundaryKind3D::Convective)
            f += SurfaceInflow3D(c, t);
        if (i < count)
            f += g_[size_t(a)][size_t(n)] * (T[n + s] - t);
        else if (const auto& c = run.Faces.Condition(FaceOf3D(a, true), I, J, K); c.Kind == TBoundaryKind3D::Convective)
            f += SurfaceInflow3D(c, t);
        sum += f * invWidth_[size_t(a)][size_t(i)];
    }
    return t + run.StepOverCapacity[size_t(n)] * sum;
}

void TExplicitScheme3D::Plane(const TRun3D& run, int I)
{
    const TSolverGrid3D& grid = run.Grid;
    const int NY = grid.NY, NZ = grid.NZ;
    const std::int64_t sx = grid.Stride[0], sy = grid.Stride[1];
    const double* T = run.Temperature.data();
    const double* soc = run.StepOverCapacity.data();
    const double* gx = g_[0].data();
    const double* gy = g_[1].data();
    const double* gz = g_[2].data();
    const double* wz = invWidth_[2].data();
    double* out = next_.data();
    const bool innerI = I > 1 && I < grid.NX;
    for (int J = 1; J <= NY; ++J) {
        const std::int64_t base = grid.Node(I, J, 0);
        if (!innerI || J == 1 || J == NY) {
            for (int K = 1; K <= NZ; ++K)
                out[base + K] = BoundaryNode(run, I, J, K);
            continue;
        }
        const double wx = invWidth_[0][size_t(I)], wy = invWidth_[1][size_t(J)];
        out[base + 1] = BoundaryNode(run, I, J, 1);
        for (int K = 2; K < NZ; ++K) {
            const std::int64_t n = base + K;
            const double t = T[n];
            const double fx = (gx[n - sx] * (T[n - sx] - t) + gx[n] * (T[n + sx] - t)) * wx;
            const double fy = (gy[n - sy] * (T[n - sy] - t) + gy[n] * (T[n + sy] - t)) * wy;
            const double fz = (gz[n - 1] * (T[n - 1] - t) + gz[n] * (T[n + 1] - t)) * wz[K];
            out[n] = t + soc[n] * (fx + fy + fz);
        }
        out[base + NZ] = BoundaryNode(run, I, J, NZ);
    }
}

void TExplicitScheme3D::Step(TRun3D& run)
{
    run.Faces.Update(run.Time, run.TimeStep);
    const int NX = run.Grid.NX;
    ParallelFor3D(1, NX, [&](int I) { Conductances(run, I); });
    ParallelFor3D(1, NX, [&](int I) { Plane(run, I); });
    std::copy(next_.begin() + 1, next_.begin() + 1 + run.Grid.NodeCount, run.Temperature.begin() + 1);
}

} // namespace

std::unique_ptr<IScheme3D> MakeExplicitScheme3D()
{
    return std::make_unique<TExplicitScheme3D>();
}
