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
#include "app/gui/CalidrexStuurgrootheden.h"
#include "app/gui/GuiFileChooser.h"
#include "app/gui/SpinEdit.h"
#include "report_editor/CalidrexEditor.h"
#include "views3d/gui/CalidrexGeometrie3Dim.h"
#include "TestEnvironment.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>

#include <functional>
#include <memory>
#include <vector>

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
        Settle();
        ASSERT_EQ(JobFileName, path);
    }

    // The command runs to its end before the menu gives control back.
    void Calculate()
    {
        Trigger(QStringLiteral("Berekening1"));
        ASSERT_TRUE(WaitFor([] { return EditForm != nullptr && ResultsUpToDate; }, 180000));
        Settle();
    }

    // The file menu open, with the recent files, on the screen.
    void ShootFileMenu(const QString& name)
    {
        form->FileMenu->popup(form->mapToGlobal(QPoint(10, 30)));
        Settle();
        SaveShot(Screen(), name);
        form->FileMenu->hide();
        Settle();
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
        Settle();
        ASSERT_TRUE(JobModified);
    }

    // A copy of the small slab job (few time steps) under `name`, writable.
    QString SmallJob(const QString& name) const
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(QFile::copy(TestDataFolder() + QStringLiteral("/solver1d/convection_slab_explicit.Calidrex"), path));
        EXPECT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        return path;
    }

    // Runs `action` on the next box of Qt's own that opens (the file dialog's
    // question before it replaces a file).
    static void OnNextQtBox(const std::function<void(QMessageBox*)>& action)
    {
        auto* timer = new QTimer;
        auto deadline = std::make_shared<QDeadlineTimer>(10000);
        QObject::connect(timer, &QTimer::timeout, [timer, action, deadline] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box && !deadline->hasExpired())
                return;
            timer->stop();
            timer->deleteLater();
            if (!box) {
                ADD_FAILURE() << "no question of the file dialog";
                return;
            }
            Settle();
            action(box);
        });
        timer->start(20);
    }

    // Save As through the program's own file dialog: `typed` in its name field,
    // then Save once for each answer to its question before it replaces a file
    // (none: no question expected). The questions' texts go to `asked`.
    void SaveAsTyped(const QString& typed, const std::vector<QMessageBox::StandardButton>& answers,
                     QStringList* asked = nullptr)
    {
        TGuiFileChooser dialogs;
        IFileChooser* previous = SetFileChooser(&dialogs);
        bool done = false;
        OnNextModal([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_TRUE(dialog) << "no file dialog";
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(edit);
            TypeKeys(edit, typed);
            if (edit->completer() && edit->completer()->popup())
                edit->completer()->popup()->hide();
            Settle();
            SaveShot(OnScreen(dialog), QStringLiteral("job-name-save-as-typed"));
            auto* box = dialog->findChild<QDialogButtonBox*>();
            ASSERT_TRUE(box);
            QAbstractButton* save = box->button(QDialogButtonBox::Save);
            ASSERT_TRUE(save);
            if (answers.empty()) {
                save->click();
            }
            for (const QMessageBox::StandardButton answer : answers) {
                OnNextQtBox([&, answer](QMessageBox* question) {
                    if (asked)
                        *asked << question->text();
                    SaveShot(Screen(), QStringLiteral("job-name-replace-question"));
                    question->button(answer)->click();
                });
                save->click();
                Settle();
            }
            if (dialog->isVisible())
                dialog->reject();
            done = true;
        });
        Trigger(QStringLiteral("BewaarAls1"));
        Settle();
        EXPECT_TRUE(done);
        SetFileChooser(previous);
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
    Settle();
    SaveShot(Screen(), QStringLiteral("job-name-graph"));
    EXPECT_EQ(messages->Count(), 0) << (messages->Count() ? messages->messages[0].text.toStdString() : "");

    Calculate();
    Trigger(QStringLiteral("Numeriek1"));
    Settle();
    ASSERT_TRUE(EditForm);
    EXPECT_EQ(EditForm->Filename, dir.filePath(QStringLiteral("wall.TMU")));
    Calculate();
    SaveShot(Screen(), QStringLiteral("job-name-calculated-again"));

    // Save writes the job anew, where it was read from.
    ASSERT_TRUE(QFile::remove(job));
    form->SaveBtn->click();
    Settle();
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
    Settle();
    SaveShot(Screen(), QStringLiteral("job-name-3d-calculated"));
    EXPECT_TRUE(QFile::exists(job));
    EXPECT_EQ(JobFolder(), (QStringList{QStringLiteral("col.TMU"), QStringLiteral("col.calidrex3d")}));
    EXPECT_EQ(JobFileName, job);

    ChangeTheJob(QStringLiteral("my column"));
    messages->Clear();
    Trigger(QStringLiteral("About1"));
    ASSERT_TRUE(WaitFor([] { return AboutBox != nullptr && AboutBox->isVisible(); }));
    Settle();
    messages->Answer(mrNo);
    AboutBox->SpeedButton1->click();
    Settle();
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
    Settle();
    EXPECT_TRUE(messages->Has(1410));
    EXPECT_TRUE(JobFileName.endsWith(ExampleJobFileName));
    EXPECT_FALSE(Mode3D);
    EXPECT_FALSE(JobModified);
    EXPECT_EQ(AboutBox, nullptr);
}

