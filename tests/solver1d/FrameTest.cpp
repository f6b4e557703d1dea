// The run frame shared by the schemes: progress, stop, output rows, history,
// heat-flux records, divergence; and behaviour that differs per scheme.

#include "MessageRecorder.h"
#include "SolverTestJob.h"
#include "TestEnvironment.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "solver1d/Solver1DRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

constexpr TScheme AllSchemes[] = {TScheme::Implicit, TScheme::Explicit, TScheme::CrankNicolson};

// One layer of 0.1 m at 20 °C heated from the left by gas of 1000 °C.
void HeatedSlab(double minutes, int steps)
{
    SetLayers({{.thickness = 0.1, .k = 1, .rho = 1000, .c = 1000, .startTemperature = 20}});
    SetConstantGas(0, 1000, 25);
    SetConstantGas(1, 20, 8);
    SetTimes({minutes}, steps);
}

TEST(Frame, ProgressOfACompleteRun)
{
    for (TScheme s : AllSchemes) {
        SCOPED_TRACE(SchemeName(s));
        SelectScheme(s);
        HeatedSlab(10, 1000);
        FakeProgress progress;
        Calculate1D();
        ASSERT_FALSE(StopRequested);
        EXPECT_EQ(progress.opened, 1);
        EXPECT_EQ(progress.closed, 1);
        EXPECT_EQ(progress.estimates, 1);
        EXPECT_EQ(progress.estimateFraction, 0.025);
        EXPECT_EQ(progress.estimateTime, 10);
        EXPECT_EQ(StoredRowCount, progress.polls);
        EXPECT_GE(StoredRowCount, 1000);
        EXPECT_LE(StoredRowCount, 1001);
        ASSERT_FALSE(progress.gauge.empty());
        EXPECT_EQ(progress.gauge.front(), 0);
        EXPECT_TRUE(std::is_sorted(progress.gauge.begin(), progress.gauge.end()));
        EXPECT_GE(progress.gauge.back(), 99);
        EXPECT_LE(progress.gauge.back(), 100);
        ASSERT_EQ(TemperatureAtOutputs.size(), 2u);
        EXPECT_GE(HeatFluxLeft.size(), size_t(StoredRowCount));
        EXPECT_GT(HeatFluxLeft[size_t(StoredRowCount - 1)], 0);
    }
}

TEST(Frame, StopByTheUserEndsTheRunAtThePoll)
{
    for (TScheme s : AllSchemes) {
        SCOPED_TRACE(SchemeName(s));
        SelectScheme(s);
        HeatedSlab(10, 1000);
        StoredRowCount = -1;
        FakeProgress progress;
        progress.stopAtPoll = 5;
        Calculate1D();
        EXPECT_TRUE(StopRequested);
        EXPECT_EQ(progress.polls, 5);
        EXPECT_EQ(StepNumber, 5); // four steps done
        EXPECT_EQ(StoredRowCount, -1);
        EXPECT_EQ(progress.closed, 0); // left to the command
    }
}

// The end of the calculation is the last output time, whatever TotalTime says.
TEST(Frame, EndTimeIsTheLastOutputTime)
{
    HeatedSlab(60, 3000);
    SetTimes({30, 60}, 3000);
    Calculate1D();
    ASSERT_FALSE(StopRequested);
    const ArrayOfSingle reference = TemperatureAtOutputs;
    const double referenceStep = TimeStep;

    TotalTime = 10;
    Calculate1D();
    ASSERT_FALSE(StopRequested);
    EXPECT_EQ(TimeStep, referenceStep);
    EXPECT_EQ(TemperatureAtOutputs, reference);
    EXPECT_GE(StoredRowCount, 3000);
}

