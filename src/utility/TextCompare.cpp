/*
 * Compares, searches, trims, changes case and splits text held in plain char pointers and string
 * views. Three 256-entry case tables are built at compile time: AsciiUpperTable upper-cases ASCII
 * only, and two fold tables also reduce chosen bytes above 0x7F to plain letters. UTF8ICompare
 * decodes code points with NextCodePoint and folds those below 256 through the upper fold table.
 * The C-string comparisons sort a null text before any other. The cursor tokenizers set their
 * cursor to null once the text is used up, which tells callers to stop.
 */
#include "utility/TextCompare.h"

#include "utility/Utf8.h"

#include <algorithm>
#include <cstring>


namespace qul {

namespace {

constexpr TCaseTable MakeAsciiUpper()
{
    TCaseTable t{};
    for (int i = 0; i < 256; ++i)
        t[i] = uint8_t(i >= 'a' && i <= 'z' ? i - 32 : i);
    return t;
}

constexpr TCaseTable MakeWinAnsiUpperFold()
{
    // Starts from ASCII upper-casing, then maps chosen high bytes; for example, 0x9A folds to 'S',
    // 0x9C to 0x8C, 0xE6 to 0xC6 and 0xFE to 0xDE.
    TCaseTable t = MakeAsciiUpper();
    // Sets every index from `from` to `to`, inclusive, to one value.
    auto set = [&t](int from, int to, int value) {
        for (int i = from; i <= to; ++i)
            t[i] = uint8_t(value);
    };
    set(0x8A, 0x8A, 'S');
    set(0x9A, 0x9A, 'S');
    set(0x8E, 0x8E, 'Z');
    set(0x9E, 0x9E, 'Z');
    set(0x9C, 0x9C, 0x8C);
    set(0x9F, 0x9F, 'Y');
    // Both blocks share one layout, one at 0xC0 and one at 0xE0; for example, 0xE9 falls in base +
    // 0x08..0x0B and folds to 'E'. Offsets 0x06 and 0x17 are not set by this loop.
    for (int base : {0xC0, 0xE0}) {
        set(base + 0x00, base + 0x05, 'A');
        set(base + 0x07, base + 0x07, 'C');
        set(base + 0x08, base + 0x0B, 'E');
        set(base + 0x0C, base + 0x0F, 'I');
        set(base + 0x10, base + 0x10, 'D');
        set(base + 0x11, base + 0x11, 'N');
        set(base + 0x12, base + 0x16, 'O');
        set(base + 0x18, base + 0x18, 'O');
        set(base + 0x19, base + 0x1C, 'U');
        set(base + 0x1D, base + 0x1D, 'Y');
    }
    set(0xFF, 0xFF, 'Y');
    set(0xE6, 0xE6, 0xC6);
    set(0xFE, 0xFE, 0xDE);
    return t;
}

constexpr TCaseTable MakeWinAnsiLowerFold()
{
    TCaseTable t = MakeWinAnsiUpperFold();
    // Lowers only results in A–Z, so folds to high bytes such as 0x8C or 0xC6 stay as they are.
    for (auto& v : t)
        if (v >= 'A' && v <= 'Z')
            v = uint8_t(v + 32);
    return t;
}

inline uint8_t Byte(char c) { return static_cast<uint8_t>(c); }
// Treats zero and every control byte as blank, like space.
inline bool IsBlankOrZero(char c) { return Byte(c) <= 32; }

// The next code point of a zero-terminated UTF-8 text; an invalid lead byte gives 0.
uint32_t NextCodePoint(const char*& p)
{
    uint32_t c = Byte(*p++);
    if (c < 0x80)
        return c;
    // UTF8ExtraBytes gives the continuation count for each lead byte; a result of 0 for a byte
    // above 0x7F means it cannot start a sequence.
    const int extra = UTF8ExtraBytes[c];
    if (extra == 0)
        return 0;
    // Keeps the lead byte's value bits: 0x3F >> 1 = 0x1F for two-byte, 0x0F for three-byte and
    // 0x07 for four-byte sequences.
    c &= 0x3Fu >> extra;
    for (int k = 0; k < extra; ++k) {
        // A missing continuation byte is left unread, so a zero terminator is never skipped.
        if ((Byte(*p) & 0xC0) != 0x80)
            return c; // cut short: stop at what follows
        c = (c << 6) | (Byte(*p++) & 0x3F);
    }
    return c;
}

} // namespace

const TCaseTable AsciiUpperTable = MakeAsciiUpper();
const TCaseTable WinAnsiUpperFoldTable = MakeWinAnsiUpperFold();
const TCaseTable WinAnsiLowerFoldTable = MakeWinAnsiLowerFold();

size_t StrLenA(const char* text)
{
    if (!text)
        return 0;
    return std::strlen(text);
}

size_t WideStrLength(const char16_t* text)
{
    if (!text)
        return 0;
    const char16_t* p = text;
    while (*p)
        ++p;
    return size_t(p - text);
}

bool SameIdentifierLen(const char* a, const char* b, size_t length)
{
    // Bit 0x20 is cleared on both sides, so 'a' (0x61) matches 'A' (0x41); any two bytes that
    // differ only in that bit match the same way.
    for (size_t i = 0; i < length; ++i)
        if ((Byte(a[i]) & ~0x20u) != (Byte(b[i]) & ~0x20u))
            return false;
    return true;
}

bool SameIdentifier(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && SameIdentifierLen(a.data(), b.data(), a.size());
}

int StrCompA(const char* a, const char* b)
{
    // A null text sorts before any non-null one, and two nulls are equal; for example, (null, "x")
    // gives 0 - 1 = -1.
    if (!a || !b)
        return (a ? 1 : 0) - (b ? 1 : 0);
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    // Bytes compare as unsigned, so bytes above 0x7F sort after ASCII.
    return int(Byte(*a)) - int(Byte(*b));
}

int StrICompA(const char* a, const char* b)
{
    if (!a || !b)
        return (a ? 1 : 0) - (b ? 1 : 0);
    auto lower = [](char c) { return int(c >= 'A' && c <= 'Z' ? Byte(c) + 32 : Byte(c)); };
    while (*a && lower(*a) == lower(*b)) {
        ++a;
        ++b;
    }
    return lower(*a) - lower(*b);
}

int WideStrICompare(const char16_t* a, const char16_t* b)
{
    if (!a || !b)
        return (a ? 1 : 0) - (b ? 1 : 0);
    // Only units below 256 are folded, and of those only ASCII letters change.
    auto fold = [](char16_t c) { return c < 256 ? int(AsciiUpperTable[c]) : int(c); };
    while (*a && fold(*a) == fold(*b)) {
        ++a;
        ++b;
    }
    return fold(*a) - fold(*b);
}

int UTF8ICompare(const char* a, const char* b)
{
    if (!a || !b)
        return (a ? 1 : 0) - (b ? 1 : 0);
    for (;;) {
        const bool endA = *a == 0;
        const bool endB = *b == 0;
        // A text that has ended supplies code point 0, so the shorter text sorts first when no
        // earlier difference exists.
        uint32_t ca = endA ? 0 : NextCodePoint(a);
        uint32_t cb = endB ? 0 : NextCodePoint(b);
        if (ca < 256)
            ca = WinAnsiUpperFoldTable[ca];
        if (cb < 256)
            cb = WinAnsiUpperFoldTable[cb];
        if (ca != cb)
            return int(ca) - int(cb);
        // Equal code points after one text ended mean the other also gave 0.
        if (endA || endB)
            return 0;
    }
}

bool StartsWithUpperCase(const char* text, const char* upperPattern)
{
    if (!upperPattern)
        return true;
    if (!text)
        return false;
    // The pattern must already be upper case. A text shorter than the pattern stops at its zero
    // byte, which never equals a pattern byte.
    for (; *upperPattern; ++text, ++upperPattern)
        if (AsciiUpperTable[Byte(*text)] != Byte(*upperPattern))
            return false;
    return true;
}

int IndexOfUpperCasePrefix(const char* text, std::span<const char* const> upperPatterns)
{
    if (!text)
        return -1;
    // The first matching pattern wins, so a longer pattern sharing a prefix with a shorter one
    // must come before it.
    for (size_t i = 0; i < upperPatterns.size(); ++i)
        if (StartsWithUpperCase(text, upperPatterns[i]))
            return int(i);
    return -1;
}

size_t PosExUTF8(std::string_view sub, std::string_view text, size_t start)
{
    // Start and result are 1-based byte positions, and 0 means not found. For example, "b" in
    // "abcb" from 3 searches from index 2 and returns 4.
    if (sub.empty() || text.empty() || start < 1)
        return 0;
    const size_t at = text.find(sub, start - 1);
    return at == std::string_view::npos ? 0 : at + 1;
}

size_t PosExUnicode(std::u16string_view sub, std::u16string_view text, size_t start)
{
    if (sub.empty() || text.empty() || start < 1)
        return 0;
    const size_t at = text.find(sub, start - 1);
    return at == std::u16string_view::npos ? 0 : at + 1;
}

std::string TrimUTF8(std::string_view text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsBlankOrZero(text[first]))
        ++first;
    while (last > first && IsBlankOrZero(text[last - 1]))
        --last;
    return std::string(text.substr(first, last - first));
}

