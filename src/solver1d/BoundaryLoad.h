#pragma once
// Loads on the two surfaces of a one-dimensional wall as functions of time.

#include "app/CalidrexDecla.h"

// Gas temperature (°C) and absorbed radiation (W/m²) of `side` (0 left, 1 right)
// at `time` (s). The gas temperature is only assigned for a side with a gas
// load (types 1 and 3), and some curves leave it as it was; the radiation is
// only assigned for a side with a radiation load (types 2 and 3).
void ComputeBoundaryLoad(int side, double& gasTemperature, double& radiation, double time);

// Where a curve is read at a time where it jumps (the end of a timed fire, a
// vertical table segment): its value at that time, which is the value just
// before it, or the value just after it.
enum class TCurveLimit { At, JustBefore, JustAfter };

// Gas temperature (°C) of the curve (TEMPVERLOOP) of `bc` at `time` (s).
// `rabtTrain` chooses the tunnel kind of the RABT-ZTV curve; the block, ISO
// and hydrocarbon curves hold until their duration plus `holdExtra` (s).
// Leaves `tg` as it was where the curve gives no value.
void CurveGasTemperature(const TTempRandvoorwaarden& bc, bool rabtTrain, double time, double holdExtra,
                         double& tg, TCurveLimit limit = TCurveLimit::At);

// Text of the refusal of a load table whose point count lies outside 1 to
// MaxTablePoints; the side's or face's number follows it.
inline constexpr int LoadTablePointsText = 1196;

// True when the gas-temperature curve of `bc` can be evaluated as far as its
// table goes: a table curve (TEMPVERLOOP 4) needs 1 to MaxTablePoints points.
// The one- and the three-dimensional calculation refuse a curve without.
bool GasCurveTableUsable(const TTempRandvoorwaarden& bc);

// Surface flux q (W/m², positive into the construction) of `side` with surface
// temperature Ts, gas temperature Tg and radiation R, for a surface whose
// temperature is not prescribed: the radiation minus back radiation (types 2
// and 3), or the flame radiation (type 1).
double SurfaceFlux(int side, double Ts, double Tg, double R);

// Value at `time` (s) of a (minutes, value) table of n points: the later of the
// intervals that hold the time wins, an interval of zero width gives its later
// point; with `earlierWins` the earlier interval wins (the value just before a
// vertical segment). Returns false when no interval holds the time.
bool InterpolateLoadTable(const double* X, const double* Y, int n, double time, double& value,
                          bool earlierWins = false);