// Save As with a name that has a dot in it, typed in the program's file
// dialog: "slab 0.3" is saved as "slab 0.3.Calidrex", and the dialog asks
// before it replaces the file of that name (No keeps it, Yes replaces it). The
// calculation, Save and the report keep the whole name; "slab 0.4" is another
// job with files of its own, and no "slab 0.Calidrex" or "slab 0.TMU" appears.
TEST_F(JobNameRoad, SaveAsNameWithADotGetsTheJobExtension)
{
    const QString job = SmallJob(QStringLiteral("wall.Calidrex"));
    const QString slab3 = dir.filePath(QStringLiteral("slab 0.3.Calidrex"));
    {
        QFile older(slab3);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("another job\r\n");
    }
    WriteDimensionSetting(false);
    StartProgram();
    Open(job, 1);

    QStringList asked;
    SaveAsTyped(QStringLiteral("slab 0.3"), {QMessageBox::No}, &asked);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("slab 0.3.Calidrex"))) << asked[0].toStdString();
    EXPECT_EQ(FileBytes(slab3), QByteArray("another job\r\n")) << "No replaced the file";
    EXPECT_EQ(JobFileName, job);

    asked.clear();
    SaveAsTyped(QStringLiteral("slab 0.3"), {QMessageBox::Yes}, &asked);
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(JobFileName, slab3);
    EXPECT_TRUE(FileBytes(slab3).startsWith("Windowsversie"));
    EXPECT_TRUE(form->windowTitle().endsWith(slab3)) << form->windowTitle().toStdString();
    Calculate();
    EXPECT_EQ(EditForm->Filename, dir.filePath(QStringLiteral("slab 0.3.TMU")));

    asked.clear();
    SaveAsTyped(QStringLiteral("slab 0.4"), {}, &asked);
    EXPECT_TRUE(asked.isEmpty());
    const QString slab4 = dir.filePath(QStringLiteral("slab 0.4.Calidrex"));
    EXPECT_EQ(JobFileName, slab4);
    Calculate();
    EXPECT_EQ(EditForm->Filename, dir.filePath(QStringLiteral("slab 0.4.TMU")));
    ASSERT_TRUE(QFile::remove(slab4));
    form->SaveBtn->click();
    Settle();
    EXPECT_TRUE(QFile::exists(slab4));
    SaveShot(Screen(), QStringLiteral("job-name-dotted-saved"));

    EXPECT_EQ(JobFolder(), (QStringList{QStringLiteral("slab 0.3.Calidrex"), QStringLiteral("slab 0.3.TMU"),
                                        QStringLiteral("slab 0.4.Calidrex"), QStringLiteral("slab 0.4.TMU"),
                                        QStringLiteral("wall.Calidrex")}));
    EXPECT_EQ(messages->Count(), 0) << (messages->Count() ? messages->messages[0].text.toStdString() : "");
}

