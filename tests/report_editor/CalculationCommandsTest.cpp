#include "EditorTestSupport.h"
#include "HangWatch.h"
#include "MainWindowSupport.h"

#include "TestEnvironment.h"
#include "app/CalculationProgress.h"
#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/JobFile1D.h"
#include "app/JobFileName.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/DialogCommands.h"
#include "app/gui/FileCommands.h"
#include "app/gui/CalidrexStuurgrootheden.h"
#include "app/gui/GraphWindowHooks.h"
#include "app/gui/MainCommands.h"
#include "report_editor/CalculationCommands.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenu>
#include <QToolButton>
#include <QPointer>
#include <QTextBlock>
#include <QThread>

#include <string>
#include <vector>

namespace {

// A progress window that asks to stop at the first chance.
class StoppingProgress : public ICalculationProgress {
public:
    void Open() override {}
    void SetGauge(int) override {}
    void BepalenRestDuur(double, double) override {}
    void NogEvenGeduld() override {}
    void ProcessMessages() override { StopRequested = true; }
    void Close() override {}
};

class CalculationCommandsTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        RegisterCalculationCommands();
        RegisterFileCommands();
        previousHooks = GraphWindowHooks();
        GraphWindowHooks().Open = [this](QWidget*) { graphKinds.push_back(GraphKind); };
        Start();
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* f = qobject_cast<TEditForm*>(w))
                f->RichEdit1->document()->setModified(false);
        GraphWindowHooks() = previousHooks;
        MainWindowTest::TearDown();
    }

    // A copy of a job file in the private folder, read as the current job.
    QString UseJob(const QString& source, const QString& name)
    {
        const QString path = dir.filePath(name);
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(source, path));
        EXPECT_TRUE(Read1DJobFile(path));
        JobFileName = path;
        JobModified = false;
        ResultsUpToDate = false;
        return path;
    }
    QString SmallJob() { return UseJob(TestDataFolder() + QStringLiteral("/solver1d/convection_slab_explicit.Calidrex"), QStringLiteral("slab.Calidrex")); }

    QTemporaryDir dir;
    std::vector<int> graphKinds;
    TGraphWindowHooks previousHooks;
};

QString DocumentText(const TEditForm* f)
{
    return f->RichEdit1->toPlainText();
}

} // namespace

TEST_F(CalculationCommandsTest, CalculateTheExample)
{
    const QString job = UseJob(QStringLiteral(CALIDREX_EXAMPLE_JOB), QStringLiteral("Example.Calidrex"));
    ASSERT_TRUE(RunMainCommand(QStringLiteral("Berekening1Click")));

    const QString report = dir.filePath(QStringLiteral("Example.TMU"));
    const QByteArray bytes = ReadBytes(report);
    EXPECT_TRUE(bytes.trimmed().endsWith('}'));
    ASSERT_TRUE(EditForm);
    EXPECT_EQ(EditForm->windowTitle(), QStringLiteral("Editor:  Example.TMU"));
    const QTextDocument* doc = EditForm->RichEdit1->document();
    EXPECT_GT(doc->blockCount(), 1000);
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        ASSERT_NEAR(b.blockFormat().leftMargin() + b.blockFormat().textIndent(), 40.0 / 3, 1e-9) << b.blockNumber();
    EXPECT_FALSE(doc->find(QStringLiteral("End of calculation")).isNull());
    EXPECT_FALSE(doc->isModified());
    EXPECT_EQ(graphKinds, std::vector<int>{1});
    EXPECT_TRUE(ResultsUpToDate);
    EXPECT_FALSE(JobModified);
    EXPECT_TRUE(JobFileName.endsWith(QStringLiteral(".TMU")));
    form->resize(1100, 760);
    ProcessEvents();
    QDir().mkpath(QStringLiteral(CALIDREX_GALLERY_DIR));
    EXPECT_TRUE(form->grab().save(QStringLiteral(CALIDREX_GALLERY_DIR "/calculated-example.png")));

    // A following Save writes the job under the ".Calidrex" name of the same path.
    ASSERT_TRUE(QFile::remove(job));
    SaveItemClick();
    EXPECT_TRUE(QFile::exists(job));
}

