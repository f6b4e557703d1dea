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
#include "solver3d/PlaneProperties3D.h"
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

// The rows of `count` nodes from a, c and the field f (with the rows before
// and after it at fm and fp): the implicit half on the left, and on the right
// d (the base on entry) + we·L(f) + the weighted adds. (The outputs are
// parameters: so the compiler knows that they overlap no input, and the loop
// vectorises.)
template <int Adds>
void LineRows(const double* a, const double* c, const double* fm, const double* f, const double* fp,
              double we, const double* add0, double w0, const double* add1, double w1, double* __restrict sub,
              double* __restrict diag, double* __restrict sup, double* __restrict d, size_t count)
{
    for (size_t m = 0; m < count; ++m) {
        const double L = a[m] * (fm[m] - f[m]) + c[m] * (fp[m] - f[m]);
        sub[m] = -0.5 * a[m];
        diag[m] = 1 + 0.5 * (a[m] + c[m]);
        sup[m] = -0.5 * c[m];
        double v = d[m] + we * L;
        if constexpr (Adds > 0)
            v += w0 * add0[m];
        if constexpr (Adds > 1)
            v += w1 * add1[m];
        d[m] = v;
    }
}

// L(f) of `count` nodes into out.
void LineOperator(const double* a, const double* c, const double* fm, const double* f, const double* fp,
                  double* __restrict out, size_t count)
{
    for (size_t m = 0; m < count; ++m)
        out[m] = a[m] * (fm[m] - f[m]) + c[m] * (fp[m] - f[m]);
}

// Thomas elimination of the Bs lines of a batch at once, rows 1..N (row 1
// has no Sub, row N no Super); the solution replaces d.
void SolveLines(const double* sub, const double* diag, double* __restrict sup, double* __restrict d, int N,
                size_t Bs)
{
    for (size_t q = 0; q < Bs; ++q) {
        const size_t m = Bs + q;
        const double inv = 1 / diag[m];
        sup[m] *= inv;
        d[m] *= inv;
    }
    for (int i = 2; i <= N; ++i) {
        const size_t row = size_t(i) * Bs;
        for (size_t q = 0; q < Bs; ++q) {
            const size_t m = row + q;
            const double inv = 1 / (diag[m] - sub[m] * sup[m - Bs]);
            sup[m] *= inv;
            d[m] = (d[m] - sub[m] * d[m - Bs]) * inv;
        }
    }
    for (int i = N - 1; i >= 1; --i) {
        const size_t row = size_t(i) * Bs;
        for (size_t q = 0; q < Bs; ++q)
            d[row + q] -= sup[row + q] * d[row + q + Bs];
    }
}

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
    void Cut(int N, int threads);
};

void TSweepLines::Cut(int N, int threads)
{
    const size_t count = lines.size();
    constexpr size_t BatchRows = 4096; // rows of one work array
    size_t batches = (count * size_t(N + 2) + BatchRows - 1) / BatchRows;
    batches = std::clamp<size_t>(batches, std::min(count, size_t(threads)), count);
    const size_t size = (count + batches - 1) / batches;
    // The runs of consecutive first nodes; each is cut into about equal
    // batches when all are at least a batch long, else the lines are cut as one.
    std::vector<size_t> runs{0};
    for (size_t q = 1; q < count; ++q)
        if (lines[q].first != lines[q - 1].first + 1)
            runs.push_back(q);
    runs.push_back(count);
    bool longRuns = true;
    for (size_t r = 0; r + 1 < runs.size(); ++r)
        longRuns = longRuns && runs[r + 1] - runs[r] >= size;
    if (!longRuns)
        runs = {0, count};
    start.clear();
    largest = 1;
    for (size_t r = 0; r + 1 < runs.size(); ++r) {
        const size_t length = runs[r + 1] - runs[r], parts = (length + size - 1) / size;
        for (size_t p = 0; p < parts; ++p)
            start.push_back(runs[r] + length * p / parts);
        largest = std::max(largest, int((length + parts - 1) / parts));
    }
    start.push_back(count);
}