// A job read from a file without the job extension ("slab 0.5"): the
// calculation, Output > Numerical, the echo, the graph and Save keep that
// file; its report is "slab 0.5.TMU", and the recent-files list names the file.
TEST_F(JobNameRoad, JobFromAFileWithoutTheJobExtensionKeepsItsWholeName)
{
    const QString job = SmallJob(QStringLiteral("slab 0.5"));
    const QString report = dir.filePath(QStringLiteral("slab 0.5.TMU"));
    WriteDimensionSetting(false);
    StartProgram();
    Open(job, 1);

    Calculate();
    EXPECT_EQ(EditForm->Filename, report);
    Trigger(QStringLiteral("Numeriek1"));
    Settle();
    ASSERT_TRUE(EditForm);
    EXPECT_EQ(EditForm->Filename, report);
    Trigger(QStringLiteral("Echoinvoergegevens1"));
    Settle();
    ASSERT_TRUE(EditForm);
    EXPECT_EQ(EditForm->Filename, report);
    form->SpeedButton8->click();
    ASSERT_TRUE(WaitFor([] { return Find<QWidget>(QStringLiteral("Form2")) != nullptr && ResultsUpToDate; }, 120000));
    Settle();
    ASSERT_TRUE(QFile::remove(job));
    form->SaveBtn->click();
    Settle();
    EXPECT_TRUE(QFile::exists(job));
    EXPECT_EQ(JobFolder(), (QStringList{QStringLiteral("slab 0.5"), QStringLiteral("slab 0.5.TMU")}));
    EXPECT_EQ(form->RecentFiles.value(0), job);
    EXPECT_TRUE(form->windowTitle().endsWith(job)) << form->windowTitle().toStdString();
    EXPECT_EQ(messages->Count(), 0) << (messages->Count() ? messages->messages[0].text.toStdString() : "");
    ShootFileMenu(QStringLiteral("job-name-without-extension"));
}

// Calculated with its time steps, then changed in Control properties (OK), the
// graph button's Save As accepted (it calculates without a report): Output >
// Numerical calculates again and shows the report of the job as it is now,
// never the earlier report.
TEST_F(JobNameRoad, NumericalOutputAfterAChangeShowsTheJobAsItIs)
{
    const QString job = SmallJob(QStringLiteral("my wall.calidrex"));
    WriteDimensionSetting(false);
    StartProgram();
    Open(job, 1);
    Calculate();
    const int steps = TimeStepCount;
    const auto stepsLine = [](int n) { return LoadUIText(134) + QString::number(n); };
    ASSERT_TRUE(EditForm->RichEdit1->toPlainText().contains(stepsLine(steps)));

    ASSERT_TRUE(Activate(form.get()));
    Trigger(QStringLiteral("Stuurgrootheden1"));
    ASSERT_TRUE(WaitFor([] { return Stuurgrootheden != nullptr && Stuurgrootheden->isVisible(); }));
    TypeKeys(Stuurgrootheden->SpinEdit2->Edit(), QString::number(steps + 500));
    Key(Stuurgrootheden->SpinEdit2->Edit(), Qt::Key_Tab);
    Stuurgrootheden->OKButton->click();
    Settle();
    ASSERT_EQ(TimeStepCount, steps + 500);
    ASSERT_TRUE(JobModified);

    files.choices = {job};
    form->SpeedButton8->click();
    ASSERT_TRUE(WaitFor([] { return Find<QWidget>(QStringLiteral("Form2")) != nullptr && ResultsUpToDate; }, 120000));
    Settle();
    ASSERT_FALSE(JobModified);

    messages->Clear();
    Trigger(QStringLiteral("Numeriek1"));
    ASSERT_TRUE(WaitFor([] { return EditForm != nullptr && EditForm->isVisible(); }, 120000));
    Settle();
    SaveShot(Screen(), QStringLiteral("job-name-numerical-after-change"));
    const QString shown = EditForm->RichEdit1->toPlainText();
    EXPECT_TRUE(shown.contains(stepsLine(steps + 500))) << "the earlier report is shown";
    EXPECT_FALSE(shown.contains(stepsLine(steps)));
    EXPECT_EQ(messages->Count(), 0) << (messages->Count() ? messages->messages[0].text.toStdString() : "");
}

