/*
 * Tests the KrlDetails layer, which turns a crash report into tabbed pages. SplitLines and
 * ParseColumnSpec are checked on their own, and DetectColumns is checked for how it finds column
 * breaks in fixed-width text. A TReportPages then flows through DetailsTabTitles and
 * DetailsPageText into BuildDetailsPage or one of the specialised builders. The resulting items
 * and columns are read back cell by cell through RowCells. Later tests load real Linux report
 * sections from the test data folder and check that every frame's columns still line up across
 * threads of different widths.
 */
#include "crash/KrlDetails.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QString>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace krl;

namespace {

// Narrows each UTF-16 unit by plain conversion, so only ASCII text survives. Tests that expect the
// no-break space U+00A0 therefore compare WideStrings directly instead of going through this.
std::string U8(const WideString& s) { return std::string(s.begin(), s.end()); }

// RowCells splits the item into one cell per column of the page, and this converts each cell for
// comparison with narrow literals.
std::vector<std::string> Cells(const TItem& item, const std::vector<TColumn>& columns)
{
    std::vector<std::string> out;
    for (const WideString& c : RowCells(item, columns))
        out.push_back(U8(c));
    return out;
}

// Encodes each column's flags the way ParseColumnSpec reads them: "^" for upper case, then a
// leading blank for right alignment. For example, "^ rel." is an upper-cased, right-aligned column
// named "rel.".
std::vector<std::string> Captions(const TDetailsPage& page)
{
    std::vector<std::string> out;
    for (const TColumn& c : page.columns)
        out.push_back((c.upperCase ? "^" : "") + std::string(c.rightAlign ? " " : "") + U8(c.caption));
    return out;
}

// Builds a report from names only, widening each char by char. Every header row gets content "x"
// and every section gets "y".
TReportPages Report(std::vector<std::string> header, std::vector<std::string> sections)
{
    TReportPages r;
    for (const auto& h : header)
        r.header.push_back({WideString(h.begin(), h.end()), u"x"});
    for (const auto& s : sections)
        r.sections.push_back({WideString(s.begin(), s.end()), u"y"});
    return r;
}

} // namespace

TEST(KrlDetails, SplitLinesMarksHeadings)
{
    // Starts are 1-based offsets into the text. "ab" starts at 1; ">>" begins at index 4, so its
    // start is 5; "cde" begins at index 12, so its start is 13. A line opening with ">>" gets len
    // -1 as a heading mark, and the empty line between CR LF pairs has len 0.
    const auto lines = SplitLines(u"ab\r\n>> x\r\n\r\ncde");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].start, 1);
    EXPECT_EQ(lines[0].len, 2);
    EXPECT_EQ(lines[1].start, 5);
    EXPECT_EQ(lines[1].len, -1);
    EXPECT_EQ(lines[2].len, 0);
    EXPECT_EQ(lines[3].start, 13);
    EXPECT_EQ(lines[3].len, 3);
}

TEST(KrlDetails, ColumnSpecPrefixes)
{
    // "|" separates specs. A leading "^" sets upperCase and a leading blank sets rightAlign, and
    // both are stripped from the caption.
    const auto c = ParseColumnSpec(u"^handle|file name| version|path");
    ASSERT_EQ(c.size(), 4u);
    EXPECT_TRUE(c[0].upperCase);
    EXPECT_EQ(c[0].caption, u"handle");
    EXPECT_TRUE(c[2].rightAlign);
    EXPECT_EQ(c[2].caption, u"version");
    EXPECT_FALSE(c[3].rightAlign || c[3].upperCase);
}

