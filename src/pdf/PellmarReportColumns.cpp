// The report page engine's tables (columns, header rows, rows of cells), groups
// kept on one page, and the bookmarks, outline entries and links that reach the
// PDF through comment records in the page recordings.

#include "pdf/PellmarReport.h"
#include "pdf/PellmarReportGroup.h"

#include "pdf/ReportMetaSplice.h"
#include "platform/emf/EmfPaintDevice.h"

#include <QFontMetricsF>
#include <QPainter>

#include <stdexcept>

namespace qpdf {

namespace {

// True when any character is below 32, so tabs and line breaks count as well as other control
// characters; these force a cell through the wrapping path.
bool HasControl(const QString& s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 32; });
}

// Strips every character up to 32 (space and all control characters) from both ends; "\t ab \n"
// gives "ab".
QString Trimmed(const QString& s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && s[a].unicode() <= 32)
        ++a;
    while (b > a && s[b - 1].unicode() <= 32)
        --b;
    return s.mid(a, b - a);
}

} // namespace

// ---- columns ---------------------------------------------------------------------

void TGDIPages::AddColumn(int left, int right, TColAlign align, bool bold)
{
    // Both edges are converted from millimetres to printer pixels. Only the previous column is
    // checked, so columns must be added left to right; a left edge equal to the previous right
    // edge is accepted, and a throw leaves the list unchanged.
    TColRec c{MmToPrinterPxX(left), MmToPrinterPxX(right), align, bold};
    if (!fColumns.empty() && c.ColLeft < fColumns.back().ColRight)
        throw std::runtime_error("Columns overlap!");
    fColumns.push_back(c);
}

void TGDIPages::AddColumns(const std::vector<int>& PercentWidth, TColAlign align)
{
    // Clears the column headers too, not only the columns.
    ClearColumns();
    long long sum = 0;
    for (int w : PercentWidth)
        sum += std::abs(w);
    // An empty list or all-zero widths leaves the page with no columns.
    if (sum < 1)
        return;
    const int space = fPhysicalSizePx.x() - fPageMarginsPx.Left - fPageMarginsPx.Right;
    int x = fPageMarginsPx.Left;
    for (int w : PercentWidth) {
        // The 64-bit product keeps space times width from overflowing, and truncation leaves any
        // remainder unused at the right. With 1000 px and {50, -25, 25} the widths are 500, 250
        // and 250, and the negative entry is centred.
        const int width = int(space * (long long)std::abs(w) / sum);
        fColumns.push_back({x, x + width, w < 0 ? TColAlign::caCenter : align, false});
        x += width;
    }
}

void TGDIPages::AddColumnHeaders(const QStringList& headers, bool WithBottomGrayLine, bool BoldFont,
                                 int RowLineHeight, int flags)
{
    // Flags 0 means the current state's flags, read with bold applied if asked; the font is then
    // put back so the caller's text style is unchanged.
    if (flags == 0) {
        const QFont before = fFont;
        if (BoldFont)
            SetFontStyle(true, fFont.italic(), fFont.underline());
        flags = GetSavedState().Flags;
        SetFont(before);
    }
    fColumnHeaderList.push_back({headers, flags});
    // Marks the headers as not yet printed, so the next row drawn prints them first.
    fColumnHeaderPrinted = false;
    fColumnHeaderPrintedAtLeastOnce = false;
    fColumnsWithBottomGrayLine = WithBottomGrayLine;
    fColumnsRowLineHeight = RowLineHeight;
}

// Yields exactly one item per column, with no quote handling. With 3 columns, "a,b" gives "a", "b"
// and "" (from jumps past the end once no comma is left), and "a,,b,c" gives "a", "" and "b",
// dropping "c".
QStringList TGDIPages::SplitCsv(const QString& csv) const
{
    QStringList items;
    qsizetype from = 0;
    for (std::size_t i = 0; i < fColumns.size(); ++i) {
        if (from > csv.size()) {
            items << QString();
            continue;
        }
        const qsizetype comma = csv.indexOf(u',', from);
        const qsizetype end = comma < 0 ? csv.size() : comma;
        items << csv.mid(from, end - from);
        from = comma < 0 ? csv.size() + 1 : comma + 1;
    }
    return items;
}

