// emfdump lists every record of a page and a histogram that counts them all.

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

// Runs emfdump on a sample page and checks that the record lines and the histogram agree with the
// count in the first line.
TEST(EmfDump, ListsRecordsAndTheirHistogram)
{
    QProcess run;
    run.start(QStringLiteral(CALIDREX_EMFDUMP), {QStringLiteral(CALIDREX_EMF_SAMPLE)});
    ASSERT_TRUE(run.waitForFinished(30000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(run.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    // The first "N records" on the first line is the reader's own count, which comes before
    // "(header says …)".
    const QRegularExpressionMatch head = QRegularExpression(QStringLiteral("(\\d+) records")).match(lines[0]);
    ASSERT_TRUE(head.hasMatch()) << lines[0].toStdString();
    const int records = head.captured(1).toInt();
    const qsizetype histogram = lines.indexOf(QStringLiteral("histogram:"));
    ASSERT_GT(histogram, 0);
    // The record lines lie between the first line and "histogram:", so their number is the index
    // of "histogram:" minus 1.
    EXPECT_EQ(histogram - 1, records) << "one line per record";
    EXPECT_TRUE(lines[1].contains(QStringLiteral("HEADER")));
    EXPECT_TRUE(lines[histogram - 1].contains(QStringLiteral("EOF")));
    int counted = 0;
    for (qsizetype i = histogram + 1; i < lines.size(); ++i)
        counted += lines[i].split(u' ', Qt::SkipEmptyParts).last().toInt();
    EXPECT_EQ(counted, records);
}
