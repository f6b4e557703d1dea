// A job whose file name has its extension in lower case, on the user's roads:
// every command that comes back to the job file writes the file the job was
// read from, never one beside it. The example takes the place of a changed job
// only with the user's word.
#include "RoadSupport.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "app/gui/CalidrexAbout.h"
#include "app/gui/CalidrexBeschrijving.h"
#include "report_editor/CalidrexEditor.h"
#include "views3d/gui/CalidrexGeometrie3Dim.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

class JobNameRoad : public RoadTest {
protected:
    // The files of the job folder, without the graph window's size files.
    QStringList JobFolder() const
    {
        QStringList files = QDir(dir.path()).entryList(QDir::Files);
        files.removeIf([](const QString& f) { return f.endsWith(QStringLiteral(".ini")); });
        files.sort();
        return files;
    }

    void Open(const QString& path, int filter)
    {
        files.choices = {path};
        files.filters = {filter};
        Trigger(QStringLiteral("OpenItem"));
        Pump(200);
        ASSERT_EQ(JobFileName, path);
    }

    // The command runs to its end before the menu gives control back.
    void Calculate()
    {
        Trigger(QStringLiteral("Berekening1"));
        ASSERT_TRUE(WaitFor([] { return EditForm != nullptr && ResultsUpToDate; }, 180000));
        Pump(300);
    }

    // The file menu open, with the recent files, on the screen.
    void ShootFileMenu(const QString& name)
    {
        form->FileMenu->popup(form->mapToGlobal(QPoint(10, 30)));
        Pump(300);
        SaveShot(Screen(), name);
        form->FileMenu->hide();
        Pump(100);
    }

    // A change of the job as the user makes it: a new problem description, OK.
    void ChangeTheJob(const QString& description)
    {
        Trigger(QStringLiteral("Beschrijvingprobleem1"));
        ASSERT_TRUE(WaitFor([] { return Form3 != nullptr && Form3->isVisible(); }));
        Form3->Memo1->setFocus();
        Form3->Memo1->selectAll();
        for (QChar c : description) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(Form3->Memo1, &press);
        }
        Form3->OKButton->click();
        Pump(200);
        ASSERT_TRUE(JobModified);
    }

    QTemporaryDir dir;
};

} // namespace

// "wall.calidrex": the graph button on the freshly opened job, Calculate,
// Output > Numerical, Calculate again, Save. The job file stays the one opened,
// the recent-files list and the caption name it, and no "wall.Calidrex" appears.
TEST_F(JobNameRoad, OneDimensionalJobKeepsItsFileThroughCalculationNumericalOutputAndSave)
{
    const QString job = dir.filePath(QStringLiteral("wall.calidrex"));
    ASSERT_TRUE(CopyExampleJob(job));
    WriteDimensionSetting(false);
    StartProgram();
    ASSERT_FALSE(Mode3D);
    Open(job, 1);

    form->SpeedButton8->click();
    ASSERT_TRUE(WaitFor([] { return Find<QWidget>(QStringLiteral("Form2")) != nullptr && ResultsUpToDate; }, 120000));
    Pump(300);
    SaveShot(Screen(), QStringLiteral("job-name-graph"));
    EXPECT_EQ(messages->Count(), 0) << (messages->Count() ? messages->messages[0].text.toStdString() : "");

    Calculate();
    Trigger(QStringLiteral("Numeriek1"));
    Pump(300);
    ASSERT_TRUE(EditForm);
    EXPECT_EQ(EditForm->Filename, dir.filePath(QStringLiteral("wall.TMU")));
    Calculate();
    SaveShot(Screen(), QStringLiteral("job-name-calculated-again"));

    // Save writes the job anew, where it was read from.
    ASSERT_TRUE(QFile::remove(job));
    form->SaveBtn->click();
    Pump(200);
    EXPECT_TRUE(QFile::exists(job));
    EXPECT_EQ(JobFolder(), (QStringList{QStringLiteral("wall.TMU"), QStringLiteral("wall.calidrex")}));
    EXPECT_EQ(form->RecentFiles.value(0), job);
    EXPECT_FALSE(form->RecentFiles.contains(dir.filePath(QStringLiteral("wall.Calidrex"))));
    EXPECT_TRUE(form->windowTitle().endsWith(job)) << form->windowTitle().toStdString();
    EXPECT_EQ(messages->Count(), 0) << (messages->Count() ? messages->messages[0].text.toStdString() : "");
    ShootFileMenu(QStringLiteral("job-name-recent-files"));
}

// "col.calidrex3d": the first calculation writes the job over that file. Then,
// with the job changed, Help > About > Example asks the question of Open: No
// keeps the job and the box, Yes loads the example.
TEST_F(JobNameRoad, ThreeDimensionalJobKeepsItsFileAndTheExampleAsksBeforeItDropsAChange)
{
    ASSERT_TRUE(Features3DEnabled);
    const QString job = dir.filePath(QStringLiteral("col.calidrex3d"));
    ASSERT_TRUE(QFile::copy(TestDataFolder() + QStringLiteral("/report/column.Calidrex3D"), job));
    ASSERT_TRUE(QFile::setPermissions(job, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    WriteDimensionSetting(true);
    WriteExampleDirectory(QStringLiteral(CALIDREX_EXAMPLE_JOB));
    StartProgram();
    ASSERT_TRUE(Mode3D);
    Open(job, 2);

    ASSERT_TRUE(QFile::remove(job));
    Calculate();
    ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D && PlotGeometrie3D->Opened(); }, 60000));
    Pump(300);
    SaveShot(Screen(), QStringLiteral("job-name-3d-calculated"));
    EXPECT_TRUE(QFile::exists(job));
    EXPECT_EQ(JobFolder(), (QStringList{QStringLiteral("col.TMU"), QStringLiteral("col.calidrex3d")}));
    EXPECT_EQ(JobFileName, job);

    ChangeTheJob(QStringLiteral("my column"));
    messages->Clear();
    Trigger(QStringLiteral("About1"));
    ASSERT_TRUE(WaitFor([] { return AboutBox != nullptr && AboutBox->isVisible(); }));
    Pump(300);
    messages->Answer(mrNo);
    AboutBox->SpeedButton1->click();
    Pump(300);
    SaveShot(Screen(), QStringLiteral("job-name-example-kept"));
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, LoadUIText(1410));
    EXPECT_EQ(messages->messages[0].defaultButton, unsigned(mbNo));
    EXPECT_EQ(JobFileName, job);
    EXPECT_TRUE(Mode3D);
    EXPECT_TRUE(JobModified);
    EXPECT_EQ(ProblemText.join(QLatin1Char('\n')), QStringLiteral("my column"));
    ASSERT_TRUE(AboutBox) << "No leaves the box open";

    messages->Clear();
    messages->Answer(mrYes);
    AboutBox->SpeedButton1->click();
    Pump(300);
    EXPECT_TRUE(messages->Has(1410));
    EXPECT_TRUE(JobFileName.endsWith(ExampleJobFileName));
    EXPECT_FALSE(Mode3D);
    EXPECT_FALSE(JobModified);
    EXPECT_EQ(AboutBox, nullptr);
}
