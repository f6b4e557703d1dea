/*
 * Turns the plain text of a report's sections into pages for a details view: a list of captioned
 * columns, plus rows whose cells are separated by TAB characters. SplitLines indexes the CR LF
 * lines, DetectColumns finds separator positions shared by all lines and blanks them, and
 * FillItems puts TABs at those 1-based break positions. BuildDetailsPage picks a layout from a
 * leading ">>" marker, the page index and the section name. DetailsTabTitles and DetailsPageText
 * map the same page indices onto a report's header and sections, so both must count thread
 * sections the same way.
 */
#include "crash/KrlDetails.h"

#include <algorithm>

namespace krl {

namespace {

constexpr char16_t Tab = u'\t';

bool StartsWith(const WideString& s, const WideString& prefix)
{
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool StartsWithNoCase(const WideString& s, const WideString& prefix)
{
    return s.size() >= prefix.size() && EqualsNoCaseW(s.substr(0, prefix.size()), prefix);
}

bool Contains(const WideString& s, const WideString& sub) { return s.find(sub) != WideString::npos; }

// Removes the characters 0..32 except TAB at both ends.
WideString TrimControls(const WideString& s)
{
    // Besides blanks, this strips the LF that SplitAtCr leaves at the start of every row after the
    // first.
    auto blank = [](char16_t c) { return c <= 32 && c != Tab; };
    std::size_t a = 0, b = s.size();
    while (a < b && blank(s[a]))
        ++a;
    while (b > a && blank(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

bool IsHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The number of hex digits the first address-led line starts with (8 or 16 in
// practice); 8 when no line starts with one of at least 8 digits.
int AddressWidth(const WideString& text, const std::vector<TDALine>& lines)
{
    for (const TDALine& line : lines) {
        int width = 0;
        // A line counts as address-led only with at least 8 hex digits followed by a blank or the
        // line's end, e.g. "0040a1b2 mov" gives 8. Lines of length -1 give 0.
        while (width < line.len && IsHexDigit(text[std::size_t(line.start - 1 + width)]))
            ++width;
        if (width >= 8 && (width == line.len || text[std::size_t(line.start - 1 + width)] == u' '))
            return width;
    }
    return 8;
}

WideString TrimBlanks(const WideString& s)
{
    std::size_t a = 0, b = s.size();
    while (a < b && s[a] == u' ')
        ++a;
    while (b > a && s[b - 1] == u' ')
        --b;
    return s.substr(a, b - a);
}

WideString LineAt(const WideString& text, const TDALine& line)
{
    std::size_t start = std::size_t(line.start - 1);
    std::size_t end = text.find(u'\r', start);
    if (end == WideString::npos)
        end = text.size();
    return text.substr(start, end - start);
}

std::vector<WideString> SplitAtCr(const WideString& text)
{
    std::vector<WideString> rows;
    std::size_t from = 0;
    while (true) {
        const std::size_t cr = text.find(u'\r', from);
        // Splitting on CR alone leaves each LF at the front of the next row, and callers trim it
        // off. A text with no CR gives a single row.
        rows.push_back(text.substr(from, cr == WideString::npos ? WideString::npos : cr - from));
        if (cr == WideString::npos)
            break;
        from = cr + 1;
    }
    return rows;
}

// "name = value" lines with their "=" in one column, so that names of
// different lengths ("r8", "eflags") still make a column.
WideString AlignRegisterNames(const WideString& text)
{
    std::vector<WideString> rows;
    for (std::size_t from = 0;;) {
        const std::size_t end = text.find(u"\r\n", from);
        rows.push_back(text.substr(from, end == WideString::npos ? WideString::npos : end - from));
        if (end == WideString::npos)
            break;
        from = end + 2;
    }
    // column is the largest " = " offset over all rows, and shorter names get blanks inserted
    // before it. For example, "rax = 1" beside "eflags = 2" gains three blanks, so both "=" sit at
    // offset 7.
    std::size_t column = 0;
    for (const WideString& row : rows)
        if (const std::size_t at = row.find(u" = "); at != WideString::npos)
            column = std::max(column, at);
    WideString aligned;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        WideString row = rows[i];
        const std::size_t at = row.find(u" = ");
        if (at != WideString::npos && at < column)
            row.insert(at, column - at, u' ');
        aligned += (i > 0 ? u"\r\n" : u"") + row;
    }
    return aligned;
}

} // namespace

std::vector<TColumn> ParseColumnSpec(const WideString& spec)
{
    std::vector<TColumn> columns;
    std::size_t from = 0;
    while (true) {
        const std::size_t bar = spec.find(u'|', from);
        WideString caption = spec.substr(from, bar == WideString::npos ? WideString::npos : bar - from);
        TColumn column;
        // A leading "^" is taken first, then a leading blank. "^ x" therefore sets both flags,
        // while " ^x" sets only right alignment and keeps the caption "^x".
        if (StartsWith(caption, u"^"))
            column.upperCase = true, caption.erase(0, 1);
        if (StartsWith(caption, u" "))
            column.rightAlign = true, caption.erase(0, 1);
        column.caption = caption;
        columns.push_back(column);
        if (bar == WideString::npos)
            break;
        from = bar + 1;
    }
    return columns;
}

std::vector<TDALine> SplitLines(const WideString& text)
{
    std::vector<TDALine> lines;
    int start = 1;
    auto close = [&](int end) {
        // start is 1-based, and each line is taken to end in CR LF, so the next line starts two
        // past the CR. Lines beginning ">>" get len -1, so column and address scans pass over
        // them.
        TDALine line{start, end - start};
        if (text.compare(std::size_t(start - 1), 2, u">>") == 0)
            line.len = -1;
        lines.push_back(line);
    };
    for (int i = 1; i <= int(text.size()); ++i)
        if (text[std::size_t(i - 1)] == u'\r') {
            close(i);
            start = i + 2;
        }
    // "ab\r\ncd" gives {1,2} and {5,2}; a text ending in CR LF adds an empty last line, so
    // "ab\r\n" gives {1,2} and {5,0}.
    if (start <= int(text.size()) + 1)
        close(int(text.size()) + 1);
    return lines;
}

std::vector<int> DetectColumns(WideString& text, const std::vector<TDALine>& lines, bool strict)
{
    std::vector<int> breaks;
    int contentLines = 0, model = -1;
    // The model is the first longest line. contentLines counts only lines with text, so ">>" lines
    // are left out.
    for (int i = 0; i < int(lines.size()); ++i) {
        if (lines[std::size_t(i)].len > 0)
            ++contentLines;
        if (model < 0 || lines[std::size_t(i)].len > lines[std::size_t(model)].len)
            model = i;
    }
    if (model < 0 || lines[std::size_t(model)].len < 3)
        return breaks;
    auto at = [&](const TDALine& l, int k) -> char16_t& { return text[std::size_t(l.start - 1 + k)]; };
    const TDALine& m = lines[std::size_t(model)];
    // Offsets k are 0-based within the model line and skip its first and last character. A
    // separator is a blank, "=", "|" or ": ".
    for (int k = 1; k <= m.len - 2; ++k) {
        const char16_t ch = at(m, k);
        if (!(ch == u' ' || ch == u'=' || ch == u'|' || (ch == u':' && at(m, k + 1) == u' ')))
            continue;
        bool holds = true;
        int count = 0;
        // The candidate holds only if every other line reaching offset k has the same character
        // there; shorter lines don't veto it. count tallies lines where a column really follows: a
        // non-blank separator, or a blank with text right after it.
        for (int i = 0; i < int(lines.size()) && holds; ++i) {
            const TDALine& l = lines[std::size_t(i)];
            if (i == model || l.len <= k)
                continue;
            if (at(l, k) != ch)
                holds = false;
            else if (ch != u' ' || (l.len > k + 1 && at(l, k + 1) != u' '))
                ++count;
        }
        // In strict mode, a separator backed by one line or none is dropped unless the text has
        // exactly one content line.
        if (!holds || (strict && contentLines != 1 && count <= 1))
            continue;
        // The separator is blanked in every line, which changes the caller's text, and is recorded
        // as the 1-based position k+1. Adjacent separators merge: blanks at offsets 5 and 6 give a
        // single break at 7.
        for (const TDALine& l : lines)
            if (l.len > k)
                at(l, k) = u' ';
        if (!breaks.empty() && breaks.back() == k)
            breaks.back() = k + 1;
        else
            breaks.push_back(k + 1);
    }
    return breaks;
}

std::vector<TItem> FillItems(const WideString& text, const std::vector<int>& breaks, int columns)
{
    std::vector<TItem> items;
    for (const WideString& part : SplitAtCr(text)) {
        WideString row = TrimControls(part);
        // At most columns-1 breaks are applied, each only in rows long enough to hold it. The
        // character at each 1-based break position becomes a TAB.
        for (int i = 0; i < int(breaks.size()) && i < columns - 1; ++i)
            if (int(row.size()) > breaks[std::size_t(i)])
                row[std::size_t(breaks[std::size_t(i)] - 1)] = Tab;
        items.push_back({row, 0, false});
    }
    return items;
}

std::vector<WideString> RowCells(const TItem& item, const std::vector<TColumn>& columns)
{
    std::vector<WideString> cells;
    WideString s = item.captions;
    for (std::size_t j = 0; j < columns.size(); ++j) {
        // A row beginning ">>" shows just ">>" in its first cell and leaves the other cells empty.
        if (StartsWith(s, u">>"))
            s = u">>";
        WideString cell;
        const std::size_t tab = s.find(Tab);
        // The last column takes everything left, TABs included. Rows with fewer TABs than columns
        // get empty trailing cells.
        if (j + 1 == columns.size() || tab == WideString::npos) {
            cell = s;
            s.clear();
        } else {
            cell = s.substr(0, tab);
            s.erase(0, tab + 1);
        }
        cell = TrimBlanks(cell);
        if (columns[j].upperCase)
            cell = ToUpperW(cell);
        cells.push_back(cell);
    }
    return cells;
}

namespace {

TDetailsPage Simple(const WideString& spec, WideString text, bool mono, bool detect,
                    std::vector<int> breaks = {})
{
    TDetailsPage page;
    page.mono = mono;
    if (detect)
        breaks = DetectColumns(text, SplitLines(text), true);
    page.columns = ParseColumnSpec(spec);
    page.items = FillItems(text, breaks, int(page.columns.size()));
    return page;
}

TDetailsPage Processes(WideString text)
{
    const std::vector<int> breaks = DetectColumns(text, SplitLines(text), true);
    static const char16_t* Specs[] = {u"^id|file name|priority|path", u"^id|file name|session|priority|path",
                                      u"^id|file name|gdi objects|user objects|priority|path",
                                      u"^id|file name|session|gdi objects|user objects|priority|path"};
    // The break count picks the spec: 3 breaks give the four columns of Specs[0], up to 6 breaks
    // for Specs[3]. Any other count yields an empty page.
    const int n = int(breaks.size());
    if (n < 3 || n > 6)
        return {};
    return Simple(Specs[n - 3], text, false, false, breaks);
}

} // namespace

TDetailsPage BuildDisassemblyPage(WideString text)
{
    TDetailsPage page;
    page.mono = true;
    const std::vector<TDALine> lines = SplitLines(text);
    // Address, blank, then the optional line number and the arrow column.
    const int width = AddressWidth(text, lines);
    int m = 0;
    for (const TDALine& line : lines) {
        if (line.len < 1)
            continue;
        // m is the 1-based position of the first ">" within the first width+18 characters of the
        // first line that has one. It stays 0 when no line does.
        const std::size_t gt = LineAt(text, line).substr(0, std::size_t(width + 18)).find(u'>');
        if (gt != WideString::npos) {
            m = int(gt) + 1;
            break;
        }
    }
    std::vector<int> breaks;
    WideString spec = u"address|";
    // A ">" more than two past the address leaves room for a line-number column: with width 8 and
    // m 15, the breaks are at 9 and 14. Otherwise only the blank after the address splits.
    if (m > width + 2) {
        breaks = {width + 1, m - 1};
        spec += u"line|";
    } else if (m >= 1)
        breaks = {width + 1};
    spec += u"asm code|comments";
    // Every ";" gets a TAB before it so that comments land in the last column. "; --" is parked as
    // "# --" during this step so it gets no TAB.
    ReplaceAllW(text, u"; --", u"# --");
    ReplaceAllW(text, u";", u"\t;");
    ReplaceAllW(text, u"# --", u"; --");
    page.columns = ParseColumnSpec(spec);
    for (const WideString& part : SplitAtCr(text)) {
        WideString row = TrimControls(part);
        TItem item;
        for (int i = 0; i < int(breaks.size()) && i < int(page.columns.size()) - 1; ++i)
            if (int(row.size()) > breaks[std::size_t(i)])
                row[std::size_t(breaks[std::size_t(i)] - 1)] = Tab;
        // The character at the arrow column, blank or ">", becomes a no-break space so that
        // TrimBlanks cannot remove it. A ">" row also gets forceColor 0xD0D0FF.
        if (m > 0 && int(row.size()) > m &&
            (row[std::size_t(m - 1)] == u' ' || row[std::size_t(m - 1)] == u'>')) {
            if (row[std::size_t(m - 1)] == u'>')
                item.forceColor = 0xD0D0FF;
            row[std::size_t(m - 1)] = u'\u00A0';
        }
        const std::size_t sep = row.find(u"; --");
        // Keeps the "; " and drops up to 28 characters after it.
        if (sep != WideString::npos)
            row.erase(sep + 2, 28);
        item.captions = row;
        page.items.push_back(item);
    }
    return page;
}

TDetailsPage BuildAutoFormatPage(WideString text)
{
    TDetailsPage page;
    const std::vector<TDALine> lines = SplitLines(text);
    bool mono = true;
    int longLines = 0, shortLines = 0;
    // Lines over 80 characters count as long; all others, including empty and ">>" lines, count as
    // short.
    for (const TDALine& line : lines) {
        if (line.len > 80)
            ++longLines;
        else
            ++shortLines;
        if (line.len < 1 || !mono)
            continue;
        const WideString s = LineAt(text, line);
        const std::size_t first = s.find_first_not_of(u' ');
        if (first == WideString::npos)
            continue;
        const char16_t c = s[first];
        // mono survives only while every line with text starts, after blanks, with "+" or "-". The
        // one exception is a "!" at offset 0 of the very first line. Any other line turns it off
        // for good.
        mono = c == u'+' || c == u'-' || (c == u'!' && line.start == 1 && first == 0);
    }
    page.mono = mono;
    const bool headed = StartsWith(text, u"^");
    // Columns are built only for a text starting with "^", or for one with several lines where
    // long lines are fewer than a fifth of short ones (2 long and 11 short qualify). Otherwise the
    // page has no columns and no items.
    if (!((longLines + shortLines > 1 && longLines * 5 < shortLines) || headed))
        return page;
    page.showHeaders = headed;
    std::vector<int> breaks;
    int columns = 1;
    if (mono) {
        // A leading blank becomes a no-break space, so trimming in FillItems stops there and the
        // indentation survives.
        for (const TDALine& line : lines)
            if (line.len > 0 && text[std::size_t(line.start - 1)] == u' ')
                text[std::size_t(line.start - 1)] = u'\u00A0';
    } else if (text.find(Tab) == WideString::npos) {
        breaks = DetectColumns(text, lines, true);
        columns = int(breaks.size()) + 1;
    } else {
        // Text that already has TABs is split as it is, with as many columns as the row with the
        // most TABs needs.
        for (const WideString& row : SplitAtCr(text))
            columns = std::max(columns, int(std::count(row.begin(), row.end(), Tab)) + 1);
    }
    page.columns.assign(std::size_t(columns), TColumn{});
    page.items = FillItems(text, breaks, columns);
    if (headed && !page.items.empty()) {
        // The first row, minus its "^", supplies one caption per cell, each parsed for its own "^"
        // and blank flags. That row is then removed from the items.
        WideString head = page.items.front().captions.substr(1);
        for (std::size_t i = 0; i < page.columns.size(); ++i) {
            const std::size_t tab = head.find(Tab);
            page.columns[i] = ParseColumnSpec(head.substr(0, tab)).front();
            if (tab == WideString::npos)
                break;
            head.erase(0, tab + 1);
        }
        page.items.erase(page.items.begin());
    }
    if (mono) {
        // "+" rows and "!" rows get their own background colors; only the first item's "!" is
        // removed.
        for (TItem& item : page.items) {
            if (StartsWith(item.captions, u"+"))
                item.forceColor = 0xFFF8F0;
            else if (StartsWith(item.captions, u"!"))
                item.forceColor = 0xF4F4FF;
        }
        if (!page.items.empty() && StartsWith(page.items.front().captions, u"!"))
            page.items.front().captions.erase(0, 1);
    }
    return page;
}

TDetailsPage BuildDetailsPage(const WideString& name, WideString text, int page)
{
    // Leading ">>" markers take precedence over the page index. Page 0 is the header, split at the
    // TABs that DetailsPageText puts between name and value.
    if (StartsWithNoCase(text, u">> will be"))
        return BuildAutoFormatPage(text);
    if (StartsWithNoCase(text, u">> internal"))
        return BuildCallStackPage(text);
    if (page == 0)
        return Simple(u"description|value", text, false, false);
    if (name == u"memory dump" || name == u"stack dump") {
        // Address, two blanks, 16 bytes as "xx " with "- " after the eighth, a blank, the chars.
        const int width = AddressWidth(text, SplitLines(text));
        return Simple(u"address|data - hexadecimal|data - chars", text, true, false, {width + 2, width + 53});
    }
    if (page == 1)
        return BuildCallStackPage(text);
    if (name == u"modules")
        return Simple(u"^handle|file name| version|path", text, false, true);
    if (name == u"cpu registers")
        return Simple(u"reg.|content", AlignRegisterNames(text), true, true);
    if (name == u"processes")
        return Processes(text);
    if (name == u"disassembling")
        return BuildDisassemblyPage(text);
    return BuildAutoFormatPage(text);
}

int ThreadSectionCount(const TReportPages& report)
{
    // The first section always counts as a thread, even when there are no sections. Further
    // sections count only while their names contain "$".
    int threads = 1;
    for (std::size_t i = 1; i < report.sections.size() && Contains(report.sections[i].first, u"$"); ++i)
        ++threads;
    return threads;
}

namespace {
bool AllocationReport(const TReportPages& r)
{
    return !r.header.empty() && r.header.front().first == u"allocation number";
}
} // namespace

std::vector<WideString> DetailsTabTitles(const TReportPages& report)
{
    std::vector<WideString> titles;
    // Allocation reports, marked by a first header entry "allocation number", have no general tab.
    // They start with either a memory dump tab or a call stack tab.
    if (!AllocationReport(report))
        titles = {u"general", u"call stack"};
    else if (!report.sections.empty() && report.sections.front().first == u"memory dump")
        titles = {u"memory dump"};
    else
        titles = {u"call stack"};
    // A second thread section makes the first section tab plural, e.g. "call stacks".
    if (report.sections.size() > 1 && Contains(report.sections[1].first, u"$"))
        titles.back() += u"s";
    // Section tabs start at index 1 and skip the leading run of "$" sections, which page 1 already
    // shows. The rest follow in order, with two names shortened.
    bool skipping = true;
    for (std::size_t i = 1; i < report.sections.size(); ++i) {
        const WideString& name = report.sections[i].first;
        if (skipping && Contains(name, u"$"))
            continue;
        skipping = false;
        titles.push_back(name == u"cpu registers" ? u"cpu regs" : name == u"disassembling" ? u"disasm" : name);
    }
    return titles;
}

WideString DetailsPageText(const TReportPages& report, int page, WideString* name)
{
    WideString text;
    if (name)
        name->clear();
    const int threads = ThreadSectionCount(report);
    if (page == 0) {
        // Each header pair becomes a "name TAB value" line, and the CR LF before the first line is
        // cut off.
        for (const auto& [n, content] : report.header)
            text += u"\r\n" + n + u"\t" + content;
        return text.size() >= 2 ? text.substr(2) : text;
    }
    // Page 1 joins all thread sections, each under a ">> name" line and separated by blank lines,
    // unless the first section is a memory dump.
    if (page == 1 && !(!report.sections.empty() && report.sections.front().first == u"memory dump")) {
        for (int i = 0; i < threads && i < int(report.sections.size()); ++i)
            text += u"\r\n\r\n>> " + report.sections[std::size_t(i)].first + u"\r\n" +
                    report.sections[std::size_t(i)].second;
        return text.size() >= 4 ? text.substr(4) : text;
    }
    // Later pages skip past the thread sections: with 3 threads, page 2 is section 3. When the
    // first section is a memory dump with 1 thread, page 1 is section 0. Out-of-range pages give
    // empty text, and name is set only for single-section pages.
    const int index = page + threads - 2;
    if (page < 1 || index < 0 || index >= int(report.sections.size()))
        return text;
    if (name)
        *name = report.sections[std::size_t(index)].first;
    return report.sections[std::size_t(index)].second;
}

} // namespace krl
