#include "report/RunCalculation1D.h"

#include "app/CalidrexDecla.h"
#include "report/CalidrexUitvoer.h"
#include "solver1d/Solver1D.h"

TCalculationOutcome RunCalculation1D()
{
    if (!WriteReportOutputHeader())
        return TCalculationOutcome::ReportFailed;
    Calculate1D();
    if (StopRequested)
        return WriteReportCalculationStopped() ? TCalculationOutcome::Stopped : TCalculationOutcome::ReportFailed;
    for (int k = 1; k <= OutputTimeCount; ++k)
        if (!WriteReportAtOutputTime(k))
            return TCalculationOutcome::ReportFailed;
    if (!WriteReportTemperatureTables() || !WriteReportEnd())
        return TCalculationOutcome::ReportFailed;
    return TCalculationOutcome::Calculated;
}
