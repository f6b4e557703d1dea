/*
 * TColumnFlowLayout owns one QWidgetItem per block and works from a plan of columns. Plan or
 * StackedPlan builds that plan from GroupColumns, and Current caches it until invalidate, which
 * every setter calls; sizeHint, minimumSize and setGeometry all read that one cached plan.
 * TWrappingRowLayout keeps no plan: Arrange walks the visible parts into lines each time, to
 * measure for heightForWidth and to place for setGeometry. Both skip empty items, so hidden
 * widgets take no room.
 */
#include "app/gui/WrappingLayouts.h"

#include <QStyle>
#include <QWidget>
#include <QWidgetItem>

#include <algorithm>

TColumnFlowLayout::TColumnFlowLayout(QWidget* parent)
    : QLayout(parent)
{
}

// The layout owns each block's item; one handed out by takeAt is no longer in fBlocks and so is
// not deleted here.
TColumnFlowLayout::~TColumnFlowLayout()
{
    for (const TBlock& b : fBlocks)
        delete b.Item;
}

// addChildWidget makes the block a child of the layout's widget; the group list grows so every
// index up to `group` has an entry, new ones with least width 0 and no stretch.
void TColumnFlowLayout::AddBlock(QWidget* block, int group, bool keepWithNext)
{
    addChildWidget(block);
    fBlocks.push_back({new QWidgetItem(block), std::max(0, group), keepWithNext});
    if (int(fGroups.size()) <= group)
        fGroups.resize(size_t(group) + 1);
    invalidate();
}

void TColumnFlowLayout::SetGroup(int group, int leastWidth, bool stretch)
{
    if (group < 0)
        return;
    if (int(fGroups.size()) <= group)
        fGroups.resize(size_t(group) + 1);
    fGroups[size_t(group)] = {leastWidth, stretch};
    invalidate();
}

void TColumnFlowLayout::SetRoom(int height)
{
    // A negative height means no limit, as 0 does; an unchanged room skips the replan and
    // relayout.
    height = std::max(0, height);
    if (height == fRoom)
        return;
    fRoom = height;
    invalidate();
}

void TColumnFlowLayout::SetStacked(bool stacked)
{
    if (stacked == fStacked)
        return;
    fStacked = stacked;
    invalidate();
}

// Builds a stacked plan afresh without touching the cached one, so it can be asked for while the
// groups stand side by side.
int TColumnFlowLayout::StackedWidth() const
{
    return WithMargins(StackedPlan().Size).width();
}

// Raises the room in 16-pixel steps until the plan fits `width` less the margins. With room 200,
// an unwrapped height of 260 and nothing fitting, it tries 200, 216, 232 and 248, then reaches 264
// and returns 0, meaning no limit.
int TColumnFlowLayout::LeastRoom(int width, int room) const
{
    const QMargins m = contentsMargins();
    width -= m.left() + m.right();
    const int highest = Plan(0).Size.height();
    constexpr int Step = 16;
    while (room > 0 && room < highest && Plan(room).Size.width() > width)
        room += Step;
    return room >= highest ? 0 : room;
}

int TColumnFlowLayout::ColumnCount() const
{
    return int(Current().Columns.size());
}

QSize TColumnFlowLayout::UnwrappedSize() const
{
    return WithMargins(Plan(0).Size);
}

void TColumnFlowLayout::addItem(QLayoutItem* item)
{
    // Blocks come through AddBlock; an item added otherwise joins the last group.
    fBlocks.push_back({item, std::max(0, int(fGroups.size()) - 1), false});
    // With no group set yet the item lands in group 0, so that group is made to exist.
    if (fGroups.empty())
        fGroups.resize(1);
    invalidate();
}

QLayoutItem* TColumnFlowLayout::itemAt(int index) const
{
    return index >= 0 && index < int(fBlocks.size()) ? fBlocks[size_t(index)].Item : nullptr;
}

QLayoutItem* TColumnFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= int(fBlocks.size()))
        return nullptr;
    QLayoutItem* item = fBlocks[size_t(index)].Item;
    fBlocks.erase(fBlocks.begin() + index);
    invalidate();
    return item;
}

