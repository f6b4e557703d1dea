// Methods 1 and 2: implicit sweeps that solve whole grid lines of one axis.
//
// Along an axis the conduction of node i is, per unit of time step over heat
// capacity, L(F)_i = a_i·(F[i-1] − F[i]) + c_i·(F[i+1] − F[i]) + face inflow,
// with a = dt·G-/(ρc·width), c = dt·G+/(ρc·width) (the conservative cell
// balance of the explicit scheme). The implicit half of L takes the gas at
// the end of the step and the radiation linearised about the explicit field.
//
// Method 2 (locally one-dimensional): Crank-Nicolson sweeps, each over a part
// θ of the step: S − F = ½θ·L(F) + ½θ·L(S), F the field before the sweep, in
// the symmetric order X and Y over the first half of the step, Z over the
// whole step, Y and X over the second half (see TLodScheme3D).
// Method 1 (three passes): S1 − T = ½Lx(T + S1) + Ly(T) + Lz(T), then
// S2 − S1 = ½(Ly(S2) − Ly(T)), then T' − S2 = ½(Lz(T') − Lz(T)).
// A node on a prescribed face takes the face's value at the end of the step
// (the mean of its prescribed faces on an edge or corner) in every pass of
// method 1, whose passes all approximate the end of the step, and at the end
// of every sweep of method 2, whose sweeps each run from a moment of the step
// to a later one. The lines of one plane are solved side by side, the planes
// on several threads.

#include "solver3d/ParallelFor3D.h"
#include "solver3d/Run3D.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

// One sweep along Axis over the part Fraction of the step, L taken over that
// part: for every node the row
//   S − ½L_implicit(S) = Base + Σ weight·Add + ExplicitWeight·L(Field) + ½(load terms),
// or, without Solve, Out = L(Field).
struct TSweep3D {
    int Axis = 0;
    double Fraction = 1;
    const double* Field = nullptr; // the explicit operator and the radiation slope are taken at it
    const double* Base = nullptr;
    const double* Add[2] = {nullptr, nullptr};
    double AddWeight[2] = {0, 0};
    double ExplicitWeight = 0.5;
    bool Solve = true;
    double* Out = nullptr; // may be Field or Base: a plane reads only its own nodes before writing
    // The face conditions at the start of the sweep (the gas of the explicit
    // half) and at its end (the gas of the implicit half, the values of the
    // nodes on prescribed faces); null: the step's (TSweeps3D::Update).
    const TFaceBoundaries3D* Start = nullptr;
    const TFaceBoundaries3D* End = nullptr;
};

// The lines of one plane, solved side by side: entry [i·B + q] belongs to
// node i of line q (B lines), so that the loops run across the lines.
struct TPlaneWork {
    std::vector<double> a, c, f, sub, diag, sup, d, gBefore;
    std::vector<double> load, implicitLoad, slope; // [end·B + q], end 0 low, 1 high
    void Size(int N, int B)
    {
        const size_t rows = size_t(N + 2) * size_t(B);
        for (auto* v : {&a, &c, &f, &sub, &diag, &sup, &d})
            v->resize(rows);
        for (auto* v : {&load, &implicitLoad, &slope})
            v->resize(2 * size_t(B));
        gBefore.resize(size_t(B));
    }
};

// Thomas elimination of the B lines of a plane at once (row 1 has no Sub,
// row N no Super); the solution replaces w.d.
void SolveLines(TPlaneWork& w, int N, size_t Bs)
{
    double* sup = w.sup.data();
    double* d = w.d.data();
    for (size_t q = 0; q < Bs; ++q) {
        const size_t m = Bs + q;
        const double inv = 1 / w.diag[m];
        sup[m] *= inv;
        d[m] *= inv;
    }
    for (int i = 2; i <= N; ++i) {
        const size_t row = size_t(i) * Bs;
        for (size_t q = 0; q < Bs; ++q) {
            const size_t m = row + q;
            const double inv = 1 / (w.diag[m] - w.sub[m] * sup[m - Bs]);
            sup[m] *= inv;
            d[m] = (d[m] - w.sub[m] * d[m - Bs]) * inv;
        }
    }
    for (int i = N - 1; i >= 1; --i) {
        const size_t row = size_t(i) * Bs;
        for (size_t q = 0; q < Bs; ++q)
            d[row + q] -= sup[row + q] * d[row + q + Bs];
    }
}

