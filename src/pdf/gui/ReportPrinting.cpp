#include "pdf/gui/ReportPrinting.h"

#include "pdf/ReportPreviewPages.h"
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

    // Every page is read before the job starts: a job with a page missing is no report.
    for (int i = first; i <= last; ++i) {
        if (!emf::EmfReader(pages.PageMetaFile(i)).ok()) {
            const QString message =
                QStringLiteral("Page %1 of the report could not be read; nothing was printed.").arg(i + 1);
            qWarning("printing: %s", qPrintable(message));
            if (options.ShowError)
                options.ShowError(message);
            return false;
        }
    }

    QPainter painter;
    if (!painter.begin(&printer)) {
        qWarning("printing: the printer \"%s\" could not start", qPrintable(printer.printerName()));
        return false;
    }
    struct BusyCursor {
        BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
        ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    } busy;
    const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect().translated(
        -printer.pageRect(QPrinter::DevicePixel).toRect().topLeft());
    for (int n = 0; n < order.size(); ++n) {
        if (n > 0)
            printer.newPage();
        DrawPage(emf::EmfReader(pages.PageMetaFile(order[n])), order[n], painter, paper, options);
    }
    painter.end();
    return true;
}

} // namespace qpdf
