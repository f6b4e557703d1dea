#pragma once
// Builds one-dimensional jobs in code for the solver tests, and reads results.

#include "app/CalculationProgress.h"
#include "solver1d/Solver1D.h"

#include <functional>
#include <new>
#include <vector>

enum class TScheme { Implicit, Explicit, CrankNicolson };
const char* SchemeName(TScheme s);
void SelectScheme(TScheme s);

struct TTestLayer {
    double thickness = 0.1;
    double k = 1.0, rho = 1000.0, c = 1000.0;
    double startTemperature = 20.0;
    bool cavity = false, radiationOnly = true;
    double emissionLeft = 1.0, emissionRight = 1.0; // cavity faces
};

// Layers with constant properties.
void SetLayers(const std::vector<TTestLayer>& layers);
// Side with a constant gas temperature by convection, no flame radiation.
void SetConstantGas(int side, double gasTemperature, double alpha);
// Side whose surface temperature is prescribed (constant curve).
void SetPrescribedTemperature(int side, double temperature);
// Side with an absorbed radiation flux (W/m²) only, emission 1, no back radiation.
void SetAbsorbedFlux(int side, double flux, double alpha = 0.0);
// Adiabatic side: radiation only, with zero radiation.
void SetAdiabatic(int side);
// Output times (min) and number of time steps; TotalTime follows the last output.
void SetTimes(const std::vector<double>& outputMinutes, int timeSteps);

// Place (m) of node i of the last grid.
double NodePlace(int i);
// Node nearest to place x (m).
int NodeAt(double x);
// Temperature at output k, linear between the nodes around x.
double TemperatureAt(int k, double x);

// A progress window that records what the run asks of it and can stop the run.
class FakeProgress : public ICalculationProgress {
public:
    FakeProgress();
    ~FakeProgress() override;
    void Open() override { ++opened; }
    void SetGauge(int percent) override { gauge.push_back(percent); }
    void BepalenRestDuur(double Percentage, double TotaleReeleTijd) override
    {
        ++estimates;
        estimateFraction = Percentage;
        estimateTime = TotaleReeleTijd;
    }
    void NogEvenGeduld() override {}
    void ProcessMessages() override
    {
        ++polls;
        if (stopAtPoll > 0 && polls == stopAtPoll)
            StopRequested = true;
        if (outOfMemoryAtPoll > 0 && polls == outOfMemoryAtPoll)
            throw std::bad_alloc();
    }
    void Close() override { ++closed; }

    int opened = 0, closed = 0, estimates = 0, polls = 0;
    int stopAtPoll = 0; // asks for a stop at this poll (1-based)
    int outOfMemoryAtPoll = 0; // memory runs out at this poll
    double estimateFraction = 0, estimateTime = 0;
    std::vector<int> gauge;

private:
    ICalculationProgress* previous_;
};
