/*
 * Turns typed number lists such as "1,3-6" or "7-4" into a flat vector of 1-based numbers, checked
 * against an upper bound. ParseNumberList splits the text at commas, reads each item into a start
 * and end pair with ReadItem and checks both bounds with FirstFault. It then totals the expanded
 * size and only afterwards fills the table. The public wrappers take the bound from Model3D, which
 * is the node count or the category count. Every refusal shows one message through Refuse and
 * leaves the caller's vector unchanged.
 */
#include "model3d/NodeListParser.h"

#include "app/CalidrexDecla.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"
#include "app/ShellHooks.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace {

constexpr int TextRangesNeedCommas = 790;
constexpr int TextWrongCharacters = 791;
constexpr int TextNodeZero = 792;
constexpr int TextNodeTooLarge = 793;
constexpr int TextListTooLong = 2853;
// The most numbers a list may name whatever the grid (64 MB of table).
constexpr std::uint64_t MaxListedNumbers = std::uint64_t(1) << 24;

void Refuse(const QString& message)
{
    if (BeepOnMessages)
        MessageBeep(TBeepKind::Exclamation);
    LocalizedMessageDlg(message, mtError, mbOK);
}

// Digits as a number; saturates far above any node count; empty is 0.
std::uint64_t DigitsValue(QStringView digits)
{
    // The ceiling of 2^32 stays above any bound a uint32_t count can give. Very long digit runs
    // therefore stay "too large" instead of wrapping, and value * 10 cannot overflow 64 bits.
    constexpr std::uint64_t ceiling = std::numeric_limits<std::uint32_t>::max() + std::uint64_t(1);
    std::uint64_t value = 0;
    for (QChar c : digits)
        value = std::min(value * 10 + std::uint64_t(c.unicode() - '0'), ceiling);
    return value;
}

struct TItem {
    std::uint64_t Start = 0, End = 0;
};

// A plain number is a range of one; with "-" the readings before each "-" and
// at the end alternate between start and end.
TItem ReadItem(QStringView item)
{
    TItem r;
    if (!item.contains(QLatin1Char('-'))) {
        r.Start = r.End = DigitsValue(item);
        return r;
    }
    // Readings alternate: in "1-3-5", "1" goes to Start, "3" to End and "5" to Start again, giving
    // the range 5-3. An empty part such as the end of "3-" reads as 0, and FirstFault refuses it.
    int reading = 0;
    qsizetype from = 0;
    auto take = [&](qsizetype to) {
        const std::uint64_t v = DigitsValue(item.sliced(from, to - from));
        (reading++ % 2 == 0 ? r.Start : r.End) = v;
    };
    for (qsizetype i = 0; i < item.size(); ++i) {
        if (item[i] == QLatin1Char('-')) {
            take(i);
            from = i + 1;
        }
    }
    take(item.size());
    return r;
}

// The first number of the item, walked from start to end, that is 0 or above
// `max`: its message number, or none.
std::optional<int> FirstFault(const TItem& item, std::uint64_t max)
{
    const auto zero = [](std::uint64_t v) { return v == 0; };
    const auto large = [&](std::uint64_t v) { return v > max; };
    // Only the two bounds are checked, because every number between them lies inside a range whose
    // ends are valid. The order follows the walk: 7-0 reports too large before zero only if 7 >
    // max.
    if (item.Start <= item.End) {
        if (zero(item.Start))
            return TextNodeZero;
        if (large(item.End))
            return TextNodeTooLarge;
    } else {
        if (large(item.Start))
            return TextNodeTooLarge;
        if (zero(item.End))
            return TextNodeZero;
    }
    return std::nullopt;
}

} // namespace