int TColumnFlowLayout::count() const
{
    return int(fBlocks.size());
}

QSize TColumnFlowLayout::sizeHint() const
{
    return WithMargins(Current().Size);
}

QSize TColumnFlowLayout::minimumSize() const
{
    // Equal to the size hint, so limiting the room widens the layout rather than squeezing its
    // columns.
    return WithMargins(Current().Size);
}

void TColumnFlowLayout::invalidate()
{
    fPlanned = false;
    QLayout::invalidate();
}

Qt::Orientations TColumnFlowLayout::expandingDirections() const
{
    return Qt::Horizontal | Qt::Vertical;
}

// Serves between blocks of a column and between columns: an explicit spacing, else the style's
// vertical layout spacing, else 6 pixels.
int TColumnFlowLayout::Gap() const
{
    if (spacing() >= 0)
        return spacing();
    const QWidget* w = parentWidget();
    const int s = w ? w->style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing, nullptr, w) : -1;
    return s >= 0 ? s : 6;
}

// A block whose height depends on its width, such as a wrapping label, is measured at that width;
// none is made lower than its minimum height.
int TColumnFlowLayout::BlockHeight(QLayoutItem* item, int width)
{
    const int least = item->minimumSize().height();
    if (item->hasHeightForWidth())
        return std::max(least, item->heightForWidth(width));
    return std::max(least, item->sizeHint().height());
}

