// A report with a table written by LibreOffice in the results editor: the
// cells stay apart on screen, in the saved file (LibreOffice reads the table
// back) and in the editor's PDF.

#include "EditorTestSupport.h"
#include "MessageRecorder.h"
#include "PrintTestSupport.h"

#include "platform/richtext/RtfReader.h"
#include "report_editor/EditorExports.h"
#include "report_editor/ReportPdfEngine.h"
#include "report_editor/RichPrint.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

// The cells' texts of the document's first table, "|" between cells, "/" between rows.
QString FirstTableCells(const QTextDocument& doc)
{
    // Only the root frame's direct children are searched. The first table found is returned; a
    // document with no table gives an empty string.
    for (QTextFrame* child : doc.rootFrame()->childFrames()) {
        const auto* t = qobject_cast<QTextTable*>(child);
        if (!t)
            continue;
        QStringList rows;
        for (int r = 0; r < t->rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < t->columns(); ++c) {
                // Selecting from the cell's first position to its last gives that cell's whole
                // text. Here a 2 x 2 table of a, b, 1 and 2 gives "a|b/1|2".
                QTextCursor cursor = t->cellAt(r, c).firstCursorPosition();
                cursor.setPosition(t->cellAt(r, c).lastPosition(), QTextCursor::KeepAnchor);
                cells << cursor.selectedText();
            }
            rows << cells.join(QLatin1Char('|'));
        }
        return rows.join(QLatin1Char('/'));
    }
    return {};
}

// For its lifetime the real PDF engine does the report exports; the previous exporter is put back
// when it is destroyed.
struct RealPdfEngine {
    RealPdfEngine()
    {
        // Setting an empty exporter hands back the one in place, which the destructor restores.
        previous = SetReportPdfExporter({});
        InstallReportPdfEngine();
    }
    ~RealPdfEngine() { SetReportPdfExporter(previous); }
    TReportPdfExporter previous;
};

struct NoOpener {
    // Replaces the file opener with one that reports success without opening anything, so the
    // exported PDF is not shown; the previous opener is restored on destruction.
    NoOpener() { previous = SetReportFileOpener([](const QString&) { return true; }); }
    ~NoOpener() { SetReportFileOpener(previous); }
    TReportFileOpener previous;
};

} // namespace

