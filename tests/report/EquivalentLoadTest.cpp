// The equivalent temperature load against hand-derived values: a fully
// restrained strip of unit width.

#include "app/CalidrexDecla.h"
#include "report/CalidrexUitvoer.h"
#include "solver1d/EquivalentLoad.h"
#include "MessageRecorder.h"
#include "ReportTestSupport.h"
#include "SolverTestJob.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// One layer of `thickness` m in `elements` elements with constant E-modulus
// (N/mm²), expansion (1e-5/°C) and strength (N/mm²), start temperature 20 °C.
void OneLayer(double thickness, int elements, double E, double alpha, double strength)
{
    LayerCount = 1;
    LayerThickness[1] = thickness;
    LayerStartTemperature[1] = 20;
    LayerElementCount[1] = elements;
    LayerElementSize[1] = thickness / elements;
    NodeCount = elements + 1;
    EModulusPoints[1] = ExpansionPoints[1] = CompressiveStrengthPoints[1] = 1;
    PropertyTemp(EModulusTable, 1, 1) = PropertyTemp(ExpansionTable, 1, 1) = 20;
    PropertyTemp(CompressiveStrengthTable, 1, 1) = 20;
    PropertyValue(EModulusTable, 1, 1) = E;
    PropertyValue(ExpansionTable, 1, 1) = alpha;
    PropertyValue(CompressiveStrengthTable, 1, 1) = strength;
    ExternalNormalForce = ExternalMoment = 0;
}

// Output time k with the temperature T(x) at every node.
void SetTemperatures(int k, const std::function<double(double)>& T)
{
    OutputTimeCount = std::max(OutputTimeCount, k);
    TemperatureAtOutputs.resize(size_t(k) + 1);
    auto& row = TemperatureAtOutputs[size_t(k)];
    row.assign(size_t(NodeCount) + 1, 0.0f);
    for (int i = 1; i <= NodeCount; ++i)
        row[size_t(i)] = float(T((i - 1) * LayerElementSize[1]));
}

} // namespace

TEST(EquivalentLoad, UniformRiseGivesItsStressRiseAndNoGradient)
{
    const double E = 32000, alpha = 1.2, dT = 150;
    for (const double reference : {0.0, 0.15, 0.4}) {
        OneLayer(0.3, 40, E, alpha, 1000);
        ReferencePoint = reference;
        SetTemperatures(1, [&](double) { return 20 + dT; });
        const TEquivalentLoad r = ComputeEquivalentTemperatureLoad(1);
        for (int i = 1; i <= NodeCount; ++i)
            EXPECT_NEAR(StressAtOutputs[1][size_t(i)], E * 1e-5 * alpha * dT, 1e-9) << "node " << i;
        const TEquivalentRise rise = DeriveEquivalentRise(r);
        ASSERT_TRUE(rise.RiseComputable && rise.GradientComputable);
        EXPECT_NEAR(rise.MeanRise, dT, 1e-9) << "reference " << reference;
        EXPECT_NEAR(rise.Gradient, 0, 1e-6) << "reference " << reference;
        EXPECT_NEAR(r.d, 0.3, 1e-15);
        EXPECT_NEAR(r.am, alpha * 1e-5, 1e-18);
        EXPECT_EQ(r.r13, 0);
        EXPECT_EQ(r.r14, 0);
    }
}

// Positive when the left side is the hotter one.
TEST(EquivalentLoad, LinearProfileGivesItsGradient)
{
    for (const double slope : {-1000.0, 400.0}) {
        OneLayer(0.25, 50, 30000, 1.0, 1000);
        ReferencePoint = 0.1;
        SetTemperatures(1, [&](double x) { return 300 + slope * x; });
        const TEquivalentRise rise = DeriveEquivalentRise(ComputeEquivalentTemperatureLoad(1));
        ASSERT_TRUE(rise.GradientComputable);
        EXPECT_NEAR(rise.Gradient, -slope, 0.02 * std::abs(slope));
        EXPECT_NEAR(rise.MeanRise, 300 + slope * 0.125 - 20, 1e-6);
    }
}

TEST(EquivalentLoad, StressIsCappedAtTheStrength)
{
    OneLayer(0.1, 10, 30000, 1.0, 35);
    SetTemperatures(1, [](double x) { return x < 0.05 ? 220 : 70; }); // 60 and 15 N/mm² unrestricted
    ComputeEquivalentTemperatureLoad(1);
    EXPECT_DOUBLE_EQ(StressAtOutputs[1][1], 35);
    EXPECT_NEAR(StressAtOutputs[1][11], 15, 1e-9);
}

