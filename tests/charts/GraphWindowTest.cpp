// The graph window on made-up results and boundary loads: tabs, thinned node
// lines, plane histories, heat-flux sampling, the equivalent-load and stress
// views, input curves against the solver's loads, the size file, the palette
// and the display commands.

#include "GraphTestSupport.h"
#include "MessageRecorder.h"

#include "app/gui/GraphWindowHooks.h"

#include "app/FireCurves.h"
#include "app/FormInstances.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/ShellHooks.h"
#include "controls/PushBtn.h"
#include "app/gui/PJWdwState.h"
#include "app/gui/ScreenScaling.h"
#include "platform/RegistryIni.h"
#include "report_editor/CalidrexEditor.h"
#include "solver1d/BoundaryLoad.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QGroupBox>
#include <algorithm>
#include <QCoreApplication>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

std::unique_ptr<TForm2> OpenKind(int kind)
{
    GraphKind = kind;
    GraphOfResults = true;
    return std::make_unique<TForm2>();
}

double Linear(int k, double x)
{
    return 20 + 100 * k * x;
}

TEST(GraphWindow, Kind1TabsAndThinnedNodeLines)
{
    // One layer of 999 elements: 1000 nodes, thinning step 4.
    MakeResults({{0.999, 999}}, {30, 60}, Linear);
    auto f = OpenKind(1);
    const QStringList tabs = TabsOf(*f);
    ASSERT_EQ(tabs.size(), 3);
    EXPECT_EQ(tabs[0], LoadUIText(160) + " [min.] " + RealToStr(8, 8, 2, 30));
    EXPECT_EQ(tabs[1], LoadUIText(160) + " [min.] " + RealToStr(8, 8, 2, 60));
    EXPECT_EQ(tabs[2], "All points in time");

    // Nodes 1, 6, 11, ..., 996 and the last node 1000, at x = (i - 1) mm.
    std::vector<int> expected;
    for (int i = 1; i <= 996; i += 5)
        expected.push_back(i);
    expected.push_back(1000);
    for (int tab : {0, 1}) {
        f->TabControl1->setCurrentIndex(tab);
        const auto p = PointsOf(f->sp_XYLine1);
        ASSERT_EQ(p.size(), expected.size()) << "tab " << tab;
        for (size_t j = 0; j < p.size(); ++j) {
            EXPECT_NEAR(p[j].first, (expected[j] - 1) * 0.001, 1e-9);
            EXPECT_NEAR(p[j].second, Linear(tab + 1, (expected[j] - 1) * 0.001), 1e-3);
        }
    }
    f->TabControl1->setCurrentIndex(2);
    EXPECT_EQ(f->sp_XYLine1->Count(), 0);
    ASSERT_EQ(f->GraphLines.size(), 3u);
    EXPECT_EQ(f->GraphLines[2]->Count(), int(expected.size()));
}

TEST(GraphWindow, Kind1KeepsEveryInterface)
{
    // Interfaces at nodes 604 and 1000 lie off the every-fifth grid.
    MakeResults({{0.603, 603}, {0.396, 396}}, {30}, Linear);
    auto f = OpenKind(1);
    std::vector<double> xs;
    for (auto [x, y] : PointsOf(f->sp_XYLine1))
        xs.push_back(x);
    for (double interfaceX : {0.603, 0.999})
        EXPECT_TRUE(std::any_of(xs.begin(), xs.end(), [&](double x) { return std::abs(x - interfaceX) < 1e-9; }))
            << interfaceX;
    for (size_t j = 1; j < xs.size(); ++j)
        EXPECT_LE(xs[j] - xs[j - 1], 0.005 + 1e-9);
}

TEST(GraphWindow, Kind2OneLayerTabs)
{
    MakeResults({{0.25, 10}}, {30}, Linear);
    auto f = OpenKind(2);
    EXPECT_EQ(TabsOf(*f), QStringList({"Plane no.  1 (X=" + RealToStr(8, 8, 4, 0) + ")",
                                       "Plane no.  2 (X=" + RealToStr(8, 8, 4, 0.25) + ")", "All planes"}));
    EXPECT_TRUE(f->XYPlot2->isVisibleTo(f.get()));
    EXPECT_FALSE(f->XYPlot->isVisibleTo(f.get()));
    EXPECT_GT(f->sp_XYLine3->Count(), 0);
    // The right surface is a single plane, not all of them.
    f->TabControl1->setCurrentIndex(1);
    EXPECT_TRUE(f->Title().startsWith(LoadUIText(200) + " 2  (X=")) << qPrintable(f->Title());
    f->TabControl1->setCurrentIndex(2);
    EXPECT_EQ(f->Title(), LoadUIText(201));
}

TEST(GraphWindow, Kind13SamplesEverySecondStep)
{
    MakeResults({{0.1, 10}}, {60}, Linear, 60, 60);
    for (size_t k = 0; k < HeatFluxLeft.size(); ++k) {
        HeatFluxLeft[k] = float(1000 * k);
        HeatFluxRight[k] = float(-500 * double(k));
    }
    auto f = OpenKind(13);
    const auto p = PointsOf(f->sp_XYLine1);
    ASSERT_EQ(p.size(), 31u);
    for (size_t j = 0; j < p.size(); ++j) {
        EXPECT_DOUBLE_EQ(p[j].first, 2.0 * j);  // minutes: steps 0, 2, 4, ...
        EXPECT_DOUBLE_EQ(p[j].second, 2.0 * j); // kW/m2
    }
    EXPECT_DOUBLE_EQ(f->XYPlot->BottomAxis()->Min(), 0);
    EXPECT_DOUBLE_EQ(f->XYPlot->BottomAxis()->Max(), 60);
}

TEST(GraphWindow, EquivalentLoadOfUniformHeating)
{
    MakeResults({{0.2, 100}}, {30}, [](int, double) { return 120.0; });
    UniformLayerProperties();
    auto f = OpenKind(1);
    f->PushBtn1->SetState(true);
    f->PushBtn1PushBtnChanged(true);
    ASSERT_EQ(f->TekstArray.size(), 9);
    const auto value = [&](int line, int text) {
        EXPECT_TRUE(f->TekstArray[line].startsWith(LoadUIText(text))) << qPrintable(f->TekstArray[line]);
        return StrToReal(f->TekstArray[line].mid(LoadUIText(text).size()).trimmed());
    };
    EXPECT_NEAR(value(1, 76), 100, 1e-3);
    EXPECT_NEAR(value(2, 77), 0, 1e-3);
    // The gradient line lies flat on the mean rise.
    for (auto [x, y] : PointsOf(f->sp_XYLine5))
        EXPECT_NEAR(y, 100, 1e-6);
    EXPECT_EQ(f->sp_XYLine4->Count(), 2);
}