void TGDIPages::AddColumnHeadersFromCSV(const QString& CSV, bool WithBottomGrayLine, bool BoldFont,
                                        int RowLineHeight)
{
    AddColumnHeaders(SplitCsv(CSV), WithBottomGrayLine, BoldFont, RowLineHeight, 0);
}

void TGDIPages::DrawTextAcrossCols(const QStringList& StringArray, std::uint32_t BackgroundColor)
{
    DrawRow(StringArray, {}, BackgroundColor);
}

void TGDIPages::DrawTextAcrossCols(const QStringList& StringArray, const QStringList& LinkArray,
                                   std::uint32_t BackgroundColor)
{
    DrawRow(StringArray, LinkArray, BackgroundColor);
}

void TGDIPages::DrawTextAcrossColsFromCSV(const QString& CSV, std::uint32_t BackgroundColor)
{
    DrawRow(SplitCsv(CSV), {}, BackgroundColor);
}

// Text that fits and has no control character becomes one line. Otherwise each line is the longest
// prefix narrower than width, cut at its last space or control character.
QStringList TGDIPages::WrapCell(const QString& text, int width) const
{
    QStringList lines;
    QString s = text;
    while (!s.isEmpty()) {
        qsizetype end = s.size();
        if (HasControl(s) || TextWidthPx(s) > width) {
            qsizetype fitted = 0, cut = -1;
            bool hardBreak = false;
            for (qsizetype n = 1; n <= s.size(); ++n) {
                const QChar c = s[n - 1];
                if (c.unicode() < 32) {
                    cut = n - 1;
                    hardBreak = true;
                    break;
                }
                // A prefix exactly as wide as the cell already counts as too wide.
                if (TextWidthPx(s.left(n)) >= width)
                    break;
                fitted = n;
                if (c.unicode() <= 32)
                    cut = n - 1;
            }
            // A hard break is taken even at index 0. A soft break at 0 is ignored so a leading
            // space yields no empty line. Without any break the fitted characters are used, at
            // least 1, so a word wider than the cell is split and the loop always advances.
            end = cut >= 0 && (hardBreak || cut > 0) ? cut : std::max<qsizetype>(1, fitted);
        }
        lines << s.left(end);
        // Trimming drops the break character and any run after it, so "a\n\nb" gives "a" and "b"
        // with no blank line between.
        s = Trimmed(s.mid(end));
    }
    return lines;
}

// Where a row goes: its rectangle, the separation before a right edge, the line height.
struct TGDIPages::TRowFrame {
    // Bottom covers every wrapped line. Sep is the width of ")", which keeps right-aligned text
    // off the edge. UsedColumns is the number of cells drawn and divides the row width for link
    // rectangles.
    int Top, Bottom, FirstLeft, Right, Sep, LineHeight, UsedColumns;
};

