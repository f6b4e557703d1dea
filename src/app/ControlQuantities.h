#pragma once
// Control quantities of a job without their window: the ranges of the counts,
// the generator of equally spaced output times, and the advised minimum number
// of time steps.

#include "app/JobChecks.h"

#include <vector>

inline constexpr int MinOutputTimeCount = 1;
inline constexpr int MaxOutputTimeCount = 50;
inline constexpr int MinTimeStepCount = 1000;
inline constexpr int MaxTimeStepCount = JobRange::MaxTimeSteps;
inline constexpr double MinStabilityParameter = JobRange::MinStability;

// The end of the calculation: the last output time (min).
double LastOutputTime();

// Output times S, 2S, 3S ... (each the previous plus S) for a total time T and
// a step S, both in minutes.
struct TGeneratedOutputTimes {
    std::vector<int> Faults;    // text numbers, in order: 927 (S <= 0), 928 (T <= 0), 929 (T < S)
    int Count = 0;              // T / S rounded half to even; 0 after a fault
    std::vector<double> Times;  // the first min(Count, 50) times
};
TGeneratedOutputTimes GenerateOutputTimes(double TotalMinutes, double StepMinutes);

// The advised minimum number of time steps of the current job.
//  Explicit1D: the smallest stable time step of the explicit grid that the
//  current count gives (element size² / (StabilityParameter · diffusivity), over
//  the layers with a positive conductivity, density and specific heat), and the
//  count that step needs up to the last output time. No such layer: no advice.
//  Otherwise the last output time in seconds, times 5 (one-dimensional) or 2
//  (three-dimensional).
struct TTimeStepAdvice {
    bool Available = false; // false: no layer gives a stability limit
    int Count = 0;
    bool Clipped = false;   // the count needed exceeds MaxTimeStepCount
};
TTimeStepAdvice EstimateTimeSteps();
