// The report's PDF export below the editor: page cutting of short texts, fixed
// clock and seed give identical files, an unwritable target leaves no file, a
// table's grid ends with the page's text and keeps off the paragraphs around it.
#include "OutsideTool.h"
#include "TableEdgesOnPage.h"

#include "pdf/ReportPages.h"
#include "platform/richtext/RtfReader.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

using namespace qpdf;

namespace {

TReportPageOptions Fixed()
{
    TReportPageOptions options;
    options.Services = TPdfDocumentServices{[] { return PdfEncodeDateTime(2024, 1, 2, 3, 4, 5); },
                                            PdfSeededRandom(7), nullptr};
    return options;
}

QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(ReportPages, EmptyDocumentIsOnePage)
{
    QTextDocument doc;
    EXPECT_EQ(ReportPageStarts(doc, {}), QVector<int>{0});
}

TEST(ReportPages, PageBreaksAndNoEmptyLastPage)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextBlockFormat breakBefore;
    breakBefore.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    cursor.insertText(QStringLiteral("one"));
    cursor.insertBlock(breakBefore);
    cursor.insertText(QStringLiteral("two"));
    cursor.insertBlock(breakBefore);
    cursor.insertText(QStringLiteral("three"));
    EXPECT_EQ(ReportPageStarts(doc, {}), (QVector<int>{0, 4, 8}));
}

TEST(ReportPages, FixedClockAndSeedGiveIdenticalFiles)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("Temperature after 90 minutes\nLayer 3: concrete, 120 mm 100% dry"));
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.pdf")), b = dir.filePath(QStringLiteral("b.pdf"));
    ASSERT_TRUE(ExportReportDocument(doc, Fixed(), a).Written);
    ASSERT_TRUE(ExportReportDocument(doc, Fixed(), b).Written);
    const QByteArray first = Read(a);
    EXPECT_TRUE(first.startsWith("%PDF-"));
    EXPECT_EQ(first, Read(b));
}

TEST(ReportPages, UnwritableTargetLeavesNoFile)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("text"));
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("missing/folder/report.pdf"));
    const TReportExportResult result = ExportReportDocument(doc, Fixed(), target);
    EXPECT_FALSE(result.Written);
    EXPECT_FALSE(result.Error.isEmpty());
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// A bordered table running on to the next page: on the first page its grid ends
// with the text, above the footer, as the page's clip says; nothing reaches the
// bottom of the sheet.
TEST(ReportPages, TableGridKeepsToThePageTextArea)
{
    if (!HasProgram(QStringLiteral("pdftoppm")))
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed; the page is not looked at";
    QTextDocument doc;
    QTextCursor cursor(&doc);
    for (int i = 0; i < 40; ++i)
        cursor.insertText(QStringLiteral("text line %1\n").arg(i));
    QTextTableFormat format;
    format.setBorder(1);
    QTextTable* table = cursor.insertTable(60, 2, format);
    for (int r = 0; r < 60; ++r)
        table->cellAt(r, 0).firstCursorPosition().insertText(QStringLiteral("row%1").arg(r));
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("\nafter table"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("table.pdf"));
    ASSERT_TRUE(ExportReportDocument(doc, Fixed(), pdf).Written);
    const QString base = dir.filePath(QStringLiteral("page1"));
    RunOutsideTool(QStringLiteral("pdftoppm"),
                   {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-gray"),
                    QStringLiteral("-png"), QStringLiteral("-singlefile"), QStringLiteral("-f"),
                    QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), pdf, base});
    const QImage page = QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_FALSE(page.isNull());
    // the sheet's last 4 mm, below the page number
    const int band = int(4 / 25.4 * 60);
    int marked = 0;
    for (int y = page.height() - band; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            marked += qGray(page.pixel(x, y)) < 250;
    EXPECT_EQ(marked, 0);
}

// Bordered tables read from rich text, each between two paragraphs: on the
// exported page the grid's horizontal edges lie between the lines of those
// paragraphs, not across them, and the rows of a table are equally tall.
TEST(ReportPages, TableGridKeepsOffTheParagraphsAround)
{
    if (!HasProgram(QStringLiteral("pdftoppm")) || !HasProgram(QStringLiteral("pdftotext")))
        GTEST_SKIP() << "pdftoppm and pdftotext (poppler-utils) are not installed; the page is not looked at";
    const QByteArray edges = "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs";
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20\n";
    for (int t = 0; t < 3; ++t) {
        rtf += "before" + QByteArray::number(t) + " paragraph\\par\n";
        for (int r = 0; r < 3; ++r)
            rtf += "\\trowd" + edges + "\\cellx1500" + edges + "\\cellx4000\\pard\\intbl T" + QByteArray::number(t) +
                   " row" + QByteArray::number(r) + "\\cell gy\\cell\\row\n";
        rtf += "\\pard after" + QByteArray::number(t) + " gjpq\\par\n";
    }
    rtf += "}";
    QTextDocument doc;
    ASSERT_EQ(ReadRtf(rtf, doc).Status, TRtfReadResult::Complete);
    // every paragraph indented, also in the cells, as the editor shows them
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
        f.setLeftMargin(12);
        QTextCursor(b).setBlockFormat(f);
    }
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("tables.pdf"));
    ASSERT_TRUE(ExportReportDocument(doc, Fixed(), pdf).Written);
    EXPECT_EQ(TableEdgeFaults(pdf, dir.path(), 3, 3, QStringLiteral("(before|after)\\d")).join(u'\n').toStdString(),
              "");
}
