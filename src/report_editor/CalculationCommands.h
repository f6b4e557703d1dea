#pragma once
// The main window's calculation and result commands of a one-dimensional job:
// calculate (save, report, results, editor, graph), the echo of the input, the
// numerical output and the graph of the results, with ShowReport that opens the
// report in a new results editor.
//
// Report name: every report routine leaves JobFileName naming the report
// (".TMU"); ShowReport opens the file JobFileName names; a command that needs
// the job file again puts the job extension back.
//
// Before a report is rewritten, editors showing it are closed (each asks its
// close question), so that no editor saves old text over new results; a
// Cancel there ends the command. The graph window opens through the graph-window
// hooks (app/gui/GraphWindowHooks.h).

// Registers the commands with the main window (program entry).
void RegisterCalculationCommands();

void Berekening1Click();
void Echoinvoergegevens1Click();
void Numeriek1Click();
void GrafischeWeergaveRekenresultatenClick();
void SpeedButton8Click();
void ShowReport();

// Three-dimensional jobs: the run (when the results are not up to date) and the
// temperature picture; false when the run was stopped or another is going.
bool Run3DCalculation();
// The picture of the grid of the three-dimensional job.
void GridPictureCommand3D();