class TSweeps3D {
public:
    void Prepare(const TRun3D& run);
    // Faces at the start and the end of the step in progress, dt/(ρc) of
    // every node and the conductances towards its next neighbours.
    void Update(TRun3D& run);
    // False when a temperature checked lies outside the step's bounds.
    bool Sweep(const TRun3D& run, TSweep3D s);
    // The face conditions at the end of the step in progress.
    const TFaceBoundaries3D& EndFaces() const { return end_; }

private:
    // Solves the lines from..from + count - 1; false when a temperature checked
    // lies outside the step's bounds.
    bool Batch(const TRun3D& run, const TSweep3D& s, size_t from, size_t count, TLineWork& w) const;
    void Couplings(const TRun3D& run, const TSweep3D& s, size_t Bs, TLineWork& w) const;
    void Ends(const TRun3D& run, const TSweep3D& s, size_t from, size_t Bs, TLineWork& w) const;
    void Fixed(const TRun3D& run, const TSweep3D& s, size_t from, size_t Bs, TLineWork& w) const;

    TFaceBoundaries3D end_; // the face conditions at the end of the step
    bool anyPrescribed_ = false;
    std::array<std::vector<double>, 3> invWidth_; // [axis][index]
    std::array<TSweepLines, 3> lines_;            // [axis]
    std::array<std::vector<double>, 3> g_; // [axis][n]: conductance towards the next node, 0 at the last
    std::vector<TLineWork> work_;                 // per block
    std::vector<TPlaneProperties3D> planes_;      // per block
};

void TSweeps3D::Prepare(const TRun3D& run)
{
    const TSolverGrid3D& g = run.Grid;
    end_ = run.Faces;
    anyPrescribed_ = false;
    for (int face = 0; face < FaceCount3D; ++face)
        anyPrescribed_ = anyPrescribed_ || run.Faces.HasPrescribed(face);
    for (int a = 0; a < 3; ++a) {
        const TAxis3D& axis = g.Axis[size_t(a)];
        invWidth_[size_t(a)].assign(size_t(axis.Count) + 1, 0.0);
        for (int i = 1; i <= axis.Count; ++i)
            invWidth_[size_t(a)][size_t(i)] = 1 / axis.Width[size_t(i)];
    }
    // Lines in node order of their first nodes.
    const int threads = std::max(1, BlockCount3D());
    for (int a = 0; a < 3; ++a) {
        TSweepLines& axisLines = lines_[size_t(a)];
        axisLines.lines.clear();
        for (int I = 1; I <= (a == 0 ? 1 : g.NX); ++I)
            for (int J = 1; J <= (a == 1 ? 1 : g.NY); ++J)
                for (int K = 1; K <= (a == 2 ? 1 : g.NZ); ++K) {
                    TSweepLine line;
                    line.first = g.Node(I, J, K);
                    line.idx = {I, J, K};
                    for (int b = 0; b < 3; ++b)
                        line.onFace =
                            line.onFace || (b != a && (line.idx[size_t(b)] == 1 ||
                                                       line.idx[size_t(b)] == g.Axis[size_t(b)].Count));
                    axisLines.lines.push_back(line);
                }
        axisLines.Cut(g.Axis[size_t(a)].Count, threads);
        g_[size_t(a)].assign(size_t(g.NodeCount) + 2, 0.0);
    }
    planes_.clear();
}

