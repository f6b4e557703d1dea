#include "MessageRecorder.h"
#include "app/ResourceLocalizer.h"
#include "SolverTestJob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

TEST(Grid, SingleLayerOfTheDefaultTimeSteps)
{
    SetLayers({{.thickness = 0.1, .k = 1, .rho = 1000, .c = 1000, .startTemperature = 35}});
    SetTimes({60}, 30000);
    bool failed = true;
    SetUpGrid1D(failed);
    ASSERT_FALSE(failed);
    EXPECT_DOUBLE_EQ(TimeStep, 0.12);
    EXPECT_NEAR(LayerTargetStep[1], std::sqrt(1e-6 * 0.12), 1e-15);
    EXPECT_EQ(LayerElementCount[1], 288);
    EXPECT_EQ(NodeCount, 289);
    EXPECT_EQ(StoreInterval, 16);
    EXPECT_DOUBLE_EQ(LayerElementSize[1], 0.1 / 288);
    EXPECT_TRUE(PlaceStepsPending);
    EXPECT_EQ(NodeTemp[1], 35);
    EXPECT_EQ(NodeWork[289], 35);
    ASSERT_EQ(NodeMinEModulus.size(), 290u);
    EXPECT_EQ(NodeMinEModulus[289], 1e30);
    EXPECT_EQ(NodeMinCompressiveStrength[1], 1e30);
    // History: the start and every 16th of about 30001 steps, plus two spare rows.
    EXPECT_EQ(InterfaceHistory.size(), size_t(1 + 30001 / 16 + 2));
    EXPECT_EQ(InterfaceHistory[0].size(), size_t(LayerCount + 2));
}

TEST(Grid, StoreInterval)
{
    MessageRecorder messages; // the largest count gives too many nodes
    for (auto [steps, interval] : {std::pair{1999, 1}, {2000, 2}, {25000000, 12501}}) {
        SetTimes({60}, steps);
        bool failed = false;
        SetUpGrid1D(failed);
        EXPECT_EQ(StoreInterval, interval) << steps;
    }
}

TEST(Grid, ThinLayerGetsTwoElementsAndCavityOne)
{
    SetLayers({{.thickness = 0.1, .k = 1, .rho = 1000, .c = 1000},
               {.thickness = 0.03, .cavity = true},
               {.thickness = 1e-5, .k = 1, .rho = 1000, .c = 1000, .startTemperature = 70}});
    SetTimes({60}, 30000);
    bool failed = true;
    SetUpGrid1D(failed);
    ASSERT_FALSE(failed);
    EXPECT_EQ(LayerElementCount[2], 1);
    EXPECT_EQ(LayerElementSize[2], 0.03);
    EXPECT_EQ(LayerElementCount[3], 2);
    EXPECT_EQ(NodeCount, 1 + 288 + 1 + 2);
    // The interface node belongs to the layer on its left.
    EXPECT_EQ(NodeTemp[290], 20);
    EXPECT_EQ(NodeTemp[291], 70);
}

// The explicit scheme widens the elements by the stability parameter, also
// when the job file set the method.
TEST(Grid, ExplicitSchemeWidensTheElements)
{
    SetLayers({{.thickness = 0.1, .k = 1, .rho = 1000, .c = 1000}});
    SetTimes({60}, 30000);
    StabilityParameter = 4;
    Explicit1D = true;
    bool failed = true;
    SetUpGrid1D(failed);
    EXPECT_NEAR(LayerTargetStep[1], std::sqrt(1e-6 * 0.12 * 4), 1e-15);
    EXPECT_EQ(LayerElementCount[1], 144);
}

TEST(Grid, CavityGetsAirValues)
{
    SetLayers({{.thickness = 0.1}, {.thickness = 0.02, .k = 5, .rho = 50, .c = 70, .cavity = true}, {.thickness = 0.1}});
    SetConstantGas(0, 20, 10);
    SetConstantGas(1, 20, 10);
    SetTimes({1}, 100);
    Calculate1D();
    ASSERT_FALSE(StopRequested);
    EXPECT_EQ(PropertyValue(ConductivityTable, 2, 1), 0.024);
    EXPECT_EQ(PropertyValue(SpecificHeatTable, 2, 1), 1000);
    EXPECT_EQ(LayerDensity[2], 1.29);
}

