// Methods 1 and 2: implicit sweeps that solve whole grid lines of one axis.
//
// Along an axis the conduction of node i is, per unit of time step over heat
// capacity, L(F)_i = a_i·(F[i-1] − F[i]) + c_i·(F[i+1] − F[i]) + face inflow,
// with a = dt·G-/(ρc·width), c = dt·G+/(ρc·width) (the conservative cell
// balance of the explicit scheme). The implicit half of L takes the gas at
// the end of the step and the radiation linearised about the explicit field.
//
// Method 2 (locally one-dimensional): X, Y and Z Crank-Nicolson sweeps, each
// over the whole step: S − F = ½·L(F) + ½·L(S), F the field before the sweep.
// Method 1 (three passes): S1 − T = ½Lx(T + S1) + Ly(T) + Lz(T), then
// S2 − S1 = ½(Ly(S2) − Ly(T)), then T' − S2 = ½(Lz(T') − Lz(T)).
// A node on a prescribed face takes the face's value in every sweep.

#include "solver3d/ParallelFor3D.h"
#include "solver3d/Run3D.h"
#include "solver3d/Tridiagonal3D.h"

namespace {

// One sweep along Axis: for every node the row
//   S − ½L_implicit(S) = Base + Σ weight·Add + ExplicitWeight·L(Field) + ½(load terms),
// or, without Solve, Out = L(Field).
struct TSweep3D {
    int Axis = 0;
    const double* Field = nullptr; // the explicit operator and the radiation slope are taken at it
    const double* Base = nullptr;
    const double* Add[2] = {nullptr, nullptr};
    double AddWeight[2] = {0, 0};
    double ExplicitWeight = 0.5;
    bool Solve = true;
    double* Out = nullptr; // may be Field or Base: a line reads only its own nodes before writing
};

struct TLineWork {
    std::vector<double> a, c, f, load, slope;
    TAMat A;
    TPlaatsGrootheid d;
};

class TSweeps3D {
public:
    void Prepare(const TRun3D& run);
    // Faces at the start and the end of the step in progress.
    void Update(TRun3D& run);
    void Sweep(const TRun3D& run, const TSweep3D& s);

private:
    void Line(const TRun3D& run, const TSweep3D& s, int P, int Q, TLineWork& w) const;
    void FaceTerms(const TRun3D& run, int axis, bool high, const int idx[3], std::int64_t n, double f,
                   double& explicitLoad, double& implicitLoad, double& slope) const;

