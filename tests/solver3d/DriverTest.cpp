// The run: result rows and steps, stop, implausible temperatures, refused jobs.

#include "Job3D.h"
#include "MessageRecorder.h"
#include "TestEnvironment.h"
#include "app/ResourceLocalizer.h"
#include "app/ShellHooks.h"
#include "solver3d/Solver3D.h"
#include "solver3d/Texts3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// A 3 × 3 × 3 body whose face 0 is prescribed to follow the gas temperature
// t [min] (a table curve), the other faces virtual: a node of face 0 holds
// the time its row was stored at.
void ClockJob(const std::vector<double>& outputs, int steps)
{
    NewJob3D();
    SetGridCoordinates3D(Spaced(1, 2), Spaced(1, 2), Spaced(1, 2));
    SetCategory3D(1, 1.0, 1000, 1000, -5);
    SetPrescribedFace(0, 0);
    TTempRandvoorwaarden& bc = BoundaryConditions[0];
    bc.TEMPVERLOOP = CurveTable;
    bc.WillekeurigTempVerloop.NPUNTENL = 2;
    bc.WillekeurigTempVerloop.XBRANDL[1] = 0;
    bc.WillekeurigTempVerloop.YBRANDL[1] = 0;
    bc.WillekeurigTempVerloop.XBRANDL[2] = 1000;
    bc.WillekeurigTempVerloop.YBRANDL[2] = 1000;
    SetTimes(outputs, steps);
}

TEST(Driver3D, RowZeroIsTheStartAndRowsFollowTheirOutputTimes)
{
    struct Case {
        std::vector<double> outputs;
        int steps;
        std::vector<double> rowTimes; // minutes the rows 1.. belong to
    };
    const Case cases[] = {{{10}, 1, {10}},
                          {{2.5, 5, 10}, 4, {2.5, 5, 10}},
                          {{1, 2, 10}, 4, {2.5, 2.5, 10}}, // two output times within the first step
                          {{7, 10}, 4, {7.5, 10}}};
    for (const Case& c : cases) {
        ClockJob(c.outputs, c.steps);
        Model3D.TN3D.assign(60, std::vector<double>(100, 99.0)); // an earlier run's rows
        Calculate3D(Model3D.TN3D);
        ASSERT_FALSE(StopRequested);
        EXPECT_EQ(Calculation3DStepsDone(), c.steps);
        ASSERT_EQ(Model3D.TN3D.size(), c.outputs.size() + 1);
        ASSERT_EQ(Model3D.TN3D[0].size(), 28u);
        EXPECT_EQ(Result3D(0, 2, 2, 1), -5.0);
        for (size_t r = 1; r <= c.outputs.size(); ++r)
            EXPECT_NEAR(Result3D(int(r), 2, 2, 1), c.rowTimes[r - 1], 1e-9)
                << "row " << r << " of " << c.steps;
        EXPECT_EQ(Model3D.TN3D[0][0], 0.0);
    }
}

TEST(Driver3D, ProgressGaugeEstimateAndEnd)
{
    ClockJob({10}, 80);
    FakeProgress progress;
    Calculate3D(Model3D.TN3D);
    EXPECT_EQ(progress.opened, 1);
    EXPECT_EQ(progress.estimates, 1);
    EXPECT_EQ(progress.estimateFraction, 0.025);
    EXPECT_EQ(progress.estimateTime, 10);
    ASSERT_EQ(progress.gauge.size(), 81u);
    EXPECT_EQ(progress.gauge[40], 50);
    EXPECT_EQ(progress.gauge.back(), 0);
    EXPECT_EQ(progress.polls, 81);
    EXPECT_TRUE(ResultsUpToDate);
}

TEST(Driver3D, StopAtStepKComputesExactlyKSteps)
{
    for (int k : {0, 1, 7}) {
        ClockJob({10}, 20);
        FakeProgress progress;
        progress.stopAtPoll = k + 1;
        Calculate3D(Model3D.TN3D);
        EXPECT_TRUE(StopRequested);
        EXPECT_FALSE(ResultsUpToDate);
        EXPECT_EQ(Calculation3DStepsDone(), k);
        EXPECT_EQ(Result3D(0, 2, 2, 1), -5.0);
        EXPECT_EQ(Result3D(1, 2, 2, 1), 0.0); // never stored
    }
}

struct ImplausibleCase {
    double start;
    int text;
    bool picture;
};

