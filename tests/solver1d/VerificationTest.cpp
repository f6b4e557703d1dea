// The schemes against exact solutions of heat conduction. Every check allows
// 0.5 % of the temperature rise of the problem (the tolerance is stated at each).

#include "solver1d/BoundaryLoad.h"
#include "SolverTestJob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

class Verification : public ::testing::TestWithParam<TScheme> {
protected:
    void SetUp() override { SelectScheme(GetParam()); }

    // Steps for a time step that gives elements of about `dx` in a layer of
    // diffusivity `a` over `minutes`.
    int StepsFor(double a, double dx, double minutes) const
    {
        const double widen = GetParam() == TScheme::Explicit ? StabilityParameter : 1.0;
        const double dt = dx * dx / (a * widen);
        return int(std::ceil(minutes * 60 / dt));
    }

    void Run()
    {
        Calculate1D();
        ASSERT_FALSE(StopRequested);
    }
};

double Erfc(double x)
{
    return std::erfc(x);
}

// Semi-infinite body, start T0, diffusivity a, conductivity k.
double PrescribedSurface(double x, double t, double a, double T0, double Ts)
{
    return T0 + (Ts - T0) * Erfc(x / (2 * std::sqrt(a * t)));
}

double ConvectionToGas(double x, double t, double a, double k, double h, double T0, double Tg)
{
    const double s = std::sqrt(a * t);
    const double xi = x / (2 * s);
    const double hk = h / k;
    return T0 + (Tg - T0) * (Erfc(xi) - std::exp(hk * x + hk * hk * a * t) * Erfc(xi + hk * s));
}

double ConstantFlux(double x, double t, double a, double k, double q, double T0)
{
    const double s = std::sqrt(a * t);
    return T0 + 2 * q / k * s / std::sqrt(std::numbers::pi) * std::exp(-x * x / (4 * a * t))
           - q * x / k * Erfc(x / (2 * s));
}

constexpr double kA = 1e-6; // k 1, rho 1000, c 1000

TEST_P(Verification, SemiInfiniteBodyWithPrescribedSurfaceTemperature)
{
    SetLayers({{.thickness = 0.4, .k = 1, .rho = 1000, .c = 1000, .startTemperature = 20}});
    SetPrescribedTemperature(0, 1000);
    SetAdiabatic(1);
    SetTimes({60}, StepsFor(kA, 0.001, 60));
    ASSERT_NO_FATAL_FAILURE(Run());
    const double tol = 0.005 * 980; // 0.5 % of the rise
    for (double x : {0.005, 0.02, 0.05, 0.1})
        EXPECT_NEAR(TemperatureAt(1, x), PrescribedSurface(x, 3600, kA, 20, 1000), tol) << "x = " << x;
    EXPECT_DOUBLE_EQ(NodeTemp[1], 1000);
}

TEST_P(Verification, SemiInfiniteBodyHeatedByConvection)
{
    SetLayers({{.thickness = 0.4, .k = 1, .rho = 1000, .c = 1000, .startTemperature = 20}});
    SetConstantGas(0, 1000, 25);
    SetAdiabatic(1);
    SetTimes({30, 60}, StepsFor(kA, 0.001, 60));
    ASSERT_NO_FATAL_FAILURE(Run());
    const double tol = 0.005 * 980; // 0.5 % of the rise of the gas
    for (int k : {1, 2}) {
        const double t = OutputTimes[k] * 60;
        for (double x : {0.0, 0.01, 0.03, 0.06})
            EXPECT_NEAR(TemperatureAt(k, x), ConvectionToGas(x, t, kA, 1, 25, 20, 1000), tol)
                << "t = " << t << ", x = " << x;
    }
}