// 0.49995 m with elements of 0.1 mm gives 4999 elements and 5000 nodes; a
// little more gives 5001 nodes, which is refused.
TEST(Grid, NodeLimit)
{
    SetConstantGas(0, 100, 10);
    SetConstantGas(1, 20, 10);
    SetTimes({0.1}, 600); // time step 0.01 s

    SetLayers({{.thickness = 0.49995, .k = 1, .rho = 1000, .c = 1000}});
    {
        MessageRecorder messages;
        Calculate1D();
        EXPECT_FALSE(StopRequested);
        EXPECT_EQ(NodeCount, 5000);
        EXPECT_EQ(messages.Count(), 0);
        ASSERT_EQ(TemperatureAtOutputs.size(), 2u);
        EXPECT_EQ(TemperatureAtOutputs[1].size(), 5001u);
        EXPECT_GT(TemperatureAtOutputs[1][1], 20);
    }

    SetLayers({{.thickness = 0.50005, .k = 1, .rho = 1000, .c = 1000}});
    MessageRecorder messages;
    FakeProgress progress;
    StoredRowCount = -3;
    Calculate1D();
    EXPECT_TRUE(StopRequested);
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_TRUE(messages.messages[0].text.startsWith(LoadUIText(230) + QStringLiteral("5000") + LoadUIText(231)));
    EXPECT_EQ(messages.messages[0].type, mtError);
    EXPECT_EQ(progress.opened, 0);
    EXPECT_EQ(StoredRowCount, -3);
}

// The refusal of too many nodes names the largest number of time steps that
// the grid allows for the job: with that number the grid is set up, with one
// more it is refused.
TEST(Grid, NodeLimitNamesTheMostTimeStepsThatFit)
{
    const struct {
        const char* what;
        std::function<void()> job;
        int steps;
    } cases[] = {
        {"one layer of 0.50005 m in 0.1 min", [] {
             SetLayers({{.thickness = 0.50005, .k = 1, .rho = 1000, .c = 1000}});
             SetTimes({0.1}, 600);
         }, 600},
        {"25 layers, 23 of 0.1 m at 0.2 W/m°C, in 60 min", [] {
             std::vector<TTestLayer> layers(25, {.thickness = 0.1, .k = 0.2, .rho = 1000, .c = 1000});
             layers[0] = {.thickness = 0.05, .k = 1.5, .rho = 2300, .c = 1000};
             layers[1] = {.thickness = 0.02, .k = 0.5, .rho = 1200, .c = 900};
             SetLayers(layers);
             SetTimes({60}, 30000);
         }, 30000},
    };
    const QString refusal = LoadUIText(230) + QStringLiteral("5000") + LoadUIText(231) + QStringLiteral(". ");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.job();
        long long most = 0;
        {
            MessageRecorder messages;
            bool failed = false;
            SetUpGrid1D(failed);
            ASSERT_TRUE(failed);
            ASSERT_EQ(messages.Count(), 1);
            const QString text = messages.messages[0].text;
            ASSERT_TRUE(text.startsWith(refusal)) << qPrintable(text);
            const QString named = text.mid(refusal.size());
            const QString sentence = LoadUIText(4901);
            const qsizetype at = sentence.indexOf(QStringLiteral("%1"));
            const QString number = named.mid(at, named.size() - (sentence.size() - 2));
            EXPECT_EQ(named, sentence.arg(number)) << qPrintable(text);
            most = number.toLongLong();
            ASSERT_GT(most, 0) << qPrintable(text);
            ASSERT_LT(most, c.steps);
        }
        for (const long long steps : {most, most + 1}) {
            MessageRecorder messages;
            TimeStepCount = int(steps);
            bool failed = true;
            SetUpGrid1D(failed);
            EXPECT_EQ(failed, steps > most) << steps << " steps, " << NodeCount << " nodes";
            if (steps == most)
                EXPECT_LE(NodeCount, 5000);
        }
    }
}

// A total time so short that even one step needs too many nodes does not
// advise fewer steps: it says the time is too short.
TEST(Grid, TimeTooShortForAnyStepCountSaysSo)
{
    SetConstantGas(0, 100, 10);
    SetConstantGas(1, 20, 10);
    SetLayers({{.thickness = 0.1, .k = 1, .rho = 1000, .c = 1000}});
    SetTimes({1e-10}, 1);
    MessageRecorder messages;
    bool failed = false;
    SetUpGrid1D(failed);
    EXPECT_TRUE(failed);
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.messages[0].text, LoadUIText(230) + QStringLiteral("5000") + LoadUIText(3888));
}

// A grid whose wanted element size is zero or not a number is refused, not
// sized from an overflowing count.
TEST(Grid, DegenerateElementSizeIsRefused)
{
    SetLayers({{.thickness = 0.1}});
    SetTimes({60}, 30000);
    Explicit1D = true;
    StabilityParameter = 0;
    MessageRecorder messages;
    bool failed = false;
    SetUpGrid1D(failed);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(messages.Has(230));
}

