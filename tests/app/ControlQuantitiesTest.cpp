#include "app/CalidrexDecla.h"
#include "app/ControlQuantities.h"

#include <gtest/gtest.h>

namespace {

// One layer of 0.1 m with diffusivity 1e-6 m²/s, stability parameter 2,
// 36000 time steps up to 60 minutes: time step 0.1 s.
void OneLayerJob()
{
    LayerCount = 1;
    LayerThickness[1] = 0.1;
    PropertyValue(ConductivityTable, 1, 1) = 1.0;
    LayerDensity[1] = 1000;
    PropertyValue(SpecificHeatTable, 1, 1) = 1000;
    StabilityParameter = 2;
    TimeStepCount = 36000;
    OutputTimeCount = 1;
    OutputTimes[1] = 60;
    Explicit1D = true;
}

} // namespace

TEST(OutputTimeGenerator, EquallySpacedTimesOrTheFaults)
{
    struct Case {
        double total, step;
        std::vector<int> faults;
        int count;
        std::vector<double> firstTimes; // the first few
        size_t timeCount;
    };
    const Case cases[] = {
        {120, 5, {}, 24, {5, 10, 15}, 24},
        {10, 25, {929}, 0, {}, 0},
        {0, 0, {927, 928}, 0, {}, 0},
        {-10, 5, {928, 929}, 0, {}, 0},
        {10, -1, {927}, 0, {}, 0},
        {300, 5, {}, 60, {5, 10}, 50},
        {100, 30, {}, 3, {30, 60, 90}, 3},
        {10, 4, {}, 2, {4, 8}, 2},      // 2.5 to the even neighbour
        {14, 4, {}, 4, {4, 8, 12, 16}, 4}, // 3.5 to the even neighbour
        {1e300, 1e-300, {}, INT_MAX, {1e-300}, 50},
    };
    for (const Case& c : cases) {
        const TGeneratedOutputTimes g = GenerateOutputTimes(c.total, c.step);
        EXPECT_EQ(g.Faults, c.faults) << c.total << "/" << c.step;
        EXPECT_EQ(g.Count, c.count) << c.total << "/" << c.step;
        ASSERT_EQ(g.Times.size(), c.timeCount) << c.total << "/" << c.step;
        for (size_t i = 0; i < c.firstTimes.size(); ++i)
            EXPECT_DOUBLE_EQ(g.Times[i], c.firstTimes[i]) << c.total << "/" << c.step << " #" << i;
    }
    EXPECT_DOUBLE_EQ(GenerateOutputTimes(120, 5).Times.back(), 120);
}

TEST(TimeStepAdvice, ImplicitMethodsFollowTheLastOutputTime)
{
    struct Case {
        bool threeDimensional;
        std::vector<double> times;
        int count;
        bool clipped;
    };
    const Case cases[] = {
        {false, {60}, 18000, false},
        {true, {60}, 7200, false},
        {false, {30, 90}, 27000, false},
        {false, {2000000}, 25000000, true},
        {false, {1e300}, 25000000, true},
    };
    for (const Case& c : cases) {
        InitializeJobData();
        Explicit1D = false;
        Mode3D = c.threeDimensional;
        TotalTime = 10; // not the end of the calculation
        OutputTimeCount = int(c.times.size());
        for (size_t k = 0; k < c.times.size(); ++k)
            OutputTimes[k + 1] = c.times[k];
        const TTimeStepAdvice a = EstimateTimeSteps();
        EXPECT_TRUE(a.Available);
        EXPECT_EQ(a.Count, c.count) << c.times.back();
        EXPECT_EQ(a.Clipped, c.clipped) << c.times.back();
    }
}