// The side's transfer coefficient plays no part on a radiation-only side,
// also when it is 0.
TEST_P(Verification, SemiInfiniteBodyWithConstantAbsorbedFlux)
{
    for (double alpha : {0.0, 25.0}) {
        SCOPED_TRACE(alpha);
        SetLayers({{.thickness = 0.4, .k = 1, .rho = 1000, .c = 1000, .startTemperature = 20}});
        SetAbsorbedFlux(0, 10000, alpha);
        BoundaryConditions[0].TEMPTNUL = 500; // a gas the surface must not see
        SetAdiabatic(1);
        SetTimes({60}, StepsFor(kA, 0.001, 60));
        ASSERT_NO_FATAL_FAILURE(Run());
        const double rise = ConstantFlux(0, 3600, kA, 1, 10000, 20) - 20;
        const double tol = 0.005 * rise; // 0.5 % of the surface rise
        for (double x : {0.0, 0.01, 0.03})
            EXPECT_NEAR(TemperatureAt(1, x), ConstantFlux(x, 3600, kA, 1, 10000, 20), tol) << "x = " << x;
        EXPECT_NEAR(HeatFluxLeft[size_t(StoredRowCount - 1)], 10000, 1e-6);
    }
}

TEST_P(Verification, SteadyTwoLayerWallWithConvectionOnBothSides)
{
    SetLayers({{.thickness = 0.1, .k = 1.5, .rho = 100, .c = 1000, .startTemperature = 20},
               {.thickness = 0.05, .k = 0.2, .rho = 100, .c = 1000, .startTemperature = 20}});
    SetConstantGas(0, 1000, 25);
    SetConstantGas(1, 20, 8);
    SetTimes({3000}, StepsFor(2e-6, 0.005, 3000));
    ASSERT_NO_FATAL_FAILURE(Run());

    const double U = 1 / (1 / 25.0 + 0.1 / 1.5 + 0.05 / 0.2 + 1 / 8.0);
    const double q = U * 980;
    const double Ts1 = 1000 - q / 25;
    const double Ti = Ts1 - q * 0.1 / 1.5;
    const double Ts2 = 20 + q / 8;
    const double tol = 0.005 * 980; // 0.5 % of the difference of the gas temperatures
    const int interfaceNode = 1 + LayerElementCount[1];
    EXPECT_NEAR(NodeTemp[1], Ts1, tol);
    EXPECT_NEAR(NodeTemp[size_t(interfaceNode)], Ti, tol);
    EXPECT_NEAR(NodeTemp[size_t(NodeCount)], Ts2, tol);
    const size_t last = size_t(StoredRowCount - 1);
    EXPECT_NEAR(HeatFluxLeft[last], q, 0.005 * q);   // 0.5 % of the flux
    EXPECT_NEAR(HeatFluxRight[last], -q, 0.005 * q); // positive into the construction
}

TEST_P(Verification, ContactOfTwoThickLayers)
{
    const double T1 = 20, T2 = 1000;
    SetLayers({{.thickness = 0.5, .k = 1, .rho = 2000, .c = 1000, .startTemperature = T1},
               {.thickness = 0.5, .k = 0.5, .rho = 1000, .c = 1000, .startTemperature = T2}});
    SetAdiabatic(0);
    SetAdiabatic(1);
    const double a1 = 1 / 2e6, a2 = 0.5 / 1e6;
    SetTimes({60}, StepsFor(a1, 0.001, 60));
    ASSERT_NO_FATAL_FAILURE(Run());
    const double e1 = std::sqrt(1 * 2e6), e2 = std::sqrt(0.5 * 1e6);
    const double Ti = (e1 * T1 + e2 * T2) / (e1 + e2);
    const double tol = 0.005 * (T2 - T1); // 0.5 % of the difference of the start temperatures
    const int interfaceNode = 1 + LayerElementCount[1];
    EXPECT_NEAR(TemperatureAtOutputs[1][size_t(interfaceNode)], Ti, tol);
    const double s1 = 2 * std::sqrt(a1 * 3600), s2 = 2 * std::sqrt(a2 * 3600);
    for (double d : {0.01, 0.03}) {
        EXPECT_NEAR(TemperatureAt(1, 0.5 - d), Ti + (T1 - Ti) * std::erf(d / s1), tol) << "left, d = " << d;
        EXPECT_NEAR(TemperatureAt(1, 0.5 + d), Ti + (T2 - Ti) * std::erf(d / s2), tol) << "right, d = " << d;
    }
}

