#pragma once
// What the report preview and report printing ask of a finished report: its
// pages (recordings with their sheet size, unprintable offsets and text), the
// resolution they were composed at, the outline, links and bookmarks, and the
// PDF export. TGDIPagesPreviewSource answers them for the report page engine.

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

namespace qpdf {

class TGDIPages;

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
    // Pixels per inch page `index` was composed at.
    virtual QSize PagePxPerInch(int index) const = 0;
    // The line height in px at that resolution (the preview's scroll step).
    virtual int LineHeightPx() const = 0;
    virtual QString Caption() const = 0;
    virtual bool UseOutlines() const = 0;
    virtual QVector<TReportOutlineEntry> Outline() const = 0;
    virtual QVector<TReportLink> Links() const = 0;
    virtual std::optional<TReportBookmark> Bookmark(const QString& name) const = 0;
    // Writes the pages as a PDF file; an empty name asks for one.
    virtual bool ExportPDF(const QString& fileName, bool showErrorOnScreen, bool launchAfter) = 0;

    // Called when the report was produced anew (all its pages replaced); set
    // by the preview that shows the pages.
    std::function<void()> OnPagesProduced;
};

// The finished pages of a report page engine (not owned; read as they are now).
// Each EndDoc of the engine calls OnPagesProduced.
class TGDIPagesPreviewSource : public IReportPageSource {
public:
    explicit TGDIPagesPreviewSource(TGDIPages& pages);
    TGDIPagesPreviewSource(const TGDIPagesPreviewSource&) = delete;
    TGDIPagesPreviewSource& operator=(const TGDIPagesPreviewSource&) = delete;

    int PageCount() const override;
    QByteArray PageMetaFile(int index) const override;
    QSize PageSizePx(int index) const override;
    QPoint PageOffsetPx(int index) const override;
    QString PageText(int index) const override;
    QSize PagePxPerInch(int index) const override;
    int LineHeightPx() const override { return fLineHeight; }
    QString Caption() const override;
    bool UseOutlines() const override;
    QVector<TReportOutlineEntry> Outline() const override;
    QVector<TReportLink> Links() const override;
    std::optional<TReportBookmark> Bookmark(const QString& name) const override;
    bool ExportPDF(const QString& fileName, bool showErrorOnScreen, bool launchAfter) override;

private:
    TGDIPages& fPages;
    int fLineHeight;
    std::shared_ptr<const std::function<void()>> fProduced; // the engine's hook, while this lives
};

} // namespace qpdf
