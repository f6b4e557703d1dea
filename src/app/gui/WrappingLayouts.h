#pragma once
// Layouts that wrap where a window has too little room, rather than cutting
// texts or scrolling.
//
// TColumnFlowLayout: blocks that flow down columns as newspaper text does: each group's blocks
// stand one below the other and go on in a next column of the group where the
// room's height is used up. Groups stand side by side, left to right, each in
// as few columns as that height allows; a window that is low for its blocks
// grows wider instead of scrolling them. Stacked, the groups stand one above
// the other instead, each in one column of the whole width (a narrow window).

#include <QLayout>
#include <QRect>
#include <QSize>

#include <vector>

class TColumnFlowLayout : public QLayout {
public:
    explicit TColumnFlowLayout(QWidget* parent = nullptr);
    ~TColumnFlowLayout() override;

    // Adds `block` to the end of `group` (0, 1, ... from left to right); one
    // kept with the next begins a new column where the next would not fit below it.
    void AddBlock(QWidget* block, int group, bool keepWithNext = false);
    // The width a column of the group has at least, and whether the group's
    // columns take the width the window has beyond what the blocks need.
    void SetGroup(int group, int leastWidth, bool stretch);
    // The height the blocks of a column may fill; 0 or less: no limit (each
    // group in one column).
    void SetRoom(int height);
    int Room() const { return fRoom; }
    // The groups one above the other (true) or side by side.
    void SetStacked(bool stacked);
    // The width of the groups stacked: the narrowest the blocks can stand.
    int StackedWidth() const;
    // The least room, not below `room`, at which the columns are no wider than
    // `width`: a window too narrow for its columns makes them higher (and
    // scrolls them up and down) rather than wider. Where even one column per
    // group is wider, the height of that.
    int LeastRoom(int width, int room) const;
    // The columns as they are arranged for the room now.
    int ColumnCount() const;
    // The size of the blocks in one column per group (as a window without a
    // lower limit would show them).
    QSize UnwrappedSize() const;

    // QLayout
    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    void invalidate() override;
    Qt::Orientations expandingDirections() const override;

private:
    struct TBlock {
        QLayoutItem* Item;
        int Group;
        bool KeepWithNext;
    };
    struct TGroup {
        int LeastWidth = 0;
        bool Stretch = false;
    };
    struct TColumn {
        int Group = 0;
        int Width = 0;
        int Height = 0;
        std::vector<int> Blocks;
    };
    struct TPlan {
        std::vector<TColumn> Columns;
        QSize Size; // without the margins
    };

    // The columns of a group at least `width` wide, each at most `room` high.
    std::vector<TColumn> GroupColumns(int group, int width, int room) const;
    TPlan Plan(int room) const;
    // Each group in one column, one column below the other.
    TPlan StackedPlan() const;
    // Wider columns tried for a group that takes the spare width, in eighths
    // of its least width.
    static constexpr int WiderSteps = 8;
    const TPlan& Current() const;
    int Gap() const;
    // The height a block takes in a column of the width.
    static int BlockHeight(QLayoutItem* item, int width);
    QSize WithMargins(QSize size) const;

    std::vector<TBlock> fBlocks;
    std::vector<TGroup> fGroups;
    int fRoom = 0;
    bool fStacked = false;
    mutable bool fPlanned = false;
    mutable TPlan fPlan;
};

// A row of parts (a widget each) from left to right, the last at the right end;
// where the width is too small for all of them on one line, the parts go on
// in lines below (the last part at the right of its line). A window's bottom
// row: what belongs to the window's content at the left, its buttons at the right.
class TWrappingRowLayout : public QLayout {
public:
    explicit TWrappingRowLayout(QWidget* parent = nullptr);
    ~TWrappingRowLayout() override;

    void AddPart(QWidget* part);
    // The lines the parts take at the width (without margins).
    int LineCount(int width) const;

    // QLayout
    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return {}; }

private:
    // Places the parts at the rectangle (when `place`); returns the height they take.
    int Arrange(const QRect& rect, bool place) const;
    int Gap() const;

    std::vector<QLayoutItem*> fParts;
};
