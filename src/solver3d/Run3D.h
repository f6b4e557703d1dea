#pragma once
// What the three schemes share in one run: the grid, the face conditions, the
// node temperatures and properties, the conductance between nodes, and the
// message of a temperature out of range.
// Internal to the solver.

#include "solver3d/FaceLoad3D.h"
#include "solver3d/Properties3D.h"
#include "solver3d/Solver3D.h"
#include "solver3d/SolverGrid3D.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

struct TRun3D {
    TSolverGrid3D Grid;
    TFaceBoundaries3D Faces;
    double TimeStep = 0; // s
    double EndTime = 0;  // s
    double Time = 0;     // s, start of the step in progress
    std::int64_t StepCount = 0;

    // Per node number 1..NodeCount (entries 0 and NodeCount + 1 unused).
    std::vector<std::uint8_t> Category;
    std::vector<double> Temperature;     // °C, the start of the step until the scheme replaces it
    std::vector<double> StepPerCapacity; // TimeStep / (ρ·c) at Temperature, where a scheme keeps it
    std::vector<std::uint8_t> HintLambda, HintHeat; // the table segment of the last lookup

    std::vector<TCategoryTable3D> LambdaTable, HeatTable; // per category
    std::vector<double> StepOverDensity;                  // per category: TimeStep / ρ

    // The bounds every temperature of the step in progress must keep, set by
    // the driver before the step. A scheme that checks its new temperatures
    // against them as it writes them sets CheckedInside when all lie within
    // (not a number never does); otherwise the driver checks them.
    double CheckLow = 0, CheckHigh = 0;
    bool CheckedInside = false;

    // Sizes the arrays, takes the categories and tables of the model and the
    // start temperatures (TimeStep set first).
    void Prepare(const TData3D& model);
    // λ and TimeStep / (ρ·c) of the nodes first..last at their temperatures
    // into lambda[0..] and rate[0..]. With `keepSegments` the nodes keep the
    // table segments found for the next step; without, their segments are
    // neither read nor written (another thread may be looking them up).
    void PropertiesOf(std::int64_t first, std::int64_t last, double* lambda, double* rate, bool keepSegments);
    // TimeStep / (ρ·c) of node n.
    double StepOverCapacity(std::int64_t n) const { return StepPerCapacity[size_t(n)]; }
};

// Conductance per area (W/m²°C) between two nodes at distance h with
// conductivities a and b: the series resistance of two half spacings.
inline double PairConductance3D(double a, double b, double h)
{
    // Without a branch, so that loops of it vectorise; a + b = 0 gives 0.
    return 2 * a * b / (std::max(a + b, 1e-300) * h);
}

// The temperature of a node on one or more prescribed faces: the mean of the
// values of its prescribed faces (on an edge or a corner between two or three
// of them); false when none of its faces is prescribed. Faces of another kind
// at the node do not count. (All three schemes.)
bool PrescribedTemperature3D(const TRun3D& run, int I, int J, int K, double& temperature);
// The same with the values of `faces`.
bool PrescribedTemperature3D(const TSolverGrid3D& grid, const TFaceBoundaries3D& faces, int I, int J, int K,
                             double& temperature);

// The message of node `node` at `temperature`, outside the range [low, high]
// that the loads allow, after `minutes`: the numbers with six significant
// digits, or with as many more as it takes for the temperature to read
// outside the range.
QString OutOfRangeText3D(double temperature, std::int64_t node, double minutes, double low, double high);

// One scheme: advances run.Temperature by one step from the start-of-step
// temperatures and the properties at them, which it finds itself
// (TRun3D::PropertiesOf) as it needs them.
class IScheme3D {
public:
    virtual ~IScheme3D() = default;
    virtual void Prepare(TRun3D& run) = 0;
    virtual void Step(TRun3D& run) = 0;
    // True when a step reads the face loads in its middle as well as at its
    // start and its end.
    virtual bool ReadsMiddleOfStep() const { return false; }
    // The largest time step (s) the scheme's stability rule allowed in the
    // step just made, and the node that sets it; infinite (node 0) for a
    // scheme without such a rule.
    virtual double StableTimeStep(std::int64_t& node) const
    {
        node = 0;
        return std::numeric_limits<double>::infinity();
    }
};

// The scheme of a method code, or null for a code without one.
std::unique_ptr<IScheme3D> MakeScheme3D(int method);
std::unique_ptr<IScheme3D> MakeExplicitScheme3D();
std::unique_ptr<IScheme3D> MakeThreePassScheme3D(); // method 1
std::unique_ptr<IScheme3D> MakeLodScheme3D();        // method 2