TEST(GraphWindow, EquivalentLoadWithoutStiffnessShowsDash)
{
    MakeResults({{0.2, 100}}, {30}, [](int, double) { return 120.0; });
    UniformLayerProperties();
    PropertyValue(EModulusTable, 1, 1) = 0;
    PropertyValue(EModulusTable, 1, 2) = 0;
    auto f = OpenKind(1);
    f->PushBtn1->SetState(true);
    f->PushBtn1PushBtnChanged(true);
    ASSERT_EQ(f->TekstArray.size(), 9);
    EXPECT_TRUE(f->TekstArray[2].endsWith(QStringLiteral("–")));
    EXPECT_EQ(f->sp_XYLine5->Count(), 0);
}

TEST(GraphWindow, StressZeroLineOnlyWhenStressesCrossZero)
{
    // Fully restrained with E = 1000 N/mm2 and 1e-5/°C: -0.01 N/mm2 per degree above 20 °C.
    struct Case {
        const char* name;
        std::function<double(int, double)> T;
        double lo, hi;
        bool crosses;
    };
    const Case cases[] = {
        {"-3..+2", [](int, double x) { return x < 0.1 ? 320.0 : -180.0; }, -3, 2, true},
        {"1..5", [](int, double x) { return x < 0.1 ? -80.0 : -480.0; }, 1, 5, false},
    };
    for (const Case& c : cases) {
        MakeResults({{0.2, 100}}, {30}, c.T);
        UniformLayerProperties();
        auto f = OpenKind(1);
        f->PushBtn2->SetState(true);
        f->PushBtn2PushBtnChanged(true);
        double lo = 1e30, hi = -1e30;
        for (auto [x, y] : PointsOf(f->sp_XYLine1)) {
            lo = std::min(lo, y);
            hi = std::max(hi, y);
        }
        EXPECT_NEAR(lo, c.lo, 1e-4) << c.name;
        EXPECT_NEAR(hi, c.hi, 1e-4) << c.name;
        const auto zero = PointsOf(f->GraphLines[1].get());
        EXPECT_EQ(!zero.empty(), c.crosses) << c.name;
        for (auto [x, y] : zero)
            EXPECT_EQ(y, 0);
    }
}

// Releasing the restrained-stress button shows temperatures again under the
// temperature caption, without the stress zero line.
TEST(GraphWindow, StressViewReleasedGivesTheTemperatureCaptionBack)
{
    MakeResults({{0.2, 100}}, {30}, [](int, double x) { return x < 0.1 ? 320.0 : -180.0; });
    UniformLayerProperties();
    EquivalentLoadRequested = true;
    auto f = OpenKind(1);
    const QString temperature = LoadUIText(158) + " [°C]";
    EXPECT_EQ(f->XYPlot->LeftAxis()->Caption(), temperature);
    f->PushBtn2->SetState(true);
    f->PushBtn2PushBtnChanged(true);
    EXPECT_EQ(f->XYPlot->LeftAxis()->Caption(), LoadUIText(664) + " [N/mm2]");
    ASSERT_GT(f->GraphLines[1]->Count(), 0);
    f->PushBtn2->SetState(false);
    f->PushBtn2PushBtnChanged(false);
    EXPECT_EQ(f->XYPlot->LeftAxis()->Caption(), temperature);
    EXPECT_EQ(f->GraphLines[1]->Count(), 0);
    EXPECT_EQ(f->sp_XYLine1->GetY(0), 320.0);
    EquivalentLoadRequested = false;
}

TEST(GraphWindow, ChangedOutputCountShowsNoStaleCurve)
{
    MakeResults({{0.2, 100}}, {10, 20, 30}, Linear);
    // The result graph follows the sizes the results were made with, not the job.
    OutputTimeCount = 2;
    LayerCount = 3;
    EXPECT_EQ(OpenKind(1)->TabControl1->count(), 4);
    EXPECT_EQ(OpenKind(2)->TabControl1->count(), 3);
    auto f = OpenKind(1);
    ASSERT_GT(f->sp_XYLine1->Count(), 0);
    // The job changes: fewer output times, results out of date.
    OutputTimeCount = 1;
    ResultsUpToDate = false;
    f->TabControl1->setCurrentIndex(2);
    EXPECT_EQ(f->sp_XYLine1->Count(), 0);
    // The empty plot says why.
    auto* notice = f->findChild<QLabel*>(QStringLiteral("LabelNoResults"));
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisibleTo(f.get()));
    EXPECT_EQ(notice->text(), LoadUIText(1594));
    // A later run with fewer rows and nodes while the window still has the old tabs.
    MakeResults({{0.2, 10}}, {10}, Linear);
    f->TabControl1->setCurrentIndex(1);
    f->TabControl1->setCurrentIndex(3);
    for (size_t k = 1; k < f->GraphLines.size(); ++k)
        EXPECT_EQ(f->GraphLines[k]->Count(), 0);
    EXPECT_EQ(f->sp_XYLine1->Count(), 0);
    EXPECT_TRUE(notice->isVisibleTo(f.get()));
    // A window opened on these results shows them, without the notice.
    f = OpenKind(1);
    EXPECT_GT(f->sp_XYLine1->Count(), 0);
    notice = f->findChild<QLabel*>(QStringLiteral("LabelNoResults"));
    ASSERT_TRUE(notice);
    EXPECT_FALSE(notice->isVisibleTo(f.get()));
}

// Points drawn on the plot of the window's kind, over all its series.
int PointsDrawn(const TForm2& f)
{
    int n = 0;
    Tsp_XYPlot* plot = f.VisiblePlot();
    for (int i = 0; i < plot->SeriesCount(); ++i)
        if (auto* s = qobject_cast<Tsp_XYDataSeries*>(plot->GetSeriesPtr(i)))
            n += s->Count();
    return n;
}