// A construction at the temperature of the gas on both sides, with flame
// radiation, a radiation-only cavity with unequal emissions, a conducting
// cavity and temperature-dependent properties, stays at that temperature. The
// right side's gas curve leaves the gas at its start temperature.
TEST_P(Verification, BodyAtGasTemperatureStaysThere)
{
    const double T = 300;
    SetLayers({{.thickness = 0.05, .k = 1.5, .rho = 2400, .c = 900, .startTemperature = T},
               {.thickness = 0.02, .startTemperature = T, .cavity = true, .emissionLeft = 0.9, .emissionRight = 0.3},
               {.thickness = 0.04, .k = 0.5, .rho = 800, .c = 1100, .startTemperature = T},
               {.thickness = 0.03, .startTemperature = T, .cavity = true, .radiationOnly = false,
                .emissionLeft = 0.7, .emissionRight = 0.8},
               {.thickness = 0.05, .k = 2.0, .rho = 7800, .c = 500, .startTemperature = T}});
    ConductivityPoints[3] = SpecificHeatPoints[3] = 3;
    for (int p = 1; p <= 3; ++p) {
        PropertyTemp(ConductivityTable, 3, p) = 100.0 * p;
        PropertyValue(ConductivityTable, 3, p) = 0.3 + 0.2 * p;
        PropertyTemp(SpecificHeatTable, 3, p) = 100.0 * p;
        PropertyValue(SpecificHeatTable, 3, p) = 900 + 150.0 * p;
    }
    SetConstantGas(0, T, 25);
    RadiationFlameLeft = true;
    TTempRandvoorwaarden& right = BoundaryConditions[1];
    right.TypeRandvoorwaarde = BcGasOnly;
    right.TEMPVERLOOP = 0; // no curve: the gas keeps its start temperature
    right.TEMPTNUL = T;
    right.Alfa = 8;
    RadiationFlameRight = true;
    SetTimes({10, 20}, 2000);
    ASSERT_NO_FATAL_FAILURE(Run());
    for (int i = 1; i <= NodeCount; ++i)
        EXPECT_NEAR(NodeTemp[size_t(i)], T, 1e-9) << "node " << i;
}

// Heat capacity per area of the cells of a construction with constant
// properties and radiation-only cavities (a cavity face has only the solid half).
std::vector<double> CellCapacities()
{
    std::vector<double> C(size_t(NodeCount + 1), 0.0);
    int node = 1;
    for (int L = 1; L <= LayerCount; ++L) {
        const double cell = LayerDensity[L] * PropertyValue(SpecificHeatTable, L, 1) * LayerElementSize[L];
        if (LayerIsCavity[L]) {
            node += LayerElementCount[L];
            continue;
        }
        for (int e = 0; e < LayerElementCount[L]; ++e) {
            C[size_t(node + e)] += 0.5 * cell;
            C[size_t(node + e + 1)] += 0.5 * cell;
        }
        node += LayerElementCount[L];
    }
    return C;
}

