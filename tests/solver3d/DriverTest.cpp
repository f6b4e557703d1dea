// The run: result rows and steps, stop, implausible temperatures, refused jobs.

#include "Job3D.h"
#include "MessageRecorder.h"
#include "TestEnvironment.h"
#include "app/ResourceLocalizer.h"
#include "app/ShellHooks.h"
#include "solver3d/ParallelFor3D.h"
#include "solver3d/Run3D.h"
#include "solver3d/Solver3D.h"
#include "solver3d/Texts3D.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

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

// A 0.2 m concrete cube at 20 °C, 11 nodes per axis, every face virtual; 2 h.
void ConcreteCube(int method, int steps)
{
    NewJob3D();
    Method3D = method;
    SetGridCoordinates3D(Spaced(0.2, 10), Spaced(0.2, 10), Spaced(0.2, 10));
    SetCategory3D(1, 1.6, 2300, 900, 20);
    SetTimes({120}, steps);
}

// Face `face` prescribed to the ISO fire, or (`alpha` > 0) exposed to it with
// heat transfer and radiation.
void IsoFace(int face, double alpha = 0)
{
    if (alpha > 0)
        SetGasFace(face, 20, alpha, true, 0.8);
    else
        SetPrescribedFace(face, 20);
    BoundaryConditions[size_t(face)].TEMPVERLOOP = CurveIso;
    BoundaryConditions[size_t(face)].IsoQDUUR = 240;
}

// True when the one message shown begins as text `text` does, up to its
// first place for a value.
bool ShowsText(const MessageRecorder& messages, int text)
{
    return messages.Count() == 1 &&
           messages.messages[0].text.startsWith(LoadUIText(text).section(QLatin1Char('%'), 0, 0));
}

// Runs whose temperatures no load can give are no results: a step larger than
// the explicit scheme's stability rule allows is refused, and a field with a
// node outside the range of the start, gas and prescribed temperatures stops
// the run. Either way the message asks for more time steps, the open picture
// closes and nothing of that step is stored.
TEST(Driver3D, ImpossibleTemperaturesAreNoResults)
{
    struct Case {
        const char* name;
        int method, steps;
        std::function<void()> faces;
        int text;
    };
    const Case cases[] = {
        {"explicit, one step", 5, 1, [] { IsoFace(2); }, Text3D::ExplicitStepTooLarge},
        {"explicit, 64 steps", 5, 64, [] { IsoFace(2); }, Text3D::ExplicitStepTooLarge},
        {"explicit, heat transfer only", 5, 1000, [] { SetGasFace(2, 500, 1e6); },
         Text3D::ExplicitStepTooLarge},
        {"lod, fire beside a cold face", 2, 1,
         [] {
             IsoFace(2);
             SetPrescribedFace(4, 20);
         },
         Text3D::TemperatureOutOfRange},
        {"three passes, radiating fire", 1, 1,
         [] {
             IsoFace(0, 25);
             IsoFace(2, 25);
         },
         Text3D::TemperatureOutOfRange},
        {"lod, radiating fire", 2, 1,
         [] {
             IsoFace(0, 25);
             IsoFace(2, 25);
         },
         Text3D::TemperatureOutOfRange},
    };
    for (const Case& c : cases) {
        ConcreteCube(c.method, c.steps);
        c.faces();
        MessageRecorder messages;
        int closed = 0;
        SetPictureWindowCloser3D([&] { ++closed; });
        Calculate3D(Model3D.TN3D);
        SetPictureWindowCloser3D(nullptr);
        EXPECT_TRUE(StopRequested) << c.name;
        EXPECT_FALSE(ResultsUpToDate) << c.name;
        ASSERT_EQ(messages.Count(), 1) << c.name;
        EXPECT_TRUE(ShowsText(messages, c.text)) << c.name << ": " << messages.messages[0].text.toStdString();
        EXPECT_TRUE(messages.Has(Text3D::MoreTimeSteps)) << c.name;
        EXPECT_EQ(messages.messages[0].type, mtError) << c.name;
        EXPECT_EQ(closed, 1) << c.name;
        EXPECT_EQ(Calculation3DStepsDone(), 1) << c.name;
        const std::vector<double>& end = Model3D.TN3D.at(1);
        EXPECT_EQ(*std::max_element(end.begin(), end.end()), 0.0) << c.name << ": the end row was stored";
    }
}

