// Cancel on the user's road: every Cancel leaves the job, its report and its
// files as they were, in the real program with the example job.
#include "RoadSupport.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/CalidrexStuurgrootheden.h"
#include "app/gui/SpinEdit.h"
#include "editors/CalidrexLagenInvoer.h"
#include "editors/Europa.h"
#include "report_editor/CalidrexEditor.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>

namespace {

class CancelRoad : public WallJobRoadTest {
protected:
    // Types a text into a field key by key and leaves it with Tab, as a user does.
    void TypeInto(QLineEdit* edit, const QString& text)
    {
        TypeKeys(edit, text);
        Key(edit, Qt::Key_Tab);
    }

    // The report's text in the editor that shows the echo of the input.
    QString EchoText()
    {
        Trigger(QStringLiteral("Echoinvoergegevens1"));
        EXPECT_TRUE(WaitFor([] { return EditForm != nullptr; }));
        return EditForm ? EditForm->RichEdit1->toPlainText() : QString();
    }

};

} // namespace

// Control properties: "Total number of points in time" 30000 → 1000 → Cancel.
TEST_F(CancelRoad, ControlPropertiesCancelKeepsTheJobAndItsEcho)
{
    StartProgram({job});
    const int steps = TimeStepCount;
    ASSERT_NE(steps, 1000);
    Trigger(QStringLiteral("Stuurgrootheden1"));
    auto* dialog = Find<TStuurgrootheden>();
    ASSERT_NE(dialog, nullptr);
    TypeInto(dialog->SpinEdit2->Edit(), QStringLiteral("1000"));
    ASSERT_EQ(TimeStepCount, 1000);
    SaveShot(Screen(), QStringLiteral("cancel-control-properties"));
    dialog->CancelButton->click();
    Settle();
    EXPECT_EQ(Stuurgrootheden, nullptr);
    EXPECT_EQ(TimeStepCount, steps);
    EXPECT_FALSE(JobModified);
    const QString line = LoadUIText(134) + QString::number(steps);
    EXPECT_TRUE(EchoText().contains(line)) << line.toStdString();
}

// Output-time generation: a refused one (step larger than the total time)
// leaves the output times; one with more than 50 times says so and keeps 50,
// its count field showing them; Cancel puts the job's times back.
TEST_F(CancelRoad, RefusedGenerationLeavesTheOutputTimes)
{
    StartProgram({job});
    const int count = OutputTimeCount;
    const auto times = OutputTimes;
    ASSERT_NE(count, 50);
    Trigger(QStringLiteral("Stuurgrootheden1"));
    auto* dialog = Find<TStuurgrootheden>();
    ASSERT_NE(dialog, nullptr);
    messages->Clear();
    TypeInto(dialog->Edit1, QStringLiteral("10"));
    TypeInto(dialog->Edit2, QStringLiteral("25"));
    dialog->BitBtn4->click();
    Settle();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, LoadUIText(929));
    EXPECT_EQ(OutputTimeCount, count);
    EXPECT_TRUE(OutputTimes == times);
    EXPECT_EQ(dialog->SpinEdit1->Text().trimmed(), QString::number(count));

    messages->Clear();
    TypeInto(dialog->Edit1, QStringLiteral("1e308"));
    TypeInto(dialog->Edit2, QStringLiteral("5"));
    dialog->BitBtn4->click();
    Settle();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, LoadUIText(401) + QStringLiteral("50"));
    EXPECT_EQ(OutputTimeCount, 50);
    EXPECT_EQ(dialog->SpinEdit1->Text().trimmed(), QStringLiteral("50"));
    EXPECT_EQ(OutputTimes[50], 250.0);
    SaveShot(Screen(), QStringLiteral("cancel-generation-clipped"));

    dialog->CancelButton->click();
    Settle();
    EXPECT_EQ(Stuurgrootheden, nullptr);
    EXPECT_EQ(OutputTimeCount, count);
    EXPECT_TRUE(OutputTimes == times);
    EXPECT_FALSE(JobModified);
}

