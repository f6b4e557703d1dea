// Layer interfaces: a construction split into layers of one material computes
// as the undivided one, interfaces between unlike materials keep the steady
// profile and the heat balance, and a multi-layer wall follows a fine-grid
// solution written here.

#include "SolverTestJob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

class Interfaces : public ::testing::TestWithParam<TScheme> {
protected:
    void SetUp() override
    {
        SelectScheme(GetParam());
        StabilityParameter = 3;
    }
    // Steps over `minutes`: the explicit scheme steps 0.1 s, within the stable
    // step of 2.5 mm of steel.
    int Steps(double minutes, int otherSchemes) const
    {
        return GetParam() == TScheme::Explicit ? int(minutes * 600) : otherSchemes;
    }
};

// Concrete with temperature-dependent properties: the lower conductivity limit
// of EN 1992-1-2 and its specific heat with a moisture peak, density 2300.
void SetConcreteTables(int L)
{
    LayerDensity[L] = 2300;
    ConductivityPoints[L] = 13;
    for (int p = 1; p <= 13; ++p) {
        const double t = p == 1 ? 20.0 : 100.0 * (p - 1);
        PropertyTemp(ConductivityTable, L, p) = t;
        PropertyValue(ConductivityTable, L, p) = 1.36 - 0.136 * (t / 100) + 0.0057 * (t / 100) * (t / 100);
    }
    const double c[][2] = {{20, 900}, {100, 900}, {115, 1470}, {200, 1000}, {400, 1100}, {1200, 1100}};
    SpecificHeatPoints[L] = 6;
    for (int p = 1; p <= 6; ++p) {
        PropertyTemp(SpecificHeatTable, L, p) = c[p - 1][0];
        PropertyValue(SpecificHeatTable, L, p) = c[p - 1][1];
    }
}

// A 0.2 m concrete slab as `layers` equal layers: ISO 834 on the left with
// convection 25 and flame radiation 0.7, 4 W/m²K to 20 °C on the right; 30 min
// in 1800 steps. Returns the temperatures at the depths after 10, 20, 30 min.
std::vector<double> SplitSlab(int layers, const std::vector<double>& depths)
{
    SetLayers(std::vector<TTestLayer>(size_t(layers), {.thickness = 0.2 / layers, .startTemperature = 20}));
    for (int L = 1; L <= layers; ++L)
        SetConcreteTables(L);
    SetConstantGas(0, 20, 25);
    BoundaryConditions[0].TEMPVERLOOP = CurveIso;
    RadiationFlameLeft = true;
    EmissionLeft = 0.7;
    FlameEmissionLeft = 1.0;
    SetConstantGas(1, 20, 4);
    SetTimes({10, 20, 30}, 1800);
    Calculate1D();
    EXPECT_FALSE(StopRequested);
    std::vector<double> T;
    for (int k = 1; k <= 3; ++k)
        for (double x : depths)
            T.push_back(TemperatureAt(k, x));
    return T;
}

TEST_P(Interfaces, SlabSplitIntoLayersComputesTheSame)
{
    const std::vector<double> depths = {0, 0.008, 0.016, 0.024, 0.040, 0.080, 0.2};
    const std::vector<double> whole = SplitSlab(1, depths);
    ASSERT_GT(whole[size_t(2 * depths.size())], 600); // the fire side at 30 min
    for (int layers : {5, 25}) {
        const std::vector<double> split = SplitSlab(layers, depths);
        for (size_t j = 0; j < whole.size(); ++j)
            EXPECT_NEAR(split[j], whole[j], 1.0) << layers << " layers, output " << j / depths.size() + 1
                                                 << ", depth " << depths[j % depths.size()];
    }
}

// Steel next to mineral wool between two gases: the exact steady profile is
// linear in each layer with the slopes q/k.
TEST_P(Interfaces, SteelAndMineralWoolReachTheSteadyProfile)
{
    const double h1 = 25, h2 = 8, Tg1 = 800, Tg2 = 20;
    const double d1 = 0.01, k1 = 50, d2 = 0.05, k2 = 0.04;
    SetLayers({{.thickness = d1, .k = k1, .rho = 7850, .c = 600, .startTemperature = 20},
               {.thickness = d2, .k = k2, .rho = 100, .c = 1000, .startTemperature = 20}});
    SetConstantGas(0, Tg1, h1);
    SetConstantGas(1, Tg2, h2);
    SetTimes({600}, Steps(600, 12000));
    Calculate1D();
    ASSERT_FALSE(StopRequested);
    const double q = (Tg1 - Tg2) / (1 / h1 + d1 / k1 + d2 / k2 + 1 / h2);
    const auto exact = [&](double x) {
        const double Ts = Tg1 - q / h1;
        return x <= d1 ? Ts - q * x / k1 : Ts - q * d1 / k1 - q * (x - d1) / k2;
    };
    const double tol = 1e-3 * (Tg1 - Tg2);
    for (int i = 1; i <= NodeCount; ++i)
        EXPECT_NEAR(NodeTemp[size_t(i)], exact(NodePlace(i)), tol) << "node " << i << " at " << NodePlace(i);
}