bool ParseNumberList(const QString& text, std::uint64_t max, TNGelijk& numbers)
{
    // Only a single-item text with several dashes is refused here: "1-3-5" alone fails, while
    // "1-3-5,2" is read by ReadItem's alternation.
    if (!text.contains(QLatin1Char(',')) && text.count(QLatin1Char('-')) > 1) {
        Refuse(LoadUIText(TextRangesNeedCommas));
        return false;
    }
    const QString items = text + QLatin1Char(',');
    for (QChar c : items) {
        // The range test comes before the lookup so that IntegerListChars is indexed only by
        // 0..255.
        if (c.unicode() > 255 || !IntegerListChars[c.unicode()]) {
            Refuse(LoadUIText(TextWrongCharacters));
            return false;
        }
    }

    // Items end at each ",": the appended one closes the last.
    std::vector<TItem> read;
    std::uint64_t entries = 0;
    qsizetype from = 0;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i] != QLatin1Char(','))
            continue;
        // An empty text or an empty item, as in "1,,2", reads as 0 and is refused with
        // TextNodeZero, so a list that succeeds holds at least one number.
        const TItem item = ReadItem(QStringView(items).sliced(from, i - from));
        from = i + 1;
        if (const auto fault = FirstFault(item, max)) {
            QString message = LoadUIText(*fault);
            if (*fault == TextNodeTooLarge)
                message += QStringLiteral(" <= ") + QString::number(max);
            Refuse(message);
            return false;
        }
        read.push_back(item);
        // Each range adds its length: 7-4 adds 7 - 4 + 1 = 4, and a plain 5 adds 1.
        entries += std::max(item.Start, item.End) - std::min(item.Start, item.End) + 1;
    }

    // Repeats are allowed (a number named twice is listed twice). Only a list
    // beyond any sensible length is refused before its table is made.
    const std::uint64_t limit = std::max(max, MaxListedNumbers);
    if (entries > limit) {
        Refuse(LoadUIText(TextListTooLong).arg(entries).arg(limit));
        return false;
    }
    numbers.assign(size_t(entries), 0);
    size_t at = 0;
    for (const TItem& item : read) {
        if (item.Start <= item.End) {
            for (std::uint64_t n = item.Start; n <= item.End; ++n)
                numbers[at++] = std::uint32_t(n);
        } else {
            // Walking down ends at the break and not at a loop test. End is at least 1 here, so n
            // never wraps below 0. For 7-4 the loop writes 7, 6, 5, 4.
            for (std::uint64_t n = item.Start;; --n) {
                numbers[at++] = std::uint32_t(n);
                if (n == item.End)
                    break;
            }
        }
    }
    return true;
}

namespace {

std::uint64_t NodeCount()
{
    const TData3D& m = Model3D;
    // Negative dimensions count as 0, and the product is taken in 64 bits. An empty grid gives 0,
    // which makes every node number too large.
    return std::uint64_t(std::max(m.NX, 0)) * std::uint64_t(std::max(m.NY, 0)) * std::uint64_t(std::max(m.NZ, 0));
}

void ParseList(const QString& Text, std::uint64_t max, bool& Failed, int& LastIndex, TNGelijk& Numbers)
{
    TNGelijk numbers;
    Failed = !ParseNumberList(Text, max, numbers);
    if (Failed)
        return;
    Numbers = std::move(numbers);
    // The clamp keeps the last index within int. A list of three numbers gives LastIndex 2.
    LastIndex = int(std::min<size_t>(Numbers.size(), size_t(std::numeric_limits<int>::max()))) - 1;
}

} // namespace

void CopyPasteKnoopOntleden(const QString& TekstComb, bool& Fout, TNGelijk& NGelijk,
                            std::uint32_t& RapAantalCombKnopen)
{
    TNGelijk numbers;
    Fout = !ParseNumberList(TekstComb, NodeCount(), numbers);
    if (Fout)
        return;
    // Each successful list has at least one number, so the subtraction does not wrap. The zero
    // padding then lengthens NGelijk to at least NCategorien + 1 elements: "1-3" with 5 categories
    // gives 1, 2, 3, 0, 0, 0 and RapAantalCombKnopen 2.
    RapAantalCombKnopen = std::uint32_t(numbers.size() - 1);
    numbers.resize(std::max(numbers.size(), size_t(std::max(Model3D.NCategorien, 0)) + 1), 0);
    NGelijk = std::move(numbers);
}

void ParseNodeList(const QString& Text, bool& Failed, int& LastIndex, TNGelijk& Numbers)
{
    ParseList(Text, NodeCount(), Failed, LastIndex, Numbers);
}

void ParseCategoryList(const QString& Text, bool& Failed, int& LastIndex, TNGelijk& Numbers)
{
    ParseList(Text, std::uint64_t(std::max(Model3D.NCategorien, 0)), Failed, LastIndex, Numbers);
}
