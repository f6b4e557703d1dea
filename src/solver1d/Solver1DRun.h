#pragma once
// Shared machinery of the three schemes: per-run layer and node data, property
// lookup per node, cavity exchange and the run frame. Internal to the solver.

#include "solver1d/Solver1D.h"

#include <array>
#include <vector>

namespace solver1d {

// A property table of one layer prepared for fast lookup. Gives exactly the
// values of InterpolateProperty.
class TFastTable {
public:
    void Build(const TPropertyTable& table, int layer, int points);
    bool Constant() const { return n_ == 1; }
    double First() const { return Y_[0]; }
    // `hint` is the interval found last time for this node.
    double Eval(double t, int& hint) const
    {
        if (t <= T_[0])
            return Y_[0];
        if (T_[n_ - 1] <= t)
            return Y_[n_ - 1];
        if (!ascending_)
            return InterpolateProperty(*table_, layer_, n_, t);
        int h = hint;
        if (!(T_[h] < t && t <= T_[h + 1])) {
            h = Search(t);
            if (h < 0)
                return Y_[0];
            hint = h;
        }
        return s_[h] * t + b_[h];
    }

private:
    int Search(double t) const;

    int n_ = 1;
    bool ascending_ = true;
    const TPropertyTable* table_ = nullptr;
    int layer_ = 1;
    std::array<double, MaxTablePoints> T_{}, Y_{}, s_{}, b_{};
};

struct TLayerData {
    double rho = 0, dx = 0, dx2 = 0;
    int first = 0; // first node owned by the layer (node 1 for layer 1, else the node after the previous interface)
    int last = 0;  // its interface node (NodeCount for the last layer)
    bool cavity = false, radiationOnly = false, max100 = false;
    TFastTable k, c;
};

// A cavity with its two faces: node a (left face, owned by the layer before) and
// node b (right face, owned by the cavity).
struct TCavity {
    int a = 0, b = 0;
    double g = 0;       // grey parallel-plate exchange factor σ/(1/εl + 1/εr − 1)
    double qNow = 0;    // exchange a→b at the start of the step (W/m²)
    double qPrev = 0;   // the same of the previous step (Crank-Nicolson)
    bool hasPrev = false;
};

// Energy balance of the cell around an interface node: heat capacity per area
// C, conductances per area to the left and right neighbour (0 across a
// radiation-only cavity) and the cavity whose radiation exchange reaches it.
// (T' - T)·C/dt = gLeft·(T[i-1] - T) + gRight·(T[i+1] - T) + sign·exchange.
struct TFaceCell {
    double f = 0;           // dt / C
    double gLeft = 0, gRight = 0;
    int cavity = -1;        // index into TRun::cavities, or -1
    double sign = 0;        // -1 on the cavity's left face, +1 on its right face
};

// The temperatures a run can reach. Without heat entering from outside, no
// temperature falls below the lowest, nor rises above the highest, of the start
// temperatures, the gas and prescribed temperatures the run has used so far, the
// temperature of the surroundings that a surface radiates to, and 100 °C where a
// layer is held at it. Absorbed radiation takes the upper bound away, a
// negative radiation the lower one. What lies beyond the bounds that hold by
// more than rounding and the accuracy of a scheme (a ten-thousandth of the
// range), or beyond -273.15 °C and 10000 °C, is no result.
class TLoadRange {
public:
    // The range at the start of a run: its start temperatures and loads.
    void Start(const double* T, int N, const std::array<double, 2>& gas);
    // Takes in the loads of the step just made.
    void AfterStep(const std::array<double, 2>& gas, const std::array<double, 2>& radiation);
    // The first node 1..N whose temperature lies outside, or 0.
    int FindOutside(const double* T, int N) const;
    // The bounds that FindOutside takes.
    double Lowest() const;
    double Highest() const;

private:
    void Include(double t);

    double low_ = 0, high_ = 0;
    bool lowHolds_ = true, highHolds_ = true;
    std::array<bool, 2> gasUsed_{}, fluxEnters_{};
};

struct TRun {
    int N = 0;
    std::array<TLayerData, MaxLayers + 2> layer{};
    std::vector<double> kOwn, cOwn;      // [node] properties in the owning layer's tables
    std::vector<double> kNext, cNext;    // [interface node] properties in the next layer's tables
    std::vector<int> hintK, hintC, hintKn, hintCn;
    std::vector<TCavity> cavities;
    std::vector<int> cavityAtFace;       // [node] index into cavities, or -1

