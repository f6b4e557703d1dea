// Linker map files: segment table, detailed unit ranges, publics, line numbers
// and the entry point, found by header texts and fixed columns.

#include "crash/KrlMapFile.h"
#include "crash/KrlMapFileInternal.h"
#include "crash/KrlStrings.h"

namespace krl {

namespace {

// One row of the segment table: seg is its 1-based number, start becomes an offset from its code
// or data base in FinishSegmentTable, and code marks rows before the first data row.
struct TSegment {
    int seg = 0;
    std::uint32_t start = 0;
    std::uint32_t size = 0;
    std::string name;
    bool code = false;
};

// Splits the text at "\r\n" only, so a text with bare "\n" endings comes out as a single line.
class TMapLines {
public:
    explicit TMapLines(std::string_view text) : fText(text) {}
    // The next line without its leading spaces; false at the end.
    bool NextMapLine(std::string_view& line)
    {
        // Fewer than two characters left also ends the text, so a lone trailing character is never
        // returned.
        if (fDone || fText.size() - fPos < 2)
            return false;
        std::size_t p = fPos;
        while (p < fText.size() && fText[p] == ' ')
            ++p;
        const auto crlf = fText.find("\r\n", p);
        if (crlf == std::string_view::npos) {
            line = fText.substr(p);
            fDone = true;
        } else {
            line = fText.substr(p, crlf - p);
            fPos = crlf + 2;
        }
        return true;
    }

private:
    std::string_view fText;
    std::size_t fPos = 0;
    bool fDone = false;
};

// A field that starts past the line's end reads as 0, and one that runs past it is cut at the end,
// so short lines never read out of bounds.
std::uint32_t Hex(std::string_view s, std::size_t from, std::size_t count)
{
    if (from >= s.size())
        return 0;
    count = std::min(count, s.size() - from);
    return static_cast<std::uint32_t>(DigitsToIntA(true, s.data() + from, static_cast<int>(count)));
}

std::int32_t Dec(std::string_view s, std::size_t from, std::size_t count)
{
    if (from >= s.size())
        return 0;
    count = std::min(count, s.size() - from);
    return DigitsToIntA(false, s.data() + from, static_cast<int>(count));
}

std::string Sub(std::string_view s, std::size_t from, std::size_t count)
{
    return from >= s.size() ? std::string() : std::string(s.substr(from, count));
}

class TMapParser {
public:
    TMapParser(std::string_view text, TMapFile& model) : fLines(text), fModel(model) {}
    void Run();

private:
    void SegmentTable(bool formB);
    void SegmentRow(std::string_view line, bool formB);
    void FinishSegmentTable();
    void ParseDetailedSegmentLine(std::string_view line);
    void ParseMapPublicLine(std::string_view line);
    void ParseMapLineNumbers(std::string_view line, bool ascendingOnly);
    // The first four characters hold the 1-based segment number in hex: "0002:..." picks
    // fTable[1], while "0000" or a number past the table gives null.
    const TSegment* Row(std::string_view line) const
    {
        const std::int64_t index = static_cast<std::int64_t>(Hex(line, 0, 4)) - 1;
        return index >= 0 && index < static_cast<std::int64_t>(fTable.size())
            ? &fTable[static_cast<std::size_t>(index)] : nullptr;
    }
    // Lines of a section up to the next empty line.
    template <class F> void Section(bool skipLeadingEmpty, F perLine)
    {
        std::string_view line;
        bool leading = skipLeadingEmpty;
        while (fLines.NextMapLine(line)) {
            if (line.empty()) {
                if (leading)
                    continue;
                return;
            }
            leading = false;
            perLine(line);
        }
    }

