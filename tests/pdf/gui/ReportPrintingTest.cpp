// Report printing into a PDF printer: the chosen range of pages, the copies,
// the sheet's size, and the PDF file asked for when no printer is installed.
// The files are read with pdfinfo and pdftotext.

#include "NoFileGrowth.h"
#include "OutsideTool.h"
#include "PreviewFixture.h"

#include "pdf/gui/GDIPagesPreview.h"

#include <QAbstractPrintDialog>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVector>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace qpdf;

namespace {

std::unique_ptr<QPrinter> PdfPrinter(const QString& file)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(file);
    return printer;
}

QString PdfInfo(const QString& file, const char* field)
{
    const OutsideToolResult r = RunOutsideTool(QStringLiteral("pdfinfo"), {file});
    const QRegularExpression line(QStringLiteral("^%1:\\s*(.*)$").arg(QLatin1String(field)),
                                  QRegularExpression::MultilineOption);
    return line.match(QString::fromStdString(r.Out)).captured(1).trimmed();
}

// The heading of each page as pdftotext reads them, in order.
QStringList Headings(const QString& file)
{
    const OutsideToolResult r = RunOutsideTool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    QStringList headings;
    const QRegularExpression heading(QStringLiteral("^(Page \\d+)$"), QRegularExpression::MultilineOption);
    const QString text = QString::fromStdString(r.Out).replace(QLatin1Char('\f'), QLatin1Char('\n'));
    for (auto it = heading.globalMatch(text); it.hasNext();)
        headings << it.next().captured(1);
    return headings;
}

// Each page's size (points) and the box of its heading's first word, as
// pdftotext -bbox reads them.
struct PrintedPage {
    QSizeF Size;
    QRectF Heading;
};

QVector<PrintedPage> PrintedPages(const QString& file)
{
    const OutsideToolResult r =
        RunOutsideTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    const QString html = QString::fromStdString(r.Out);
    const QRegularExpression page(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">"));
    const QRegularExpression heading(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">Page</word>"));
    QVector<PrintedPage> pages;
    for (auto it = page.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        PrintedPage printed{QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()), {}};
        const qsizetype end = html.indexOf(QStringLiteral("</page>"), m.capturedEnd());
        const auto h = heading.match(html.left(end), m.capturedEnd());
        if (h.hasMatch())
            printed.Heading = QRectF(QPointF(h.captured(1).toDouble(), h.captured(2).toDouble()),
                                     QPointF(h.captured(3).toDouble(), h.captured(4).toDouble()));
        pages.push_back(printed);
    }
    return pages;
}

} // namespace

