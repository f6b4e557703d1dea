// Counting the lines of a rich text from its bytes, as the reader makes them,
// without a document.

#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWords.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <map>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Text counts characters, Skip ignores everything, FontTable collects font names, and Picture
// turns any group nested inside it into Skip.
enum class TCountDest : unsigned char { Text, Skip, FontTable, Picture };

// The character state the reader makes a text's font of.
struct TCountChar {
    // Stays -1 until an \f word, and is then resolved through \deff at the end.
    int Font = -1; // -1: the default font
    // The size before any \fs word; 24 half-points are 12 points.
    int HalfPoints = 24;
    bool Bold = false, Italic = false;
    bool operator==(const TCountChar&) const = default;
};

struct TCountGroup {
    TCountChar Char;
    TCountDest Dest = TCountDest::Text;
    int Uc = 1;
};

bool IsRtfLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

TRtfLineCount CountRtfLines(const QByteArray& rtf, const TRtfReadLimits& limits)
{
    TRtfLineCount count;
    const char* p = rtf.constData();
    const char* const end = p + rtf.size();
    std::vector<TCountGroup> stack;
    TCountGroup cur;
    bool star = false;
    int skip = 0; // characters after \u that stand in for it
    std::map<int, QString> fonts;
    // defaultFont comes from \deff; tableFont is the number of the font-table entry whose name is
    // being read.
    int defaultFont = 0, tableFont = 0;
    QByteArray fontName;
    // A name ends at ';' or when its group closes; it is trimmed, empty names are dropped, and a
    // later entry with the same number replaces an earlier one.
    const auto commitFont = [&] {
        const QString name = QString::fromLatin1(fontName).trimmed();
        if (!name.isEmpty())
            fonts[tableFont] = name;
        fontName.clear();
    };
    // Lines by the character state of the text before their end; none yet: the
    // document's default font (HalfPoints 0).
    TCountChar lastText{-1, 0, false, false};
    // One count per distinct character state (font, size, bold, italic), so each size and face can
    // be measured once.
    std::map<std::tuple<int, int, bool, bool>, qint64> lines;
    // Pointers into a std::map stay valid when other keys are inserted, so the cached count
    // survives; it is cleared only when the state changes.
    qint64* lastLines = nullptr; // the count of lines in lastText's font, once known
    const auto text = [&] {
        if (skip > 0) {
            --skip;
        } else if (cur.Dest == TCountDest::Text && !(lastText == cur.Char)) {
            lastText = cur.Char;
            lastLines = nullptr;
        }
    };
    // The outer group's brace (checked by LooksLikeRtf); its end ends the text.
    while (p < end && (*p == ' ' || *p == '\r' || *p == '\n' || *p == '\t'))
        ++p;
    // Steps over the opening brace; that group's own state is `cur` and is never pushed.
    ++p;
    while (p < end) {
        const char c = *p++;
        if (c == '{') {
            // At the depth limit the count stops with Unknown set instead of following deeper.
            if (int(stack.size()) + 1 >= limits.MaxGroupDepth) {
                count.Unknown = true;
                return count;
            }
            stack.push_back(cur);
            // Any group inside a picture is skipped whole.
            if (cur.Dest == TCountDest::Picture)
                cur.Dest = TCountDest::Skip;
            star = false;
            continue;
        }
        if (c == '}') {
            // The outer group's closing brace ends the text; bytes after it are ignored.
            if (stack.empty())
                break;
            // The last entry of a font table may end with the group instead of a ';'.
            if (cur.Dest == TCountDest::FontTable)
                commitFont();
            cur = stack.back();
            stack.pop_back();
            star = false;
            skip = 0;
            continue;
        }
        // Line ends in the source bytes are not text.
        if (c == '\r' || c == '\n')
            continue;
        if (c != '\\') {
            if (cur.Dest == TCountDest::FontTable) {
                if (c == ';')
                    commitFont();
                else if (fontName.size() < RtfMaxFontName)
                    fontName += c;
            } else {
                text();
            }
            continue;
        }
        if (p >= end)
            break;
        // A control symbol: \* marks the next word's destination as ignorable; \'hh is one
        // character, with its two hex digits stepped over; an escaped backslash or brace, \~ and
        // \_ are one character each; any other symbol counts for nothing.
        if (!IsRtfLetter(*p)) {
            const char symbol = *p++;
            if (symbol == '*') {
                star = true;
            } else if (symbol == '\'' && end - p >= 2) {
                p += 2;
                text();
            } else if (symbol == '\\' || symbol == '{' || symbol == '}' || symbol == '~' || symbol == '_') {
                text();
            }
            continue;
        }
        const char* start = p;
        while (p < end && IsRtfLetter(*p))
            ++p;
        const std::string_view name(start, size_t(p - start));
        bool negative = false, hasParam = false;
        long long value = 0;
        // A '-' belongs to the parameter only when a digit follows it.
        if (p < end && *p == '-' && p + 1 < end && p[1] >= '0' && p[1] <= '9') {
            negative = true;
            ++p;
        }
        while (p < end && *p >= '0' && *p <= '9') {
            hasParam = true;
            // Digits past the bound are still consumed but no longer added, so the value cannot
            // overflow before it is clamped to int below.
            if (value < 100000000000LL)
                value = value * 10 + (*p - '0');
            ++p;
        }
        // One space after a control word is its delimiter, not text.
        if (p < end && *p == ' ')
            ++p;
        const int param = int(std::clamp(negative ? -value : value, -2147483647LL, 2147483647LL));
        // (Most words of a long text end its paragraphs.)
        const TRtfWord word = name == "par" ? TRtfWord::Par : LookUpRtfWord(name);
        if (word != TRtfWord::U)
            skip = 0;
        // \* applies only to the first control word after it.
        const bool starred = std::exchange(star, false);
        switch (word) {
        case TRtfWord::Bin:
            // \binN steps over N raw bytes, so binary data is never scanned for braces or
            // backslashes.
            if (param < 0 || param > end - p)
                p = end; // the reader stops there
            else
                p += param;
            continue;
        case TRtfWord::Skipped:
            cur.Dest = TCountDest::Skip;
            continue;
        case TRtfWord::FontTable:
            // A font table inside an ignored group stays ignored.
            cur.Dest = cur.Dest == TCountDest::Skip ? TCountDest::Skip : TCountDest::FontTable;
            continue;
        case TRtfWord::ColourTable:
            cur.Dest = TCountDest::Skip;
            continue;
        case TRtfWord::Pict:
            // \pict inside a skipped group stays skipped.
            if (cur.Dest != TCountDest::Skip)
                cur.Dest = TCountDest::Picture;
            continue;
        case TRtfWord::Trowd:
        case TRtfWord::Intbl:
        case TRtfWord::Cell:
        case TRtfWord::Row:
            // Table words set Unknown and end the count at once.
            count.Unknown = true;
            return count;
        default:
            break;
        }
        // A starred word, or any word in a skipped group, makes the rest of the group skipped.
        if (starred || cur.Dest == TCountDest::Skip) {
            cur.Dest = TCountDest::Skip;
            continue;
        }
        if (cur.Dest == TCountDest::FontTable) {
            // In the font table only \fN matters: it numbers the entry whose name follows.
            if (word == TRtfWord::F)
                tableFont = param;
            continue;
        }
        // \deff is taken wherever it appears outside skipped groups and the font table.
        if (word == TRtfWord::Deff) {
            defaultFont = param;
            continue;
        }
        if (cur.Dest != TCountDest::Text)
            continue;
        // No parameter, or a nonzero one, turns \b or \i on; \b0 turns it off.
        const bool on = !hasParam || param != 0;
        TCountChar& ch = cur.Char;
        switch (word) {
        case TRtfWord::Par:
        case TRtfWord::Line:
            // The first line end after a change of state finds or creates its entry, and later
            // line ends reuse the pointer.
            if (!lastLines)
                lastLines = &lines[{lastText.Font, lastText.HalfPoints, lastText.Bold, lastText.Italic}];
            ++*lastLines;
            break;
        case TRtfWord::Tab:
        case TRtfWord::EmDash:
        case TRtfWord::EnDash:
        case TRtfWord::Bullet:
        case TRtfWord::LQuote:
        case TRtfWord::RQuote:
        case TRtfWord::LDblQuote:
        case TRtfWord::RDblQuote:
        case TRtfWord::EmSpace:
        case TRtfWord::EnSpace:
            text();
            break;
        case TRtfWord::U:
            text();
            skip = cur.Uc;
            break;
        case TRtfWord::Uc:
            cur.Uc = std::clamp(param, 0, 10);
            break;
        case TRtfWord::Plain:
            // Back to the defaults: font -1, 24 half-points, neither bold nor italic.
            ch = TCountChar();
            break;
        case TRtfWord::F:
            ch.Font = param;
            break;
        case TRtfWord::Fs:
            // \fs without a parameter resets to 24; otherwise the size is kept between 2 and 3276
            // half-points.
            ch.HalfPoints = hasParam ? std::clamp(param, 2, 3276) : 24;
            break;
        case TRtfWord::B:
            ch.Bold = on;
            break;
        case TRtfWord::I:
            ch.Italic = on;
            break;
        default:
            break;
        }
    }
    // One entry per distinct state, in the map's key order.
    for (const auto& [state, n] : lines) {
        const auto& [font, halfPoints, bold, italic] = state;
        TRtfLineCount::TLines l;
        // HalfPoints 0 is the state before any text and gets no family. Otherwise font -1 means
        // \deff, and an unknown number falls back to the \deff entry; with \f3 absent from the
        // table and \deff0 present, entry 0's name is used. When neither is known, Family keeps
        // its default.
        if (halfPoints > 0) {
            auto known = fonts.find(font >= 0 ? font : defaultFont);
            if (known == fonts.end())
                known = fonts.find(defaultFont);
            if (known != fonts.end())
                l.Family = known->second;
        }
        l.HalfPoints = halfPoints;
        l.Bold = bold;
        l.Italic = italic;
        l.Count = n;
        count.Lines.push_back(l);
    }
    return count;
}