void TSweeps3D::Update(TRun3D& run)
{
    run.Faces.Update(run.Time, run.TimeStep);
    end_.UpdateToEnd(run.Time, run.TimeStep);
    const TSolverGrid3D& g = run.Grid;
    if (planes_.size() < size_t(BlockCount3D()))
        planes_.resize(size_t(BlockCount3D()));
    ParallelForBlocks3D(1, g.NX, [&](int lo, int hi, int block) {
        TPlaneProperties3D& p = planes_[size_t(block)];
        if (!p.Sized())
            p.Size(g);
        const size_t P = size_t(g.Stride[0]);
        p.Evaluate(run, lo, true);
        for (int I = lo; I <= hi; ++I) {
            if (I < g.NX)
                p.Evaluate(run, I + 1, I < hi);
            const std::int64_t base = g.Node(I, 1, 1);
            std::copy(p.Rate(I), p.Rate(I) + P, run.StepPerCapacity.data() + base);
            p.TowardsNextPlane(g, I, g_[0].data() + base);
            p.WithinPlane(I, g_[1].data() + base, g_[2].data() + base);
        }
    });
}

// The gas loads of the line ends, over θ·dt/(ρc·width): the inflow at the
// start of the sweep and at its end (both at the surface temperature of
// Field), and the slope of the end inflow by the surface temperature.
void TSweeps3D::Ends(const TRun3D& run, const TSweep3D& s, size_t from, size_t Bs, TLineWork& w) const
{
    const int axis = s.Axis;
    const TAxis3D& line = run.Grid.Axis[size_t(axis)];
    const int N = line.Count;
    const std::int64_t st = run.Grid.Stride[size_t(axis)];
    const double* cap = run.StepPerCapacity.data();
    for (int end = 0; end < 2; ++end) {
        const int i = end ? N : 1;
        const int face = FaceOf3D(axis, end == 1);
        if (!s.Start->HasConvective(face))
            continue; // its rows take no loads (Batch)
        for (size_t q = 0; q < Bs; ++q) {
            std::array<int, 3> idx = lines_[size_t(axis)].lines[from + q].idx;
            idx[size_t(axis)] = i;
            const size_t e = size_t(end) * Bs + q;
            w.load[e] = w.implicitLoad[e] = w.slope[e] = 0;
            const TFaceCondition3D& earlier = s.Start->Condition(face, idx[0], idx[1], idx[2]);
            if (earlier.Kind != TBoundaryKind3D::Convective)
                continue;
            const std::int64_t n = w.node[q] + (i - 1) * st;
            const TFaceCondition3D& later = s.End->Condition(face, idx[0], idx[1], idx[2]);
            const double r = cap[n] / line.Width[size_t(i)] * s.Fraction, f = s.Field[n];
            w.load[e] = r * SurfaceInflow3D(earlier, f);
            w.implicitLoad[e] = r * SurfaceInflow3D(later, f);
            w.slope[e] = r * SurfaceInflowSlope3D(later, f);
        }
    }
}

// Rows of nodes on a prescribed face: the face's value at the end of the
// sweep; on an edge or a corner between prescribed faces the mean of theirs.
void TSweeps3D::Fixed(const TRun3D& run, const TSweep3D& s, size_t from, size_t Bs, TLineWork& w) const
{
    const int axis = s.Axis;
    const TSolverGrid3D& g = run.Grid;
    const int N = g.Axis[size_t(axis)].Count;
    for (size_t q = 0; q < Bs; ++q) {
        const TSweepLine& line = lines_[size_t(axis)].lines[from + q];
        std::array<int, 3> idx = line.idx;
        for (int i = 1; i <= N; i += line.onFace ? 1 : std::max(1, N - 1)) {
            idx[size_t(axis)] = i;
            if (double value = 0; PrescribedTemperature3D(g, *s.End, idx[0], idx[1], idx[2], value)) {
                const size_t m = size_t(i) * Bs + q;
                w.sub[m] = w.sup[m] = 0;
                w.diag[m] = 1;
                w.d[m] = value;
            }
        }
    }
}