    TFaceBoundaries3D end_; // the face conditions at the end of the step
    bool anyPrescribed_ = false;
    std::vector<TLineWork> work_; // per block
};

void TSweeps3D::Prepare(const TRun3D& run)
{
    end_ = run.Faces;
    anyPrescribed_ = false;
    for (int face = 0; face < FaceCount3D; ++face)
        anyPrescribed_ = anyPrescribed_ || run.Faces.HasPrescribed(face);
}

void TSweeps3D::Update(TRun3D& run)
{
    run.Faces.Update(run.Time, run.TimeStep);
    end_.Update(run.Time + run.TimeStep, run.TimeStep);
}

// The gas load of a line end, over dt/(ρc·width): the inflow at the start of
// the step and at its end (both at the surface temperature f), and the slope
// of the end inflow by the surface temperature.
void TSweeps3D::FaceTerms(const TRun3D& run, int axis, bool high, const int idx[3], std::int64_t n, double f,
                          double& explicitLoad, double& implicitLoad, double& slope) const
{
    const TAxisBalance3D b = AxisBalance3D(run, axis, idx[0], idx[1], idx[2]);
    explicitLoad = implicitLoad = slope = 0;
    if (!b.Face || b.Face->Kind != TBoundaryKind3D::Convective)
        return;
    const TFaceCondition3D& later = end_.Condition(FaceOf3D(axis, high), idx[0], idx[1], idx[2]);
    const double r = run.StepOverCapacity(n) / b.Width;
    explicitLoad = r * SurfaceInflow3D(*b.Face, f);
    implicitLoad = r * SurfaceInflow3D(later, f);
    slope = r * SurfaceInflowSlope3D(later, f);
}

void TSweeps3D::Line(const TRun3D& run, const TSweep3D& s, int P, int Q, TLineWork& w) const
{
    const TSolverGrid3D& g = run.Grid;
    const int axis = s.Axis;
    const TAxis3D& ax = g.Axis[size_t(axis)];
    const int N = ax.Count;
    const int pAxis = axis == 0 ? 1 : 0, qAxis = axis == 2 ? 1 : 2;
    int idx[3];
    idx[pAxis] = P;
    idx[qAxis] = Q;
    idx[axis] = 1;
    const std::int64_t n0 = g.Node(idx[0], idx[1], idx[2]), st = g.Stride[size_t(axis)];
    const double* lambda = run.Conductivity.data();
    const double* F = s.Field;

    double gBefore = 0;
    w.f[0] = w.f[size_t(N) + 1] = 0;
    for (int i = 1; i <= N; ++i) {
        const std::int64_t n = n0 + (i - 1) * st;
        const double r = run.StepOverCapacity(n) / ax.Width[size_t(i)];
        const double gAfter = i < N ? PairConductance3D(lambda[n], lambda[n + st], ax.HPlus[size_t(i)]) : 0.0;
        w.a[size_t(i)] = r * gBefore;
        w.c[size_t(i)] = r * gAfter;
        w.f[size_t(i)] = F[n];
        w.load[size_t(i)] = w.slope[size_t(i)] = 0;
        gBefore = gAfter;
    }
    double implicitLoad[2] = {0, 0};
    for (bool high : {false, true}) {
        const int i = high ? N : 1;
        idx[axis] = i;
        FaceTerms(run, axis, high, idx, n0 + (i - 1) * st, w.f[size_t(i)], w.load[size_t(i)],
                  implicitLoad[high ? 1 : 0], w.slope[size_t(i)]);
    }

    const bool lineOnFace = P == 1 || P == g.Axis[size_t(pAxis)].Count || Q == 1 || Q == g.Axis[size_t(qAxis)].Count;
    for (int i = 1; i <= N; ++i) {
        const std::int64_t n = n0 + (i - 1) * st;
        const double a = w.a[size_t(i)], c = w.c[size_t(i)], f = w.f[size_t(i)];
        const double L = a * (w.f[size_t(i) - 1] - f) + c * (w.f[size_t(i) + 1] - f) + w.load[size_t(i)];
        if (!s.Solve) {
            s.Out[n] = L;
            continue;
        }
        if (anyPrescribed_ && (lineOnFace || i == 1 || i == N)) {
            idx[axis] = i;
            if (const TFaceCondition3D* p = PrescribedCondition3D(run, idx[0], idx[1], idx[2])) {
                w.A[size_t(i)] = {0.0, 1.0, 0.0};
                w.d[size_t(i)] = p->GasTemperature;
                continue;
            }
        }
        const double sl = w.slope[size_t(i)];
        const double end = i == 1 ? implicitLoad[0] : i == N ? implicitLoad[1] : 0.0;
        w.A[size_t(i)] = {-0.5 * a, 1 + 0.5 * (a + c) - 0.5 * sl, -0.5 * c};
        double rhs = s.Base[n] + s.ExplicitWeight * L + 0.5 * (end - sl * f);
        for (int k = 0; k < 2; ++k)
            if (s.Add[k])
                rhs += s.AddWeight[k] * s.Add[k][n];
        w.d[size_t(i)] = rhs;
    }
    if (!s.Solve)
        return;
    SolveTridiagonalSystem(w.A, N, w.d, w.d);
    for (int i = 1; i <= N; ++i)
        s.Out[n0 + (i - 1) * st] = w.d[size_t(i)];
}

void TSweeps3D::Sweep(const TRun3D& run, const TSweep3D& s)
{
    const TSolverGrid3D& g = run.Grid;
    const int pAxis = s.Axis == 0 ? 1 : 0, qAxis = s.Axis == 2 ? 1 : 2;
    const int N = g.Axis[size_t(s.Axis)].Count, NQ = g.Axis[size_t(qAxis)].Count;
    if (work_.size() < size_t(BlockCount3D()))
        work_.resize(size_t(BlockCount3D()));
    ParallelForBlocks3D(1, g.Axis[size_t(pAxis)].Count, [&](int lo, int hi, int block) {
        TLineWork& w = work_[size_t(block)];
        for (auto* v : {&w.a, &w.c, &w.f, &w.load, &w.slope})
            v->resize(size_t(N) + 2);
        w.A.resize(size_t(N) + 1);
        w.d.resize(size_t(N) + 1);
        for (int P = lo; P <= hi; ++P)
            for (int Q = 1; Q <= NQ; ++Q)
                Line(run, s, P, Q, w);
    });
}

// Method 2.
class TLodScheme3D final : public IScheme3D {
public:
    void Prepare(TRun3D& run) override { sweeps_.Prepare(run); }
    void Step(TRun3D& run) override
    {
        sweeps_.Update(run);
        double* T = run.Temperature.data();
        for (int axis = 0; axis < 3; ++axis) {
            TSweep3D s;
            s.Axis = axis;
            s.Field = s.Base = s.Out = T;
            sweeps_.Sweep(run, s);
        }
    }

private:
    TSweeps3D sweeps_;
};

// Method 1.
class TThreePassScheme3D final : public IScheme3D {
public:
    void Prepare(TRun3D& run) override
    {
        sweeps_.Prepare(run);
        const size_t size = size_t(run.Grid.NodeCount) + 2;
        ly_.assign(size, 0.0);
        lz_.assign(size, 0.0);
        s_.assign(size, 0.0);
    }
    void Step(TRun3D& run) override
    {
        sweeps_.Update(run);
        double* T = run.Temperature.data();
        TSweep3D e; // Ly(T), Lz(T)
        e.Field = T;
        e.Solve = false;
        e.Axis = 1;
        e.Out = ly_.data();
        sweeps_.Sweep(run, e);
        e.Axis = 2;
        e.Out = lz_.data();
        sweeps_.Sweep(run, e);

        TSweep3D x;
        x.Axis = 0;
        x.Field = x.Base = T;
        x.Add[0] = ly_.data();
        x.Add[1] = lz_.data();
        x.AddWeight[0] = x.AddWeight[1] = 1;
        x.Out = s_.data();
        sweeps_.Sweep(run, x);

        TSweep3D y;
        y.Axis = 1;
        y.Field = T;
        y.Base = y.Out = s_.data();
        y.Add[0] = ly_.data();
        y.AddWeight[0] = -0.5;
        y.ExplicitWeight = 0;
        sweeps_.Sweep(run, y);

        TSweep3D z = y;
        z.Axis = 2;
        z.Add[0] = lz_.data();
        z.Out = T;
        sweeps_.Sweep(run, z);
    }

private:
    TSweeps3D sweeps_;
    std::vector<double> ly_, lz_, s_;
};

} // namespace

std::unique_ptr<IScheme3D> MakeLodScheme3D()
{
    return std::make_unique<TLodScheme3D>();
}

std::unique_ptr<IScheme3D> MakeThreePassScheme3D()
{
    return std::make_unique<TThreePassScheme3D>();
}