// A job opened as "slab.calidrex" is written back over that file before the run,
// not beside it as "slab.Calidrex".
TEST_F(CalculationCommandsTest, CalculationSavesTheJobOverTheFileItCameFrom)
{
    const QString job = UseJob(TestDataFolder() + QStringLiteral("/solver1d/convection_slab_explicit.Calidrex"),
                               QStringLiteral("slab.calidrex"));
    ASSERT_TRUE(QFile::remove(job));
    ASSERT_TRUE(RunMainCommand(QStringLiteral("Berekening1Click")));
    EXPECT_TRUE(QFile::exists(job));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("slab.Calidrex"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("slab.TMU"))));
}

// A job read from "slab.calidrex", or from "slab 0.3" (a name without the job
// extension): every road that comes back to the job file (the graph command,
// the calculation, the numerical output, the echo, Save) takes that file,
// never a "slab.Calidrex" or "slab 0.Calidrex" beside it; its report keeps the
// job's name ("slab.TMU", "slab 0.3.TMU"), and the recent-files list names
// the job.
TEST_F(CalculationCommandsTest, EveryRoadKeepsTheNameTheJobWasReadFrom)
{
    const std::vector<std::vector<const char*>> roads = {
        {"GrafischeWeergaveRekenresultatenClick", "SaveItemClick"},
        {"Berekening1Click", "Numeriek1Click", "Berekening1Click", "SaveItemClick"},
        {"Echoinvoergegevens1Click", "GrafischeWeergaveRekenresultatenClick", "SaveItemClick"},
        {"Berekening1Click", "Echoinvoergegevens1Click", "Berekening1Click", "SaveItemClick"},
    };
    const std::pair<const char*, const char*> names[] = {{"slab.calidrex", "slab.TMU"},
                                                         {"slab 0.3", "slab 0.3.TMU"}};
    for (const auto& [name, reportName] : names)
        for (const auto& road : roads) {
            std::string trace = std::string(name) + ": ";
            for (const char* command : road)
                trace += std::string(command) + " ";
            SCOPED_TRACE(trace);
            for (const QString& old : QDir(dir.path()).entryList(QDir::Files))
                QFile::remove(dir.filePath(old));
            const QString job = UseJob(TestDataFolder() + QStringLiteral("/solver1d/convection_slab_explicit.Calidrex"),
                                       QString::fromLatin1(name));
            form->RecentFiles = QStringList(10);
            graphKinds.clear();
            messages->Clear();
            for (const char* command : road) {
                // The save writes the job anew.
                if (QByteArray(command) == CommandId::Save) {
                    ASSERT_TRUE(QFile::remove(job));
                }
                RunMainCommand(QString::fromLatin1(command));
                ProcessEvents();
                if (EditForm) {
                    EXPECT_EQ(EditForm->Filename, dir.filePath(QString::fromLatin1(reportName)));
                }
            }
            EXPECT_EQ(messages->Count(), 0) << (messages->Count() ? qPrintable(messages->messages[0].text) : "");
            EXPECT_FALSE(graphKinds.empty());
            // Beside the job at most its report.
            QStringList files = QDir(dir.path()).entryList(QDir::Files);
            files.removeAll(QString::fromLatin1(reportName));
            EXPECT_EQ(files, QStringList{QString::fromLatin1(name)});
            EXPECT_EQ(form->RecentFiles, QStringList(10)) << "only Open adds a name";
            EXPECT_TRUE(form->windowTitle().endsWith(job)) << qPrintable(form->windowTitle());
            QList<QPointer<TEditForm>> editors;
            for (QWidget* w : QApplication::allWidgets())
                if (auto* f = qobject_cast<TEditForm*>(w))
                    editors << f;
            qDeleteAll(editors);
        }
}