// Output times closer together than a time step are stored in consecutive
// steps; every output time gets its row, also when several fall in the last step.
TEST(Frame, EveryOutputTimeGetsItsRow)
{
    for (TScheme s : AllSchemes) {
        SCOPED_TRACE(SchemeName(s));
        SelectScheme(s);
        HeatedSlab(10, 500); // steps of 1.2 s or less
        SetTimes({9.9998, 9.9999, 10.0}, 500);
        Calculate1D();
        ASSERT_FALSE(StopRequested);
        ASSERT_EQ(TemperatureAtOutputs.size(), 4u);
        const auto& rows = TemperatureAtOutputs;
        EXPECT_GT(rows[1][1], 20);
        EXPECT_GT(rows[2][1], rows[1][1]); // a step later
        EXPECT_GT(rows[3][1], rows[2][1]);
        EXPECT_EQ(NextOutputIndex, 4);
    }
}

TEST(Frame, HistoryRows)
{
    for (TScheme s : AllSchemes) {
        SCOPED_TRACE(SchemeName(s));
        SelectScheme(s);
        SetLayers({{.thickness = 0.05, .k = 1, .rho = 1000, .c = 1000, .startTemperature = 20},
                   {.thickness = 0.01, .startTemperature = 20, .cavity = true},
                   {.thickness = 0.05, .k = 1, .rho = 1000, .c = 1000, .startTemperature = 30}});
        SetConstantGas(0, 1000, 25);
        SetConstantGas(1, 20, 8);
        SetTimes({10}, 2000); // StoreInterval 2
        Calculate1D();
        ASSERT_FALSE(StopRequested);
        ASSERT_EQ(StoreInterval, 2);
        const auto& h = InterfaceHistory;
        if (s == TScheme::Explicit) {
            EXPECT_GT(h[1][1], 20); // after the first step
        } else {
            EXPECT_EQ(h[1][1], 20); // the start
            EXPECT_EQ(h[1][2], 20);
            EXPECT_EQ(h[1][3], 20); // the cavity's right face starts with the cavity
            EXPECT_EQ(h[1][4], 30);
        }
        // One row per StoreInterval steps; the last one holds a warmed construction.
        const size_t lastRow = size_t(1 + (StoredRowCount - 1) / StoreInterval);
        ASSERT_LT(lastRow, h.size());
        EXPECT_GT(h[lastRow][1], h[lastRow][2]); // heat flows to the right
        EXPECT_GT(h[lastRow][2], h[lastRow][3]);
        EXPECT_GT(h[lastRow][3], 20);
        // The row after it holds the state after the last step, which is the
        // state of the last output time.
        ASSERT_LT(lastRow + 2, h.size());
        const auto& last = TemperatureAtOutputs[size_t(OutputTimeCount)];
        const size_t face = size_t(1 + LayerElementCount[1]);
        EXPECT_EQ(h[lastRow + 1][1], last[1]);
        EXPECT_EQ(h[lastRow + 1][2], last[face]);
        EXPECT_EQ(h[lastRow + 1][4], last[size_t(NodeCount)]);
        EXPECT_EQ(h[lastRow + 2][1], 0.0f); // not written
    }
}

TEST(Frame, DivergenceIsReported)
{
    SelectScheme(TScheme::Explicit);
    HeatedSlab(10, 1000);
    // Far more heat transfer than the surface element can take in a step.
    BoundaryConditions[0].Alfa = 1e5;
    StoredRowCount = -1;
    MessageRecorder messages;
    FakeProgress progress;
    Calculate1D();
    EXPECT_TRUE(StopRequested);
    ASSERT_EQ(messages.Count(), 1);
    const QString text = messages.messages[0].text;
    EXPECT_TRUE(text.startsWith(LoadUIText(232))) << qPrintable(text);
    EXPECT_TRUE(text.contains(LoadUIText(233)));
    EXPECT_TRUE(text.contains(LoadUIText(234) + QString::number(StepNumber) + QLatin1Char(' ')));
    EXPECT_TRUE(text.endsWith(LoadUIText(1008))) << "asks for more time steps";
    EXPECT_EQ(messages.messages[0].type, mtError);
    EXPECT_EQ(StoredRowCount, -1);
    EXPECT_EQ(progress.closed, 0);
}