// A job edit clears the results flag: the open result graph at once shows the
// notice in place of its curves, and nothing read from the old results stays or
// comes back (the information box, the read-offs, a tab chosen later).
TEST(GraphWindow, JobEditTurnsTheOpenResultGraphStale)
{
    RegisterGraphWindow();
    const struct {
        int Kind;
        bool EquivalentLoad;
        const char* Place; // typed into the place read-off before and after the edit
        const char* Time;  // the same for the time read-off
    } cases[] = {{1, true, "", ""}, {1, false, "0.1", ""}, {2, false, "", "5"}, {13, false, "", ""}};
    for (const auto& c : cases) {
        MakeResults({{0.2, 100}}, {30, 60}, Linear);
        UniformLayerProperties();
        auto f = OpenKind(c.Kind);
        const QString place = QString::fromLatin1(c.Place), time = QString::fromLatin1(c.Time);
        if (c.EquivalentLoad) {
            f->PushBtn1->SetState(true);
            f->PushBtn1PushBtnChanged(true);
            ASSERT_EQ(f->TekstArray.size(), 9);
        }
        QTest::keyClicks(f->MaskEdit1, place);
        QTest::keyClicks(f->MaskEdit2, time);
        ASSERT_EQ(f->Label10->text().isEmpty(), place.isEmpty());
        ASSERT_EQ(f->Label15->text().isEmpty(), time.isEmpty());
        ASSERT_GT(PointsDrawn(*f), 0);

        ResultsUpToDate = false; // as every job edit does
        auto* notice = f->findChild<QLabel*>(QStringLiteral("LabelNoResults"));
        ASSERT_TRUE(notice);
        EXPECT_TRUE(notice->isVisibleTo(f.get())) << c.Kind;
        EXPECT_EQ(PointsDrawn(*f), 0) << c.Kind;
        EXPECT_TRUE(f->TekstArray.isEmpty());
        EXPECT_TRUE(f->Label10->text().isEmpty());
        EXPECT_TRUE(f->Label15->text().isEmpty());

        // Typed now, a read-off gives no value and no point; another tab draws nothing old.
        QTest::keyClicks(f->MaskEdit1, place.isEmpty() ? QString() : QStringLiteral("5"));
        QTest::keyClicks(f->MaskEdit2, time.isEmpty() ? QString() : QStringLiteral("0"));
        f->TabControl1->setCurrentIndex(1);
        EXPECT_TRUE(f->TekstArray.isEmpty());
        EXPECT_TRUE(f->Label10->text().isEmpty());
        EXPECT_TRUE(f->Label15->text().isEmpty());
        EXPECT_EQ(PointsDrawn(*f), 0) << c.Kind;
    }
    EquivalentLoadRequested = false;
}

// ---- input curves ---------------------------------------------------------------

void GasSide(int code, double duration)
{
    SetDefaultBoundaryConditions(false);
    TTempRandvoorwaarden& bc = BoundaryConditions[0];
    bc.TypeRandvoorwaarde = BcGasOnly;
    bc.TEMPVERLOOP = code;
    bc.TEMPTNUL = 20;
    bc.IsoQDUUR = bc.EuroCodeDuur = bc.DuurGemodificeerdeKromme = duration;
    GraphSide = 0;
}

// The side of a load curve is the one at the set-up: a later change of side
// (an editor showing another side) does not put that side's name over this curve.
TEST(GraphWindow, LoadCurveTitleNamesTheSideDrawn)
{
    GasSide(CurveIso, 60);
    BoundaryConditions[1].TypeRandvoorwaarde = BcGasOnly;
    BoundaryConditions[1].TEMPVERLOOP = CurveConstant;
    const QString left = QStringLiteral(" (") + LoadUIText(1028) + QStringLiteral(")");
    auto f = OpenKind(3);
    ASSERT_GT(f->sp_XYLine1->Count(), 0);
    ASSERT_TRUE(f->Title().endsWith(left)) << qPrintable(f->Title());
    GraphSide = 1;
    f->TekenLijn();
    EXPECT_TRUE(f->Title().endsWith(left)) << qPrintable(f->Title());
    EXPECT_GT(f->sp_XYLine1->Count(), 0);
}

TEST(GraphWindow, IsoCurve)
{
    GasSide(CurveIso, 60);
    auto f = OpenKind(3);
    const auto p = PointsOf(f->sp_XYLine1);
    ASSERT_EQ(p.size(), 101u);
    EXPECT_DOUBLE_EQ(p[1].first, 60.0 / 99);
    EXPECT_DOUBLE_EQ(p[99].first, 60);
    EXPECT_NEAR(p[99].second, 345 * std::log10(481.0) + 20, 1e-6);
    EXPECT_NEAR(p[99].second, 945.340, 5e-4);
    EXPECT_EQ(p[100], std::make_pair(60.0, 20.0));
    EXPECT_DOUBLE_EQ(f->XYPlot->BottomAxis()->Min(), 0);
    EXPECT_DOUBLE_EQ(f->XYPlot->BottomAxis()->Max(), 63);
}

TEST(GraphWindow, HydrocarbonCurves)
{
    struct Case {
        int code;
        double duration, t, value;
    };
    // Duration 99 puts a sample at t = 5.
    for (const Case& c : {Case{CurveEurocodeHydrocarbon, 99, 5, 947.707}, Case{CurveHcm, 60, 60, 1299.98}}) {
        GasSide(c.code, c.duration);
        auto f = OpenKind(3);
        bool found = false;
        for (auto [x, y] : PointsOf(f->sp_XYLine1))
            if (std::abs(x - c.t) < 1e-9 && !found) {
                EXPECT_NEAR(y, c.value, 5e-3) << c.code;
                found = true;
            }
        EXPECT_TRUE(found) << c.code;
    }
}

TEST(GraphWindow, RabtZtvMatchesSolverLoad)
{
    for (bool train : {false, true}) {
        GasSide(CurveRabtZtv, 0);
        RabtZtvTrain[0] = train;
        auto f = OpenKind(3);
        const auto p = PointsOf(f->sp_XYLine1);
        ASSERT_EQ(p.size(), 4u);
        const double coolEnd = RabtZtvTimes(train).CoolEnd;
        EXPECT_DOUBLE_EQ(p.back().first, coolEnd);
        for (auto [x, y] : p) {
            // At the end of the cooling the solver keeps the temperature it reached.
            const double t = x < coolEnd ? x * 60 : x * 60 - 1e-6;
            double gas = -1, radiation = 0;
            ComputeBoundaryLoad(0, gas, radiation, t);
            EXPECT_NEAR(y, gas, x < coolEnd ? 1e-9 : 1e-3) << train << " t=" << x;
        }
    }
}

TEST(GraphWindow, SideWithoutGasLoadDrawsNothing)
{
    GasSide(CurveIso, 60);
    BoundaryConditions[0].TypeRandvoorwaarde = BcRadiationOnly;
    auto f = OpenKind(3);
    EXPECT_EQ(f->sp_XYLine1->Count(), 0);
    EXPECT_TRUE(f->Title().startsWith(LoadUIText(180)));
}

// ---- size file, palette, commands --------------------------------------------------

namespace {
// A graph-window size file in the folder of the user's settings.
QString SizeFileInSettings(const char* name)
{
    return QDir(QFileInfo(TRegistryIni::FileName()).absolutePath()).filePath(QString::fromLatin1(name));
}
} // namespace

