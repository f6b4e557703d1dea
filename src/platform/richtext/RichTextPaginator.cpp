/*
 * Lays out a private clone of the document once, in the constructor, and records each line's first
 * character, its top and bottom in document coordinates, and its page-break flags in m_lines;
 * every later question is answered from that list. formatRange finds the line holding a position
 * by binary search and takes lines while they fit below the first line's top and no paragraph asks
 * for a break. It passes that range to drawLines, which either only measures it or draws it line
 * by line under a clip, then calls drawTableGrids for table borders. pageStarts repeats
 * formatRange from position 0 with the full rectangle height.
 */
#include "platform/richtext/RichTextPaginator.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextLayout>
#include <QTextOption>
#include <QTextTable>
#include <QSet>
#include <QPen>
#include <QTextCursor>

#include <algorithm>

namespace {
// Rounding slack of the layout's fixed-point heights.
constexpr double Slack = 0.01;
} // namespace

TRichTextPaginator::TRichTextPaginator(const QTextDocument& document, QPaintDevice* device, QSizeF textRect)
    : m_doc(document.clone()), m_rect(textRect)
{
    m_doc->setUndoRedoEnabled(false);
    // Paper wraps long lines whatever the editor on screen does.
    QTextOption option = m_doc->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_doc->setDefaultTextOption(option);
    m_doc->setUseDesignMetrics(true);
    m_doc->documentLayout()->setPaintDevice(device);
    // A zero margin puts the text's top-left corner at the rectangle's top-left corner; otherwise
    // every line would start inside the rectangle by the margin.
    m_doc->setDocumentMargin(0);
    // Keeps the layout width positive even for an empty or degenerate rectangle.
    m_doc->setTextWidth(std::max(1.0, textRect.width()));
    QAbstractTextDocumentLayout* layout = m_doc->documentLayout();
    // The layout scales fixed line heights from screen pixels to the device's.
    const double scaling = device && device->logicalDpiY() > 0 ? device->logicalDpiY() / 96.0 : 1.0;
    // For a 600 dpi printer the factor is 600 / 96 = 6.25, so a fixed line height of 20 screen
    // pixels becomes 125 device pixels; with no device or no vertical dpi the factor is 1. It is
    // kept for drawTableGrids, which scales paddings and border widths the same way.
    m_scaling = scaling;
    // Forces layout of the whole document, so every block's layout and bounding rectangle read
    // below are final.
    layout->documentSize(); // lays the whole document out
    for (QTextBlock b = m_doc->begin(); b.isValid(); b = b.next()) {
        const QTextLayout* tl = b.layout();
        const QRectF rect = layout->blockBoundingRect(b);
        const int count = tl->lineCount();
        const QTextBlockFormat f = b.blockFormat();
        for (int i = 0; i < count; ++i) {
            const QTextLine line = tl->lineAt(i);
            // line.y() is relative to its block; adding the block's top puts all lines on one
            // vertical axis.
            const double top = rect.top() + line.y();
            // The bottom comes from the paragraph's line-height setting rather than line.height();
            // for example, a proportional height of 150 on a 20-pixel line gives 30. Break flags
            // go only on a paragraph's first line (before) and last line (after), so a forced
            // break always falls between paragraphs.
            m_lines.push_back({b.position() + line.textStart(), top, top + f.lineHeight(line.height(), scaling),
                               i == 0 && (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore),
                               i == count - 1 && (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter)});
        }
    }
    // characterCount includes the final paragraph separator, so "ab" gives 3 and the length is 2;
    // an empty document gives 0.
    m_length = std::max(0, m_doc->characterCount() - 1);
}

TRichTextPaginator::~TRichTextPaginator() = default;

int TRichTextPaginator::textLength() const
{
    return m_length;
}

int TRichTextPaginator::lineIndexAt(int position) const
{
    // upper_bound finds the first line starting after `position`, and the line before it holds the
    // position. With lines starting at 0, 12 and 30, position 15 gives index 1; a position before
    // the first line gives 0.
    const auto it = std::upper_bound(m_lines.begin(), m_lines.end(), position,
                                     [](int pos, const Line& l) { return pos < l.position; });
    return std::max(0, int(it - m_lines.begin()) - 1);
}

int TRichTextPaginator::formatRange(int from, QPainter* painter, QPointF topLeft) const
{
    // Uses the full rectangle height and always places at least one line, so repeated calls always
    // move forward.
    return formatRange(from, m_rect.height(), false, painter, topLeft, nullptr);
}