class TSweeps3D {
public:
    void Prepare(const TRun3D& run);
    // Faces at the start and the end of the step in progress, and dt/(ρc) of
    // every node at the step's properties.
    void Update(TRun3D& run);
    void Sweep(const TRun3D& run, TSweep3D s);
    // The face conditions at the end of the step in progress.
    const TFaceBoundaries3D& EndFaces() const { return end_; }

private:
    void Plane(const TRun3D& run, const TSweep3D& s, int P, TPlaneWork& w) const;
    void Couplings(const TRun3D& run, const TSweep3D& s, int P, TPlaneWork& w) const;
    void Ends(const TRun3D& run, const TSweep3D& s, int P, TPlaneWork& w) const;
    void Fixed(const TRun3D& run, const TSweep3D& s, int P, TPlaneWork& w) const;

    TFaceBoundaries3D end_; // the face conditions at the end of the step
    bool anyPrescribed_ = false;
    std::vector<double> capacity_;                // dt/(ρc) per node
    std::array<std::vector<double>, 3> invWidth_; // [axis][index]
    std::vector<TPlaneWork> work_;                // per block
};

// The sweep's axis, the axis of the planes (P) and the axis across the lines of a plane (Q).
struct TSweepAxes {
    int line, p, q;
    explicit TSweepAxes(int axis) : line(axis), p(axis == 0 ? 1 : 0), q(axis == 2 ? 1 : 2) {}
};

void TSweeps3D::Prepare(const TRun3D& run)
{
    end_ = run.Faces;
    anyPrescribed_ = false;
    for (int face = 0; face < FaceCount3D; ++face)
        anyPrescribed_ = anyPrescribed_ || run.Faces.HasPrescribed(face);
    capacity_.assign(size_t(run.Grid.NodeCount) + 2, 0.0);
    for (int a = 0; a < 3; ++a) {
        const TAxis3D& axis = run.Grid.Axis[size_t(a)];
        invWidth_[size_t(a)].assign(size_t(axis.Count) + 1, 0.0);
        for (int i = 1; i <= axis.Count; ++i)
            invWidth_[size_t(a)][size_t(i)] = 1 / axis.Width[size_t(i)];
    }
}

void TSweeps3D::Update(TRun3D& run)
{
    run.Faces.Update(run.Time, run.TimeStep);
    end_.UpdateToEnd(run.Time, run.TimeStep);
    const std::int64_t plane = run.Grid.Stride[0];
    ParallelFor3D(1, run.Grid.NX, [&](int I) {
        for (std::int64_t n = (I - 1) * plane + 1; n <= I * plane; ++n)
            capacity_[size_t(n)] = run.StepOverCapacity(n);
    });
}

// The gas loads of the line ends, over θ·dt/(ρc·width): the inflow at the
// start of the sweep and at its end (both at the surface temperature of
// Field), and the slope of the end inflow by the surface temperature.
void TSweeps3D::Ends(const TRun3D& run, const TSweep3D& s, int P, TPlaneWork& w) const
{
    const TSweepAxes ax(s.Axis);
    const TAxis3D& line = run.Grid.Axis[size_t(ax.line)];
    const int N = line.Count, B = run.Grid.Axis[size_t(ax.q)].Count;
    int idx[3];
    idx[ax.p] = P;
    for (int end = 0; end < 2; ++end) {
        const int i = end ? N : 1;
        idx[ax.line] = i;
        const int face = FaceOf3D(ax.line, end == 1);
        for (int q = 1; q <= B; ++q) {
            idx[ax.q] = q;
            const size_t e = size_t(end) * size_t(B) + size_t(q - 1);
            w.load[e] = w.implicitLoad[e] = w.slope[e] = 0;
            const TFaceCondition3D& earlier = s.Start->Condition(face, idx[0], idx[1], idx[2]);
            if (earlier.Kind != TBoundaryKind3D::Convective)
                continue;
            const std::int64_t n = run.Grid.Node(idx[0], idx[1], idx[2]);
            const TFaceCondition3D& later = s.End->Condition(face, idx[0], idx[1], idx[2]);
            const double r = capacity_[size_t(n)] / line.Width[size_t(i)] * s.Fraction, f = s.Field[n];
            w.load[e] = r * SurfaceInflow3D(earlier, f);
            w.implicitLoad[e] = r * SurfaceInflow3D(later, f);
            w.slope[e] = r * SurfaceInflowSlope3D(later, f);
        }
    }
}

