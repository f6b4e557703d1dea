// The example job's report laid out by the report page engine and exported:
// stable pages that always move forward with no empty last page, and a file
// that qpdf and poppler accept with "k/N" on page k and named, embedded fonts.
#include "OutsideTool.h"
#include "ReportEngineSupport.h"

#include "app/CalidrexDecla.h"
#include "app/JobFile1D.h"
#include "pdf/ReportPages.h"
#include "platform/richtext/RichTextFile.h"
#include "report/RunCalculation1D.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace qpdf;

namespace {

// The fixture copies the example job into a temporary folder, clears the job data, reads the job,
// names it as the current job file and runs the calculation, in that order. It then loads
// Example.TMU from the same folder as the report text shared by every test.
class ExampleReport : public testing::Test {
protected:
    // One calculation for all tests of the binary.
    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir;
        const QString job = folder->filePath(QStringLiteral("Example.Calidrex"));
        QFile::copy(QStringLiteral(CALIDREX_EXAMPLE_JOB), job);
        InitializeJobData();
        Read1DJobFile(job);
        JobFileName = job;
        RunCalculation1D();
        report = new QTextDocument;
        LoadTextFile(folder->filePath(QStringLiteral("Example.TMU")), *report);
    }
    static void TearDownTestSuite()
    {
        delete report;
        delete folder;
    }
    // A fixed time stamp and a seeded random source make repeated compositions and the export
    // reproducible.
    static TReportPageOptions Fixed()
    {
        TReportPageOptions options;
        options.Services = TPdfDocumentServices{[] { return PdfEncodeDateTime(2024, 1, 2, 3, 4, 5); },
                                                PdfSeededRandom(11), nullptr};
        return options;
    }
    static QTemporaryDir* folder;
    static QTextDocument* report;
};

QTemporaryDir* ExampleReport::folder = nullptr;
QTextDocument* ExampleReport::report = nullptr;

// This joins a tool's output and error streams into one string for matching, using the longer
// 120000 limit.
QString Out(const QString& program, const QStringList& args)
{
    const OutsideToolResult r = RunOutsideTool(program, args, 120000);
    return QString::fromStdString(r.Out + r.Err);
}

} // namespace

// One test: the calculation behind the report is the expensive part.
TEST_F(ExampleReport, PagesAndExportedFile)
{
    ASSERT_GT(report->characterCount(), 1000);
    // Each composition fills one list with the character position where each of its pages ends.
    // The one in the throwaway composition must match the exported one, showing the layout is
    // stable.
    std::vector<int> ends[2];
    TGDIPages pages;
    {
        TGDIPages again;
        ComposeReport(again, *report, Fixed(), &ends[1]);
    }
    ComposeReport(pages, *report, Fixed(), &ends[0]);
    EXPECT_EQ(ends[0], ends[1]);
    const int count = pages.PageCount();
    ASSERT_GT(count, 50);
    EXPECT_EQ(int(ends[0].size()), count);
    // Strictly rising ends mean every page moves forward through the text. The last end equal to
    // characterCount() - 1 means the pages reach the report's end, with none left empty after it.
    for (std::size_t i = 1; i < ends[0].size(); ++i)
        EXPECT_GT(ends[0][i], ends[0][i - 1]) << i;
    EXPECT_EQ(ends[0].back(), report->characterCount() - 1);
    // Every page holds report text besides its page number.
    for (int p = 0; p < count; ++p)
        EXPECT_GE(PageTextRuns(pages, p).size(), 2u) << "page " << p + 1;

    if (!HasProgram("qpdf") || !HasProgram("pdfinfo") || !HasProgram("pdftotext") || !HasProgram("pdffonts"))
        GTEST_SKIP() << "qpdf and poppler-utils are needed (Debian packages in scripts/setup)";
    const QString pdf = folder->filePath(QStringLiteral("Example.pdf"));
    pages.ExportServices = Fixed().Services;
    pages.fExportPDFApplication = QStringLiteral("Calidrex");
    ASSERT_TRUE(pages.ExportPDF(pdf, false, false)) << pages.ExportError().toStdString();

    const OutsideToolResult check =
        RunOutsideTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, 120000);
    EXPECT_EQ(check.ExitCode, 0) << check.Out << check.Err;
    const QString info = Out(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(count))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595 x 842 pts"))));
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+Calidrex\\n"))));
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Encrypted:\\s+no"))));

    const QString text =
        Out(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // pdftotext separates pages with form feeds. On page k the last non-blank line must be "k/N".
    const QStringList pageTexts = text.split(QLatin1Char('\f'));
    ASSERT_GE(pageTexts.size(), count);
    for (int k = 1; k <= count; ++k) {
        QStringList lines = pageTexts[k - 1].split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
            lines.removeLast();
        ASSERT_FALSE(lines.isEmpty()) << "page " << k;
        EXPECT_EQ(lines.last().trimmed(), QStringLiteral("%1/%2").arg(k).arg(count)) << "page " << k;
    }

    const QString fonts = Out(QStringLiteral("pdffonts"), {pdf});
    // The first two lines of pdffonts output are its header. In each font row the name needs a
    // six-capital subset prefix and '+', then yes in the emb, sub and uni columns.
    const QStringList rows = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(rows.isEmpty());
    for (const QString& row : rows)
        EXPECT_TRUE(row.contains(
            QRegularExpression(QStringLiteral("^[A-Z]{6}\\+[A-Za-z][^ ]*\\s.*yes\\s+yes\\s+yes"))))
            << row.toStdString();

    // A look at the first page and a page of the tables.
    if (HasProgram("pdftoppm")) {
        QDir().mkpath(QStringLiteral(CALIDREX_GALLERY_DIR));
        // Pages 1 and count - 1 are rendered into the gallery.
        for (int page : {1, count - 1})
            RunOutsideTool(QStringLiteral("pdftoppm"),
                           {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                            QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                            QString::number(page), QStringLiteral("-singlefile"), pdf,
                            QStringLiteral(CALIDREX_GALLERY_DIR "/example-report-page-%1").arg(page)});
    }
}
