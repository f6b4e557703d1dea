#pragma once
// Three-dimensional jobs built in code for the solver tests, exact solutions
// to compare with, and access to the results.

#include "SolverTestJob.h"
#include "app/CalidrexDecla.h"

#include <vector>

// A new three-dimensional job: six faces, method 5, one category.
void NewJob3D();

// The grid from the node coordinates of each axis (every node category 1).
void SetGridCoordinates3D(const std::vector<double>& x, const std::vector<double>& y,
                          const std::vector<double>& z);
// `n` + 1 equally spaced coordinates from 0 to `length`.
std::vector<double> Spaced(double length, int n);

// Category `c` with constant properties and a start temperature.
void SetCategory3D(int c, double lambda, double rho, double heat, double start);
// Category of node (I, J, K).
void SetNodeCategory3D(int I, int J, int K, int c);

void SetVirtualFace(int face);
// Heat transfer α to a constant gas temperature; `radiation` adds εσ with emissivity `eps`.
void SetGasFace(int face, double gas, double alpha, bool radiation = false, double eps = 0.8);
// A prescribed constant surface temperature.
void SetPrescribedFace(int face, double temperature);

// Temperature of node (I, J, K) in row `row` of Model3D.TN3D.
double Result3D(int row, int I, int J, int K);

// Temperature ratio θ = (T − Tg)/(T0 − Tg) in a slab of half thickness a with
// heat transfer (Biot number αa/λ) on both faces, at ξ = distance from the
// middle / a and Fourier number λt/(ρca²): the series solution.
double SlabRatio(double biot, double xi, double fourier);

// Two materials with temperature-dependent tables and every kind of face, run
// with `method`, `steps` steps to the two output times and `threads` threads;
// the result rows.
TPlotTempArray RunMixedModel3D(int method, int steps, int threads);
