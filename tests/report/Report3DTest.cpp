// The echo of a three-dimensional job, read from a job file, in a build with
// the three-dimensional side and the method choice.

#include "app/CalidrexDecla.h"
#include "report/CalidrexUitvoer.h"
#include "app/JobFile3D.h"
#include "MessageRecorder.h"
#include "ReportTestSupport.h"
#include "TestEnvironment.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class Report3D : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseFixedEnglishNumbers();
        Mode3D = true;
        InitializeJobData();
        ASSERT_TRUE(Read3DJobFile(TestDataFolder() + QStringLiteral("/report/column.Calidrex3D")));
        ASSERT_EQ(messages.Count(), 0);
        JobFileName = dir.filePath(QStringLiteral("column.Calidrex3D"));
        report = dir.filePath(QStringLiteral("column.TMU"));
    }

    QTemporaryDir dir;
    QString report;
    MessageRecorder messages;
};

} // namespace

// Every category, block, volume and face of the job as laid out by hand.
TEST_F(Report3D, EchoOfARichJobInPlainText)
{
    ReportAsRtf = false;
    const TJobData before = Job;
    ASSERT_TRUE(WriteReportInputEcho(false));
    EXPECT_EQ(JobFileName, report);
    const QByteArray expected = ExpectedReport(QStringLiteral("column.plain.TMU"), report);
    const QByteArray actual = FileBytes(report);
    EXPECT_EQ(actual, expected) << FirstDifference(actual, expected);

    // A category without description lines is echoed with one empty line, and
    // the writer leaves the job as it was.
    EXPECT_EQ(Model3D.CategorieBeschrijvingen[2].Count, 0);
    EXPECT_TRUE(Job == before);
}

TEST_F(Report3D, RichTextEchoReadsBack)
{
    ReportAsRtf = true;
    ASSERT_TRUE(WriteReportInputEcho(false));
    const QByteArray rtf = FileBytes(report);
    const QString fault = RtfStructureFault(rtf);
    EXPECT_TRUE(fault.isEmpty()) << qPrintable(fault);
    EXPECT_TRUE(rtf.contains("\\par Point    \\u945?      \\u946?\r\n"));
    EXPECT_TRUE(rtf.contains("\\par Column \\{3D\\} in fire\r\n"));
    if (!UnrtfAvailable())
        GTEST_SKIP() << "unrtf is not installed; structure checked only";
    const TUnrtfResult r = RunUnrtf(report);
    EXPECT_TRUE(r.ok) << qPrintable(r.errors);
    const QString text = Simplified(r.text);
    EXPECT_TRUE(text.contains(QStringLiteral("Column {3D} in fire")));
    EXPECT_EQ(text.count(QStringLiteral("Material category number:")), 2);
    EXPECT_EQ(text.count(QStringLiteral(" plane; ")), 6);
    EXPECT_TRUE(text.endsWith(QStringLiteral("*** End of input data")));
}