void TGDIPages::DrawCell(const TColRec& col, const QString& cell, const QString& link, const TRowFrame& row)
{
    const int width = col.ColRight - col.ColLeft;
    // An empty cell or a zero-width column draws nothing and adds no link.
    if (cell.isEmpty() || width <= 0)
        return;
    QPainter& canvas = PageCanvas();
    const QFont rowFont = canvas.font();
    if (col.ColBold) {
        QFont bold = rowFont;
        bold.setBold(true);
        canvas.setFont(bold);
    }
    QString text = Unicode(cell);
    int w = TextWidthPx(text);
    int x = col.ColLeft;
    const bool rtl = BiDiMode == TBiDiMode::bdRightToLeft;
    switch (col.ColAlign) {
    case TColAlign::caCenter:
        // Text wider than the column is right-aligned instead. Width 100 and text 60 give x = left
        // + 20.
        x = w > width ? col.ColRight - w - row.Sep : col.ColLeft + (width - w) / 2;
        break;
    case TColAlign::caRight:
        x = rtl ? col.ColLeft + row.Sep : col.ColRight - w - row.Sep;
        break;
    case TColAlign::caCurrency:
        // "-12.50" becomes "(12.50)". Currency columns stay right-aligned whatever the reading
        // direction.
        if (NegsToParenthesesInCurrCols && text.startsWith(u'-')) {
            text = u'(' + text.mid(1) + u')';
            w = TextWidthPx(text);
        }
        x = col.ColRight - w - row.Sep;
        break;
    case TColAlign::caLeft:
        x = rtl ? col.ColRight - w - row.Sep : col.ColLeft;
        break;
    }
    const QFontMetricsF metrics(canvas.font(), canvas.device());
    canvas.save();
    // Wrapped lines are clipped to the whole row, are spaced one line height apart and carry no
    // link.
    if (col.ColAlign == TColAlign::caLeft && WordWrapLeftCols && (HasControl(text) || w > width)) {
        // Wrapped over the row's lines; no link.
        canvas.setClipRect(QRect(QPoint(row.FirstLeft, row.Top), QPoint(row.Right - 1, row.Bottom - 1)));
        const QStringList lines = WrapCell(text, width);
        for (int k = 0; k < lines.size(); ++k) {
            const int lx = rtl ? col.ColRight - TextWidthPx(lines[k]) - row.Sep : col.ColLeft;
            canvas.drawText(QPointF(lx, row.Top + k * row.LineHeight + metrics.ascent()), lines[k]);
        }
        canvas.restore();
        canvas.setFont(rowFont);
        return;
    }
    // The clip runs to the row's right edge, so long text may spill over later columns but never
    // past the row.
    canvas.setClipRect(QRect(QPoint(x - row.Sep, row.Top), QPoint(row.Right - 1, row.Bottom - 1)));
    canvas.drawText(QPointF(x, row.Top + metrics.ascent()), text);
    canvas.restore();
    canvas.setFont(rowFont);
    if (!link.isEmpty()) {
        // The link is as wide as the row's average column: a row from 100 to 700 px over 3 columns
        // gives 200 px. It is converted back to millimetres because AddLink takes millimetres.
        const int right = x - row.Sep + (row.Right - row.FirstLeft) / row.UsedColumns;
        AddLink(link,
                {PrinterPxToMmX(x - row.Sep), PrinterPxToMmY(row.Top), PrinterPxToMmX(right),
                 PrinterPxToMmY(row.Bottom)},
                0, false);
    }
}

void TGDIPages::DrawRow(const QStringList& cells, const QStringList& links, std::uint32_t background)
{
    if (fColumns.empty() || cells.isEmpty())
        return;
    // Copies: the text handler and the handlers of a page break may change the
    // columns; the row is drawn in the columns there are after the breaks.
    std::vector<TColRec> columns = fColumns;
    // Cells beyond the column count are ignored.
    int last = std::min(int(columns.size()), int(cells.size())) - 1;
    const int h = GetLineHeight();
    CheckLine();
    int rows = 1;
    if (WordWrapLeftCols)
        for (int i = 0; i <= last; ++i) {
            const TColRec& c = columns[std::size_t(i)];
            const int width = c.ColRight - c.ColLeft;
            if (c.ColAlign == TColAlign::caLeft && width > 0 &&
                (HasControl(cells[i]) || TextWidthPx(Unicode(cells[i])) > width))
                rows = std::max(rows, int(WrapCell(Unicode(cells[i]), width).size()));
        }
    // A multi-line row that does not fit starts a new page before anything is drawn.
    if (rows > 1 && !HasSpaceForLines(rows)) {
        StartNextPage();
        EnsureHeader();
    }
    // Pending headers come first, with room for them plus two lines. The header flag stops
    // PrintColumnHeaders' own DrawRow calls from coming back here.
    if (!fColumnHeaderList.empty() && !fColumnHeaderPrinted && !fDrawTextAcrossColsDrawingHeader) {
        if (!HasSpaceForLines(int(fColumnHeaderList.size()) + 2))
            StartNextPage();
        PrintColumnHeaders();
    }
    // Columns are copied again after the breaks; if a handler cleared them the row is dropped.
    columns = fColumns;
    if (columns.empty())
        return;
    last = std::min(int(columns.size()), int(cells.size())) - 1;
    if (fGroup)
        fGroup->ColumnsUsed = true;
    QPainter& canvas = PageCanvas();
    const int sep = TextWidthPx(QStringLiteral(")"));
    const int top = fCurrentYPos, bottom = fCurrentYPos + rows * h;
    const int rowRight = columns[std::size_t(last)].ColRight;
    const int firstLeft = columns[0].ColLeft;
    if (background != NoColumnBackground) {
        // The colour is read as 0x00BBGGRR, red in the low byte.
        const QColor c(int(background & 0xFF), int((background >> 8) & 0xFF), int((background >> 16) & 0xFF));
        canvas.fillRect(QRect(QPoint(firstLeft, top), QPoint(rowRight - 1, bottom - 1)), c);
        // Weighted lightness out of 1785. A mid grey of 128 scores 896 and gets black text; dark
        // blue (0, 0, 128) scores 256 and gets white.
        const int light = 2 * c.red() + 3 * c.green() + 2 * c.blue();
        canvas.setPen(light >= 600 ? Qt::black : Qt::white);
    }
    const TRowFrame frame{top, bottom, firstLeft, rowRight, sep, h, last + 1};
    for (int i = 0; i <= last; ++i)
        DrawCell(columns[std::size_t(i)], cells[i], i < links.size() ? links[i] : QString(), frame);
    // Header rows repeated after the first printing are left out of the copied text when
    // ForceCopyTextAsWholeContent is set (see the end of PrintColumnHeaders).
    if (!(fDrawTextAcrossColsDrawingHeader && fColumnHeaderPrintedAtLeastOnce))
        AppendText(cells.mid(0, last + 1).join(u'\t'));
    if (background != NoColumnBackground)
        canvas.setPen(QPen(fFontColor, canvas.pen().widthF()));
    // fColumnsRowLineHeight is a minimum line count for data rows only, not headers.
    if (!fDrawTextAcrossColsDrawingHeader)
        rows = std::max(rows, fColumnsRowLineHeight);
    // Advances over all but the last line; NewLine below moves past the last one.
    if (rows > 1)
        fCurrentYPos += (rows - 1) * h;
    if (fColumnsWithBottomGrayLine) {
        canvas.save();
        canvas.setPen(Qt::NoPen);
        canvas.setBrush(QColor(0xC0, 0xC0, 0xC0));
        const int pen = RulePenWidth();
        // A gray bar one rule thick, centred 15/16 down the last line; with a 64 px line it sits
        // 60 px below that line's top.
        canvas.drawRect(QRect(firstLeft, fCurrentYPos + h * 15 / 16 - pen / 2, rowRight - firstLeft, pen));
        canvas.restore();
    }
    NewLine();
}