// A recent file that was deleted, chosen with the job changed: the program
// says at once that it is not there, names it and how to take it off the
// list, and puts no question about the changed job, which stays.
TEST_F(JobNameRoad, MissingRecentFileIsNamedBeforeAnyQuestion)
{
    const QString job = SmallJob(QStringLiteral("wall.Calidrex"));
    const QString gone = SmallJob(QStringLiteral("gone.Calidrex"));
    WriteDimensionSetting(false);
    StartProgram();
    Open(gone, 1);
    Open(job, 1);
    ASSERT_EQ(form->RecentFiles.value(1), gone);
    ASSERT_TRUE(QFile::remove(gone));
    ChangeTheJob(QStringLiteral("changed wall"));
    const TJobData changed = Job;

    messages->Clear();
    messages->Answer(mrYes);
    Trigger(QStringLiteral("MRUG2"));
    Settle();
    SaveShot(Screen(), QStringLiteral("job-name-missing-recent-file"));
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, LoadUIText(1012) + QLatin1Char('\n') + gone + QLatin1Char('\n') +
                                              LoadUIText(4903).arg(LoadUIText(1).remove(QLatin1Char('&')),
                                                                   LoadUIText(1107).remove(QLatin1Char('&'))));
    EXPECT_TRUE(Job == changed);
    EXPECT_TRUE(JobModified);
    EXPECT_EQ(JobFileName, job);
}

// The example where the program is installed read-only: About > Example opens
// the user's copy of it, whose report the calculation writes into the user's
// data folder; the installed folder stays as installed. A copy that the user
// changed stays, and the example comes beside it.
TEST_F(JobNameRoad, ShippedExampleIsCalculatedFromTheUsersCopy)
{
    const QString shipped = dir.filePath(QStringLiteral("share/calidrex/examples"));
    ASSERT_TRUE(QDir().mkpath(shipped));
    const QString example = shipped + QLatin1Char('/') + ExampleJobFileName;
    ASSERT_TRUE(QFile::copy(TestDataFolder() + QStringLiteral("/solver1d/convection_slab_explicit.Calidrex"), example));
    const QByteArray exampleBytes = FileBytes(example);
    ASSERT_TRUE(QFile::setPermissions(example, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    ASSERT_TRUE(QFile::setPermissions(shipped, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    WriteDimensionSetting(false);
    WriteExampleDirectory(example);
    StartProgram();
    ExampleFolder = shipped + QLatin1Char('/');

    const auto openExample = [this] {
        Trigger(QStringLiteral("About1"));
        ASSERT_TRUE(WaitFor([] { return AboutBox != nullptr && AboutBox->isVisible(); }));
        messages->Answer(mrYes);
        AboutBox->SpeedButton1->click();
        Settle();
    };
    openExample();
    // (An earlier road may have left a copy of another example there.)
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/examples");
    const QString copy = JobFileName;
    EXPECT_EQ(QFileInfo(copy).absolutePath(), data);
    EXPECT_EQ(FileBytes(copy), exampleBytes);
    Calculate();
    SaveShot(Screen(), QStringLiteral("job-name-example-calculated"));
    for (const auto& m : messages->messages)
        EXPECT_FALSE(m.text.startsWith(LoadUIText(1302))) << qPrintable(m.text);
    EXPECT_TRUE(QFile::exists(data + QLatin1Char('/') + QFileInfo(copy).completeBaseName() + QStringLiteral(".TMU")));
    EXPECT_EQ(QDir(shipped).entryList(QDir::Files | QDir::Hidden), QStringList{ExampleJobFileName});
    EXPECT_EQ(FileBytes(example), exampleBytes);

    // The user's changed copy stays; the example opens from a new one.
    {
        QFile own(copy);
        ASSERT_TRUE(own.open(QIODevice::WriteOnly | QIODevice::Truncate));
        own.write("the user's own job\r\n");
    }
    CloseWindow(EditForm);
    Settle();
    openExample();
    EXPECT_NE(JobFileName, copy);
    EXPECT_EQ(QFileInfo(JobFileName).absolutePath(), data);
    EXPECT_EQ(FileBytes(copy), QByteArray("the user's own job\r\n"));
    EXPECT_EQ(FileBytes(JobFileName), exampleBytes);
    ASSERT_TRUE(QFile::setPermissions(shipped, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}
