#include "BoundaryEditorSupport.h"
#include "app/JobChecks.h"

#include "app/FireCurves.h"
#include "app/gui/FileCommands.h"
#include "app/ResourceLocalizer.h"
#include "solver1d/BoundaryLoad.h"

#include <QAction>
#include <QPointer>
#include <QToolButton>

#include <functional>

namespace {

TTempRandvoorwaarden& SideRecord(int side)
{
    return BoundaryConditions[std::size_t(side)];
}

TEST_F(BoundaryEditorTest, InputMenuItemAndToolButtonOpenTheEditor)
{
    ResultsUpToDate = true;
    form->findChild<QAction*>(QStringLiteral("RandvoorwaardenLinkerzijde"))->trigger();
    ProcessEvents();
    ASSERT_NE(Randvoorwaarden, nullptr);
    EXPECT_EQ(Randvoorwaarden->windowTitle(), T(348));
    EXPECT_TRUE(ResultsUpToDate); // opening the editor changes nothing of the job
    EXPECT_EQ(Text("MaskEdit8").toDouble(), 10.0); // the new job's RWS start temperature, left side

    // The tool button brings the open editor forward, asking nothing.
    QPointer<TRandvoorwaarden> first = Randvoorwaarden;
    messages->Clear();
    form->findChild<QToolButton*>(QStringLiteral("SpeedButton3"))->click();
    ProcessEvents();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(Randvoorwaarden, first.data());
    EXPECT_EQ(form->findChildren<TRandvoorwaarden*>().size(), 1);
    EXPECT_EQ(messages->Count(), 0);
}

// The faces of a three-dimensional body: six face tabs instead of the two sides.
TEST_F(BoundaryEditorTest, ThreeDimensionalJobOpensTheFaceEditor)
{
    Mode3D = true;
    InitializeJobData();
    Run("RandvoorwaardenLinkerzijdeClick");
    ASSERT_NE(Randvoorwaarden, nullptr);
    EXPECT_EQ(Find<QTabBar>("TabControl1")->count(), 6);
    EXPECT_TRUE(Shown("TabControl1"));
    EXPECT_FALSE(Shown("TabSet1"));
    EXPECT_FALSE(Shown("RadioGroup2"));
}

// Leaving a checked field: its message, what is stored and what it shows.
TEST_F(BoundaryEditorTest, FieldChecksOnLeaving)
{
    using Value = std::function<double()>;
    const Value iso = [] { return SideRecord(0).IsoQDUUR; };
    const auto& sine = [] { return SideRecord(0).SinusvormigTempVerloop; };
    struct Case {
        const char* field;
        const char* typed;
        QString message;
        Value stored;
        double expected; // stored afterwards
    };
    const QString tooLong1 = T(339) + QStringLiteral("2628000.0") + T(340);
    const Case cases[] = {
        {"MaskEdit6", "3000000", tooLong1, iso, 2628000},
        {"MaskEdit6", "0", T(338), iso, 120},
        {"MaskEdit6", "-5", T(338), iso, 120},
        {"MaskEdit6", "abc", T(338), iso, 120},
        {"MaskEdit6", "95.5", QString(), iso, 95.5},
        {"MaskEdit2", "0", T(338), [] { return SideRecord(0).BlokvormigTempVerloop.Qduur; }, 120},
        {"MaskEdit2", "5000000", QString(), [] { return SideRecord(0).BlokvormigTempVerloop.Qduur; }, 5000000},
        {"MaskEdit7", "0", T(341), [] { return SideRecord(0).RWSBrandkromme.QDuurTan; }, 120},
        {"MaskEdit18", "-1", T(341), [] { return SideRecord(0).EuroCodeDuur; }, 120},
        {"MaskEdit24", "0", T(341), [] { return SideRecord(0).DuurGemodificeerdeKromme; }, 120},
        {"MaskEdit9", "0", T(342), [&] { return sine().TotDuurSinus; }, 120},
        {"MaskEdit10", "0", T(343), [&] { return sine().DUURSinus; }, 12},
        {"MaskEdit21", "0", T(343), [&] { return sine().DUURSinus2; }, 12},
        {"MaskEdit20", "3e6", T(339) + QStringLiteral("2628000.00") + T(340), [&] { return sine().TotDuurSinus2; },
         2628000},
        {"MaskEdit14", "0", T(344), [] { return SideRecord(0).HalfSinusStralingsverloop.DUURSinusStraling; }, 12},
        {"MaskEdit13", "0", T(338), [] { return SideRecord(0).HalfSinusStralingsverloop.TotDUURSinusStraling; },
         120},
        {"MaskEdit4", "0", T(338), [] { return SideRecord(0).BlokvormigStralingsVerloop.Qduur; }, 120},
        {"MaskEdit16", "0", T(345), [] { return SideRecord(0).Alfa; }, 50},
        {"MaskEdit16", "-3", T(345), [] { return SideRecord(0).Alfa; }, 50},
        // The ranges a job file's values meet.
        {"MaskEdit5", "-300", TemperatureFault(-300), [] { return SideRecord(0).TEMPTNUL; }, 10},
        {"MaskEdit16", "2e6", TransferCoefficientFault(2e6), [] { return SideRecord(0).Alfa; }, 50},
        {"MaskEdit3", "20000", RadiationFault(20000), [] { return SideRecord(0).BlokvormigStralingsVerloop.Q; }, 25},
        {"MaskEdit12", "-20000", AmplitudeFault(-20000), [&] { return sine().TempAmplSinus; }, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- " + c.typed);
        InitializeJobData();
        Open();
        messages->Clear();
        Enter(c.field, QString::fromLatin1(c.typed));
        if (c.message.isEmpty()) {
            EXPECT_EQ(messages->Count(), 0);
        } else {
            EXPECT_EQ(OnlyMessage(), c.message);
            EXPECT_EQ(messages->messages.back().type, mtError);
        }
        EXPECT_EQ(c.stored(), c.expected);
        messages->Answer(mrYes);
        CloseByFrame(Randvoorwaarden);
        ProcessEvents();
    }
}

// A duration above the maximum is stored as the maximum, shown as stored and
// stored unchanged again by the next side switch.
TEST_F(BoundaryEditorTest, ClampedDurationIsShownAndStoredAgain)
{
    Open();
    Choose("RadioButton2");
    Enter("MaskEdit6", QStringLiteral("3000000"));
    EXPECT_EQ(Text("MaskEdit6"), QStringLiteral("2628000.0"));
    ShowSideTab(1);
    EXPECT_EQ(SideRecord(0).IsoQDUUR, 2628000.0);
    ShowSideTab(0);
    EXPECT_EQ(Text("MaskEdit6"), QStringLiteral("2628000.0"));
}

// A refused value stays in its field but never reaches the job: not by a side
// switch, not by OK, which refuses and says which field.
TEST_F(BoundaryEditorTest, RefusedValueIsNeverStored)
{
    Open();
    Choose("RadioButton5"); // sine
    Enter("MaskEdit10", QStringLiteral("0"));
    EXPECT_EQ(Text("MaskEdit10"), QStringLiteral("0"));
    ShowSideTab(1);
    EXPECT_EQ(SideRecord(0).SinusvormigTempVerloop.DUURSinus, 12.0);
    ShowSideTab(0);

    Type(Find<QLineEdit>("MaskEdit10"), QStringLiteral("0"));
    Type(Find<QLineEdit>("MaskEdit16"), QStringLiteral("-2"));
    messages->Clear();
    Find<QPushButton>("BitBtn1")->click();
    ProcessEvents();
    ASSERT_NE(Randvoorwaarden, nullptr);
    EXPECT_TRUE(OnlyMessage().startsWith(T(343)));
    EXPECT_TRUE(OnlyMessage().contains(Find<QLabel>("Label12")->text()));
    EXPECT_EQ(SideRecord(0).SinusvormigTempVerloop.DUURSinus, 12.0);

    Type(Find<QLineEdit>("MaskEdit10"), QStringLiteral("6"));
    messages->Clear();
    Find<QPushButton>("BitBtn1")->click();
    ProcessEvents();
    ASSERT_NE(Randvoorwaarden, nullptr);
    EXPECT_TRUE(OnlyMessage().startsWith(T(345)));
    EXPECT_EQ(SideRecord(0).Alfa, 50.0);

    Type(Find<QLineEdit>("MaskEdit16"), QStringLiteral("25"));
    Find<QPushButton>("BitBtn1")->click();
    ProcessEvents();
    EXPECT_EQ(Randvoorwaarden, nullptr);
    EXPECT_EQ(SideRecord(0).SinusvormigTempVerloop.DUURSinus, 6.0);
    EXPECT_EQ(SideRecord(0).Alfa, 25.0);
}

TEST_F(BoundaryEditorTest, PointCountsStayWithinOneToFifty)
{
    struct Case {
        const char* spin;
        const char* grid;
        const char* typed;
        bool tooMany;
        int count;
    };
    const Case cases[] = {
        {"SpinEdit2", "HyperGrid1", "60", true, 50}, {"SpinEdit2", "HyperGrid1", "", false, 1},
        {"SpinEdit2", "HyperGrid1", "0", false, 1},  {"SpinEdit2", "HyperGrid1", "7", false, 7},
        {"SpinEdit1", "HyperGrid2", "60", true, 50}, {"SpinEdit1", "HyperGrid2", "", false, 1},
        {"SpinEdit1", "HyperGrid2", "12", false, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.spin) + " <- '" + c.typed + "'");
        InitializeJobData();
        Open();
        messages->Clear();
        EnterCount(c.spin, QString::fromLatin1(c.typed));
        const int stored = c.spin == std::string("SpinEdit2") ? SideRecord(0).WillekeurigTempVerloop.NPUNTENL
                                                                : SideRecord(0).WillekeurigStralingVerloop.NPUNTENSTR;
        EXPECT_EQ(stored, c.count);
        EXPECT_EQ(Find<QTableWidget>(c.grid)->rowCount(), c.count);
        EXPECT_EQ(Find<TSpinEdit>(c.spin)->Text().trimmed(), QString::number(c.count));
        if (c.tooMany)
            EXPECT_EQ(OnlyMessage(), T(347) + QStringLiteral("50"));
        else
            EXPECT_EQ(messages->Count(), 0);
        messages->Answer(mrYes);
        CloseByFrame(Randvoorwaarden);
        ProcessEvents();
    }
}

// The grid keeps the points it shows; the rows it gains show the stored points.
TEST_F(BoundaryEditorTest, TemperatureTableIsStoredFromItsGrid)
{
    Open();
    Choose("RadioButton4");
    QTableWidget* grid = Find<QTableWidget>("HyperGrid1");
    ASSERT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(grid->item(1, 2)->text().trimmed(), QStringLiteral("1200.00"));
    grid->item(1, 1)->setText(QStringLiteral("7.5"));
    grid->item(1, 2)->setText(QStringLiteral("1111"));
    const WillekeurigTempVerloopTyp& gas = SideRecord(0).WillekeurigTempVerloop;
    EXPECT_EQ(gas.XBRANDL[2], 7.5);
    EXPECT_EQ(gas.YBRANDL[2], 1111.0);
    EnterCount("SpinEdit2", QStringLiteral("5"));
    ASSERT_EQ(grid->rowCount(), 5);
    EXPECT_EQ(StrToReal(grid->item(1, 2)->text()), 1111.0);
    EXPECT_EQ(grid->item(4, 0)->text().trimmed(), QStringLiteral("5"));
}

// OK refuses a gas or radiation table whose times fall, on either side, showing
// the side and the row and naming them; equal neighbours (a step) are taken.
TEST_F(BoundaryEditorTest, OkRefusesATableWhoseTimesFall)
{
    const struct {
        const char* what;
        int side;
        const char* grid;
        int row;          // from 0
        const char* typed; // its time
        int text;
        const char* before; // the time of the row before
    } cases[] = {
        {"right gas table 0, 5, 3, 120", 1, "HyperGrid1", 2, "3", JobText::GasTime, "5"},
        {"left radiation table 0, 0, 120, 60", 0, "HyperGrid2", 3, "60", JobText::RadiationTime, "120"},
        {"left gas table 0, 5, 5, 120 (a step)", 0, "HyperGrid1", 2, "5", 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InitializeJobData();
        Open();
        ShowSideTab(c.side);
        QTableWidget* grid = Find<QTableWidget>(c.grid);
        grid->item(c.row, 1)->setText(QString::fromLatin1(c.typed));
        ShowSideTab(1 - c.side); // the side shown is not the one at fault
        messages->Clear();
        Choose("BitBtn1");
        ProcessEvents();
        if (c.text == 0) {
            EXPECT_EQ(messages->Count(), 0) << Messages().join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(Randvoorwaarden, nullptr);
            continue;
        }
        ASSERT_NE(Randvoorwaarden, nullptr) << "the editor stays open";
        const TJobFault fault{SideField(c.side, c.text, c.row + 1),
                              LoadUIText(JobText::TimeFalls).arg(QString::fromLatin1(c.typed), QString::fromLatin1(c.before))};
        EXPECT_EQ(OnlyMessage(), fault.Text());
        EXPECT_EQ(Find<QTabBar>("TabSet1")->currentIndex(), c.side) << "the side at fault is shown";
        EXPECT_EQ(grid->currentRow(), c.row) << "and its row";
        Choose("BitBtn2");
        ProcessEvents();
    }
}

TEST_F(BoundaryEditorTest, SurfaceEmissionOutsideZeroToOneIsSaidAndShown)
{
    struct Case {
        int side;
        const char* typed;
        double stored;
        bool said;
    };
    const Case cases[] = {{0, "1.5", 0.7, true}, {0, "-0.1", 0.7, true}, {0, "abc", 0.7, true},
                          {0, "0", 0.0, false},  {0, "1", 1.0, false},   {1, "0.45", 0.45, false},
                          {1, "2", 0.7, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + " <- " + c.typed);
        InitializeJobData();
        EmissionLeft = EmissionRight = 0.55;
        Open();
        ShowSideTab(c.side);
        ASSERT_TRUE(Shown("LabeledEdit2"));
        messages->Clear();
        Enter("LabeledEdit2", QString::fromLatin1(c.typed));
        EXPECT_EQ(c.side == 0 ? EmissionLeft : EmissionRight, c.stored);
        EXPECT_EQ(c.side == 0 ? EmissionRight : EmissionLeft, 0.55);
        if (c.said) {
            EXPECT_EQ(OnlyMessage(), T(1440) + QStringLiteral("0.700"));
            EXPECT_EQ(Text("LabeledEdit2"), QStringLiteral("0.700"));
        } else {
            EXPECT_EQ(messages->Count(), 0);
        }
        messages->Answer(mrYes);
        CloseByFrame(Randvoorwaarden);
        ProcessEvents();
    }
}

// The RWS duration cuts the table; the start temperature is its first and last row.
TEST_F(BoundaryEditorTest, RwsTableFollowsDurationCoolingAndStartTemperature)
{
    Open();
    Choose("RadioButton3");
    Choose("CheckBox5");
    Enter("MaskEdit7", QStringLiteral("45"));
    const RWSBrandkrommeTyp& rws = SideRecord(0).RWSBrandkromme;
    EXPECT_TRUE(rws.InclAfkoelfase);
    const double x[] = {0, 3, 5, 10, 30, 45, 45, 45, 45, 55, 75, 135, 136};
    const double y[] = {10, 890, 1140, 1200, 1300, 1325, 1325, 1325, 1325, 600, 300, 150, 10};
    ASSERT_EQ(rws.NPUNTENLTanInclAfkoeling, 13);
    for (int p = 1; p <= 13; ++p) {
        EXPECT_EQ(rws.XBRANDLTanInclAfkoeling[p], x[p - 1]) << p;
        EXPECT_EQ(rws.YBRANDLTanInclAfkoeling[p], y[p - 1]) << p;
    }

    Enter("MaskEdit8", QStringLiteral("25"));
    EXPECT_EQ(rws.YBRANDLTanInclAfkoeling[1], 25.0);
    EXPECT_EQ(rws.YBRANDLTanInclAfkoeling[13], 25.0);
    EXPECT_EQ(rws.YBRANDLTan[1], 25.0);
    EXPECT_EQ(rws.XBRANDLTan[10], 46.0);
    EXPECT_EQ(rws.YBRANDLTan[10], 25.0);
    // The other start-temperature fields show the new value.
    EXPECT_EQ(Text("MaskEdit5"), QStringLiteral("25.0"));
}

TEST_F(BoundaryEditorTest, CopySideAsksAndCopiesTheWholeRecord)
{
    RabtZtvTrain[0] = true;
    SetRabtZtvTimes(0);
    Open();
    Choose("RadioButton3");
    Choose("CheckBox5");
    Enter("MaskEdit7", QStringLiteral("45"));
    Enter("MaskEdit8", QStringLiteral("18"));
    Enter("MaskEdit16", QStringLiteral("35"));
    ChooseType(2);
    Choose("RadioButton8");
    Enter("MaskEdit14", QStringLiteral("7.5"));
    ShowSideTab(1);
    const std::vector<TTempRandvoorwaarden> before = BoundaryConditions;

    for (const int answer : {mrNo, mrYes}) {
        SCOPED_TRACE(answer == mrYes ? "Yes" : "No");
        messages->Clear();
        messages->Answer(answer);
        Choose("RadioButton13");
        ASSERT_EQ(messages->Count(), 1);
        EXPECT_EQ(messages->messages[0].text, T(1015));
        EXPECT_EQ(messages->messages[0].type, mtWarning);
        EXPECT_EQ(messages->messages[0].buttons, mbYes | mbNo);
        EXPECT_EQ(messages->messages[0].defaultButton, unsigned(mbNo)) << "Enter would overwrite the right side";
        EXPECT_FALSE(Find<QRadioButton>("RadioButton13")->isChecked());
        if (answer == mrNo) {
            EXPECT_TRUE(BoundaryConditions == before);
            continue;
        }
        EXPECT_EQ(Find<QTabBar>("TabSet1")->currentIndex(), 1);
        EXPECT_TRUE(SideRecord(1) == SideRecord(0));
        EXPECT_EQ(SideRecord(1).RWSBrandkromme.XBRANDLTanInclAfkoeling[13], 136.0);
        EXPECT_EQ(SideRecord(1).HalfSinusStralingsverloop.DUURSinusStraling, 7.5);
        EXPECT_TRUE(RabtZtvTrain[1]);
        EXPECT_EQ(RabtZtvHoldEnd[1], 60.0);
        EXPECT_EQ(Text("MaskEdit7"), QStringLiteral("45.0"));
    }
}

// Everything the editor may change, as one value.
struct TEditorState {
    TJobData job;
    bool modified, upToDate;
    bool operator==(const TEditorState&) const = default;
};
TEditorState Now()
{
    return {Job, JobModified, ResultsUpToDate};
}

// Edits on both sides, of the records and of the per-side settings.
void EditBothSides()
{
    BoundaryEditorTest::Choose("RadioButton2");
    BoundaryEditorTest::Find<QLineEdit>("MaskEdit6")->setText(QStringLiteral("75")); // not left: stored with the side
    BoundaryEditorTest::Enter("LabeledEdit2", QStringLiteral("0.9"));
    BoundaryEditorTest::Choose("CheckBox4");
    BoundaryEditorTest::ShowSideTab(1);
    BoundaryEditorTest::ChooseType(2);
    BoundaryEditorTest::Choose("CheckBox1");
    BoundaryEditorTest::Enter("MaskEdit26", QStringLiteral("33"));
    BoundaryEditorTest::Choose("RadioButton15");
    BoundaryEditorTest::Find<TRadioGroup>("RadioGroup1")->Item(0)->click();
    BoundaryEditorTest::Choose("RadioButton5");
    BoundaryEditorTest::Choose("CheckBox2");
    BoundaryEditorTest::Enter("MaskEdit16", QStringLiteral("12"));
}

TEST_F(BoundaryEditorTest, SwitchingSidesStoresTheSideLeft)
{
    Open();
    EditBothSides();
    EXPECT_EQ(SideRecord(0).TEMPVERLOOP, int(CurveIso));
    EXPECT_EQ(SideRecord(0).IsoQDUUR, 75.0);
    EXPECT_EQ(EmissionLeft, 0.9);
    EXPECT_FALSE(RadiationFlameLeft);
    EXPECT_EQ(SideRecord(1).TEMPVERLOOP, int(CurveSine));
    EXPECT_TRUE(BackRadiation);
    EXPECT_EQ(BackRadiationTemperature, 33.0);
    EXPECT_TRUE(DoubleSineCurve);
    EXPECT_EQ(SideRecord(1).Alfa, 12.0);
    ShowSideTab(0);
    EXPECT_EQ(SideRecord(1).TypeRandvoorwaarde, int(BcGasAndRadiation));
    EXPECT_EQ(Text("MaskEdit6"), QStringLiteral("75.0"));
}

// Cancel puts back everything, job flags included; OK and a forced close keep
// the edits and say the job was changed.
TEST_F(BoundaryEditorTest, CancelRestoresEverythingOkAndForcedCloseMarkTheJob)
{
    struct Case {
        const char* name;
        std::function<void()> leave;
        bool kept;
    };
    const Case cases[] = {
        {"Cancel", [] { Choose("BitBtn2"); }, false},
        {"OK", [] { Choose("BitBtn1"); }, true},
        {"forced close",
         [this] {
             messages->Answer(mrYes);
             CloseByFrame(Randvoorwaarden);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InitializeJobData();
        JobModified = false;
        ResultsUpToDate = true;
        // Opening keeps the results; only a kept change makes them old.
        Open();
        const TEditorState opened = Now();
        EditBothSides();
        c.leave();
        ProcessEvents();
        EXPECT_EQ(Randvoorwaarden, nullptr);
        if (!c.kept) {
            EXPECT_TRUE(Now() == opened);
            continue;
        }
        EXPECT_TRUE(JobModified);
        EXPECT_FALSE(ResultsUpToDate);
        EXPECT_EQ(SideRecord(0).TEMPVERLOOP, int(CurveIso));
        EXPECT_TRUE(RabtZtvTrain[1]);
    }
}

// The field being edited when Cancel closes the window does not store its text.
TEST_F(BoundaryEditorTest, CancelWhileEditingAFieldStoresNothing)
{
    Open();
    Choose("RadioButton2");
    QLineEdit* duration = Find<QLineEdit>("MaskEdit6");
    duration->setFocus();
    ProcessEvents();
    ASSERT_TRUE(duration->hasFocus());
    Type(duration, QStringLiteral("75"));
    Choose("BitBtn2");
    ProcessEvents();
    EXPECT_EQ(Randvoorwaarden, nullptr);
    EXPECT_EQ(SideRecord(0).IsoQDUUR, 120.0);
    EXPECT_EQ(SideRecord(0).TEMPVERLOOP, int(CurveRws));
    EXPECT_FALSE(JobModified);
}

TEST_F(BoundaryEditorTest, ForcedCloseAsksAndNoKeepsTheWindow)
{
    Open();
    messages->Clear();
    messages->Answer(mrNo);
    CloseByFrame(Randvoorwaarden);
    ProcessEvents();
    ASSERT_NE(Randvoorwaarden, nullptr);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, LoadUIText(689));
    // The program's own warning box (its caption and Yes/No in the program's language).
    EXPECT_TRUE(messages->messages[0].localized);
    EXPECT_EQ(messages->messages[0].type, mtWarning);
    EXPECT_EQ(messages->messages[0].buttons, mbYes | mbNo);

    // Looking at both sides and leaving fields unchanged changes nothing.
    BoundaryConditions[1].TEMPVERLOOP = CurveIso;
    const TJobData before = Job;
    for (const char* field : {"MaskEdit8", "MaskEdit7", "MaskEdit16", "LabeledEdit2"})
        Leave(Find<QLineEdit>(field));
    ShowSideTab(1);
    for (const char* field : {"MaskEdit5", "MaskEdit6", "LabeledEdit2"})
        Leave(Find<QLineEdit>(field));
    ShowSideTab(0);
    messages->Answer(mrYes);
    CloseByFrame(Randvoorwaarden);
    ProcessEvents();
    EXPECT_EQ(Randvoorwaarden, nullptr);
    EXPECT_TRUE(Job == before);
    EXPECT_FALSE(JobModified);
}

// The RABT-ZTV kind sets the times of the side shown, which a calculation uses.
TEST_F(BoundaryEditorTest, RabtZtvVariantOfTheSideShown)
{
    RabtZtvTrain[0] = true;
    SetRabtZtvTimes(0);
    Open();
    ShowSideTab(1);
    Choose("RadioButton15");
    TRadioGroup* kind = Find<TRadioGroup>("RadioGroup1");
    ASSERT_TRUE(Shown("RadioGroup1"));
    EXPECT_EQ(kind->ItemIndex(), 1); // the right side's stored variant: car
    kind->Item(0)->click();
    kind->Item(1)->click();
    EXPECT_EQ((std::array{RabtZtvRiseEnd[1], RabtZtvHoldEnd[1], RabtZtvCoolEnd[1]}), (std::array{5.0, 30.0, 140.0}));
    EXPECT_EQ((std::array{RabtZtvRiseEnd[0], RabtZtvHoldEnd[0], RabtZtvCoolEnd[0]}), (std::array{5.0, 60.0, 170.0}));

    kind->Item(0)->click();
    Choose("BitBtn1");
    ProcessEvents();
    ASSERT_EQ(BoundaryConditions[1].TEMPVERLOOP, int(CurveRabtZtv));
    struct Sample {
        double minutes, gas;
    };
    // Train tunnel: full fire up to 60 min, then 1185 °C less over 110 min.
    for (const Sample& s : {Sample{2.5, 600}, Sample{59.9, 1200}, Sample{115, 607.5}}) {
        double gas = 0, radiation = 0;
        ComputeBoundaryLoad(1, gas, radiation, s.minutes * 60);
        EXPECT_NEAR(gas, s.gas, 1e-9) << s.minutes;
    }
}

// Which panels the type of condition and the curves show.
TEST_F(BoundaryEditorTest, PanelsFollowTypeAndCurves)
{
    Open();
    Choose("RadioButton3");
    struct Case {
        int type;
        std::vector<const char*> shown, hidden;
    };
    const Case cases[] = {
        {0, {"Panel4", "GroupBox3", "Panel9", "Panel16"}, {"GroupBox2", "Panel2", "Panel12", "BitBtn5"}},
        {1, {"GroupBox2", "Panel2", "BitBtn5"}, {"Panel4", "GroupBox3", "Panel9", "Panel16", "Panel12"}},
        {2, {"Panel4", "GroupBox2", "Panel2", "GroupBox3", "Panel9", "Panel12"}, {"Panel16"}},
        {0, {"Panel4", "Panel16"}, {"Panel2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ChooseType(c.type);
        for (const char* name : c.shown)
            EXPECT_TRUE(Shown(name)) << name;
        for (const char* name : c.hidden)
            EXPECT_FALSE(Shown(name)) << name;
        EXPECT_EQ(Find<QGroupBox>("GroupBox1")->isEnabled(), c.type != 1);
    }

    // Heat radiation forces the transfer coefficient.
    Choose("RadioButton10");
    EXPECT_TRUE(SideRecord(0).DirectOpgelegdeTemp);
    EXPECT_FALSE(Shown("Panel9"));
    ChooseType(1);
    EXPECT_FALSE(SideRecord(0).DirectOpgelegdeTemp);
    EXPECT_TRUE(Find<QRadioButton>("RadioButton9")->isChecked());

    // Choosing the modified hydrocarbon curve with no duration gives it 120 min.
    ChooseType(0);
    SideRecord(0).DuurGemodificeerdeKromme = 0;
    Choose("RadioButton12");
    EXPECT_EQ(Text("MaskEdit24"), QStringLiteral("120.0"));
    EXPECT_EQ(SideRecord(0).DuurGemodificeerdeKromme, 120.0);
    EXPECT_TRUE(Shown("Panel11"));
    EXPECT_FALSE(Shown("Panel4"));
}

// Fields that were not edited keep every digit of their stored value.
// OK after looking at both sides leaves the job as it was: every digit of the
// values shown rounded, a side without a curve (a new job's right side), a side
// flag that only faces use.
TEST_F(BoundaryEditorTest, OkWithoutEditsKeepsTheJob)
{
    const auto everyDigit = [] {
        NumberFormatCode = 0; // scientific: four significant digits shown
        for (int side : {0, 1}) {
            TTempRandvoorwaarden& bc = SideRecord(side);
            bc.TEMPVERLOOP = CurveTable;
            bc.TypeRandvoorwaarde = BcGasAndRadiation;
            bc.VERLOOPSTRALING = RadiationTable;
            bc.TEMPTNUL = 12.3456789;
            bc.Alfa = 23.456789;
            bc.IsoQDUUR = 61.23456;
            bc.WillekeurigTempVerloop.XBRANDL[2] = 5.4321;
            bc.WillekeurigStralingVerloop.YBRANDSTR[3] = 35.12345;
            bc.SinusvormigTempVerloop.DUURSinus = 12.3456;
        }
        SideRecord(0).TypeRandvoorwaarde = BcGasOnly; // shows the surface emission
        EmissionLeft = 0.654321;
        BackRadiationTemperature = 21.23456;
    };
    const struct {
        const char* name;
        std::function<void()> job;
        bool curveShown; // the right side shows a curve chosen
    } cases[] = {
        {"every digit", everyDigit, true},
        {"new job: the right side has no curve", [] { ASSERT_EQ(SideRecord(1).TEMPVERLOOP, 0); }, false},
        {"virtual-edge flag on a side", [] { SideRecord(1).VirtueleRand = true; }, false},
    };
    const auto CheckedTemperatureButtons = [] {
        int checked = 0;
        for (const char* b : {"RadioButton1", "RadioButton2", "RadioButton3", "RadioButton4", "RadioButton5",
                              "RadioButton11", "RadioButton12", "RadioButton14", "RadioButton15"})
            checked += Find<QRadioButton>(b)->isChecked();
        return checked;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InitializeJobData();
        c.job();
        JobModified = false;
        const TJobData before = Job;
        Open();
        ShowSideTab(1);
        EXPECT_EQ(CheckedTemperatureButtons(), c.curveShown ? 1 : 0);
        EXPECT_TRUE(Job == before) << "looking changed the job";
        ShowSideTab(0);
        Choose("BitBtn1");
        ProcessEvents();
        EXPECT_EQ(Randvoorwaarden, nullptr);
        EXPECT_TRUE(Job == before);
    }
}

// A table row the user did not type into keeps its stored point whole: after
// rows were added to the grid, and after the number format changed while the
// editor was open.
TEST_F(BoundaryEditorTest, TableRowsNotTypedIntoKeepEveryDigit)
{
    const double times[] = {5.125, 12.25, 30.375, 60.0625};
    const double values[] = {21.4375, 35.125, 812.5625, 1003.3125};
    for (int format : {1, 2}) {
        SCOPED_TRACE(format);
        InitializeJobData();
        NumberFormatCode = format;
        TTempRandvoorwaarden& bc = SideRecord(0);
        bc.TEMPVERLOOP = CurveTable;
        bc.TypeRandvoorwaarde = BcGasAndRadiation;
        bc.VERLOOPSTRALING = RadiationTable;
        bc.WillekeurigTempVerloop.NPUNTENL = 4;
        bc.WillekeurigStralingVerloop.NPUNTENSTR = 2;
        for (std::size_t k = 1; k <= 4; ++k) {
            bc.WillekeurigTempVerloop.XBRANDL[k] = times[k - 1];
            bc.WillekeurigTempVerloop.YBRANDL[k] = values[k - 1];
            bc.WillekeurigStralingVerloop.XBRANDSTR[k] = times[k - 1];
            bc.WillekeurigStralingVerloop.YBRANDSTR[k] = values[k - 1] / 100;
        }
        const TTempRandvoorwaarden before = bc;
        Open();
        EnterCount("SpinEdit1", QStringLiteral("4"));
        NumberFormatCode = 0;
        Find<QTableWidget>("HyperGrid1")->item(1, 2)->setText(QStringLiteral("1111"));
        Find<QTableWidget>("HyperGrid2")->item(2, 1)->setText(QStringLiteral("33"));
        Choose("BitBtn1");
        ProcessEvents();
        ASSERT_EQ(Randvoorwaarden, nullptr);
        TTempRandvoorwaarden expected = before;
        expected.WillekeurigTempVerloop.YBRANDL[2] = 1111;
        expected.WillekeurigStralingVerloop.XBRANDSTR[3] = 33;
        const TTempRandvoorwaarden& after = SideRecord(0);
        EXPECT_EQ(after.WillekeurigTempVerloop.XBRANDL, expected.WillekeurigTempVerloop.XBRANDL);
        EXPECT_EQ(after.WillekeurigTempVerloop.YBRANDL, expected.WillekeurigTempVerloop.YBRANDL);
        EXPECT_EQ(after.WillekeurigStralingVerloop.NPUNTENSTR, 4);
        EXPECT_EQ(after.WillekeurigStralingVerloop.XBRANDSTR, expected.WillekeurigStralingVerloop.XBRANDSTR);
        EXPECT_EQ(after.WillekeurigStralingVerloop.YBRANDSTR, expected.WillekeurigStralingVerloop.YBRANDSTR);
    }
}

TEST_F(BoundaryEditorTest, GraphButtonsOpenTheGraphOfTheSideShown)
{
    static int fakeGraph;
    std::vector<std::pair<int, int>> opened; // (kind, side)
    int closed = 0;
    GraphWindowHooks().Open = [&](QWidget* owner) {
        EXPECT_EQ(owner, Randvoorwaarden);
        opened.emplace_back(GraphKind, GraphSide);
        Form2 = reinterpret_cast<TForm2*>(&fakeGraph);
    };
    GraphWindowHooks().Close = [&] {
        ++closed;
        Form2 = nullptr;
    };
    std::vector<std::pair<int, int>> redrawn;
    GraphWindowHooks().Redraw = [&] { redrawn.emplace_back(GraphKind, GraphSide); };
    Open();
    ChooseType(2);
    Choose("BitBtn4");
    // The open graph follows the side shown, drawn again in place: its title
    // and curve are of that side.
    ShowSideTab(1);
    EXPECT_EQ(redrawn, (std::vector<std::pair<int, int>>{{3, 1}}));
    ChooseType(2);
    Choose("BitBtn5");
    EXPECT_EQ(opened, (std::vector<std::pair<int, int>>{{3, 0}, {4, 1}}));
    const int before = closed;
    // A stored value redraws an open graph without opening it anew; another
    // curve closes it.
    Enter("MaskEdit17", QStringLiteral("15"));
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(redrawn.size(), 2u);
    Choose("RadioButton2");
    EXPECT_EQ(closed, before + 1);
    EXPECT_EQ(Form2, nullptr);
}

// Every value the graph of a side draws redraws it when stored: the RWS
// duration and the radiation fields as the others.
TEST_F(BoundaryEditorTest, StoredCurveValueRebuildsTheGraph)
{
    static int fakeGraph;
    int opened = 0, redrawn = 0;
    GraphWindowHooks().Open = [&](QWidget*) {
        ++opened;
        Form2 = reinterpret_cast<TForm2*>(&fakeGraph);
    };
    GraphWindowHooks().Close = [&] { Form2 = nullptr; };
    GraphWindowHooks().Redraw = [&] { ++redrawn; };
    const struct {
        int type; // item of the type of condition
        const char* curve;
        const char* graph;
        const char* field;
        const char* typed;
    } cases[] = {
        {0, "RadioButton3", "BitBtn4", "MaskEdit7", "100"},
        {1, "RadioButton6", "BitBtn5", "MaskEdit3", "30"},
        {1, "RadioButton6", "BitBtn5", "MaskEdit4", "80"},
        {1, "RadioButton8", "BitBtn5", "MaskEdit13", "100"},
        {1, "RadioButton8", "BitBtn5", "MaskEdit14", "30"},
        {1, "RadioButton8", "BitBtn5", "MaskEdit15", "40"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        Open();
        ChooseType(c.type);
        Choose(c.curve);
        Choose(c.graph);
        const int openedBefore = opened, redrawnBefore = redrawn;
        Enter(c.field, QString::fromLatin1(c.typed));
        // The open graph is drawn again where it stands.
        EXPECT_EQ(redrawn, redrawnBefore + 1);
        EXPECT_EQ(opened, openedBefore);
        EXPECT_NE(Form2, nullptr);
        messages->Answer(mrYes);
        CloseByFrame(Randvoorwaarden);
        ProcessEvents();
        Form2 = nullptr;
    }
}

// A result graph open beside the editor is not the editor's: a stored value
// leaves it alone instead of opening it again for results that are now old.
TEST_F(BoundaryEditorTest, StoredValueLeavesAResultGraphAlone)
{
    static int fakeGraph;
    std::vector<int> opened;
    int closed = 0;
    GraphWindowHooks().Open = [&](QWidget*) {
        opened.push_back(GraphKind);
        Form2 = reinterpret_cast<TForm2*>(&fakeGraph);
    };
    GraphWindowHooks().Close = [&] {
        ++closed;
        Form2 = nullptr;
    };
    for (int kind : {1, 2, 13}) {
        SCOPED_TRACE(kind);
        GraphKind = kind;
        closed = 0;
        Form2 = reinterpret_cast<TForm2*>(&fakeGraph);
        Open();
        ChooseType(2);
        Enter("MaskEdit17", QStringLiteral("15"));
        Enter("MaskEdit6", QStringLiteral("90"));
        EXPECT_TRUE(opened.empty());
        EXPECT_EQ(closed, 0);
        EXPECT_EQ(GraphKind, kind);
        Choose("BitBtn2");
        ProcessEvents();
        Form2 = nullptr;
    }
}

// The type of condition counts from the moment it is chosen: the radiation
// graph of a side just set to radiation or to both shows its curve.
TEST_F(BoundaryEditorTest, GraphFollowsTheTypeJustChosen)
{
    BoundaryConditions[0].TypeRandvoorwaarde = BcGasOnly;
    int typeSeen = 0;
    GraphWindowHooks().Open = [&](QWidget*) {
        typeSeen = BoundaryConditions[size_t(GraphSide)].TypeRandvoorwaarde;
    };
    GraphWindowHooks().Close = [] {};
    Open();
    const struct {
        int Item;
        int Type;
    } cases[] = {{2, BcGasAndRadiation}, {1, BcRadiationOnly}};
    for (const auto& c : cases) {
        ChooseType(c.Item);
        Choose("BitBtn5");
        EXPECT_EQ(typeSeen, c.Type) << c.Item;
    }
    // Cancel puts the type back.
    Choose("BitBtn2");
    ProcessEvents();
    EXPECT_EQ(BoundaryConditions[0].TypeRandvoorwaarde, BcGasOnly);
}

} // namespace

// File > New replaces the job: the editor of the old job closes without its
// question, so its Cancel can never write the old job's loads into the new one.
TEST_F(BoundaryEditorTest, NewJobClosesTheEditorOfTheOldJob)
{
    BoundaryConditions[0].TEMPVERLOOP = CurveIso;
    const QPointer<TRandvoorwaarden> open(&Open());
    Nieuwprobleem1Click();
    ProcessEvents();
    EXPECT_TRUE(open.isNull()) << "the editor of the old job is still open";
    EXPECT_EQ(Randvoorwaarden, nullptr);
    EXPECT_FALSE(messages->Has(689));
    EXPECT_EQ(BoundaryConditions[0].TEMPVERLOOP, CurveRws);
}