// A report of portrait pages with one landscape page: every printed page has
// its own paper, whatever page the range starts at, and keeps its proportions
// (the heading, drawn alike on every page, sits and measures the same).
TEST(ReportPrinting, EachPageOnItsOwnPaper)
{
    if (!HasProgram(QStringLiteral("pdftotext")))
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    TReportPageList report = MakeReport(5, {2});
    QTemporaryDir dir;
    const struct {
        int from, to;
        bool bitmap;
        QString landscape; // per printed page: L or P
    } cases[] = {
        {1, 0, false, "PLPPP"},
        {2, 4, false, "LPP"},
        {1, 3, true, "PLP"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString file = dir.filePath(QStringLiteral("mixed%1.pdf").arg(++n));
        TGDIPagesPreview preview;
        preview.SetPages(&report);
        preview.SetPrinter(PdfPrinter(file));
        preview.PrintOptions.ForcePrintAsBitmap = c.bitmap;
        ASSERT_TRUE(preview.PrintPages(c.from, c.to)) << c.from << ".." << c.to;
        const QVector<PrintedPage> printed = PrintedPages(file);
        ASSERT_EQ(printed.size(), c.landscape.size()) << c.from << ".." << c.to;
        for (int i = 0; i < printed.size(); ++i) {
            // A4 of 794 x 1123 px at 96 px per inch: 595.5 x 842.25 points.
            const QSizeF a4 = c.landscape[i] == u'L' ? QSizeF(842.25, 595.5) : QSizeF(595.5, 842.25);
            EXPECT_NEAR(printed[i].Size.width(), a4.width(), 1.5) << c.from << ".." << c.to << " page " << i;
            EXPECT_NEAR(printed[i].Size.height(), a4.height(), 1.5) << c.from << ".." << c.to << " page " << i;
            if (c.bitmap)
                continue; // no text to read
            // The heading at (60, 100 - ascent) px, 40 px high: 45 points from the left edge.
            EXPECT_NEAR(printed[i].Heading.left(), 45, 1.5) << c.from << ".." << c.to << " page " << i;
            EXPECT_NEAR(printed[i].Heading.width(), printed[0].Heading.width(), 1.0)
                << c.from << ".." << c.to << " page " << i;
            EXPECT_NEAR(printed[i].Heading.height(), printed[0].Heading.height(), 1.0)
                << c.from << ".." << c.to << " page " << i;
        }
    }
}

TEST(ReportPrinting, ChosenPagesAndCopies)
{
    if (!HasProgram(QStringLiteral("pdfinfo")) || !HasProgram(QStringLiteral("pdftotext")))
        GTEST_SKIP() << "pdfinfo and pdftotext (poppler-utils) are not installed";
    TReportPageList report = MakeReport(5);
    QTemporaryDir dir;
    const struct {
        int from, to, copies;
        bool collate;
        QStringList headings;
    } cases[] = {
        {2, 0, 1, true, {"Page 2", "Page 3", "Page 4", "Page 5"}},
        {0, 9, 1, true, {"Page 1", "Page 2", "Page 3", "Page 4", "Page 5"}},
        {3, 3, 1, true, {"Page 3"}},
        {4, 5, 2, true, {"Page 4", "Page 5", "Page 4", "Page 5"}},
        {4, 5, 2, false, {"Page 4", "Page 4", "Page 5", "Page 5"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString file = dir.filePath(QStringLiteral("print%1.pdf").arg(++n));
        TGDIPagesPreview preview;
        preview.SetPages(&report);
        auto printer = PdfPrinter(file);
        printer->setCopyCount(c.copies);
        printer->setCollateCopies(c.collate);
        preview.SetPrinter(std::move(printer));
        ASSERT_TRUE(preview.PrintPages(c.from, c.to)) << c.from << ".." << c.to;
        EXPECT_EQ(PdfInfo(file, "Pages"), QString::number(c.headings.size())) << c.from << ".." << c.to;
        EXPECT_EQ(Headings(file), c.headings) << c.from << ".." << c.to;
        const QString size = PdfInfo(file, "Page size");
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^595(\\.\\d+)? x 84[12](\\.\\d+)? pts")).match(size).hasMatch())
            << "A4: " << size.toStdString();
        EXPECT_EQ(PdfInfo(file, "Title"), QStringLiteral("Test report"));
    }
}

// Nothing to print: an empty report or a range past the last page.
TEST(ReportPrinting, NothingToPrint)
{
    QTemporaryDir dir;
    TReportPageList empty;
    TReportPageList report = MakeReport(2);
    const struct {
        TReportPageList* pages;
        int from, to;
    } cases[] = {{&empty, 1, 0}, {&report, 3, 0}, {&report, 2, 1}};
    for (const auto& c : cases) {
        const QString file = dir.filePath(QStringLiteral("none.pdf"));
        TGDIPagesPreview preview;
        preview.SetPages(c.pages);
        preview.SetPrinter(PdfPrinter(file));
        EXPECT_FALSE(preview.PrintPages(c.from, c.to)) << c.from << ".." << c.to;
        EXPECT_FALSE(QFile::exists(file));
    }
}

// A page of the range that cannot be read stops the job before anything is
// printed, and the user is told which page.
TEST(ReportPrinting, UnreadablePageFailsVisibly)
{
    TReportPageList report = MakeReport(3);
    report.Pages[1].MetaFile = report.Pages[1].MetaFile.left(40); // cut off
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("damaged.pdf"));
    TGDIPagesPreview preview;
    preview.SetPages(&report);
    preview.SetPrinter(PdfPrinter(file));
    QStringList errors;
    preview.PrintOptions.ShowError = [&](const QString& message) { errors << message; };
    EXPECT_FALSE(preview.PrintPages(1, 0));
    EXPECT_FALSE(QFile::exists(file));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("Page 2"))) << errors[0].toStdString();
    // a range without the damaged page prints
    errors.clear();
    EXPECT_TRUE(preview.PrintPages(3, 3));
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(QFile::exists(file));
}

