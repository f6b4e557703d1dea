#pragma once
// How a running calculation talks to the progress window. The GUI installs the
// window; without one (tests, the command-line driver) a silent stand-in is used.

class ICalculationProgress {
public:
    virtual ~ICalculationProgress() = default;
    // Shows the window (a new one when none is open).
    virtual void Open() = 0;
    // Position of the gauge, 0 to 100.
    virtual void SetGauge(int percent) = 0;
    // Shows the estimate of the total calculation time: `Percentage` is the
    // fraction of the simulated time done, `TotaleReeleTijd` the simulated time (min).
    virtual void BepalenRestDuur(double Percentage, double TotaleReeleTijd) = 0;
    // Shows "Still more patience please".
    virtual void NogEvenGeduld() = 0;
    // Handles pending events (key presses, timers); Esc sets StopRequested.
    virtual void ProcessMessages() = 0;
    // Closes (hides) the window.
    virtual void Close() = 0;
    // A message box is about to show: the window (it stays on top of the
    // others) steps out of its way, and comes back at the run's next poll of
    // pending events. A run that ends after the message leaves it closed.
    virtual void StepAside() {}
};

// Installs the progress window (nullptr: the silent stand-in). Returns the previous one.
ICalculationProgress* SetCalculationProgress(ICalculationProgress* progress);
// The installed progress window; never null.
ICalculationProgress& CalculationProgress();

// ---------------------------------------------------------------------------
// A calculation that runs. The solvers pump window messages while they run, so
// the user can reach menus and windows; what would replace or change the job
// under the run (or rewrite its report) asks CalculationRunning first.

// True while a one- or three-dimensional calculation (with its report) runs.
bool CalculationRunning();

// Marks a calculation as running for its lifetime (nested marks count once).
class TCalculationRunning {
public:
    TCalculationRunning();
    ~TCalculationRunning();
    TCalculationRunning(const TCalculationRunning&) = delete;
    TCalculationRunning& operator=(const TCalculationRunning&) = delete;
};

// Called with true when a calculation starts and with false when it ends (the
// GUI makes the job's input windows inert meanwhile). Returns the previous one.
using TCalculationRunningHook = void (*)(bool running);
TCalculationRunningHook SetCalculationRunningHook(TCalculationRunningHook hook);

// "A calculation is running" text of the refusal.
inline constexpr int TextCalculationRunning = 1405;

// While a calculation runs: tells the user that the command has to wait
// (text TextCalculationRunning) and returns true. Otherwise false.
bool RefusedWhileCalculating();
