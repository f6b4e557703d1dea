/*
 * Supplies the preview and printing tests with report pages held in memory instead of a report
 * engine. TReportPageList answers the IReportPageSource queries straight from its public fields,
 * so a test builds or alters a report by assigning to them. MakeReport fills the page list with
 * one recorded metafile per page, and Report25 keeps a single 25-page instance for every caller.
 */
#pragma once
// Report pages for the preview and printing tests: a page list kept in memory,
// and a report of A4 sheets at 96 px per inch, each recorded with a heading
// "Page N", lines of text, a frame, an ellipse and a diagonal.

#include "pdf/ReportPreviewPages.h"
#include "platform/emf/EmfPaintDevice.h"

#include <QFont>
#include <QList>
#include <QPainter>

namespace qpdf {

// One recorded page: its metafile bytes, size and offset in pixels, and its text, returned
// unchanged by the list's queries.
struct TReportPage {
    QByteArray MetaFile;
    QSize SizePx;
    QPoint OffsetPx;
    QString Text;
};

// Every field is public and every query returns a field, so a test changes the report by assigning
// to it, as when it cuts a page's metafile short.
class TReportPageList : public IReportPageSource {
public:
    QVector<TReportPage> Pages;
    QSize PxPerInch{96, 96};
    int LineHeight = 19;
    QString DocumentCaption;
    bool Outlines = false;
    QVector<TReportOutlineEntry> OutlineEntries;
    QVector<TReportLink> LinkList;
    QVector<QPair<QString, TReportBookmark>> Bookmarks;

    int PageCount() const override { return int(Pages.size()); }
    // An index out of range gives empty bytes, an A4 portrait size of 794 x 1123, a zero offset
    // and empty text instead of failing.
    QByteArray PageMetaFile(int index) const override { return Has(index) ? Pages[index].MetaFile : QByteArray(); }
    QSize PageSizePx(int index) const override { return Has(index) ? Pages[index].SizePx : QSize(794, 1123); }
    QPoint PageOffsetPx(int index) const override { return Has(index) ? Pages[index].OffsetPx : QPoint(); }
    QString PageText(int index) const override { return Has(index) ? Pages[index].Text : QString(); }
    // Every page reports the same resolution, whatever its index.
    QSize PagePxPerInch(int) const override { return PxPerInch; }
    int LineHeightPx() const override { return LineHeight; }
    QString Caption() const override { return DocumentCaption; }
    bool UseOutlines() const override { return Outlines; }
    QVector<TReportOutlineEntry> Outline() const override { return OutlineEntries; }
    QVector<TReportLink> Links() const override { return LinkList; }
    std::optional<TReportBookmark> Bookmark(const QString& name) const override
    {
        // Linear search; with duplicate names the first entry wins, and an unknown name gives
        // nullopt.
        for (const auto& [key, mark] : Bookmarks)
            if (key == name)
                return mark;
        return std::nullopt;
    }
    // Refuses every export whatever its arguments.
    bool ExportPDF(const QString&, bool, bool) override { return false; }

private:
    bool Has(int index) const { return index >= 0 && index < Pages.size(); }
};

} // namespace qpdf

// Pages numbered in `landscape` (1-based) are A4 turned on its side.
inline qpdf::TReportPageList MakeReport(int pageCount, const QList<int>& landscape = {})
{
    qpdf::TReportPageList report;
    report.DocumentCaption = QStringLiteral("Test report");
    for (int n = 1; n <= pageCount; ++n) {
        // Landscape sheets hold fewer lines: 40 lines starting at y 280 with a step of 19 end at
        // 1021 on the 1123 px portrait height, and 24 lines end at 717 on the 794 px landscape
        // height.
        const QSize sheet = landscape.contains(n) ? QSize(1123, 794) : QSize(794, 1123);
        const int lines = landscape.contains(n) ? 24 : 40;
        const QString heading = QStringLiteral("Page %1").arg(n);
        const QByteArray metafile = emf::RecordEmfPage(sheet, 96, [&](QPainter& p) {
            p.setPen(QPen(Qt::black, 2));
            // A frame 38 px inside each edge of the sheet.
            p.drawRect(QRect(QPoint(38, 38), sheet - QSize(76, 76)));
            p.setPen(QPen(Qt::darkBlue, 3));
            p.drawLine(QPoint(60, 1000), QPoint(730, 300));
            p.setBrush(QColor(250, 200, 40));
            p.drawEllipse(QRect(500, 120, 200, 120));
            QFont big(QStringLiteral("Liberation Sans"));
            big.setPixelSize(40);
            p.setFont(big);
            p.setPen(Qt::black);
            // The heading's baseline sits at (60, 100) on every page, so its position and size on
            // paper can be compared from page to page.
            p.drawText(QPoint(60, 100), heading);
            QFont body(QStringLiteral("Liberation Sans"));
            body.setPixelSize(14);
            p.setFont(body);
            for (int line = 0; line < lines; ++line)
                p.drawText(QPoint(60, 280 + 19 * line),
                           QStringLiteral("Line %1 of page %2: temperatures at the output times.").arg(line + 1).arg(n));
        });
        // Every page gets the same (23, 23) offset and a text of its heading plus a fixed second
        // line.
        report.Pages.push_back({metafile, sheet, QPoint(23, 23), heading + QStringLiteral("\nLines of text")});
    }
    return report;
}

// The 25-page report, made once.
inline qpdf::TReportPageList& Report25()
{
    // A function-local static is built once, on the first call, and every caller gets the same
    // object, so a change made by one test is seen by the tests that run after it.
    static qpdf::TReportPageList report = MakeReport(25);
    return report;
}
