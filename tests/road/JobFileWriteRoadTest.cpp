// The results editor never writes over the job: Files > Write text file as…
// onto the job file is refused with a message that names the job, the editor
// keeps the report's name, and the question at Exit saves the report there.
#include "RoadSupport.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/JobFile1D.h"
#include "app/ResourceLocalizer.h"
#include "report_editor/CalidrexEditor.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QTextDocument>
#include <QTextEdit>

namespace {

class JobFileWriteRoad : public WallJobRoadTest {};

} // namespace

TEST_F(JobFileWriteRoad, ReportWrittenAsTheJobIsRefusedAndExitSavesTheReport)
{
    StartProgram({job});
    Settle();
    Trigger(QStringLiteral("Berekening1"));
    ASSERT_TRUE(WaitFor([] { return EditForm != nullptr && ResultsUpToDate; }, 180000));
    Settle();
    QPointer<TEditForm> editor = EditForm;
    const QString report = editor->Filename;
    const QString title = editor->windowTitle();
    const QByteArray jobBefore = FileBytes(job);
    ASSERT_TRUE(jobBefore.startsWith("WindowsversieBeideZijden"));
    ASSERT_NE(QFileInfo(report).absoluteFilePath(), QFileInfo(job).absoluteFilePath());

    // Files > Write text file as…, the job file chosen (the dialog's own
    // "already exists" question answered Yes).
    messages->Clear();
    files.choices = {job};
    editor->SchrijventekstbestandAls1->trigger();
    Settle();
    SaveShot(Screen(), QStringLiteral("job-file-write-refused"));
    EXPECT_EQ(FileBytes(job), jobBefore) << "the report was written over the job";
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_TRUE(messages->messages[0].text.contains(LoadUIText(3986).arg(QDir::toNativeSeparators(job))))
        << messages->messages[0].text.toStdString();
    EXPECT_EQ(messages->messages[0].type, mtError);
    EXPECT_EQ(editor->Filename, report) << "the editor took the job's name";
    EXPECT_EQ(editor->windowTitle(), title);

    // A word typed, then Exit: Yes to both questions saves the report, not the job.
    editor->RichEdit1->setFocus();
    for (QChar c : QStringLiteral("Checked. ")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(editor->RichEdit1, &press);
    }
    Settle();
    ASSERT_TRUE(editor->RichEdit1->document()->isModified());
    bool closed = false;
    QObject::connect(form.get(), &TMDIAppForm::Closed, [&closed] { closed = true; });
    messages->Clear();
    Trigger(QStringLiteral("ExitItem"));
    ASSERT_TRUE(WaitFor([&closed] { return closed; }));
    ASSERT_EQ(messages->Count(), 2);
    EXPECT_EQ(messages->messages[1].text, QStringLiteral(" \"%1\"").arg(title) + LoadUIText(432));
    EXPECT_EQ(FileBytes(job), jobBefore);
    EXPECT_TRUE(FileBytes(report).contains("Checked. ")) << "the report was not saved";

    // The job reads as it was.
    form.reset();
    EXPECT_TRUE(Read1DJobFile(job));
}