void TGDIPages::PrintColumnHeaders()
{
    if (fColumnHeaderList.empty() || fColumns.empty())
        return;
    CheckLine();
    // Set before drawing, so the DrawRow calls below do not start printing the headers again.
    fColumnHeaderPrinted = true;
    const QFont font = fFont;
    const TTextAlign align = fAlign;
    const bool wrap = WordWrapLeftCols;
    const QColor color = fFontColor;
    // Header cells never wrap; the setting is restored after the rows.
    WordWrapLeftCols = false;
    if (OnStartColumnHeader)
        OnStartColumnHeader();
    // A copy: a page break within the rows calls handlers that may change them.
    const std::vector<TColumnHeaderRow> rows = fColumnHeaderList;
    for (const TColumnHeaderRow& row : rows) {
        // Each header row carries its own font flags and is drawn in black.
        ApplyFlags(row.Flags);
        SetFontColor(Qt::black);
        fDrawTextAcrossColsDrawingHeader = true;
        try {
            DrawRow(row.Headers, {}, NoColumnBackground);
        } catch (...) {
            // Cleared on a throw as well; otherwise later data rows would be treated as headers.
            fDrawTextAcrossColsDrawingHeader = false;
            throw;
        }
        fDrawTextAcrossColsDrawingHeader = false;
    }
    SetFontColor(color);
    if (OnEndColumnHeader)
        OnEndColumnHeader();
    SetFont(font);
    fAlign = align;
    WordWrapLeftCols = wrap;
    if (fGroup)
        fGroup->ColumnHeaderInGroup = true;
    // When ForceCopyTextAsWholeContent is off this stays false, and headers are added to the
    // copied text every time they print.
    fColumnHeaderPrintedAtLeastOnce = ForceCopyTextAsWholeContent;
}