int TRichTextPaginator::formatRange(int from, double height, bool mayPlaceNothing, QPainter* painter,
                                    QPointF topLeft, double* usedHeight) const
{
    if (usedHeight)
        *usedHeight = 0;
    // Past the end, or with no lines, there is nothing to place, and the used height stays 0.
    if (from >= m_length || m_lines.isEmpty())
        return m_length;
    const int first = lineIndexAt(std::max(0, from));
    // Fitting is measured from the first placed line's top, so a page that starts mid-document
    // uses the same coordinates as the list.
    const double pageTop = m_lines[first].top;
    const int n = int(m_lines.size());
    // Returns the start of the line holding `from`, which is `from` itself when that position
    // begins a line.
    if (mayPlaceNothing && m_lines[first].bottom - pageTop > height + Slack)
        return m_lines[first].position;
    int j = first;
    while (j < n) {
        const Line& l = m_lines[j];
        if (j > first && (l.breakBefore || l.bottom - pageTop > height + Slack))
            break;
        ++j;
        if (l.breakAfter)
            break;
    }
    // j - 1 is the last line placed, never before `first`, because the loop always takes the first
    // line.
    const double used = drawLines(painter, topLeft, first, j - 1, height);
    if (usedHeight)
        *usedHeight = used;
    if (j >= n)
        return m_length;
    // A lone empty last paragraph opens no page.
    const QTextBlock last = m_doc->lastBlock();
    // When the only line left is the single line of an empty last paragraph (length 1 counts just
    // its separator), it is dropped instead of starting a new page.
    if (j == n - 1 && last.length() == 1 && m_lines[j].position == last.position())
        return m_length;
    return m_lines[j].position;
}

double TRichTextPaginator::drawLines(QPainter* target, QPointF topLeft, int first, int last, double pageHeight) const
{
    const double top = m_lines[first].top;
    const double height = m_lines[last].bottom - top;
    double scale = 1.0;
    // Only a lone line can overflow: once the first line is too tall, every later line's bottom is
    // further down and is refused.
    if (first == last && height > pageHeight + Slack) {
        // One line (a picture) taller or wider than the rectangle: scaled to fit.
        const QTextBlock block = m_doc->findBlock(m_lines[first].position);
        const QTextLine line = block.layout()->lineForTextPosition(m_lines[first].position - block.position());
        const double width = line.isValid() ? line.naturalTextWidth() : 0.0;
        // A 2000-pixel picture line on a 1000-pixel page gives 0.5; if the line is also wider than
        // the rectangle, the smaller width ratio wins. The max(1, …) keeps a zero-height page from
        // giving a scale of 0.
        scale = std::max(1.0, pageHeight) / height;
        if (width > m_rect.width())
            scale = std::min(scale, m_rect.width() / width);
    }
    // Measuring returns the same scaled height as drawing, so a measured page and a drawn page
    // agree.
    if (!target)
        return height * scale;
    QPainter& painter = *target;
    painter.save();
    // Order matters: move to the rectangle's corner, scale, then shift up by the first line's top
    // in document units, which brings that line to the corner.
    painter.translate(topLeft);
    painter.scale(scale, scale);
    painter.translate(0, -top);
    // Wide horizontally: text that runs beyond the rectangle stays visible.
    const QRectF clip(-m_rect.width(), top, 3 * m_rect.width() / scale, height);
    // The clip is in document coordinates after the transforms. It covers only the placed lines
    // vertically, so parts of neighbouring lines never show, and it spans three rectangle widths
    // from one width to the left, divided by the scale.
    painter.setClipRect(clip, Qt::IntersectClip);
    // Text without a foreground colour of its own is drawn with the painter's pen, so the pen is
    // set to black whatever the caller's painter held.
    painter.setPen(Qt::black);
    // Line by line, so that a paragraph split over two pages leaves no hidden
    // text on either page (a PDF's text would hold it).
    QAbstractTextDocumentLayout* layout = m_doc->documentLayout();
    for (int i = first; i <= last; ++i) {
        // Only positions were recorded, so each line is found again through its block.
        const QTextBlock block = m_doc->findBlock(m_lines[i].position);
        const QTextLine line = block.layout()->lineForTextPosition(m_lines[i].position - block.position());
        if (!line.isValid())
            continue;
        const QRectF rect = layout->blockBoundingRect(block);
        const QBrush background = block.blockFormat().background();
        // The background fills only this line's band, so a paragraph split over two pages is
        // filled only where its lines are.
        if (background.style() != Qt::NoBrush)
            painter.fillRect(QRectF(rect.left(), m_lines[i].top, rect.width(), m_lines[i].bottom - m_lines[i].top),
                             background);
        // QTextLine positions are relative to their block, so the block's top-left corner in
        // document coordinates is the origin.
        line.draw(&painter, rect.topLeft());
    }
    // Drawn inside the same save and restore, so the borders get the page's transform and clip and
    // lie over the paragraph backgrounds.
    drawTableGrids(painter, first, last);
    painter.restore();
    return height * scale;
}

