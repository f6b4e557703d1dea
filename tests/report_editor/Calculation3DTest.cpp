// The calculation command on a three-dimensional job: report, picture, names.

#include "EditorTestSupport.h"
#include "Job3D.h"
#include "MainWindowSupport.h"

#include "app/CalidrexDecla.h"
#include "app/JobFile3D.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/FileCommands.h"
#include "app/gui/MainCommands.h"
#include "report/CalidrexUitvoer.h"
#include "report_editor/CalculationCommands.h"
#include "solver3d/Texts3D.h"
#include "views3d/gui/CalidrexGeometrie3Dim.h"
#include "views3d/gui/CalidrexZichtKnopen.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTabBar>
#include <QTemporaryDir>

namespace {

class Calculation3DTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        RegisterCalculationCommands();
        RegisterFileCommands();
        Start();
        NewJob3D();
        SetGridCoordinates3D(Spaced(0.2, 2), Spaced(0.2, 2), Spaced(0.2, 2));
        // The same grid as one block of two intervals per axis, as the run regenerates it.
        Model3D.AantalBlokkenXRichting = Model3D.AantalBlokkenYRichting = Model3D.AantalBlokkenZRichting = 1;
        Model3D.BlokXCoord = Model3D.BlokYCoord = Model3D.BlokZCoord = {0.2};
        Model3D.NXBlok = Model3D.NYBlok = Model3D.NZBlok = {2};
        SetCategory3D(1, 1.0, 1000, 1000, 20);
        SetGasFace(0, 800, 25);
        SetTimes({5, 10}, 40);
        Mode3D = true;
        JobModified = false;
        ResultsUpToDate = false;
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* f = qobject_cast<TEditForm*>(w))
                f->RichEdit1->document()->setModified(false);
        if (PlotGeometrie3D)
            delete PlotGeometrie3D;
        MainWindowTest::TearDown();
    }
    QTemporaryDir dir;
};

TEST_F(Calculation3DTest, CalculateWritesTheReportAndOpensTheTemperaturePicture)
{
    JobFileName = dir.filePath(QStringLiteral("box.Calidrex3D"));
    ASSERT_TRUE(Write3DJobFile(JobFileName));
    int optionDialogs = 0;
    PlotOptionsHooks3D().Open = [&] { ++optionDialogs; };
    RunMainCommand(QString::fromLatin1(CommandId::Calculate));
    PlotOptionsHooks3D() = {};
    // With the picture comes the plot-options dialog.
    EXPECT_EQ(optionDialogs, 1);

    const QByteArray report = ReadBytes(dir.filePath(QStringLiteral("box.TMU")));
    EXPECT_TRUE(report.contains("End of calculation"));
    ASSERT_TRUE(EditForm);
    EXPECT_TRUE(EditForm->RichEdit1->toPlainText().contains(QStringLiteral("End of calculation")));
    EXPECT_TRUE(ResultsUpToDate);
    EXPECT_TRUE(JobFileName.endsWith(QStringLiteral("box.Calidrex3D")));
    ASSERT_TRUE(PlotGeometrie3D);
    const QTabBar* tabs = PlotGeometrie3D->TabSet1;
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("  0 min"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("   5 min."));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("  10 min."));
    // Heated on one face: the nodes there are warmer than the start at the end.
    ASSERT_EQ(Model3D.TN3D.size(), 3u);
    EXPECT_GT(Model3D.TN3D[2][1], 20.0);
}

// A named, unchanged job calculated again is not asked for a name: the run
// closes and reopens the plot-options dialog, and that changes nothing the job
// file stores.
TEST_F(Calculation3DTest, SecondRunOfAnUnchangedJobAsksForNoName)
{
    JobFileName = dir.filePath(QStringLiteral("box.Calidrex3D"));
    ASSERT_TRUE(Write3DJobFile(JobFileName));
    ScriptedChooser chooser;
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        RunMainCommand(QString::fromLatin1(CommandId::Calculate));
        QApplication::processEvents();
        EXPECT_TRUE(CalidrexZichtBareKnopen) << "the run opens the plot options";
        EXPECT_FALSE(JobModified);
        EXPECT_TRUE(ResultsUpToDate);
    }
    EXPECT_EQ(chooser.requests, 0);
    delete CalidrexZichtBareKnopen;
}

