// The preview's page view: zoom, page surface, scrolling, keys and mouse.

#include "pdf/gui/GDIPagesPreview.h"

#include "pdf/GdiPlus.h"
#include "pdf/ReportPreviewPages.h"
#include "platform/emf/EmfPlayer.h"
#include "platform/emf/EmfReader.h"

#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QPrinter>
#include <QScrollBar>

#include <algorithm>

namespace qpdf {

namespace {

// The preview's assumed screen resolution: at zoom 100, one inch of page draws as 96 preview
// pixels whatever the page's own ppi.
constexpr int kScreenPpi = 96;
constexpr int kSurfaceBorder = 10; // sheet inset on the surface
constexpr int kMinZoom = 10, kMaxZoom = 200, kZoomStep = 20;
constexpr int kDragGrid = 8;
const QColor kSheetPen(0x80, 0x80, 0x80);

// Rounds toward negative infinity to a multiple of 8: 13 becomes 8, -3 becomes -8, and -8 stays
// -8. Dragging therefore scrolls in 8-pixel steps.
int RoundDownToGrid(int v)
{
    return v >= 0 ? v / kDragGrid * kDragGrid : -((-v + kDragGrid - 1) / kDragGrid * kDragGrid);
}

// A line from `from` to `to` with a filled head of size 10 at `to`.
void DrawArrow(QPainter& p, QPoint from, QPoint to)
{
    p.drawLine(from, to);
    // With from at l+10 and to at l+1, dir is 1, so the tip sits at l+1 and the base at l+11.
    const int dir = to.x() < from.x() ? 1 : -1; // the head opens back towards `from`
    p.drawPolygon(QPolygon({to, QPoint(to.x() + dir * 10, to.y() - 5), QPoint(to.x() + dir * 10, to.y() + 5)}));
}

} // namespace

// The page surface: paints the engine's picture and hands mouse events to it.
class TPagePaintBox : public QWidget {
public:
    // A thin surface that forwards painting and every mouse event to the view's handlers; all
    // state lives in the view.
    explicit TPagePaintBox(TGDIPagesPreview* engine, QWidget* parent) : QWidget(parent), fEngine(engine)
    {
        setObjectName(QStringLiteral("PreviewSurface"));
        // PaintSurface draws a bitmap over the whole widget, so erasing the background first is
        // unnecessary.
        setAttribute(Qt::WA_OpaquePaintEvent); // no background erase
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        fEngine->PaintSurface(painter);
    }
    void mousePressEvent(QMouseEvent* e) override { fEngine->SurfaceMousePress(e); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { fEngine->SurfaceDoubleClick(e); }
    void mouseMoveEvent(QMouseEvent* e) override { fEngine->SurfaceMouseMove(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { fEngine->SurfaceMouseRelease(e); }
    // The cached bitmap is dropped while the surface is hidden and rebuilt on the next paint.
    void hideEvent(QHideEvent*) override { fEngine->PreviewSurfaceBitmap = QImage(); }

private:
    TGDIPagesPreview* fEngine;
};

TGDIPagesPreview::TGDIPagesPreview(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("GDIPages"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setMouseTracking(true);
    // The surface is a child of the viewport and is moved by RepositionSurface to follow the
    // scroll bars; the viewport's own pixels are never scrolled.
    fPreviewSurface = new TPagePaintBox(this, viewport());
    BuildPopupMenu();
}

// The surface is deleted here, explicitly, because QWidget's destructor would delete children only
// after this class's members are already gone.
TGDIPagesPreview::~TGDIPagesPreview()
{
    // The surface talks to this view until it is gone.
    delete fPreviewSurface;
}

void TGDIPagesPreview::SetPages(IReportPageSource* pages)
{
    fPages = pages;
    // The handler checks that the view still exists and still shows this same source, so a source
    // replaced by a later SetPages leaves behind a handler that does nothing.
    if (pages)
        pages->OnPagesProduced = [view = QPointer<TGDIPagesPreview>(this), pages] {
            if (view && view->fPages == pages)
                view->PagesProduced();
        };
    // Page 0 makes sure the ShowPage(1) below is not skipped by its same-page check.
    fCurrPreviewPage = 0;
    fLinksCurrent = -1;
    PreviewSurfaceBitmap = QImage();
    BuildPopupMenu();
    ShowPage(1);
    Invalidate();
}

// The pages shown are gone: page 1 of the new ones, and the menu and the
// window's buttons made for them.
void TGDIPagesPreview::PagesProduced()
{
    // Reset to page 0 for the same reason as in SetPages, so ShowPage(1) really reloads page 1.
    fCurrPreviewPage = 0;
    fLinksCurrent = -1;
    PreviewSurfaceBitmap = QImage();
    UpdateMenuItems();
    ShowPage(1);
    Invalidate();
}

// ---- page and scaling

QSize TGDIPagesPreview::CurrentSheetPx() const
{
    if (!fPages)
        return {};
    // fCurrPreviewPage is 1-based and the source is 0-based; page 0 becomes index -1, which yields
    // the document's sheet size.
    return fPages->PageSizePx(fCurrPreviewPage - 1);
}

int TGDIPagesPreview::ToPreviewX(int px) const
{
    const int ppi = fPages ? std::max(fPages->PagePxPerInch(fCurrPreviewPage - 1).width(), 1) : kScreenPpi;
    // Preview px = sheet px × zoom × 96 / (100 × ppi). A 4961 px width at 600 ppi and zoom 100
    // gives 793. The 64-bit product avoids overflow, and ppi is held at least 1.
    return int(qint64(px) * fZoom * kScreenPpi / (qint64(100) * ppi));
}

int TGDIPagesPreview::ToPreviewY(int px) const
{
    const int ppi = fPages ? std::max(fPages->PagePxPerInch(fCurrPreviewPage - 1).height(), 1) : kScreenPpi;
    return int(qint64(px) * fZoom * kScreenPpi / (qint64(100) * ppi));
}

QSize TGDIPagesPreview::PageSizeInPreview() const
{
    const QSize sheet = CurrentSheetPx();
    return QSize(ToPreviewX(sheet.width()), ToPreviewY(sheet.height()));
}

QRect TGDIPagesPreview::SurfaceGeometry() const
{
    return fPreviewSurface->geometry();
}

int TGDIPagesPreview::ScrollStep() const
{
    // One engine line height converted to preview pixels, at least 1; this is both the arrow-key
    // and scroll-bar step.
    return std::max(ToPreviewY(fPages ? fPages->LineHeightPx() : 0), 1);
}

void TGDIPagesPreview::SetZoom(int value)
{
    // Accepted values are -2 (page fit), -1 (page width) or a percentage from 10 to 200; anything
    // else leaves everything unchanged.
    if (value != -2 && value != -1 && (value < kMinZoom || value > kMaxZoom))
        return;
    fLinksCurrent = -1;
    PreviewSurfaceBitmap = QImage();
    const QSize sheet = CurrentSheetPx();
    // Returns when the value equals fZoom, which is why callers that want a fit recomputed first
    // set fZoom to 0.
    if (!fPages || value == fZoom || fCurrPreviewPage < 1 || fCurrPreviewPage > fPages->PageCount() ||
        sheet.isEmpty())
        return;
    const QSize ppi = fPages->PagePxPerInch(fCurrPreviewPage - 1);
    const QSize client = contentsRect().size() /* the view without its bars */;
    const auto fit = [](int clientPx, int ppiAxis, int sheetPx) {
        // The percentage at which the sheet fills clientPx less both borders. With client 800, ppi
        // 96 and sheet 794: 780 × 96 × 100 / (794 × 96) = 98.
        return int(qint64(clientPx - 2 * kSurfaceBorder) * ppiAxis * 100 / (qint64(sheetPx) * kScreenPpi));
    };
    int zoom = value;
    // Page fit takes the smaller of the width and height fits, never below 10.
    if (value == -2) {
        zoom = std::max(std::min(fit(client.width(), ppi.width(), sheet.width()),
                                 fit(client.height(), ppi.height(), sheet.height())),
                        kMinZoom);
    } else if (value == -1) {
        // If the page at the width fit, plus its borders, is taller than the view, the vertical
        // bar's width is taken off and the width is fitted again.
        int width = client.width();
        const int atWidth = fit(width, ppi.width(), sheet.width());
        // A page taller than the view brings the vertical bar, which takes its width.
        if (qint64(sheet.height()) * atWidth * kScreenPpi / (qint64(100) * ppi.height()) + 2 * kSurfaceBorder >
            client.height())
            width -= verticalScrollBar()->sizeHint().width();
        zoom = std::max(fit(width, ppi.width(), sheet.width()), kMinZoom);
    }
    fZoom = zoom;
    fZoomStatus = value == -2 ? TZoomStatus::zsPageFit
                  : value == -1 ? TZoomStatus::zsPageWidth
                                : TZoomStatus::zsPercent;
    // The steps depend on the zoom through ScrollStep, so they are reset after each change.
    horizontalScrollBar()->setSingleStep(ScrollStep());
    verticalScrollBar()->setSingleStep(ScrollStep());
    RepositionSurface();
    emit ZoomChanged(fZoom, fZoomStatus);
}

void TGDIPagesPreview::SetZoomStatus(TZoomStatus status)
{
    switch (status) {
    case TZoomStatus::zsPageFit: SetZoom(-2); break;
    case TZoomStatus::zsPageWidth: SetZoom(-1); break;
    case TZoomStatus::zsPercent: {
        const int zoom = fZoom;
        // Zeroing fZoom gets past SetZoom's same-value return; if SetZoom still returns early (no
        // pages, bad page), the old zoom is put back.
        fZoom = 0; // applied again
        SetZoom(zoom);
        fZoom = fZoom == 0 ? zoom : fZoom;
        break;
    }
    }
}

void TGDIPagesPreview::RepositionSurface()
{
    // Changing bar policies, ranges or values can trigger resizeEvent and scrollContentsBy, which
    // call back here; the flag stops that re-entry.
    if (fRepositioning)
        return;
    fRepositioning = true;
    const QSize page = PageSizeInPreview();
    const QSize surface(page.width() + 2 * kSurfaceBorder, page.height() + 2 * kSurfaceBorder);
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    // Each bar is shown when the surface needs it, at once (not on a later event).
    const QSize room = contentsRect().size() /* the view without its bars */;
    const int barW = v->sizeHint().width(), barH = h->sizeHint().height();
    bool needH = surface.width() > room.width(), needV = surface.height() > room.height();
    // Either bar takes room from the other. With room 800×600, bars 17 px and a 790×900 surface:
    // the vertical bar is needed, then 790 > 783 brings the horizontal bar too.
    needH = needH || (needV && surface.width() > room.width() - barW);
    needV = needV || (needH && surface.height() > room.height() - barH);
    setHorizontalScrollBarPolicy(needH ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(needV ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    {
        // Ranges are read from the viewport after the policies above, so they account for the bars
        // just shown or hidden.
        const QSize client = viewport()->size();
        h->setRange(0, std::max(0, surface.width() - client.width()));
        v->setRange(0, std::max(0, surface.height() - client.height()));
        h->setPageStep(std::max(client.width(), 1));
        v->setPageStep(std::max(client.height(), 1));
    }
    const QSize client = viewport()->size();
    // A surface narrower than the viewport is centred (client 1000 and surface 814 give left 93);
    // a wider one is shifted left by the scroll value.
    const int left = std::max((client.width() - surface.width()) / 2, 0) - h->value();
    const int top = std::max((client.height() - surface.height()) / 2, 0) - v->value();
    // A changed size makes the cached bitmap stale, so it is dropped.
    if (fPreviewSurface->size() != surface)
        PreviewSurfaceBitmap = QImage();
    fPreviewSurface->setGeometry(left, top, surface.width(), surface.height());
    fPreviewSurface->update();
    fRepositioning = false;
}

void TGDIPagesPreview::ShowPage(int page, bool atBottom)
{
    if (!fPages)
        return;
    // Clamped to 1 through the page count (1 when there are no pages); the current page returns
    // early and keeps its scroll position.
    page = std::clamp(page, 1, std::max(fPages->PageCount(), 1));
    if (page == fCurrPreviewPage)
        return;
    fCurrPreviewPage = page;
    fLinksCurrent = -1;
    PreviewSurfaceBitmap = QImage();
    RepositionSurface();
    // atBottom is used when stepping back a page, so reading continues upward from the previous
    // page's foot.
    verticalScrollBar()->setValue(atBottom ? verticalScrollBar()->maximum() : 0);
    fPreviewSurface->update();
    UpdatePreviewControls();
    emit PreviewPageChanged();
}

void TGDIPagesPreview::SetCurrentPreviewPage(int page)
{
    ShowPage(page);
}

bool TGDIPagesPreview::GotoBookmark(const QString& name)
{
    const std::optional<TReportBookmark> mark = fPages ? fPages->Bookmark(name) : std::nullopt;
    if (!mark)
        return false;
    GotoPosition(mark->Page, mark->Y);
    return true;
}

void TGDIPagesPreview::GotoPosition(int page, int yPos)
{
    ShowPage(page);
    horizontalScrollBar()->setValue(0);
    const int sheetHeight = std::max(CurrentSheetPx().height(), 1);
    // The y value is in sheet px and is scaled to the surface height, which includes the two
    // borders. On a 1123 px sheet shown 1143 px high, y 561 scrolls to 571.
    verticalScrollBar()->setValue(int(qint64(yPos) * fPreviewSurface->height() / sheetHeight));
}

bool TGDIPagesPreview::ScrollBy(int dx, int dy)
{
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    const QPoint before(h->value(), v->value());
    h->setValue(h->value() + dx);
    v->setValue(v->value() + dy);
    // Reports whether either bar moved; the key handlers turn the page only when a scroll could
    // not move.
    return QPoint(h->value(), v->value()) != before;
}

void TGDIPagesPreview::ZoomAround(QPoint at, bool zoomIn)
{
    int zoom = fZoom;
    // Steps snap to multiples of 20: 98 zoomed in becomes 100, and 100 zoomed out becomes 80; at
    // 200, zooming in changes nothing.
    if (zoomIn && fZoom < kMaxZoom)
        zoom = (fZoom + kZoomStep) / kZoomStep * kZoomStep;
    else if (!zoomIn && fZoom > kZoomStep)
        zoom = (fZoom - kZoomStep) / kZoomStep * kZoomStep;
    if (zoom == fZoom)
        return;
    const QSize page = PageSizeInPreview();
    const QRect surface = SurfaceGeometry();
    const auto percent = [](int offset, int size) {
        return size > 0 ? std::clamp(offset * 100 / size, 0, 100) : 0;
    };
    // The point under the pointer is taken as a percentage of the page, and after the zoom the
    // same percentage of each scroll range is restored, keeping roughly that spot in view.
    const int px = percent(at.x() - surface.left() - kSurfaceBorder, page.width());
    const int py = percent(at.y() - surface.top() - kSurfaceBorder, page.height());
    // Updates stay off so the intermediate state between zooming and scrolling is never painted.
    setUpdatesEnabled(false);
    SetZoom(zoom);
    horizontalScrollBar()->setValue(px * horizontalScrollBar()->maximum() / 100);
    verticalScrollBar()->setValue(py * verticalScrollBar()->maximum() / 100);
    setUpdatesEnabled(true);
}

void TGDIPagesPreview::Invalidate()
{
    PreviewSurfaceBitmap = QImage();
    fPreviewSurface->update();
}

// ---- events of the view

void TGDIPagesPreview::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Resizes caused by RepositionSurface's own bar changes are ignored here.
    if (fRepositioning)
        return;
    if (fZoomStatus == TZoomStatus::zsPercent) {
        RepositionSurface();
        return;
    }
    const int zoom = fZoom;
    // In fit modes the zoom is measured again for the new size; if SetZoom returns early, the
    // previous zoom is kept.
    fZoom = 0; // page fit and page width are measured again
    SetZoom(fZoomStatus == TZoomStatus::zsPageFit ? -2 : -1);
    if (fZoom == 0)
        fZoom = zoom;
}

void TGDIPagesPreview::scrollContentsBy(int, int)
{
    // The dx and dy are ignored: the surface is moved to match the bars' values instead of
    // scrolling pixels.
    RepositionSurface();
}

void TGDIPagesPreview::keyPressEvent(QKeyEvent* event)
{
    const int count = fPages ? fPages->PageCount() : 0;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int step = ScrollStep();
    // One page step is the viewport height less one line, so one line stays visible across the
    // step.
    const int pageStep = std::max(viewport()->height() - step, 0);
    const int page = fCurrPreviewPage;
    setUpdatesEnabled(false);
    switch (event->key()) {
    case Qt::Key_Escape:
        if (fPreviewForm)
            fPreviewForm->close();
        break;
    case Qt::Key_PageUp:
        // Ctrl jumps to the first page; otherwise the view scrolls, and only when already at the
        // top does it go to the previous page, shown at its bottom.
        if (ctrl)
            ShowPage(1);
        else if (!ScrollBy(0, -pageStep) && page > 1)
            ShowPage(page - 1, true);
        break;
    case Qt::Key_PageDown:
        if (ctrl)
            ShowPage(count);
        else if (!ScrollBy(0, pageStep) && page < count)
            ShowPage(page + 1);
        break;
    case Qt::Key_Left: ScrollBy(-std::min(step, horizontalScrollBar()->maximum()), 0); break;
    case Qt::Key_Right: ScrollBy(std::max(step, 0), 0); break;
    case Qt::Key_Up:
        if (!ScrollBy(0, -step) && page > 1)
            ShowPage(page - 1, true);
        break;
    case Qt::Key_Down:
        if (!ScrollBy(0, step) && page < count)
            ShowPage(page + 1);
        break;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        // Ctrl with plus or minus zooms around the last known mouse position.
        if (ctrl)
            ZoomAround(fMousePos, event->key() == Qt::Key_Plus);
        break;
    default:
        // Updates are re-enabled here because this branch returns before the common re-enable
        // below.
        setUpdatesEnabled(true);
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    setUpdatesEnabled(true);
    viewport()->update();
    event->accept();
}

void TGDIPagesPreview::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return;
    const bool away = delta > 0;
    if (event->modifiers() & Qt::ControlModifier) {
        ZoomAround(fMousePos, away);
    } else {
        // Without Ctrl the wheel acts as an Up or Down key, so wheel scrolling also crosses to the
        // next or previous page.
        QKeyEvent key(QEvent::KeyPress, away ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
        keyPressEvent(&key);
    }
    event->accept();
}

void TGDIPagesPreview::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    const QPoint at = event->position().toPoint();
    fMousePos = at;
    const QRect surface = SurfaceGeometry();
    // A left click in the viewport to the left or right of the surface opens the popup menu.
    if (event->button() == Qt::LeftButton && (at.x() < surface.left() || at.x() > surface.right()))
        PopupAt(viewport()->mapToGlobal(at));
}

// ---- the surface

QRect TGDIPagesPreview::LinkPreviewRect(int linkIndex) const
{
    const QVector<TReportLink> links = fPages ? fPages->Links() : QVector<TReportLink>();
    const QSize sheet = CurrentSheetPx();
    if (linkIndex < 0 || linkIndex >= links.size() || sheet.isEmpty())
        return {};
    const QRect r = links[linkIndex].Rect;
    // Link rectangles are in sheet px and are scaled to the surface's inner area, then shifted by
    // the border.
    const int w = fPreviewSurface->width() - 2 * kSurfaceBorder, h = fPreviewSurface->height() - 2 * kSurfaceBorder;
    const auto x = [&](int v) { return int(qint64(w) * v / sheet.width()) + kSurfaceBorder; };
    const auto y = [&](int v) { return int(qint64(h) * v / sheet.height()) + kSurfaceBorder; };
    return QRect(QPoint(x(r.left()), y(r.top())), QPoint(x(r.right()), y(r.bottom())));
}

int TGDIPagesPreview::LinkAt(QPoint surfacePoint) const
{
    const QVector<TReportLink> links = fPages ? fPages->Links() : QVector<TReportLink>();
    // Only links on the shown page (1-based Page) are tested; the first one containing the point
    // wins.
    for (int i = 0; i < links.size(); ++i)
        if (links[i].Page == fCurrPreviewPage && LinkPreviewRect(i).contains(surfacePoint))
            return i;
    return -1;
}

QImage TGDIPagesPreview::BuildSurfaceBitmap()
{
    const QSize size = fPreviewSurface->size();
    // PaintSurface caches this image and rebuilds it only when it is dropped or its size no longer
    // matches.
    QImage bitmap(size, QImage::Format_RGB32);
    bitmap.fill(viewport()->palette().color(QPalette::Dark));
    QPainter p(&bitmap);
    const QRect sheet(kSurfaceBorder, kSurfaceBorder, size.width() - 2 * kSurfaceBorder,
                      size.height() - 2 * kSurfaceBorder);
    p.setPen(kSheetPen);
    p.setBrush(Qt::white);
    // Shrunk by one pixel so the 1 px frame stays inside the sheet rectangle.
    p.drawRect(sheet.adjusted(0, 0, -1, -1));
    if (fPages) {
        const emf::EmfReader page(fPages->PageMetaFile(fCurrPreviewPage - 1));
        // A page that cannot be read is logged and left as a blank white sheet.
        if (!page.ok()) {
            qWarning("preview: page %d not shown: %s", fCurrPreviewPage, qPrintable(page.error()));
        } else if (ForceNoAntiAliased) {
            emf::EmfPlayer().play(page, p, QRectF(sheet));
        } else {
            DrawMetafileAntiAliased(p, page, sheet, ForceInternalAntiAliased, ForceInternalAntiAliasedFontFallBack);
        }
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(kSheetPen);
    p.setBrush(kSheetPen);
    const int count = fPages ? fPages->PageCount() : 0;
    const int l = sheet.left(), t = sheet.top(), r = sheet.right() + 1;
    // Cleared each time; an x of 0 marks a missing button in the hit test.
    PageLeftButton = PageRightButton = QPoint();
    if (fCurrPreviewPage > 1) {
        DrawArrow(p, QPoint(l + 10, t + 11), QPoint(l + 1, t + 11));
        // The stored corner is the top-left of a 10×20 px click area over the arrow.
        PageLeftButton = QPoint(l + 1, t + 1);
    }
    if (fCurrPreviewPage < count) {
        DrawArrow(p, QPoint(r - 10, t + 11), QPoint(r - 1, t + 11));
        PageRightButton = QPoint(r - 10, t + 1);
    }
    const int cw = size.width(), ch = size.height();
    p.setPen(Qt::NoPen);
    // A 3 px shadow along the surface's right and bottom edges, inside the border.
    p.drawRect(QRect(QPoint(cw - 10, 13), QPoint(cw - 8, ch - 8)));
    p.drawRect(QRect(QPoint(13, ch - 10), QPoint(cw - 8, ch - 8)));
    return bitmap;
}

void TGDIPagesPreview::PaintSurface(QPainter& painter)
{
    if (PreviewSurfaceBitmap.isNull() || PreviewSurfaceBitmap.size() != fPreviewSurface->size())
        PreviewSurfaceBitmap = BuildSurfaceBitmap();
    painter.drawImage(0, 0, PreviewSurfaceBitmap);
    if (fLinksCurrent >= 0) {
        // A dotted frame that inverts what lies under it, where the device can.
        const bool invert = painter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
        painter.save();
        if (invert)
            painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        QPen dots(invert ? Qt::white : Qt::black, 1);
        dots.setDashPattern({1, 1}); // every other pixel
        painter.setPen(dots);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(LinkPreviewRect(fLinksCurrent).adjusted(0, 0, -1, -1));
        painter.restore();
    }
}

void TGDIPagesPreview::SurfaceMousePress(QMouseEvent* event)
{
    setFocus();
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        PopupAt(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // While a link is highlighted, a left click follows its target bookmark and does nothing else.
    if (fLinksCurrent >= 0) {
        const QVector<TReportLink> links = fPages->Links();
        if (fLinksCurrent < links.size())
            GotoBookmark(links[fLinksCurrent].Target);
        return;
    }
    const auto hit = [&](QPoint corner) {
        // A corner with x 0 never hits; otherwise the area spans 10 px across and 20 px down from
        // the corner.
        return corner.x() != 0 && at.x() >= corner.x() && at.x() <= corner.x() + 10 && at.y() >= corner.y() &&
               at.y() <= corner.y() + 20;
    };
    if (hit(PageLeftButton)) {
        ShowPage(fCurrPreviewPage - 1);
        return;
    }
    if (hit(PageRightButton)) {
        ShowPage(fCurrPreviewPage + 1);
        return;
    }
    // The drag start is kept in viewport coordinates because the surface itself moves while
    // dragging, and snapping to the grid makes small jitters scroll nothing.
    const QPoint inView = fPreviewSurface->mapTo(viewport(), at);
    fButtonDown = QPoint(RoundDownToGrid(inView.x()), RoundDownToGrid(inView.y()));
    fButtonDownScroll = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    fPreviewSurface->setCursor(Qt::ClosedHandCursor);
}

void TGDIPagesPreview::SurfaceDoubleClick(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    SetZoom(fZoomStatus == TZoomStatus::zsPageWidth ? -2 : -1);
}

void TGDIPagesPreview::SurfaceMouseMove(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const QPoint inView = fPreviewSurface->mapTo(viewport(), at);
    fMousePos = inView;
    // A negative x means no drag is in progress, which is how SurfaceMouseRelease leaves it;
    // meanwhile the pointer only updates the link highlight.
    if (fButtonDown.x() < 0) {
        const int link = LinkAt(at);
        if (link != fLinksCurrent) {
            fLinksCurrent = link;
            fPreviewSurface->update();
        }
        return;
    }
    // d is how far the pointer moved back from the press point, in 8 px steps; adding it to the
    // scroll values at the press makes the page follow the pointer. Values outside a bar's range
    // are skipped.
    const QPoint d = fButtonDown - QPoint(RoundDownToGrid(inView.x()), RoundDownToGrid(inView.y()));
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    const int x = fButtonDownScroll.x() + d.x(), y = fButtonDownScroll.y() + d.y();
    if (x >= 0 && x <= h->maximum() && x != h->value())
        h->setValue(x);
    if (y >= 0 && y <= v->maximum() && y != v->value())
        v->setValue(y);
}

void TGDIPagesPreview::SurfaceMouseRelease(QMouseEvent*)
{
    fButtonDown = QPoint(-1, 0);
    fPreviewSurface->unsetCursor();
}

// ---- printing

QPrinter& TGDIPagesPreview::Printer()
{
    // Created on first use at high resolution, unless SetPrinter supplied one earlier.
    if (!fPrinter)
        fPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *fPrinter;
}

void TGDIPagesPreview::SetPrinter(std::unique_ptr<QPrinter> printer)
{
    // Passing null makes the next Printer call create a new default printer.
    fPrinter = std::move(printer);
}

} // namespace qpdf