// The numerical output of a job chosen in the open dialog (the job in memory is
// untitled or changed): a changed job goes only after the question of Open; a
// chosen job without a report is calculated, so the editor shows its report; a
// chosen file that does not read leaves the job and its name as they were.
TEST_F(CalculationCommandsTest, NumericalOutputOfAChosenJob)
{
    struct Case {
        const char* what;
        bool changed;
        int answer; // to the question before a changed job goes
        bool readable;
        bool shown; // the chosen job's report is shown
    };
    const Case cases[] = {
        {"untitled", false, 0, true, true},
        {"changed, kept", true, mrNo, true, false},
        {"changed, given up", true, mrYes, true, true},
        {"changed, given up, not a job", true, mrYes, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& old : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(old));
        const QString chosen = dir.filePath(QStringLiteral("chosen.calidrex"));
        if (c.readable)
            ASSERT_TRUE(QFile::copy(TestDataFolder() + QStringLiteral("/solver1d/convection_slab_explicit.Calidrex"), chosen));
        else
            WriteBytes(chosen, "not a job\r\n");
        if (c.changed) {
            SmallJob();
            JobModified = true;
        } else {
            InitializeJobData();
            JobFileName = UntitledJobName;
            JobModified = false;
        }
        const QString before = JobFileName;
        ScriptedChooser chooser;
        chooser.answers.push_back(chosen);
        messages->Clear();
        if (c.changed)
            messages->Answer(c.answer);
        RunMainCommand(QStringLiteral("Numeriek1Click"));
        ProcessEvents();
        if (c.changed) {
            ASSERT_GE(messages->Count(), 1);
            EXPECT_EQ(messages->messages[0].text, LoadUIText(1410));
            EXPECT_EQ(messages->messages[0].defaultButton, unsigned(mbNo));
        }
        EXPECT_EQ(chooser.requests, !c.changed || c.answer == mrYes ? 1 : 0);
        if (!c.shown) {
            EXPECT_EQ(EditForm, nullptr);
            EXPECT_EQ(JobFileName, before);
            EXPECT_EQ(JobModified, c.changed);
            continue;
        }
        ASSERT_TRUE(EditForm);
        EXPECT_TRUE(DocumentText(EditForm).contains(QStringLiteral("End of calculation")));
        EXPECT_TRUE(ReadBytes(dir.filePath(QStringLiteral("chosen.TMU"))).contains("End of calculation"));
        EXPECT_EQ(JobFileName, chosen);
        EXPECT_FALSE(JobModified);
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("chosen.Calidrex"))));
        delete EditForm;
    }
}

// A refused job leaves the earlier report as it was. A stopped run: the report
// holds the echo, the heading and the closing lines of a stopped calculation.
// Neither opens an editor or a graph.
TEST_F(CalculationCommandsTest, StoppedAndRefusedRuns)
{
    const QString reportPath = dir.filePath(QStringLiteral("slab.TMU"));
    for (bool refuse : {true, false}) {
        SCOPED_TRACE(refuse ? "refused" : "stopped");
        graphKinds.clear();
        SmallJob();
        StoppingProgress stopping;
        ICalculationProgress* previous = nullptr;
        const QByteArray earlier = "{\\rtf1 an earlier report\\par}";
        if (refuse) {
            QFile f(reportPath);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(earlier);
            f.close();
            LayerThickness[1] = 0;
        } else {
            previous = SetCalculationProgress(&stopping);
        }
        messages->Clear();
        RunMainCommand(QStringLiteral("Berekening1Click"));
        if (!refuse)
            SetCalculationProgress(previous);
        const QByteArray report = ReadBytes(reportPath);
        EXPECT_EQ(EditForm, nullptr);
        EXPECT_TRUE(graphKinds.empty());
        EXPECT_FALSE(ResultsUpToDate);
        if (refuse) {
            EXPECT_EQ(report, earlier);
            ASSERT_EQ(messages->Count(), 1);
            EXPECT_TRUE(messages->messages[0].text.contains(LoadUIText(310)));
            continue;
        }
        EXPECT_TRUE(report.contains("I N P U T"));
        EXPECT_TRUE(report.contains(LoadUIText(1300).trimmed().toLatin1()));
        EXPECT_FALSE(report.contains("End of calculation"));
        EXPECT_TRUE(report.trimmed().endsWith('}'));
        EXPECT_EQ(EditForm, nullptr);
        EXPECT_TRUE(graphKinds.empty());
        EXPECT_FALSE(ResultsUpToDate);
    }
}

