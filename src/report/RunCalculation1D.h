#pragma once
// The calculation of a one-dimensional job with its report, as the Calculation
// command runs it after saving the job; the test driver calidrex_run1d runs the
// same routine.

#include <QString>

// How a run ended.
enum class TCalculationOutcome {
    Calculated,  // complete run, the whole report written
    Refused,     // the checks refused the job: nothing calculated, the report untouched
    Stopped,     // the run was stopped or diverged
    ReportFailed // a report routine could not write (the user was told)
};

// True when the report of `JobFile` (its name with the extension ".TMU") would
// be the file the job was read from or saved to (JobFileOnDisk): the same file,
// also through a link, or its name in another letter case.
bool ReportWouldReplaceJob(const QString& JobFile);
// False, after telling the user, when ReportWouldReplaceJob. (After a
// calculation the job's name is that of its report, which is no job file.)
bool CheckReportName(const QString& JobFile);
// Why the report of `JobFile` could not be saved over what is at its name now
// (SaveTargetFault, as the report writer saves it, the open job protected);
// empty when it could.
QString ReportTargetFault(const QString& JobFile);
// False, after telling the user, when ReportTargetFault names a fault (the
// report being the job itself is CheckReportName's). Asked before anything is
// calculated; the save of the report checks again.
bool CheckReportTarget(const QString& JobFile);

// The checks of the current one-dimensional job before anything is calculated
// or written: the report is not the job file, every value lies in its range,
// the calculation's input check passes and the grid fits. On a fault tells the
// user, sets StopRequested and returns false.
bool CheckJobBeforeCalculation1D();

// Checks the report's target (CheckReportTarget: ReportFailed) and the job
// (CheckJobBeforeCalculation1D); a refused job leaves an existing report as it was. Then writes the echo and the output heading of the report
// (the job's name with ".TMU"), runs Calculate1D and, after a complete run,
// writes the results of every output time, the history tables and the end;
// after a stopped run the closing lines of a stopped calculation. Leaves
// JobFileName naming the report, as the report routines do. Nothing is
// calculated when the heading cannot be written.
TCalculationOutcome RunCalculation1D();