// A job saved as "box.calidrex3d": its first run, and a run after the echo
// (which leaves the job named by its report), write the job back to that file,
// never to a "box.Calidrex3D" beside it.
TEST_F(Calculation3DTest, RunsWriteTheJobOverTheFileItWasReadFrom)
{
    PlotOptionsHooks3D().Open = [] {};
    for (const bool echoFirst : {false, true}) {
        SCOPED_TRACE(echoFirst ? "after the echo" : "first run");
        for (const QString& old : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(old));
        const QString job = dir.filePath(QStringLiteral("box.calidrex3d"));
        ASSERT_TRUE(Write3DJobFile(job));
        JobFileName = job;
        JobModified = false;
        ResultsUpToDate = false;
        if (echoFirst)
            RunMainCommand(QString::fromLatin1(CommandId::EchoInput));
        // The run writes the job anew.
        ASSERT_TRUE(QFile::remove(job));
        RunMainCommand(QString::fromLatin1(CommandId::Calculate));
        QApplication::processEvents();
        EXPECT_TRUE(ResultsUpToDate);
        EXPECT_EQ(JobFileName, job);
        QStringList files = QDir(dir.path()).entryList(QDir::Files);
        files.sort();
        EXPECT_EQ(files, (QStringList{QStringLiteral("box.TMU"), QStringLiteral("box.calidrex3d")}));
        if (echoFirst) {
            // The grid picture after the echo names the job, not its report.
            RunMainCommand(QString::fromLatin1(CommandId::EchoInput));
            RunMainCommand(QString::fromLatin1(CommandId::GridPicture));
            EXPECT_EQ(JobFileName, job);
        }
        QList<QPointer<TEditForm>> editors;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* f = qobject_cast<TEditForm*>(w))
                editors << f;
        qDeleteAll(editors);
    }
    PlotOptionsHooks3D() = {};
}

// Something takes the report's name while the job is calculated: the run ends
// as a 1D run does, with the message, no half report shown, results not marked
// up to date.
TEST_F(Calculation3DTest, ReportThatCannotBeWrittenIsNotShown)
{
    JobFileName = dir.filePath(QStringLiteral("box.Calidrex3D"));
    ASSERT_TRUE(Write3DJobFile(JobFileName));
    class TakeReportName : public FakeProgress {
    public:
        void ProcessMessages() override
        {
            // The report grows beside the old one until it is whole.
            if (polls++ == 0 && QFile::remove(PartialReportFileName())) {
                taken = PartialReportFileName();
                QDir().mkdir(taken);
            }
        }

        QString taken;
    } progress;
    PlotOptionsHooks3D().Open = [] {};
    RunMainCommand(QString::fromLatin1(CommandId::Calculate));
    PlotOptionsHooks3D() = {};
    EXPECT_GT(progress.polls, 0);
    EXPECT_TRUE(messages->Has(1302));
    EXPECT_EQ(EditForm, nullptr);
    EXPECT_FALSE(ResultsUpToDate);
    EXPECT_TRUE(JobFileName.endsWith(QStringLiteral("box.Calidrex3D")));
    EXPECT_FALSE(progress.taken.isEmpty());
    QDir().rmdir(progress.taken);
}