// Edits in the editor of the report, then Calculate and Yes to the close
// question: the old text is saved before the new report is written, and the new
// editor shows the new results.
TEST_F(CalculationCommandsTest, EditedReportIsClosedBeforeTheRewrite)
{
    SmallJob();
    RunMainCommand(QStringLiteral("Berekening1Click"));
    QPointer<TEditForm> first = EditForm;
    ASSERT_TRUE(first);
    first->RichEdit1->moveCursor(QTextCursor::Start);
    first->RichEdit1->insertPlainText(QStringLiteral("OLD EDIT"));
    messages->Answer(mrYes);
    JobFileName = ChangeFileExt(JobFileName, QStringLiteral(".Calidrex"));
    RunMainCommand(QStringLiteral("Berekening1Click"));
    ProcessEvents();
    EXPECT_TRUE(first.isNull());
    ASSERT_TRUE(EditForm);
    EXPECT_FALSE(DocumentText(EditForm).contains(QStringLiteral("OLD EDIT")));
    EXPECT_FALSE(ReadBytes(dir.filePath(QStringLiteral("slab.TMU"))).contains("OLD EDIT"));
    EXPECT_TRUE(DocumentText(EditForm).contains(QStringLiteral("End of calculation")));
}

// Cancelling Save As of an untitled job ends the command: nothing is written.
TEST_F(CalculationCommandsTest, UntitledJobWithoutNameIsNotCalculated)
{
    ScriptedChooser chooser;
    InitializeJobData();
    JobFileName = QStringLiteral("Naamloos");
    RunMainCommand(QStringLiteral("Berekening1Click"));
    EXPECT_EQ(chooser.requests, 1);
    EXPECT_EQ(EditForm, nullptr);
    EXPECT_FALSE(QFile::exists(QStringLiteral("Naamloos.TMU")));
    EXPECT_FALSE(ResultsUpToDate);
}

// A changed job with an edited report open: Calculate, then Cancel in the save
// dialog. The calculation goes on under the job's name: first the edited
// report's own question (Cancel there ends the command with everything as it
// was), then the report is rewritten and the graph drawn, without a second save
// question. The job file is not written and the job stays marked as changed.
TEST_F(CalculationCommandsTest, CancelledSaveBeforeCalculationCalculatesUnderTheJobsName)
{
    SmallJob();
    RunMainCommand(QStringLiteral("Berekening1Click"));
    QPointer<TEditForm> editor = EditForm;
    ASSERT_TRUE(editor);
    editor->RichEdit1->moveCursor(QTextCursor::Start);
    editor->RichEdit1->insertPlainText(QStringLiteral("MY EDIT"));
    const QString report = dir.filePath(QStringLiteral("slab.TMU"));
    const QByteArray before = ReadBytes(report);
    JobFileName = ChangeFileExt(JobFileName, QStringLiteral(".Calidrex"));
    const QString job = JobFileName;
    const QByteArray jobBefore = ReadBytes(job);
    JobModified = true;
    ResultsUpToDate = false;
    graphKinds.clear();
    messages->Clear();

    ScriptedChooser chooser; // cancels
    messages->Answer(mrCancel); // to the edited report's question
    RunMainCommand(QStringLiteral("Berekening1Click"));
    ProcessEvents();
    EXPECT_EQ(chooser.requests, 1);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_TRUE(messages->Has(432));
    ASSERT_TRUE(editor) << "the edited report stays open";
    EXPECT_TRUE(editor->RichEdit1->document()->isModified());
    EXPECT_TRUE(DocumentText(editor).contains(QStringLiteral("MY EDIT")));
    EXPECT_EQ(ReadBytes(report), before);
    EXPECT_TRUE(graphKinds.empty());
    EXPECT_TRUE(JobModified);
    EXPECT_FALSE(ResultsUpToDate);

    messages->Clear();
    messages->Answer(mrNo); // the edits go
    RunMainCommand(QStringLiteral("Berekening1Click"));
    ProcessEvents();
    EXPECT_EQ(chooser.requests, 2);
    EXPECT_EQ(messages->Count(), 1) << "no second save question";
    EXPECT_TRUE(editor.isNull());
    ASSERT_TRUE(EditForm);
    EXPECT_TRUE(DocumentText(EditForm).contains(QStringLiteral("End of calculation")));
    EXPECT_FALSE(ReadBytes(report).contains("MY EDIT"));
    EXPECT_EQ(graphKinds, std::vector<int>{1});
    EXPECT_EQ(ReadBytes(job), jobBefore);
    EXPECT_TRUE(JobModified);
    EXPECT_TRUE(ResultsUpToDate);
}

