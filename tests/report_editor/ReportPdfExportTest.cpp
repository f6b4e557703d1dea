// The editor's PDF button with the real report page engine: the file passes
// qpdf's check, each page carries "k/N", the text is the report's in order, a
// failed write leaves nothing and opens nothing.

#include "EditorTestSupport.h"
#include "MessageRecorder.h"
#include "NoFileGrowth.h"
#include "PrintTestSupport.h"

#include "app/ResourceLocalizer.h"
#include "pdf/ReportPages.h"
#include "report_editor/EditorExports.h"
#include "report_editor/ReportPdfEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

// For its lifetime the guard clears the current exporter and installs the real report page engine,
// then puts the previous exporter back when destroyed.
struct RealEngine {
    RealEngine()
    {
        previous = SetReportPdfExporter({});
        InstallReportPdfEngine();
    }
    ~RealEngine() { SetReportPdfExporter(previous); }
    TReportPdfExporter previous;
};

struct RecordingOpener {
    // The guard records each path the editor asks to open and answers success, so no viewer
    // starts; the previous opener is restored when it is destroyed.
    RecordingOpener() { previous = SetReportFileOpener([this](const QString& p) { opened << p; return true; }); }
    ~RecordingOpener() { SetReportFileOpener(previous); }
    QStringList opened;
    TReportFileOpener previous;
};

QString RunTool(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(120000);
    if (exitCode)
        *exitCode = process.exitCode();
    // Standard output and standard error are joined so a failing tool's message shows in the
    // assertion text; the tool gets up to 120 s.
    return QString::fromUtf8(process.readAllStandardOutput()) + QString::fromUtf8(process.readAllStandardError());
}

QString CopiedReport(const QTemporaryDir& dir)
{
    // Working on a copy in the temporary folder puts job.pdf there and leaves the shared example
    // report untouched.
    const QString report = dir.filePath(QStringLiteral("job.TMU"));
    QFile::copy(ExampleReportFile(), report);
    return report;
}

TEST(ReportPdfExport, PageNumbersSubstituteOnlyTwoPlaceholders)
{
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"%d/%d", "3/7"},
        {"Page %d of %d", "Page 3 of 7"},
        {"100% %s %d/%d %d %n", "100% %s 3/7 %d %n"},
        {"%d", "3"},
        {"no numbers %", "no numbers %"},
    };
    // Only the first two %d are replaced, by page and count. In "100% %s %d/%d %d %n" they become
    // 3/7, while the third %d and the other % sequences stay as written; a lone %d becomes 3.
    for (const auto& c : cases)
        EXPECT_EQ(qpdf::FormatPageNumber(QString::fromUtf8(c.text), 3, 7), QString::fromUtf8(c.expected)) << c.text;
}

TEST(ReportPdfExport, ExampleReportThroughTheEditor)
{
    if (Tool(QStringLiteral("qpdf")).isEmpty() || Tool(QStringLiteral("pdftotext")).isEmpty() ||
        Tool(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "qpdf and poppler-utils are not installed";
    QTemporaryDir dir;
    std::unique_ptr<TEditForm> e(OpenEditor(CopiedReport(dir)));
    RealEngine engine;
    RecordingOpener opener;
    ASSERT_TRUE(e->PDFKnopClick());
    const QString pdf = dir.filePath(QStringLiteral("job.pdf"));
    EXPECT_EQ(opener.opened, QStringList{pdf});

    int code = -1;
    const QString check = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, &code);
    EXPECT_EQ(code, 0) << check.toStdString();
    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+Calidrex")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+job\\.TMU\n")))) << info.toStdString();
    // A4 is 595×842 points; the pattern accepts both the rounded and the decimal forms of the size
    // line.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595\\.\\d* x 841\\.\\d*|Page size:\\s+595 x 842"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Encrypted:\\s+no")))) << info.toStdString();

    const QStringList pages = PdfPageTexts(pdf);
    const int count = PdfPages(pdf);
    ASSERT_GT(count, 1);
    ASSERT_EQ(pages.size(), count);
    QStringList words;
    // Each page's last non-blank line must be "k/N", for example "2/5" on page 2 of 5. It is then
    // dropped and the rest compared word by word with the editor's text, so line breaks and
    // spacing do not matter but content and order do.
    for (int k = 1; k <= count; ++k) {
        QStringList lines = pages[k - 1].split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
            lines.removeLast();
        ASSERT_FALSE(lines.isEmpty()) << "page " << k;
        EXPECT_EQ(lines.last().trimmed(), QStringLiteral("%1/%2").arg(k).arg(count)) << "page " << k;
        lines.removeLast();
        words += Words(lines.join(QLatin1Char('\n')));
    }
    EXPECT_EQ(words, Words(e->RichEdit1->document()->toPlainText()));
}

TEST(ReportPdfExport, FailedWriteLeavesNothingAndOpensNothing)
{
    QTemporaryDir dir;
    std::unique_ptr<TEditForm> e(OpenEditor(CopiedReport(dir)));
    RealEngine engine;
    RecordingOpener opener;
    MessageRecorder messages;
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    {
        // The guard makes writes that grow a file fail for its scope only; it ends before the
        // checks so they run normally.
        NoFileGrowth full;
        EXPECT_FALSE(e->PDFKnopClick());
    }
    EXPECT_TRUE(opener.opened.isEmpty());
    ASSERT_EQ(messages.Count(), 1);
    // The file named once, with the system's reason.
    EXPECT_EQ(messages.messages[0].text, LoadUIText(1582) + dir.filePath(QStringLiteral("job.pdf")) +
                                             QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("job.pdf"))));
    // An unchanged list of files shows that neither the PDF nor any temporary file was left.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before); // no temporary file left either
}

TEST(ReportPdfExport, PictureTallerThanThePageGetsAPageOfItsOwn)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText(QStringLiteral("before"));
    cursor.insertBlock();
    QImage tall(200, 3000, QImage::Format_RGB32);
    tall.fill(Qt::darkGreen);
    doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("tall.png")), tall);
    QTextImageFormat picture;
    picture.setName(QStringLiteral("tall.png"));
    cursor.insertImage(picture);
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("after"));
    // Positions count characters: "before" takes 0–5 and its block separator 6. The picture's
    // block starts at 7 and holds one image character plus a separator, so "after" starts at 9.
    // The tall picture and the text after it each begin a page, giving three starts.
    const QVector<int> starts = qpdf::ReportPageStarts(doc, {});
    ASSERT_EQ(starts.size(), 3);
    EXPECT_EQ(starts[0], 0);
    EXPECT_EQ(starts[1], 7); // the picture's block
    EXPECT_EQ(starts[2], 9); // "after"
}

} // namespace