// A node that is cooler than at the output time before keeps the lowest
// E-modulus and strength it has had.
TEST(EquivalentLoad, CoolingNodeKeepsItsLowestEModulusAndStrength)
{
    OneLayer(0.1, 4, 30000, 1.0, 1000);
    EModulusPoints[1] = CompressiveStrengthPoints[1] = 2;
    PropertyTemp(EModulusTable, 1, 2) = PropertyTemp(CompressiveStrengthTable, 1, 2) = 520;
    PropertyValue(EModulusTable, 1, 2) = 10000;
    PropertyValue(CompressiveStrengthTable, 1, 2) = 1000;
    SetTemperatures(1, [](double) { return 520; });
    SetTemperatures(2, [](double) { return 270; }); // E would be 20000 again
    ComputeEquivalentTemperatureLoad(1);
    ComputeEquivalentTemperatureLoad(2);
    EXPECT_NEAR(StressAtOutputs[2][3], 10000 * 1e-5 * 250, 1e-9);
    EXPECT_DOUBLE_EQ(NodeMinEModulus[3], 10000);

    // Heating again uses the E-modulus of its temperature.
    SetTemperatures(3, [](double) { return 395; });
    ComputeEquivalentTemperatureLoad(3);
    EXPECT_NEAR(StressAtOutputs[3][3], 15000 * 1e-5 * 375, 1e-9);
}

// Output k uses the lowest E-modulus and strength of outputs 1 .. k only, in
// whatever order the outputs are asked for (a graph after the report, a single
// output first).
TEST(EquivalentLoad, OutputUsesTheMinimaOfItselfAndTheOutputsBefore)
{
    OneLayer(0.1, 4, 30000, 1.0, 1000);
    EModulusPoints[1] = CompressiveStrengthPoints[1] = 2;
    PropertyTemp(EModulusTable, 1, 2) = PropertyTemp(CompressiveStrengthTable, 1, 2) = 520;
    PropertyValue(EModulusTable, 1, 2) = 10000;
    PropertyValue(CompressiveStrengthTable, 1, 2) = 130;
    // E = 30000 − 40·(T − 20), strength 1000 − 1.74·(T − 20); stress E·1e-5·(T − 20).
    const double T[] = {0, 270, 145, 520, 395}; // heating, cooling, heating, cooling
    const double stress[] = {0, 20000 * 1e-5 * 250, 20000 * 1e-5 * 125, 10000 * 1e-5 * 500, 10000 * 1e-5 * 375};
    const double minE[] = {0, 20000, 20000, 10000, 10000};
    const double minStrength[] = {0, 565, 565, 130, 130};
    for (int k = 1; k <= 4; ++k)
        SetTemperatures(k, [&](double) { return T[k]; });
    for (const std::vector<int>& order : {std::vector<int>{1, 2, 3, 4, 2}, {4, 3, 2, 1}, {2, 4, 1, 3}}) {
        ResetNodeMinima(NodeCount + 1);
        for (const int k : order) {
            ComputeEquivalentTemperatureLoad(k);
            for (int i = 1; i <= NodeCount; ++i) {
                EXPECT_NEAR(StressAtOutputs[size_t(k)][size_t(i)], stress[k], 1e-9) << "output " << k << ", node " << i;
                EXPECT_NEAR(NodeMinEModulus[size_t(i)], minE[k], 1e-9) << "output " << k;
                EXPECT_NEAR(NodeMinCompressiveStrength[size_t(i)], minStrength[k], 1e-9) << "output " << k;
            }
        }
    }
}

// With the first E-modulus, tension is limited by the tensile strength of the
// first compressive strength c1.
TEST(EquivalentLoad, TensileStrengthOfTheFirstCompressiveStrength)
{
    const std::pair<double, double> cases[] = {{60, 0.3 * std::cbrt(3600.0)},
                                               {70, 2.12 * std::log(8.8)},
                                               {30, 0.3 * std::cbrt(900.0)}};
    for (const auto& [c1, fct] : cases) {
        OneLayer(0.1, 10, 30000, 1.0, c1);
        SetTemperatures(1, [](double) { return -80; }); // -30 N/mm² unrestricted
        const TEquivalentLoad r = ComputeEquivalentTemperatureLoad(1);
        EXPECT_NEAR(r.N0, -fct * 1000 * 11 * 0.01, 1e-9) << "c1 = " << c1;
        EXPECT_NEAR(r.Nr, -30 * 1000 * 11 * 0.01, 1e-9);
    }
    EXPECT_NEAR(0.3 * std::cbrt(3600.0), 4.60, 0.005);
    EXPECT_NEAR(2.12 * std::log(8.8), 4.61, 0.005);
}