TEST(GraphWindow, SizeFile)
{
    QTemporaryDir dir;
    JobFileName = dir.filePath("job.Calidrex");
    GraphShowsInput = false;
    const QString sizeFile = SizeFileInSettings("CalidrexGraphicsSizeOutput.ini");
    GasSide(CurveIso, 60);
    {
        auto* f = OpenKind(3).release();
        f->setGeometry(40, 30, 500, 400);
        f->close(); // frees itself
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QFile file(sizeFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    ASSERT_GE(lines.size(), 4);
    bool ok = false;
    for (int i = 0; i < 4; ++i) {
        lines[i].trimmed().toInt(&ok);
        EXPECT_TRUE(ok) << lines[i].constData();
    }
    EXPECT_EQ(lines[2].trimmed(), "500");
    EXPECT_EQ(lines[3].trimmed(), "400");

    // Garbage: the window opens at its defaults.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("12\nabc\n\xff\xfe\n");
    file.close();
    auto f = OpenKind(3);
    EXPECT_GT(f->width(), 100);
    EXPECT_GE(f->y(), 0);

    // Nothing goes beside the job.
    f->close();
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    JobFileName.clear();
}

// A size file that is a link to a job: the job is never written; the place
// is kept for the run (the next window opens there) and the user told once.
TEST(GraphWindow, SizeFileThatLeadsToAJobIsNeverWritten)
{
    QTemporaryDir dir;
    JobFileName = dir.filePath("job.Calidrex");
    GraphShowsInput = false;
    const QString sizeFile = SizeFileInSettings("CalidrexGraphicsSizeOutput.ini");
    const QString job = dir.filePath(QStringLiteral("wall.Calidrex"));
    QByteArray jobBytes = "WindowsversieBeideZijden\r\n\r\n6\r\n0\r\n1\r\n3\r\n";
    while (jobBytes.size() < 2000)
        jobBytes += " 1.20000000000000E+0002\r\n";
    {
        QFile f(job);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(jobBytes), jobBytes.size());
    }
    QFile::remove(sizeFile);
    ASSERT_TRUE(QFile::link(job, sizeFile));
    QStringList told;
    TRegistryIni::SetFileNotice([&](const QString& f, const QString& why) { told += f + QLatin1Char('|') + why; });
    GasSide(CurveIso, 60);
    {
        auto* f = OpenKind(3).release();
        f->setGeometry(40, 30, 520, 410);
        f->close(); // frees itself
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    {
        auto f = OpenKind(3);
        EXPECT_EQ(f->size(), QSize(520, 410)) << "the place was not kept for the run";
    }
    TRegistryIni::SetFileNotice(nullptr);
    QFile f(job);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), jobBytes) << "the size was written into the job";
    EXPECT_TRUE(QFileInfo(sizeFile).isSymLink());
    ASSERT_EQ(told.size(), 1) << told.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(told[0].startsWith(sizeFile + QLatin1Char('|'))) << told[0].toStdString();
    QFile::remove(sizeFile);
    JobFileName.clear();
}

// A size file that is read-only, or another user's (written, it would become
// this user's), is read but never written: the place is kept for the run.
TEST(GraphWindow, SizeFileThatIsReadOnlyOrAnotherUsersIsNotWritten)
{
    QTemporaryDir dir;
    JobFileName = dir.filePath("job.Calidrex");
    GraphShowsInput = false;
    const QString sizeFile = SizeFileInSettings("CalidrexGraphicsSizeOutput.ini");
    const QByteArray name = QFile::encodeName(sizeFile);
    GasSide(CurveIso, 60);
    for (const bool otherUser : {false, true}) {
        SCOPED_TRACE(otherUser ? "another user's" : "read-only");
        if (otherUser && ::geteuid() != 0)
            continue; // only root gives a file away
        QFile::remove(sizeFile);
        const QByteArray bytes = "100\r\n120\r\n600\r\n450\r\n";
        {
            QFile f(sizeFile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(bytes), bytes.size());
        }
        if (otherUser)
            ASSERT_EQ(::chown(name.constData(), 65534, 65534), 0);
        else
            ASSERT_EQ(::chmod(name.constData(), 0444), 0);
        QStringList told;
        TRegistryIni::SetFileNotice([&](const QString& f, const QString& why) { told += f + QLatin1Char('|') + why; });
        {
            auto* f = OpenKind(3).release();
            EXPECT_EQ(f->size(), QSize(600, 450)) << "the file was not read";
            f->setGeometry(40, 30, 530, 420);
            f->close(); // frees itself
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        {
            auto f = OpenKind(3);
            EXPECT_EQ(f->size(), QSize(530, 420)) << "the place was not kept for the run";
        }
        TRegistryIni::SetFileNotice(nullptr);
        QFile f(sizeFile);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bytes) << "written";
        struct stat st {};
        ASSERT_EQ(::stat(name.constData(), &st), 0);
        EXPECT_EQ(st.st_uid, otherUser ? 65534u : ::geteuid());
        EXPECT_EQ(told.size(), 1) << told.join(QLatin1Char('\n')).toStdString();
    }
    QFile::remove(sizeFile);
    JobFileName.clear();
}

// The window-position saver brings a shown window back where it was closed,
// pulled onto the screen; a figure-mode window neither restores nor stores.
QRect FrameOf(const QWidget& w)
{
    return QRect(w.pos(), w.size());
}

void Settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

TEST(GraphWindow, PositionSaverRestoresAndKeepsOnScreen)
{
    JobFileName.clear();
    GasSide(CurveIso, 60);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    {
        auto f = OpenKind(3);
        ASSERT_NE(f->PJRegWdwState1, nullptr);
        EXPECT_TRUE(f->PJRegWdwState1->AutoSaveRestore);
        f->show();
        Settle();
        f->move(70, 90);
        f->resize(900, 600); // wider than the controls above the plot need
        f->hide();
    }
    {
        auto f = OpenKind(3);
        f->show();
        Settle();
        EXPECT_EQ(FrameOf(*f), QRect(70, 90, 900, 600));
        // Stored far off the screen: back on it after the restore.
        f->move(screen.width() + 400, screen.height() - 3);
        f->hide();
    }
    auto f = OpenKind(3);
    f->show();
    Settle();
    EXPECT_LE(f->x(), screen.width() - 32);
    EXPECT_LE(f->y(), screen.height() - 32);
    EXPECT_GE(f->y(), 0);
}

