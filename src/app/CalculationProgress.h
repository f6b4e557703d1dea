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
};

// Installs the progress window (nullptr: the silent stand-in). Returns the previous one.
ICalculationProgress* SetCalculationProgress(ICalculationProgress* progress);
// The installed progress window; never null.
ICalculationProgress& CalculationProgress();