TEST(TimeStepAdvice, ExplicitMethodNeedsTheStableStepOfItsGrid)
{
    OneLayerJob();
    // Target element 4.472e-4 m: 223 elements of 4.4843e-4 m; stable step
    // size² / (2 · 1e-6) = 0.100545 s; 3600 s / 0.100545 s = 35804.9.
    TTimeStepAdvice a = EstimateTimeSteps();
    EXPECT_TRUE(a.Available);
    EXPECT_FALSE(a.Clipped);
    EXPECT_EQ(a.Count, 35805);

    // The end of the calculation is the last output time, not the total time.
    TotalTime = 120;
    OutputTimeCount = 2;
    OutputTimes[1] = 30;
    OutputTimes[2] = 60;
    EXPECT_EQ(EstimateTimeSteps().Count, 35805);

    // A layer thinner than its target element still has two elements, as in the
    // calculation: 0.25 mm each, stable step 0.03125 s.
    LayerThickness[1] = 0.0005;
    EXPECT_EQ(EstimateTimeSteps().Count, 115200);

    // A radiation-only cavity is one element; the air values count, not its tables.
    OneLayerJob();
    LayerCount = 3;
    for (int L : {1, 3}) {
        LayerThickness[L] = 0.1;
        PropertyValue(ConductivityTable, L, 1) = 1.0;
        LayerDensity[L] = 1000;
        PropertyValue(SpecificHeatTable, L, 1) = 1000;
    }
    LayerIsCavity[2] = true;
    CavityRadiationOnly[2] = true;
    LayerThickness[2] = 0.01;
    LayerDensity[2] = 0; // the calculation puts 1.29 there
    // Air: 0.024 / 1.29 / 1000 m²/s; 0.01² / (2 · 1.8605e-5) = 2.6875 s, above the layers' 0.1005 s.
    EXPECT_EQ(EstimateTimeSteps().Count, 35805);
    LayerThickness[2] = 0.001; // 0.026875 s
    EXPECT_EQ(EstimateTimeSteps().Count, 133953);
}

TEST(TimeStepAdvice, LayersWithoutConductionSetNoLimit)
{
    struct Case {
        const char* fault;
        void (*apply)(int layer);
    };
    const Case cases[] = {
        {"no density", [](int L) { LayerDensity[L] = 0; }},
        {"no specific heat", [](int L) { PropertyValue(SpecificHeatTable, L, 1) = 0; }},
        {"no conductivity", [](int L) { PropertyValue(ConductivityTable, L, 1) = 0; }},
        {"negative density", [](int L) { LayerDensity[L] = -5; }},
        {"no thickness", [](int L) { LayerThickness[L] = 0; }},
    };
    for (const Case& c : cases) {
        // Beside a normal layer: the advice comes from the normal layer.
        OneLayerJob();
        LayerCount = 2;
        LayerThickness[2] = 0.1;
        PropertyValue(ConductivityTable, 2, 1) = 1.0;
        LayerDensity[2] = 1000;
        PropertyValue(SpecificHeatTable, 2, 1) = 1000;
        c.apply(1);
        TTimeStepAdvice a = EstimateTimeSteps();
        EXPECT_TRUE(a.Available) << c.fault;
        EXPECT_EQ(a.Count, 35805) << c.fault;

        // Alone: no advice.
        LayerCount = 1;
        a = EstimateTimeSteps();
        EXPECT_FALSE(a.Available) << c.fault;
    }
}

TEST(TimeStepAdvice, ExplicitCountsAtTheEdges)
{
    // More steps than the calculation takes: clipped.
    OneLayerJob();
    LayerThickness[1] = 1e-4; // 5e-5 m elements: 0.00125 s
    OutputTimes[1] = 600;
    TTimeStepAdvice a = EstimateTimeSteps();
    EXPECT_TRUE(a.Clipped);
    EXPECT_EQ(a.Count, 25000000);
    OutputTimes[1] = 60;
    a = EstimateTimeSteps();
    EXPECT_FALSE(a.Clipped);
    EXPECT_EQ(a.Count, 2880000);

    // Fewer than the smallest count the field takes: that count. 1000 steps of
    // 3.6 s: 37 elements, stable step 3.6523 s, 985.7 steps.
    OneLayerJob();
    TimeStepCount = 1000;
    EXPECT_EQ(EstimateTimeSteps().Count, 1000);
    // No count yet: the estimate starts from 1000 steps.
    TimeStepCount = 0;
    EXPECT_EQ(EstimateTimeSteps().Count, 1000);

    // A last output time that is not above zero: no advice.
    OneLayerJob();
    OutputTimes[1] = 0;
    EXPECT_FALSE(EstimateTimeSteps().Available);
}