// The message of a divergence shows the temperature in the format chosen,
// and where that reads as a temperature within the range the loads allow,
// with the digits that show it outside (an undershoot of 2e-5 read 20.00 °C).
TEST(Frame, DivergenceShowsTheTemperatureOutsideTheRange)
{
    UseFixedEnglishNumbers();
    const struct {
        double temperature, low, high;
        const char* shown; // where the format shows it as it is
    } cases[] = {
        {19.99988, 19.9999, 1020, nullptr},
        {1020.1003, 19.9, 1020.1001, nullptr},
        {-273.1500004, -273.15 * (1 + 1e-9), 10000, nullptr},
        {-300, -273.15, 10000, "-300.00"},
        {1100.125, 19.9, 1020.1, "1100.13"},
    };
    for (const auto& c : cases) {
        MessageRecorder messages;
        solver1d::ReportDivergence(7, c.temperature, false, c.low, c.high);
        ASSERT_EQ(messages.Count(), 1);
        const QString text = messages.messages[0].text;
        // The temperature follows text 233, or the start of the text that names the loads' range.
        const QString before = text.startsWith(LoadUIText(232)) ? LoadUIText(233)
                                                                : LoadUIText(4902).section(QStringLiteral("%1"), 0, 0);
        const qsizetype from = text.indexOf(before) + before.size();
        const QString shown = text.mid(from, text.indexOf(QStringLiteral(" °C"), from) - from).trimmed();
        const double value = StrToReal(shown);
        EXPECT_TRUE(value < c.low || value > c.high) << qPrintable(text);
        if (c.shown) {
            EXPECT_EQ(shown, QString::fromLatin1(c.shown));
        }
    }
}

// A temperature that only left the range the loads allow is not called a
// divergence: the message names the range and what bounds it, and asks for
// more time steps. Text 232 is kept for temperatures beyond 10000 °C, below
// absolute zero, or not a number.
TEST(Frame, TemperatureOutsideTheLoadsRangeNamesTheRange)
{
    UseFixedEnglishNumbers();
    StepNumber = 2;
    const struct {
        double temperature, low, high;
        bool loadRange;
    } cases[] = {
        {16.2, 20, 1000, true},
        {1100, 20, 1020, true},
        {10000.5, 20, 10000, false},
        {-300, -273.15, 10000, false},
        {std::nan(""), 20, 1000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.temperature);
        MessageRecorder messages;
        solver1d::ReportDivergence(1, c.temperature, false, c.low, c.high);
        ASSERT_EQ(messages.Count(), 1);
        const QString text = messages.messages[0].text;
        EXPECT_EQ(text.startsWith(LoadUIText(232)), !c.loadRange) << qPrintable(text);
        EXPECT_TRUE(text.endsWith(LoadUIText(1008))) << qPrintable(text);
        if (c.loadRange) {
            EXPECT_TRUE(text.startsWith(LoadUIText(4902)
                                            .arg(RealToStr(8, 8, 2, c.temperature).trimmed(), QStringLiteral("1"),
                                                 QStringLiteral("2"), RealToStr(8, 8, 2, c.low).trimmed(),
                                                 RealToStr(8, 8, 2, c.high).trimmed())))
                << qPrintable(text);
        }
        EXPECT_TRUE(StopRequested);
    }
}

