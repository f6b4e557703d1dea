/*
 * Prints a report text through Qt's printer, page by page, and offers that printing to the
 * library's report services. PrintReportOn splits the text at CRLF, wraps each line to the
 * printable width in an 8-point typewriter font and starts new pages as lines run out of room.
 * PrintReportWithDialog first lets the user choose a printer, and InstallReportPrinter makes that
 * dialog path the report services' print action.
 */
#include "crash/print/KrlReportPrinter.h"

#include "crash/KrlReportTypes.h"

#include <QFont>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>
#include <QtGlobal>

#include <cmath>

namespace krl {

bool PrintReportOn(QPrinter& printer, const WideString& report, const WideString& documentName)
{
    printer.setDocName(QString::fromStdU16String(documentName));
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer)) {
        qWarning("Bug report: the printer did not start the document");
        return false;
    }
    // Pixels per millimetre, so the margins are given in millimetres: at 600 dpi that is about
    // 23.6, and the 10 mm top margin becomes 236 pixels.
    const double dpmX = printer.logicalDpiX() / 25.4, dpmY = printer.logicalDpiY() / 25.4;
    const QRect page = printer.pageLayout().fullRectPixels(printer.resolution());
    const int top = int(10 * dpmY + 0.5);
    // The lowest y a row may reach, which leaves twice the top margin (20 mm) free at the bottom.
    const int bottom = page.height() - 2 * top;
    const int left = int(20 * dpmX + 0.5);
    const int width = page.width() - left - int(10 * dpmX + 0.5);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(8);
    painter.setFont(font);
    // Wrapped between words; a word longer than the line is broken inside it.
    // A line that does not fit below the last goes whole to the next page; only
    // a line taller than a page goes on over pages, so every character lands on paper.
    QTextOption wrap(Qt::AlignLeft | Qt::AlignTop);
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const QString text = QString::fromStdU16String(report);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    int y = top;
    bool ok = true;
    for (qsizetype i = 0; i < lines.size() && ok; ++i) {
        // A report ending in CRLF splits into a last empty string, which is skipped so no blank
        // line is printed after the text.
        if (i == lines.size() - 1 && lines[i].isEmpty())
            break;
        // An empty line is laid out as one space, so it still takes one row's height.
        QTextLayout layout(lines[i].isEmpty() ? QStringLiteral(" ") : lines[i], font, &printer);
        layout.setTextOption(wrap);
        layout.beginLayout();
        for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine())
            row.setLineWidth(width);
        layout.endLayout();
        int lineHeight = 0;
        for (int r = 0; r < layout.lineCount(); ++r)
            lineHeight += int(std::ceil(layout.lineAt(r).height()));
        // Only a line that is not already at the top and fits on one page moves whole to the next
        // page.
        if (y + lineHeight > bottom && y > top && top + lineHeight <= bottom) {
            if (!printer.newPage()) {
                ok = false;
                break;
            }
            y = top;
        }
        for (int r = 0; r < layout.lineCount(); ++r) {
            const QTextLine row = layout.lineAt(r);
            const int height = int(std::ceil(row.height()));
            if (y + height > bottom && y > top) {
                if (!printer.newPage()) {
                    ok = false;
                    break;
                }
                y = top;
            }
            // row.y() is the row's offset inside the layout; subtracting it puts the row's top at
            // y.
            row.draw(&painter, QPointF(left, y - row.y()));
            y += height;
        }
    }
    // The painter is ended even after a failed page, and either failure makes the result false.
    return painter.end() && ok;
}

bool PrintReportWithDialog(const WideString& report, const WideString& documentName, QWidget* parent)
{
    QPrinter printer;
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return PrintReportOn(printer, report, documentName);
}

void InstallReportPrinter()
{
    ReportServices().printReport = [](const WideString& report, const WideString& name) {
        return PrintReportWithDialog(report, name, nullptr);
    };
}

} // namespace krl