// A radiation-only cavity exchanges σ/(1/εl + 1/εr − 1)·(Ta⁴ − Tb⁴): in one step
// the solid before it loses exactly what the solid after it gains; over a run
// the energy of the construction stays the same.
TEST_P(Verification, RadiationOnlyCavityConservesEnergy)
{
    const double Ta = 600, Tb = 20, el = 0.9, er = 0.5;
    SetLayers({{.thickness = 0.05, .k = 1, .rho = 1000, .c = 1000, .startTemperature = Ta},
               {.thickness = 0.02, .startTemperature = Tb, .cavity = true, .emissionLeft = el, .emissionRight = er},
               {.thickness = 0.05, .k = 1, .rho = 1000, .c = 1000, .startTemperature = Tb}});
    SetAdiabatic(0);
    SetAdiabatic(1);
    SetTimes({30}, StepsFor(kA, 0.001, 30));

    {
        FakeProgress progress;
        progress.stopAtPoll = 2; // one step only
        Calculate1D();
        ASSERT_TRUE(StopRequested);
    }
    const std::vector<double> C = CellCapacities();
    const int a = 1 + LayerElementCount[1], b = a + 1;
    double leftGain = 0, rightGain = 0;
    for (int i = 1; i <= a; ++i)
        leftGain += C[size_t(i)] * (NodeTemp[size_t(i)] - Ta);
    for (int i = b; i <= NodeCount; ++i)
        rightGain += C[size_t(i)] * (NodeTemp[size_t(i)] - Tb);
    const auto K4 = [](double t) { return std::pow(t + 273.15, 4); };
    const double exchange = 5.67051e-8 / (1 / el + 1 / er - 1) * (K4(Ta) - K4(Tb)) * TimeStep;
    EXPECT_NEAR(leftGain, -exchange, 1e-9 * exchange);
    EXPECT_NEAR(rightGain, exchange, 1e-9 * exchange);

    Calculate1D();
    ASSERT_FALSE(StopRequested);
    double energy = 0, start = 0;
    for (int i = 1; i <= NodeCount; ++i) {
        energy += C[size_t(i)] * NodeTemp[size_t(i)];
        start += C[size_t(i)] * (i <= a ? Ta : Tb);
    }
    double crossed = 0;
    for (int i = b; i <= NodeCount; ++i)
        crossed += C[size_t(i)] * (NodeTemp[size_t(i)] - Tb);
    EXPECT_GT(NodeTemp[size_t(b)], Tb + 50); // heat did cross
    // Exact for the implicit and explicit schemes; the Crank-Nicolson scheme's
    // implicit right surface row weighs the last link differently from its
    // neighbour, which costs a little.
    EXPECT_NEAR(energy, start, 1e-5 * crossed);
}

// Steady state across a cavity that conducts and radiates.
TEST_P(Verification, SteadyWallWithConductingCavity)
{
    const double h1 = 25, h2 = 8, Tg1 = 1000, Tg2 = 20;
    const double d1 = 0.1, k1 = 1.0, dc = 0.02, d3 = 0.05, k3 = 0.5, el = 0.1, er = 0.15;
    SetLayers({{.thickness = d1, .k = k1, .rho = 1000, .c = 1000, .startTemperature = 500},
               {.thickness = dc, .startTemperature = 500, .cavity = true, .radiationOnly = false,
                .emissionLeft = el, .emissionRight = er},
               {.thickness = d3, .k = k3, .rho = 1000, .c = 1000, .startTemperature = 500}});
    SetConstantGas(0, Tg1, h1);
    SetConstantGas(1, Tg2, h2);
    // The thin air layer sets the explicit time step.
    SetTimes({10000}, GetParam() == TScheme::Explicit ? 300000 : 50000);
    ASSERT_NO_FATAL_FAILURE(Run());

    // Exact steady state: the flux q through every part, found by bisection.
    const double g = 5.67051e-8 / (1 / el + 1 / er - 1);
    const auto K4 = [](double t) { return std::pow(t + 273.15, 4); };
    double lo = 0, hi = (Tg1 - Tg2) / (1 / h1 + d1 / k1 + d3 / k3 + 1 / h2);
    double q = 0, Ta = 0, Tb = 0;
    for (int it = 0; it < 200; ++it) {
        q = 0.5 * (lo + hi);
        Ta = Tg1 - q / h1 - q * d1 / k1;
        Tb = Tg2 + q / h2 + q * d3 / k3;
        const double across = CavityAirConductivity / dc * (Ta - Tb) + g * (K4(Ta) - K4(Tb));
        (across > q ? lo : hi) = q;
    }
    const double tol = 0.005 * (Tg1 - Tg2); // 0.5 % of the difference of the gas temperatures
    const int a = 1 + LayerElementCount[1];
    const int b = a + LayerElementCount[2];
    EXPECT_NEAR(NodeTemp[size_t(a)], Ta, tol);
    EXPECT_NEAR(NodeTemp[size_t(b)], Tb, tol);
    const size_t last = size_t(StoredRowCount - 1);
    EXPECT_NEAR(HeatFluxLeft[last], q, 0.005 * q); // 0.5 % of the flux
    EXPECT_NEAR(HeatFluxRight[last], -q, 0.005 * q);
}