// A new job (0.1 m at 10 °C, a fire with flames on the left) in too few time
// steps. Without radiation absorbed from outside no temperature can leave the
// range of the start and gas temperatures (10 °C up to the ISO curve's value at
// the end, or the RWS curve's 1350 °C); a step that leaves it stops the run with
// a message that asks for more time steps, and no result is stored. In 30000
// steps the same jobs complete within that range.
TEST(Frame, TooFewTimeStepsGiveNoResult)
{
    const struct {
        const char* what;
        TScheme scheme;
        int curve;
        double minutes;
        int steps;
    } cases[] = {
        {"ISO, 60 min in 2 implicit steps", TScheme::Implicit, CurveIso, 60, 2},
        {"ISO, 60 min in 1 implicit step", TScheme::Implicit, CurveIso, 60, 1},
        {"RWS, 120 min in 2 implicit steps", TScheme::Implicit, CurveRws, 120, 2},
        {"RWS, 120 min in 3 explicit steps", TScheme::Explicit, CurveRws, 120, 3},
        {"RWS, 120 min in 1 explicit step", TScheme::Explicit, CurveRws, 120, 1},
        {"ISO, 60 min in 2 Crank-Nicolson steps", TScheme::CrankNicolson, CurveIso, 60, 2},
    };
    for (const auto& c : cases) {
        const double highest = c.curve == CurveIso ? 345 * std::log10(8 * c.minutes + 1) + 10 : 1350;
        for (const int steps : {c.steps, 30000}) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(steps) + " steps");
            InitializeJobData();
            SelectScheme(c.scheme);
            BoundaryConditions[0].TEMPVERLOOP = c.curve;
            SetTimes({c.minutes}, steps);
            StoredRowCount = -1;
            TemperatureAtOutputs.clear();
            MessageRecorder messages;
            FakeProgress progress;
            Calculate1D();
            EXPECT_EQ(StopRequested, steps != 30000);
            for (size_t k = 1; k < TemperatureAtOutputs.size(); ++k) // row 0 is not used
                for (size_t i = 1; i < TemperatureAtOutputs[k].size(); ++i) {
                    EXPECT_GE(TemperatureAtOutputs[k][i], 10 - 1e-3) << "node " << i;
                    EXPECT_LE(TemperatureAtOutputs[k][i], highest + 1e-3) << "node " << i;
                }
            if (steps == 30000) {
                EXPECT_EQ(messages.Count(), 0);
                EXPECT_EQ(TemperatureAtOutputs.size(), 2u);
                continue;
            }
            EXPECT_EQ(StoredRowCount, -1);
            ASSERT_EQ(messages.Count(), 1);
            const QString text = messages.messages[0].text;
            EXPECT_TRUE(text.contains(LoadUIText(1008)) || text.contains(LoadUIText(408))) << qPrintable(text);
            EXPECT_EQ(messages.messages[0].type, mtError);
        }
    }
}

// Loads that lie beyond the start and gas temperatures without adding heat:
// a layer held at 100 °C below its start, back radiation to colder
// surroundings, radiation absorbed from outside. These runs complete.
TEST(Frame, RunsWithinWhatTheirLoadsGiveComplete)
{
    const struct {
        const char* what;
        std::function<void()> load;
        double lowest, highest; // where the temperatures go
    } cases[] = {
        {"held at 100 °C from 150 °C",
         [] {
             SetLayers({{.thickness = 0.1, .k = 1, .rho = 1000, .c = 1000, .startTemperature = 150}});
             LayerMax100[1] = true;
             SetConstantGas(0, 150, 25);
             SetConstantGas(1, 150, 25);
         },
         100, 150},
        {"back radiation to -20 °C",
         [] {
             SetLayers({{.thickness = 0.1, .k = 1, .rho = 1000, .c = 1000, .startTemperature = 20}});
             SetAdiabatic(0);
             SetAdiabatic(1);
             BackRadiation = true;
             BackRadiationTemperature = -20;
         },
         -20, 20},
        {"10 kW/m² absorbed",
         [] {
             SetLayers({{.thickness = 0.1, .k = 1, .rho = 1000, .c = 1000, .startTemperature = 20}});
             SetAbsorbedFlux(0, 10000);
             SetAdiabatic(1);
         },
         20, 1e4},
    };
    for (TScheme s : AllSchemes) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(SchemeName(s)) + ": " + c.what);
            SelectScheme(s);
            c.load();
            SetTimes({30}, 3000);
            MessageRecorder messages;
            FakeProgress progress;
            Calculate1D();
            EXPECT_FALSE(StopRequested);
            EXPECT_EQ(messages.Count(), 0);
            ASSERT_EQ(TemperatureAtOutputs.size(), 2u);
            const auto& row = TemperatureAtOutputs[1];
            const auto [low, high] = std::minmax_element(row.begin() + 1, row.end());
            EXPECT_GE(*low, c.lowest - 1e-3);
            EXPECT_LE(*high, c.highest + 1e-3);
            EXPECT_TRUE(*low < 19.9 || *high > 20.1) << "the load changed nothing";
        }
    }
}

