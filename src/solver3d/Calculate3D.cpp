#include "solver3d/Solver3D.h"

#include "app/CalculationProgress.h"
#include "app/Faces3D.h"
#include "app/MessageDlg.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/ShellHooks.h"
#include "model3d/Grid3D.h"
#include "platform/ProcessLimits.h"
#include "solver1d/BoundaryLoad.h"
#include "solver3d/ParallelFor3D.h"
#include "solver3d/Run3D.h"
#include "solver3d/Texts3D.h"

#include <algorithm>
#include <cmath>
#include <limits>

TSolver3DState Solver3DState;

namespace {

std::function<void()> g_closePicture;

const bool g_registered = AddStateReset([] { Solver3DState = TSolver3DState{}; });

void Refuse(const QString& text)
{
    LocalizedMessageDlg(text, mtError, mbOK);
    StopRequested = true;
}

bool CheckSizes()
{
    const TData3D& m = Model3D;
    if (OutputTimeCount < 1 || OutputTimeCount > MaxOutputTimes || TimeStepCount < 1 ||
        !(OutputTimes[size_t(OutputTimeCount)] > 0) || !std::isfinite(OutputTimes[size_t(OutputTimeCount)])) {
        Refuse(LoadUIText(Text3D::BadTimes));
        return false;
    }
    if (m.NX < 2 || m.NY < 2 || m.NZ < 2) {
        Refuse(LoadUIText(Text3D::NoGrid));
        return false;
    }
    // The result rows and about a dozen work arrays of doubles, in 64 bits,
    // within what the system and the process's limits still allow.
    const double nodes = double(m.NX) * double(m.NY) * double(m.NZ);
    const double bytes = 8.0 * (double(OutputTimeCount) + 1 + 12) * (nodes + 2);
    if (nodes > 4.0e9 || bytes > AvailableMemoryBytes()) {
        Refuse(LoadUIText(Text3D::ResultsTooLarge));
        return false;
    }
    return true;
}

bool CheckCategories()
{
    const TData3D& m = Model3D;
    const int nc = m.NCategorien;
    if (nc < 1 || m.Labda.size() <= size_t(nc) || m.SW.size() <= size_t(nc) ||
        m.LabdaN.size() <= size_t(nc) || m.SWN.size() <= size_t(nc) || m.SM.size() <= size_t(nc) ||
        m.StartTemp.size() <= size_t(nc)) {
        Refuse(LoadUIText(Text3D::BadCategoryTable) + QString::number(std::max(nc, 1)));
        return false;
    }
    for (int c = 1; c <= nc; ++c) {
        const int nl = m.LabdaN[size_t(c)], ns = m.SWN[size_t(c)];
        bool ok = nl >= 1 && ns >= 1 && m.Labda[size_t(c)].size() > size_t(nl) &&
                  m.SW[size_t(c)].size() > size_t(ns) && m.SM[size_t(c)] > 0;
        for (int p = 1; ok && p <= ns; ++p)
            ok = m.SW[size_t(c)][size_t(p)].Waarde > 0;
        for (int p = 1; ok && p <= nl; ++p)
            ok = m.Labda[size_t(c)][size_t(p)].Waarde >= 0;
        if (!ok) {
            Refuse(LoadUIText(Text3D::BadCategoryTable) + QString::number(c));
            return false;
        }
    }
    const std::int64_t N = std::int64_t(m.NX) * m.NY * m.NZ;
    if (m.CategorieNummer.size() < size_t(N) + 1) {
        Refuse(LoadUIText(Text3D::NoGrid));
        return false;
    }
    for (std::int64_t n = 1; n <= N; ++n) {
        const int c = m.CategorieNummer[size_t(n)];
        if (c < 1 || c > nc) {
            Refuse(LoadUIText(Text3D::UnknownCategory) + QString::number(n));
            return false;
        }
    }
    return true;
}

// The message of a face's fault, naming the face by its tab's caption and,
// for a missing curve, the menu item where the curve is chosen.
QString FaceMessage(int text, int face)
{
    QString message = LoadUIText(text);
    if (text == Text3D::NoGasCurve)
        message = message.arg(MenuItemPath(QStringLiteral("RandvoorwaardenLinkerzijde"), 15, 917));
    // The load-table text ends in "side no.": the face's tab number, then its caption.
    if (text == LoadTablePointsText)
        return message + QString::number(face + 1) + QStringLiteral(" (") + FaceCaption3D(face) + QLatin1Char(')');
    return message + FaceCaption3D(face);
}

bool CheckFaces()
{
    if (BoundaryConditions.size() < size_t(FaceCount3D)) {
        Refuse(FaceMessage(Text3D::NoGasCurve, 0));
        return false;
    }
    for (int face = 0; face < FaceCount3D; ++face) {
        if (const int text = FaceFault3D(Model3D, BoundaryConditions, face)) {
            Refuse(FaceMessage(text, face));
            return false;
        }
    }
    return true;
}

// The step after which output time r (1-based) is stored: the first whose end
// reaches it. Output times at or before the start go with the start field.
std::int64_t OutputStep(int r, double timeStep, std::int64_t stepCount)
{
    const double steps = OutputTimes[size_t(r)] * 60 / timeStep;
    if (!(steps > 0))
        return 0;
    const double s = std::ceil(steps - 1e-9 * std::max(1.0, steps));
    return std::min<std::int64_t>(std::int64_t(s), stepCount);
}

void StoreRow(TPlotTempArray& TN3D, int row, const TRun3D& run)
{
    auto& dest = TN3D[size_t(row)];
    std::copy(run.Temperature.begin() + 1, run.Temperature.begin() + 1 + run.Grid.NodeCount,
              dest.begin() + 1);
}

// A number of a message: six significant digits, the decimal separator in use.
QString MessageNumber(double value)
{
    return SignificantText(value, 6);
}

void TellStopped(const QString& text, bool closePicture)
{
    if (BeepOnMessages)
        MessageBeep(TBeepKind::Error);
    const QString advice =
        LoadUIText(Text3D::Unstable) + QLatin1Char(' ') + LoadUIText(Text3D::MoreTimeSteps);
    LocalizedMessageDlg(text + QLatin1Char(' ') + advice, mtError, mbOK);
    StopRequested = true;
    if (closePicture && g_closePicture)
        g_closePicture();
}

// The temperatures a run can reach. Without heat sources every temperature
// stays between the lowest and the highest of the start temperatures and the
// gas and prescribed temperatures of the faces so far.
struct TAllowedRange {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    // The margin for rounding.
    double Margin() const { return 1e-9 * (1 + std::max(std::fabs(low), std::fabs(high))); }
};

// The bounds of the plausible temperatures: `range` with its margin, within
// absolute zero and 10000 °C.
void PlausibleBounds(const TAllowedRange& range, double& low, double& high)
{
    low = std::max(-273.15, range.low - range.Margin());
    high = std::min(10000.0, range.high + range.Margin());
}

// The plausibility test of the node temperatures at `minutes`: false after a
// message when a node is below absolute zero, not a number, above 10000 °C,
// or outside `range`.
bool TemperaturesPlausible(const TRun3D& run, const TAllowedRange& range, double minutes)
{
    const double* T = run.Temperature.data();
    const std::int64_t N = run.Grid.NodeCount;
    double low = 0, high = 0;
    PlausibleBounds(range, low, high);
    std::int64_t good = 0;
    for (std::int64_t n = 1; n <= N; ++n)
        good += std::int64_t(T[n] >= low) & std::int64_t(T[n] <= high);
    if (good == N)
        return true;
    std::int64_t n = 1;
    while (T[n] >= low && T[n] <= high)
        ++n;
    if (!(T[n] >= -273.15)) {
        TellStopped(LoadUIText(Text3D::TemperatureBelowZero), true);
        PlotTemperatures3D = true;
    } else if (T[n] > 10000.0) {
        TellStopped(LoadUIText(Text3D::TemperatureTooHigh) + QStringLiteral(" ( >") +
                        QStringLiteral("10000") + QStringLiteral(")"),
                    false);
    } else {
        TellStopped(OutOfRangeText3D(T[n], n, minutes, range.low, range.high), true);
    }
    return false;
}

// False after a message when the step just made was larger than the scheme's
// stability rule allows.
bool StepStable(const TRun3D& run, const IScheme3D& scheme)
{
    std::int64_t node = 0;
    const double stable = scheme.StableTimeStep(node);
    if (!(run.TimeStep > stable * (1 + 1e-9)))
        return true;
    const double needed = std::ceil(run.EndTime / stable * (1 - 1e-12));
    TellStopped(LoadUIText(Text3D::ExplicitStepTooLarge)
                    .arg(MessageNumber(run.TimeStep), QString::number(node), MessageNumber(run.Time / 60),
                         MessageNumber(stable), QString::number(needed, 'f', 0)),
                true);
    return false;
}

struct TRunningGuard {
    TRunningGuard() { Solver3DState.Running = true; }
    ~TRunningGuard() { Solver3DState.Running = false; }
};

// The time loop; false when stopped, implausible or unstable. A step whose
// field fails a check is not stored.
bool RunSteps(TRun3D& run, IScheme3D& scheme, TPlotTempArray& TN3D)
{
    ICalculationProgress& progress = CalculationProgress();
    std::vector<std::int64_t> outputStep(size_t(OutputTimeCount) + 1, 0);
    for (int r = 1; r <= OutputTimeCount; ++r)
        outputStep[size_t(r)] = OutputStep(r, run.TimeStep, run.StepCount);
    TAllowedRange range;
    for (std::int64_t n = 1; n <= run.Grid.NodeCount; ++n) {
        range.low = std::min(range.low, run.Temperature[size_t(n)]);
        range.high = std::max(range.high, run.Temperature[size_t(n)]);
    }
    StoreRow(TN3D, 0, run);
    for (int r = 1; r <= OutputTimeCount; ++r)
        if (outputStep[size_t(r)] == 0)
            StoreRow(TN3D, r, run);

    bool estimateShown = false;
    for (std::int64_t step = 0; step < run.StepCount; ++step) {
        run.Time = double(step) * run.TimeStep;
        progress.SetGauge(int(std::trunc(100 * run.Time / run.EndTime)));
        if (!estimateShown && run.Time >= 0.025 * run.EndTime) {
            progress.BepalenRestDuur(0.025, run.EndTime / 60);
            estimateShown = true;
        }
        progress.ProcessMessages();
        if (StopRequested)
            return false;
        if (step == 0 && !TemperaturesPlausible(run, range, 0))
            return false;
        run.Faces.ExtendRange(run.Time, run.TimeStep, range.low, range.high, scheme.ReadsMiddleOfStep());
        PlausibleBounds(range, run.CheckLow, run.CheckHigh);
        run.CheckedInside = false;
        scheme.Step(run);
        Solver3DState.StepsDone = step + 1;
        if (!StepStable(run, scheme))
            return false;
        if (!run.CheckedInside && !TemperaturesPlausible(run, range, double(step + 1) * run.TimeStep / 60))
            return false;
        for (int r = 1; r <= OutputTimeCount; ++r)
            if (outputStep[size_t(r)] == step + 1)
                StoreRow(TN3D, r, run);
    }
    return true;
}

} // namespace

