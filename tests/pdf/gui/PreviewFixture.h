#pragma once
// Report pages for the preview and printing tests: A4 sheets at 96 px per inch,
// each recorded with a heading "Page N", lines of text, a frame and a diagonal.

#include "pdf/ReportPreviewPages.h"
#include "platform/emf/EmfPaintDevice.h"

#include <QFont>
#include <QPainter>

inline qpdf::TReportPageList MakeReport(int pageCount)
{
    qpdf::TReportPageList report;
    report.DocumentCaption = QStringLiteral("Test report");
    const QSize sheet(794, 1123);
    for (int n = 1; n <= pageCount; ++n) {
        const QString heading = QStringLiteral("Page %1").arg(n);
        const QByteArray metafile = emf::RecordEmfPage(sheet, 96, [&](QPainter& p) {
            p.setPen(QPen(Qt::black, 2));
            p.drawRect(QRect(38, 38, 718, 1047));
            p.setPen(QPen(Qt::darkBlue, 3));
            p.drawLine(QPoint(60, 1000), QPoint(730, 300));
            p.setBrush(QColor(250, 200, 40));
            p.drawEllipse(QRect(500, 120, 200, 120));
            QFont big(QStringLiteral("Liberation Sans"));
            big.setPixelSize(40);
            p.setFont(big);
            p.setPen(Qt::black);
            p.drawText(QPoint(60, 100), heading);
            QFont body(QStringLiteral("Liberation Sans"));
            body.setPixelSize(14);
            p.setFont(body);
            for (int line = 0; line < 40; ++line)
                p.drawText(QPoint(60, 280 + 19 * line),
                           QStringLiteral("Line %1 of page %2: temperatures at the output times.").arg(line + 1).arg(n));
        });
        report.Pages.push_back({metafile, sheet, QPoint(23, 23), heading + QStringLiteral("\nLines of text")});
    }
    return report;
}

// The 25-page report, made once.
inline qpdf::TReportPageList& Report25()
{
    static qpdf::TReportPageList report = MakeReport(25);
    return report;
}
