#pragma once
// The analysis behind the details view of the exception box: which tabs a
// report has, the text of each page, and how a page's text becomes a table
// (columns found in the text, rows, colours).

#include "crash/KrlStrings.h"

#include <cstdint>
#include <vector>

namespace krl {

struct TColumn {
    WideString caption;
    bool rightAlign = false;
    bool upperCase = false;
};

struct TItem {
    WideString captions; // the cells joined by TAB
    std::uint32_t forceColor = 0; // 0xBBGGRR, 0 = normal row colours
    bool title = false;
};

struct TDALine {
    int start = 1; // 1-based first character
    int len = 0;   // characters before the CR; -1 for a line starting with ">>"
};

struct TDetailsPage {
    std::vector<TColumn> columns;
    std::vector<TItem> items;
    bool mono = false;
    bool showHeaders = true;
    // A page without columns or rows shows its text.
    bool IsTable() const { return !columns.empty() && !items.empty(); }
};

// A report's header fields and sections as name/content pairs.
struct TReportPages {
    std::vector<std::pair<WideString, WideString>> header, sections;
};

std::vector<TDALine> SplitLines(const WideString& text);
// Column breaks (1-based) shared by all lines; the separators become blanks in `text`.
std::vector<int> DetectColumns(WideString& text, const std::vector<TDALine>& lines, bool strict);
std::vector<TItem> FillItems(const WideString& text, const std::vector<int>& breaks, int columns);
std::vector<TColumn> ParseColumnSpec(const WideString& spec);

// Tab titles of the view.
std::vector<WideString> DetailsTabTitles(const TReportPages& report);
// Number of thread sections at the start of the section list.
int ThreadSectionCount(const TReportPages& report);
// Text and name of a page (page numbers count the "general" page even when absent).
WideString DetailsPageText(const TReportPages& report, int page, WideString* name = nullptr);
// The table of a page.
TDetailsPage BuildDetailsPage(const WideString& name, WideString text, int page);

TDetailsPage BuildCallStackPage(WideString text);
TDetailsPage BuildDisassemblyPage(WideString text);
TDetailsPage BuildAutoFormatPage(WideString text);

// The cells of a row as the list shows them.
std::vector<WideString> RowCells(const TItem& item, const std::vector<TColumn>& columns);

} // namespace krl