void TGDIPages::DrawLinesInCurrencyCols(bool doublelines)
{
    CheckLine();
    if (!fColumnHeaderList.empty() && !fColumnHeaderPrinted) {
        if (!HasSpaceForLines(int(fColumnHeaderList.size()) + 2))
            StartNextPage();
        PrintColumnHeaders();
    }
    // The rule runs through the middle of a line in each currency column; the line is then used
    // up.
    const int y = fCurrentYPos + GetLineHeight() / 2;
    for (const TColRec& c : fColumns)
        if (c.ColAlign == TColAlign::caCurrency)
            DrawRule(y, c.ColLeft, c.ColRight, doublelines);
    NewLine();
}

void TGDIPages::DrawColumnLine(int ColIndex, bool aAtTop, bool aDoDoubleLine)
{
    if (ColIndex < 0 || ColIndex >= GetColumnCount())
        throw std::runtime_error("DrawColumnLine: index out of range");
    const TColRec& c = fColumns[std::size_t(ColIndex)];
    const bool saved = fInHeaderOrFooter;
    // The line height is read with fInHeaderOrFooter set, and the flag is restored at once.
    fInHeaderOrFooter = true;
    const int single = GetLineHeight();
    fInHeaderOrFooter = saved;
    // Drawn 1 px above the current line or 1 px below its height. The position does not move.
    DrawRule(aAtTop ? fCurrentYPos - 1 : fCurrentYPos + single + 1, c.ColLeft, c.ColRight, aDoDoubleLine);
}

TColRec TGDIPages::GetColumnInfo(int index) const
{
    if (index < 0 || index >= GetColumnCount())
        throw std::runtime_error("GetColumnInfo: index out of range");
    TColRec c = fColumns[std::size_t(index)];
    // The copy is returned in millimetres; the stored column keeps pixels.
    c.ColLeft = PrinterPxToMmX(c.ColLeft);
    c.ColRight = PrinterPxToMmX(c.ColRight);
    return c;
}

void TGDIPages::SetColumnAlign(int index, TColAlign align)
{
    if (index < 0 || index >= GetColumnCount())
        throw std::runtime_error("SetColumnAlign: index out of range");
    fColumns[std::size_t(index)].ColAlign = align;
}

void TGDIPages::SetColumnBold(int index)
{
    if (index < 0 || index >= GetColumnCount())
        throw std::runtime_error("SetColumnBold: index out of range");
    fColumns[std::size_t(index)].ColBold = true;
}

void TGDIPages::ClearColumns()
{
    fColumns.clear();
    ClearColumnHeaders();
}

void TGDIPages::ClearColumnHeaders()
{
    fColumnHeaderList.clear();
}

// ---- groups ----------------------------------------------------------------------

void TGDIPages::BeginGroup()
{
    RequireOpenDocument();
    // Before the page header is done, a group request does nothing.
    if (!fHeaderDone)
        return;
    if (fGroup)
        throw std::runtime_error("Group already started!");
    // Without the same-page option, only 20 free lines are ensured, and no group is recorded.
    if (!GroupsMustBeOnSamePage) {
        if (!HasSpaceForLines(20))
            StartNextPage();
        return;
    }
    // With fewer than 2 lines left, the group opens only as a new page, and EndGroup then has
    // nothing to do.
    if (!HasSpaceForLines(2)) {
        StartNextPage();
        return;
    }
    auto group = std::make_unique<TGroup>();
    // Room left between the current line and the footer.
    group->VerticalSpace = fPhysicalSizePx.y() - fCurrentYPos - fPageMarginsPx.Bottom - fFooterHeight;
    group->VerticalPos = fCurrentYPos;
    // A separate recording is sized to the page width and the remaining height, at least 1 px, so
    // the group can be placed as one piece.
    group->Device = std::make_unique<emf::EmfPaintDevice>(
        QSize(fPhysicalSizePx.x(), std::max(1, group->VerticalSpace + fPhysicalOffsetPx.y())),
        fPrinterPxPerInch.y());
    group->Painter = std::make_unique<QPainter>(group->Device.get());
    group->Painter->setBrush(Qt::NoBrush);
    // Text already on the page is set aside so the group's text can be put after it in EndGroup.
    group->BeforeText = fCanvasText;
    // Counts of bookmarks, outlines and links, marking where the group's own entries begin.
    group->FirstBookmark = fBookmarks.size();
    group->FirstOutline = fOutline.size();
    group->FirstLink = fLinks.size();
    fCanvasText.clear();
    fGroup = std::move(group);
    // Drawing restarts at y 0 in the group's recording; VerticalPos maps it back onto the page.
    fCurrentYPos = 0;
    ApplyCanvasFont();
}