// The explicit scheme is stable while its elements are at least sqrt(2·a·Δt)
// wide; a layer too thin for two such elements refuses the time step, naming
// the layer and the fewest steps that suit it. A layer of 0.02 m with
// a = 1e-6 m²/s has two elements of 0.01 m, stable up to Δt = 0.01² / (2·a)
// = 50 s: over 60 min at least 72 steps. A radiation-only cavity conducts
// nothing and sets no limit; the implicit scheme has none.
TEST(Grid, ExplicitStepTooLongForALayerIsRefused)
{
    const TTestLayer thick{.thickness = 0.2, .k = 1, .rho = 1000, .c = 1000};
    const TTestLayer thin{.thickness = 0.02, .k = 1, .rho = 1000, .c = 1000};
    const TTestLayer cavity{.thickness = 0.001, .cavity = true, .radiationOnly = true};
    const TTestLayer film{.thickness = 2e-5, .k = 1, .rho = 1000, .c = 1000};
    const struct {
        const char* what;
        std::vector<TTestLayer> layers;
        int steps;
        bool explicitScheme;
        int layer;  // the layer named; 0: accepted
        int needed; // the steps the message names; 0: more than a job may have
    } cases[] = {
        {"one step", {thick, thin}, 1, true, 2, 72},
        {"one step short", {thick, thin}, 71, true, 2, 72},
        {"just enough", {thick, thin}, 72, true, 0, 0},
        {"implicit", {thick, thin}, 1, false, 0, 0},
        {"a thin radiation-only cavity", {thick, cavity, thick}, 72, true, 0, 0},
        // 8·a·3600 s / (2e-5 m)² = 72,000,000 steps
        {"beyond the largest count", {film, thick}, 1000, true, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetLayers(c.layers);
        SetConstantGas(0, 100, 10);
        SetConstantGas(1, 20, 10);
        SetTimes({60}, c.steps);
        StabilityParameter = 3;
        Explicit1D = c.explicitScheme;
        MessageRecorder messages;
        bool failed = false;
        SetUpGrid1D(failed);
        EXPECT_EQ(failed, c.layer != 0);
        if (c.layer == 0) {
            EXPECT_EQ(messages.Count(), 0);
            continue;
        }
        ASSERT_EQ(messages.Count(), 1);
        const QString text = messages.messages[0].text;
        EXPECT_EQ(messages.messages[0].type, mtError);
        EXPECT_TRUE(text.startsWith(LoadUIText(238) + QString::number(c.layer) + QStringLiteral(": "))) << qPrintable(text);
        if (c.needed > 0)
            EXPECT_TRUE(text.endsWith(LoadUIText(408) + QLatin1Char(' ') + QString::number(c.needed))) << qPrintable(text);
        else
            EXPECT_TRUE(text.contains(LoadUIText(404))) << qPrintable(text);
    }
}

TEST(Grid, InterpolateProperty)
{
    // Layer 3: (100, 1), (200, 3), (200, 7), (400, 5): a vertical step at 200.
    const double T[] = {100, 200, 200, 400}, Y[] = {1, 3, 7, 5};
    for (int p = 1; p <= 4; ++p) {
        PropertyTemp(ConductivityTable, 3, p) = T[p - 1];
        PropertyValue(ConductivityTable, 3, p) = Y[p - 1];
    }
    struct Case {
        int points;
        double temperature, expected;
    };
    const Case cases[] = {
        {4, 50, 1},   {4, 100, 1}, {4, 150, 2}, {4, 200, 3},
        {4, 300, 6},  {4, 400, 5}, {4, 900, 5}, {1, 900, 1},
        {1, -50, 1},  {2, 120, 1.4},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(InterpolateProperty(ConductivityTable, 3, c.points, c.temperature), c.expected)
            << c.points << " points at " << c.temperature;

    // A table whose temperatures do not ascend: no interval holds the
    // temperature, so the first value is used.
    PropertyTemp(SpecificHeatTable, 2, 1) = 0;
    PropertyTemp(SpecificHeatTable, 2, 2) = 300;
    PropertyTemp(SpecificHeatTable, 2, 3) = 100;
    PropertyTemp(SpecificHeatTable, 2, 4) = 500;
    for (int p = 1; p <= 4; ++p)
        PropertyValue(SpecificHeatTable, 2, p) = 10.0 * p;
    EXPECT_DOUBLE_EQ(InterpolateProperty(SpecificHeatTable, 2, 4, 150), 10 + 10 * 150 / 300.0);
    EXPECT_DOUBLE_EQ(InterpolateProperty(SpecificHeatTable, 2, 4, 400), 30 + 10 * 300 / 400.0);
    EXPECT_DOUBLE_EQ(InterpolateProperty(SpecificHeatTable, 2, 4, std::nan("")), 10);
}

} // namespace
