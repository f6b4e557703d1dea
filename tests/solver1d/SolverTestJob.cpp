/*
 * Fills the solver's global job state from short test descriptions and reads node places and
 * temperatures back from the grid of the last run. SetLayers, the side setters and SetTimes write
 * layers, BoundaryConditions for side 0 (left) or 1 (right), and output times; the tests call them
 * before Calculate1D. NodePlace, NodeAt and TemperatureAt read LayerElementCount, LayerElementSize
 * and TemperatureAtOutputs, which the run leaves behind. FakeProgress installs itself as the
 * calculation progress for its lifetime and then puts the previous one back.
 */
#include "SolverTestJob.h"

#include <algorithm>
#include <cmath>

const char* SchemeName(TScheme s)
{
    switch (s) {
    case TScheme::Implicit:
        return "Implicit";
    case TScheme::Explicit:
        return "Explicit";
    case TScheme::CrankNicolson:
        return "CrankNicolson";
    }
    return "?";
}

void SelectScheme(TScheme s)
{
    // Implicit leaves both flags false.
    Explicit1D = s == TScheme::Explicit;
    CrankNicolson1D = s == TScheme::CrankNicolson;
}

void SetLayers(const std::vector<TTestLayer>& layers)
{
    LayerCount = int(layers.size());
    for (int L = 1; L <= LayerCount; ++L) {
        const TTestLayer& t = layers[size_t(L - 1)];
        LayerThickness[L] = t.thickness;
        LayerDensity[L] = t.rho;
        LayerStartTemperature[L] = t.startTemperature;
        LayerIsCavity[L] = t.cavity;
        CavityRadiationOnly[L] = t.radiationOnly;
        CavityEmission[L] = t.emissionLeft;
        // The right face's emission sits MaxLayers further on in the same array.
        CavityEmission[L + MaxLayers] = t.emissionRight;
        // One table point at 20 degrees for each property.
        ConductivityPoints[L] = SpecificHeatPoints[L] = 1;
        PropertyTemp(ConductivityTable, L, 1) = 20;
        PropertyValue(ConductivityTable, L, 1) = t.k;
        PropertyTemp(SpecificHeatTable, L, 1) = 20;
        PropertyValue(SpecificHeatTable, L, 1) = t.c;
    }
}

void SetConstantGas(int side, double gasTemperature, double alpha)
{
    TTempRandvoorwaarden& bc = BoundaryConditions[size_t(side)];
    bc.TypeRandvoorwaarde = BcGasOnly;
    bc.TEMPVERLOOP = CurveConstant;
    bc.ConstanteTemp = gasTemperature;
    bc.TEMPTNUL = gasTemperature;
    bc.Alfa = alpha;
    bc.DirectOpgelegdeTemp = false;
    (side == 0 ? RadiationFlameLeft : RadiationFlameRight) = false;
}

void SetPrescribedTemperature(int side, double temperature)
{
    SetConstantGas(side, temperature, 50.0);
    BoundaryConditions[size_t(side)].DirectOpgelegdeTemp = true;
}

void SetAbsorbedFlux(int side, double flux, double alpha)
{
    TTempRandvoorwaarden& bc = BoundaryConditions[size_t(side)];
    bc.TypeRandvoorwaarde = BcRadiationOnly;
    bc.VERLOOPSTRALING = RadiationBlock;
    // The block holds the flux divided by 1000, so 10000 W/m² is stored as 10.
    bc.BlokvormigStralingsVerloop.Q = flux / 1000;
    bc.BlokvormigStralingsVerloop.Qduur = 1e6;
    bc.Alfa = alpha;
    bc.DirectOpgelegdeTemp = false;
    (side == 0 ? EmissionLeft : EmissionRight) = 1.0;
    BackRadiation = false;
}

void SetAdiabatic(int side)
{
    // Zero flux with the default alpha of 0.
    SetAbsorbedFlux(side, 0.0);
}

void SetTimes(const std::vector<double>& outputMinutes, int timeSteps)
{
    OutputTimeCount = int(outputMinutes.size());
    for (int k = 1; k <= OutputTimeCount; ++k)
        OutputTimes[k] = outputMinutes[size_t(k - 1)];
    // TotalTime takes the last entry of the list.
    TotalTime = outputMinutes.back();
    TimeStepCount = timeSteps;
}

double NodePlace(int i)
{
    double x = 0;
    int node = 1;
    for (int L = 1; L <= LayerCount; ++L) {
        // A layer's end node is shared with the next layer and is placed by the first. Example:
        // layer 1 of 10 elements of 0.01 m holds nodes 1 to 11, so node 11 is at 0.1; node 12 then
        // gives x 0.1, node 11, and 0.1 + 1·size of layer 2.
        if (i <= node + LayerElementCount[L])
            return x + (i - node) * LayerElementSize[L];
        x += LayerThickness[L];
        node += LayerElementCount[L];
    }
    // Nodes past the last layer get the total thickness.
    return x;
}

int NodeAt(double x)
{
    int best = 1;
    // On a tie the lower node stays.
    for (int i = 1; i <= NodeCount; ++i)
        if (std::abs(NodePlace(i) - x) < std::abs(NodePlace(best) - x))
            best = i;
    return best;
}

double TemperatureAt(int k, double x)
{
    const auto& row = TemperatureAtOutputs.at(size_t(k));
    // The search starts one node before the nearest, so x just left of that node is still
    // bracketed. If no pair brackets x, the last node's temperature is returned.
    for (int i = std::max(1, NodeAt(x) - 1); i < NodeCount; ++i) {
        const double xa = NodePlace(i), xb = NodePlace(i + 1);
        if (x >= xa && x <= xb) {
            const double w = xb > xa ? (x - xa) / (xb - xa) : 0.0;
            return row[size_t(i)] * (1 - w) + row[size_t(i + 1)] * w;
        }
    }
    return row[size_t(NodeCount)];
}

// SetCalculationProgress returns the window it replaces, which the destructor restores.
FakeProgress::FakeProgress()
    : previous_(SetCalculationProgress(this))
{
}

FakeProgress::~FakeProgress()
{
    SetCalculationProgress(previous_);
}