TEST(Driver3D, ImplausibleTemperaturesStopTheRun)
{
    const ImplausibleCase cases[] = {
        {-300, Text3D::TemperatureBelowZero, true},
        {std::numeric_limits<double>::quiet_NaN(), Text3D::TemperatureBelowZero, true},
        {10001, Text3D::TemperatureTooHigh, false}};
    for (const ImplausibleCase& c : cases) {
        NewJob3D();
        SetGridCoordinates3D(Spaced(1, 2), Spaced(1, 2), Spaced(1, 2));
        SetCategory3D(1, 1.0, 1000, 1000, 20);
        SetCategory3D(2, 1.0, 1000, 1000, c.start);
        SetNodeCategory3D(2, 2, 2, 2);
        SetTimes({10}, 10);
        UseFixedEnglishNumbers();
        MessageRecorder messages;
        int closed = 0;
        SetPictureWindowCloser3D([&] { ++closed; });
        PlotTemperatures3D = false;
        Calculate3D(Model3D.TN3D);
        SetPictureWindowCloser3D(nullptr);
        EXPECT_TRUE(StopRequested);
        EXPECT_FALSE(ResultsUpToDate);
        EXPECT_EQ(Calculation3DStepsDone(), 0);
        ASSERT_EQ(messages.Count(), 1);
        EXPECT_TRUE(messages.Has(c.text));
        EXPECT_TRUE(messages.Has(Text3D::Unstable));
        EXPECT_TRUE(messages.Has(Text3D::MoreTimeSteps));
        EXPECT_EQ(messages.messages[0].type, mtError);
        EXPECT_EQ(messages.messages[0].text.contains(QStringLiteral("( >10000) ")), !c.picture);
        EXPECT_EQ(PlotTemperatures3D, c.picture);
        EXPECT_EQ(closed, c.picture ? 1 : 0);
    }
}

// A run that diverges in its last step is not reported complete.
TEST(Driver3D, LastStepIsCheckedToo)
{
    NewJob3D();
    SetGridCoordinates3D(Spaced(0.4, 4), Spaced(0.1, 1), Spaced(0.1, 1));
    SetCategory3D(1, 1000, 1000, 1, 0); // Fourier number 6000 per step
    SetPrescribedFace(2, 100);
    SetTimes({2}, 2); // the face reaches 100 °C in step 1, its neighbour runs away in step 2
    MessageRecorder messages;
    Calculate3D(Model3D.TN3D);
    EXPECT_TRUE(StopRequested);
    EXPECT_FALSE(ResultsUpToDate);
    EXPECT_EQ(Calculation3DStepsDone(), 2);
    EXPECT_TRUE(messages.Has(Text3D::TemperatureTooHigh) || messages.Has(Text3D::TemperatureBelowZero));
}