// The language switch reaches the open report editor, and a window opened
// while the editor is active comes in front of it.
TEST_F(CalculationCommandsTest, OpenEditorFollowsTheLanguageAndNewWindowsComeInFront)
{
    RegisterDialogCommands();
    form->resize(1200, 800);
    form->show();
    form->activateWindow();
    ProcessEvents(50);
    SmallJob();
    RunMainCommand(QStringLiteral("Berekening1Click"));
    ProcessEvents();
    QPointer<TEditForm> editor = EditForm;
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->Bestanden1->title(), LoadUITextById(20567));
    messages->Clear();
    form->UitvoerNEDERLANDS1->trigger();
    ProcessEvents();
    const std::pair<QMenu*, int> menus[] = {
        {editor->Bestanden1, 567}, {editor->Printer1, 574}, {editor->Edit1, 1539}, {editor->Karakters1, 591}};
    for (const auto& [menu, text] : menus)
        EXPECT_EQ(menu->title(), LoadUITextById(10000 + text)) << menu->objectName().toStdString();
    EXPECT_EQ(editor->BitBtn1->text(), LoadUITextById(10329));
    EXPECT_EQ(editor->Label1->text(), LoadUITextById(11039)) << "the figure size";
    EXPECT_EQ(editor->SpeedButton6->toolTip(), LoadUITextById(11040));
    form->UitvoerNEDERLANDS1->trigger();
    ProcessEvents();
    EXPECT_EQ(editor->Bestanden1->title(), LoadUITextById(20567));

    auto* editorFrame = qobject_cast<QMdiSubWindow*>(editor->parentWidget());
    ASSERT_NE(editorFrame, nullptr);
    form->Workspace->setActiveSubWindow(editorFrame);
    ProcessEvents();
    form->Stuurgrootheden1->trigger();
    ProcessEvents(50);
    ASSERT_NE(Stuurgrootheden, nullptr);
    auto* frame = qobject_cast<QMdiSubWindow*>(Stuurgrootheden->parentWidget());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(form->Workspace->activeSubWindow(), frame);
    EXPECT_EQ(form->Workspace->subWindowList(QMdiArea::StackingOrder).last(), frame);
    // The main window comes back to the front (a message box closed): the new window stays in front.
    QEvent activate(QEvent::WindowActivate);
    for (QWidget* w : form->findChildren<QWidget*>())
        QCoreApplication::sendEvent(w, &activate);
    ProcessEvents();
    EXPECT_EQ(form->Workspace->activeSubWindow(), frame);
    EXPECT_EQ(form->Workspace->subWindowList(QMdiArea::StackingOrder).last(), frame);
    for (const char* name : {"Beschrijvingprobleem1Click", "Stuurgrootheden1Click", "Begrenzingen1Click",
                             "EenofDriedimensionaal1Click", "AanpassenFormaatSchermenDialog", "Wissenlijst1Click",
                             "Uitvoerwetenschappelijkformaat1Click", "Achtergrondwerkblad1Click"})
        RegisterMainCommand(QString::fromLatin1(name), nullptr);
}

