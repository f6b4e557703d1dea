// The plain-text report of a hand-built one-layer job against a file written
// by hand from the report layouts.

#include "app/CalidrexDecla.h"
#include "report/CalidrexUitvoer.h"
#include "ReportTestSupport.h"
#include "solver1d/Solver1D.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ReportGolden, OneLayerJobInPlainText)
{
    QTemporaryDir dir;
    UseFixedEnglishNumbers();
    BuildOneLayerJob();
    ReportAsRtf = false;
    JobFileName = dir.filePath(QStringLiteral("golden.Calidrex"));
    const TJobData job = Job;

    ASSERT_TRUE(WriteReportOutputHeader());
    const QString report = dir.filePath(QStringLiteral("golden.TMU"));
    EXPECT_EQ(JobFileName, report);
    SetOneLayerResults();
    ASSERT_TRUE(WriteWholeReport());
    EXPECT_FALSE(ReportWriteFailed);

    const QByteArray actual = FileBytes(report);
    const QByteArray expected = ExpectedReport(QStringLiteral("one-layer.plain.TMU"), report);
    EXPECT_EQ(actual, expected) << FirstDifference(actual, expected);
    EXPECT_EQ(JobFileName, report);
    // The writer sizes what it writes from the counts; the job stays as it was.
    EXPECT_TRUE(Job == job);
}
