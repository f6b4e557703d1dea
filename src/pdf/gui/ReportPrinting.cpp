#include "pdf/gui/ReportPrinting.h"

#include "pdf/ReportPreviewPages.h"
#include "platform/SaveFile.h"
#include "platform/emf/EmfPlayer.h"
#include "platform/emf/EmfReader.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QtDebug>

#include <algorithm>
#include <memory>
#include <optional>

namespace qpdf {

namespace {

constexpr double kMmPerInch = 25.4;

void DrawPage(const emf::EmfReader& page, int index, QPainter& painter, const QRect& paper,
              const TReportPrintOptions& options)
{
    emf::EmfPlayer player;
    bool played = true;
    if (options.ForcePrintAsBitmap) {
        QImage bitmap(paper.size(), QImage::Format_RGB32);
        bitmap.fill(Qt::white);
        {
            QPainter onBitmap(&bitmap);
            played = player.play(page, onBitmap, QRectF(bitmap.rect()));
        }
        painter.drawImage(paper.topLeft(), bitmap);
    } else {
        played = player.play(page, painter, QRectF(paper));
    }
    if (!played)
        qWarning("printing: page %d not drawn whole: %s", index + 1, qPrintable(player.error()));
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
    const QSize sheet = pages.PageSizePx(first);
    const QSize ppi = pages.PagePxPerInch(first);
    if (printer.outputFormat() == QPrinter::PdfFormat && ppi.width() > 0 && ppi.height() > 0) {
        const QSizeF mm(sheet.width() * kMmPerInch / ppi.width(), sheet.height() * kMmPerInch / ppi.height());
        const bool landscape = mm.width() > mm.height();
        printer.setPageSize(QPageSize(landscape ? mm.transposed() : mm, QPageSize::Millimeter));
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    }
    printer.setPageOrientation(sheet.width() > sheet.height() ? QPageLayout::Landscape : QPageLayout::Portrait);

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
        if (QString reason; !file->Open(target, false, &reason))
            return failToFile(reason);
        copy = PdfCopy(printer, file->TemporaryPath());
    }
    QPrinter& device = copy ? *copy : printer;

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
        const QRect paper = device.paperRect(QPrinter::DevicePixel).toRect().translated(
            -device.pageRect(QPrinter::DevicePixel).toRect().topLeft());
        for (int n = 0; n < order.size() && pagesAdded; ++n) {
            if (n > 0)
                pagesAdded = device.newPage();
            if (pagesAdded)
                DrawPage(emf::EmfReader(pages.PageMetaFile(order[n])), order[n], painter, paper, options);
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