TEST_F(CalculationCommandsTest, NumericalOutput)
{
    // With the report: opened as it is, nothing calculated.
    SmallJob();
    WriteBytes(dir.filePath(QStringLiteral("slab.TMU")), "{\\rtf1 earlier report}");
    RunMainCommand(QStringLiteral("Numeriek1Click"));
    ASSERT_TRUE(EditForm);
    EXPECT_EQ(DocumentText(EditForm), QStringLiteral("earlier report"));
    EXPECT_TRUE(JobFileName.endsWith(QStringLiteral("slab.Calidrex")));
    delete EditForm;

    // Without it: the job is read and calculated.
    QFile::remove(dir.filePath(QStringLiteral("slab.TMU")));
    RunMainCommand(QStringLiteral("Numeriek1Click"));
    ASSERT_TRUE(EditForm);
    EXPECT_TRUE(DocumentText(EditForm).contains(QStringLiteral("End of calculation")));
    EXPECT_TRUE(ReadBytes(dir.filePath(QStringLiteral("slab.TMU"))).contains("End of calculation"));
    delete EditForm;

    // Without a job: text 723.
    JobFileName.clear();
    messages->Clear();
    RunMainCommand(QStringLiteral("Numeriek1Click"));
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, LoadUIText(723));
    EXPECT_EQ(EditForm, nullptr);
}

// A report older than the job file is not the job's: calculated with one
// number of time steps, then changed, saved and calculated by the graph
// command (which writes no report), the numerical output calculates again and
// shows the report of the job as it is; a report that is the job's is shown
// without a run.
TEST_F(CalculationCommandsTest, NumericalOutputNeverShowsTheReportOfAnEarlierJob)
{
    const QString job = SmallJob();
    const QString report = dir.filePath(QStringLiteral("slab.TMU"));
    const int steps = TimeStepCount;
    const auto stepsLine = [](int n) { return LoadUIText(134) + QString::number(n); };
    ASSERT_TRUE(RunMainCommand(QStringLiteral("Berekening1Click")));
    ASSERT_TRUE(DocumentText(EditForm).contains(stepsLine(steps)));
    delete EditForm;

    // The user's time between the run and the change.
    QThread::msleep(50);
    TimeStepCount = steps + 500;
    JobModified = true;
    ResultsUpToDate = false;
    {
        ScriptedChooser chooser;
        chooser.answers.push_back(job);
        RunMainCommand(QStringLiteral("GrafischeWeergaveRekenresultatenClick"));
        ProcessEvents();
        ASSERT_EQ(chooser.requests, 1);
    }
    ASSERT_FALSE(JobModified);
    ASSERT_TRUE(ResultsUpToDate);
    ASSERT_TRUE(ReadBytes(report).contains(stepsLine(steps).toLatin1())) << "the graph command wrote a report";

    messages->Clear();
    RunMainCommand(QStringLiteral("Numeriek1Click"));
    ProcessEvents();
    ASSERT_TRUE(EditForm);
    EXPECT_TRUE(DocumentText(EditForm).contains(stepsLine(steps + 500))) << "the report of the earlier job is shown";
    EXPECT_FALSE(DocumentText(EditForm).contains(stepsLine(steps)));
    EXPECT_TRUE(ReadBytes(report).contains(stepsLine(steps + 500).toLatin1()));
    EXPECT_EQ(messages->Count(), 0);
    delete EditForm;

    // Now the report is the job's: shown as it is, nothing calculated.
    WriteBytes(report, ReadBytes(report).replace("End of calculation", "End of the calculation, checked"));
    RunMainCommand(QStringLiteral("Numeriek1Click"));
    ASSERT_TRUE(EditForm);
    EXPECT_TRUE(DocumentText(EditForm).contains(QStringLiteral("checked")));
    delete EditForm;
}

// A report too long for the editor is not shown: the message says so, no
// editor opens (none that a Save could write over the report with) and the
// report stays on disk as it was written.
TEST_F(CalculationCommandsTest, ReportTooLongForTheEditorIsNotShown)
{
    SmallJob();
    const QString report = dir.filePath(QStringLiteral("slab.TMU"));
    const QByteArray bytes = TallRtf(1.15);
    WriteBytes(report, bytes);
    messages->Clear();
    {
        const HangWatch watch("showing a report too long for the editor");
        RunMainCommand(QStringLiteral("Numeriek1Click"));
    }
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_TRUE(messages->messages[0].text.startsWith(report));
    EXPECT_EQ(EditForm, nullptr);
    for (QWidget* w : QApplication::allWidgets())
        EXPECT_EQ(qobject_cast<TEditForm*>(w), nullptr);
    EXPECT_EQ(ReadBytes(report), bytes);
}

