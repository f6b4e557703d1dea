/*
 * Tests InitializeJobData and the resets around it on the program's global job state. What a reset
 * clears and keeps depends on Mode3D: in 3D it gives all six faces and the 3D model their
 * defaults, and in 1D it leaves records 2 to 5 zero and the model untouched. So each test sets
 * Mode3D, or dirties fields, before it calls InitializeJobData. The global names such as
 * LayerCount and BoundaryConditions read and write the Job record, which lets a whole job be
 * compared or restored at once.
 */
#include "app/CalidrexDecla.h"
#include "MessageRecorder.h"
#include "app/ResourceLocalizer.h"

#include <gtest/gtest.h>

// The new-job values of what a job file stores are pinned by the golden default
// job (JobFile1D.DefaultJobIsWrittenAsTheLayoutGivesIt).

TEST(JobData, PropertyTables)
{
    // Dirty every table, then reset: conductivity and specific heat get the
    // new-layer values at every point, the other three are zero.
    for (TPropertyTable* t : {&ConductivityTable, &SpecificHeatTable, &EModulusTable, &ExpansionTable,
                              &CompressiveStrengthTable})
        t->fill(123.0);
    // The tables were filled with 123 just before, so every point checked below proves that the
    // reset overwrote it.
    InitializeJobData();
    for (int L = 1; L <= MaxLayers; ++L)
        for (int p = 1; p <= MaxTablePoints; ++p) {
            EXPECT_EQ(PropertyTemp(ConductivityTable, L, p), 10.0);
            EXPECT_EQ(PropertyValue(ConductivityTable, L, p), 0.2);
            EXPECT_EQ(PropertyTemp(SpecificHeatTable, L, p), 10.0);
            EXPECT_EQ(PropertyValue(SpecificHeatTable, L, p), 1000.0);
        }
    for (const TPropertyTable* t : {&EModulusTable, &ExpansionTable, &CompressiveStrengthTable})
        for (double v : *t)
            ASSERT_EQ(v, 0.0);
    // The index rule: layer 2, point 3 lies at 100 + 4.
    EXPECT_EQ(PropertyIndex(2, 3), 104);
}

TEST(JobData, BoundaryConditionDefaultsAndRwsTables)
{
    // Mode3D is set first because it decides which of the six records get defaults.
    Mode3D = false;
    InitializeJobData();
    ASSERT_EQ(BoundaryConditions.size(), 6u);
    const TTempRandvoorwaarden& left = BoundaryConditions[0];
    EXPECT_EQ(left.TEMPVERLOOP, CurveRws);
    EXPECT_EQ(left.TypeRandvoorwaarde, BcGasOnly);
    EXPECT_EQ(left.VERLOOPSTRALING, RadiationBlock);
    EXPECT_EQ(left.LUCHTTEMP, 1200.0);
    EXPECT_EQ(left.Alfa, 50.0);
    EXPECT_EQ(left.TEMPTNUL, 10.0);
    EXPECT_EQ(left.IsoQDUUR, 120.0);
    EXPECT_EQ(left.SinusvormigTempVerloop.DUURSinus, 12.0);
    EXPECT_EQ(left.WillekeurigTempVerloop.NPUNTENL, 4);
    EXPECT_EQ(left.WillekeurigTempVerloop.YBRANDL[4], 10.0);
    EXPECT_EQ(left.WillekeurigStralingVerloop.YBRANDSTR[3], 35.0);

    const RWSBrandkrommeTyp& rws = left.RWSBrandkromme;
    EXPECT_FALSE(rws.InclAfkoelfase);
    EXPECT_EQ(rws.NPUNTENLTan, 10);
    ASSERT_EQ(rws.NPUNTENLTanInclAfkoeling, 13);
    // The ninth point sits at MaxFireDuration, but the cooling points keep the offsets 10, 30, 90
    // and 91 from 120 min.
    const double x[] = {0, 3, 5, 10, 30, 60, 90, 120, MaxFireDuration, 130, 150, 210, 211};
    const double y[] = {10, 890, 1140, 1200, 1300, 1350, 1300, 1200, 1200, 600, 300, 150, 10};
    for (int p = 1; p <= 13; ++p) {
        EXPECT_EQ(rws.XBRANDLTanInclAfkoeling[p], x[p - 1]) << p;
        EXPECT_EQ(rws.YBRANDLTanInclAfkoeling[p], y[p - 1]) << p;
    }
    EXPECT_EQ(rws.XBRANDLTan[10], MaxFireDuration + 1);
    EXPECT_EQ(rws.YBRANDLTan[10], 10.0);

    // Records 2 to 5 are zero in a one-dimensional job.
    for (int i = 2; i < 6; ++i) {
        // The array still holds six records in 1D; only the first two get values.
        EXPECT_EQ(BoundaryConditions[i].TEMPVERLOOP, 0);
        EXPECT_EQ(BoundaryConditions[i].Alfa, 0.0);
        EXPECT_EQ(BoundaryConditions[i].RWSBrandkromme.NPUNTENLTan, 0);
    }
}