QSize TColumnFlowLayout::WithMargins(QSize size) const
{
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

// fPlan and fPlanned are mutable so this const getter can fill the cache, which stays until
// invalidate clears fPlanned.
const TColumnFlowLayout::TPlan& TColumnFlowLayout::Current() const
{
    if (!fPlanned) {
        fPlan = fStacked ? StackedPlan() : Plan(fRoom);
        fPlanned = true;
    }
    return fPlan;
}

// Takes the group's visible blocks in the order they were added, each at least `width` wide or its
// own minimum width; a column is as wide as its widest block. The first block of a column never
// moves on, so one taller than the room gets a column of its own.
std::vector<TColumnFlowLayout::TColumn> TColumnFlowLayout::GroupColumns(int group, int width, int room) const
{
    std::vector<int> shown;
    for (int i = 0; i < int(fBlocks.size()); ++i)
        if (fBlocks[size_t(i)].Group == group && !fBlocks[size_t(i)].Item->isEmpty())
            shown.push_back(i);
    const auto widthOf = [&](int i) { return std::max(width, fBlocks[size_t(i)].Item->minimumSize().width()); };
    const auto heightOf = [&](int i) { return BlockHeight(fBlocks[size_t(i)].Item, widthOf(i)); };
    std::vector<TColumn> columns;
    const int gap = Gap();
    TColumn column{group, 0, 0, {}};
    for (size_t k = 0; k < shown.size(); ++k) {
        const int i = shown[k];
        const TBlock& b = fBlocks[size_t(i)];
        const int w = widthOf(i);
        const int h = heightOf(i);
        // A block kept with the next one needs room for both.
        const int with = b.KeepWithNext && k + 1 < shown.size() ? gap + heightOf(shown[k + 1]) : 0;
        // A block that does not fit below the others begins the next column.
        if (!column.Blocks.empty() && room > 0 && column.Height + gap + h + with > room) {
            // With room 300 and gap 6, heights 120, 100 and 90 reach 120 and 226, and the 90 would
            // make 322, so it opens a second column; had the 100 been kept with the 90, it would
            // have opened that column itself.
            columns.push_back(column);
            column = TColumn{group, 0, 0, {}};
        }
        column.Height += (column.Blocks.empty() ? 0 : gap) + h;
        column.Width = std::max(column.Width, w);
        column.Blocks.push_back(i);
    }
    if (!column.Blocks.empty())
        columns.push_back(column);
    return columns;
}

// Groups in index order, each group's columns after the previous group's; widths add up with a gap
// between any two columns, groups included, and the height is the highest column's.
TColumnFlowLayout::TPlan TColumnFlowLayout::Plan(int room) const
{
    TPlan plan;
    const int gap = Gap();
    const auto total = [gap](const std::vector<TColumn>& columns) {
        int width = 0;
        for (const TColumn& c : columns)
            width += (width ? gap : 0) + c.Width;
        return width;
    };
    for (int g = 0; g < int(fGroups.size()); ++g) {
        const TGroup& group = fGroups[size_t(g)];
        std::vector<TColumn> best = GroupColumns(g, group.LeastWidth, room);
        // Wider columns wrap their texts on fewer lines and may need fewer of
        // them: a group that takes the spare width takes the narrowest whole.
        for (int step = 1; group.Stretch && best.size() > 1 && step <= WiderSteps; ++step) {
            // For least width 200 this tries 225, 250 and so on up to 400. Three columns of 200
            // with gap 6 total 612; if 250 fits the blocks in two, 506 wins. The search stops once
            // one column remains.
            std::vector<TColumn> wider = GroupColumns(g, group.LeastWidth + step * group.LeastWidth / 8, room);
            if (total(wider) < total(best))
                best = std::move(wider);
        }
        plan.Columns.insert(plan.Columns.end(), best.begin(), best.end());
    }
    int height = 0;
    for (const TColumn& c : plan.Columns)
        height = std::max(height, c.Height);
    plan.Size = QSize(total(plan.Columns), height);
    return plan;
}

// Room 0 puts each group in one column; the widest column sets the width, and the heights add up
// with gaps between groups.
TColumnFlowLayout::TPlan TColumnFlowLayout::StackedPlan() const
{
    TPlan plan;
    const int gap = Gap();
    for (int g = 0; g < int(fGroups.size()); ++g) {
        for (const TColumn& c : GroupColumns(g, fGroups[size_t(g)].LeastWidth, 0)) {
            plan.Size.rwidth() = std::max(plan.Size.width(), c.Width);
            plan.Size.rheight() += (plan.Columns.empty() ? 0 : gap) + c.Height;
            plan.Columns.push_back(c);
        }
    }
    return plan;
}

void TColumnFlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const TPlan& plan = Current();
    const QRect r = rect.marginsRemoved(contentsMargins());
    const int gap = Gap();
    // The width beyond the blocks' needs goes to the stretching groups' columns.
    int stretching = 0;
    // Columns are counted, not groups: a stretching group in three columns takes three shares.
    for (const TColumn& c : plan.Columns)
        stretching += fGroups[size_t(c.Group)].Stretch;
    int spare = std::max(0, r.width() - plan.Size.width());
    int x = r.left();
    int y = r.top();
    for (const TColumn& c : plan.Columns) {
        // Stacked, y runs on from group to group without being reset, and each block is measured
        // again at the full width.
        if (fStacked) {
            // Each group below the one before, in the whole width.
            const int width = std::max(c.Width, r.width());
            for (int i : c.Blocks) {
                QLayoutItem* item = fBlocks[size_t(i)].Item;
                const int height = BlockHeight(item, width);
                item->setGeometry(QRect(x, y, width, height));
                y += height + gap;
            }
            continue;
        }
        int width = c.Width;
        if (fGroups[size_t(c.Group)].Stretch && stretching > 0) {
            // Dividing by the shares left moves the remainder onto later columns: 100 spare over
            // three columns gives 33, 33 and 34.
            const int more = spare / stretching--;
            width += more;
            spare -= more;
        }
        y = r.top();
        for (int i : c.Blocks) {
            QLayoutItem* item = fBlocks[size_t(i)].Item;
            // Measured again at the widened width, so a wrapping block may come out lower than the
            // plan counted.
            const int height = BlockHeight(item, width);
            item->setGeometry(QRect(x, y, width, height));
            y += height + gap;
        }
        x += width + gap;
    }
}

// ---------------------------------------------------------------------------

TWrappingRowLayout::TWrappingRowLayout(QWidget* parent)
    : QLayout(parent)
{
}

TWrappingRowLayout::~TWrappingRowLayout()
{
    for (QLayoutItem* item : fParts)
        delete item;
}

// Makes the part a child of the layout's widget and wraps it in an item this layout owns.
void TWrappingRowLayout::AddPart(QWidget* part)
{
    addChildWidget(part);
    addItem(new QWidgetItem(part));
}