    // Loads of both sides, kept between steps.
    std::array<double, 2> gas{}, radiation{};
    std::array<double, 2> fluxPrev{}; // surface flux of the previous step (Crank-Nicolson)
    std::array<bool, 2> hasFluxPrev{};
    TLoadRange range;

    void Prepare();
    // The cell of interface node i (the last node of layer L < LayerCount).
    TFaceCell FaceCell(int L) const;
    // Cavity exchanges at the temperatures `T`.
    void EvaluateExchanges(const double* T);
    // Properties of every node at the temperatures `T` (1-based).
    void EvaluateProperties(const double* T);
};

// Exchange by radiation from face a to face b (W/m², positive when a is warmer).
double CavityExchange(const TCavity& cav, const double* T);

// First node 2..N-1 whose temperature is out of range, or 0.
int FindDivergence(const double* T, int N);
// Tells the user about divergence at `node`, whose temperature lies outside
// [low, high], asking for more time steps, and sets StopRequested.
void ReportDivergence(int node, double temperature, bool beep, double low = -273.15, double high = 10000);

// Conduction estimate of the surface flux (positive into the construction) of a
// side whose temperature is prescribed.
double ConductionEstimate(int side, const TRun& run, const double* T);

// Row of a surface node in the implicit scheme: a half cell with conduction
// to the inner neighbour (2F), convection (F·B) when the side has a gas load,
// and the surface flux q; or the prescribed temperature. With the heat-flux
// records of the step.
struct TSurfaceRow {
    double diag = 1, offDiag = 0, rhs = 0;
    double flux = 0, radiative = 0;
};
TSurfaceRow ImplicitSurfaceRow(int side, const TRun& run, const double* T);

// Loads side `side` at the current time and puts its implicit surface row into
// A and d, with the heat-flux records.
void PutImplicitSurfaceRow(int side, TRun& run, const double* T, TAMatRow* A, double* d);

// Records the surface fluxes of the step in progress.
void RecordHeatFlux(int side, double total, double radiative);
// Writes column `column` of the history row `row`.
void RecordHistory(int row, int column, double T);
// Writes both surface temperatures into the history row `row`.
void RecordSurfaceHistory(int row, const double* T, int N);

// Writes the temperatures after the last of `steps` steps into the history row
// after the last stored one.
void RecordFinalHistory(const TRun& run, int steps);

// Start of a step at the temperatures T: false after divergence (reported,
// with a beep when `beep`); else the node properties and cavity exchanges are
// evaluated.
bool StartStep(TRun& run, const double* T, bool beep);

// The interior nodes lo..hi of layer L (after the surface node or the interface
// node before the layer, up to the node before the layer's own interface), the
// per-layer constants of their rows and the conductivity of the node before lo
// in this layer's table.
struct TInteriorNodes {
    const TLayerData& ld;
    double dtRho, inv, inv4;
    int lo, hi;
    double kBefore;
};
inline TInteriorNodes InteriorNodes(const TRun& run, int L, double dt)
{
    const TLayerData& ld = run.layer[L];
    const double inv = 1 / ld.dx2;
    const int lo = L == 1 ? 2 : ld.first;
    return {ld, dt / ld.rho, inv, 0.25 * inv, lo, ld.last - 1, L == 1 ? run.kOwn[1] : run.kNext[lo - 1]};
}

// Rows lo..hi of the nodes above 100 °C hold them at 100 °C.
inline void HoldRowsAt100(int lo, int hi, const double* T, TAMatRow* A, double* d)
{
    for (int i = lo; i <= hi; ++i) {
        if (T[i] > 100) {
            A[i] = {0, 1, 0};
            d[i] = 100;
        }
    }
}

// The time loop goes on while the end time is not passed, and then while an
// output time is still unstored (one step each at most).
bool RunContinues(double time, int nextOutput, int& extraSteps);
// Number of steps a run takes.
long long RunStepCount();

enum class TFrameOrder { Implicit, Explicit, CrankNicolson };

// The steps of one time step that a scheme supplies: returns false when the
// step found divergence (the scheme has reported it).
class IScheme {
public:
    virtual ~IScheme() = default;
    virtual bool Step(TRun& run, bool store, int historyRow) = 0;
};

// Grid set-up, the time loop with progress, stop, output rows, history and
// heat-flux records, and the normal end.
void RunFrame(TFrameOrder order, IScheme& scheme);

} // namespace solver1d