// a, c and the field of row i of a batch, node(q) the node of line q. (The
// outputs are parameters: so the compiler knows that they overlap no input.)
template <class TNode>
void RowCouplings(TNode node, size_t Bs, const double* cap, const double* G, const double* F, double iw,
                  double* __restrict gBefore, double* __restrict a, double* __restrict c,
                  double* __restrict f)
{
    for (size_t q = 0; q < Bs; ++q) {
        const std::int64_t n = node(q);
        const double r = cap[n] * iw;
        const double gAfter = G[n];
        a[q] = r * gBefore[q];
        c[q] = r * gAfter;
        f[q] = F[n];
        gBefore[q] = gAfter;
    }
}

template <class TNode> void Gather(TNode node, size_t Bs, const double* from, double* __restrict to)
{
    for (size_t q = 0; q < Bs; ++q)
        to[q] = from[node(q)];
}

// Runs body(node) with node(q) the node of line q in row i (offset `off`
// from the line's first node): by index when the lines' first nodes follow
// each other, so that the loops vectorise, else through the table.
template <class TBody> void ForRow(const TLineWork& w, bool contiguous, std::int64_t off, TBody body)
{
    const std::int64_t* first = w.node.data();
    if (contiguous) {
        const std::int64_t start = first[0] + off;
        body([start](size_t q) { return start + std::int64_t(q); });
    } else {
        body([first, off](size_t q) { return first[q] + off; });
    }
}

// a and c of every node of the batch; the field, the base and the adds along the lines.
void TSweeps3D::Couplings(const TRun3D& run, const TSweep3D& s, size_t Bs, TLineWork& w) const
{
    const TSolverGrid3D& g = run.Grid;
    const TAxis3D& line = g.Axis[size_t(s.Axis)];
    const int N = line.Count;
    const std::int64_t st = g.Stride[size_t(s.Axis)];
    const double* G = g_[size_t(s.Axis)].data();
    const double* cap = run.StepPerCapacity.data();
    const double* invWidth = invWidth_[size_t(s.Axis)].data();
    const bool contiguous = w.node[Bs - 1] - w.node[0] == std::int64_t(Bs) - 1;

    std::fill(w.gBefore.begin(), w.gBefore.begin() + std::ptrdiff_t(Bs), 0.0);
    std::fill(w.f.begin(), w.f.begin() + std::ptrdiff_t(Bs), 0.0);
    std::fill(w.f.begin() + std::ptrdiff_t(size_t(N + 1) * Bs),
              w.f.begin() + std::ptrdiff_t(size_t(N + 2) * Bs), 0.0);
    for (int i = 1; i <= N; ++i) {
        const size_t row = size_t(i) * Bs;
        ForRow(w, contiguous, (i - 1) * st, [&](auto node) {
            RowCouplings(node, Bs, cap, G, s.Field, invWidth[i] * s.Fraction, w.gBefore.data(),
                         w.a.data() + row, w.c.data() + row, w.f.data() + row);
            if (!s.Solve)
                return;
            Gather(node, Bs, s.Base, w.d.data() + row);
            if (s.Add[0])
                Gather(node, Bs, s.Add[0], w.add0.data() + row);
            if (s.Add[1])
                Gather(node, Bs, s.Add[1], w.add1.data() + row);
        });
    }
}