// Absolute zero is the lowest temperature a job may hold, and a run may reach
// it: a slab that starts there, cooled or heated, does not diverge by it, in
// any scheme. Below it by more than rounding, or above 10000 °C, or not a
// number, a node diverges.
TEST(Frame, AbsoluteZeroIsReachable)
{
    for (TScheme s : AllSchemes) {
        SCOPED_TRACE(SchemeName(s));
        SelectScheme(s);
        for (const double gas : {-273.15, 1000.0}) {
            SetLayers({{.thickness = 0.1, .k = 1, .rho = 1000, .c = 1000, .startTemperature = -273.15}});
            SetConstantGas(0, gas, 25);
            SetConstantGas(1, -273.15, 8);
            SetTimes({10}, 1000);
            MessageRecorder messages;
            FakeProgress progress;
            Calculate1D();
            EXPECT_FALSE(StopRequested) << gas;
            EXPECT_EQ(messages.Count(), 0) << gas;
        }
    }
    const double zero = -273.15;
    const struct {
        double node;
        int found;
    } cases[] = {{zero, 0}, {std::nextafter(zero, -1e9), 0}, {zero - 1e-3, 3}, {10000.0, 0}, {10000.5, 3},
                 {std::nan(""), 3}};
    for (const auto& c : cases) {
        double T[6] = {0, 20, 20, c.node, 20, 20};
        EXPECT_EQ(solver1d::FindDivergence(T, 5), c.found) << c.node;
    }
}

// Nodes of a layer limited to 100 °C that are above 100 °C at the start of a
// step are held at 100 °C in that step (the explicit scheme cuts the new
// temperature itself).
TEST(Frame, LayerLimitedTo100Degrees)
{
    for (TScheme s : AllSchemes) {
        SCOPED_TRACE(SchemeName(s));
        SelectScheme(s);
        HeatedSlab(30, 3000);
        LayerMax100[1] = true;
        // Three consecutive states: after 2000, 2001 and 2002 steps.
        std::vector<std::vector<double>> states;
        for (int stopAt : {2001, 2002, 2003}) {
            FakeProgress progress;
            progress.stopAtPoll = stopAt;
            Calculate1D();
            ASSERT_TRUE(StopRequested);
            states.emplace_back(NodeTemp.begin(), NodeTemp.begin() + NodeCount + 1);
        }
        EXPECT_GT(NodeTemp[1], 100); // the surface is not held
        int held = 0;
        for (int n = 1; n < 3; ++n) {
            for (int i = 2; i < NodeCount; ++i) {
                const double before = states[size_t(n - 1)][size_t(i)], after = states[size_t(n)][size_t(i)];
                if (s == TScheme::Explicit) {
                    EXPECT_LE(after, 100) << "node " << i;
                    held += after == 100;
                } else if (before > 100) {
                    EXPECT_EQ(after, 100) << "node " << i;
                    ++held;
                }
            }
        }
        EXPECT_GE(held, 2);
    }
}

// The flux through a surface with a prescribed temperature is positive into
// the construction on both sides.
TEST(Frame, PrescribedSurfaceFluxesPointInward)
{
    for (TScheme s : AllSchemes) {
        SCOPED_TRACE(SchemeName(s));
        SelectScheme(s);
        SetLayers({{.thickness = 0.1, .k = 1, .rho = 1000, .c = 1000, .startTemperature = 20}});
        SetPrescribedTemperature(0, 500);
        SetPrescribedTemperature(1, 500);
        SetTimes({5}, 500);
        Calculate1D();
        ASSERT_FALSE(StopRequested);
        const size_t last = size_t(StoredRowCount - 1);
        EXPECT_GT(HeatFluxLeft[last], 1000);
        EXPECT_NEAR(HeatFluxRight[last], HeatFluxLeft[last], 1e-3 * HeatFluxLeft[last]);
        EXPECT_EQ(HeatFluxAux1[last], 0);
        EXPECT_EQ(HeatFluxAux2[last], 0);
    }
}