std::string UpperCaseCopy(std::string_view text)
{
    std::string out(text);
    UpperCaseInPlace(out);
    return out;
}

size_t UpperCaseInPlace(std::string& text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return text.size();
}

size_t LowerCaseInPlace(std::string& text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    return text.size();
}

char* UpperCaseCopyFast(char* dest, const char* source, size_t count)
{
    // Copies at most 248 bytes and writes no terminator; the returned pointer marks the end of
    // what was written.
    count = std::min<size_t>(count, 248);
    for (size_t i = 0; i < count; ++i)
        dest[i] = char(AsciiUpperTable[Byte(source[i])]);
    return dest + count;
}

char* UpperCaseWideToBuffer(char* dest, const char16_t* source, size_t count)
{
    count = std::min<size_t>(count, 250);
    // Units above 254 become '?'; the rest go through the ASCII table, so only a–z change.
    for (size_t i = 0; i < count; ++i)
        *dest++ = source[i] > 254 ? '?' : char(AsciiUpperTable[source[i]]);
    return dest;
}

void SplitText(std::string_view text, std::string_view separator, std::string& left,
               std::string& right, bool upper)
{
    // An empty separator counts as not found, so all of the text goes to left.
    const size_t at = separator.empty() ? std::string_view::npos : text.find(separator);
    if (at == std::string_view::npos) {
        left = text;
        right.clear();
    } else {
        left = text.substr(0, at);
        right = text.substr(at + separator.size());
    }
    if (upper) {
        UpperCaseInPlace(left);
        UpperCaseInPlace(right);
    }
}