    TMapLines fLines;
    TMapFile& fModel;
    std::vector<TSegment> fTable;
};

// Recognises each section by its header text. The segment table must be parsed before the later
// sections, because their rows are resolved through fTable.
void TMapParser::Run()
{
    std::string_view line;
    while (fLines.NextMapLine(line)) {
        if (line.empty())
            continue;
        const auto has = [&](std::string_view header) { return line.find(header) != std::string_view::npos; };
        if (has("Start         Length     Name                   Class") || has("Start Length Name Class")) {
            SegmentTable(false);
        } else if (has("Start                 Length     Name                   Class")) {
            SegmentTable(true);
        } else if (has("Detailed map of segments")) {
            Section(true, [&](std::string_view l) { ParseDetailedSegmentLine(l); });
            fModel.OrderAllSegments();
        } else if (has("Publics by Value")) {
            Section(true, [&](std::string_view l) { ParseMapPublicLine(l); });
        } else if (has("Line numbers for ")) {
            // The first line of each line-number section is added with ascendingOnly false and
            // every later line with true. Nothing is added unless the header holds "(...)" after
            // position 17.
            const auto open = line.find('(', 17);
            const bool ok = open != std::string_view::npos && line.find(')', open) != std::string_view::npos;
            bool first = true;
            Section(true, [&](std::string_view l) {
                if (ok)
                    ParseMapLineNumbers(l, !first);
                first = false;
            });
        } else if (has("Program entry point at ")) {
            // Positions 28..35: a line of 35 characters has the first seven digits.
            if (line.size() >= 35 && line[27] == ':')
                fModel.FEntryPoint = fModel.FBaseOfCode + Hex(line, 28, 8);
        }
    }
}

void TMapParser::SegmentTable(bool formB)
{
    Section(false, [&](std::string_view l) { SegmentRow(l, formB); });
    FinishSegmentTable();
}

// Form A puts the size's "H" suffix at column 22 or 23, which shifts the size and name columns by
// one. Form B has wider address columns.
void TMapParser::SegmentRow(std::string_view line, bool formB)
{
    TSegment row;
    if (!formB) {
        if (line.size() < 47 || line[4] != ':' || line[13] != ' ' || (line[22] != 'H' && line[23] != 'H'))
            return;
        row.start = Hex(line, 5, 8);
        const bool at22 = line[22] == 'H';
        row.size = Hex(line, at22 ? 14 : 15, 8);
        row.name = TrimmedA(Sub(line, at22 ? 24 : 25, at22 ? 23 : 22));
    } else {
        if (line.size() < 55 || line[4] != ':' || line[21] != ' ' || line[30] != 'H')
            return;
        row.start = Hex(line, 13, 8);
        row.size = Hex(line, 22, 8);
        row.name = TrimmedA(Sub(line, 32, 23));
    }
    row.seg = Dec(line, 0, 4);
    // Only consecutively numbered rows are kept: with two rows already stored, "0003" is taken,
    // while a duplicate or "0005" is dropped.
    if (row.seg == static_cast<int>(fTable.size()) + 1)
        fTable.push_back(std::move(row));
}

// Rows count as code until the first name that holds "data" in any case; that row's start becomes
// the new base. For CODE at 401000, DATA at 410000 and BSS at 412000, the starts become 0, 0 and
// 2000. A row below the base truncates the table there.
void TMapParser::FinishSegmentTable()
{
    if (fTable.empty())
        return;
    std::uint32_t base = fTable[0].start;
    bool code = true;
    for (std::size_t i = 0; i < fTable.size(); ++i) {
        TSegment& row = fTable[i];
        if (row.start < base) {
            fTable.resize(i);
            return;
        }
        std::string lower = row.name;
        for (char& c : lower)
            c = LowerAscii(c);
        if (code && lower.find("data") != std::string::npos) {
            base = row.start;
            code = false;
        }
        row.code = code;
        row.start -= base;
    }
}

void TMapParser::ParseDetailedSegmentLine(std::string_view line)
{
    if (line.size() <= 72 || line[4] != ':' || line[13] != ' ' || line[22] != ' '
        || (line[23] != 'C' && line[23] != 'S') || line[24] != '=')
        return;
    std::string text(line);
    // A 'C' line loses its last space-separated word and trailing spaces before the unit name is
    // taken after the last '=', '\' or '|'.
    if (line[23] == 'C') {
        text.resize(text.find_last_of(' '));
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
    }
    const auto mark = text.find_last_of("=\\|");
    const TSegment* row = Row(line);
    if (mark == std::string::npos || row == nullptr)
        return;
    // The offset is made relative to the code or data base by adding the row's rebased start.
    const TAddress start = Hex(line, 5, 8) + static_cast<TAddress>(row->start);
    fModel.AddSegment(row->code, true, start, Hex(line, 14, 8), text.substr(mark + 1), false, false);
}

void TMapParser::ParseMapPublicLine(std::string_view line)
{
    if (line.size() <= 13 || line[4] != ':')
        return;
    std::string text(line);
    // A trailing "(...)" that begins at or after column 13 is cut off, so the name is the last
    // word before it.
    if (text.back() == ')') {
        const auto open = text.find_last_of('(');
        if (open != std::string::npos && open >= 13) {
            text.resize(open);
            while (!text.empty() && text.back() == ' ')
                text.pop_back();
        }
    }
    const auto space = text.find_last_of(' ');
    if (space == std::string::npos || space < 13 || space + 1 >= text.size())
        return;
    std::string name = text.substr(space + 1);
    const TSegment* row = Row(line);
    if (row == nullptr)
        return;
    const TAddress address = Hex(line, 5, 8) + static_cast<TAddress>(row->start);
    // A name that begins with its code segment's unit name and a dot loses that prefix, compared
    // without case: under unit "Main", "main.Start" becomes "Start". FindSegment needs FBaseOfCode
    // added, but AddPublic is given the relative address.
    if (row->code) {
        const TMfSegment s = fModel.FindSegment(true, fModel.FBaseOfCode + address);
        if (s.IsValid && name.size() > s.Unit_.size() && StartsWithNoCaseAscii(s.Unit_, name)
            && name[s.Unit_.size()] == '.')
            name.erase(0, s.Unit_.size() + 1);
    }
    fModel.AddPublic(row->code, std::move(name), false, address);
}

// A line holds several "number seg:offset" pairs. In "12 0001:00000010" the colon sits seven
// characters past the pair's start, so its line number is decimal 12 and its offset is the eight
// hex digits after the colon. A malformed pair ends the line. A pair in a non-code segment is
// skipped, but the scan goes on with the next pair.
void TMapParser::ParseMapLineNumbers(std::string_view line, bool ascendingOnly)
{
    std::size_t pos = 0;
    while (true) {
        while (pos < line.size() && line[pos] == ' ')
            ++pos;
        if (pos >= line.size())
            return;
        const auto colon = line.find(':', pos);
        if (colon == std::string_view::npos || colon + 9 > line.size() || colon < pos + 5
            || line[colon - 5] != ' ')
            return;
        const std::int64_t index = static_cast<std::int64_t>(Hex(line, colon - 4, 4)) - 1;
        if (index >= 0 && index < static_cast<std::int64_t>(fTable.size())
            && fTable[static_cast<std::size_t>(index)].code) {
            const TAddress address = fModel.FBaseOfCode + Hex(line, colon + 1, 8)
                + fTable[static_cast<std::size_t>(index)].start;
            fModel.AddLineEntry(Dec(line, pos, colon - 5 - pos), address, ascendingOnly);
        }
        pos = colon + 9;
    }
}

} // namespace

void ParseMapText(std::string_view text, TMapFile& model)
{
    TMapParser(text, model).Run();
}

} // namespace krl
