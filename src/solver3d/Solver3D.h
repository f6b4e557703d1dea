#pragma once
// The three-dimensional calculation: the driver that runs the scheme of
// Method3D over the time steps and fills the result rows of Model3D.TN3D.
//
// It talks to the program as the one-dimensional solver does: the progress
// window through CalculationProgress() (gauge, estimate, pending events, Esc
// sets StopRequested), messages through LocalizedMessageDlg with the numbered
// texts, the beep through MessageBeep, and the open 3D picture through the
// closer installed with SetPictureWindowCloser3D.

#include "app/CalidrexDecla.h"

#include <cstdint>
#include <functional>

// State of the last or running calculation.
struct TSolver3DState {
    double TimeStep3D = 0;          // s
    bool UniformGrid3D = false;     // one block on every axis
    bool PartialFaceActive = false; // flags of the last ComputeFaceLoad call of a scheme
    bool NodeInPolygon = false;
    bool Running = false;
    std::int64_t StepsDone = 0; // steps computed by the last run
};
extern TSolver3DState Solver3DState;

inline auto& TimeStep3D = Solver3DState.TimeStep3D;
inline auto& UniformGrid3D = Solver3DState.UniformGrid3D;
inline auto& PartialFaceActive = Solver3DState.PartialFaceActive;
inline auto& NodeInPolygon = Solver3DState.NodeInPolygon;

// Runs the calculation of the current job into `TN3D` (the caller passes
// Model3D.TN3D). Row 0 holds the start field, row r (1..OutputTimeCount) the
// field after the step that reaches output time r; the end time is the last
// output time and the run makes exactly TimeStepCount steps. The job is checked
// first (grid, categories, tables, face loads, method, memory); a refused job
// is reported with a message. StopRequested is False after a complete run
// (ResultsUpToDate True) and True after a refusal, a stop or an implausible
// temperature (ResultsUpToDate False; rows not stored hold zeros).
void Calculate3D(TPlotTempArray& TN3D);

// True while Calculate3D runs: a second run and edits of the model are refused.
bool Calculation3DRunning();

// Steps computed by the last run.
std::int64_t Calculation3DStepsDone();

// Checks the job for a run with `method`; on a fault tells the user and
// returns false.
bool CheckJob3D(int method);

// Installs what closes the open 3D picture window (nullptr: nothing). Returns
// the previous one.
std::function<void()> SetPictureWindowCloser3D(std::function<void()> closer);