// External loads give strain and curvature of their own.
TEST(EquivalentLoad, ExternalNormalForceCompressesUniformly)
{
    OneLayer(0.2, 20, 30000, 1.0, 1000);
    ReferencePoint = 0.1;
    ExternalNormalForce = -630; // compression, kN
    SetTemperatures(1, [](double) { return 20; });
    const TEquivalentLoad r = ComputeEquivalentTemperatureLoad(1);
    EXPECT_DOUBLE_EQ(r.Pn, 630);
    // EA = 1000·E·Σdx over 21 strips of 0.01 m.
    const double strain = 630 / (1000 * 30000 * 0.21);
    for (int i = 1; i <= NodeCount; ++i)
        EXPECT_NEAR(StressAtOutputs[1][size_t(i)], 30000 * strain, 1e-9);
    EXPECT_NEAR(r.Nr, 630, 1e-6);
}

TEST(EquivalentLoad, LargestGridKeepsItsNodeCount)
{
    OneLayer(1.0, MaxNodes1D - 1, 30000, 1.0, 1000);
    SetTemperatures(1, [](double x) { return 20 + 100 * x; });
    ComputeEquivalentTemperatureLoad(1);
    EXPECT_EQ(NodeCount, MaxNodes1D);
    ASSERT_EQ(StressAtOutputs[1].size(), size_t(MaxNodes1D) + 1);
    EXPECT_NEAR(StressAtOutputs[1][MaxNodes1D], 30000 * 1e-5 * 100, 1e-6);
}

TEST(EquivalentLoad, ZeroStiffnessOrExpansionIsNotComputable)
{
    for (const bool zeroE : {true, false}) {
        OneLayer(0.1, 10, zeroE ? 0 : 30000, zeroE ? 1.0 : 0.0, 40);
        SetTemperatures(1, [](double x) { return 100 + 500 * x; });
        const TEquivalentLoad r = ComputeEquivalentTemperatureLoad(1);
        for (int i = 1; i <= NodeCount; ++i)
            EXPECT_TRUE(std::isfinite(StressAtOutputs[1][size_t(i)]));
        for (double v : {r.Nr, r.Mr, r.N0, r.M0, r.EA, r.ES, r.EI})
            EXPECT_TRUE(std::isfinite(v));
        const TEquivalentRise rise = DeriveEquivalentRise(r);
        EXPECT_FALSE(rise.RiseComputable);
        EXPECT_FALSE(rise.GradientComputable);
    }
}

// The running minima start afresh with every calculation, so what a graph
// computed before does not change the next report.
TEST(EquivalentLoad, EveryCalculationStartsWithFreshMinima)
{
    FakeProgress progress;
    MessageRecorder messages;
    QTemporaryDir dir;
    LanguageOffset = 20000;
    ReportAsRtf = false;
    SetLayers({TTestLayer{0.1, 1.5, 2400, 1000, 500}});
    SetConstantGas(0, 20, 25);
    SetConstantGas(1, 20, 25);
    SetTimes({20, 40}, 400);
    EquivalentLoadRequested = true;
    EModulusPoints[1] = ExpansionPoints[1] = CompressiveStrengthPoints[1] = 2;
    for (TPropertyTable* t : {&EModulusTable, &ExpansionTable, &CompressiveStrengthTable}) {
        PropertyTemp(*t, 1, 1) = 20;
        PropertyTemp(*t, 1, 2) = 600;
    }
    PropertyValue(EModulusTable, 1, 1) = 30000;
    PropertyValue(EModulusTable, 1, 2) = 5000;
    PropertyValue(ExpansionTable, 1, 1) = PropertyValue(ExpansionTable, 1, 2) = 1;
    PropertyValue(CompressiveStrengthTable, 1, 1) = 40;
    PropertyValue(CompressiveStrengthTable, 1, 2) = 10;

    const auto report = [&](const QString& name) {
        JobFileName = dir.filePath(name);
        EXPECT_TRUE(WriteReportOutputHeader());
        Calculate1D();
        EXPECT_FALSE(StopRequested);
        EXPECT_TRUE(WriteWholeReport());
        return FileBytes(JobFileName);
    };
    const QByteArray first = report(QStringLiteral("first.Calidrex"));
    // As a graph of a hotter state would leave them.
    for (double& e : NodeMinEModulus)
        e = 1;
    for (double& f : NodeMinCompressiveStrength)
        f = 1;
    const QByteArray second = report(QStringLiteral("second.Calidrex"));
    EXPECT_EQ(first.mid(first.indexOf("*** O U T P U T")), second.mid(second.indexOf("*** O U T P U T")));
    EXPECT_EQ(messages.Count(), 0);
}
