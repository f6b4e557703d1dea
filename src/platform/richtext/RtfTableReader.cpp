#include "platform/richtext/RtfTableReader.h"

#include "platform/richtext/RtfReader.h"

#include <QTextBlock>
#include <QTextTable>

#include <algorithm>

namespace {
constexpr int kMaxColumns = 63; // what word processors allow in one row
// Row and cell edges lie within a row of the widest columns on either side.
constexpr int kMaxEdgeTwips = (kMaxColumns + 1) * RtfMaxColumnTwips;
} // namespace

void TRtfTableReader::RowDefinition()
{
    rowLeft_ = 0;
    if (!table_)
        bordered_ = false;
    cellRights_.clear();
}

void TRtfTableReader::RowLeft(int twips)
{
    rowLeft_ = std::clamp(twips, -kMaxEdgeTwips, kMaxEdgeTwips);
}

void TRtfTableReader::CellRight(int twips)
{
    if (int(cellRights_.size()) < kMaxColumns)
        cellRights_.push_back(std::clamp(twips, -kMaxEdgeTwips, kMaxEdgeTwips));
}

bool TRtfTableReader::MustMove(bool inTable) const
{
    if (!inTable)
        return table_ != nullptr;
    return !inRow_ || cursorColumn_ != column_;
}

void TRtfTableReader::Place(bool inTable)
{
    if (!inTable) {
        if (table_ && inRow_) // a row never ended: what follows goes after the table
            cursor_.setPosition(table_->lastPosition() + 1);
        table_ = nullptr;
        bordered_ = false;
        inRow_ = false;
        cursorColumn_ = -1;
        return;
    }
    if (!inRow_) {
        if (!table_) {
            StartTable();
        } else {
            table_->appendRows(1);
            ++row_;
        }
        column_ = 0;
        inRow_ = true;
    }
    if (column_ >= table_->columns()) {
        if (column_ >= kMaxColumns) // more cells than a row can hold share the last one
            column_ = table_->columns() - 1;
        else
            table_->appendColumns(column_ - table_->columns() + 1);
    }
    cursor_.setPosition(table_->cellAt(row_, column_).firstPosition());
    cursorColumn_ = column_;
}

void TRtfTableReader::StartTable()
{
    // The empty paragraph the \par before the table opened is where the table goes.
    const QTextBlock block = cursor_.block();
    const QTextBlock previous = block.previous();
    if (block.length() == 1 && previous.isValid() && !QTextCursor(previous).currentTable() &&
        cursor_.currentFrame() == QTextCursor(previous).currentFrame())
        cursor_.deletePreviousChar();
    QTextTableFormat format;
    format.setBorder(0);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_None);
    format.setBorderCollapse(true);
    format.setCellSpacing(0);
    format.setCellPadding(4);
    const int columns = std::max(1, int(cellRights_.size()));
    table_ = cursor_.insertTable(1, columns, format);
    row_ = 0;
    ApplyWidths();
    ApplyBorder();
}

void TRtfTableReader::ApplyWidths()
{
    if (!table_ || cellRights_.empty() || int(cellRights_.size()) != table_->columns())
        return;
    QList<QTextLength> widths;
    int left = rowLeft_;
    for (const int right : cellRights_) {
        if (right <= left)
            return; // a definition that makes no sense keeps the widths the layout chooses
        widths << QTextLength(QTextLength::FixedLength, std::min(right - left, RtfMaxColumnTwips) / 15.0);
        left = right;
    }
    QTextTableFormat format = table_->format();
    format.setColumnWidthConstraints(widths);
    table_->setFormat(format);
}

void TRtfTableReader::ApplyBorder()
{
    if (!table_ || !bordered_)
        return;
    QTextTableFormat format = table_->format();
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    table_->setFormat(format);
}

void TRtfTableReader::EndCell()
{
    ++column_;
}

void TRtfTableReader::EndRow()
{
    if (!table_)
        return;
    ApplyWidths();
    ApplyBorder();
    cursor_.setPosition(table_->lastPosition() + 1);
    inRow_ = false;
    cursorColumn_ = -1;
}