TEST(GraphWindow, SizeFileOffScreenIsRepaired)
{
    QTemporaryDir dir;
    JobFileName = dir.filePath("job.Calidrex");
    GraphShowsInput = true;
    GasSide(CurveIso, 60);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const struct {
        int top, left;
        bool keeps;
    } cases[] = {
        {100, 120, true},
        {screen.height() - 1, 120, false}, // title bar just below the screen
        {-40, 120, false},
        {100, screen.width() - 5, false},
        {100, -900, false},
    };
    for (const auto& c : cases) {
        QFile file(SizeFileInSettings("CalidrexGraphicsSizeInput.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("%1\r\n%2\r\n600\r\n450\r\n").arg(c.top).arg(c.left).toLatin1());
        file.close();
        auto f = OpenKind(3);
        if (c.keeps) {
            EXPECT_EQ(f->pos(), QPoint(c.left, c.top));
        } else {
            EXPECT_GE(f->y(), 0) << c.top << "," << c.left;
            EXPECT_LE(f->y(), screen.height() - 32) << c.top << "," << c.left;
            EXPECT_GE(f->x(), 0) << c.top << "," << c.left;
            EXPECT_LE(f->x(), screen.width() - 32) << c.top << "," << c.left;
        }
        EXPECT_EQ(f->size(), QSize(600, 450));
    }
    GraphShowsInput = false;
    JobFileName.clear();
}

// The copy command beeps (as a confirmation) only when the figure went onto
// the clipboard, and says so when it did not.
TEST(GraphWindow, CopyBeepsOnlyWhenTheClipboardTookTheFigure)
{
    GasSide(CurveIso, 60);
    std::vector<TBeepKind> beeps;
    ShellHooks().Beep = [&](TBeepKind kind) { beeps.push_back(kind); };
    const bool beepBefore = BeepOnMessages;
    BeepOnMessages = true;
    for (bool metafile : {false, true}) {
        SCOPED_TRACE(metafile ? "vector copy" : "bitmap copy");
        ClipboardAsMetafile = metafile;
        beeps.clear();
        auto f = OpenKind(3);
        f->resize(700, 500);
        f->VisiblePlot()->resize(600, 400);
        MessageRecorder copied;
        f->SpeedButton3Click();
        EXPECT_EQ(copied.Count(), 0);
        EXPECT_EQ(beeps.size(), 1u);
        f->VisiblePlot()->resize(5, 5); // too small to draw: nothing is copied
        MessageRecorder failed;
        f->SpeedButton3Click();
        ASSERT_EQ(failed.Count(), 1);
        EXPECT_EQ(failed.messages[0].text, LoadUIText(1590));
        EXPECT_EQ(failed.messages[0].type, mtError);
        EXPECT_EQ(beeps.size(), 1u);
    }
    BeepOnMessages = beepBefore;
    ShellHooks().Beep = nullptr;
}

// The size files go beside the user's settings, whatever the job: never into
// the job's folder or the working folder.
TEST(GraphWindow, SizeFilesGoBesideTheSettingsOnly)
{
    QTemporaryDir work, jobs;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    GasSide(CurveIso, 60);
    for (const QString& name : {UntitledJobName, UntitledJobName + QStringLiteral(".Calidrex"),
                                jobs.filePath(QStringLiteral("wall.Calidrex"))}) {
        for (bool input : {true, false}) {
            JobFileName = name;
            GraphShowsInput = input;
            const QString sizeFile =
                SizeFileInSettings(input ? "CalidrexGraphicsSizeInput.ini" : "CalidrexGraphicsSizeOutput.ini");
            QFile::remove(sizeFile);
            auto* f = OpenKind(3).release();
            f->close(); // frees itself
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(QFileInfo::exists(sizeFile)) << name.toStdString();
        }
    }
    QDir::setCurrent(before);
    const QDir::Filters everything = QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot;
    EXPECT_TRUE(QDir(work.path()).entryList(everything).isEmpty());
    EXPECT_TRUE(QDir(jobs.path()).entryList(everything).isEmpty());
    GraphShowsInput = false;
    JobFileName.clear();
}

TEST(GraphWindow, FigureModeStaysBelowTheScreenAndStoresNoPosition)
{
    QTemporaryDir dir;
    JobFileName = dir.filePath("job.Calidrex");
    GraphShowsInput = false;
    GasSide(CurveIso, 60);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QString sizeFile = SizeFileInSettings("CalidrexGraphicsSizeOutput.ini");
    QFile file(sizeFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("110\r\n130\r\n600\r\n450\r\n");
    file.close();

    TEditForm editor;
    EditForm = &editor;
    for (bool inserting : {false, true}) {
        EditorInsertingFigures = inserting;
        auto* f = OpenKind(3).release();
        EXPECT_EQ(f->PJRegWdwState1->AutoSaveRestore, !inserting);
        EXPECT_EQ(f->y(), inserting ? screen.height() - 1 : 110);
        f->show();
        Settle();
        f->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The size file keeps the top the window had on the screen.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().split('\n').value(0).trimmed(), "110") << inserting;
        file.close();
    }
    // The figure-mode window stored no position: a registry left empty by it
    // gives the size-file placement again.
    TRegistryIni reg(QStringLiteral("\\Software\\%1\\Window\\Form2")
                         .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
    EXPECT_EQ(reg.ReadInteger(QString(), QStringLiteral("Top"), -7), 110);
    EditorInsertingFigures = false;
    EditForm = nullptr;
    JobFileName.clear();
}

// A workspace graph window closed while minimised or maximised writes the
// rectangle it has in the normal state into the size file, not its icon's.
TEST(GraphWindow, SizeFileOfAWorkspaceWindowKeepsItsNormalRectangle)
{
    QTemporaryDir dir;
    JobFileName = dir.filePath("job.Calidrex");
    GraphShowsInput = false;
    GasSide(CurveIso, 60);
    QMdiArea workspace;
    workspace.resize(1000, 800);
    workspace.show();
    for (Qt::WindowState state : {Qt::WindowMinimized, Qt::WindowMaximized}) {
        auto* f = OpenKind(3).release();
        QMdiSubWindow* frame = workspace.addSubWindow(f);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->show();
        Settle();
        frame->setGeometry(40, 30, 500, 400);
        Settle();
        frame->setWindowState(state);
        Settle();
        ASSERT_NE(frame->size(), QSize(500, 400));
        frame->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QFile file(SizeFileInSettings("CalidrexGraphicsSizeOutput.ini"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("30\r\n40\r\n500\r\n400\r\n")) << state;
    }
    JobFileName.clear();
}

TEST(GraphWindow, PaletteAndAllLinesBlack)
{
    MakeResults({{0.2, 20}}, {10, 20, 30}, Linear);
    AllLinesBlack = false;
    auto f = OpenKind(1);
    EXPECT_EQ(f->GraphLines[2]->LineAttr().Color(), QColor(Qt::blue));
    EXPECT_EQ(f->GraphLines[2]->PointAttr().Kind(), ptCross);
    f->findChild<QToolButton*>("SpeedButton1")->click();
    EXPECT_TRUE(AllLinesBlack);
    EXPECT_EQ(f->GraphLines[2]->LineAttr().Color(), QColor(Qt::black));
    EXPECT_EQ(f->GraphLines[2]->PointAttr().Kind(), ptCross);
    EXPECT_EQ(f->GraphLines[3]->PointAttr().Kind(), ptDiamond);
    EXPECT_EQ(f->Label16->text(), LoadUIText(1220));
    AllLinesBlack = false;
}

TEST(GraphWindow, PointsAndLinesNeverBothOff)
{
    MakeResults({{0.2, 20}}, {10}, Linear);
    auto f = OpenKind(1);
    auto* points = f->findChild<QToolButton*>("SpeedButton6");
    auto* lines = f->findChild<QToolButton*>("SpeedButton7");
    lines->click(); // lines off
    EXPECT_FALSE(f->Toonlijnen1->isChecked());
    EXPECT_FALSE(f->sp_XYLine1->LineAttr().Visible());
    points->click(); // points off while lines are off: lines come back
    EXPECT_FALSE(f->Toonpunten1->isChecked());
    EXPECT_TRUE(f->Toonlijnen1->isChecked());
    EXPECT_TRUE(f->sp_XYLine1->LineAttr().Visible());
    EXPECT_FALSE(f->sp_XYLine1->PointAttr().Visible());
    EXPECT_EQ(f->Label16->text(), LoadUIText(1221));
}

// The menu items switch points and lines of every series, each press the other
// way; unlike the tool buttons they keep nothing on.
TEST(GraphWindow, ShowPointsAndLinesMenuItems)
{
    MakeResults({{0.2, 20}}, {10}, Linear);
    auto f = OpenKind(1);
    const struct {
        QAction* Item;
        bool Points;
    } steps[] = {{f->Toonlijnen1, false}, {f->Toonpunten1, true}, {f->Toonpunten1, true}, {f->Toonlijnen1, false}};
    bool pointsOn = true, linesOn = true;
    for (const auto& step : steps) {
        step.Item->trigger();
        (step.Points ? pointsOn : linesOn) = !(step.Points ? pointsOn : linesOn);
        EXPECT_EQ(f->Toonpunten1->isChecked(), pointsOn);
        EXPECT_EQ(f->Toonlijnen1->isChecked(), linesOn);
        EXPECT_EQ(f->sp_XYLine1->PointAttr().Visible(), pointsOn);
        EXPECT_EQ(f->sp_XYLine1->LineAttr().Visible(), linesOn);
    }
}

// The choice of result graph: item 0 ("... as function of TIME", a tab per
// output time) belongs to the place plot of kind 1, item 1 to the plane
// histories of kind 2, item 2 to the heat flux of kind 13; clicking an item
// switches the kind, the plot and the read-off panel.
TEST(GraphWindow, ResultChoiceFollowsTheKind)
{
    MakeResults({{0.2, 20}}, {10, 20}, Linear);
    EquivalentLoadRequested = true;
    const struct {
        int Kind;
        int Item;
        bool Plot2;
        bool PlacePanel;
        bool TimePanel;
        bool PushButtons;
    } rows[] = {{1, 0, false, true, false, true}, {2, 1, true, false, true, false}, {13, 2, false, false, false, false}};
    for (const auto& opened : rows) {
        auto f = OpenKind(opened.Kind);
        f->show();
        ASSERT_TRUE(f->RadioGroup1->isVisible());
        EXPECT_EQ(f->RadioItems->checkedId(), opened.Item) << "kind " << opened.Kind;
        EXPECT_EQ(f->RadioItems->button(0)->text(), LoadUIText(224));
        for (const auto& r : rows) {
            f->RadioItems->button(r.Item)->click();
            const std::string at = "kind " + std::to_string(opened.Kind) + " item " + std::to_string(r.Item);
            EXPECT_EQ(GraphKind, r.Kind) << at;
            EXPECT_EQ(f->RadioItems->checkedId(), r.Item) << at;
            EXPECT_EQ(f->XYPlot2->isVisible(), r.Plot2) << at;
            EXPECT_EQ(f->XYPlot->isVisible(), !r.Plot2) << at;
            EXPECT_EQ(f->Panel3->isVisible(), r.PlacePanel) << at;
            EXPECT_EQ(f->Panel4->isVisible(), r.TimePanel) << at;
            EXPECT_EQ(f->PushBtn1->isVisible(), r.PushButtons) << at;
        }
    }
    // Opened for input curves or without results, no choice is offered.
    GraphOfResults = false;
    GraphKind = 1;
    TForm2 input;
    input.show();
    EXPECT_FALSE(input.RadioGroup1->isVisible());
    EquivalentLoadRequested = false;
}

TEST(GraphWindow, GraphCommandWithoutResultsSaysSo)
{
    ResultsUpToDate = false;
    RegisterGraphWindow();
    MessageRecorder messages;
    OpenResultGraph();
    EXPECT_TRUE(messages.Has(723));
    EXPECT_EQ(Form2, nullptr);
    MakeResults({{0.2, 20}}, {10}, Linear);
    OpenResultGraph();
    ASSERT_NE(Form2, nullptr);
    EXPECT_EQ(GraphKind, 1);
    OpenGraphWindow(nullptr); // the hooks replace the window
    CloseGraphWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Form2, nullptr);
    GraphWindowHooks() = {};
}

// In a figure the plane numbers stand inside the field, clear of the tick
// labels and of each other, also where planes lie close together and the value
// 0 lies below the temperature axis.
TEST(GraphWindow, FigurePlaneNumbersStandClearOfTheTickLabels)
{
    struct {
        const char* name;
        std::vector<TLayerGrid> layers;
        QSize size;
    } const cases[] = {
        {"three layers of a wall", {{0.01, 10}, {0.065, 20}, {0.2, 40}}, {475, 420}},
        {"thin layers side by side", {{0.002, 2}, {0.003, 3}, {0.002, 2}, {0.3, 60}}, {475, 420}},
        {"a small figure", {{0.05, 10}, {0.05, 10}}, {240, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeResults(c.layers, {30, 60}, Linear);
        auto f = OpenKind(1);
        f->TabControl1->setCurrentIndex(0);
        Tsp_XYPlot* plot = f->VisiblePlot();
        plot->resize(c.size);
        QImage image(c.size, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        plot->DrawPlot(&painter, c.size.width(), c.size.height());
        painter.end();
        ASSERT_GT(plot->LeftAxis()->Min(), 0) << "the value 0 lies on the axis";
        const QRect field = plot->FieldRect();
        const std::vector<QRect> numbers = f->PlaneNumberBoxes(plot);
        ASSERT_EQ(numbers.size(), c.layers.size() + 1);
        std::vector<QRect> texts = numbers;
        const QFontMetrics fm(plot->PlotFont());
        for (Tsp_Axis* axis : {plot->BottomAxis(), plot->LeftAxis()})
            for (int i = 0; i < axis->TicksCount(); ++i)
                texts.push_back(axis->TickLabelRect(i, fm));
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            EXPECT_TRUE(field.contains(numbers[i])) << "number " << i + 1 << " leaves the field";
            for (std::size_t j = 0; j < texts.size(); ++j) {
                if (j != i) {
                    EXPECT_FALSE(numbers[i].intersects(texts[j])) << "number " << i + 1 << " overlaps text " << j;
                }
            }
        }
    }
}

// The legend box leaves the curves free: a plane's history that rises steeply
// and then runs along the top of the field to its end keeps its legend off
// that end, also in a figure the size of a screen scaled to 150 %.
TEST(GraphWindow, LegendLeavesTheCurvesFree)
{
    MakeResults({{0.2, 20}}, {30}, Linear, 40);
    for (std::size_t r = 1; r < InterfaceHistory.size(); ++r)
        InterfaceHistory[r][1] = float(20 + 1200 * (1 - std::exp(-double(r) / 3)) + (r == 10 ? 63 : 0));
    AllLinesBlack = false;
    DrawLegend = true;
    auto f = OpenKind(2);
    f->TabControl1->setCurrentIndex(0);
    for (const QSize size : {QSize(475, 420), QSize(712, 630)}) {
        SCOPED_TRACE(size.width());
        Tsp_XYPlot* plot = f->VisiblePlot();
        ASSERT_EQ(plot, f->XYPlot2);
        plot->resize(size);
        if (size.width() > 475) {
            QFont font = plot->font();
            if (font.pixelSize() > 0)
                font.setPixelSize(font.pixelSize() * 3 / 2);
            else
                font.setPointSizeF(font.pointSizeF() * 1.5);
            plot->setFont(font);
        }
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        plot->DrawPlot(&painter, size.width(), size.height());
        painter.end();
        const QRect inside = plot->FieldRect().adjusted(3, 3, -3, -3);
        const auto reddish = [&](QPoint p) {
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const QColor c = image.pixelColor(p + QPoint(dx, dy));
                    if (c.red() > 150 && c.green() < 110 && c.blue() < 110)
                        return true;
                }
            return false;
        };
        int covered = 0, sampled = 0;
        for (const std::vector<QPoint>& curve : TForm2::CurvesInPixels(plot))
            for (std::size_t i = 1; i < curve.size(); ++i)
                for (double t : {0.25, 0.5, 0.75}) {
                    const QPoint p = curve[i - 1] + (curve[i] - curve[i - 1]) * t;
                    if (!inside.contains(p))
                        continue;
                    ++sampled;
                    covered += reddish(p) ? 0 : 1;
                }
        ASSERT_GT(sampled, 30);
        EXPECT_EQ(covered, 0) << "of " << sampled << " points along the curve";
        // The legend is drawn: its text stands in the figure.
        bool dark = false;
        for (int y = inside.top(); y <= inside.bottom() && !dark; ++y)
            for (int x = inside.left(); x <= inside.right() && !dark; ++x)
                dark = qGray(image.pixel(x, y)) < 60;
        EXPECT_TRUE(dark) << "no legend";
    }
}

// After a pan the numbers of the planes out of sight are left out; those in
// sight stand at their planes, not piled up at an edge of the field.
TEST(GraphWindow, PannedPlotNumbersOnlyThePlanesInSight)
{
    MakeResults({{0.1, 10}, {0.1, 10}, {0.1, 10}}, {30, 60}, Linear); // planes at 0, 0.1, 0.2, 0.3 m
    auto f = OpenKind(1);
    f->TabControl1->setCurrentIndex(0);
    Tsp_XYPlot* plot = f->VisiblePlot();
    const QSize size(475, 420);
    plot->resize(size);
    plot->BottomAxis()->ChangeMinMax(0.15, 0.45);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    plot->DrawPlot(&painter, size.width(), size.height());
    painter.end();
    const std::vector<QRect> numbers = f->PlaneNumberBoxes(plot);
    ASSERT_EQ(numbers.size(), 4u);
    EXPECT_TRUE(numbers[0].isEmpty()) << "plane 1 lies left of the field";
    EXPECT_TRUE(numbers[1].isEmpty()) << "plane 2 lies left of the field";
    for (std::size_t v = 2; v < 4; ++v) {
        EXPECT_TRUE(plot->FieldRect().contains(numbers[v])) << "plane " << v + 1;
        EXPECT_EQ(numbers[v].left(), plot->BottomAxis()->V2P(0.1 * double(v)) + 2) << "plane " << v + 1;
    }
}

// A language switch while the window is open: the plot shows the new title and
// axis captions alone, as a plot drawn afresh does, not over the old ones.
TEST(GraphWindow, LanguageSwitchRedrawsTheOpenPlot)
{
    MakeResults({{0.1, 20}, {0.2, 20}}, {30, 60}, Linear);
    auto f = OpenKind(1);
    f->resize(820, 620);
    Tsp_XYPlot* plot = f->VisiblePlot();
    const QImage english = plot->grab().toImage();
    const QString englishCaption = plot->LeftAxis()->Caption();
    LanguageOffset = 10000;
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(f.get(), &change);
    const QImage shown = plot->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage fresh = plot->RenderImage().convertToFormat(QImage::Format_RGB32);
    LanguageOffset = 20000;
    EXPECT_NE(plot->LeftAxis()->Caption(), englishCaption);
    ASSERT_EQ(shown.size(), fresh.size());
    EXPECT_NE(english.convertToFormat(QImage::Format_RGB32), shown) << "the plot still shows the first language";
    const QRect field = plot->FieldRect();
    for (const QRect& band : {QRect(0, 0, shown.width(), field.top()), QRect(0, 0, field.left(), shown.height())})
        EXPECT_EQ(shown.copy(band), fresh.copy(band)) << "band " << band.width() << "x" << band.height();
}

// The tabs and the legends of an open graph follow the language switch too,
// for the temperatures over the place and over the time.
TEST(GraphWindow, LanguageSwitchReachesTheTabsAndTheLegends)
{
    MakeResults({{0.1, 20}, {0.2, 20}}, {30, 60}, Linear);
    for (const int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        auto f = OpenKind(kind);
        const int all = f->TabControl1->count() - 1;
        f->TabControl1->setCurrentIndex(all);
        LanguageOffset = 10000;
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(f.get(), &change);
        const QString allTab = f->TabControl1->tabText(all), firstTab = f->TabControl1->tabText(0);
        std::vector<QString> legends;
        for (Tsp_XYPlot* plot : {f->XYPlot, f->XYPlot2})
            for (int i = 0; i < plot->SeriesCount(); ++i)
                legends.push_back(plot->GetSeriesPtr(i)->Legend());
        LanguageOffset = 20000;
        EXPECT_EQ(allTab, LoadUITextById(10000 + (kind == 1 ? 162 : 164)));
        EXPECT_TRUE(firstTab.startsWith(LoadUITextById(10000 + (kind == 1 ? 160 : 163)))) << firstTab.toStdString();
        const QString line = LoadUITextById(10000 + (kind == 1 ? 161 : 163));
        EXPECT_EQ(std::count_if(legends.begin(), legends.end(), [&](const QString& l) { return l.startsWith(line); }),
                  kind == 1 ? 2 : 3)
            << "a line keeps its legend in the first language";
        if (kind == 1) {
            EXPECT_NE(std::find(legends.begin(), legends.end(), LoadUITextById(10174)), legends.end())
                << "the planes keep their legend in the first language";
        }
    }
}

// The two lamps of the equivalent load show their captions whole in both
// languages, each caption before the next lamp and the buttons.
TEST(GraphWindow, LampCaptionsAreWholeInBothLanguages)
{
    MakeResults({{0.1, 20}}, {30, 60}, Linear);
    EquivalentLoadRequested = true;
    for (const int offset : {20000, 10000}) {
        SCOPED_TRACE(offset == 10000 ? "Dutch" : "English");
        auto f = OpenKind(1);
        f->show();
        LanguageOffset = offset;
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(f.get(), &change);
        QCoreApplication::processEvents();
        ASSERT_TRUE(f->PushBtn2->isVisible());
        for (const QLabel* caption : {f->Label2, f->Label3}) {
            EXPECT_TRUE(caption->isVisible());
            EXPECT_GE(caption->width(), caption->sizeHint().width()) << caption->text().toStdString() << " is cut";
        }
        EXPECT_LT(f->Label2->geometry().right(), f->PushBtn2->x()) << "the caption runs under the second lamp";
        EXPECT_LT(f->Label3->geometry().right(), f->BitBtn1->x()) << "the caption runs under Close";
    }
    LanguageOffset = 20000;
    EquivalentLoadRequested = false;
}

// The read-off fields are named: the place and the temperature beside the
// place field, the time and the temperature beside the time field.
TEST(GraphWindow, ReadOffFieldsCarryTheirCaptions)
{
    MakeResults({{0.1, 20}}, {30, 60}, Linear);
    auto f = OpenKind(1);
    const struct {
        const char* Name;
        const char* English;
    } labels[] = {{"Label6", "Place"}, {"Label7", "Temperature"}, {"Label11", "Time"}, {"Label12", "Temperature"}};
    for (const auto& l : labels) {
        const auto* label = f->findChild<QLabel*>(QString::fromLatin1(l.Name));
        ASSERT_NE(label, nullptr) << l.Name;
        EXPECT_EQ(label->text(), QString::fromLatin1(l.English)) << l.Name;
    }
}

// The corner picture tells that the window is sizeable and keeps to the
// bottom-right corner at every size.
TEST(GraphWindow, CornerPictureFollowsTheSize)
{
    MakeResults({{0.1, 20}}, {30}, Linear);
    auto f = OpenKind(1);
    f->show();
    ASSERT_NE(f->Image5, nullptr);
    EXPECT_EQ(f->Image5->toolTip(), LoadUIText(1005));
    EXPECT_FALSE(f->Image5->pixmap().isNull());
    const int gap = int(std::lround(3 * GetScreenScaleFactor()));
    for (const QSize size : {QSize(900, 640), QSize(1200, 800)}) {
        f->resize(size);
        QCoreApplication::processEvents();
        EXPECT_TRUE(f->Image5->isVisible());
        EXPECT_EQ(f->Image5->geometry().right() + 1 + gap, f->width()) << size.width();
        EXPECT_EQ(f->Image5->geometry().bottom() + 1 + gap, f->height()) << size.width();
    }
}

// A value read off takes room of its own: the caption before it stays whole.
TEST(GraphWindow, ReadOffValueLeavesItsCaptionWhole)
{
    MakeResults({{0.1, 20}}, {30, 60}, [](int, double x) { return -1234.5 + x; });
    const struct {
        int Kind;
        const char* Field;
        const char* Caption;
        const char* Value;
    } rows[] = {{1, "MaskEdit1", "Label7", "Label10"}, {2, "MaskEdit2", "Label12", "Label15"}};
    for (const auto& r : rows) {
        auto f = OpenKind(r.Kind);
        f->show();
        QCoreApplication::processEvents();
        auto* field = f->findChild<QLineEdit*>(QString::fromLatin1(r.Field));
        ASSERT_NE(field, nullptr);
        QTest::keyClicks(field, QStringLiteral("0.05"));
        QCoreApplication::processEvents();
        const auto* caption = f->findChild<QLabel*>(QString::fromLatin1(r.Caption));
        const auto* value = f->findChild<QLabel*>(QString::fromLatin1(r.Value));
        ASSERT_FALSE(value->text().isEmpty()) << r.Value;
        EXPECT_GE(caption->width(), caption->sizeHint().width()) << r.Caption;
        EXPECT_GE(value->width(), value->sizeHint().width()) << r.Value;
    }
}

// Reading off a temperature as the user types a place (kind 1) or a time
// (kind 2): the value between the nodes or history rows that bracket it, the
// point on the curve, and an empty value outside the range.
TEST(GraphWindow, ReadOffsInterpolateBetweenStoredValues)
{
    // 20 + 100 x at the first output time; the planes warm by 1 °C a minute.
    MakeResults({{0.1, 20}}, {30, 60}, Linear);
    auto f = OpenKind(1);
    // The value shown in the program's number format, or nothing (a negative expected value).
    const auto shown = [](double v) { return v < 0 ? QString() : RealToStr(8, 8, 3, v).trimmed(); };
    const struct {
        const char* Typed;
        double Value;
    } places[] = {{"0.0125", 21.25}, {"0.1", 30}, {"0.2", -1}};
    for (const auto& c : places) {
        f->MaskEdit1->clear();
        QTest::keyClicks(f->MaskEdit1, QString::fromLatin1(c.Typed));
        EXPECT_EQ(f->Label10->text().trimmed(), shown(c.Value)) << c.Typed;
    }
    f->MaskEdit1->clear();
    QTest::keyClicks(f->MaskEdit1, QStringLiteral("0.05"));
    ASSERT_EQ(f->sp_XYLine2->Count(), 1);
    EXPECT_NEAR(f->sp_XYLine2->GetY(0), 25.0, 1e-4);
    EXPECT_EQ(f->sp_XYLine2->Legend(), LoadUIText(1137));

    auto g = OpenKind(2);
    const struct {
        const char* Typed;
        double Value;
    } times[] = {{"2.5", 22.5}, {"6", 26}, {"61", -1}};
    for (const auto& c : times) {
        g->MaskEdit2->clear();
        QTest::keyClicks(g->MaskEdit2, QString::fromLatin1(c.Typed));
        EXPECT_EQ(g->Label15->text().trimmed(), shown(c.Value)) << c.Typed;
    }
}

TEST(GraphWindow, RenderedFigureLeavesTheOpenWindowAlone)
{
    MakeResults({{0.2, 20}}, {10, 20}, Linear);
    GraphKind = 2;
    const QImage image = RenderGraphImage(1, 480, 320, 1);
    ASSERT_EQ(image.size(), QSize(480, 320));
    EXPECT_EQ(GraphKind, 2);
    EXPECT_EQ(Form2, nullptr);
    // Something besides the background was drawn.
    int coloured = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            coloured += image.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_GT(coloured, 100);
    ResultsUpToDate = false;
    EXPECT_TRUE(RenderGraphImage(1, 480, 320).isNull());
}

} // namespace
