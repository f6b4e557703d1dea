#include "app/FireCurves.h"

#include <algorithm>

namespace {

constexpr int RowsWithoutCooling = 10;
constexpr int RowsWithCooling = 13;
// The standard rows 1..8 (row 1 takes the start temperature), and the time
// from which the last standard temperature holds.
constexpr double StandardTime[] = {0, 3, 5, 10, 30, 60, 90, 120};
constexpr double StandardTemp[] = {0, 890, 1140, 1200, 1300, 1350, 1300, 1200};
constexpr int StandardRows = 8;
constexpr double HoldTemperature = 1200;

// Cooling rows after the end of the fire: (minutes after the end, °C).
struct TCoolingRow {
    double After, Temp;
};
constexpr TCoolingRow CoolingRows[] = {{10, 600}, {30, 300}, {90, 150}};

} // namespace

TRabtZtvTimes RabtZtvTimes(bool Train)
{
    return Train ? TRabtZtvTimes{RabtRiseEndMinutes, RabtHoldEndTrain, RabtCoolEndTrain}
                 : TRabtZtvTimes{RabtRiseEndMinutes, RabtHoldEndCar, RabtCoolEndCar};
}

TRwsTable RwsTable(double T0, double Duration, bool WithCooling)
{
    const double D = std::max(Duration, 0.0);
    TRwsTable t;
    for (int r = 1; r <= StandardRows; ++r) {
        t.X[r] = StandardTime[r - 1];
        t.Y[r] = r == 1 ? T0 : StandardTemp[r - 1];
    }
    t.X[9] = D;
    t.Y[9] = HoldTemperature;

    // Before the last standard time, the rows from the segment that holds D
    // onwards all become (D, T(D)); a D on a breakpoint ends its segment.
    if (D < StandardTime[StandardRows - 1]) {
        for (int i = 1; i < StandardRows; ++i) {
            if (t.X[i] <= D && D <= t.X[i + 1]) {
                const double TD = t.Y[i] + (t.Y[i + 1] - t.Y[i]) * (D - t.X[i]) / (t.X[i + 1] - t.X[i]);
                for (int r = i + 1; r <= 9; ++r) {
                    t.X[r] = D;
                    t.Y[r] = TD;
                }
                break;
            }
        }
    }

    if (!WithCooling) {
        t.Count = RowsWithoutCooling;
        t.X[10] = D + 1;
        t.Y[10] = T0;
        return t;
    }
    t.Count = RowsWithCooling;
    int r = 10;
    for (const TCoolingRow& c : CoolingRows) {
        t.X[r] = D + c.After;
        t.Y[r] = c.Temp;
        ++r;
    }
    t.X[r] = D + CoolingRows[std::size(CoolingRows) - 1].After + 1;
    t.Y[r] = T0;
    return t;
}

TRwsTable RwsTableOf(const TTempRandvoorwaarden& Side)
{
    const RWSBrandkrommeTyp& rws = Side.RWSBrandkromme;
    return RwsTable(Side.TEMPTNUL, rws.QDuurTan, rws.InclAfkoelfase);
}

void RefreshRwsTables(TTempRandvoorwaarden& Side)
{
    RWSBrandkrommeTyp& rws = Side.RWSBrandkromme;
    const TRwsTable plain = RwsTable(Side.TEMPTNUL, rws.QDuurTan, false);
    rws.NPUNTENLTan = plain.Count;
    rws.XBRANDLTan = plain.X;
    rws.YBRANDLTan = plain.Y;
    const TRwsTable cooling = RwsTable(Side.TEMPTNUL, rws.QDuurTan, true);
    rws.NPUNTENLTanInclAfkoeling = cooling.Count;
    rws.XBRANDLTanInclAfkoeling = cooling.X;
    rws.YBRANDLTanInclAfkoeling = cooling.Y;
}