QString OutOfRangeText3D(double temperature, std::int64_t node, double minutes, double low, double high)
{
    const int digits = DigitsOutsideRange(temperature, low, high, 6);
    return LoadUIText(Text3D::TemperatureOutOfRange)
        .arg(SignificantText(temperature, digits), QString::number(node), MessageNumber(minutes),
             SignificantText(low, digits), SignificantText(high, digits));
}

bool Calculation3DRunning()
{
    return Solver3DState.Running;
}

std::int64_t Calculation3DStepsDone()
{
    return Solver3DState.StepsDone;
}

std::function<void()> SetPictureWindowCloser3D(std::function<void()> closer)
{
    std::swap(closer, g_closePicture);
    return closer;
}

bool CheckJob3D(int method)
{
    if (!MakeScheme3D(method)) {
        Refuse(LoadUIText(Text3D::UnknownMethod) + QString::number(method));
        return false;
    }
    TSolverGrid3D grid;
    if (!CheckSizes())
        return false;
    if (!BuildSolverGrid3D(Model3D, grid)) {
        Refuse(LoadUIText(Text3D::NoGrid));
        return false;
    }
    return CheckCategories() && CheckFaces();
}

void Calculate3D(TPlotTempArray& TN3D)
{
    if (Solver3DState.Running) {
        LocalizedMessageDlg(LoadUIText(Text3D::AlreadyRunning), mtError, mbOK);
        return;
    }
    TRunningGuard running;
    const TCalculationRunning calculating;
    ResultsUpToDate = false;
    Solver3DState.StepsDone = 0;
    const int method = Method3D;
    // The workers first: their stacks count against an address-space limit.
    PrepareSolverThreads3D(std::int64_t(std::min(double(Model3D.NX) * Model3D.NY * Model3D.NZ, 4.0e9)));
    if (!CheckJob3D(method)) {
        TN3D.clear(); // results of an earlier run no longer belong to the job
        return;
    }

    TData3D& m = Model3D;
    auto run = std::make_unique<TRun3D>();
    BuildSolverGrid3D(m, run->Grid);
    const std::int64_t N = run->Grid.NodeCount;
    run->EndTime = OutputTimes[size_t(OutputTimeCount)] * 60;
    run->StepCount = TimeStepCount;
    run->TimeStep = run->EndTime / TimeStepCount;
    TimeStep3D = run->TimeStep;
    UniformGrid3D =
        m.AantalBlokkenXRichting == 1 && m.AantalBlokkenYRichting == 1 && m.AantalBlokkenZRichting == 1;

    TN3D.assign(size_t(OutputTimeCount) + 1, std::vector<double>(size_t(N) + 1, 0.0));
    NumberNodes3D(m);
    NumberGridNodes();
    run->Prepare(m);
    run->Faces.Prepare(m, BoundaryConditions, run->Grid);
    std::unique_ptr<IScheme3D> scheme = MakeScheme3D(method);
    scheme->Prepare(*run);

    StopRequested = false;
    ICalculationProgress& progress = CalculationProgress();
    progress.Open();
    if (!RunSteps(*run, *scheme, TN3D))
        return;
    progress.SetGauge(0);
    progress.NogEvenGeduld();
    progress.ProcessMessages();
    ResultsUpToDate = true;
}

std::unique_ptr<IScheme3D> MakeScheme3D(int method)
{
    switch (method) {
    case 1:
        return MakeThreePassScheme3D();
    case 2:
        return MakeLodScheme3D();
    case 5:
        return MakeExplicitScheme3D();
    default:
        return nullptr;
    }
}
