/*
 * Checks PrintReportOn by printing reports to A4 PDF files and reading them back through poppler's
 * pdfinfo and pdftotext, run as child processes. A test skips when the tool it needs is not on the
 * path. The tests check the page count, that wrapping keeps every word, that over-long words print
 * every character across lines and pages, and that a wrapped line that fits on a page is never
 * split between two pages. The last test checks that an output that cannot be opened reports
 * failure.
 */
#include "crash/print/KrlReportPrinter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace krl;

namespace {

// Waits up to 60 seconds and returns only the standard output, decoded as UTF-8. The exit code and
// standard error are ignored, so a failing tool gives an empty or partial string, and the caller's
// expectation fails rather than this helper.
QString RunTool(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Prints the report to an A4 PDF file.
bool PrintToPdf(const QString& pdf, const WideString& report)
{
    // HighResolution lays the report out at the printer's own resolution rather than the screen's.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // The result of PrintReportOn is what the callers assert on; the third argument is the
    // document's name.
    return PrintReportOn(printer, report, u"print bug report");
}

} // namespace

TEST(KrlReportPrinter, PdfHoldsTheReportText)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "pdftotext/pdfinfo (poppler-utils) are not installed";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    // CRLF line ends as in a report; the doubled break gives an empty line between the header and
    // the thread line.
    WideString report = u"date/time : 2024-03-05, 07:08:09, 45ms\r\n\r\nmain thread ($1a2c):\r\n";
    const WideString longLine = u"alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi "
                                u"omicron pi rho sigma tau upsilon phi chi psi omega and so on to the end";
    report += longLine;
    // The header, the long line and these 120 short lines together reach a second page, and
    // pdfinfo below must report exactly 2, so a change of line height or margins shows up here.
    for (int i = 0; i < 120; ++i)
        report += u"\r\nline " + IntToDecW(i);
    ASSERT_TRUE(PrintToPdf(pdf, report));

    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b")))) << info.toStdString();
    const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QString words = text;
    // pdftotext puts line breaks and spaces where the layout placed them; collapsing every run of
    // whitespace to one space lets the checks compare the text whatever the wrapping did.
    words.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    EXPECT_TRUE(words.contains(QStringLiteral("date/time : 2024-03-05, 07:08:09, 45ms main thread ($1a2c): "
                                              "alpha beta gamma"))) << words.toStdString();
    // After collapsing, the long line must appear whole: wrapping may move words to new lines but
    // must drop none.
    EXPECT_TRUE(words.contains(QString::fromStdU16String(longLine))) << "wrapped, every word kept";
    EXPECT_TRUE(words.contains(QStringLiteral("line 118 line 119")));
    // The long line wraps inside the page: it spans more than one text line.
    const QStringList lines = text.split(QLatin1Char('\n'));
    // On the raw text, no single extracted line may equal the long line; this shows it really was
    // wrapped.
    EXPECT_FALSE(lines.contains(QString::fromStdU16String(longLine)));
}

// A word longer than the line is broken inside the page, and one longer than a
// page goes on over the next pages: every character prints.
TEST(KrlReportPrinter, WordLongerThanTheLinePrintsWhole)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    // 300 characters is more than one line; 25000 is more than a whole page, so the word must also
    // continue over later pages.
    for (const int length : {300, 25000}) {
        SCOPED_TRACE(length);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        const QString word = QString(length, QLatin1Char('Z'));
        const WideString report = u"date/time : 2024-03-05\r\n\r\nmodules:\r\n" + word.toStdU16String() +
                                  u"TAIL\r\nshort words after it";
        ASSERT_TRUE(PrintToPdf(pdf, report));
        const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        // No other text in the report contains 'Z', so the count over all pages shows that no
        // character was lost or printed twice.
        EXPECT_EQ(text.count(QLatin1Char('Z')), length);
        EXPECT_TRUE(text.contains(QStringLiteral("TAIL")));
        EXPECT_TRUE(text.contains(QStringLiteral("short words after it")));
    }
}

// A wrapped line that fits on a page is not split over two: it goes whole to
// the next page, wherever the page ends.
TEST(KrlReportPrinter, WrappedLineIsNotSplitOverPages)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    WideString wrapped;
    // Eighty words y100 to y179, joined by spaces, make one line long enough to wrap over several
    // printed lines; its first and last words mark its ends.
    for (int w = 0; w < 80; ++w)
        wrapped += (w ? u" y" : u"y") + IntToDecW(100 + w);
    // Stepping the short lines from 70 to 100 by 3 moves the start of the wrapped line across the
    // page end at several offsets.
    for (int shortLines = 70; shortLines <= 100; shortLines += 3) {
        SCOPED_TRACE(shortLines);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        WideString report;
        for (int i = 0; i < shortLines; ++i)
            report += u"line " + IntToDecW(i) + u"\r\n";
        report += wrapped + u"\r\nend";
        ASSERT_TRUE(PrintToPdf(pdf, report));
        int firstPage = 0, lastPage = 0;
        // Each of the first three pages is extracted alone with -f and -l; the last page on which
        // each end word is found is kept.
        for (int page = 1; page <= 3; ++page) {
            const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page),
                                                                      QStringLiteral("-l"), QString::number(page), pdf,
                                                                      QStringLiteral("-")});
            if (text.contains(QStringLiteral("y100")))
                firstPage = page;
            if (text.contains(QStringLiteral("y179")))
                lastPage = page;
        }
        ASSERT_NE(firstPage, 0);
        // Both ends on the same page means the wrapped line was kept whole on one page.
        EXPECT_EQ(firstPage, lastPage);
    }
}

TEST(KrlReportPrinter, DocumentThatCannotStartIsAFailure)
{
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The folder does not exist, so the PDF cannot be opened and PrintReportOn must report false.
    printer.setOutputFileName(QStringLiteral("/nonexistent-folder/x/report.pdf"));
    EXPECT_FALSE(PrintReportOn(printer, u"text", u"doc"));
}
