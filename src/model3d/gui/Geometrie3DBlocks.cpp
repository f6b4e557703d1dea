// The geometry window: the grid blocks of the shown axis.
#include "model3d/gui/CalidrexGeometrie3D.h"

#include "app/CalidrexDecla.h"
#include "app/MessageDlg.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/FieldExit.h"
#include "controls/LBLEFFCT.h"
#include "editors/LayerBackup.h"
#include "model3d/Categories3D.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QTableWidget>

#include <algorithm>
#include <vector>

namespace {

// The number behind a typed cell, and whether the user changed its text.
constexpr int NumberRole = Qt::UserRole + 1, EditedRole = Qt::UserRole + 2;
constexpr int TextBlockNo = 962;

// Builds a cell that is shown but cannot be selected or edited, because only ItemIsEnabled is set,
// with the given background. It is used for the block captions and for the computed step and total
// columns.
QTableWidgetItem* ReadOnlyItem(const QString& text, const QColor& colour)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    item->setBackground(colour);
    return item;
}

} // namespace

void TGeometrie3D::TabControl2Change(int tab)
{
    // Never refused: a failure is reported and the other axis is shown.
    StoreAxisBlocks(fAxis);
    // The axis being left is stored and checked before fAxis changes, because StoreAxisBlocks
    // reads the table only for the axis equal to fAxis. An index outside 0..2, such as -1, falls
    // to the nearest axis, so fAxis always stays a valid axis.
    fAxis = std::clamp(tab, 0, 2);
    ShowAxis();
}

void TGeometrie3D::ShowAxis()
{
    const TAxisBlocks3D b = AxisBlocks3D(fAxis);
    ShowAxisTexts();
    // fFilling is raised so that setting Edit1 and the cells runs neither Edit1Change nor
    // StringGrid1CellChanged. The former value is put back rather than cleared, so a call made
    // while already filling leaves it raised.
    const bool filling = std::exchange(fFilling, true);
    {
        // The blocker keeps setCurrentIndex from coming back into TabControl2Change.
        const QSignalBlocker quiet(TabControl2);
        TabControl2->setCurrentIndex(fAxis);
    }
    Edit1->setText(QString::number(b.Count));
    // A negative count shows no rows.
    const int rows = std::max(b.Count, 0);
    // Blocks beyond the count stay: a count lowered while typing brings them back.
    if (b.Lengths.size() < size_t(rows))
        b.Lengths.resize(size_t(rows));
    if (b.Intervals.size() < size_t(rows))
        b.Intervals.resize(size_t(rows));
    // Showing stored blocks is not typing. Only Edit1Change and cell edits set fBlocksTyped, which
    // FocusMoved needs before it stores anything.
    fBlocksTyped = false;
    const QSignalBlocker quiet(StringGrid1);
    StringGrid1->setRowCount(rows);
    const QColor face = palette().color(QPalette::Button);
    for (int r = 0; r < rows; ++r) {
        StringGrid1->setItem(r, 0, ReadOnlyItem(LoadUIText(TextBlockNo) + QString::number(r + 1), face));
        // The text is rounded to three decimals, but NumberRole keeps the full value, so
        // CellLength reads the stored length back unchanged until the user edits this cell.
        auto* length = new QTableWidgetItem(RealToStr(8, 8, 3, b.Lengths[size_t(r)]).trimmed());
        length->setData(NumberRole, b.Lengths[size_t(r)]);
        StringGrid1->setItem(r, 1, length);
        StringGrid1->setItem(r, 2, new QTableWidgetItem(QString::number(b.Intervals[size_t(r)])));
        // Columns 3 and 4 start empty; ShowBlockTotals fills in the step and the running total.
        StringGrid1->setItem(r, 3, ReadOnlyItem(QString(), face));
        StringGrid1->setItem(r, 4, ReadOnlyItem(QString(), face));
    }
    fFilling = filling;
    // With false, a row whose step works out as zero or less shows an empty cell rather than a
    // dash on first display.
    ShowBlockTotals(false);
}

void TGeometrie3D::ShowAxisTexts()
{
    const QString letter = AxisLetter3D(fAxis);
    LabelEffect1->SetCaption(LoadUIText(855) + QStringLiteral("; ") + letter + QLatin1Char('-') + LoadUIText(770));
    Label21->setText(LoadUIText(948) + letter + QLatin1Char('-') + LoadUIText(770));
}

void TGeometrie3D::RetranslateBlockRows()
{
    // Each row keeps its number (and the blank the last row may have before it).
    static const QRegularExpression number(QStringLiteral(" ?[0-9]+$"));
    const bool filling = std::exchange(fFilling, true);
    const QSignalBlocker quiet(StringGrid1);
    for (int r = 0; r < StringGrid1->rowCount(); ++r)
        if (QTableWidgetItem* item = StringGrid1->item(r, 0)) {
            // A caption ending in a blank and 5 keeps that blank and 5 after the new text. A
            // caption with no trailing digits gets its row number r + 1.
            const QRegularExpressionMatch shown = number.match(item->text());
            item->setText(LoadUIText(TextBlockNo) + (shown.hasMatch() ? shown.captured() : QString::number(r + 1)));
        }
    fFilling = filling;
}

