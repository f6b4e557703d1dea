#include "report/RunCalculation1D.h"

#include "app/CalculationProgress.h"
#include "app/CalidrexDecla.h"
#include "app/JobChecks.h"
#include "app/JobFileCommon.h"
#include "app/JobFileGuard.h"
#include "app/JobFileName.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"
#include "report/CalidrexUitvoer.h"
#include "platform/SaveFile.h"
#include "solver1d/Solver1D.h"


#include <new>

bool ReportWouldReplaceJob(const QString& JobFile)
{
    return IsOpenJobFile(ReportFileOf(JobFile));
}

bool CheckReportName(const QString& JobFile)
{
    // After a calculation the name of the job is that of its report (the report
    // protocol); only the file the job came from is in the way, whatever it holds.
    if (!ReportWouldReplaceJob(JobFile))
        return true;
    LocalizedMessageDlg(LoadUIText(JobText::ReportIsJob), mtError, mbOK);
    return false;
}

QString ReportTargetFault(const QString& JobFile)
{
    // As the report writer will save it, at the end of the run.
    const TProtectedFromSaves keepJob(JobFileOnDisk);
    const TOwnFileSave reportWriter(TOwnFile::Report);
    return SaveTargetFault(ReportFileOf(JobFile), TSaveName::Made);
}

bool CheckReportTarget(const QString& JobFile)
{
    if (ReportWouldReplaceJob(JobFile))
        return true; // CheckReportName says it
    const QString fault = ReportTargetFault(JobFile);
    if (fault.isEmpty())
        return true;
    StopRequested = true;
    LocalizedMessageDlg(LoadUIText(1302) + ReportFileOf(JobFile) + QLatin1Char('\n') + fault, mtError, mbOK);
    return false;
}

bool CheckJobBeforeCalculation1D()
{
    StopRequested = true;
    if (!CheckReportName(JobFileName))
        return false;
    if (const TJobFault fault = JobFault1D()) {
        LocalizedMessageDlg(LoadUIText(JobText::NotCalculated) + fault.Text(), mtError, mbOK);
        return false;
    }
    if (!CheckJob1D())
        return false;
    bool failed = false;
    SetUpGrid1D(failed);
    if (failed)
        return false;
    StopRequested = false;
    return true;
}

namespace {

TCalculationOutcome CalculateWithReport1D()
{
    if (!CheckReportTarget(JobFileName))
        return TCalculationOutcome::ReportFailed;
    if (!CheckJobBeforeCalculation1D())
        return TCalculationOutcome::Refused;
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

} // namespace

TCalculationOutcome RunCalculation1D()
{
    // No save of the run goes over the job itself; after a calculation the
    // job's name is that of its report, which the run may replace.
    const TProtectedFromSaves keepJob(JobFileOnDisk);
    const TCalculationRunning running;
    try {
        return CalculateWithReport1D();
    } catch (const std::bad_alloc&) {
        // The report keeps what it had; a report still growing goes.
        StopRequested = true;
        DiscardPartialReport();
        CalculationProgress().Close();
        LocalizedMessageDlg(LoadUIText(JobText::OutOfMemory), mtError, mbOK);
        return TCalculationOutcome::Stopped;
    }
}
