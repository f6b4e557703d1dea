// The report's PDF export below the editor: page cutting of short texts, fixed
// clock and seed give identical files, an unwritable target leaves no file.
#include "pdf/ReportPages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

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