// A run that the calculation stops (here a step too large for the explicit
// method) tells why once, closes the report with the line that says it was
// stopped and opens no picture; the job keeps its name.
TEST_F(Calculation3DTest, StoppedRunClosesItsReportAndSaysWhyOnce)
{
    SetCategory3D(1, 100, 1000, 1000, 20); // 100 times the diffusivity: c = 18 at 5 min steps
    SetTimes({5, 10}, 2);
    JobFileName = dir.filePath(QStringLiteral("box.Calidrex3D"));
    ASSERT_TRUE(Write3DJobFile(JobFileName));
    RunMainCommand(QString::fromLatin1(CommandId::Calculate));
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_TRUE(messages->messages[0].text.startsWith(
        LoadUIText(Text3D::ExplicitStepTooLarge).section(QLatin1Char('%'), 0, 0)))
        << messages->messages[0].text.toStdString();
    EXPECT_TRUE(ReadBytes(dir.filePath(QStringLiteral("box.TMU"))).contains("The calculation was stopped"));
    EXPECT_EQ(PlotGeometrie3D, nullptr);
    EXPECT_FALSE(ResultsUpToDate);
    EXPECT_TRUE(JobFileName.endsWith(QStringLiteral("box.Calidrex3D")));
}

// An untitled job is named first; cancelling the name writes no report.
TEST_F(Calculation3DTest, UntitledJobAsksForANameAndCancelEndsTheCommand)
{
    for (const QString& name : {QString(), QStringLiteral("Naamloos")}) {
        SCOPED_TRACE(name.toStdString());
        ScriptedChooser chooser;
        JobFileName = name;
        RunMainCommand(QString::fromLatin1(CommandId::Calculate));
        EXPECT_EQ(chooser.requests, 1);
        EXPECT_EQ(EditForm, nullptr);
        EXPECT_EQ(PlotGeometrie3D, nullptr);
        EXPECT_FALSE(QFile::exists(QStringLiteral("Naamloos.TMU")));
        EXPECT_FALSE(QFile::exists(QStringLiteral(".TMU")));
        EXPECT_FALSE(ResultsUpToDate);
    }
}

// A changed job whose save is cancelled is calculated and reported under its
// name; its file is not written and it stays marked as changed.
TEST_F(Calculation3DTest, CancelledSaveOfAChangedJobCalculatesUnderItsName)
{
    JobFileName = dir.filePath(QStringLiteral("box.Calidrex3D"));
    ASSERT_TRUE(Write3DJobFile(JobFileName));
    const QByteArray saved = ReadBytes(JobFileName);
    SetTimes({5, 15}, 40); // a change not saved
    JobModified = true;
    ScriptedChooser chooser; // cancels
    RunMainCommand(QString::fromLatin1(CommandId::Calculate));
    EXPECT_EQ(chooser.requests, 1);
    EXPECT_TRUE(ReadBytes(dir.filePath(QStringLiteral("box.TMU"))).contains("End of calculation"));
    EXPECT_EQ(ReadBytes(dir.filePath(QStringLiteral("box.Calidrex3D"))), saved);
    EXPECT_TRUE(JobModified);
    EXPECT_TRUE(ResultsUpToDate);
}

// The name chosen is the one the report is written under.
TEST_F(Calculation3DTest, UntitledJobReportGoesUnderTheChosenName)
{
    ScriptedChooser chooser;
    chooser.answers.push_back(dir.filePath(QStringLiteral("named.Calidrex3D")));
    JobFileName = QStringLiteral("Naamloos");
    RunMainCommand(QString::fromLatin1(CommandId::Calculate));
    const QByteArray report = ReadBytes(dir.filePath(QStringLiteral("named.TMU")));
    EXPECT_TRUE(report.contains("End of calculation"));
    EXPECT_FALSE(QFile::exists(QStringLiteral("Naamloos.TMU")));
}

TEST_F(Calculation3DTest, GridPictureOpensTheWindowInGridMode)
{
    JobFileName = dir.filePath(QStringLiteral("box.Calidrex3D"));
    RunMainCommand(QString::fromLatin1(CommandId::GridPicture));
    ASSERT_TRUE(PlotGeometrie3D);
    EXPECT_FALSE(PlotGeometrie3D->TabSet1->isVisibleTo(PlotGeometrie3D));
    EXPECT_FALSE(PlotTemperatures3D);
}

} // namespace