// Steady wall with k = k0·(1 + β·T), with the hot side left and then right.
// With U(T) = T + β·T²/2 the flux is k0·(U(Ta) − U(Tb)) / d and U is linear
// through the wall, which gives the exact temperature at every place. The
// mirrored job gives the mirrored temperatures.
TEST_P(Verification, SteadyWallWithConductivityRisingWithTemperature)
{
    const double d = 0.1, k0 = 1, beta = 0.002, hot = 820, cold = 20, hHot = 25, hCold = 8;
    const auto U = [&](double t) { return t + 0.5 * beta * t * t; };
    const auto T = [&](double u) { return (std::sqrt(1 + 2 * beta * u) - 1) / beta; };
    // The explicit scheme's grid follows the diffusivity at the table's first
    // point; the hot part conducts up to 2.6 times better.
    const double stability = std::exchange(StabilityParameter, 6.0);
    for (const bool prescribed : {true, false}) {
        std::vector<double> hotLeft;
        for (const bool left : {true, false}) {
            SCOPED_TRACE(std::string(prescribed ? "prescribed" : "convection") + (left ? ", hot left" : ", hot right"));
            SetLayers({{.thickness = d, .k = k0, .rho = 2000, .c = 1000, .startTemperature = cold}});
            ConductivityPoints[1] = 2;
            PropertyTemp(ConductivityTable, 1, 1) = 0;
            PropertyValue(ConductivityTable, 1, 1) = k0;
            PropertyTemp(ConductivityTable, 1, 2) = 1000;
            PropertyValue(ConductivityTable, 1, 2) = k0 * (1 + beta * 1000);
            const int hotSide = left ? 0 : 1;
            if (prescribed) {
                SetPrescribedTemperature(hotSide, hot);
                SetPrescribedTemperature(1 - hotSide, cold);
            } else {
                SetConstantGas(hotSide, hot, hHot);
                SetConstantGas(1 - hotSide, cold, hCold);
            }
            SetTimes({6000}, StepsFor(5e-7, 0.004, 6000));
            ASSERT_NO_FATAL_FAILURE(Run());

            // Surface temperatures: the flux through the wall equals the flux
            // at each surface (bisection on the flux).
            double Ta = hot, Tb = cold;
            if (!prescribed) {
                double lo = 0, hi = (hot - cold) / (1 / hHot + 1 / hCold);
                for (int it = 0; it < 200; ++it) {
                    const double q = 0.5 * (lo + hi);
                    Ta = hot - q / hHot;
                    Tb = cold + q / hCold;
                    (k0 * (U(Ta) - U(Tb)) / d > q ? lo : hi) = q;
                }
            }
            double worst = 0;
            int worstNode = 0;
            for (int i = 1; i <= NodeCount; ++i) {
                const double fromHot = left ? NodePlace(i) : d - NodePlace(i);
                const double error = NodeTemp[size_t(i)] - T(U(Ta) + (U(Tb) - U(Ta)) * fromHot / d);
                if (std::abs(error) > std::abs(worst)) {
                    worst = error;
                    worstNode = i;
                }
            }
            // 0.1 % of the temperature difference inside, 0.2 % with the
            // surface cells' first-order conduction.
            const double tol = (prescribed ? 0.001 : 0.002) * (hot - cold);
            EXPECT_LT(std::abs(worst), tol) << worst << " °C at node " << worstNode << " of " << NodeCount;

            if (left) {
                hotLeft.assign(NodeTemp.begin() + 1, NodeTemp.begin() + NodeCount + 1);
                continue;
            }
            ASSERT_EQ(hotLeft.size(), size_t(NodeCount));
            for (int i = 1; i <= NodeCount; ++i)
                EXPECT_NEAR(NodeTemp[size_t(i)], hotLeft[size_t(NodeCount - i)], 1e-3) << "node " << i;
        }
    }
    StabilityParameter = stability;
}

INSTANTIATE_TEST_SUITE_P(Schemes, Verification,
                         ::testing::Values(TScheme::Implicit, TScheme::Explicit, TScheme::CrankNicolson),
                         [](const auto& info) { return std::string(SchemeName(info.param)); });

} // namespace
