/*
 * Adapts a TGDIPages engine to the preview's page-source interface by forwarding each query to it.
 * Per-page queries check the index first and fall back to document-wide values (physical size,
 * offset, printer resolution) when it is out of range. The constructor registers a shared hook
 * with the engine. Each time the engine reports a newly produced document, the hook refreshes the
 * cached line height and then calls OnPagesProduced, which is how a preview learns that every page
 * was replaced.
 */
#include "pdf/ReportPreviewPages.h"

#include "pdf/PellmarReport.h"

#include <memory>

namespace qpdf {

// ---- a report page engine's pages

TGDIPagesPreviewSource::TGDIPagesPreviewSource(TGDIPages& pages)
    : fPages(pages), fLineHeight(pages.GetLineHeight()),
      fProduced(std::make_shared<const std::function<void()>>([this] {
          // LineHeightPx returns this cached value, so it has to be refreshed on each new document
          // to match the new resolution.
          fLineHeight = fPages.GetLineHeight();
          if (OnPagesProduced) {
              // The handler is copied before it is called, so a handler that reassigns
              // OnPagesProduced does not destroy the function that is still running.
              const auto produced = OnPagesProduced; // the handler may reset it
              produced();
          }
      }))
{
    fPages.AddDocumentProducedHook(fProduced);
}

int TGDIPagesPreviewSource::PageCount() const
{
    return fPages.PageCount();
}

QByteArray TGDIPagesPreviewSource::PageMetaFile(int index) const
{
    return fPages.GetMetaFileForPage(index);
}

QSize TGDIPagesPreviewSource::PageSizePx(int index) const
{
    // An out-of-range index, such as -1 when no page is shown yet, gets the document's physical
    // sheet size.
    const QPoint size = index >= 0 && index < fPages.PageCount() ? fPages.Page(index).SizePx : fPages.PhysicalSizePx();
    return QSize(size.x(), size.y());
}

QPoint TGDIPagesPreviewSource::PageOffsetPx(int index) const
{
    return index >= 0 && index < fPages.PageCount() ? fPages.Page(index).OffsetPx : fPages.PhysicalOffsetPx();
}

QString TGDIPagesPreviewSource::PageText(int index) const
{
    return index >= 0 && index < fPages.PageCount() ? fPages.Page(index).Text : QString();
}

QSize TGDIPagesPreviewSource::PagePxPerInch(int index) const
{
    QPoint ppi = index >= 0 && index < fPages.PageCount() ? fPages.Page(index).PxPerInch : QPoint();
    // A page recorded without a positive resolution on either axis falls back to the printer's
    // resolution.
    if (ppi.x() <= 0 || ppi.y() <= 0)
        ppi = fPages.PrinterPxPerInch();
    return QSize(ppi.x(), ppi.y());
}

QString TGDIPagesPreviewSource::Caption() const
{
    return fPages.Caption;
}

bool TGDIPagesPreviewSource::UseOutlines() const
{
    return fPages.UseOutlines;
}

QVector<TReportOutlineEntry> TGDIPagesPreviewSource::Outline() const
{
    QVector<TReportOutlineEntry> entries;
    for (const TNamedReference& r : fPages.Outline())
        entries.push_back({r.Name, r.Ref.Rect.Bottom, r.Ref.Page, r.Ref.Rect.Top});
    return entries;
}

QVector<TReportLink> TGDIPagesPreviewSource::Links() const
{
    QVector<TReportLink> links;
    for (const TNamedReference& r : fPages.Links())
        links.push_back({r.Name, r.Ref.Page,
                         QRect(QPoint(r.Ref.Rect.Left, r.Ref.Rect.Top), QPoint(r.Ref.Rect.Right, r.Ref.Rect.Bottom))});
    return links;
}

std::optional<TReportBookmark> TGDIPagesPreviewSource::Bookmark(const QString& name) const
{
    // The first bookmark with a matching name wins; later duplicates are never reached.
    for (const TNamedReference& r : fPages.Bookmarks())
        if (r.Name == name)
            return TReportBookmark{r.Ref.Page, r.Ref.Rect.Top};
    return std::nullopt;
}

bool TGDIPagesPreviewSource::ExportPDF(const QString& fileName, bool showErrorOnScreen, bool launchAfter)
{
    return fPages.ExportPDF(fileName, showErrorOnScreen, launchAfter);
}

} // namespace qpdf
