// The call-stack page: the text is cut into pieces (each thread, and each
// "created by" block laid out on its own), the columns of each piece are found
// on their own, and the rows are rebuilt under one common header.

#include "crash/KrlDetails.h"

#include <algorithm>

namespace krl {

namespace {

struct TPiece {
    WideString str;
    std::vector<int> cols;
    int moduleCol = 1, relAddrCol = -1, unitCol = -1, lineCol = -1, relLineCol = -1, funcCol = -1;
};

std::vector<WideString> Lines(const WideString& text)
{
    std::vector<WideString> lines;
    std::size_t from = 0;
    while (true) {
        std::size_t cr = text.find(u'\r', from);
        lines.push_back(text.substr(from, cr == WideString::npos ? WideString::npos : cr - from));
        if (cr == WideString::npos)
            break;
        from = cr + 2 <= text.size() ? cr + 2 : text.size();
    }
    return lines;
}

WideString Join(const std::vector<WideString>& lines, std::size_t from, std::size_t to)
{
    WideString s;
    for (std::size_t i = from; i < to; ++i)
        s += (i > from ? u"\r\n" : u"") + lines[i];
    return s;
}

bool IsHex(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

bool IsContent(const WideString& line) { return !line.empty() && !StartsWithW(u">>", line); }

// Text of columns first..last of a line (column 0 lies before the first break).
WideString Cols(const WideString& line, const std::vector<int>& b, int first, int last)
{
    const std::size_t from = first == 0 ? 0 : std::size_t(b[std::size_t(first - 1)]);
    const std::size_t to = last >= int(b.size()) ? line.size() : std::size_t(b[std::size_t(last)] - 1);
    if (from >= line.size() || to <= from)
        return {};
    return line.substr(from, std::min(to, line.size()) - from);
}

bool ContainsColumn(int len, const std::vector<int>& b, int c)
{
    const int last = int(b.size()) - 1;
    return len > b[std::size_t(c)] && (c == last || len > b[std::size_t(c + 1)] - 2);
}

template <class Test>
bool EveryLine(const TPiece& p, const std::vector<TDALine>& lines, int c, Test test)
{
    for (const TDALine& l : lines)
        if (l.len > 0 && ContainsColumn(l.len, p.cols, c)) {
            WideString cell = Cols(p.str.substr(std::size_t(l.start - 1), std::size_t(l.len)), p.cols, c + 1, c + 1);
            if (c == int(p.cols.size()) - 1 && !cell.empty())
                cell.pop_back();
            if (!test(cell))
                return false;
        }
    return true;
}

bool LineNumberCell(const WideString& cell)
{
    std::size_t i = 0;
    while (i < cell.size() && cell[i] == u' ')
        ++i;
    return std::all_of(cell.begin() + std::ptrdiff_t(i), cell.end(), [](char16_t ch) { return ch >= u'0' && ch <= u'9'; });
}

bool NameCell(const WideString& cell)
{
    WideString s = ToLowerW(TrimmedW(cell));
    RemoveSubStrW(s, u".obj");
    RemoveCharW(s, u'.');
    RemoveCharW(s, u':');
    return s.empty() || IsIdentifierText(s, false) || StartsWithW(u"public%", s) || StartsWithW(u"segment%", s);
}

void Analyse(TPiece& p)
{
    const std::vector<TDALine> lines = SplitLines(p.str);
    p.cols = DetectColumns(p.str, lines, false);
    const std::vector<int>& b = p.cols;
    const int n = int(b.size());
    if (n >= 2) {
        bool rel = true;
        for (const TDALine& l : lines) {
            if (l.len <= b[1] - 2)
                continue;
            const WideString s = p.str.substr(std::size_t(l.start - 1), std::size_t(l.len));
            bool ok = s[std::size_t(b[0])] == u'+';
            for (int i = b[0] + 1; ok && i <= b[1] - 2; ++i)
                ok = IsHex(s[std::size_t(i)]);
            if (!ok) {
                rel = false;
                break;
            }
        }
        if (rel)
            p.relAddrCol = 1, p.moduleCol = 2;
    }
    if (n < p.moduleCol)
        p.moduleCol = -1;
    const int relShift = p.relAddrCol > 0 ? 1 : 0;
    for (int c = 2 + relShift; c < n; ++c)
        if (EveryLine(p, lines, c, LineNumberCell)) {
            p.lineCol = c + 1, p.unitCol = c;
            if (n - p.lineCol >= 2)
                p.relLineCol = c + 2, p.funcCol = c + 3;
            else if (n - p.lineCol == 1)
                p.funcCol = c + 2;
            break;
        }
    if (p.lineCol < 0)
        for (int c = 1 + relShift; c < n; ++c)
            if (EveryLine(p, lines, c, NameCell)) {
                if (n - c == 2)
                    p.unitCol = c + 1, p.funcCol = c + 2;
                else
                    p.funcCol = c + 1;
                break;
            }
    if (p.unitCol < 0 && p.funcCol < 0) {
        if (n == 3)
            p.unitCol = 2, p.funcCol = 3;
        else if (n == 2)
            p.funcCol = 2;
    }
}

// The first of the longest lines of a text.
WideString LongestLine(const WideString& text)
{
    WideString longest;
    for (const WideString& line : Lines(text))
        if (line.size() > longest.size())
            longest = line;
    return longest;
}

// True when every content line of `block` has the separators of the columns
// found in `piece`: then both were laid out together.
bool SharesColumns(const WideString& piece, const WideString& block)
{
    WideString copy = piece;
    const std::vector<int> breaks = DetectColumns(copy, SplitLines(copy), false);
    if (breaks.empty())
        return false;
    const WideString model = LongestLine(piece);
    for (const WideString& line : Lines(block)) {
        if (!IsContent(line))
            continue;
        for (const int b : breaks) {
            const std::size_t k = std::size_t(b - 1);
            if (k < line.size() && k < model.size() && line[k] != model[k])
                return false;
        }
    }
    return true;
}

// Length of the address that starts a stack line: hexadecimal digits up to a
// blank or the line's end; 0 when the line starts otherwise.
std::size_t AddressLength(const WideString& line)
{
    std::size_t n = 0;
    while (n < line.size() && IsHex(line[n]))
        ++n;
    return n < line.size() && line[n] != u' ' ? 0 : n;
}

// Addresses of differing widths (a frame outside every module has fewer
// digits) are followed by blanks up to the widest one, so that the columns
// after them line up.
WideString AlignAddresses(const WideString& text)
{
    std::vector<WideString> lines = Lines(text);
    std::size_t widest = 0;
    for (const WideString& line : lines)
        if (IsContent(line))
            widest = std::max(widest, AddressLength(line));
    for (WideString& line : lines)
        if (const std::size_t n = IsContent(line) ? AddressLength(line) : 0; n > 0 && n < widest)
            line.insert(n, widest - n, u' ');
    return Join(lines, 0, lines.size());
}

// A piece starts with each thread (its heading after an empty line) and with
// each "created by" block after stack lines. Each thread is laid out with
// column widths of its own; a "created by" block laid out together with the
// stack above it stays in that stack's piece.
std::vector<TPiece> Pieces(const WideString& text)
{
    const std::vector<WideString> lines = Lines(text);
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (IsContent(lines[i - 1]) && (lines[i].empty() || StartsWithW(u">> created", lines[i])))
            starts.push_back(i);
    std::vector<TPiece> pieces;
    for (std::size_t n = 0; n < starts.size(); ++n) {
        const std::size_t end = n + 1 < starts.size() ? starts[n + 1] : lines.size();
        const WideString block = AlignAddresses(Join(lines, starts[n], end));
        if (!pieces.empty() && StartsWithW(u">> created", block) && SharesColumns(pieces.back().str, block)) {
            pieces.back().str = AlignAddresses(pieces.back().str + u"\r\n" + block);
            continue;
        }
        TPiece p;
        p.str = block;
        pieces.push_back(p);
    }
    return pieces;
}

} // namespace

TDetailsPage BuildCallStackPage(WideString text)
{
    std::vector<TPiece> pieces = Pieces(text);
    for (TPiece& p : pieces)
        Analyse(p);
    auto any = [&](int TPiece::*col) {
        return std::any_of(pieces.begin(), pieces.end(), [&](const TPiece& p) { return p.*col >= 0; });
    };
    // The shown columns after the address, in header order.
    std::vector<std::pair<int TPiece::*, const char16_t*>> shown;
    const std::pair<int TPiece::*, const char16_t*> all[] = {
        {&TPiece::relAddrCol, u"|^ rel."}, {&TPiece::moduleCol, u"|module"}, {&TPiece::unitCol, u"|unit"},
        {&TPiece::lineCol, u"| line"},    {&TPiece::relLineCol, u"| rel."}, {&TPiece::funcCol, u"|function"}};
    WideString spec = u"^address";
    for (const auto& entry : all)
        if (any(entry.first)) {
            shown.push_back(entry);
            spec += entry.second;
        }
    TDetailsPage page;
    page.columns = ParseColumnSpec(spec);
    bool titleNext = !StartsWithW(u">> internal error", pieces.front().str);
    for (const TPiece& p : pieces)
        for (WideString line : Lines(p.str)) {
            while (!line.empty() && line.back() == u' ')
                line.pop_back();
            const bool empty = TrimmedW(line).empty();
            if (empty || StartsWithW(u">>", line)) {
                page.items.push_back({empty ? WideString() : line, 0xFFFFFF, titleNext});
                titleNext = empty;
                continue;
            }
            titleNext = false;
            if (p.cols.empty()) {
                page.items.push_back({line, 0, false});
                continue;
            }
            WideString row = Cols(line, p.cols, 0, 0);
            for (const auto& entry : shown) {
                row += u'\t';
                const int c = p.*(entry.first);
                if (c < 0)
                    continue;
                if (entry.first == &TPiece::moduleCol && p.unitCol >= 0)
                    row += Cols(line, p.cols, c, p.unitCol - 1);
                else if (entry.first == &TPiece::funcCol)
                    row += Cols(line, p.cols, c, int(p.cols.size())); // blanks of a C++ name split no cell
                else
                    row += Cols(line, p.cols, c, c);
            }
            page.items.push_back({row, 0, false});
        }
    return page;
}

} // namespace krl