bool TSweeps3D::Batch(const TRun3D& run, const TSweep3D& s, size_t from, size_t Bs, TLineWork& w) const
{
    const TSolverGrid3D& g = run.Grid;
    const int N = g.Axis[size_t(s.Axis)].Count;
    const std::int64_t st = g.Stride[size_t(s.Axis)];
    const TSweepLine* lines = lines_[size_t(s.Axis)].lines.data() + from;
    for (size_t q = 0; q < Bs; ++q)
        w.node[q] = lines[q].first;
    const std::int64_t* first = w.node.data();

    Couplings(run, s, Bs, w);
    Ends(run, s, from, Bs, w);

    // Rows 1..N as one run of N·Bs entries.
    const size_t count = size_t(N) * Bs;
    const double* a = w.a.data() + Bs;
    const double* c = w.c.data() + Bs;
    const double* f = w.f.data() + Bs;
    double* d = w.d.data() + Bs;
    if (!s.Solve) {
        LineOperator(a, c, f - Bs, f, f + Bs, d, count);
    } else {
        const int adds = s.Add[1] ? 2 : s.Add[0] ? 1 : 0;
        const auto rows = adds == 2 ? LineRows<2> : adds == 1 ? LineRows<1> : LineRows<0>;
        rows(a, c, f - Bs, f, f + Bs, s.ExplicitWeight, w.add0.data() + Bs, s.AddWeight[0],
             w.add1.data() + Bs, s.AddWeight[1], w.sub.data() + Bs, w.diag.data() + Bs, w.sup.data() + Bs, d,
             count);
    }
    // The gas loads of the line ends.
    const double we = s.ExplicitWeight;
    for (int end = 0; end < 2; ++end) {
        if (!s.Start->HasConvective(FaceOf3D(s.Axis, end == 1)))
            continue;
        const size_t row = size_t(end ? N : 1) * Bs;
        for (size_t q = 0; q < Bs; ++q) {
            const size_t e = size_t(end) * Bs + q;
            if (!s.Solve) {
                w.d[row + q] += w.load[e];
                continue;
            }
            w.diag[row + q] -= 0.5 * w.slope[e];
            w.d[row + q] += we * w.load[e] + 0.5 * (w.implicitLoad[e] - w.slope[e] * w.f[row + q]);
        }
    }
    if (s.Solve) {
        if (anyPrescribed_)
            Fixed(run, s, from, Bs, w);
        SolveLines(w.sub.data(), w.diag.data(), w.sup.data(), w.d.data(), N, Bs);
    }
    const bool contiguous = first[Bs - 1] - first[0] == std::int64_t(Bs) - 1;
    for (int i = 1; i <= N; ++i) {
        const double* x = w.d.data() + size_t(i) * Bs;
        ForRow(w, contiguous, (i - 1) * st, [&](auto node) {
            for (size_t q = 0; q < Bs; ++q)
                s.Out[node(q)] = x[q];
        });
    }
    if (!s.Check)
        return true;
    const double low = run.CheckLow, high = run.CheckHigh;
    const double* x = w.d.data() + Bs;
    std::int64_t good = 0;
    for (size_t m = 0; m < count; ++m)
        good += std::int64_t(x[m] >= low) & std::int64_t(x[m] <= high);
    return good == std::int64_t(count);
}

bool TSweeps3D::Sweep(const TRun3D& run, TSweep3D s)
{
    if (!s.Start)
        s.Start = &run.Faces;
    if (!s.End)
        s.End = &end_;
    const TSweepLines& axisLines = lines_[size_t(s.Axis)];
    if (work_.size() < size_t(BlockCount3D()))
        work_.resize(size_t(BlockCount3D()));
    // Per block of batches: all its temperatures checked lay inside.
    std::vector<std::uint8_t> inside(size_t(axisLines.Batches()), 1);
    ParallelForBlocks3D(0, axisLines.Batches() - 1, [&](int lo, int hi, int block) {
        TLineWork& w = work_[size_t(block)];
        w.Size(run.Grid.Axis[size_t(s.Axis)].Count, axisLines.largest);
        bool all = true;
        for (int b = lo; b <= hi; ++b) {
            const size_t from = axisLines.start[size_t(b)];
            all = Batch(run, s, from, axisLines.start[size_t(b) + 1] - from, w) && all;
        }
        inside[size_t(lo)] = all;
    });
    return std::all_of(inside.begin(), inside.end(), [](std::uint8_t b) { return b != 0; });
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
        s.Check = &part == &parts[std::size(parts) - 1];
        run.CheckedInside = sweeps_.Sweep(run, s) && s.Check;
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
        z.Check = true;
        run.CheckedInside = sweeps_.Sweep(run, z);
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