// With no printer installed the pages go to the PDF file the user names;
// cancelling the choice prints nothing.
TEST(ReportPrinting, WithoutPrinterPrintsToAPdfFile)
{
    if (PrinterInstalled())
        GTEST_SKIP() << "a printer is installed here";
    if (!HasProgram(QStringLiteral("pdfinfo")))
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    TReportPageList report = MakeReport(3);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("report.pdf"));
    TGDIPagesPreview preview;
    preview.SetPages(&report);
    preview.ChoosePrintFile = [] { return QString(); };
    EXPECT_FALSE(preview.PrintPages(1, 0));
    EXPECT_FALSE(QFile::exists(file));
    preview.ChoosePrintFile = [&] { return file; };
    ASSERT_TRUE(preview.PrintPages(1, 2));
    EXPECT_EQ(PdfInfo(file, "Pages"), QStringLiteral("2"));
}

// Asked with the print dialog: its range is the report's pages; cancelling
// prints nothing.
TEST(ReportPrinting, CancelledPrintDialogPrintsNothing)
{
    TReportPageList report = MakeReport(4);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("dialog.pdf"));
    TGDIPagesPreview preview;
    preview.SetPages(&report);
    preview.SetPrinter(PdfPrinter(file));
    int minPage = 0, maxPage = 0;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QAbstractPrintDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        minPage = dialog->minPage();
        maxPage = dialog->maxPage();
        dialog->reject();
    });
    EXPECT_FALSE(preview.PrintPages(-1, -1));
    EXPECT_EQ(minPage, 1);
    EXPECT_EQ(maxPage, 4);
    EXPECT_FALSE(QFile::exists(file));
}

// A print to a file that the disk cannot take part-way is reported with the
// file and the system's reason, keeps the old file and leaves no other behind;
// the printer prints as before once there is room, and then replaces the file.
TEST(ReportPrinting, FailedPrintToAFileKeepsTheOldFile)
{
    if (!HasProgram(QStringLiteral("pdfinfo")))
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    TReportPageList report = MakeReport(8);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("old.pdf"));
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old print");
    }
    TGDIPagesPreview preview;
    preview.SetPages(&report);
    preview.SetPrinter(PdfPrinter(file));
    QStringList errors, filesWhileTold;
    preview.PrintOptions.ShowError = [&](const QString& message) {
        errors << message;
        filesWhileTold = QDir(dir.path()).entryList(QDir::Files);
    };
    bool printed = true;
    {
        NoFileGrowth full(20 * 1024);
        printed = preview.PrintPages(1, 0);
    }
    EXPECT_FALSE(printed);
    EXPECT_EQ(errors, QStringList(QStringLiteral("Unable to print to %1: %2")
                                      .arg(file, QString::fromLocal8Bit(std::strerror(EFBIG)))));
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old print"));
    kept.close();
    EXPECT_EQ(filesWhileTold, QStringList(QStringLiteral("old.pdf")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList(QStringLiteral("old.pdf")));
    EXPECT_EQ(preview.Printer().outputFileName(), file);

    errors.clear();
    ASSERT_TRUE(preview.PrintPages(1, 0));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(PdfInfo(file, "Pages"), QStringLiteral("8"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList(QStringLiteral("old.pdf")));
}