// Flame radiation on a gas side: the three schemes agree (the Crank-Nicolson
// scheme averages the flame radiation of the previous and the current step).
TEST(Frame, FlameRadiationAgreesAcrossSchemes)
{
    std::array<double, 3> surface{}, flux{};
    for (size_t n = 0; n < 3; ++n) {
        SelectScheme(AllSchemes[n]);
        SetLayers({{.thickness = 0.3, .k = 1, .rho = 1000, .c = 1000, .startTemperature = 20}});
        SetConstantGas(0, 1000, 1);
        RadiationFlameLeft = true;
        EmissionLeft = 0.8;
        FlameEmissionLeft = 1.0;
        SetAdiabatic(1);
        SetTimes({30}, AllSchemes[n] == TScheme::Explicit ? 5400 : 1800);
        Calculate1D();
        ASSERT_FALSE(StopRequested);
        surface[n] = NodeTemp[1];
        flux[n] = HeatFluxAux1[size_t(StoredRowCount - 1)];
    }
    const double tol = 0.005 * (surface[0] - 20); // 0.5 % of the surface rise
    EXPECT_GT(surface[0], 300);
    EXPECT_NEAR(surface[1], surface[0], tol);
    EXPECT_NEAR(surface[2], surface[0], tol);
    EXPECT_NEAR(flux[2], flux[0], 0.005 * flux[0]);
}

TEST(Frame, SchemeFollowsTheFlags)
{
    HeatedSlab(10, 1000);
    SelectScheme(TScheme::Implicit);
    Calculate1D();
    const int implicitNodes = NodeCount;
    const float implicitSurface = TemperatureAtOutputs[1][1];
    CrankNicolson1D = true;
    Calculate1D();
    EXPECT_EQ(NodeCount, implicitNodes);
    EXPECT_NE(TemperatureAtOutputs[1][1], implicitSurface);
    Explicit1D = true; // wins over Crank-Nicolson
    Calculate1D();
    EXPECT_LT(NodeCount, implicitNodes); // elements widened for stability
}

} // namespace

namespace {

// The new job (RWS fire with flame radiation on 0.1 m) gives the same
// temperatures with every scheme, within 0.5 % of the surface rise.
TEST(Frame, NewJobAgreesAcrossSchemes)
{
    TimeStepCount = 6000;
    std::array<std::array<double, 3>, 3> T{};
    for (size_t n = 0; n < 3; ++n) {
        SelectScheme(AllSchemes[n]);
        Calculate1D();
        ASSERT_FALSE(StopRequested);
        for (size_t j = 0; j < 3; ++j)
            T[n][j] = TemperatureAt(1, std::array{0.0, 0.01, 0.03}[j]);
    }
    const double tol = 0.005 * (T[0][0] - 10);
    EXPECT_GT(T[0][0], 1000);
    for (size_t n = 1; n < 3; ++n)
        for (size_t j = 0; j < 3; ++j)
            EXPECT_NEAR(T[n][j], T[0][j], tol) << SchemeName(AllSchemes[n]) << ", place " << j;
}

} // namespace

namespace {

// After one step the matrix still holds the sub-diagonal and diagonal of the
// last row: the Crank-Nicolson scheme's right surface row is the implicit one.
TEST(Frame, CrankNicolsonRightSurfaceRowIsTheImplicitOne)
{
    std::array<TAMatRow, 2> rows{};
    for (size_t n = 0; n < 2; ++n) {
        SelectScheme(n == 0 ? TScheme::Implicit : TScheme::CrankNicolson);
        HeatedSlab(10, 1000);
        SetConstantGas(1, 600, 40);
        FakeProgress progress;
        progress.stopAtPoll = 2;
        Calculate1D();
        rows[n] = CoefficientMatrix[size_t(NodeCount)];
    }
    EXPECT_EQ(rows[1][0], rows[0][0]);
    EXPECT_EQ(rows[1][1], rows[0][1]);
    EXPECT_GT(rows[0][1], 1); // convection on the diagonal
}

} // namespace