void TGDIPages::EndGroup()
{
    if (!fGroup)
        return;
    // Taking ownership first means fGroup is null again before the splice runs.
    std::unique_ptr<TGroup> group = std::move(fGroup);
    group->Painter->end();
    const QByteArray recording = group->Device->finish();
    // The finished recording is replayed into the page canvas at the y where the group began.
    SpliceMetaFile(*fCanvas, recording, QPoint(0, group->VerticalPos));
    fCurrentYPos += group->VerticalPos;
    fCanvasText = group->BeforeText + fCanvasText;
    ApplyCanvasFont();
}

int TGDIPages::CurrentGroupPosStart() const
{
    // In millimetres: the group's start, or the page's top margin when no group is open.
    return PrinterPxToMmY(fGroup ? fGroup->VerticalPos : fPageMarginsPx.Top);
}

// ---- bookmarks, outlines, links --------------------------------------------------

namespace {

emf::EmfPaintDevice* DeviceOf(QPainter* painter)
{
    // Null when there is no painter or it paints on something other than an EMF recording.
    return painter ? dynamic_cast<emf::EmfPaintDevice*>(painter->device()) : nullptr;
}

} // namespace

bool TGDIPages::AddBookMark(const QString& aBookmarkName, int aYPosition)
{
    // A name already used is refused and false is returned.
    for (const TNamedReference& b : fBookmarks)
        if (b.Name == aBookmarkName)
            return false;
    // y 0 means the current line, after CheckLine.
    if (aYPosition == 0) {
        CheckLine();
        aYPosition = fCurrentYPos;
    }
    return RecordBookmark(aBookmarkName, aYPosition);
}

// y in px as given: 0 is the top of an open group, not "the current position".
bool TGDIPages::RecordBookmark(const QString& aBookmarkName, int aYPosition)
{
    for (const TNamedReference& b : fBookmarks)
        if (b.Name == aBookmarkName)
            return false;
    // The list keeps page y with the group offset added, while the recording's comment record gets
    // y as given.
    const int offset = fGroup ? fGroup->VerticalPos : 0;
    fBookmarks.push_back({aBookmarkName, {PageCount(), {0, aYPosition + offset, 0, 0}}});
    if (emf::EmfPaintDevice* device = DeviceOf(Canvas()))
        device->addBookmark(aBookmarkName, aYPosition);
    return true;
}

void TGDIPages::AddOutline(const QString& aTitle, int aLevel, int aYPosition, int aPageNumber)
{
    if (aYPosition == 0) {
        CheckLine();
        aYPosition = fCurrentYPos;
    }
    RecordOutline(aTitle, aLevel, aYPosition, aPageNumber);
}

void TGDIPages::RecordOutline(const QString& aTitle, int aLevel, int aYPosition, int aPageNumber)
{
    // Page 0 means the current page count.
    if (aPageNumber == 0)
        aPageNumber = PageCount();
    const int offset = fGroup ? fGroup->VerticalPos : 0;
    // The level is kept in the rectangle's fourth field.
    fOutline.push_back({aTitle, {aPageNumber, {0, aYPosition + offset, 0, aLevel}}});
    if (emf::EmfPaintDevice* device = DeviceOf(Canvas()))
        device->addOutline(aTitle, aLevel, aYPosition);
}

void TGDIPages::AddLink(const QString& aBookmarkName, const TPxRect& aRectMm, int aPageNumber, bool aNoBorder)
{
    if (aPageNumber == 0)
        aPageNumber = PageCount();
    // Millimetres to printer pixels. Both list edges are shifted by the group offset, and the
    // record gets a rectangle built from the unshifted edges.
    const TPxRect r = MmToPrinter(aRectMm);
    const int offset = fGroup ? fGroup->VerticalPos : 0;
    fLinks.push_back({aBookmarkName, {aPageNumber, {r.Left, r.Top + offset, r.Right, r.Bottom + offset}}});
    if (emf::EmfPaintDevice* device = DeviceOf(Canvas()))
        device->addLink(aBookmarkName, QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top), aNoBorder);
}

} // namespace qpdf