// Rows of nodes on a prescribed face: the face's value at the end of the
// sweep; on an edge or a corner between prescribed faces the mean of theirs.
void TSweeps3D::Fixed(const TRun3D& run, const TSweep3D& s, int P, TPlaneWork& w) const
{
    const TSweepAxes ax(s.Axis);
    const TSolverGrid3D& g = run.Grid;
    const int N = g.Axis[size_t(ax.line)].Count, B = g.Axis[size_t(ax.q)].Count;
    const bool planeOnFace = P == 1 || P == g.Axis[size_t(ax.p)].Count;
    int idx[3];
    idx[ax.p] = P;
    for (int i = 1; i <= N; ++i)
        for (int q = 1; q <= B; ++q) {
            if (!planeOnFace && i != 1 && i != N && q != 1 && q != B)
                continue;
            idx[ax.line] = i;
            idx[ax.q] = q;
            if (double value = 0; PrescribedTemperature3D(g, *s.End, idx[0], idx[1], idx[2], value)) {
                const size_t m = size_t(i) * size_t(B) + size_t(q - 1);
                w.sub[m] = w.sup[m] = 0;
                w.diag[m] = 1;
                w.d[m] = value;
            }
        }
}

// a and c of every node of the plane, and the field along the lines.
void TSweeps3D::Couplings(const TRun3D& run, const TSweep3D& s, int P, TPlaneWork& w) const
{
    const TSweepAxes ax(s.Axis);
    const TSolverGrid3D& g = run.Grid;
    const TAxis3D& line = g.Axis[size_t(ax.line)];
    const int N = line.Count, B = g.Axis[size_t(ax.q)].Count;
    const size_t Bs = size_t(B);
    const std::int64_t st = g.Stride[size_t(ax.line)], sq = g.Stride[size_t(ax.q)];
    int idx[3] = {1, 1, 1};
    idx[ax.p] = P;
    const std::int64_t n0 = g.Node(idx[0], idx[1], idx[2]); // node (i, q) = n0 + (i-1)·st + (q-1)·sq
    const double* lambda = run.Conductivity.data();
    const double* F = s.Field;
    const double* cap = capacity_.data();
    const double* invWidth = invWidth_[size_t(ax.line)].data();

    std::fill(w.gBefore.begin(), w.gBefore.end(), 0.0);
    std::fill(w.f.begin(), w.f.begin() + std::ptrdiff_t(Bs), 0.0);
    std::fill(w.f.end() - std::ptrdiff_t(Bs), w.f.end(), 0.0);
    for (int i = 1; i <= N; ++i) {
        const std::int64_t ni = n0 + (i - 1) * st;
        const double h = i < N ? line.HPlus[size_t(i)] : 1.0, iw = invWidth[i] * s.Fraction;
        const std::int64_t next = i < N ? st : 0;
        double* a = w.a.data() + size_t(i) * Bs;
        double* c = w.c.data() + size_t(i) * Bs;
        double* f = w.f.data() + size_t(i) * Bs;
        for (size_t q = 0; q < Bs; ++q) {
            const std::int64_t n = ni + std::int64_t(q) * sq;
            const double r = cap[n] * iw;
            const double gAfter = i < N ? PairConductance3D(lambda[n], lambda[n + next], h) : 0.0;
            a[q] = r * w.gBefore[q];
            c[q] = r * gAfter;
            f[q] = F[n];
            w.gBefore[q] = gAfter;
        }
    }
}

