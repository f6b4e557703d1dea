#pragma once
// Fire curves that follow from a few settings of a side: the RABT-ZTV phase
// ends of a train or car tunnel, and the RWS table from the start temperature,
// the fire duration and the cooling phase. The solver, the boundary-condition
// editor and the graphs all take them from here.

#include "app/CalidrexDecla.h"

// Ends of the rise, the full fire and the cooling of the RABT-ZTV curve (min).
struct TRabtZtvTimes {
    double RiseEnd = 0, HoldEnd = 0, CoolEnd = 0;
};
TRabtZtvTimes RabtZtvTimes(bool Train);

// An RWS table: Count points (time [min], gas temperature [°C]) from index 1.
struct TRwsTable {
    int Count = 0;
    XYBEL X{}, Y{};
};

// The standard RWS rows, cut at the fire duration D (min): 10 rows without
// cooling phase, 13 with it; the first and last rows carry the start temperature T0.
TRwsTable RwsTable(double T0, double Duration, bool WithCooling);

// The table of a side's record that its cooling flag chooses, built from its
// start temperature and duration.
TRwsTable RwsTableOf(const TTempRandvoorwaarden& Side);

// Writes both RWS tables of the record from its start temperature and duration.
void RefreshRwsTables(TTempRandvoorwaarden& Side);
