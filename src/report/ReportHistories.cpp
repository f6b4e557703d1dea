// The temperature, heat-flux and derivative histories of a calculation.

#include "report/ReportParts.h"

#include "app/ResourceLocalizer.h"
#include "solver1d/Solver1D.h"

#include <algorithm>
#include <cmath>

namespace report {

// ---------------------------------------------------------------------------
// Histories

// The stored steps of a walk over steps 1..steps: step j is stored when it is
// the first or follows the previous stored one by StoreInterval steps; stored
// step c (1-based) is the history row c at time (j - 1)·TimeStep. A stored step
// is printed when more than PlaceStepInterval stored steps have passed since
// the last printed one (time 0 counting as printed).
struct TStoredStep {
    long long step = 0;
    int row = 0;
    double time = 0; // s
    bool printed = false;
};

template <class Visit>
void WalkStoredSteps(long long steps, Visit visit)
{
    steps = std::min<long long>(steps, 24999998);
    const long long interval = std::max(StoreInterval, 1);
    int printCounter = 1;
    int row = 1;
    for (long long j = 1; j <= steps; j += interval, ++row, ++printCounter) {
        TStoredStep s{j, row, double(j - 1) * TimeStep, false};
        if (printCounter > PlaceStepInterval) {
            s.printed = true;
            printCounter = 1;
        }
        visit(s);
    }
    CurrentTime = double(std::max(steps, 0LL)) * TimeStep;
}

// The last history row the calculation filled.
int LastFilledRow()
{
    if (StoredRowCount < 1)
        return 0;
    return (StoredRowCount - 1) / std::max(StoreInterval, 1) + 1;
}

float History(int row, int column)
{
    if (row < 0 || size_t(row) >= InterfaceHistory.size())
        return 0;
    const auto& r = InterfaceHistory[size_t(row)];
    return size_t(column) < r.size() ? r[size_t(column)] : 0.0f;
}

void TemperatureHistory(TReportLines& r, int column)
{
    const auto row = [&r, column](double time, int historyRow) {
        r.P() << R(time / 60, 8, 2) << Blanks(4) << R(History(historyRow, column), 8, 2);
        r.E();
    };
    // The last step is printed once, whatever the counters say: as the final
    // state at the final time, kept in the row after the last stored one.
    WalkStoredSteps(StoredRowCount, [&](const TStoredStep& s) {
        if (s.printed && s.step < StoredRowCount)
            row(s.time, s.row);
    });
    if (StoredRowCount >= 1)
        row(double(StoredRowCount) * TimeStep, LastFilledRow() + 1);
}

void PlaceHeading(TReportLines& r, double x)
{
    r.S(TNR, 9, Black) << "(" << LoadUIText(159) << " =" << R(x, 8, 3) << " [m])";
    r.E();
}

void TemperatureTables(TReportLines& r)
{
    r.S(TNR, 12, Blue, B);
    r.E();
    r.P() << LoadUIText(141);
    r.E();
    double x = 0;
    for (int k = 0; k <= Layers(); ++k) {
        if (k > 0)
            x += LayerThickness[size_t(k)];
        r.S(CN, 12, Black, B);
        r.E();
        if (k < LayerCount)
            r.P() << LoadUIText(142) << N(k + 1);
        else
            r.P() << LoadUIText(1038) << N(k);
        r.E();
        PlaceHeading(r, x);
        TableHead(r.S(CN, 10, Black, B) << LoadUIText(139), " [min.]         [°C]", "----------|--------------", 10);
        TemperatureHistory(r, k + 1);
    }
}

void HeatFluxTable(TReportLines& r)
{
    if (HeatFluxLeft.empty() || HeatFluxRight.empty())
        return;
    r.P();
    r.E();
    r.P();
    r.E();
    r.S(TNR, 12, Blue, B) << LoadUIText(1218);
    r.E();
    r.P();
    r.E();
    TableHead(r.S(CN, 10, Black) << LoadUIText(1219), " [min.]        [kW/m2]          [kW/m2]",
              "----------+----------------+----------------");
    WalkStoredSteps(StoredRowCount, [&](const TStoredStep& s) {
        const size_t i = size_t(s.step - 1);
        if (!s.printed || i >= HeatFluxLeft.size() || i >= HeatFluxRight.size())
            return;
        r.P() << " " << R(s.time / 60, 9, 2) << Blanks(4) << R(HeatFluxLeft[i] / 1000.0, 9, 3) << Blanks(8)
              << R(HeatFluxRight[i] / 1000.0, 9, 3);
        r.E();
    });
}

void DerivativeTables(TReportLines& r)
{
    r.P();
    r.E();
    r.P();
    r.E();
    r.S(TNR, 12, Blue, B) << LoadUIText(143);
    r.E();
    const int lastRow = LastFilledRow();
    double x = 0;
    for (int L = 1; L <= Layers(); ++L) {
        if (L > 1)
            x += LayerThickness[size_t(L - 1)];
        r.S(CN, 12, Black, B);
        r.E();
        r.P() << LoadUIText(142) << N(L);
        r.E();
        PlaceHeading(r, x);
        r.S(CN, 10, Black, B);
        r.E();
        TableHead(r.P() << LoadUIText(140), " [min.]         [°C/min.]", "----------|--------------", 10);
        double previous = TimeStep;
        WalkStoredSteps(StoredRowCount - 1, [&](const TStoredStep& s) {
            // A central difference needs the rows before and after.
            if (s.printed && s.row >= 2 && s.row + 1 <= lastRow) {
                const double dt = 2 * std::abs(s.time - previous) / 60;
                const double D = (double(History(s.row + 1, L)) - double(History(s.row - 1, L))) / dt;
                r.P() << R(s.time / 60, 9, 2) << Blanks(4) << R(D, 10, 4);
                r.E();
            }
            previous = s.time;
        });
    }
}

} // namespace report

using namespace report;

bool WriteReportTemperatureTables()
{
    if (Mode3D)
        return Results3DTables();
    if (!ContinueDocument(true))
        return false;
    TReportLines r;
    TemperatureTables(r);
    HeatFluxTable(r);
    DerivativeTables(r);
    return Append(r);
}
