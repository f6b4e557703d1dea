/*
 * Checks that the one-dimensional job check refuses faulty input and accepts good input. Each
 * refused case starts from the same three-layer job with one output time and changes one thing. It
 * then runs the whole calculation and expects one error message with the case's text, the stop
 * flag raised, no progress window opened and no output temperatures. The other tests call the
 * check alone and expect it to pass and to clear the stop flag. In the first of them, each case
 * changes data the calculation does not use; the last test passes the job data unchanged.
 */
#include "MessageRecorder.h"
#include "app/ResourceLocalizer.h"
#include "SolverTestJob.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A new job of three layers; the right side's curve is not reset by a new job.
void ThreeLayers()
{
    InitializeJobData();
    // Reset on every case because the unused-data cases set this curve to 42, and the reset from a
    // new job would leave that value in place.
    BoundaryConditions[1].TEMPVERLOOP = 0;
    // Layers are numbered from 1, so layer 2 is the only inner layer; the cavity cases depend on
    // this.
    SetLayers({{.thickness = 0.05}, {.thickness = 0.05}, {.thickness = 0.05}});
}

// One refused input: a name for the trace, a change made after the base job is built, and the
// number of the text the single error message must hold.
struct Fault {
    const char* name;
    std::function<void()> setup;
    int text; // a text the message holds
};

TEST(InputCheck, FaultyJobsAreRefused)
{
    // Pairs of cases test both ends of a range and expect the same text, e.g. 0 and 26 layers both
    // give 1174.
    const Fault faults[] = {
        {"no layers", [] { LayerCount = 0; }, 1174},
        {"26 layers", [] { LayerCount = 26; }, 1174},
        {"no time steps", [] { TimeStepCount = 0; }, 1175},
        {"too many time steps", [] { TimeStepCount = 25000001; }, 1175},
        {"no output times", [] { OutputTimeCount = 0; }, 1176},
        {"51 output times", [] { OutputTimeCount = 51; }, 1176},
        {"output times descend", [] { SetTimes({30, 20}, 1000); }, 1119},
        {"output times repeat", [] { SetTimes({30, 30}, 1000); }, 1119},
        {"output time zero", [] { SetTimes({0, 30}, 1000); }, 1119},
        {"thickness zero", [] { LayerThickness[2] = 0; }, 310},
        {"density negative", [] { LayerDensity[3] = -1; }, 309},
        {"conductivity zero", [] { PropertyValue(ConductivityTable, 2, 1) = 0; }, 1128},
        {"specific heat zero at a later point",
         [] {
             // With two points, the zero at point 2 is inside the table in use, so the check must
             // read past the first point.
             SpecificHeatPoints[1] = 2;
             PropertyValue(SpecificHeatTable, 1, 2) = 0;
         },
         1129},
        {"conductivity without points", [] { ConductivityPoints[2] = 0; }, 1177},
        {"specific heat with 51 points", [] { SpecificHeatPoints[3] = 51; }, 1195},
        {"cavity first", [] { LayerIsCavity[1] = true; }, 1122},
        {"cavity last", [] { LayerIsCavity[3] = true; }, 1122},
        {"cavities touch",
         [] {
             // The outer layers stay solid, so the only broken rule is that the two cavities
             // touch.
             SetLayers({{.thickness = 0.05}, {.thickness = 0.01, .cavity = true}, {.thickness = 0.01, .cavity = true},
                        {.thickness = 0.05}});
         },
         250},
        {"conducting cavity with a zero point",
         [] {
             // A cavity that also conducts uses its conductivity table, so a zero in that table is
             // refused with the same text as a solid layer's.
             LayerIsCavity[2] = true;
             CavityRadiationOnly[2] = false;
             ConductivityPoints[2] = 2;
             PropertyValue(ConductivityTable, 2, 2) = 0;
         },
         1128},
        {"no transfer coefficient on a gas side", [] { BoundaryConditions[1].Alfa = 0; }, 1112},
        {"unknown gas curve", [] { BoundaryConditions[0].TEMPVERLOOP = 10; }, 1117},
        {"unknown kind of condition", [] { BoundaryConditions[1].TypeRandvoorwaarde = 0; }, 1117},
        {"gas table without points",
         [] {
             // Only when side 0 uses the table curve is its point count read; the unused-data
             // cases accept the same zero count.
             BoundaryConditions[0].TEMPVERLOOP = CurveTable;
             BoundaryConditions[0].WillekeurigTempVerloop.NPUNTENL = 0;
         },
         1196},
        {"radiation table with 51 points",
         [] {
             BoundaryConditions[1].TypeRandvoorwaarde = BcGasAndRadiation;
             BoundaryConditions[1].VERLOOPSTRALING = RadiationTable;
             BoundaryConditions[1].WillekeurigStralingVerloop.NPUNTENSTR = 51;
         },
         1196},
        {"equivalent load without compressive strength",
         [] {
             EquivalentLoadRequested = true;
             CompressiveStrengthPoints = {0, 1, 0, 1};
         },
         1127},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        ThreeLayers();
        SetTimes({10}, 1000);
        f.setup();
        // Cleared here so that the emptiness check after the run shows the refused calculation
        // wrote nothing.
        TemperatureAtOutputs.clear();
        MessageRecorder messages;
        FakeProgress progress;
        // Cleared first so that the later check proves the refusal raised the flag itself.
        StopRequested = false;
        Calculate1D();
        EXPECT_TRUE(StopRequested);
        // An assertion, so the first message is never read when none was recorded.
        ASSERT_EQ(messages.Count(), 1);
        EXPECT_EQ(messages.messages[0].type, mtError);
        EXPECT_TRUE(messages.Has(f.text));
        EXPECT_EQ(progress.opened, 0);
        EXPECT_TRUE(TemperatureAtOutputs.empty());
    }
}

// What the calculation does not use is not checked.
TEST(InputCheck, UnusedDataIsNotChecked)
{
    const std::function<void()> cases[] = {
        [] { BoundaryConditions[1].Alfa = 0, BoundaryConditions[1].DirectOpgelegdeTemp = true; },
        [] { BoundaryConditions[1].Alfa = 0, BoundaryConditions[1].TypeRandvoorwaarde = BcRadiationOnly; },
        [] {
            BoundaryConditions[1].TypeRandvoorwaarde = BcRadiationOnly;
            BoundaryConditions[1].TEMPVERLOOP = 42;
        },
        [] {
            // A radiation-only cavity uses none of its own properties.
            LayerIsCavity[2] = true;
            LayerDensity[2] = 0;
            PropertyValue(ConductivityTable, 2, 1) = -1;
        },
        [] { BoundaryConditions[0].WillekeurigTempVerloop.NPUNTENL = 0; },
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        ThreeLayers();
        SetTimes({10}, 1000);
        cases[i]();
        MessageRecorder messages;
        // Set first so that the later check shows the check cleared the flag.
        StopRequested = true;
        EXPECT_TRUE(CheckJob1D());
        EXPECT_FALSE(StopRequested);
        // On failure, prints the text of the first unexpected message.
        EXPECT_EQ(messages.Count(), 0) << (messages.Count() ? qPrintable(messages.messages[0].text) : "");
    }
}

TEST(InputCheck, NewJobIsAccepted)
{
    MessageRecorder messages;
    StopRequested = true;
    EXPECT_TRUE(CheckJob1D());
    EXPECT_FALSE(StopRequested);
    EXPECT_EQ(messages.Count(), 0);
}

} // namespace