// The message of a temperature out of range shows it outside the range it
// prints: six significant digits, and more where six would round the
// temperature onto the bound it passed (an undershoot of 1e-5 read
// "20 °C ... outside the range of 20 to 27.0246 °C").
TEST(Driver3D, TemperatureOutOfRangeReadsOutsideTheRangeShown)
{
    UseFixedEnglishNumbers();
    // The message's numbers: temperature, node, minutes, lowest, highest.
    QString pattern = QRegularExpression::escape(LoadUIText(Text3D::TemperatureOutOfRange));
    for (int p = 1; p <= 5; ++p)
        pattern.replace(QStringLiteral("\\%") + QString::number(p), QStringLiteral("(\\S+)"));
    const QRegularExpression numbers(QStringLiteral("^") + pattern + QStringLiteral("$"));
    ASSERT_TRUE(numbers.isValid());
    const struct {
        double temperature, low, high;
        const char* shown; // the temperature where six digits show it (the range 20 to 1049.11)
    } cases[] = {
        {20 - 1e-5, 20, 27.0246, nullptr},
        {27.02460004, 20, 27.0246, nullptr},
        {19.99999991, 19.99999993, 950, nullptr}, // the bound too needs more digits
        {-40.5, 20, 1049.11, "-40.5"},
        {1234.5678, 20, 1049.11, "1234.57"},
    };
    for (const auto& c : cases) {
        const QString text = OutOfRangeText3D(c.temperature, 34, 0.117188, c.low, c.high);
        const QRegularExpressionMatch m = numbers.match(text);
        ASSERT_TRUE(m.hasMatch()) << text.toStdString();
        const double shown = m.captured(1).toDouble(), low = m.captured(4).toDouble(),
                     high = m.captured(5).toDouble();
        EXPECT_TRUE(shown < low || shown > high) << text.toStdString();
        EXPECT_EQ(m.captured(2), QStringLiteral("34"));
        EXPECT_EQ(m.captured(3), QStringLiteral("0.117188"));
        if (c.shown) {
            EXPECT_EQ(m.captured(1), QString::fromLatin1(c.shown));
            EXPECT_EQ(m.captured(4) + QLatin1Char(' ') + m.captured(5), QStringLiteral("20 1049.11"));
        }
    }
}

// The explicit scheme's rule is kept on any number of threads, where a thread
// may take several blocks of planes: a fired corner that passes its largest
// step after 45 min is refused with the same message.
TEST(Driver3D, TheStabilityRuleHoldsOnAnyThreads)
{
    QString first;
    for (const int threads : {1, 2, 5}) {
        NewJob3D();
        SetGridCoordinates3D({0, 0.1, 0.4}, Spaced(0.25, 3), Spaced(2, 4));
        SetCategory3D(1, 1.6, 2300, 900, 20);
        IsoFace(2, 25);
        IsoFace(4, 25);
        SetTimes({30, 60}, 20);
        SetSolverThreads3D(threads);
        MessageRecorder messages;
        Calculate3D(Model3D.TN3D);
        SetSolverThreads3D(0);
        ASSERT_TRUE(ShowsText(messages, Text3D::ExplicitStepTooLarge)) << threads << " threads";
        if (first.isEmpty())
            first = messages.messages[0].text;
        EXPECT_EQ(messages.messages[0].text, first) << threads << " threads";
    }
}

// The field of the last step is checked too: a fire that starts in the last of
// two steps drives the surface of one step's radiation above it.
TEST(Driver3D, LastStepIsCheckedToo)
{
    ConcreteCube(1, 2);
    SetTimes({60, 120}, 2);
    IsoFace(0, 25);
    TTempRandvoorwaarden& bc = BoundaryConditions[0];
    bc.TEMPVERLOOP = CurveTable;
    bc.WillekeurigTempVerloop.NPUNTENL = 3;
    bc.WillekeurigTempVerloop.XBRANDL[1] = 0;
    bc.WillekeurigTempVerloop.YBRANDL[1] = 20;
    bc.WillekeurigTempVerloop.XBRANDL[2] = 60;
    bc.WillekeurigTempVerloop.YBRANDL[2] = 20;
    bc.WillekeurigTempVerloop.XBRANDL[3] = 120;
    bc.WillekeurigTempVerloop.YBRANDL[3] = 1049;
    MessageRecorder messages;
    Calculate3D(Model3D.TN3D);
    EXPECT_TRUE(StopRequested);
    EXPECT_FALSE(ResultsUpToDate);
    EXPECT_EQ(Calculation3DStepsDone(), 2);
    EXPECT_TRUE(ShowsText(messages, Text3D::TemperatureOutOfRange));
    EXPECT_EQ(Result3D(1, 6, 6, 1), 20.0); // the first step's row
    EXPECT_EQ(Result3D(2, 6, 6, 1), 0.0);  // never stored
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