// The cell edges of every bordered table with a line on the page, drawn whole
// and cut by the page's clip, where the document's layout puts them: inner edges
// midway between the cells' text areas, outer edges a cell padding and half a
// border outside them.
void TRichTextPaginator::drawTableGrids(QPainter& painter, int first, int last) const
{
    // A set, so a table with many lines on the page is drawn once. currentTable gives the
    // innermost table holding the line, so an outer table is drawn only when one of its own lines
    // is on the page.
    QSet<QTextTable*> tables;
    for (int i = first; i <= last; ++i)
        if (QTextTable* t = QTextCursor(m_doc->findBlock(m_lines[i].position)).currentTable())
            tables.insert(t);
    QAbstractTextDocumentLayout* layout = m_doc->documentLayout();
    for (QTextTable* t : std::as_const(tables)) {
        const QTextTableFormat format = t->format();
        // A zero border width or the style None draws nothing.
        if (format.border() <= 0 || format.borderStyle() == QTextFrameFormat::BorderStyle_None)
            continue;
        // the text area of each cell: its blocks' rectangles, which start at the
        // area's left edge and leave the paragraphs' indents out of their width
        const auto area = [&](const QTextTableCell& cell) {
            // Child frames of the cell, such as nested tables, give an invalid current block and
            // are skipped.
            QRectF r;
            for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
                const QTextBlock block = it.currentBlock();
                if (!block.isValid())
                    continue;
                QRectF b = layout->blockBoundingRect(block);
                const QTextLayout* lines = block.layout();
                // Each block's right edge is pushed out to its furthest line end plus its right
                // margin.
                for (int i = 0; i < lines->lineCount(); ++i)
                    b.setRight(std::max(b.right(), b.left() + lines->lineAt(i).x() + lines->lineAt(i).width() +
                                                       block.blockFormat().rightMargin()));
                r |= b;
            }
            return r;
        };
        // a cell's own padding on one side, else the table's
        const auto outside = [&](const QTextTableCell& cell, int side) {
            const QTextFormat f = cell.format();
            // `side` is a padding property id such as TableCellLeftPadding, and the cell's own
            // value wins. With padding 4 and border 2 at scaling 6.25, an outer edge lies (4 + 1)
            // × 6.25 = 31.25 pixels outside the text area.
            const double padding = f.hasProperty(side) ? f.doubleProperty(side) : format.cellPadding();
            return (padding + format.border() / 2) * m_scaling;
        };
        // Columns are measured in row 0 only: xs holds each column's left and right, so column c
        // occupies xs[2c] and xs[2c+1].
        QVector<double> xs, tops, bottoms;
        for (int c = 0; c < t->columns(); ++c) {
            const QRectF a = area(t->cellAt(0, c));
            xs << a.left() << a.right();
        }
        // A row's top is the highest text-area top of its cells and its bottom the lowest bottom,
        // so the tallest cell decides the row's height.
        for (int r = 0; r < t->rows(); ++r) {
            double top = 1e300, bottom = -1e300;
            for (int c = 0; c < t->columns(); ++c) {
                const QRectF a = area(t->cellAt(r, c));
                top = std::min(top, a.top());
                bottom = std::max(bottom, a.bottom());
            }
            tops << top;
            bottoms << bottom;
        }
        const int lastRow = t->rows() - 1, lastColumn = t->columns() - 1;
        QVector<double> columnEdges{xs.first() - outside(t->cellAt(0, 0), QTextFormat::TableCellLeftPadding)};
        QVector<double> rowEdges{tops.first() - outside(t->cellAt(0, 0), QTextFormat::TableCellTopPadding)};
        // An inner edge lies midway between column c - 1's right and column c's left; 100 and 120
        // give 110.
        for (int c = 1; c < t->columns(); ++c)
            columnEdges << (xs[2 * c - 1] + xs[2 * c]) / 2;
        columnEdges << xs.last() + outside(t->cellAt(0, lastColumn), QTextFormat::TableCellRightPadding);
        for (int r = 1; r < t->rows(); ++r)
            rowEdges << (bottoms[r - 1] + tops[r]) / 2;
        rowEdges << bottoms.last() + outside(t->cellAt(lastRow, 0), QTextFormat::TableCellBottomPadding);
        painter.save();
        // The table's border brush, or black when it has none, at the border width scaled to the
        // device and at least one pixel.
        painter.setPen(QPen(format.borderBrush().style() == Qt::NoBrush ? QBrush(Qt::black) : format.borderBrush(),
                            std::max(1.0, format.border() * m_scaling)));
        // Every row edge runs from the first to the last column edge, and every column edge from
        // the top to the bottom edge, so the grid is drawn whole and the page clip cuts off the
        // rows on other pages.
        for (const double y : std::as_const(rowEdges))
            painter.drawLine(QPointF(columnEdges.first(), y), QPointF(columnEdges.last(), y));
        for (const double x : std::as_const(columnEdges))
            painter.drawLine(QPointF(x, rowEdges.first()), QPointF(x, rowEdges.last()));
        painter.restore();
    }
}

QVector<int> TRichTextPaginator::pageStarts() const
{
    // The do-while gives even an empty document one page at 0. Each full-height call places at
    // least one line, and the next line starts after `next`, so the starts strictly increase and
    // the loop ends.
    QVector<int> starts;
    int next = 0;
    do {
        starts.push_back(next);
        next = formatRange(next);
    } while (next < m_length);
    return starts;
}
