#pragma once
// The report preview: a scrolling view that shows one finished page at a time,
// zoomed, on a child page surface. The user scrolls, turns pages, zooms, follows
// links and uses a popup menu (next, previous, go to page, zoom, bookmarks, copy
// page as text, print, PDF export, close). ShowPreviewForm puts the view into a
// modal window with a button column that mirrors the menu.

#include "pdf/gui/ReportPrinting.h"

#include <QAbstractScrollArea>
#include <QDialog>
#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>
#include <set>

class QAction;
class QLabel;
class QMenu;
class QPrinter;
class QPushButton;

namespace qpdf {

class IReportPageSource;

enum class TZoomStatus { zsPercent, zsPageFit, zsPageWidth };

enum class TGdiPagePreviewButton {
    rNone,
    rNextPage,
    rPreviousPage,
    rGotoPage,
    rZoom,
    rBookmarks,
    rPageAsText,
    rPrint,
    rExportPDF,
    rClose,
};

// Menu item tags.
namespace PreviewTag {
inline constexpr int NextPage = -1, PreviousPage = -2, GotoPage = -3, Zoom = -4, Bookmarks = -5, PageAsText = -6,
                     Print = -7, ExportPDF = -8, Close = -9, PageGroup = -800, PageFit = -998, PageWidth = -999,
                     ZoomPercent = -1000, Outline = -2000;
}

class TPagePaintBox;

class TGDIPagesPreview : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TGDIPagesPreview(QWidget* parent = nullptr);
    ~TGDIPagesPreview() override;

    // The finished report to show (not owned); shows page 1 and rebuilds the
    // popup menu, and again each time the report is produced anew.
    void SetPages(IReportPageSource* pages);
    IReportPageSource* Pages() const { return fPages; }

    // -2 page fit, -1 page width, 10..200 per cent; other values are ignored.
    int Zoom() const { return fZoom; }
    void SetZoom(int value);
    TZoomStatus ZoomStatus() const { return fZoomStatus; }
    void SetZoomStatus(TZoomStatus status);

    int CurrentPreviewPage() const { return fCurrPreviewPage; }
    void SetCurrentPreviewPage(int page);
    bool GotoBookmark(const QString& name);
    void GotoPosition(int page, int yPos);

    // Prints pages from..to (1-based, to = 0: the last page); from < 0 asks with
    // the print dialog. Without a printer installed the pages go to a PDF file.
    bool PrintPages(int printFrom, int printTo);
    // The printer used; made on first use.
    QPrinter& Printer();
    void SetPrinter(std::unique_ptr<QPrinter> printer);
    // Asks for the PDF file to print to when no printer is installed ("" cancels).
    std::function<QString()> ChoosePrintFile;
    TReportPrintOptions PrintOptions;

    bool ForceNoAntiAliased = false;
    bool ForceInternalAntiAliased = false;
    bool ForceInternalAntiAliasedFontFallBack = false;

    // The modal preview window with the buttons in `visibleButtons`.
    void ShowPreviewForm(const std::set<TGdiPagePreviewButton>& visibleButtons);
    QDialog* PreviewForm() const { return fPreviewForm; }

    QMenu* PopupMenu() const { return fPopupMenu; }
    QAction* NewPopupMenuItem(const QString& caption, int tag, QMenu* subMenu = nullptr);
    // Runs the command of a menu item or preview button tag.
    void PopupMenuItemClick(int tag);
    // Drops the cached page picture and repaints.
    void Invalidate();

    // The page surface's top-left in the view and its size (page + 20 px).
    QRect SurfaceGeometry() const;
    // The current page's size in preview pixels.
    QSize PageSizeInPreview() const;

signals:
    void PreviewPageChanged();
    void ZoomChanged(int zoom, TZoomStatus status);
    void PopupMenuPopup();
    void PopupMenuClick(int tag);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    friend class TPagePaintBox;

    // Page and scaling.
    QSize CurrentSheetPx() const;
    int ToPreviewX(int px) const;
    int ToPreviewY(int px) const;
    int ScrollStep() const;
    void RepositionSurface();
    void ShowPage(int page, bool atBottom = false);
    void ZoomAround(QPoint at, bool zoomIn);
    bool ScrollBy(int dx, int dy);

    // The surface.
    void PaintSurface(QPainter& painter);
    QImage BuildSurfaceBitmap();
    void SurfaceMousePress(QMouseEvent* event);
    void SurfaceDoubleClick(QMouseEvent* event);
    void SurfaceMouseMove(QMouseEvent* event);
    void SurfaceMouseRelease(QMouseEvent* event);
    QRect LinkPreviewRect(int linkIndex) const;
    int LinkAt(QPoint surfacePoint) const;

    // The menu and the window.
    void PagesProduced();
    void BuildPopupMenu();
    void RefreshPopupMenu();
    void UpdateMenuItems();
    void FillGotoPageMenu(QMenu* menu);
    void FillBookmarksMenu(QMenu* menu);
    void PopupAt(QPoint globalPos);
    void AddPreviewButtons(QWidget* panel, const std::set<TGdiPagePreviewButton>& visibleButtons);
    void UpdatePreviewControls();
    void CopyPageAsText();
    void ExportPDF();

    IReportPageSource* fPages = nullptr;
    TPagePaintBox* fPreviewSurface = nullptr;
    QImage PreviewSurfaceBitmap;
    int fCurrPreviewPage = 0;
    int fZoom = 100;
    TZoomStatus fZoomStatus = TZoomStatus::zsPercent;
    QPoint fMousePos;
    QPoint fButtonDown{-1, 0};
    QPoint fButtonDownScroll;
    QPoint PageLeftButton, PageRightButton;
    int fLinksCurrent = -1;
    QMenu* fPopupMenu = nullptr;
    QVector<QAction*> fMainItems; // the nine main items in tag order
    std::unique_ptr<QPrinter> fPrinter;
    QPointer<QDialog> fPreviewForm;
    QVector<QPushButton*> PreviewButtons;
    QLabel* PreviewPageCountLabel = nullptr;
    bool fRepositioning = false;
};

} // namespace qpdf
