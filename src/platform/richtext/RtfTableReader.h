#pragma once
// Tables of a rich text as the reader meets them: row definitions (\trowd,
// \trleft, \cellx), paragraphs inside the table (\intbl), cell and row ends
// (\cell, \row). Rows with the same definitions in a row of paragraphs become
// one QTextTable; a row with more cells than the table adds columns. A table
// with any cell border gets a thin border around every cell.

#include <QTextCursor>

#include <vector>

class QTextTable;

class TRtfTableReader {
public:
    explicit TRtfTableReader(QTextCursor& cursor) : cursor_(cursor) {}

    void RowDefinition(); // \trowd
    void RowLeft(int twips); // \trleft
    void CellRight(int twips); // \cellx
    void CellBorder() { bordered_ = true; } // \clbrdrt, \clbrdrl, ...

    // True when content of a paragraph (inside a table or not) must first move
    // the cursor: into the next cell, or out of the table.
    bool MustMove(bool inTable) const;
    // Moves the cursor where that content goes, starting a table or a row when needed.
    void Place(bool inTable);
    void EndCell(); // \cell: the next content goes to the next cell
    void EndRow();  // \row: the cursor goes after the table

private:
    void StartTable();
    void ApplyWidths();
    void ApplyBorder();

    QTextCursor& cursor_;
    QTextTable* table_ = nullptr; // the table being read
    int row_ = 0, column_ = 0;    // the cell the next content belongs to
    int cursorColumn_ = -1;       // the cell the cursor is in; -1 not in a cell
    bool inRow_ = false;
    int rowLeft_ = 0;
    bool bordered_ = false;       // a cell of the table's rows has a border
    std::vector<int> cellRights_; // twips, of the last row definition
};