void TGeometrie3D::Edit1Change()
{
    // What the rows show stays with the blocks, so that a count passing through
    // a lower one (0 while the field is cleared) takes no block away.
    TakeBlockRows();
    // Read after TakeBlockRows, so the lists already hold what the rows showed.
    const TAxisBlocks3D b = AxisBlocks3D(fAxis);
    bool ok = false;
    // Text that is not a number gives ok false and a count of 0. A number is held within
    // 0..100000, so 250000 becomes 100000.
    const int count = std::clamp(Edit1->text().trimmed().toInt(&ok), 0, 100000);
    StoreJobValue(b.Count, ok ? count : 0);
    const int rows = std::max(b.Count, 0);
    // The lists only grow here. Lowering the count from 5 to 2 keeps five blocks, and raising it
    // to 7 adds two blocks of zeros.
    if (b.Lengths.size() < size_t(rows))
        b.Lengths.resize(size_t(rows));
    if (b.Intervals.size() < size_t(rows))
        b.Intervals.resize(size_t(rows));
    // Rows already shown keep their items, so text typed but not yet stored survives. Only rows
    // from shown upward are built from the stored blocks; with 3 rows shown and a count of 5, rows
    // 3 and 4 (captions 4 and 5) are created.
    const int shown = StringGrid1->rowCount();
    const bool filling = std::exchange(fFilling, true);
    const QSignalBlocker quiet(StringGrid1);
    StringGrid1->setRowCount(rows);
    const QColor face = palette().color(QPalette::Button);
    for (int r = shown; r < rows; ++r) {
        StringGrid1->setItem(r, 0, ReadOnlyItem(LoadUIText(TextBlockNo) + QString::number(r + 1), face));
        auto* length = new QTableWidgetItem(RealToStr(8, 8, 3, b.Lengths[size_t(r)]).trimmed());
        length->setData(NumberRole, b.Lengths[size_t(r)]);
        StringGrid1->setItem(r, 1, length);
        StringGrid1->setItem(r, 2, new QTableWidgetItem(QString::number(b.Intervals[size_t(r)])));
        StringGrid1->setItem(r, 3, ReadOnlyItem(QString(), face));
        StringGrid1->setItem(r, 4, ReadOnlyItem(QString(), face));
    }
    // Every caption is rewritten because the last row's differs: its number has a blank before it,
    // and the former last row must lose that blank.
    for (int r = 0; r < rows; ++r)
        StringGrid1->item(r, 0)->setText(LoadUIText(TextBlockNo) + QString::number(r + 1));
    if (rows > 0)
        StringGrid1->item(rows - 1, 0)->setText(LoadUIText(TextBlockNo) + QLatin1Char(' ') + QString::number(rows));
    fFilling = filling;
    // A count counts as typed, so leaving the table or the window stores and checks the blocks.
    fBlocksTyped = true;
    ShowBlockTotals();
}

void TGeometrie3D::SpinButton1Click(int step)
{
    bool ok = false;
    const int count = Edit1->text().trimmed().toInt(&ok);
    // The count never goes below 1, and unreadable text counts as 0. From empty text, a step up
    // gives 1; from 1, a step down stays at 1. Setting the text reaches Edit1Change through
    // textChanged.
    Edit1->setText(QString::number(std::max((ok ? count : 0) + step, 1)));
}

void TGeometrie3D::StringGrid1CellChanged(int row, int column)
{
    // Changes made while filling come from the code itself, and the caption, step and total
    // columns are not editable.
    if (fFilling || (column != 1 && column != 2))
        return;
    QTableWidgetItem* item = StringGrid1->item(row, column);
    if (!item)
        return;
    QString s = item->text();
    // Typed text is filtered in place: a real number for the length, an integer for the interval
    // count.
    if (column == 1)
        FilterRealText(s);
    else
        FilterIntegerText(s);
    // Writing the filtered text raises cellChanged again, and fFilling makes that nested call
    // return at once.
    const bool filling = std::exchange(fFilling, true);
    if (s != item->text())
        item->setText(s);
    // From now on CellLength reads this cell's text instead of its NumberRole value.
    item->setData(EditedRole, true);
    fFilling = filling;
    fBlocksTyped = true;
    ShowBlockTotals();
}

namespace {

double CellLength(const QTableWidget* grid, int row)
{
    const QTableWidgetItem* item = grid->item(row, 1);
    if (!item)
        return 0;
    // A missing cell counts as 0. An untouched length cell gives the full stored number; an edited
    // one gives its text parsed by StrToReal.
    return item->data(EditedRole).toBool() ? StrToReal(item->text()) : item->data(NumberRole).toDouble();
}

int CellIntervals(const QTableWidget* grid, int row)
{
    const QTableWidgetItem* item = grid->item(row, 2);
    bool ok = false;
    // A missing cell or text that is not an integer gives 0, so an empty interval cell means no
    // intervals.
    const int n = item ? item->text().trimmed().toInt(&ok) : 0;
    return ok ? n : 0;
}

} // namespace