std::string GetNextItem(const char*& cursor, char separator)
{
    if (!cursor)
        return {};
    const char* p = cursor;
    while (*p && *p != separator)
        ++p;
    std::string item(cursor, size_t(p - cursor));
    // After the last item the cursor becomes null; for example, "a,b" gives "a", then "b", then
    // stops.
    cursor = *p ? p + 1 : nullptr;
    return item;
}

std::string GetNextLine(const char*& cursor)
{
    if (!cursor)
        return {};
    const char* p = cursor;
    while (*p && *p != '\n')
        ++p;
    const char* end = p;
    // A CR is dropped only when it directly precedes the LF.
    if (end > cursor && end[-1] == '\r' && *p == '\n')
        --end;
    std::string line(cursor, size_t(end - cursor));
    // A newline as the last byte also ends the walk, so a trailing newline yields no extra empty
    // line.
    cursor = *p && p[1] ? p + 1 : nullptr;
    return line;
}

std::string GetNextItemShort(const char*& cursor, char separator)
{
    if (!cursor)
        return {};
    // Skips only bytes 1 to 32; with a signed char, bytes above 0x7F are negative and stay.
    while (*cursor >= 1 && Byte(*cursor) <= 32)
        ++cursor;
    const char* p = cursor;
    while (*p && *p != separator)
        ++p;
    const char* end = p;
    while (end > cursor && Byte(end[-1]) <= 32)
        --end;
    // Items are cut to 255 bytes, but the cursor still moves past the whole item.
    std::string item(cursor, std::min<size_t>(size_t(end - cursor), 255));
    cursor = *p ? p + 1 : nullptr;
    return item;
}

std::string JoinTexts(std::span<const std::string> texts, std::string_view separator)
{
    size_t total = 0;
    // Reserves one separator per text, one more than the join uses.
    for (const std::string& t : texts)
        total += t.size() + separator.size();
    std::string out;
    out.reserve(total);
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            out += separator;
        out += texts[i];
    }
    return out;
}

} // namespace qul
