// The report page engine: metrics, pages, saved layouts, headers and footers,
// page numbers and rich text.

#include "pdf/PellmarReport.h"
#include "pdf/PellmarReportGroup.h"

#include "pdf/ReportMetaSplice.h"
#include "pdf/ReportPages.h"
#include "platform/emf/EmfPaintDevice.h"
#include "platform/richtext/RichTextPaginator.h"
#include "utility/Compression.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextDocument>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <utility>

namespace qpdf {

namespace {

// GDI's MulDiv: a × b ÷ c rounded, halves away from zero.
int MulDiv(int a, int b, int c)
{
    // A zero divisor returns -1 without dividing; every call in this file passes 254 as the
    // divisor.
    if (c == 0)
        return -1;
    // The product is formed in 64 bits so a × b cannot overflow int before the division; for
    // example, 2970 × 96 = 285120.
    const long long p = (long long)a * b;
    const long long half = std::abs((long long)c) / 2;
    // The magnitude is rounded by adding half the divisor, then the sign is put back. For example,
    // MulDiv(2970, 96, 254) = (285120 + 127) / 254 = 1123, whereas plain division gives 1122.5.
    const long long q = ((p < 0) != (c < 0)) ? -((std::abs(p) + half) / std::abs((long long)c))
                                             : (std::abs(p) + half) / std::abs((long long)c);
    return int(q);
}

// A device of the composition resolution, for measuring without a page.
QImage MeasuringImage(QPoint ppi)
{
    // A 1×1 image is enough: font metrics and layout read only its dots per metre. At 96 ppi that
    // is qRound(96 / 0.0254) = 3780.
    QImage image(1, 1, QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(ppi.x() / 0.0254));
    image.setDotsPerMeterY(qRound(ppi.y() / 0.0254));
    return image;
}

int AlignFlags(TTextAlign a)
{
    // The alignment value goes into bits 8–9 of the flags word, so taCenter (2) becomes 0x200.
    return int(a) << TextFormat::AlignShift;
}

} // namespace

// There is no printer source yet, so the last call leaves the sheet as the screen-resolution A4
// fallback. All eight export permissions start granted.
TGDIPages::TGDIPages() : fFont(QStringLiteral("Tahoma"))
{
    fFont.setPointSize(12);
    fExportPDFEncryptionPermissions = {
        TPdfEncryptionPermission::epPrinting,         TPdfEncryptionPermission::epGeneralEditing,
        TPdfEncryptionPermission::epContentCopy,      TPdfEncryptionPermission::epAuthoringComment,
        TPdfEncryptionPermission::epFillingForms,     TPdfEncryptionPermission::epContentExtraction,
        TPdfEncryptionPermission::epDocumentAssembly, TPdfEncryptionPermission::epPrintingHighResolution};
    SetTabStops({});
    UpdateMetricsFromPrinter();
}

TGDIPages::~TGDIPages()
{
    Clear();
}

// ---- metrics ---------------------------------------------------------------------

void TGDIPages::UpdateMetricsFromPrinter()
{
    // Without a source the answer is nullopt. The source is asked for the requested orientation.
    const std::optional<TPrinterMetrics> printer =
        fPrinterSource ? fPrinterSource(fOrientation) : std::nullopt;
    // A printer counts only when both resolutions and both sheet sizes are positive. Anything else
    // is treated as no printer.
    const bool usable = printer && printer->PxPerInch.x() > 0 && printer->PxPerInch.y() > 0 &&
                        printer->PhysicalSize.x() > 0 && printer->PhysicalSize.y() > 0;
    fHasPrinterInstalled = usable;
    fCurrentPrinter = usable ? printer->Name.trimmed() : QString();
    // With a usable printer and no screen override, pages are composed at the printer's own
    // resolution.
    if (usable && !ForceScreenResolution) {
        fPrinterPxPerInch = printer->PxPerInch;
        fPhysicalSizePx = printer->PhysicalSize;
        fPhysicalOffsetPx = printer->PhysicalOffset;
        // This is a quarter millimetre (25/2540 inch). At 600 ppi it is 15000 / 2540 = 5 px.
        fDefaultLineWidth = fPrinterPxPerInch.y() * 25 / 2540;
        // Zero makes GetLineHeight measure again at the new resolution.
        fLineHeight = 0;
        return;
    }
    const int screen = kReportScreenPpi;
    // A forced screen resolution keeps the printer's sheet size but rescales it to 96 ppi. For
    // example, 4960 px at 600 ppi becomes lround(793.6) = 794.
    if (usable)
        fPhysicalSizePx =
            QPoint(int(std::lround(double(printer->PhysicalSize.x()) * screen / printer->PxPerInch.x())),
                   int(std::lround(double(printer->PhysicalSize.y()) * screen / printer->PxPerInch.y())));
    else
        fPhysicalSizePx = QPoint(MulDiv(2100, screen, 254), MulDiv(2970, screen, 254));
    // The unprintable offset is fixed at 6 mm: (5760 + 127) / 254 = 23 px.
    fPhysicalOffsetPx = QPoint(MulDiv(60, screen, 254), MulDiv(60, screen, 254));
    fPrinterPxPerInch = QPoint(screen, screen);
    // At 96 ppi, 288 / 254 gives a 1 px rule.
    fDefaultLineWidth = screen * 3 / 254;
    // Only the fallback sheet is rotated here; a printer's metrics were already asked for this
    // orientation. The fallback is (794, 1123), which becomes (1123, 794).
    if (!usable && fOrientation == TPrinterOrientation::poLandscape)
        fPhysicalSizePx = QPoint(fPhysicalSizePx.y(), fPhysicalSizePx.x());
    fLineHeight = 0;
}

TPrinterOrientation TGDIPages::Orientation() const
{
    // The answer comes from the current sheet's shape, not from the requested orientation; a
    // square sheet reads as portrait.
    return fPhysicalSizePx.x() > fPhysicalSizePx.y() ? TPrinterOrientation::poLandscape
                                                     : TPrinterOrientation::poPortrait;
}

void TGDIPages::SetOrientation(TPrinterOrientation value)
{
    if (value == fOrientation)
        return;
    fOrientation = value;
    // Before any page exists, the printer is queried again at once.
    if (fPages.empty()) {
        UpdateMetricsFromPrinter();
        return;
    }
    // Takes effect at the next page.
    const auto swapped = [](QPoint p) { return QPoint(p.y(), p.x()); };
    // Swapping x and y of size, resolution and offset describes the turned sheet; StartNextPage
    // picks these custom values up.
    fCustomPageSize = swapped(fPhysicalSizePx);
    fCustomPxPerInch = swapped(fPrinterPxPerInch);
    fCustomNonPrintableOffset = swapped(fPhysicalOffsetPx);
}

void TGDIPages::NewPageLayout(int sizeWidthMM, int sizeHeightMM, int nonPrintableWidthMM,
                              int nonPrintableHeightMM)
{
    // The conversion truncates, unlike MulDiv. For example, 210 mm at 96 ppi is 201600 / 254 = 793
    // px, while the fallback sheet is 794 px.
    fCustomPageSize = QPoint(MmToPrinterPxX(sizeWidthMM), MmToPrinterPxY(sizeHeightMM));
    // A negative width or height keeps the previous unprintable offset.
    if (nonPrintableWidthMM >= 0 && nonPrintableHeightMM >= 0)
        fCustomNonPrintableOffset =
            QPoint(MmToPrinterPxX(nonPrintableWidthMM), MmToPrinterPxY(nonPrintableHeightMM));
    if (fCanvas) // a document is being written; a finished one gets no new page
        NewPage(true);
}

void TGDIPages::NewPageLayout(TGdiPagePaperSize paperSize, TPrinterOrientation orientation,
                              int nonPrintableWidthMM, int nonPrintableHeightMM)
{
    // Sizes in mm, in the order of TGdiPagePaperSize: A4, A5, A3, Letter and Legal.
    static const QPoint sizes[] = {{210, 297}, {148, 210}, {297, 420}, {216, 279}, {216, 356}};
    QPoint mm = sizes[int(paperSize)];
    // Landscape swaps the offsets together with the sheet, so each offset stays with its own axis.
    if (orientation == TPrinterOrientation::poLandscape) {
        mm = QPoint(mm.y(), mm.x());
        std::swap(nonPrintableWidthMM, nonPrintableHeightMM);
    }
    NewPageLayout(mm.x(), mm.y(), nonPrintableWidthMM, nonPrintableHeightMM);
}

// ---- units -----------------------------------------------------------------------

int TGDIPages::MmToPrinterPxX(int mm) const
{
    // Multiplying before dividing keeps the precision, but the result truncates. For example, 10
    // mm at 96 ppi is 9600 / 254 = 37 px.
    return fPrinterPxPerInch.x() * mm * 10 / 254;
}
int TGDIPages::MmToPrinterPxY(int mm) const
{
    return fPrinterPxPerInch.y() * mm * 10 / 254;
}
int TGDIPages::PrinterPxToMmX(int px) const
{
    // A zero resolution yields 0. The round trip loses precision: 37 px × 254 / 960 = 9 mm, not
    // 10.
    return fPrinterPxPerInch.x() ? px * 254 / (fPrinterPxPerInch.x() * 10) : 0;
}
int TGDIPages::PrinterPxToMmY(int px) const
{
    return fPrinterPxPerInch.y() ? px * 254 / (fPrinterPxPerInch.y() * 10) : 0;
}

TPxRect TGDIPages::MmToPrinter(const TPxRect& r) const
{
    return {MmToPrinterPxX(r.Left), MmToPrinterPxY(r.Top), MmToPrinterPxX(r.Right), MmToPrinterPxY(r.Bottom)};
}

TPxRect TGDIPages::PrinterToMM(const TPxRect& r) const
{
    return {PrinterPxToMmX(r.Left), PrinterPxToMmY(r.Top), PrinterPxToMmX(r.Right), PrinterPxToMmY(r.Bottom)};
}

// ---- layout ----------------------------------------------------------------------

void TGDIPages::SetMarginsMm(const TPxRect& mm)
{
    // Each margin is measured from its own sheet edge. Until the page's header is drawn, the
    // cursor follows the new top margin.
    fPageMarginsPx = MmToPrinter(mm);
    if (!fHeaderDone)
        fCurrentYPos = fPageMarginsPx.Top;
}

TPxRect TGDIPages::GetMarginsMm() const
{
    return PrinterToMM(fPageMarginsPx);
}

void TGDIPages::SetLeftMarginMm(int mm)
{
    fPageMarginsPx.Left = MmToPrinterPxX(mm);
}

int TGDIPages::RightTextLimitMm() const
{
    return PrinterPxToMmX(fPhysicalSizePx.x() - fPageMarginsPx.Right);
}

QPoint TGDIPages::SheetSizeMm() const
{
    return QPoint(PrinterPxToMmX(fPhysicalSizePx.x()), PrinterPxToMmY(fPhysicalSizePx.y()));
}

void TGDIPages::SetCurrentYPosMm(int mm)
{
    // Only a cursor already below the sheet triggers a page break. The new position itself is not
    // checked against the bottom.
    if (fCurrentYPos >= fPhysicalSizePx.y())
        NewPage();
    fCurrentYPos = MmToPrinterPxY(mm);
}

int TGDIPages::AvailableBottom() const
{
    // Inside a group, the group's own vertical space is the limit instead of the page bottom less
    // the footer.
    if (fGroup)
        return fGroup->VerticalSpace;
    return fPhysicalSizePx.y() - fPageMarginsPx.Bottom - fFooterHeight;
}

bool TGDIPages::HasSpaceForLines(int Count)
{
    // The comparison is strict, so a line ending exactly on the limit does not fit.
    return Count * GetLineHeight() + fCurrentYPos < AvailableBottom();
}

bool TGDIPages::HasSpaceFor(int mm)
{
    return MmToPrinterPxY(mm) + fCurrentYPos < AvailableBottom();
}

int TGDIPages::GetLineHeight()
{
    // The height is cached until a font or metric change sets fLineHeight back to 0.
    if (fLineHeight == 0) {
        const QImage image = MeasuringImage(fPrinterPxPerInch);
        // Measurement uses the open page's metafile when there is one, otherwise an image at the
        // same resolution, so both give the same metrics.
        const QPaintDevice* device = fCurrentMetaFile
                                         ? static_cast<const QPaintDevice*>(fCurrentMetaFile.get())
                                         : static_cast<const QPaintDevice*>(&image);
        const QFontMetrics m(fFont, const_cast<QPaintDevice*>(device));
        // Height plus any leading, enlarged by one eighth and never below 1. For example, height
        // 15 with no leading gives 15 × 9 / 8 = 16 px.
        fLineHeight = std::max(1, (m.height() + std::max(0, m.leading())) * 9 / 8);
    }
    // Headers and footers always use single spacing.
    if (fInHeaderOrFooter)
        return fLineHeight;
    switch (LineSpacing) {
    case TLineSpacing::lsOneAndHalf:
        // The shift truncates: 16 gives 24, and 17 gives 51 >> 1 = 25.
        return (fLineHeight * 3) >> 1;
    case TLineSpacing::lsDouble:
        return fLineHeight * 2;
    default:
        return fLineHeight;
    }
}

int TGDIPages::LineHeightMm()
{
    return PrinterPxToMmY(GetLineHeight());
}

// ---- font ------------------------------------------------------------------------

void TGDIPages::ApplyCanvasFont()
{
    // Any font change invalidates the cached line height.
    fLineHeight = 0;
    if (QPainter* canvas = Canvas()) {
        canvas->setFont(fFont);
        // The pen width grows with the resolution against 96 ppi: 6 px at 600 ppi, and 1 px at 96
        // ppi or below.
        canvas->setPen(QPen(fFontColor, std::max(1, fPrinterPxPerInch.y() / kReportScreenPpi)));
    }
}

void TGDIPages::SetFont(const QFont& font)
{
    fFont = font;
    ApplyCanvasFont();
}

void TGDIPages::SetFontSize(int points)
{
    if (fFont.pointSize() == points)
        return;
    // The size is clamped to 1–1000 points. The early return compares against the request as
    // given, before clamping.
    fFont.setPointSize(std::clamp(points, 1, 1000));
    ApplyCanvasFont();
}

void TGDIPages::SetFontName(const QString& name)
{
    if (fFont.family() == name)
        return;
    fFont.setFamily(name);
    ApplyCanvasFont();
}

void TGDIPages::SetFontStyle(bool bold, bool italic, bool underline)
{
    if (fFont.bold() == bold && fFont.italic() == italic && fFont.underline() == underline)
        return;
    fFont.setBold(bold);
    fFont.setItalic(italic);
    fFont.setUnderline(underline);
    ApplyCanvasFont();
}

void TGDIPages::SetFontColor(const QColor& color)
{
    fFontColor = color;
    if (QPainter* canvas = Canvas())
        canvas->setPen(QPen(fFontColor, canvas->pen().widthF()));
}

// ---- saved layouts ---------------------------------------------------------------

TSavedState TGDIPages::GetSavedState() const
{
    TSavedState s;
    // The size is clamped to 4–255 so it fits SizeMask. For example, 12 pt centred and bold gives
    // 12 | 0x200 | 0x400 = 0x60C.
    s.Flags = std::clamp(fFont.pointSize(), 4, 255) | AlignFlags(fAlign);
    if (fFont.bold())
        s.Flags |= TextFormat::Bold;
    if (fFont.underline())
        s.Flags |= TextFormat::Underline;
    if (fFont.italic())
        s.Flags |= TextFormat::Italic;
    s.FontName = fFont.family();
    // The colour is stored as ARGB so alpha survives a restore.
    s.FontColor = fFontColor.rgba();
    // Only the left and right margins belong to a layout; top and bottom stay with the page.
    s.LeftMargin = fPageMarginsPx.Left;
    s.RightMargin = fPageMarginsPx.Right;
    s.BiDiMode = BiDiMode;
    return s;
}

void TGDIPages::ApplyFlags(int flags)
{
    // The font is built on a copy, and SetFont runs only on a real difference, so the cached line
    // height survives unchanged flags.
    QFont font = fFont;
    // A size of 0 in the flags becomes 1 point.
    font.setPointSize(std::max(1, flags & TextFormat::SizeMask));
    font.setBold(flags & TextFormat::Bold);
    font.setUnderline(flags & TextFormat::Underline);
    font.setItalic(flags & TextFormat::Italic);
    if (font != fFont)
        SetFont(font);
    // For example, 0x60C & 0x300 = 0x200, which shifted by 8 gives 2, that is taCenter.
    fAlign = TTextAlign((flags & TextFormat::AlignMask) >> TextFormat::AlignShift);
}

void TGDIPages::SetSavedState(const TSavedState& state)
{
    // Flags go first, so size and style are set before the family and colour.
    ApplyFlags(state.Flags);
    SetFontName(state.FontName);
    SetFontColor(QColor::fromRgba(state.FontColor));
    fPageMarginsPx.Left = state.LeftMargin;
    fPageMarginsPx.Right = state.RightMargin;
    BiDiMode = state.BiDiMode;
}

void TGDIPages::SaveLayout()
{
    // Layouts form a stack, and each SaveLayout pairs with one RestoreSavedLayout.
    fSaved.push_back(GetSavedState());
}

void TGDIPages::RestoreSavedLayout()
{
    // Restoring with nothing saved does nothing.
    if (fSaved.empty())
        return;
    // The state is copied before pop_back, because a reference would dangle after it.
    const TSavedState s = fSaved.back();
    fSaved.pop_back();
    SetSavedState(s);
}

// ---- document --------------------------------------------------------------------

void TGDIPages::Clear()
{
    // The group goes first, then the painter, then the device the painter records into.
    fGroup.reset();
    fCanvas.reset();
    fCurrentMetaFile.reset();
    fPages.clear();
    fBookmarks.clear();
    fOutline.clear();
    fLinks.clear();
    ClearHeaders();
    ClearFooters();
    ClearColumns();
    SetTabStops({});
    fCanvasText.clear();
    // Font, alignment and margins are not reset here; BeginDoc sets the margins.
    fSaved.clear();
}

void TGDIPages::BeginDoc()
{
    Clear();
    UpdateMetricsFromPrinter();
    HangIndent = 0;
    fAlign = TTextAlign::taLeft;
    SetMarginsMm({10, 10, 10, 10});
    // The increment in StartNextPage makes the first page number 1.
    fVirtualPageNum = 0;
    StartNextPage();
}

QPainter* TGDIPages::Canvas() const
{
    // While a group is open, drawing goes to the group's own painter, so its content can be moved
    // as a whole later.
    return fGroup ? fGroup->Painter.get() : fCanvas.get();
}

void TGDIPages::RequireOpenDocument() const
{
    // Every call that draws or starts a page checks this first.
    if (!Canvas())
        throw std::runtime_error("Cannot write on the report: no document is open (BeginDoc starts one).");
}

QPainter& TGDIPages::PageCanvas() const
{
    RequireOpenDocument();
    return *Canvas();
}

void TGDIPages::OpenPageCanvas()
{
    // Each page records into a fresh metafile sized to the current sheet, at its vertical
    // resolution.
    fCurrentMetaFile = std::make_unique<emf::EmfPaintDevice>(QSize(fPhysicalSizePx.x(), fPhysicalSizePx.y()),
                                                             fPrinterPxPerInch.y());
    fCanvas = std::make_unique<QPainter>(fCurrentMetaFile.get());
    // Antialiasing is off and no brush is set, so shapes are outlines unless a call sets a brush.
    fCanvas->setRenderHint(QPainter::Antialiasing, false);
    fCanvas->setBrush(Qt::NoBrush);
    // The new painter gets the current font and pen.
    ApplyCanvasFont();
}

void TGDIPages::ClosePageCanvas()
{
    if (!fCanvas)
        return;
    // The painter must end before finish() yields the recorded bytes.
    fCanvas->end();
    fCanvas.reset();
    // The bytes go to the last entry, which StartNextPage appended for this canvas.
    if (!fPages.empty())
        FinishPage(fPages.back(), fCurrentMetaFile->finish());
    fCurrentMetaFile.reset();
}

void TGDIPages::FinishPage(TGDIPageContent& page, const QByteArray& metafile)
{
    // Each page keeps the metrics it was composed with, since later pages may use custom sizes or
    // resolutions; DrawPageNumbers reads them back.
    page.Text = fCanvasText;
    page.SizePx = fPhysicalSizePx;
    page.MarginPx = fPageMarginsPx;
    page.OffsetPx = fPhysicalOffsetPx;
    page.PxPerInch = fPrinterPxPerInch;
    PackPage(page, metafile);
}

void TGDIPages::PackPage(TGDIPageContent& page, const QByteArray& metafile)
{
    std::string bytes(metafile.constData(), std::size_t(metafile.size()));
    (void)qul::QulLZPackString(bytes, true);
    page.MetaFileCompressed = std::move(bytes);
}

QByteArray TGDIPages::GetMetaFileForPage(int index) const
{
    if (index < 0 || index >= PageCount())
        return {};
    // The work is done on a copy, so the stored packed page stays as it was.
    std::string bytes = fPages[std::size_t(index)].MetaFileCompressed;
    // An empty result means unpacking failed; the warning shows a 1-based page number.
    if (qul::QulLZPackString(bytes, false).empty()) {
        qWarning("Report pages: page %d cannot be unpacked", index + 1);
        return {};
    }
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

void TGDIPages::StartNextPage()
{
    // An open group that did not fit moves to the next page with what it holds.
    std::unique_ptr<TGroup> group = std::move(fGroup);
    int groupHeight = 0;
    QString groupText;
    QByteArray groupRecording;
    if (group) {
        // The cursor value is the group's height. The recording is spliced at the new page's
        // cursor, which then moves down by that height.
        groupHeight = fCurrentYPos;
        groupText = fCanvasText;
        // Page text goes back to what it was before the group; the group's text is added on the
        // new page.
        fCanvasText = group->BeforeText;
        group->Painter->end();
        groupRecording = group->Device->finish();
    }
    // The old page gets its footer before it closes. On the first page there is no canvas yet.
    if (fCanvas) {
        DrawFooter();
        ClosePageCanvas();
    }
    // A custom value of -1 means unset. Margins count as set when Left or Top is not -1.
    if (fCustomPageSize.x() != -1)
        fPhysicalSizePx = fCustomPageSize;
    if (fCustomNonPrintableOffset.x() != -1)
        fPhysicalOffsetPx = fCustomNonPrintableOffset;
    if (fCustomPageMargins.Left != -1 || fCustomPageMargins.Top != -1)
        fPageMarginsPx = fCustomPageMargins;
    if (fCustomPxPerInch.x() != -1) {
        fPrinterPxPerInch = fCustomPxPerInch;
        // A new resolution needs a new quarter-millimetre width and a new line height.
        fDefaultLineWidth = fPrinterPxPerInch.y() * 25 / 2540;
        fLineHeight = 0;
    }
    // The entry is appended before the canvas opens; ClosePageCanvas fills it in later.
    fPages.emplace_back();
    OpenPageCanvas();
    fCanvasText.clear();
    ++fVirtualPageNum;
    // The header is not drawn here; EnsureHeader draws it at the first write.
    fCurrentYPos = fPageMarginsPx.Top;
    if (!group) // a line of the last page does not go on here
        fForcedLeftOffset = -1;
    if (OnNewPage) {
        const auto onNewPage = OnNewPage; // the handler may reset it
        // The handler gets the 1-based number of the page just opened.
        onNewPage(PageCount());
    }
    // Both flags are cleared, so the first write on this page draws the header and the column
    // headers.
    fHeaderDone = false;
    fColumnHeaderPrinted = false;
    if (group) {
        // A moved group goes under the new header and under column headers, unless the group
        // recorded its own column headers.
        EnsureHeader();
        if (group->ColumnsUsed) {
            if (group->ColumnHeaderInGroup)
                fColumnHeaderPrinted = true;
            else
                PrintColumnHeaders();
        }
        SpliceMetaFile(*fCanvas, groupRecording, QPoint(0, fCurrentYPos));
        // References move by the distance between the group's old top and its new one.
        MoveGroupReferences(*group, fCurrentYPos - group->VerticalPos);
        fCurrentYPos += groupHeight;
        fCanvasText += groupText;
    }
}

// Bookmarks, outline entries and links of a group that moved follow it to the
// current page, `dy` px lower or higher.
void TGDIPages::MoveGroupReferences(const TGroup& group, int dy)
{
    const auto move = [&](std::vector<TNamedReference>& list, std::size_t first, bool wholeRect) {
        // Only entries from the index the group noted onward are moved, and all of them go to the
        // current page.
        for (std::size_t i = first; i < list.size(); ++i) {
            TGDIPagereference& ref = list[i].Ref;
            ref.Page = PageCount();
            ref.Rect.Top += dy;
            if (wholeRect) // an outline entry keeps its level in Bottom
                ref.Rect.Bottom += dy;
        }
    };
    move(fBookmarks, group.FirstBookmark, false);
    move(fOutline, group.FirstOutline, false);
    move(fLinks, group.FirstLink, true);
}

void TGDIPages::EnsureHeader()
{
    RequireOpenDocument();
    // The header is drawn once per page, and never from inside a header or footer.
    if (fHeaderDone || fInHeaderOrFooter)
        return;
    // The flag is set before drawing, so writes made while drawing the header do not start it
    // again. An empty header still marks the page as begun.
    fHeaderDone = true;
    if (fHeaderLines.empty())
        return;
    SaveLayout();
    fInHeaderOrFooter = true;
    // The header starts at the margin, not where the body's line left off.
    const int forcedLeftOffset = std::exchange(fForcedLeftOffset, -1);
    // This cleanup runs on both the normal path and the exception path, restoring the flag, the
    // forced offset and the layout.
    const auto done = [&] {
        fInHeaderOrFooter = false;
        fForcedLeftOffset = forcedLeftOffset;
        RestoreSavedLayout();
    };
    try {
        if (OnStartPageHeader)
            OnStartPageHeader();
        // Header text starts black; restoring the layout brings the body colour back.
        SetFontColor(Qt::black);
        DrawHeaderOrFooterItems(fHeaderLines);
        if (OnEndPageHeader)
            OnEndPageHeader();
        fLineHeight = 0;
        // A quarter-line gap follows the header. For example, with a top margin of 37, the cursor
        // at 69 and a line of 16: 69 + 4 = 73, so the header height is 36.
        fCurrentYPos += GetLineHeight() / 4;
        fHeaderHeight = fCurrentYPos - fPageMarginsPx.Top;
    } catch (...) {
        done();
        throw;
    }
    done();
}

void TGDIPages::DrawFooter()
{
    if (fFooterLines.empty())
        return;
    SaveLayout();
    fInHeaderOrFooter = true;
    // For example, sheet 1123, gap 4, bottom margin 37 and footer 36 give 1054, which is 4 px
    // below the body limit of 1050.
    fCurrentYPos = fPhysicalSizePx.y() + fFooterGap - fPageMarginsPx.Bottom - fFooterHeight;
    // The footer starts at the margin, not where the body's line left off.
    const int forcedLeftOffset = std::exchange(fForcedLeftOffset, -1);
    const auto done = [&] {
        fInHeaderOrFooter = false;
        fForcedLeftOffset = forcedLeftOffset;
        RestoreSavedLayout();
    };
    try {
        if (OnStartPageFooter)
            OnStartPageFooter();
        DrawHeaderOrFooterItems(fFooterLines);
        if (OnEndPageFooter)
            OnEndPageFooter();
    } catch (...) {
        done();
        throw;
    }
    done();
}

void TGDIPages::DrawHeaderOrFooterItems(const std::vector<THeaderFooter>& lines)
{
    // A copy: the text handler called for each line may change the lines.
    const std::vector<THeaderFooter> items = lines;
    // Each item applies its own saved state; the outer save and restore leave the caller's layout
    // intact.
    SaveLayout();
    for (const THeaderFooter& item : items) {
        SetSavedState(item.State);
        WriteLine(item.Text, item.State.Flags, false, true, {}, {});
    }
    RestoreSavedLayout();
}

void TGDIPages::NewPage(bool ForceEndGroup)
{
    RequireOpenDocument();
    if (fGroup) {
        // Inside a group a page break is refused, unless forced, in which case the group is ended
        // first.
        if (!ForceEndGroup)
            throw std::runtime_error("Cannot call NewPage within a group block.");
        EndGroup();
    }
    // The header is drawn on the old page even when nothing was written on it.
    EnsureHeader();
    StartNextPage();
}

void TGDIPages::NewPageIfAnyContent()
{
    // The first write on a page sets fHeaderDone, so an untouched page gets no second break.
    if (fHeaderDone)
        NewPage(false);
}

void TGDIPages::CheckLine()
{
    RequireOpenDocument();
    // Header and footer lines skip the page-break test.
    if (fInHeaderOrFooter)
        return;
    EnsureHeader();
    // The page breaks before the line when one more line would cross the limit; the new page then
    // gets its header.
    if (!HasSpaceForLines(1)) {
        StartNextPage();
        EnsureHeader();
    }
}

void TGDIPages::EndDoc()
{
    if (!fCanvas)
        return; // no document open, or already finished
    // Any open group is ended before the last footer.
    EndGroup();
    DrawFooter();
    fCanvas->end();
    fCanvas.reset();
    const QByteArray last = fCurrentMetaFile->finish();
    fCurrentMetaFile.reset();
    // The last page is dropped when nothing was written on it and it is not the only page. For
    // example, a NewPage just before EndDoc leaves no blank page.
    if (fPages.size() >= 2 && !fHeaderDone)
        fPages.pop_back();
    else if (!fPages.empty())
        FinishPage(fPages.back(), last);
    // Page numbers are drawn only now, once the total is known.
    if (!fPages.empty() && !fPagesToFooterText.isEmpty())
        DrawPageNumbers();
    if (OnDocumentProduced)
        OnDocumentProduced();
    // Expired hooks are pruned first. The loop runs over a copy, and a hook that is gone or empty
    // is skipped.
    std::erase_if(fDocumentProducedHooks, [](const auto& hook) { return hook.expired(); });
    const auto hooks = fDocumentProducedHooks; // a hook may add another
    for (const auto& hook : hooks)
        if (const auto call = hook.lock(); call && *call)
            (*call)();
}

void TGDIPages::AddDocumentProducedHook(std::weak_ptr<const std::function<void()>> hook)
{
    fDocumentProducedHooks.push_back(std::move(hook));
}

// ---- headers and footers ---------------------------------------------------------

void TGDIPages::AddHeaderFooter(std::vector<THeaderFooter>& list, bool isFooter, const QString& text,
                                int flags, bool addHeight)
{
    THeaderFooter item;
    item.Text = text;
    // An item captures the whole current layout, plus the extra flags.
    item.State = GetSavedState();
    item.State.Flags |= flags;
    if (isFooter) {
        const bool saved = fInHeaderOrFooter;
        // Footer height is measured at single spacing, as the footer is drawn.
        fInHeaderOrFooter = true; // single line height
        const int lineHeight = GetLineHeight();
        fInHeaderOrFooter = saved;
        // The first footer item sets the gap and the height to a quarter line, and each item with
        // addHeight adds one line. For example, with a 16 px line, one text gives a height of 20
        // and a gap of 4.
        if (list.empty())
            fFooterGap = fFooterHeight = lineHeight / 4;
        if (addHeight)
            fFooterHeight += lineHeight;
    }
    list.push_back(item);
}

void TGDIPages::AddLineToHeader(bool doubleline)
{
    AddHeaderFooter(fHeaderLines, false, {}, doubleline ? TextFormat::DoubleLine : TextFormat::SingleLine,
                    false);
}

void TGDIPages::AddTextToHeader(const QString& s)
{
    AddHeaderFooter(fHeaderLines, false, s, 0, false);
}

void TGDIPages::AddTextToHeaderAt(const QString& s, int XPos)
{
    // The position is stored from bit 16 up, offset by 2: XPos 0 is stored as 2 and -1 as 1. Plain
    // text passes 0.
    AddHeaderFooter(fHeaderLines, false, s, (XPos + 2) << TextFormat::PositionShift, false);
}

void TGDIPages::AddLineToFooter(bool doubleline)
{
    AddHeaderFooter(fFooterLines, true, {}, doubleline ? TextFormat::DoubleLine : TextFormat::SingleLine,
                    true);
}

void TGDIPages::AddTextToFooter(const QString& s)
{
    AddHeaderFooter(fFooterLines, true, s, 0, true);
}

void TGDIPages::AddTextToFooterAt(const QString& s, int XPos)
{
    // Positioned footer text adds no height to the footer area.
    AddHeaderFooter(fFooterLines, true, s, (XPos + 2) << TextFormat::PositionShift, false);
}

void TGDIPages::AddPagesToFooterAt(const QString& PageText, int XPos, int YPosMultiplier)
{
    // Only the first call takes effect until ClearFooters empties the text.
    if (!fPagesToFooterText.isEmpty())
        return;
    fPagesToFooterText = PageText;
    // A negative XPos means the right margin. The offset is multiplier × footer height as it
    // stands at this call.
    fPagesToFooterAt = QPoint(XPos < 0 ? -1 : MmToPrinterPxX(XPos), YPosMultiplier * fFooterHeight);
    fPagesToFooterState = GetSavedState();
}

void TGDIPages::ClearHeaders()
{
    fHeaderLines.clear();
}

void TGDIPages::ClearFooters()
{
    fFooterLines.clear();
    fPagesToFooterText.clear();
}

void TGDIPages::DrawPageNumbers()
{
    const int n = PageCount();
    // The margins are kept so they can be restored, since each page's values are loaded in turn.
    const TPxRect margins = fPageMarginsPx;
    SaveLayout();
    for (int i = 0; i < n; ++i) {
        TGDIPageContent& page = fPages[std::size_t(i)];
        const QByteArray stored = GetMetaFileForPage(i);
        if (stored.isEmpty())
            continue; // reported; the page stays as it was
        // The old recording is replayed into a new metafile with the page's own size and
        // resolution, then the number is drawn over it.
        emf::EmfPaintDevice device(QSize(page.SizePx.x(), page.SizePx.y()), page.PxPerInch.y());
        {
            QPainter painter(&device);
            SpliceMetaFile(painter, stored);
            SetSavedState(fPagesToFooterState);
            // The left margin stays current; top, right and bottom come from the page.
            fPageMarginsPx = {fPageMarginsPx.Left, page.MarginPx.Top, page.MarginPx.Right,
                              page.MarginPx.Bottom};
            const QString text = FormatPageNumber(fPagesToFooterText, i + 1, n);
            painter.setFont(fFont);
            painter.setPen(fFontColor);
            const QFontMetrics metrics(fFont, &device);
            // An x of -1 means the page's right margin edge. Right alignment makes the text end at
            // x.
            int x = fPagesToFooterAt.x() == -1 ? page.SizePx.x() - page.MarginPx.Right : fPagesToFooterAt.x();
            if (fAlign == TTextAlign::taRight)
                x -= metrics.horizontalAdvance(text);
            // This is the footer-top formula plus the stored offset. For example, 1123 + 4 + 36 −
            // 37 − 36 = 1090.
            const int y =
                page.SizePx.y() + fFooterGap + fPagesToFooterAt.y() - page.MarginPx.Bottom - fFooterHeight;
            // drawText takes a baseline, so adding the ascent puts the text top at y.
            painter.drawText(QPoint(x, y + metrics.ascent()), text);
        }
        // The painter's scope has ended before finish(), and the page is packed again.
        PackPage(page, device.finish());
    }
    RestoreSavedLayout();
    fPageMarginsPx = margins;
}

// ---- rich text -------------------------------------------------------------------

void TGDIPages::AppendRichEdit(const QTextDocument& document, std::vector<int>* EndOfPagePositions)
{
    // Without an open canvas the call does nothing, with no error.
    if (!fCanvas)
        return;
    EnsureHeader();
    const int left = fPageMarginsPx.Left;
    const int right = fPhysicalSizePx.x() - fPageMarginsPx.Right;
    const int bottom = fPhysicalSizePx.y() - fPageMarginsPx.Bottom - fFooterHeight;
    // A page body runs from under the header down to the footer, and its height is at least 1.
    const int pageTop = fPageMarginsPx.Top + fHeaderHeight;
    QImage measuring = MeasuringImage(fPrinterPxPerInch);
    const TRichTextPaginator paginator(document, &measuring,
                                       QSizeF(right - left, std::max(1, bottom - pageTop)));
    int from = 0;
    // The text starts at the cursor, but never above the header.
    int top = std::max(fCurrentYPos, pageTop);
    double used = 0;
    for (;;) {
        // A page that already holds something may take nothing; an empty one takes at least a line.
        const int next = paginator.formatRange(from, bottom - top, top > pageTop, fCanvas.get(),
                                               QPointF(left, top), &used);
        // Each pass records where the next part starts; the last entry reaches the text length.
        if (EndOfPagePositions)
            EndOfPagePositions->push_back(next);
        if (next >= paginator.textLength())
            break;
        StartNextPage();
        EnsureHeader();
        // The continuation starts under the new page's header.
        top = fPageMarginsPx.Top + fHeaderHeight;
        from = next;
    }
    // The cursor ends below the last part, with the used height rounded up. For example, top 200
    // with 57.3 used gives 258.
    fCurrentYPos = top + int(std::ceil(used));
}

} // namespace qpdf