void TGeometrie3D::ShowBlockTotals(bool dashForNoStep)
{
    const bool filling = std::exchange(fFilling, true);
    const QSignalBlocker quiet(StringGrid1);
    double total = 0;
    // The total runs down the table, so each row's column 4 holds the sum of the lengths up to and
    // including that row.
    for (int r = 0; r < StringGrid1->rowCount(); ++r) {
        const double length = CellLength(StringGrid1, r);
        const int intervals = CellIntervals(StringGrid1, r);
        total += length;
        // Lengths 1.0 and 2.5 with 2 and 4 intervals give steps 0.5 and 0.625 and running totals
        // 1.0 and 3.5.
        const double step = intervals >= 1 ? length / intervals : 0.0;
        QString stepText;
        // With fewer than one interval the step cell stays empty. With intervals but a length of 0
        // or less, it shows a dash only when dashForNoStep is set.
        if (intervals >= 1)
            stepText = step > 0 ? RealToStr(8, 8, 5, step).trimmed() : dashForNoStep ? QStringLiteral("-") : QString();
        if (QTableWidgetItem* item = StringGrid1->item(r, 3))
            item->setText(stepText);
        if (QTableWidgetItem* item = StringGrid1->item(r, 4))
            item->setText(RealToStr(8, 8, 3, total).trimmed());
    }
    fFilling = filling;
}

void TGeometrie3D::TakeBlockRows()
{
    const TAxisBlocks3D b = AxisBlocks3D(fAxis);
    const int rows = StringGrid1->rowCount();
    // The copies grow to at least the row count but never shrink, so blocks beyond the shown rows
    // keep their values. Only the first rows are overwritten with what the table shows.
    std::vector<double> lengths = b.Lengths;
    std::vector<int> intervals = b.Intervals;
    lengths.resize(std::max(lengths.size(), size_t(rows)));
    intervals.resize(std::max(intervals.size(), size_t(rows)));
    for (int r = 0; r < rows; ++r) {
        lengths[size_t(r)] = CellLength(StringGrid1, r);
        intervals[size_t(r)] = CellIntervals(StringGrid1, r);
    }
    StoreJobValue(b.Lengths, lengths);
    StoreJobValue(b.Intervals, intervals);
}

bool TGeometrie3D::StoreAxisBlocks(int axis)
{
    // Only the shown axis has rows to read. fBlocksTyped is cleared before the check, so a refused
    // check is reported once, and again only after something more is typed.
    if (axis == fAxis) {
        fBlocksTyped = false;
        TakeBlockRows();
    }
    // The axis keeps as many blocks as it counts; with no count (refused
    // below) the blocks stay for the count typed next.
    const TAxisBlocks3D b = AxisBlocks3D(axis);
    // A count of 3 cuts five stored blocks to three, or grows one stored block to three by adding
    // zero entries.
    if (b.Count >= 1) {
        std::vector<double> lengths = b.Lengths;
        std::vector<int> intervals = b.Intervals;
        lengths.resize(size_t(b.Count));
        intervals.resize(size_t(b.Count));
        StoreJobValue(b.Lengths, lengths);
        StoreJobValue(b.Intervals, intervals);
    }
    // An empty message means the blocks pass. Otherwise the user sees the message, and false comes
    // back before the node counts are updated.
    const QString message = CheckAxisBlocks3D(axis);
    if (!message.isEmpty()) {
        LocalizedMessageDlg(message, mtError, mbOK);
        return false;
    }
    UpdateNodeCounts3D();
    return true;
}

void TGeometrie3D::FocusMoved(QWidget* old, QWidget* now)
{
    // The workspace takes the keyboard from a window before it gives it to the
    // next one: the widget that had it before that counts.
    if (!old)
        old = fFocusLeft;
    // When focus arrives from nothing, old is null and the remembered widget stands in for it.
    // fFocusLeft is kept only when focus goes to nothing, and dropped on any other move. Table to
    // none sets fFocusLeft to the table and returns; none to another window then leaves the window
    // with old as the table, so the blocks are stored.
    fFocusLeft = now ? nullptr : old;
    // Not while a message box takes the keyboard, nor when the program as a
    // whole loses it (it comes back to the table).
    if (!fBlocksTyped || !old || !now || QApplication::activeModalWidget())
        return;
    const auto within = [](const QWidget* area, const QWidget* w) { return w == area || area->isAncestorOf(w); };
    // tableLeft means focus moved from the table or one of its children to outside it, such as to
    // Edit1. windowLeft means it moved from anywhere in this window to outside it.
    const bool tableLeft = within(StringGrid1, old) && !within(StringGrid1, now);
    const bool windowLeft = within(this, old) && !within(this, now);
    if (tableLeft || windowLeft)
        RunFieldExit(StringGrid1, [this] { StoreAxisBlocks(fAxis); });
}
