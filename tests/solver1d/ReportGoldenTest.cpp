// The plain-text report of a hand-built one-layer job against a file written
// by hand from the report layouts.

#include "CalidrexDecla.h"
#include "CalidrexUitvoer.h"
#include "Cp1252Text.h"
#include "ReportTestSupport.h"
#include "Solver1D.h"
#include "TestEnvironment.h"

#include <QDate>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The expected report: the golden text with its placeholders filled, in
// Windows-1252 with CR LF line ends.
QByteArray ExpectedReport(const QString& golden, const QString& reportPath)
{
    QString text = QString::fromUtf8(FileBytes(TestDataFolder() + QStringLiteral("/report/") + golden));
    text.replace(QStringLiteral("@DATE@"), QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
    text.replace(QStringLiteral("@REPORT@"), reportPath);
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return ToWindows1252(text);
}

// The first line in which two texts differ, for the failure message.
std::string FirstDifference(const QByteArray& actual, const QByteArray& expected)
{
    const QList<QByteArray> a = actual.split('\n'), e = expected.split('\n');
    for (qsizetype i = 0; i < std::max(a.size(), e.size()); ++i)
        if (a.value(i) != e.value(i))
            return "line " + std::to_string(i + 1) + ":\n  actual:   [" + a.value(i).toStdString()
                   + "]\n  expected: [" + e.value(i).toStdString() + "]";
    return "none";
}

} // namespace

TEST(ReportGolden, OneLayerJobInPlainText)
{
    QTemporaryDir dir;
    UseFixedEnglishNumbers();
    BuildOneLayerJob();
    ReportAsRtf = false;
    JobFileName = dir.filePath(QStringLiteral("golden.Calidrex"));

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
}
