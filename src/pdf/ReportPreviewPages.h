#pragma once
// What the report preview and report printing ask of a finished report: its
// pages (recordings with their sheet size, unprintable offsets and text), the
// resolution they were composed at, the outline, links and bookmarks, and the
// PDF export. TReportPageList keeps finished pages in memory.

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

#include <optional>

namespace qpdf {

struct TReportOutlineEntry {
    QString Title;
    int Level = 0;
    int Page = 1; // 1-based
    int Y = 0;    // px on the sheet
};

struct TReportLink {
    QString Target; // bookmark name
    int Page = 1;   // 1-based
    QRect Rect;     // px on the sheet
};

struct TReportBookmark {
    int Page = 1; // 1-based
    int Y = 0;    // px on the sheet
};

class IReportPageSource {
public:
    virtual ~IReportPageSource() = default;

    virtual int PageCount() const = 0;
    // The recording of page `index` (0-based); empty out of range or when it cannot be unpacked.
    virtual QByteArray PageMetaFile(int index) const = 0;
    // Sheet size and unprintable offsets in px of page `index`; the sheet size
    // of the document out of range.
    virtual QSize PageSizePx(int index) const = 0;
    virtual QPoint PageOffsetPx(int index) const = 0;
    virtual QString PageText(int index) const = 0;
    // Pixels per inch the pages were composed at.
    virtual QSize PrinterPxPerInch() const = 0;
    // The line height in px at that resolution (the preview's scroll step).
    virtual int LineHeightPx() const = 0;
    virtual QString Caption() const = 0;
    virtual bool UseOutlines() const = 0;
    virtual QVector<TReportOutlineEntry> Outline() const = 0;
    virtual QVector<TReportLink> Links() const = 0;
    virtual std::optional<TReportBookmark> Bookmark(const QString& name) const = 0;
    // Writes the pages as a PDF file; an empty name asks for one.
    virtual bool ExportPDF(const QString& fileName, bool showErrorOnScreen, bool launchAfter) = 0;
};

struct TReportPage {
    QByteArray MetaFile;
    QSize SizePx;
    QPoint OffsetPx;
    QString Text;
};

class TReportPageList : public IReportPageSource {
public:
    QVector<TReportPage> Pages;
    QSize PxPerInch{96, 96};
    QSize SheetPx{794, 1123}; // A4 at 96 px per inch
    int LineHeight = 19;
    QString DocumentCaption;
    bool Outlines = false;
    QVector<TReportOutlineEntry> OutlineEntries;
    QVector<TReportLink> LinkList;
    QVector<QPair<QString, TReportBookmark>> Bookmarks;

    int PageCount() const override { return int(Pages.size()); }
    QByteArray PageMetaFile(int index) const override;
    QSize PageSizePx(int index) const override;
    QPoint PageOffsetPx(int index) const override;
    QString PageText(int index) const override;
    QSize PrinterPxPerInch() const override { return PxPerInch; }
    int LineHeightPx() const override { return LineHeight; }
    QString Caption() const override { return DocumentCaption; }
    bool UseOutlines() const override { return Outlines; }
    QVector<TReportOutlineEntry> Outline() const override { return OutlineEntries; }
    QVector<TReportLink> Links() const override { return LinkList; }
    std::optional<TReportBookmark> Bookmark(const QString& name) const override;
    // Renders every page into one PDF file written whole (an earlier file stays
    // on failure). Nothing is shown or opened here: without a name it fails.
    bool ExportPDF(const QString& fileName, bool showErrorOnScreen, bool launchAfter) override;
};

} // namespace qpdf