TEST(RtfTableInEditor, OpensSavesAndReopensInLibreOffice)
{
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("table.TMU"));
    // The report file holds the fixture's RTF bytes under a .TMU name.
    WriteBytes(report, ReadBytes(EditorFixture(QStringLiteral("table-2x2.rtf"))));
    std::unique_ptr<TEditForm> e(OpenEditor(report));
    e->resize(900, 560);
    QDir().mkpath(QStringLiteral(CALIDREX_GALLERY_DIR));
    // Lets the resize take effect before the window is grabbed for the gallery picture.
    QApplication::processEvents();
    EXPECT_TRUE(e->grab().save(QStringLiteral(CALIDREX_GALLERY_DIR "/editor-rtf-table.png")));
    const QTextDocument& shown = *e->RichEdit1->document();
    EXPECT_EQ(FirstTableCells(shown), QStringLiteral("a|b/1|2"));
    // "ab12" would mean the four cells had run together into one line.
    EXPECT_FALSE(shown.toPlainText().contains(QStringLiteral("ab12")));

    // After this click the report file is read back as RTF, and its table must still hold the four
    // cells apart.
    ASSERT_TRUE(e->Schrijventekstbestand1Click());
    QTextDocument reread;
    ReadRtf(ReadBytes(report), reread);
    EXPECT_EQ(FirstTableCells(reread), QStringLiteral("a|b/1|2"));

    // Without soffice the test is skipped, but only after the editor and the saved-file checks
    // above have run.
    if (Tool(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "soffice (LibreOffice) is not installed: the saved file was not reopened there";
    // LibreOffice reads the saved file and writes it out as HTML: one table of two rows.
    const QString rtf = dir.filePath(QStringLiteral("saved.rtf"));
    QFile::copy(report, rtf);
    QProcess soffice;
    soffice.start(Tool(QStringLiteral("soffice")),
                  {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                   QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("html"),
                   QStringLiteral("--outdir"), dir.path(), rtf});
    // Conversion may be slow; three minutes are allowed.
    ASSERT_TRUE(soffice.waitForFinished(180000));
    QString html = QString::fromUtf8(ReadBytes(dir.filePath(QStringLiteral("saved.html"))));
    ASSERT_FALSE(html.isEmpty()) << soffice.readAllStandardError().toStdString();
    // The tags are normalised, for example <td class="x"> becomes <td>. Then every other tag and
    // all whitespace go, leaving only the table's structure and texts to compare.
    html.replace(QRegularExpression(QStringLiteral("<(table|tr|td)\\b[^>]*>")), QStringLiteral("<\\1>"));
    html.remove(QRegularExpression(QStringLiteral("<(?!/?(table|tr|td)>)[^>]*>"))); // only the table's tags
    html.remove(QRegularExpression(QStringLiteral("\\s+")));
    EXPECT_TRUE(html.contains(QStringLiteral("<table><tr><td>a</td><td>b</td></tr><tr><td>1</td><td>2</td></tr></table>")))
        << html.toStdString();
}

TEST(RtfTableInEditor, PdfKeepsTheCellsApart)
{
    if (Tool(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("table.TMU"));
    WriteBytes(report, ReadBytes(EditorFixture(QStringLiteral("table-2x2.rtf"))));
    std::unique_ptr<TEditForm> e(OpenEditor(report));
    // The engine and the opener must be in place when the PDF button is clicked, and they stay so
    // until the end of the test.
    RealPdfEngine engine;
    NoOpener opener;
    ASSERT_TRUE(e->PDFKnopClick());
    // The editor writes the PDF next to the report, as table.pdf.
    const QStringList pages = PdfPageTexts(dir.filePath(QStringLiteral("table.pdf")));
    ASSERT_FALSE(pages.isEmpty());
    // pdftotext lays the two cells of a row out with a run of spaces between them; three or more
    // show the columns stayed apart.
    EXPECT_TRUE(pages[0].contains(QRegularExpression(QStringLiteral("\\ba {3,}b\\b")))) << pages[0].toStdString();
    EXPECT_TRUE(pages[0].contains(QRegularExpression(QStringLiteral("\\b1 {3,}2\\b")))) << pages[0].toStdString();
    EXPECT_FALSE(pages[0].contains(QStringLiteral("ab12")));
}

// The editor's PDF takes the paper and orientation of the page set-up.
TEST(RtfTableInEditor, PdfUsesThePaperOfThePageSetUp)
{
    if (Tool(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    // the page set-up's printer: a PDF file printer of our own for this test
    QPrinter own(QPrinter::HighResolution);
    own.setOutputFormat(QPrinter::PdfFormat);
    // Captures the system printer in force and puts it back at the end of the scope, even when an
    // ASSERT leaves the test early.
    struct Restore {
        QPrinter* previous = SystemPrinter();
        ~Restore() { SetSystemPrinter(previous); }
    } restore;
    SetSystemPrinter(&own);
    QPrinter* printer = &own;
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("table.TMU"));
    WriteBytes(report, ReadBytes(EditorFixture(QStringLiteral("table-2x2.rtf"))));
    std::unique_ptr<TEditForm> e(OpenEditor(report));
    RealPdfEngine engine;
    NoOpener opener;
    MessageRecorder messages; // Yes: each export replaces the one before
    const struct {
        QPageSize::PageSizeId paper;
        QPageLayout::Orientation orientation;
        // In points, 72 to the inch: Letter in landscape is 11 x 8.5 inches = 792 x 612.
        double width, height; // points
    } cases[] = {
        {QPageSize::Letter, QPageLayout::Landscape, 792, 612},
        {QPageSize::A5, QPageLayout::Portrait, 420, 595},
        {QPageSize::A4, QPageLayout::Portrait, 595, 842},
    };
    for (const auto& c : cases) {
        // The set-up is changed before each export, so every PDF must follow the printer's current
        // paper and orientation.
        printer->setPageSize(QPageSize(c.paper));
        printer->setPageOrientation(c.orientation);
        SCOPED_TRACE(QPageSize(c.paper).name().toStdString());
        ASSERT_TRUE(e->PDFKnopClick());
        QProcess info;
        info.start(Tool(QStringLiteral("pdfinfo")), {dir.filePath(QStringLiteral("table.pdf"))});
        info.waitForFinished(60000);
        const QString out = QString::fromUtf8(info.readAllStandardOutput());
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(out);
        ASSERT_TRUE(m.hasMatch()) << out.toStdString();
        // whole pixels at 96 per inch: within a point
        EXPECT_NEAR(m.captured(1).toDouble(), c.width, 1) << out.toStdString();
        EXPECT_NEAR(m.captured(2).toDouble(), c.height, 1) << out.toStdString();
    }
}