void TSweeps3D::Plane(const TRun3D& run, const TSweep3D& s, int P, TPlaneWork& w) const
{
    const TSweepAxes ax(s.Axis);
    const TSolverGrid3D& g = run.Grid;
    const int N = g.Axis[size_t(ax.line)].Count, B = g.Axis[size_t(ax.q)].Count;
    const size_t Bs = size_t(B);
    const std::int64_t st = g.Stride[size_t(ax.line)], sq = g.Stride[size_t(ax.q)];
    int idx[3] = {1, 1, 1};
    idx[ax.p] = P;
    const std::int64_t n0 = g.Node(idx[0], idx[1], idx[2]); // node (i, q) = n0 + (i-1)·st + (q-1)·sq

    Couplings(run, s, P, w);
    Ends(run, s, P, w);

    const double* add0 = s.Add[0];
    const double* add1 = s.Add[1];
    const double w0 = s.AddWeight[0], w1 = s.AddWeight[1], we = s.ExplicitWeight;
    for (int i = 1; i <= N; ++i) {
        const std::int64_t ni = n0 + (i - 1) * st;
        const size_t row = size_t(i) * Bs;
        const double* a = w.a.data() + row;
        const double* c = w.c.data() + row;
        const double* f = w.f.data() + row;
        const double* fm = f - Bs; // the row before (row 0 is zero)
        const double* fp = f + Bs; // the row after (row N + 1 is zero)
        if (!s.Solve) {
            for (size_t q = 0; q < Bs; ++q)
                s.Out[ni + std::int64_t(q) * sq] = a[q] * (fm[q] - f[q]) + c[q] * (fp[q] - f[q]);
            continue;
        }
        double* sub = w.sub.data() + row;
        double* diag = w.diag.data() + row;
        double* sup = w.sup.data() + row;
        double* d = w.d.data() + row;
        for (size_t q = 0; q < Bs; ++q) {
            const std::int64_t n = ni + std::int64_t(q) * sq;
            const double L = a[q] * (fm[q] - f[q]) + c[q] * (fp[q] - f[q]);
            sub[q] = -0.5 * a[q];
            diag[q] = 1 + 0.5 * (a[q] + c[q]);
            sup[q] = -0.5 * c[q];
            d[q] = s.Base[n] + we * L;
        }
        if (add0)
            for (size_t q = 0; q < Bs; ++q)
                d[q] += w0 * add0[ni + std::int64_t(q) * sq];
        if (add1)
            for (size_t q = 0; q < Bs; ++q)
                d[q] += w1 * add1[ni + std::int64_t(q) * sq];
    }
    // The gas loads of the line ends.
    for (int end = 0; end < 2; ++end) {
        const int i = end ? N : 1;
        const std::int64_t ni = n0 + (i - 1) * st;
        const size_t row = size_t(i) * Bs;
        for (size_t q = 0; q < Bs; ++q) {
            const size_t e = size_t(end) * Bs + q;
            if (!s.Solve) {
                s.Out[ni + std::int64_t(q) * sq] += w.load[e];
                continue;
            }
            w.diag[row + q] -= 0.5 * w.slope[e];
            w.d[row + q] += we * w.load[e] + 0.5 * (w.implicitLoad[e] - w.slope[e] * w.f[row + q]);
        }
    }
    if (!s.Solve)
        return;
    if (anyPrescribed_)
        Fixed(run, s, P, w);

    SolveLines(w, N, Bs);
    const double* d = w.d.data();
    for (int i = 1; i <= N; ++i) {
        const std::int64_t ni = n0 + (i - 1) * st;
        const double* x = d + size_t(i) * Bs;
        for (size_t q = 0; q < Bs; ++q)
            s.Out[ni + std::int64_t(q) * sq] = x[q];
    }
}