// A new job is the same whatever job was in memory before: nothing of the
// previous job's input stays; its dimension, file name and 3D results do.
TEST(JobData, ANewJobKeepsNothingOfThePreviousJob)
{
    // Both modes are run, because the reset branches on Mode3D.
    for (bool threeDimensional : {false, true}) {
        SCOPED_TRACE(threeDimensional ? "3D" : "1D");
        Mode3D = threeDimensional;
        // Results are planted before the first reset to show they survive both resets.
        Model3D.TN3D = {{0.0, 20.0}};
        InitializeJobData();
        const TJobData fresh = Job;

        LayerCount = 3;
        LayerDescriptions[1].Count = 1;
        LayerDescriptions[1].Lines[1] = QStringLiteral("Concrete C35/45, 0 - 10 mm");
        LayerIsCavity[1] = true;
        CompressiveStrengthPoints[2] = 4;
        PropertyValue(EModulusTable, 2, 1) = 30000;
        EquivalentLoadRequested = true;
        ReferencePoint = 0.1;
        BackRadiation = true;
        BackRadiationTemperature = 35;
        DoubleSineCurve = true;
        RabtZtvTrain[1] = true;
        Explicit1D = true;
        Method3D = 1;
        BoundaryConditions[1].TEMPVERLOOP = CurveIso;
        ProblemText << QStringLiteral("Tunnel wall");
        JobFileName = QStringLiteral("/tmp/a.Calidrex");

        InitializeJobData();
        EXPECT_TRUE(Job == fresh) << "a datum of the previous job is still there";
        EXPECT_EQ(LayerDescriptions[1].Count, 0);
        EXPECT_FALSE(LayerIsCavity[1]);
        EXPECT_FALSE(EquivalentLoadRequested);
        EXPECT_EQ(Mode3D, threeDimensional);
        EXPECT_EQ(JobFileName, QStringLiteral("/tmp/a.Calidrex"));
        // Cleared, so the next mode and later tests start with no 3D results.
        EXPECT_EQ(Model3D.TN3D.size(), 1u) << "the 3D results stay until the next calculation";
        Model3D.TN3D.clear();
    }
}

TEST(JobData, SetDefaultBoundaryConditionsSizesTheArray)
{
    // Unlike InitializeJobData in 1D, which keeps six records, this call sizes the array to the
    // mode: 6 or 2.
    SetDefaultBoundaryConditions(true);
    EXPECT_EQ(BoundaryConditions.size(), 6u);
    SetDefaultBoundaryConditions(false);
    EXPECT_EQ(BoundaryConditions.size(), 2u);
}

TEST(JobData, RabtZtvTimesFollowTheVariant)
{
    // A new job has the car-tunnel variant on both sides.
    RabtZtvTrain[1] = true;
    InitializeJobData();
    EXPECT_FALSE(RabtZtvTrain[1]);
    // The hold end of 30 shows that the reset also recomputes the times for the car variant.
    EXPECT_EQ(RabtZtvHoldEnd[1], 30.0);
    RabtZtvTrain[1] = true;
    // After the call, side 0 keeps the car times and side 1 takes the train times, as RabtZtvTimes
    // gives them for each flag.
    SetRabtZtvTimes(1);
    EXPECT_EQ(RabtZtvRiseEnd[0], 5.0);
    EXPECT_EQ(RabtZtvHoldEnd[0], 30.0);
    EXPECT_EQ(RabtZtvCoolEnd[0], 140.0);
    EXPECT_EQ(RabtZtvRiseEnd[1], 5.0);
    EXPECT_EQ(RabtZtvHoldEnd[1], 60.0);
    EXPECT_EQ(RabtZtvCoolEnd[1], 170.0);
}

