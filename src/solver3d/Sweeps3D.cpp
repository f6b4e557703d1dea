#include "solver3d/Sweeps3D.h"

#include "solver3d/ParallelFor3D.h"

#include <algorithm>
#include <initializer_list>

namespace {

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

} // namespace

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
    const size_t NZ = size_t(g.NZ), P = size_t(g.Stride[0]);
    iwy_.resize(P);
    iwz_.resize(P);
    for (size_t m = 0; m < P; ++m) {
        iwy_[m] = invWidth_[1][m / NZ + 1];
        iwz_[m] = invWidth_[2][m % NZ + 1];
    }
    zeros_.assign(NZ, 0.0);
}

void TSweeps3D::Update(TRun3D& run, double* ly, double* lz)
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
            if (ly)
                PlaneOperators(run, I, ly + base, lz + base);
        }
    });
}

namespace {

// L = a·(below − t) + c·(above − t) of `count` nodes, with a = r·gBefore and
// c = r·gAfter, r = dt/(ρc)·(1 / cell width), as the sweeps take it. (The
// output is a parameter: so the compiler knows that it overlaps no input.)
void PlaneOperator(const double* rate, const double* iw, const double* t, const double* below,
                   const double* above, const double* gBefore, const double* gAfter, double* __restrict out,
                   size_t count)
{
    for (size_t m = 0; m < count; ++m) {
        const double r = rate[m] * iw[m];
        out[m] = r * gBefore[m] * (below[m] - t[m]) + r * gAfter[m] * (above[m] - t[m]);
    }
}

} // namespace

// L along Y and Z of the start field at the nodes of plane I, into ly[0..P)
// and lz[0..P): the explicit half of a sweep over the whole step (θ = 1),
// plane by plane. Along Y the line J = 1 has no neighbour below and J = NY none
// above (their conductance is 0: the node itself stands in); along Z the
// conductance below K = 1 and above K = NZ is 0.
void TSweeps3D::PlaneOperators(const TRun3D& run, int I, double* ly, double* lz) const
{
    const TSolverGrid3D& g = run.Grid;
    const size_t NZ = size_t(g.NZ), P = size_t(g.Stride[0]);
    const std::int64_t base = g.Node(I, 1, 1);
    const double* T = run.Temperature.data() + base;
    const double* rate = run.StepPerCapacity.data() + base;
    const double* gy = g_[1].data() + base;
    const double* gz = g_[2].data() + base;
    const double* iwy = iwy_.data();
    PlaneOperator(rate, iwy, T, T, T + NZ, zeros_.data(), gy, ly, NZ);
    PlaneOperator(rate + NZ, iwy + NZ, T + NZ, T, T + 2 * NZ, gy, gy + NZ, ly + NZ, P - 2 * NZ);
    const size_t last = P - NZ;
    PlaneOperator(rate + last, iwy + last, T + last, T + last - NZ, T + last, gy + last - NZ, gy + last,
                  ly + last, NZ);
    PlaneOperator(rate, iwz_.data(), T, T - 1, T + 1, gz - 1, gz, lz, P);
    // The face loads at the start of the step (a sweep over the whole step: θ = 1).
    const auto load = [&](double* out, int axis, int face, int J, int K) {
        const TFaceCondition3D& c = run.Faces.Condition(face, I, J, K);
        if (c.Kind != TBoundaryKind3D::Convective)
            return;
        const size_t m = size_t(J - 1) * NZ + size_t(K - 1);
        const int i = axis == 1 ? J : K;
        out[m] += rate[m] / g.Axis[size_t(axis)].Width[size_t(i)] * SurfaceInflow3D(c, T[m]);
    };
    for (const bool high : {false, true}) {
        if (const int face = FaceOf3D(1, high); run.Faces.HasConvective(face))
            for (int K = 1; K <= g.NZ; ++K)
                load(ly, 1, face, high ? g.NY : 1, K);
        if (const int face = FaceOf3D(2, high); run.Faces.HasConvective(face))
            for (int J = 1; J <= g.NY; ++J)
                load(lz, 2, face, J, high ? g.NZ : 1);
    }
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

namespace {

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

// Asks for the entries first..first + count - 1 of the arrays (null: none)
// ahead of their use: the rows of a batch lie a stride apart (along X a whole
// plane) in runs too short for the processor to see them coming.
void PrefetchRow(std::int64_t first, size_t count, std::initializer_list<const double*> arrays)
{
    constexpr size_t PerLine = 64 / sizeof(double);
    for (const double* a : arrays)
        if (a)
            for (size_t q = 0; q < count; q += PerLine)
                __builtin_prefetch(a + first + std::int64_t(q));
}

} // namespace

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
        if (contiguous && i + 2 <= N)
            PrefetchRow(w.node[0] + (i + 1) * st, Bs, {cap, G, s.Field, s.Base, s.Add[0], s.Add[1]});
        ForRow(w, contiguous, (i - 1) * st, [&](auto node) {
            RowCouplings(node, Bs, cap, G, s.Field, invWidth[i] * s.Fraction, w.gBefore.data(),
                         w.a.data() + row, w.c.data() + row, w.f.data() + row);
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
    const int adds = s.Add[1] ? 2 : s.Add[0] ? 1 : 0;
    const auto rows = adds == 2 ? LineRows<2> : adds == 1 ? LineRows<1> : LineRows<0>;
    rows(a, c, f - Bs, f, f + Bs, s.ExplicitWeight, w.add0.data() + Bs, s.AddWeight[0], w.add1.data() + Bs,
         s.AddWeight[1], w.sub.data() + Bs, w.diag.data() + Bs, w.sup.data() + Bs, d, count);
    // The gas loads of the line ends.
    const double we = s.ExplicitWeight;
    for (int end = 0; end < 2; ++end) {
        if (!s.Start->HasConvective(FaceOf3D(s.Axis, end == 1)))
            continue;
        const size_t row = size_t(end ? N : 1) * Bs;
        for (size_t q = 0; q < Bs; ++q) {
            const size_t e = size_t(end) * Bs + q;
            w.diag[row + q] -= 0.5 * w.slope[e];
            w.d[row + q] += we * w.load[e] + 0.5 * (w.implicitLoad[e] - w.slope[e] * w.f[row + q]);
        }
    }
    if (anyPrescribed_)
        Fixed(run, s, from, Bs, w);
    SolveLines(w.sub.data(), w.diag.data(), w.sup.data(), w.d.data(), N, Bs);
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
