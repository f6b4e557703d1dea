// A job whose report is longer than the results editor shows: Calculate runs,
// says that the report is too long for the editor and shows the graph; the
// report stays on disk, whole.
#include "RoadSupport.h"

#include "TestEnvironment.h"
#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/JobFile1D.h"
#include "report_editor/CalidrexEditor.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

// A job whose report is too long for the editor.
class LongReportRoad : public RoadTest {};

TEST_F(LongReportRoad, JobWithAReportTooLongForTheEditorCalculatesAndSaysSo)
{
    // A problem text of 600,000 lines: far more than the editor shows. (Empty
    // lines and lines of text are told alike.)
    QTemporaryDir dir;
    const QString job = dir.filePath(QStringLiteral("Long.Calidrex"));
    ASSERT_TRUE(
        Read1DJobFile(TestDataFolder() + QStringLiteral("/solver1d/convection_slab_explicit.Calidrex")));
    ProblemText.clear();
    for (int i = 0; i < 600000; ++i)
        ProblemText << QStringLiteral("problem text line %1").arg(i, 7, 10, QLatin1Char('0'));
    ASSERT_TRUE(Write1DJobFile(job));
    InitializeJobData();

    StartProgram({job});
    ASSERT_EQ(ProblemText.size(), 600000);
    QElapsedTimer took;
    took.start();
    Trigger(QStringLiteral("Berekening1"));
    ASSERT_TRUE(
        WaitFor([this] { return messages->Count() > 0 && Find<QWidget>(QStringLiteral("Form2")); }, 120000));
    Settle();
    SaveShot(Screen(), QStringLiteral("long-report-refused"));
    RecordProperty("seconds", int(took.elapsed() / 1000));

    const QString report = dir.filePath(QStringLiteral("Long.TMU"));
    // After the start's "file is loaded", the one about the report.
    ASSERT_EQ(messages->Count(), 2);
    const QString said = messages->messages[1].text;
    EXPECT_TRUE(said.startsWith(report)) << said.toStdString();
    EXPECT_EQ(EditForm, nullptr);
    EXPECT_EQ(Find<TEditForm>(), nullptr);
    EXPECT_TRUE(ResultsUpToDate);
    const QByteArray bytes = FileBytes(report);
    EXPECT_TRUE(bytes.contains("End of calculation"));
    EXPECT_TRUE(bytes.contains("problem text line 0599999"));
}