// Jobs the run refuses before it starts, each with its message; the results
// of an earlier run are dropped. A face is named as its tab names it.
TEST(Driver3D, RefusesJobsItCannotCalculate)
{
    struct Case {
        const char* name;
        std::function<void()> spoil;
        int text;
        const char* ending = ""; // how the message ends
    };
    const Case cases[] = {
        {"unknown method", [] { Method3D = 3; }, Text3D::UnknownMethod},
        {"category 0", [] { SetNodeCategory3D(2, 1, 2, 0); }, Text3D::UnknownCategory},
        {"category beyond", [] { SetNodeCategory3D(1, 1, 1, 2); }, Text3D::UnknownCategory},
        {"empty table", [] { Model3D.LabdaN[1] = 0; }, Text3D::BadCategoryTable},
        {"count beyond table", [] { Model3D.SWN[1] = 9; }, Text3D::BadCategoryTable},
        {"radiation only",
         [] {
             SetGasFace(3, 500, 10);
             BoundaryConditions[3].TypeRandvoorwaarde = BcRadiationOnly;
         },
         Text3D::RadiationOnlyFace, "Face: Y-Z plane; X=Xmax"},
        {"no curve",
         [] {
             SetGasFace(4, 500, 10);
             BoundaryConditions[4].TEMPVERLOOP = 0;
         },
         Text3D::NoGasCurve, "for the face X-Z plane; Y=0"},
        {"no curve on the first face",
         [] {
             SetGasFace(0, 500, 10);
             BoundaryConditions[0].TEMPVERLOOP = 0;
         },
         Text3D::NoGasCurve, "for the face X-Y plane; Z=0"},
        // The one-dimensional calculation's refusal of the same table (text 1196).
        {"table curve without points",
         [] {
             SetGasFace(2, 500, 10);
             BoundaryConditions[2].TEMPVERLOOP = CurveTable;
             BoundaryConditions[2].WillekeurigTempVerloop.NPUNTENL = 0;
         },
         1196},
        {"prescribed table curve beyond 50 points",
         [] {
             SetPrescribedFace(5, 500);
             BoundaryConditions[5].TEMPVERLOOP = CurveTable;
             BoundaryConditions[5].WillekeurigTempVerloop.NPUNTENL = 51;
         },
         1196},
        {"no time steps", [] { TimeStepCount = 0; }, Text3D::BadTimes},
        {"no grid", [] { Model3D.RasterCoordinaten.pop_back(); }, Text3D::NoGrid},
        {"too large", [] { Model3D.NX = Model3D.NY = Model3D.NZ = 200000; }, Text3D::ResultsTooLarge},
    };
    for (const Case& c : cases) {
        NewJob3D();
        SetGridCoordinates3D(Spaced(1, 2), Spaced(1, 3), Spaced(1, 2));
        SetTimes({10}, 10);
        c.spoil();
        Model3D.TN3D.assign(2, std::vector<double>(37, 5.0));
        ResultsUpToDate = true;
        MessageRecorder messages;
        Calculate3D(Model3D.TN3D);
        EXPECT_TRUE(StopRequested) << c.name;
        EXPECT_FALSE(ResultsUpToDate) << c.name;
        EXPECT_TRUE(Model3D.TN3D.empty()) << c.name;
        ASSERT_EQ(messages.Count(), 1) << c.name;
        const QString& shown = messages.messages[0].text;
        // The message's text up to its first place for a value.
        EXPECT_TRUE(shown.startsWith(LoadUIText(c.text).section(QLatin1Char('%'), 0, 0))) << c.name;
        EXPECT_TRUE(shown.endsWith(QString::fromUtf8(c.ending))) << c.name << ": " << shown.toStdString();
    }
}

// The face without a curve is named with the menu item where its curve is
// chosen, as the main window's menu shows it.
TEST(Driver3D, NoCurveNamesTheMenuItemAsShown)
{
    NewJob3D();
    SetGridCoordinates3D(Spaced(1, 2), Spaced(1, 3), Spaced(1, 2));
    SetTimes({10}, 10);
    BoundaryConditions[2].TEMPVERLOOP = 0;
    BoundaryConditions[2].VirtueleRand = false;
    BoundaryConditions[2].TypeRandvoorwaarde = BcGasOnly;
    struct Case {
        std::function<QString(const QString&)> menu;
        const char* path;
    };
    const Case cases[] = {
        {[](const QString& item) { return item == QStringLiteral("RandvoorwaardenLinkerzijde")
                                              ? QStringLiteral("Input > Faces of the body")
                                              : QString(); },
         "(Input > Faces of the body)"},
        {nullptr, "(Input/Checking > Boundary conditions at the surface)"},
    };
    for (const Case& c : cases) {
        ShellHooks().MenuItemPath = c.menu;
        MessageRecorder messages;
        Calculate3D(Model3D.TN3D);
        ASSERT_EQ(messages.Count(), 1);
        EXPECT_TRUE(messages.messages[0].text.contains(QString::fromUtf8(c.path)))
            << messages.messages[0].text.toStdString();
    }
    ShellHooks().MenuItemPath = nullptr;
}

// A run started again from the event pump of a running one is refused; the
// running one goes on.
class ReentrantProgress : public FakeProgress {
public:
    void ProcessMessages() override
    {
        FakeProgress::ProcessMessages();
        if (polls == 3) {
            EXPECT_TRUE(Calculation3DRunning());
            TPlotTempArray other;
            Calculate3D(other);
            EXPECT_TRUE(other.empty());
        }
    }
};

TEST(Driver3D, ASecondRunIsRefusedWhileOneRuns)
{
    ClockJob({10}, 5);
    MessageRecorder messages;
    ReentrantProgress progress;
    Calculate3D(Model3D.TN3D);
    EXPECT_FALSE(StopRequested);
    EXPECT_TRUE(ResultsUpToDate);
    EXPECT_EQ(Calculation3DStepsDone(), 5);
    EXPECT_EQ(messages.Count(), 1);
    EXPECT_TRUE(messages.Has(Text3D::AlreadyRunning));
    EXPECT_FALSE(Calculation3DRunning());
}

} // namespace