// A constant absorbed flux into steel, wool and steel, the far side adiabatic:
// the heat held by the construction is the heat that came in.
TEST_P(Interfaces, HeatStoredEqualsHeatThatCameIn)
{
    const double q = 20000, T0 = 20;
    const std::vector<TTestLayer> layers = {{.thickness = 0.005, .k = 50, .rho = 7850, .c = 600, .startTemperature = T0},
                                            {.thickness = 0.03, .k = 0.04, .rho = 100, .c = 1000, .startTemperature = T0},
                                            {.thickness = 0.005, .k = 50, .rho = 7850, .c = 600, .startTemperature = T0}};
    SetLayers(layers);
    SetAbsorbedFlux(0, q);
    SetAdiabatic(1);
    SetTimes({20}, Steps(20, 2400));
    Calculate1D();
    ASSERT_FALSE(StopRequested);
    // Half of every element's heat capacity at each of its two nodes.
    double stored = 0;
    int node = 1;
    for (int L = 1; L <= LayerCount; ++L) {
        const TTestLayer& t = layers[size_t(L - 1)];
        const double half = 0.5 * t.rho * t.c * LayerElementSize[L];
        for (int e = 0; e < LayerElementCount[L]; ++e)
            stored += half * (NodeTemp[size_t(node + e)] + NodeTemp[size_t(node + e + 1)] - 2 * T0);
        node += LayerElementCount[L];
    }
    const double cameIn = q * StoredRowCount * TimeStep;
    ASSERT_GT(NodeTemp[size_t(NodeCount)], T0 + 1); // heat crossed the wool
    EXPECT_NEAR(stored, cameIn, 1e-3 * cameIn);
}

// Fine-grid finite volumes with implicit steps: constant properties per
// layer, conductances in series at the interfaces, convection on both sides.
struct TFineLayer {
    double d, k, rho, c;
};
std::vector<double> FineGridTemperatures(const std::vector<TFineLayer>& layers, double Tg1, double h1, double Tg2,
                                         double h2, double T0, double seconds, const std::vector<double>& depths)
{
    const double dx = 2.5e-4;
    std::vector<double> k, C, x; // per cell
    double place = 0;
    for (const TFineLayer& l : layers) {
        const int n = int(std::lround(l.d / dx));
        for (int j = 0; j < n; ++j) {
            k.push_back(l.k);
            C.push_back(l.rho * l.c * dx);
            x.push_back(place + (j + 0.5) * dx);
        }
        place += l.d;
    }
    const size_t n = k.size();
    std::vector<double> g(n + 1); // conductance of face j (left of cell j)
    g[0] = 1 / (1 / h1 + 0.5 * dx / k[0]);
    g[n] = 1 / (1 / h2 + 0.5 * dx / k[n - 1]);
    for (size_t j = 1; j < n; ++j)
        g[j] = 1 / (0.5 * dx / k[j - 1] + 0.5 * dx / k[j]);
    // Backward Euler steps of 0.25 s, solved by elimination.
    const long steps = long(std::ceil(seconds / 0.25));
    const double dt = seconds / double(steps);
    std::vector<double> T(n, T0), a(n), b(n), c(n), r(n);
    for (long s = 0; s < steps; ++s) {
        for (size_t j = 0; j < n; ++j) {
            a[j] = j > 0 ? -dt * g[j] : 0;
            c[j] = j + 1 < n ? -dt * g[j + 1] : 0;
            b[j] = C[j] + dt * (g[j] + g[j + 1]);
            r[j] = C[j] * T[j] + (j == 0 ? dt * g[0] * Tg1 : 0) + (j + 1 == n ? dt * g[n] * Tg2 : 0);
        }
        for (size_t j = 1; j < n; ++j) {
            const double m = a[j] / b[j - 1];
            b[j] -= m * c[j - 1];
            r[j] -= m * r[j - 1];
        }
        T[n - 1] = r[n - 1] / b[n - 1];
        for (size_t j = n - 1; j-- > 0;)
            T[j] = (r[j] - c[j] * T[j + 1]) / b[j];
    }
    std::vector<double> out;
    for (double d : depths) {
        const size_t j = std::min(n - 2, size_t(std::max(0.0, (d - 0.5 * dx) / dx)));
        const double w = std::clamp((d - x[j]) / dx, 0.0, 1.0);
        out.push_back(T[j] * (1 - w) + T[j + 1] * w);
    }
    return out;
}

TEST_P(Interfaces, MultiLayerWallFollowsAFineGridSolution)
{
    const std::vector<TFineLayer> fine = {{0.02, 1.2, 2000, 900}, {0.03, 0.1, 300, 1000}, {0.004, 45, 7850, 500}};
    std::vector<TTestLayer> layers;
    for (const TFineLayer& l : fine)
        layers.push_back({.thickness = l.d, .k = l.k, .rho = l.rho, .c = l.c, .startTemperature = 20});
    SetLayers(layers);
    SetConstantGas(0, 900, 25);
    SetConstantGas(1, 20, 10);
    SetTimes({60}, Steps(60, 3600));
    Calculate1D();
    ASSERT_FALSE(StopRequested);
    const std::vector<double> depths = {0.001, 0.01, 0.02, 0.03, 0.04, 0.05, 0.054};
    const std::vector<double> reference = FineGridTemperatures(fine, 900, 25, 20, 10, 20, 3600, depths);
    ASSERT_GT(reference[3], 100); // heat reached the wool
    for (size_t j = 0; j < depths.size(); ++j)
        EXPECT_NEAR(TemperatureAt(1, depths[j]), reference[j], 0.005 * 880) << "depth " << depths[j];
}

INSTANTIATE_TEST_SUITE_P(Schemes, Interfaces,
                         ::testing::Values(TScheme::Implicit, TScheme::Explicit, TScheme::CrankNicolson),
                         [](const auto& info) { return std::string(SchemeName(info.param)); });

} // namespace