void TWrappingRowLayout::addItem(QLayoutItem* item)
{
    fParts.push_back(item);
    invalidate();
}

QLayoutItem* TWrappingRowLayout::itemAt(int index) const
{
    return index >= 0 && index < int(fParts.size()) ? fParts[size_t(index)] : nullptr;
}

QLayoutItem* TWrappingRowLayout::takeAt(int index)
{
    if (index < 0 || index >= int(fParts.size()))
        return nullptr;
    QLayoutItem* item = fParts[size_t(index)];
    fParts.erase(fParts.begin() + index);
    invalidate();
    return item;
}

int TWrappingRowLayout::count() const
{
    return int(fParts.size());
}

// Horizontal layout spacing, which Arrange also uses between lines.
int TWrappingRowLayout::Gap() const
{
    if (spacing() >= 0)
        return spacing();
    const QWidget* w = parentWidget();
    const int s = w ? w->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, w) : -1;
    return s >= 0 ? s : 6;
}

QSize TWrappingRowLayout::sizeHint() const
{
    // All parts on one line.
    int width = 0, height = 0;
    for (QLayoutItem* item : fParts) {
        if (item->isEmpty())
            continue;
        width += (width ? Gap() : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

// The height is one line's; with hasHeightForWidth true, the height that wrapping needs comes from
// heightForWidth.
QSize TWrappingRowLayout::minimumSize() const
{
    // As narrow as the widest part, each on a line of its own.
    int width = 0, height = 0;
    for (QLayoutItem* item : fParts) {
        if (item->isEmpty())
            continue;
        width = std::max(width, item->minimumSize().width());
        height = std::max(height, item->minimumSize().height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

// Measures without placing; Arrange uses only the rectangle's left, top and width here.
int TWrappingRowLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    return Arrange(QRect(0, 0, width, 0).marginsRemoved(m), false) + m.top() + m.bottom();
}

// Counts by size-hint widths, whereas Arrange narrows a part to the line. At width 300 with gap 6,
// parts 120, 120 and 80 reach 120, then 246, and 332 is too wide, so there are 2 lines.
int TWrappingRowLayout::LineCount(int width) const
{
    int lines = 0, x = 0;
    for (QLayoutItem* item : fParts) {
        if (item->isEmpty())
            continue;
        const int w = item->sizeHint().width();
        if (lines == 0 || x + Gap() + w > width) {
            ++lines;
            x = w;
        } else {
            x += Gap() + w;
        }
    }
    return lines;
}

void TWrappingRowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    Arrange(rect.marginsRemoved(contentsMargins()), true);
}

// A part is as wide as its size hint, narrowed to the line's width but not below its minimum
// width; its height is the size hint's.
int TWrappingRowLayout::Arrange(const QRect& rect, bool place) const
{
    std::vector<QLayoutItem*> shown;
    for (QLayoutItem* item : fParts)
        if (!item->isEmpty())
            shown.push_back(item);
    const int gap = Gap();
    int y = rect.top(), x = rect.left(), lineHeight = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        QLayoutItem* item = shown[i];
        const QSize size(std::min(item->sizeHint().width(), std::max(rect.width(), item->minimumSize().width())),
                         item->sizeHint().height());
        // QRect::right is left + width - 1, hence the + 1, and a part first on its line never
        // wraps. From 0 at width 300 with gap 6, parts 120, 120 and 80: the 80 would end at 332,
        // so it opens a second line and, as the last part, stands at 220.
        if (x > rect.left() && x + size.width() > rect.right() + 1) {
            y += lineHeight + gap;
            x = rect.left();
            lineHeight = 0;
        }
        // The last part stands at the right end of its line.
        const int left = i + 1 == shown.size() ? std::max(x, rect.right() + 1 - size.width()) : x;
        if (place)
            item->setGeometry(QRect(QPoint(left, y), size));
        x = left + size.width() + gap;
        lineHeight = std::max(lineHeight, size.height());
    }
    // The bottom of the last line, measured from the top; 0 when no part is visible.
    return y + lineHeight - rect.top();
}