TEST(KrlDetails, DetectColumnsStrictNeedsTwoAgreeingLines)
{
    // The blank after "a" is followed by a letter in two lines besides the
    // longest: a break at 2. Of the run of blanks only the last is followed by a
    // letter, so the run gives one break, at its last character.
    WideString text = u"a bb   c\r\nx yy   z\r\nu vv   w\r\nq";
    // A break is the 0-based offset of the character that starts a column: 2 is the first "b", and
    // 7 is the "c" after the three blanks at 4..6.
    auto breaks = DetectColumns(text, SplitLines(text), true);
    EXPECT_EQ(breaks, (std::vector<int>{2, 7}));
    // Only one other line has a non-blank after the blank at offset 1: strict finds nothing there.
    WideString one = u"a bbbb\r\nx \r\ny c";
    EXPECT_TRUE(DetectColumns(one, SplitLines(one), true).empty());
    // Non-strict mode accepts a break backed by a single line, here "y c".
    EXPECT_EQ(DetectColumns(one, SplitLines(one), false), (std::vector<int>{2}));
    // A disagreeing longer line kills the candidate.
    WideString bad = u"ab cd\r\nabXcd\r\nab cd";
    EXPECT_TRUE(DetectColumns(bad, SplitLines(bad), true).empty());
    // ": " is a separator and becomes a blank in the text.
    WideString reg = u"EAX: 00000001\r\nEBX: 00000002\r\nECX: 00000003";
    // DetectColumns rewrites its text argument in place, which is why each case passes a named
    // local. The break 5 is the first digit once "EAX: " has become "EAX  ".
    EXPECT_EQ(DetectColumns(reg, SplitLines(reg), true), (std::vector<int>{5}));
    EXPECT_EQ(reg, u"EAX  00000001\r\nEBX  00000002\r\nECX  00000003");
    // A single content line needs no second opinion.
    WideString single = u"EAX: 00000001";
    EXPECT_EQ(DetectColumns(single, SplitLines(single), true), (std::vector<int>{5}));
}