void TSweeps3D::Sweep(const TRun3D& run, TSweep3D s)
{
    if (!s.Start)
        s.Start = &run.Faces;
    if (!s.End)
        s.End = &end_;
    const TSweepAxes ax(s.Axis);
    const TSolverGrid3D& g = run.Grid;
    if (work_.size() < size_t(BlockCount3D()))
        work_.resize(size_t(BlockCount3D()));
    ParallelForBlocks3D(1, g.Axis[size_t(ax.p)].Count, [&](int lo, int hi, int block) {
        TPlaneWork& w = work_[size_t(block)];
        w.Size(g.Axis[size_t(ax.line)].Count, g.Axis[size_t(ax.q)].Count);
        for (int P = lo; P <= hi; ++P)
            Plane(run, s, P, w);
    });
}

// Method 2: a step is the symmetric sequence of Crank-Nicolson sweeps
// X(½) Y(½) Z(1) Y(½) X(½), each over its own part of the step: X and Y from
// its start to its middle, Z over the whole step, Y and X from its middle to
// its end. Each sweep reads the face loads at the start and the end of its
// own part, and a node on a prescribed face has the face's value at those
// moments (so it stays within the values of its faces). The symmetric order
// makes the step second order in time wherever the sweeps do not commute:
// loads that vary over a face or act on several axes, and a body of more than
// one material; each sweep is unconditionally stable.
class TLodScheme3D final : public IScheme3D {
public:
    void Prepare(TRun3D& run) override;
    void Step(TRun3D& run) override;
    bool ReadsMiddleOfStep() const override { return true; }

private:
    // Gives the nodes on prescribed faces the values of `faces`.
    void SetPrescribed(TRun3D& run, const TFaceBoundaries3D& faces) const;

    TSweeps3D sweeps_;
    // The face conditions at the start of the step, just before its middle
    // and just after it (the end: sweeps_.EndFaces()).
    TFaceBoundaries3D start_, middleBefore_, middleAfter_;
    std::vector<std::array<int, 3>> prescribed_; // the indices of the nodes on prescribed faces
};

void TLodScheme3D::Prepare(TRun3D& run)
{
    sweeps_.Prepare(run);
    start_ = middleBefore_ = middleAfter_ = run.Faces;
    prescribed_.clear();
    const TSolverGrid3D& g = run.Grid;
    for (int I = 1; I <= g.NX; ++I)
        for (int J = 1; J <= g.NY; ++J) {
            const bool rim = I == 1 || I == g.NX || J == 1 || J == g.NY;
            for (int K = 1; K <= g.NZ; K += rim ? 1 : std::max(1, g.NZ - 1))
                if (double value = 0; PrescribedTemperature3D(g, run.Faces, I, J, K, value))
                    prescribed_.push_back({I, J, K});
        }
}

void TLodScheme3D::SetPrescribed(TRun3D& run, const TFaceBoundaries3D& faces) const
{
    for (const auto& [I, J, K] : prescribed_)
        PrescribedTemperature3D(run.Grid, faces, I, J, K, run.Temperature[size_t(run.Grid.Node(I, J, K))]);
}

void TLodScheme3D::Step(TRun3D& run)
{
    sweeps_.Update(run);
    const double middle = run.Time + 0.5 * run.TimeStep;
    start_.UpdateAt(run.Time, TCurveLimit::JustAfter);
    middleBefore_.UpdateAt(middle, TCurveLimit::JustBefore);
    middleAfter_.UpdateAt(middle, TCurveLimit::JustAfter);
    const TFaceBoundaries3D* end = &sweeps_.EndFaces();
    struct Part {
        int axis;
        double fraction;
        const TFaceBoundaries3D *start, *end;
    };
    const Part parts[] = {{0, 0.5, &start_, &middleBefore_},
                          {1, 0.5, &start_, &middleBefore_},
                          {2, 1.0, &start_, end},
                          {1, 0.5, &middleAfter_, end},
                          {0, 0.5, &middleAfter_, end}};
    double* T = run.Temperature.data();
    for (const Part& part : parts) {
        SetPrescribed(run, *part.start);
        TSweep3D s;
        s.Axis = part.axis;
        s.Fraction = part.fraction;
        s.Field = s.Base = s.Out = T;
        s.Start = part.start;
        s.End = part.end;
        sweeps_.Sweep(run, s);
    }
}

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
