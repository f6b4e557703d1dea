#pragma once
// The one-dimensional calculation: grid, property lookup, the run frame and the
// three time-stepping schemes. Results go to the result globals of the job
// (TemperatureAtOutputs, InterfaceHistory, HeatFlux*, StoredRowCount).

#include "app/CalidrexDecla.h"
#include "solver1d/TridiagonalSolver.h"

#include <array>
#include <vector>

// ---------------------------------------------------------------------------
// Grid and time-loop state of the one-dimensional calculation

using TNodeArray = std::array<double, MaxNodes1D + 2>; // nodes 1..5000

extern TNodeArray NodeTemp; // temperatures (°C), the solution of a step
extern TNodeArray NodeWork; // right-hand side / start-of-step temperatures
extern TAMat CoefficientMatrix;

extern int NodeCount;          // nodes of the grid; node 1 left surface, NodeCount right surface
extern int NextInterfaceNode;  // node walk: the interface node of WalkLayer
extern int WalkLayer;          // node walk: layer of the current node
extern double WalkPlace;       // place (m) of the current node, used by the report's walk
extern int StoredRowCount;     // time steps performed by the last complete run
extern int NextOutputIndex;    // next output time to store
extern int StoreInterval;      // the history keeps every StoreInterval-th step
extern double CurrentTime;     // time reached (s)
extern double TimeStep;        // time step (s)
extern int StepNumber;         // 1-based number of the step in progress
extern bool PlaceStepsPending; // the report prints the node count once
extern LayerInts LayerElementCount;     // elements per layer
extern LayerDoubles LayerTargetStep;    // wanted element size (m)
extern LayerDoubles LayerDiffusivity;   // first-point diffusivity (m²/s)
extern LayerDoubles LayerElementSize;   // element size (m)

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

// ---------------------------------------------------------------------------
// The calculation

// Checks the job; on a fault tells the user, sets StopRequested and returns false.
bool CheckJob1D();

// Runs the job with the scheme it asks for (explicit, Crank-Nicolson or
// implicit). StopRequested is False after a complete run, True when the job was
// refused (CheckJob1D), the grid was too large, the user stopped or the run
// diverged. Each scheme checks the job itself.
void Calculate1D();
void Calculate1DImplicit();
void Calculate1DExplicit();
void Calculate1DCrankNicolson();

// Stores the node temperatures of output time k into TemperatureAtOutputs[k].
void StoreOutputRow(int k, const TNodeArray& nodes);