TEST(KrlDetails, TabTitles)
{
    // Each case gives a report's header names and section names and the tab titles expected from
    // them. The expected titles show that a "date/time" header yields a leading "general" tab and
    // that consecutive thread sections ("$" in the name) share one tab. That tab is called "call
    // stack" for one thread and "call stacks" for several. Some section names come out shortened,
    // and with an "allocation number" header no "general" tab appears.
    struct Case {
        std::vector<std::string> header, sections, titles;
    } cases[] = {
        {{"date/time"}, {"main thread ($1)", "cpu registers", "stack dump", "disassembling", "modules"},
         {"general", "call stack", "cpu regs", "stack dump", "disasm", "modules"}},
        {{"date/time"}, {"main thread ($1)", "worker ($2)", "hardware"}, {"general", "call stacks", "hardware"}},
        {{"allocation number"}, {"memory dump", "call stack"}, {"memory dump", "call stack"}},
        {{"allocation number"}, {"call stack", "x"}, {"call stack", "x"}},
        // A handler's section with "$" right after the threads counts as a thread.
        {{"date/time"}, {"main thread ($1)", "mine ($)", "hardware"}, {"general", "call stacks", "hardware"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        // The report's contents are irrelevant to these cases; only the returned titles are
        // collected.
        for (const WideString& t : DetailsTabTitles(Report(c.header, c.sections)))
            got.push_back(U8(t));
        EXPECT_EQ(got, c.titles);
    }
}

TEST(KrlDetails, PageTexts)
{
    TReportPages r;
    r.header = {{u"date/time", u"today"}, {u"computer name", u"box"}};
    r.sections = {{u"main thread ($1)", u"l1"}, {u"worker ($2)", u"l2"}, {u"hardware", u"cpu"}};
    // Page 0 is the header, with each row written as name TAB content and rows joined by CR LF,
    // with no trailing break.
    EXPECT_EQ(DetailsPageText(r, 0), u"date/time\ttoday\r\ncomputer name\tbox");
    // The two thread sections merge into page 1. Each gets a ">> name" heading line, and an empty
    // line separates them.
    EXPECT_EQ(DetailsPageText(r, 1), u">> main thread ($1)\r\nl1\r\n\r\n>> worker ($2)\r\nl2");
    WideString name;
    // A page holding one plain section returns just its content and reports the section name
    // through the optional out-parameter.
    EXPECT_EQ(DetailsPageText(r, 2, &name), u"cpu");
    EXPECT_EQ(name, u"hardware");
    // The header page's TAB-separated rows become a two-column table of name and content.
    const TDetailsPage general = BuildDetailsPage(u"", DetailsPageText(r, 0), 0);
    ASSERT_EQ(general.items.size(), 2u);
    EXPECT_EQ(Cells(general.items[1], general.columns), (std::vector<std::string>{"computer name", "box"}));
}

TEST(KrlDetails, CallStackColumns)
{
    // One titled thread followed by a "created by" piece. The second piece's lines have only
    // address, module and function, so they are laid out differently from the first piece.
    const WideString text =
        u">> main thread ($1a2c)\r\n"
        u"00401a2b +02b calidrex  Solver.cpp  42 +3 Solve\r\n"
        u"00401b3c +01c calidrex  Main.cpp   107 +1 main\r\n"
        u"7f12ab00 +000 libc.so.6 start.c     11 +0 __libc_start_main\r\n"
        u">> created by main thread ($1a2c) at:\r\n"
        u"00402000 calidrex Worker\r\n"
        u"00402010 calidrex Start";
    const TDetailsPage page = BuildCallStackPage(text);
    // The caption flags show which columns upper-case their cells and which align right: both
    // "rel." columns and "line" align right.
    EXPECT_EQ(Captions(page), (std::vector<std::string>{"^address", "^ rel.", "module", "unit", " line",
                                                          " rel.", "function"}));
    // 7 items: the heading, three frames, the "created by" heading and two frames.
    ASSERT_EQ(page.items.size(), 7u);
    EXPECT_TRUE(page.items[0].title);
    EXPECT_EQ(page.items[0].forceColor, 0xFFFFFFu);
    // The address and relative offset come out upper-cased ("00401a2b" becomes "00401A2B") because
    // their columns carry "^".
    EXPECT_EQ(Cells(page.items[1], page.columns),
              (std::vector<std::string>{"00401A2B", "+02B", "calidrex", "Solver.cpp", "42", "+3", "Solve"}));
    EXPECT_EQ(Cells(page.items[3], page.columns),
              (std::vector<std::string>{"7F12AB00", "+000", "libc.so.6", "start.c", "11", "+0",
                                        "__libc_start_main"}));
    // The "created by" line after stack lines is a grey heading, not a title.
    EXPECT_FALSE(page.items[4].title);
    EXPECT_EQ(Cells(page.items[4], page.columns)[0], ">>");
    // The second piece has its own columns: module and function only.
    EXPECT_EQ(Cells(page.items[5], page.columns),
              (std::vector<std::string>{"00402000", "", "calidrex", "", "", "", "Worker"}));
}

TEST(KrlDetails, DisassemblyArrowColumn)
{
    // Each case gives a two-line listing, the captions expected, and an unused arrowRow.
    struct Case {
        WideString text;
        std::vector<std::string> captions;
        std::vector<std::string> arrowRow;
    } cases[] = {
        {u"00401000    push ebp\r\n00401001 >  mov eax, [0] ; crash here",
         {"address", "asm code", "comments"}, {}},
        {u"00401000  42    push ebp\r\n00401001  43 >  mov eax, [0]",
         {"address", "line", "asm code", "comments"}, {}},
    };
    for (const Case& c : cases) {
        // The line holding ">" becomes the marked row, coloured 0xD0D0FF, while unmarked rows keep
        // forceColor 0.
        const TDetailsPage page = BuildDisassemblyPage(c.text);
        EXPECT_EQ(Captions(page), c.captions);
        ASSERT_EQ(page.items.size(), 2u);
        EXPECT_EQ(page.items[1].forceColor, 0xD0D0FFu);
        EXPECT_EQ(page.items[0].forceColor, 0u);
    }
    const TDetailsPage p = BuildDisassemblyPage(cases[0].text);
    const auto cells = RowCells(p.items[1], p.columns);
    EXPECT_EQ(cells[0], u"00401001");
    // The arrow's place in the code cell becomes a no-break space followed by the rest of the
    // text. The text after ";" moves into the comments column.
    EXPECT_EQ(cells[1], u"\u00A0  mov eax, [0]");
    EXPECT_EQ(cells[2], u"; crash here");
    const TDetailsPage withLine = BuildDisassemblyPage(cases[1].text);
    const auto lineCells = RowCells(withLine.items[1], withLine.columns);
    // In the second case the number between the address and the code fills the "line" column.
    EXPECT_EQ(lineCells[1], u"43");
}

// The arrow is looked for in the first 26 characters of a line (an 8-digit
// address); one at position 11 or later leaves room for a line column.
TEST(KrlDetails, DisassemblyArrowAtTheEdgesOfItsColumns)
{
    const auto line = [](std::size_t arrowAt) { // 1-based position of ">"
        // The address is 8 characters, so arrowAt - 9 blanks put ">" at 1-based position arrowAt.
        // For example, arrowAt 10 gives one blank, and ">" is the 10th character.
        return u"00401000  push ebp\r\n" + WideString(u"00401001") + WideString(arrowAt - 9, u' ') + u">  mov eax, [0]";
    };
    // Positions 11 through 26 give a line column, 10 gives none, and at 27 the arrow is no longer
    // seen, so the row stays unmarked.
    const struct {
        std::size_t arrowAt;
        std::vector<std::string> captions;
        bool marked;
    } cases[] = {
        {10, {"address", "asm code", "comments"}, true},
        {11, {"address", "line", "asm code", "comments"}, true},
        {26, {"address", "line", "asm code", "comments"}, true},
        {27, {"address", "asm code", "comments"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("arrow at " + std::to_string(c.arrowAt));
        const TDetailsPage page = BuildDisassemblyPage(line(c.arrowAt));
        EXPECT_EQ(Captions(page), c.captions);
        ASSERT_EQ(page.items.size(), 2u);
        EXPECT_EQ(page.items[1].forceColor, c.marked ? 0xD0D0FFu : 0u);
    }
}

// Dump and disassembly columns follow the address width of the lines: every
// address shows whole, and the bytes stay in their own column.
TEST(KrlDetails, DumpAndDisassemblyFollowTheAddressWidth)
{
    // The bytes end with a blank, but the expected hex cell has none, so the cell comes out
    // without it.
    const WideString bytes = u"b0 1e eb 19 fc 7f 00 00 - 41 42 43 44 00 00 00 00 ";
    const std::string hex = "b0 1e eb 19 fc 7f 00 00 - 41 42 43 44 00 00 00 00";
    for (const WideString& address : {WideString(u"00007ffc19eb1ec0"), WideString(u"0019fe40")}) {
        const WideString line = address + u"  " + bytes + u" ........ABCD....";
        // Page index 3 with the name "stack dump" is laid out as address, bytes and characters.
        // Both a 16-digit and an 8-digit address must show whole.
        const TDetailsPage dump = BuildDetailsPage(u"stack dump", line + u"\r\n" + line, 3);
        ASSERT_EQ(dump.items.size(), 2u);
        EXPECT_EQ(Cells(dump.items[1], dump.columns),
                  (std::vector<std::string>{U8(address), hex, "........ABCD...."}));
    }
    // Each case's last line is the marked one. arrowRow lists its expected cells, with an empty
    // comments cell when the line has no ";".
    struct Case {
        WideString text;
        std::vector<WideString> arrowRow;
    } cases[] = {
        {u"[...]\r\n00005608de5b818e   push    rbp\r\n00005608de5b818f > mov     eax, [rax] ; here",
         {u"00005608de5b818f", u"\u00A0 mov     eax, [rax]", u"; here"}},
        {u"00005608de5b818e 10   push    rbp\r\n00005608de5b818f 11 > mov     eax, [rax]",
         {u"00005608de5b818f", u"11", u"\u00A0 mov     eax, [rax]", u""}},
        {u"00401000 10   push    ebp\r\n00401001 11 > mov     eax, [ebp+8]",
         {u"00401001", u"11", u"\u00A0 mov     eax, [ebp+8]", u""}},
    };
    for (const Case& c : cases) {
        const TDetailsPage page = BuildDisassemblyPage(c.text);
        ASSERT_FALSE(page.items.empty());
        // The last item is the arrow row, since each listing ends with the marked instruction.
        EXPECT_EQ(page.items.back().forceColor, 0xD0D0FFu) << U8(c.text);
        EXPECT_EQ(RowCells(page.items.back(), page.columns), c.arrowRow) << U8(c.text);
    }
}

TEST(KrlDetails, AutoFormat)
{
    // A +/- tree is one mono column with coloured rows.
    const TDetailsPage tree = BuildAutoFormatPage(u"+ Processors\r\n  - Intel\r\n+ Memory\r\n  - 16 GB");
    // Lines starting with "+" or "-" are read as a tree. The tree becomes a single mono column in
    // which the top-level rows get forceColor 0xFFF8F0.
    EXPECT_TRUE(tree.mono);
    ASSERT_EQ(tree.columns.size(), 1u);
    ASSERT_EQ(tree.items.size(), 4u);
    EXPECT_EQ(tree.items[0].forceColor, 0xFFF8F0u);
    EXPECT_EQ(tree.items[1].captions, u"\u00A0 - Intel");
    // A headed TAB table takes its captions from the first row.
    const TDetailsPage headed = BuildAutoFormatPage(u"^name\t value\r\nalpha\t1\r\nbeta\t2");
    // Here "^" marks the first row as the header rather than setting upper case, so the caption is
    // "name" with no flag. The leading blank of " value" still makes that column right-aligned.
    EXPECT_EQ(Captions(headed), (std::vector<std::string>{"name", " value"}));
    // The header row is consumed, leaving two data rows.
    ASSERT_EQ(headed.items.size(), 2u);
    EXPECT_EQ(Cells(headed.items[1], headed.columns), (std::vector<std::string>{"beta", "2"}));
    // Long prose stays text.
    const WideString longLine(100, u'w');
    EXPECT_FALSE(BuildAutoFormatPage(longLine + u"\r\n" + longLine).IsTable());
    // A section still being computed is shown as text.
    EXPECT_FALSE(BuildDetailsPage(u"modules", u">> will be computed later", 5).IsTable());
}

TEST(KrlDetails, ProcessesNeedThreeToSixBreaks)
{
    const WideString four = u"0001 init.exe     0 normal  /sbin/init\r\n"
                            u"0002 calidrex.exe 1 high    /usr/bin/calidrex\r\n"
                            u"0003 bash.exe     1 normal  /usr/bin/bash";
    // Four breaks give five columns. The captions come from the processes page itself, not from
    // the text.
    const TDetailsPage p = BuildDetailsPage(u"processes", four, 6);
    EXPECT_EQ(Captions(p), (std::vector<std::string>{"^id", "file name", "session", "priority", "path"}));
    // "a b" over two lines gives a single break, too few for a processes table.
    EXPECT_FALSE(BuildDetailsPage(u"processes", u"a b\r\nc d", 6).IsTable());
}

// The page shows process ids in upper case, as its id column asks ("^id"),
// like the modules' handles and the call stack's addresses; the report text
// keeps its own lower-case form.
TEST(KrlDetails, ProcessIdsInUpperCaseByTheColumn)
{
    const WideString text = u"000a init     normal /sbin\r\n"
                            u"01fc calidrex high   /usr/bin\r\n"
                            u"beef bash     normal /usr/bin";
    // Three breaks give four columns; the page's first column is the "^id" column, so its cells
    // come out upper-cased.
    const TDetailsPage p = BuildDetailsPage(u"processes", text, 6);
    ASSERT_TRUE(p.IsTable());
    ASSERT_EQ(p.items.size(), 3u);
    // "000a" is shown as "000A", and only the id cell changes; the other cells keep their case.
    EXPECT_EQ(Cells(p.items[0], p.columns), (std::vector<std::string>{"000A", "init", "normal", "/sbin"}));
    EXPECT_EQ(Cells(p.items[1], p.columns)[0], "01FC");
    EXPECT_EQ(Cells(p.items[2], p.columns)[0], "BEEF");
}

namespace {

// Sections of a real report of this program on Linux (a fatal signal in the
// main thread, four more threads): name line, content, an empty line between.
TReportPages LinuxReport(const QString& file = "linux-report-sections.txt")
{
    // Read as raw bytes so the CR LF line ends stay intact, then decoded from UTF-8.
    std::ifstream in((TestDataFolder() + "/crash/" + file).toStdString(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const WideString text = Utf8ToWideStr(bytes);
    TReportPages report;
    // A single "date/time" header row, so that sections land on pages from 1 onwards, as the tests
    // below index them.
    report.header.push_back({u"date/time", u"today"});
    std::size_t from = 0;
    while (from < text.size()) {
        // Sections are separated by an empty line, which is CR LF CR LF.
        std::size_t end = text.find(u"\r\n\r\n", from);
        if (end == WideString::npos)
            end = text.size() - 2; // the last line's CR LF
        const WideString section = text.substr(from, end - from);
        const std::size_t cr = section.find(u'\r');
        // The section's first line is its name, and the content starts after that line's CR LF.
        WideString name = section.substr(0, cr);
        // A trailing colon is dropped from plain names but kept in thread names, which contain
        // "$".
        if (name.find(u'$') == WideString::npos && !name.empty() && name.back() == u':')
            name.pop_back();
        report.sections.push_back({name, section.substr(cr + 2)});
        // Skips the four-character separator to reach the next section's name.
        from = end + 4;
    }
    return report;
}

// The row whose address cell is this one.
std::vector<std::string> RowOf(const TDetailsPage& page, const std::string& address)
{
    // Returns the first row whose first cell matches, or an empty vector. An empty vector makes
    // the EXPECT_EQ below fail with the whole expected row printed.
    for (const TItem& item : page.items) {
        const std::vector<std::string> cells = Cells(item, page.columns);
        if (!cells.empty() && cells[0] == address)
            return cells;
    }
    return {};
}

} // namespace

TEST(KrlDetails, CallStacksOfALinuxReportShowTheirColumns)
{
    const TReportPages report = LinuxReport();
    ASSERT_EQ(report.sections.size(), 6u);
    // Five of the six sections are threads, and all five merge into page 1.
    ASSERT_EQ(ThreadSectionCount(report), 5);
    const TDetailsPage page = BuildDetailsPage(u"", DetailsPageText(report, 1), 1);
    EXPECT_EQ(Captions(page), (std::vector<std::string>{"^address", "^ rel.", "module", "unit", " line",
                                                          " rel.", "function"}));
    // Each row is looked up by its address. The rows come from threads laid out with different
    // address and module widths, yet each must split into the same seven columns.
    const std::vector<std::vector<std::string>> rows = {
        // main thread
        {"7FF0FCD1A26F", "+04F", "libc.so.6", "", "", "", "poll"},
        {"55E01A39C9AD", "+53D", "calidrex", "ProgramStart.cpp", "62", "+4",
         "RunCalidrexMainWindow(QList<QString> const&, std.unique_ptr<TMDIAppForm, "
         "std.default_delete<TMDIAppForm> >&)"},
        {"55E01A386D22", "+772", "calidrex", "main.cpp", "69", "+26", "main"},
        // a thread laid out with other widths, and the frame that created it
        {"7FF0FE498079", "+049", "libxcb.so.1.1.0", "", "", "", "xcb_wait_for_event"},
        {"55E01A6AEDDE", "+4AE", "calidrex", "KrlThreadHooks.cpp", "214", "+11", "KrlThreadStartWrapper"},
        {"7FF0F873C17A", "+25A", "libQt6XcbQpa.so.6.4.2", "", "", "",
         "QXcbConnection.QXcbConnection(QXcbNativeInterface*, bool, unsigned int, char const*)"},
        {"7FF0FD053DE4", "+0A4", "libQt6Core.so.6.4.2", "", "", "", "QWaitCondition.wait(QMutex*, QDeadlineTimer)"},
        {"7FF0FECF2A4C", "+000", "libQt6Network.so.6.4.2", "", "", "", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(RowOf(page, row[0]), row) << row[0];
}

// A jump to a near-null address: the crashed frame has no module and a
// shorter address than the thread's other frames.
TEST(KrlDetails, CallStackColumnsHoldWithAShortCrashAddress)
{
    const TReportPages report = LinuxReport("linux-report-null-jump.txt");
    ASSERT_EQ(ThreadSectionCount(report), 2);
    const TDetailsPage page = BuildDetailsPage(u"", DetailsPageText(report, 1), 1);
    EXPECT_EQ(Captions(page), (std::vector<std::string>{"^address", "^ rel.", "module", "unit", " line",
                                                          " rel.", "function"}));
    const std::vector<std::vector<std::string>> rows = {
        {"0000000E", "+000", "???", "", "", "", ""},
        {"7FF0FCD1A26F", "+04F", "libc.so.6", "", "", "", "poll"},
        {"55E01A39C9AD", "+53D", "calidrex", "ProgramStart.cpp", "62", "+4",
         "RunCalidrexMainWindow(QList<QString> const&, std.unique_ptr<TMDIAppForm, "
         "std.default_delete<TMDIAppForm> >&)"},
        {"55E01A6AEDDE", "+4AE", "calidrex", "KrlThreadHooks.cpp", "214", "+11", "KrlThreadStartWrapper"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(RowOf(page, row[0]), row) << row[0];
}

TEST(KrlDetails, RegistersOfALinuxReportShowTheirColumns)
{
    const TReportPages report = LinuxReport();
    WideString name;
    // Page 2 of this report is the single "cpu registers" section.
    const WideString text = DetailsPageText(report, 2, &name);
    ASSERT_EQ(name, u"cpu registers");
    const TDetailsPage page = BuildDetailsPage(name, text, 2);
    EXPECT_EQ(Captions(page), (std::vector<std::string>{"reg.", "content"}));
    // One row per register, 18 in all, each split into name and content, with the content's lower
    // case kept.
    ASSERT_EQ(page.items.size(), 18u);
    EXPECT_EQ(Cells(page.items[0], page.columns), (std::vector<std::string>{"rax", "fffffffffffffffc"}));
    EXPECT_EQ(Cells(page.items[9], page.columns), (std::vector<std::string>{"r8", "0000000000000000"}));
    EXPECT_EQ(Cells(page.items[17], page.columns), (std::vector<std::string>{"eflags", "0000000000000293"}));
}