// Layer form: the concrete dialog's Apply (specific heat, 3 % moisture), its
// Close, then Cancel of the layer form.
TEST_F(CancelRoad, LayerFormCancelAfterTheConcreteDialogKeepsTheLayer)
{
    StartProgram({job});
    const TJobData before = Job;
    Trigger(QStringLiteral("GroothedenLagen"));
    auto* layers = Find<TForm4>();
    ASSERT_NE(layers, nullptr);
    layers->BitBtn15->click();
    Settle();
    auto* concrete = Find<TVolgensEurocode>();
    ASSERT_NE(concrete, nullptr);
    concrete->Edit1->setText(QStringLiteral("3"));
    concrete->BitBtn1->click();
    Settle();
    ASSERT_EQ(SpecificHeatPoints[1], 15);
    // The density field, now with the concrete's density, is left.
    TypeInto(layers->MaskEdit3, layers->MaskEdit3->text().trimmed());
    SaveShot(Screen(), QStringLiteral("cancel-layer-form-concrete"));
    concrete->BitBtn2->click();
    Settle();
    layers->BitBtn2->click();
    Settle();
    EXPECT_EQ(Form4, nullptr);
    EXPECT_TRUE(Job == before);
    EXPECT_FALSE(JobModified);
}

// Calculate a changed job with an edited report open, Cancel the save: the
// calculation goes on under the job's name after the edited report's question;
// the job file is not written and the job stays changed.
TEST_F(CancelRoad, CancelledSaveBeforeCalculationCalculatesUnderTheJobsName)
{
    StartProgram({job});
    Trigger(QStringLiteral("Berekening1"));
    ASSERT_TRUE(WaitFor([] { return EditForm != nullptr && ResultsUpToDate; }, 120000));
    Settle();
    QPointer<TEditForm> editor = EditForm;
    editor->RichEdit1->moveCursor(QTextCursor::Start);
    editor->RichEdit1->insertPlainText(QStringLiteral("My remark. "));
    const QString report = dir.filePath(QStringLiteral("Wall.TMU"));
    ASSERT_FALSE(FileBytes(report).isEmpty());
    const QByteArray jobBefore = FileBytes(job);
    // A change of the job through a dialog's OK.
    Trigger(QStringLiteral("Stuurgrootheden1"));
    ASSERT_NE(Stuurgrootheden, nullptr);
    Stuurgrootheden->OKButton->click();
    Settle();
    ASSERT_TRUE(JobModified);
    messages->Clear();
    messages->Answer(mrNo); // the remark in the old report goes
    files.choices.clear();  // the save dialog is cancelled

    Trigger(QStringLiteral("Berekening1"));
    ASSERT_TRUE(WaitFor([&] { return !editor && EditForm != nullptr && ResultsUpToDate; }, 120000));
    Settle();
    EXPECT_EQ(files.requests.size(), 1u);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_TRUE(messages->Has(432));
    EXPECT_FALSE(EditForm->RichEdit1->toPlainText().contains(QStringLiteral("My remark. ")));
    EXPECT_FALSE(FileBytes(report).contains("My remark. "));
    EXPECT_EQ(FileBytes(job), jobBefore);
    EXPECT_TRUE(JobModified);
    SaveShot(Screen(), QStringLiteral("cancel-save-before-calculation"));
}

// Exit asks also for a saved job; No keeps the program and its job.
TEST_F(CancelRoad, ExitAsksAndNoKeepsTheProgram)
{
    StartProgram({job});
    ASSERT_FALSE(JobModified);
    messages->Clear();
    messages->Answer(mrNo);
    Trigger(QStringLiteral("ExitItem"));
    Settle();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, LoadUIText(61));
    EXPECT_EQ(messages->messages[0].defaultButton, unsigned(mbNo));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(JobFileName, job);
}

// Files → Open with a changed job asks first; No keeps the job.
TEST_F(CancelRoad, OpenAsksBeforeItDiscardsAChangedJob)
{
    StartProgram({job});
    Trigger(QStringLiteral("Stuurgrootheden1"));
    ASSERT_NE(Stuurgrootheden, nullptr);
    Stuurgrootheden->OKButton->click();
    Settle();
    ASSERT_TRUE(JobModified);
    const TJobData before = Job;
    messages->Clear();
    messages->Answer(mrNo);
    files.choices = {job};
    Trigger(QStringLiteral("OpenItem"));
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, LoadUIText(1410));
    EXPECT_TRUE(files.requests.empty());
    EXPECT_TRUE(Job == before);
    EXPECT_TRUE(JobModified);
}
