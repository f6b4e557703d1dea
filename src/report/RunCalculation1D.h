#pragma once
// The calculation of a one-dimensional job with its report, as the Calculation
// command runs it after saving the job; the test driver calidrex_run1d runs the
// same routine.

// How a run ended.
enum class TCalculationOutcome {
    Calculated,  // complete run, the whole report written
    Stopped,     // the input check refused the job, or the run was stopped or diverged
    ReportFailed // a report routine could not write (the user was told)
};

// Writes the echo and the output heading of the report (the job's name with
// ".TMU"), runs Calculate1D and, after a complete run, writes the results of
// every output time, the history tables and the end; after a stopped run the
// closing lines of a stopped calculation. Leaves JobFileName naming the report,
// as the report routines do. Nothing is calculated when the heading cannot be
// written.
TCalculationOutcome RunCalculation1D();
