#pragma once
// The one-dimensional calculation: grid, property lookup, the run frame and the
// three time-stepping schemes. Results go to the result globals of the job
// (TemperatureAtOutputs, InterfaceHistory, HeatFlux*, StoredRowCount).

#include "app/CalidrexDecla.h"
#include "solver1d/TridiagonalSolver.h"

#include <array>
#include <span>
#include <vector>

// ---------------------------------------------------------------------------
// Grid and time-loop state of the one-dimensional calculation

using TNodeArray = std::array<double, MaxNodes1D + 2>; // nodes 1..5000

struct TSolver1DRun {
    TNodeArray NodeTemp{};               // temperatures (°C), the solution of a step
    TNodeArray NodeWork{};               // right-hand side / start-of-step temperatures
    TAMat CoefficientMatrix;
    int NodeCount = 0;                   // nodes of the grid; node 1 left surface, NodeCount right surface
    int NextInterfaceNode = 0;           // node walk: the interface node of WalkLayer
    int WalkLayer = 0;                   // node walk: layer of the current node
    double WalkPlace = 0;                // place (m) of the current node, used by the report's walk
    int StoredRowCount = 0;              // time steps performed by the last complete run
    int NextOutputIndex = 0;             // next output time to store
    int StoreInterval = 1;               // the history keeps every StoreInterval-th step
    double CurrentTime = 0;              // time reached (s)
    double TimeStep = 0;                 // time step (s)
    int StepNumber = 0;                  // 1-based number of the step in progress
    bool PlaceStepsPending = false;      // the report prints the node count once
    LayerInts LayerElementCount{};       // elements per layer
    LayerDoubles LayerTargetStep{};      // wanted element size (m)
    LayerDoubles LayerDiffusivity{};     // first-point diffusivity (m²/s)
    LayerDoubles LayerElementSize{};     // element size (m)
};

extern TSolver1DRun Run1D;

// The fields under their own names.
inline auto& NodeTemp = Run1D.NodeTemp;
inline auto& NodeWork = Run1D.NodeWork;
inline auto& CoefficientMatrix = Run1D.CoefficientMatrix;
inline auto& NodeCount = Run1D.NodeCount;
inline auto& NextInterfaceNode = Run1D.NextInterfaceNode;
inline auto& WalkLayer = Run1D.WalkLayer;
inline auto& WalkPlace = Run1D.WalkPlace;
inline auto& StoredRowCount = Run1D.StoredRowCount;
inline auto& NextOutputIndex = Run1D.NextOutputIndex;
inline auto& StoreInterval = Run1D.StoreInterval;
inline auto& CurrentTime = Run1D.CurrentTime;
inline auto& TimeStep = Run1D.TimeStep;
inline auto& StepNumber = Run1D.StepNumber;
inline auto& PlaceStepsPending = Run1D.PlaceStepsPending;
inline auto& LayerElementCount = Run1D.LayerElementCount;
inline auto& LayerTargetStep = Run1D.LayerTargetStep;
inline auto& LayerDiffusivity = Run1D.LayerDiffusivity;
inline auto& LayerElementSize = Run1D.LayerElementSize;

inline constexpr double StefanBoltzmann = 5.67051e-8; // W/(m²·K⁴)
inline constexpr double KelvinOffset = 273.15;

// Cavity air values written into a cavity layer's tables by the grid set-up.
inline constexpr double CavityAirConductivity = 0.024;
inline constexpr double CavityAirSpecificHeat = 1000.0;
inline constexpr double CavityAirDensity = 1.29;

// ---------------------------------------------------------------------------
// Grid and properties

// Derives time step, element sizes, node numbering and start temperatures and
// sizes the result arrays. Sets `Failed` when the grid exceeds 5000 nodes
// (after telling the user).
void SetUpGrid1D(bool& Failed);

// Value of a (temperature, value) table of `layer` with `points` points at
// `temperature`: end values outside the table, linear in between.
double InterpolateProperty(const TPropertyTable& table, int layer, int points, double temperature);

// Sizes the running minima of E-modulus and compressive strength to `count`
// entries, entries 1..count-1 set to 1e30.
void ResetNodeMinima(int count);

// End of the calculation (s): the last output time.
double EndTime1D();

// Place (m) of every node 1..NodeCount of the grid of the last calculation
// (entry 0 unused).
std::vector<double> NodePlaces1D();
// The same for a grid of `Layers` layers given by its element counts, element
// sizes and thicknesses (each from index 1), for `Nodes` nodes. The last node
// of a layer lies at the sum of the thicknesses up to it, added in layer order,
// so the interfaces and the right surface are where the layers put them, not a
// rounding off.
std::vector<double> NodePlaces1D(int Layers, int Nodes, std::span<const int> Counts,
                                 std::span<const double> Sizes, std::span<const double> Thicknesses);

// ---------------------------------------------------------------------------
// The calculation

// Checks the job; on a fault tells the user, sets StopRequested and returns false.
bool CheckJob1D();

// Runs the job with the scheme it asks for (explicit, Crank-Nicolson or
// implicit). StopRequested is False after a complete run, True when the job was
// refused (CheckJob1D), the grid was too large, the user stopped or the run
// diverged. Each scheme checks the job itself.
void Calculate1D();

// Records the sizes of the grid, the output times and the history with the
// results (ResultDimensions); done at the end of every complete run.
void RecordResultDimensions();
void Calculate1DImplicit();
void Calculate1DExplicit();
void Calculate1DCrankNicolson();

// Stores the node temperatures of output time k into TemperatureAtOutputs[k].
void StoreOutputRow(int k, const TNodeArray& nodes);