// The main window's caption after the file dialogs of the two result commands:
// the job's caption as every command gives it (dimension, word size, path).
TEST_F(CalculationCommandsTest, ResultCommandsCaptionTheFileTheyChose)
{
    const QString job = SmallJob();
    const QString other = dir.filePath(QStringLiteral("other.Calidrex"));
    const struct {
        const char* command;
        QString chosen;
        QString caption;
    } cases[] = {
        {"Numeriek1Click", job,
         MainCaptionPrefix() + QStringLiteral("1- ") + LoadUIText(738) + QStringLiteral("   (64 bits)  ") + job},
        {"GrafischeWeergaveRekenresultatenClick", other,
         MainCaptionPrefix() + QStringLiteral("1- ") + LoadUIText(738) + QStringLiteral("   (64 bits)  ") + other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        SmallJob();
        JobModified = true;
        ScriptedChooser chooser;
        chooser.answers.push_back(c.chosen);
        RunMainCommand(QString::fromLatin1(c.command));
        ProcessEvents();
        EXPECT_EQ(chooser.requests, 1);
        EXPECT_EQ(form->windowTitle(), c.caption);
        delete EditForm;
    }
}

TEST_F(CalculationCommandsTest, EchoShowsTheInputAndMarksResultsOld)
{
    SmallJob();
    ResultsUpToDate = true;
    RunMainCommand(QStringLiteral("Echoinvoergegevens1Click"));
    ASSERT_TRUE(EditForm);
    EXPECT_TRUE(DocumentText(EditForm).contains(QStringLiteral("I N P U T")));
    EXPECT_FALSE(ResultsUpToDate);
    EXPECT_TRUE(JobFileName.endsWith(QStringLiteral(".TMU")));
}

// Without a job the echo is refused as the numerical output is: nothing is
// written into the working folder and no editor opens.
TEST_F(CalculationCommandsTest, EchoWithoutAJobIsRefused)
{
    QTemporaryDir work;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    for (const QString& name : {QString(), UntitledJobName, UntitledJobName + QStringLiteral(".Calidrex")}) {
        SCOPED_TRACE(name.toStdString());
        JobFileName = name;
        messages->Clear();
        RunMainCommand(QStringLiteral("Echoinvoergegevens1Click"));
        ASSERT_EQ(messages->Count(), 1);
        EXPECT_EQ(messages->messages[0].text, LoadUIText(723));
        EXPECT_EQ(EditForm, nullptr);
    }
    QDir::setCurrent(before);
    EXPECT_TRUE(
        QDir(work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// An echo that cannot be written is not shown: the editor would show an older
// report or an empty one as if it were the echo.
TEST_F(CalculationCommandsTest, EchoThatCannotBeWrittenOpensNoEditor)
{
    SmallJob();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("slab.TMU")));
    RunMainCommand(QStringLiteral("Echoinvoergegevens1Click"));
    EXPECT_TRUE(messages->Has(1302));
    EXPECT_EQ(EditForm, nullptr);
}

// The graph command calculates when the results are old (no report), then opens
// the graph of kind 1; without a job it says text 723.
TEST_F(CalculationCommandsTest, GraphCommand)
{
    SmallJob();
    RunMainCommand(QStringLiteral("GrafischeWeergaveRekenresultatenClick"));
    EXPECT_TRUE(ResultsUpToDate);
    EXPECT_EQ(graphKinds, std::vector<int>{1});
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("slab.TMU"))));
    EXPECT_TRUE(JobFileName.endsWith(QStringLiteral("slab.Calidrex")));

    JobFileName.clear();
    messages->Clear();
    RunMainCommand(QStringLiteral("GrafischeWeergaveRekenresultatenClick"));
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, LoadUIText(723));
    EXPECT_EQ(graphKinds.size(), 1u);
}
