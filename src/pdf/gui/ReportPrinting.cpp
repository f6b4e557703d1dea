#include "pdf/gui/ReportPrinting.h"

#include "pdf/ReportPreviewPages.h"
#include "platform/SaveFile.h"
#include "platform/emf/EmfPlayer.h"
#include "platform/emf/EmfReader.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScopeGuard>
#include <QtDebug>

#include <algorithm>
#include <memory>
#include <optional>

namespace qpdf {

namespace {

constexpr double kMmPerInch = 25.4;

void DrawPage(const emf::EmfReader& page, int index, QPainter& painter, const QRectF& frame,
              const TReportPrintOptions& options)
{
    emf::EmfPlayer player;
    bool played = true;
    if (options.ForcePrintAsBitmap) {
        QImage bitmap(frame.size().toSize(), QImage::Format_RGB32);
        bitmap.fill(Qt::white);
        {
            QPainter onBitmap(&bitmap);
            played = player.play(page, onBitmap, QRectF(bitmap.rect()));
        }
        painter.drawImage(frame.topLeft(), bitmap);
    } else {
        played = player.play(page, painter, frame);
    }
    if (!played)
        qWarning("printing: page %d not drawn whole: %s", index + 1, qPrintable(player.error()));
}

// The paper of page `index`: a PDF printer takes the page's own size, any
// other printer keeps its paper turned to the page's orientation.
QPageLayout PaperFor(const IReportPageSource& pages, int index, const QPageLayout& printerPaper, bool pdf)
{
    const QSize sheet = pages.PageSizePx(index);
    const QSize ppi = pages.PagePxPerInch(index);
    QSizeF size(sheet);
    if (ppi.width() > 0 && ppi.height() > 0)
        size = QSizeF(sheet.width() * kMmPerInch / ppi.width(), sheet.height() * kMmPerInch / ppi.height());
    const bool landscape = size.width() > size.height();
    QPageLayout paper = printerPaper;
    if (pdf && ppi.width() > 0 && ppi.height() > 0)
        paper = QPageLayout(QPageSize(landscape ? size.transposed() : size, QPageSize::Millimeter),
                            QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter);
    paper.setOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    return paper;
}

// Where page `index` goes on the device's current paper, in device pixels: at
// its own size from the paper's corner, made smaller with its proportions kept
// only when the paper cannot hold it.
QRectF PageFrame(const IReportPageSource& pages, int index, const QPrinter& device)
{
    const QRectF paperPx = device.paperRect(QPrinter::DevicePixel);
    const QRectF paperInch = device.paperRect(QPrinter::Inch);
    const QPointF corner = paperPx.topLeft() - device.pageRect(QPrinter::DevicePixel).topLeft();
    const QSize sheet = pages.PageSizePx(index);
    const QSize ppi = pages.PagePxPerInch(index);
    if (sheet.isEmpty() || ppi.width() <= 0 || ppi.height() <= 0 || paperInch.isEmpty())
        return QRectF(corner, paperPx.size());
    const QSizeF natural(sheet.width() * (paperPx.width() / paperInch.width()) / ppi.width(),
                         sheet.height() * (paperPx.height() / paperInch.height()) / ppi.height());
    const double fit =
        std::min({1.0, paperPx.width() / natural.width(), paperPx.height() / natural.height()});
    return QRectF(corner, natural * fit);
}

// A PDF printer set up as `p` (paper, resolution, title), writing `file`.
std::unique_ptr<QPrinter> PdfCopy(const QPrinter& p, const QString& file)
{
    auto copy = std::make_unique<QPrinter>(QPrinter::HighResolution);
    copy->setOutputFormat(QPrinter::PdfFormat);
    copy->setResolution(p.resolution());
    copy->setFullPage(p.fullPage());
    copy->setPageLayout(p.pageLayout());
    copy->setDocName(p.docName());
    copy->setCreator(p.creator());
    copy->setColorMode(p.colorMode());
    copy->setPdfVersion(p.pdfVersion());
    copy->setFontEmbeddingEnabled(p.fontEmbeddingEnabled());
    copy->setOutputFileName(file);
    return copy;
}

} // namespace

bool PrinterInstalled()
{
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

bool PrintReportPages(const IReportPageSource& pages, QPrinter& printer, int printFrom, int printTo,
                      const TReportPrintOptions& options)
{
    const int count = pages.PageCount();
    if (count == 0)
        return false;
    const int first = std::max(printFrom - 1, 0);
    const int last = printTo == 0 ? count - 1 : std::min(printTo - 1, count - 1);
    if (first > last)
        return false;

    QString title = pages.Caption();
    if (title.isEmpty())
        title = options.Application;
    if (title.isEmpty())
        title = QGuiApplication::applicationDisplayName();
    printer.setDocName(title);
    printer.setFullPage(true);
    // Each page gets its own paper; the printer's own setting comes back after the job.
    const QPageLayout printerPaper = printer.pageLayout();
    const bool pdf = printer.outputFormat() == QPrinter::PdfFormat;

    // A file or a device without copies of its own gets the pages repeated.
    const bool ownCopies = printer.outputFormat() == QPrinter::PdfFormat || !printer.supportsMultipleCopies();
    const int copies = ownCopies ? std::max(printer.copyCount(), 1) : 1;
    const bool collate = printer.collateCopies();
    QVector<int> order;
    for (int round = 0; round < (collate ? copies : 1); ++round)
        for (int i = first; i <= last; ++i)
            for (int k = 0; k < (collate ? 1 : copies); ++k)
                order.push_back(i);

    const auto fail = [&options](const QString& message) {
        qWarning("printing: %s", qPrintable(message));
        if (options.ShowError)
            options.ShowError(message);
        return false;
    };

    // Every page is read before the job starts: a job with a page missing is no report.
    for (int i = first; i <= last; ++i)
        if (!emf::EmfReader(pages.PageMetaFile(i)).ok())
            return fail(QStringLiteral("Page %1 of the report could not be read; nothing was printed.").arg(i + 1));

    // A print to a file goes to a new file beside it, written by a copy of the
    // printer, which takes the file's place only when the whole PDF reached the
    // disk: a print that fails part-way keeps the old file and the printer.
    const QString target = printer.outputFileName();
    std::optional<TReplacementFile> file;
    std::unique_ptr<QPrinter> copy;
    // The new file goes before the user is told.
    const auto failToFile = [&](const QString& reason) {
        copy.reset();
        file.reset();
        return fail(QStringLiteral("Unable to print to %1: %2")
                        .arg(target, reason.isEmpty() ? QStringLiteral("the file was written incompletely") : reason));
    };
    if (!target.isEmpty()) {
        file.emplace();
        if (QString reason; !file->Open(target, TSaveName::Chosen, &reason))
            return failToFile(reason);
        copy = PdfCopy(printer, file->TemporaryPath());
    }
    QPrinter& device = copy ? *copy : printer;
    const auto restorePaper = qScopeGuard([&] {
        if (!copy)
            printer.setPageLayout(printerPaper);
    });
    device.setPageLayout(PaperFor(pages, order[0], printerPaper, pdf));

    QPainter painter;
    if (!painter.begin(&device)) {
        if (copy)
            return failToFile(WriteFailureReason(file->TemporaryPath()));
        return fail(QStringLiteral("The printer \"%1\" could not start").arg(printer.printerName()));
    }
    bool pagesAdded = true;
    {
        struct BusyCursor {
            BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
            ~BusyCursor() { QApplication::restoreOverrideCursor(); }
        } busy;
        for (int n = 0; n < order.size() && pagesAdded; ++n) {
            if (n > 0) {
                device.setPageLayout(PaperFor(pages, order[n], printerPaper, pdf));
                pagesAdded = device.newPage();
            }
            if (pagesAdded)
                DrawPage(emf::EmfReader(pages.PageMetaFile(order[n])), order[n], painter,
                         PageFrame(pages, order[n], device), options);
        }
    }
    const bool ended = painter.end();
    if (!copy) {
        if (!pagesAdded || !ended || printer.printerState() == QPrinter::Error)
            return fail(QStringLiteral("The printer \"%1\" could not print the report").arg(printer.printerName()));
        return true;
    }
    const QString written = file->TemporaryPath();
    copy.reset(); // the copy lets go of its file
    QByteArray bytes;
    QString reason;
    if (!ReadExistingFile(written, bytes, &reason) || !PdfBytesWhole(bytes))
        return failToFile(reason.isEmpty() ? WriteFailureReason(written) : reason);
    if (!file->Commit(&reason))
        return failToFile(reason);
    return true;
}

} // namespace qpdf
