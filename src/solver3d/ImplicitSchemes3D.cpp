// Methods 1 and 2: implicit sweeps that solve whole grid lines of one axis
// (Sweeps3D.h, where L is the conduction along an axis).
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
// to a later one. The sweeps themselves: Sweeps3D.h.

#include "solver3d/Run3D.h"
#include "solver3d/Sweeps3D.h"

#include <array>
#include <iterator>
#include <memory>
#include <vector>

namespace {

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
        sweeps_.Update(run, ly_.data(), lz_.data()); // and Ly(T), Lz(T)
        double* T = run.Temperature.data();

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