TEST(JobData, Model3DDefaults)
{
    Mode3D = true;
    Model3D.α[2][3] = 0.5;
    InitializeJobData();
    const TData3D& m = Model3D;
    // Whole-face polygons in a 3D job.
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(m.α[1][f], 0.0);
        EXPECT_EQ(m.β[2][f], 1.0);
        EXPECT_EQ(m.α[3][f], 1.0);
        EXPECT_EQ(m.β[4][f], 0.0);
        EXPECT_EQ(m.Alpha[f], 50.0);
        EXPECT_EQ(m.TempLucht[f], 20.0);
    }
    // The grid follows the block lists: one block of 21 intervals and 0.1 m per axis.
    EXPECT_EQ(m.NX, 22);
    EXPECT_EQ(m.NY, 22);
    EXPECT_EQ(m.NZ, 22);
    EXPECT_DOUBLE_EQ(m.MaxXCoord, 0.1);
    ASSERT_EQ(m.CategorieKleuren.size(), 15u);
    const TColor colours[] = {RGBColor(0, 0, 0),       RGBColor(255, 0, 0),   RGBColor(0, 255, 0),
                              RGBColor(0, 0, 255),     RGBColor(205, 205, 0), RGBColor(0, 255, 255),
                              RGBColor(255, 0, 255),   RGBColor(192, 192, 192), RGBColor(128, 128, 128),
                              RGBColor(128, 0, 0),     RGBColor(128, 128, 0), RGBColor(0, 128, 0),
                              RGBColor(128, 0, 128),   RGBColor(0, 128, 128), RGBColor(0, 0, 128)};
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(m.CategorieKleuren[i], colours[i]) << i;
    EXPECT_EQ(m.VlakNrContourlijnen, -1);
    EXPECT_EQ(m.AantalContourNiveaus, 10);
    EXPECT_EQ(BoundaryConditions.size(), 6u);
    EXPECT_EQ(BoundaryConditions[5].Alfa, 50.0); // all six faces get defaults in 3D

    // In a 1D job the face data stay as they were.
    Mode3D = false;
    Model3D.α[2][3] = 0.5;
    InitializeJobData();
    EXPECT_EQ(Model3D.α[2][3], 0.5);
}

TEST(JobData, AnnounceReset)
{
    // The recorder catches messages sent during the reset: none by default, and exactly one
    // information message with text 81 and an OK button once AnnounceJobReset is set.
    MessageRecorder rec;
    InitializeJobData();
    EXPECT_EQ(rec.Count(), 0);
    AnnounceJobReset = true;
    InitializeJobData();
    ASSERT_EQ(rec.Count(), 1);
    EXPECT_TRUE(rec.Has(81));
    EXPECT_EQ(rec.messages[0].type, mtInformation);
    EXPECT_EQ(rec.messages[0].buttons, TMsgDlgButtons(mbOK));
}

TEST(JobData, ScratchCopyRestoresTheWholeJob)
{
    InitializeJobData();
    const TJobData saved = Job;
    LayerCount = 7;
    PropertyValue(ConductivityTable, 3, 2) = 9.9;
    BoundaryConditions.clear();
    ProblemText << QStringLiteral("x");
    // Assigning the saved record back restores layer count, tables, boundary records and problem
    // text alike, since these names are fields of Job.
    Job = saved;
    EXPECT_EQ(LayerCount, 1);
    EXPECT_EQ(PropertyValue(ConductivityTable, 3, 2), 0.2);
    EXPECT_EQ(BoundaryConditions.size(), 6u);
    EXPECT_TRUE(ProblemText.isEmpty());
}

TEST(JobData, ResetAllPutsEveryRecordBackToItsStart)
{
    // Dirty one field of every record, then reset.
    InitializeJobData();
    // Each line dirties a field of one of the records compared below.
    JobFileName = QStringLiteral("/tmp/a.Calidrex");
    StopRequested = true;
    TemperatureAtOutputs.assign(2, {1.0f});
    FigureFontSize = 3;
    ZoomFactor3D = 7;
    ResetAll();
    EXPECT_EQ(Job, TJobData{});
    EXPECT_EQ(Results, TRunResults{});
    EXPECT_EQ(UserSettings, TUserSettings{});
    EXPECT_EQ(View3D, TView3DState{});
    // ResetAll keeps the program and example folders, so the expected session copies them into a
    // default one.
    TSession fresh;
    fresh.ProgramFolder = ProgramFolder;
    fresh.ExampleFolder = ExampleFolder;
    EXPECT_EQ(Session, fresh);
    EXPECT_TRUE(IsUntitledJobName(JobFileName));
    // The start-up gives the first new job.
    InitializeDeclarations();
    EXPECT_EQ(StabilityParameter, 3.0);
}

TEST(JobData, UntitledJobNames)
{
    // An empty name and the literal untitled name count as untitled, and a real path does not.
    EXPECT_TRUE(IsUntitledJobName(QString()));
    EXPECT_TRUE(IsUntitledJobName(QStringLiteral("Naamloos")));
    EXPECT_FALSE(IsUntitledJobName(QStringLiteral("/a/b.Calidrex")));
}
