// Trimming, case, searching, replacing and delimited lists.

#include "crash/KrlStrings.h"

#include <algorithm>
#include <array>
#include <climits>

namespace krl {
namespace {

// Code-page-1252 lower-case mapping used for every comparison that ignores case.
const std::array<unsigned char, 256>& FoldTable()
{
    // ASCII A–Z and the block 0xC0–0xDE, except 0xD7, move up by 0x20. Four more codes get single
    // pairs, and every other byte maps to itself. The table is built once, on first use.
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t{};
        for (int c = 0; c < 256; ++c)
            t[size_t(c)] = static_cast<unsigned char>(c);
        for (int c = 'A'; c <= 'Z'; ++c)
            t[size_t(c)] = static_cast<unsigned char>(c + 0x20);
        for (int c = 0xC0; c <= 0xDE; ++c)
            if (c != 0xD7)
                t[size_t(c)] = static_cast<unsigned char>(c + 0x20);
        t[0x8A] = 0x9A;
        t[0x8C] = 0x9C;
        t[0x8E] = 0x9E;
        t[0x9F] = 0xFF;
        return t;
    }();
    return table;
}

inline unsigned Code(char c) { return static_cast<unsigned char>(c); }
inline unsigned Code(char16_t c) { return c; }

template <typename C> inline unsigned Folded(C c)
{
    const unsigned u = Code(c);
    // Codes of 256 and above pass through unchanged, so case is ignored only within the first 256
    // code points.
    return u < 256 ? FoldTable()[u] : u;
}

// Every control code counts as blank, not only the space.
template <typename C> inline bool IsBlank(C c) { return Code(c) <= 32; }

template <typename C> inline bool InSet(const TCharSet& set, C c)
{
    const unsigned u = Code(c);
    // Characters above 255 are never in a set.
    return u < 256 && set.test(u);
}

template <typename C> int ZeroLen(const C* p)
{
    int n = 0;
    while (p[n] != 0)
        ++n;
    return n;
}

// Indices are 0-based, and the bounds arrive as to, then from. A zero length means the buffer ends
// at its first zero character. The search runs forward when to >= from and backward otherwise,
// clipped to 0 and to the last start that still fits; -1 means not found. For "bc" in "abcabc",
// from 0 to 5 finds 1, while from 5 to 0 starts at 4 and finds 4.
template <typename C>
int FindInBuffer(const C* sub, const C* text, int subLen, int to, int from, bool ignoreCase,
                 int textLen)
{
    if (!sub || !text)
        return -1;
    if (subLen == 0)
        subLen = ZeroLen(sub);
    if (textLen == 0)
        textLen = ZeroLen(text);
    if (subLen <= 0 || textLen <= 0 || textLen < subLen)
        return -1;
    const int last = textLen - subLen;
    auto matchesAt = [&](int k) {
        for (int j = 0; j < subLen; ++j) {
            const bool same = ignoreCase ? Folded(text[k + j]) == Folded(sub[j])
                                         : text[k + j] == sub[j];
            if (!same)
                return false;
        }
        return true;
    };
    if (to >= from) {
        if (last < from)
            return -1;
        for (int k = std::max(from, 0); k <= std::min(to, last); ++k)
            if (matchesAt(k))
                return k;
    } else {
        if (last < to)
            return -1;
        for (int k = std::min(from, last); k >= std::max(to, 0); --k)
            if (matchesAt(k))
                return k;
    }
    return -1;
}

// Positions are 1-based and 0 means not found, so the -1 of FindInBuffer turns into 0 through the
// added 1. Finding "b" in "abc" from 1 to 3 searches indices 0..2, hits 1 and returns 2. A zero
// bound or an empty string returns 0 at once.
template <typename S> int FindStr(const S& sub, const S& text, int from, int to, bool noCase)
{
    if (from == 0 || to == 0 || sub.empty() || text.empty())
        return 0;
    // 0-based; every position before the text finds the same as the lowest int.
    const auto index = [](int position) { return position > INT_MIN ? position - 1 : position; };
    return FindInBuffer(sub.data(), text.data(), int(sub.size()), index(to), index(from), noCase,
                        int(text.size())) + 1;
}

// Strips blanks (codes up to 32) from both ends; an all-blank text becomes empty.
template <typename S> void TrimInPlace(S& text)
{
    size_t b = 0;
    size_t e = text.size();
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    text = text.substr(b, e - b);
}

// One pass over the text: the result so far (out) and the rest not yet read
// (from r) make up the text as it would be after each single replacement.
// Searching at s means matching there in that joined text; after a
// replacement with rescan, s stays at the start of the inserted text (or one
// past it when growing), which only ever lies in the inserted text itself, so
// a match from there always reaches into the unread rest. A text that does not
// grow is compacted in place.
template <typename S>
bool ReplaceAll(S& text, const S& oldText, const S& newText, bool noCase, bool rescan)
{
    using C = typename S::value_type;
    if (oldText.empty() || text.empty())
        return false;
    // A rescan over a replacement that holds the old text again would never end.
    if (rescan && FindInBuffer(oldText.data(), newText.data(), int(oldText.size()),
                               int(newText.size()), 0, noCase, int(newText.size())) >= 0)
        rescan = false;
    const std::size_t oldLen = oldText.size(), newLen = newText.size(), n = text.size();
    const bool grows = newLen > oldLen;
    S grown; // the result when it grows; else it is written over the text itself
    // When the text does not grow, the write position w never passes the read position r. Each
    // kept character moves both by one, and each replacement changes w - r by newLen - oldLen <=
    // 0. So writing into the text's own buffer never overwrites unread input.
    C* const inPlace = grows ? nullptr : text.data();
    const auto out = [&](std::size_t i) -> C& { return grows ? grown[i] : inPlace[i]; };
    std::size_t w = 0; // length of the result so far
    std::size_t r = 0; // first character of the text not yet read
    std::size_t s = 0; // where the next match is tried, in the joined text
    const auto same = [&](C a, C b) { return noCase ? Folded(a) == Folded(b) : a == b; };
    const auto matchesAt = [&] {
        for (std::size_t j = 0; j < oldLen; ++j) {
            const std::size_t i = s + j;
            const C c = i < w ? out(i) : text[r + i - w];
            if (!same(c, oldText[j]))
                return false;
        }
        return true;
    };
    bool any = false;
    // The joined text is w + (n - r) long, and a match must fit entirely inside it.
    while (s + oldLen <= w + (n - r)) {
        if (!matchesAt()) {
            // Only a failure at the very end of the result consumes a character of the text. A
            // failure at s < w, which is possible after a rescan, just moves s on.
            if (s == w) { // keep the next character of the text
                if (grows)
                    grown.push_back(text[r]);
                else
                    inPlace[w] = text[r];
                ++w;
                ++r;
            }
            ++s;
            continue;
        }
        // The match takes what lies from s in the result and the rest from the text.
        r += oldLen - (w - s);
        w = s;
        if (grows) {
            grown.resize(w);
            grown += newText;
        } else {
            std::copy(newText.begin(), newText.end(), inPlace + w);
        }
        w += newLen;
        any = true;
        // Example: "abb" with old "ab", new "a" and rescan. The first match leaves "a" with "b"
        // unread and s stays at 0. The joined "ab" then matches again, and the result is "a".
        // Without rescan, s moves to 1 and the result is "ab".
        if (grows)
            s = rescan ? s + 1 : w;
        else
            s = rescan ? s : w;
    }
    if (!any)
        return false;
    if (grows) {
        grown.append(text, r, S::npos);
        text = std::move(grown);
    } else {
        // Moves the unread tail down to sit right behind the result; skipped when no replacement
        // shrank the text.
        if (w != r)
            std::copy(text.begin() + std::ptrdiff_t(r), text.end(), inPlace + w);
        text.resize(w + (n - r));
    }
    return true;
}

// Positions are 1-based. An index outside the text, or a count of 0 or less, returns an unchanged
// copy; a count running past the end stops at the end.
template <typename S> S Deleted(const S& text, int index, int count)
{
    S r = text;
    if (index < 1 || index > int(text.size()) || count <= 0)
        return r;
    r.erase(size_t(index - 1), size_t(count));
    return r;
}

// An index below 1 is moved to 1 without shortening the count. An index past the end, or a count
// of 0 or less, empties the text.
template <typename S> void KeepRange(S& text, int index, int count)
{
    if (index < 1)
        index = 1;
    if (count <= 0 || index > int(text.size())) {
        text.clear();
        return;
    }
    text = text.substr(size_t(index - 1), size_t(count));
}

// Both bounds are clamped into 1..size, both are included, and the scan runs backward when to <
// from. Returns the 1-based position of the first character whose membership equals wanted, or 0
// if there is none or the text is empty.
template <typename S> int FindCharInSet(const TCharSet& set, const S& text, int from, int to,
                                        bool wanted)
{
    const int n = int(text.size());
    if (n == 0)
        return 0;
    from = std::clamp(from, 1, n);
    to = std::clamp(to, 1, n);
    const int step = to >= from ? 1 : -1;
    for (int i = from;; i += step) {
        if (InSet(set, text[size_t(i - 1)]) == wanted)
            return i;
        if (i == to)
            break;
    }
    return 0;
}

// Counts delimiters plus one, so empty parts count too: "a,,b" has 3 parts and "a," has 2. Only an
// empty text has 0.
template <typename S> int CountParts(const S& text, char delimiter)
{
    if (text.empty())
        return 0;
    return 1 + int(std::count(text.begin(), text.end(), typename S::value_type(delimiter)));
}

// Positions are 1-based. For "a,b,c", index 2 gives "b", index 3 gives "c", and index 4 gives an
// empty string, as does any index below 1.
template <typename S> S NthPart(const S& text, int index, char delimiter)
{
    if (text.empty() || index < 1)
        return S();
    size_t start = 0;
    for (int i = 1; i < index; ++i) {
        const size_t d = text.find(typename S::value_type(delimiter), start);
        if (d == S::npos)
            return S();
        start = d + 1;
    }
    const size_t end = text.find(typename S::value_type(delimiter), start);
    return text.substr(start, end == S::npos ? S::npos : end - start);
}

// A hit counts only when it is bounded by the ends of the list or by delimiters; otherwise the
// search resumes one past it. In "ab,b", item "b" is first found at 1 after "a" and rejected. It
// is found again at 3, after "," and at the end, so it counts as an item.
bool IsListItem(const WideString& list, const WideString& item, char delimiter, bool noCase)
{
    if (item.empty())
        return false;
    const int n = int(list.size());
    const int m = int(item.size());
    int from = 0;
    while (true) {
        const int k = FindInBuffer(item.data(), list.data(), m, n, from, noCase, n);
        if (k < 0)
            return false;
        const bool before = k == 0 || list[size_t(k - 1)] == char16_t(delimiter);
        const bool after = k + m == n || list[size_t(k + m)] == char16_t(delimiter);
        if (before && after)
            return true;
        from = k + 1;
    }
}

} // namespace

// Each char is taken as its unsigned byte, so chars above 127 land at 128..255 and match the same
// codes in wide text.
TCharSet MakeCharSet(std::string_view chars)
{
    TCharSet set;
    for (char c : chars)
        set.set(Code(c));
    return set;
}

void TrimInPlaceA(AnsiString& text) { TrimInPlace(text); }
void TrimInPlaceW(WideString& text) { TrimInPlace(text); }
AnsiString TrimmedA(const AnsiString& text)
{
    AnsiString r = text;
    TrimInPlace(r);
    return r;
}
WideString TrimmedW(const WideString& text)
{
    WideString r = text;
    TrimInPlace(r);
    return r;
}

bool RemoveCharW(WideString& text, char16_t ch)
{
    const size_t before = text.size();
    std::erase(text, ch);
    return text.size() != before;
}

bool RemoveCharsW(WideString& text, const TCharSet& set)
{
    const size_t before = text.size();
    std::erase_if(text, [&](char16_t c) { return InSet(set, c); });
    return text.size() != before;
}

bool RemoveSubStrW(WideString& text, const WideString& sub)
{
    // An empty replacement never grows the text, so this runs in place; an empty sub returns
    // false.
    return ReplaceAll(text, sub, WideString(), false, false);
}

bool ReplaceAllA(AnsiString& t, const AnsiString& o, const AnsiString& n, bool rescan)
{
    return ReplaceAll(t, o, n, false, rescan);
}
bool ReplaceAllW(WideString& t, const WideString& o, const WideString& n, bool rescan)
{
    return ReplaceAll(t, o, n, false, rescan);
}
bool ReplaceAllNoCaseA(AnsiString& t, const AnsiString& o, const AnsiString& n, bool rescan)
{
    return ReplaceAll(t, o, n, true, rescan);
}
bool ReplaceAllNoCaseW(WideString& t, const WideString& o, const WideString& n, bool rescan)
{
    return ReplaceAll(t, o, n, true, rescan);
}

AnsiString DeletedA(const AnsiString& text, int index, int count) { return Deleted(text, index, count); }
WideString DeletedW(const WideString& text, int index, int count) { return Deleted(text, index, count); }
void KeepRangeA(AnsiString& text, int index, int count) { KeepRange(text, index, count); }
void KeepRangeW(WideString& text, int index, int count) { KeepRange(text, index, count); }

// A count of 0 or less gives an empty string; a count of the length or more gives the whole text.
WideString RightChars(const WideString& text, int count)
{
    if (count <= 0)
        return WideString();
    if (size_t(count) >= text.size())
        return text;
    return text.substr(text.size() - size_t(count));
}

// Upper-cases only a–z and the three listed codes. Other bytes, including other codes the fold
// table lowers, stay as they are.
char ToUpperCharA(char ch)
{
    const unsigned u = Code(ch);
    if ((u >= 'a' && u <= 'z') || u == 0xE4 || u == 0xF6 || u == 0xFC)
        return static_cast<char>(u - 32);
    return ch;
}

AnsiString ToUpperA(const AnsiString& text)
{
    AnsiString r = text;
    for (char& c : r)
        c = ToUpperCharA(c);
    return r;
}

WideString ToUpperW(const WideString& text)
{
    WideString r = text;
    for (char16_t& c : r)
        if (c < 256)
            c = static_cast<unsigned char>(ToUpperCharA(static_cast<char>(c)));
    return r;
}

// Uses the full fold table, so it lowers more characters than ToLowerW does.
char16_t ToLowerCharW(char16_t ch) { return static_cast<char16_t>(Folded(ch)); }

WideString ToLowerW(const WideString& text)
{
    WideString r = text;
    // Only A–Z and the three codes that ToUpperCharA raises are lowered.
    for (char16_t& c : r)
        if ((c >= u'A' && c <= u'Z') || c == 0xC4 || c == 0xD6 || c == 0xDC)
            c = static_cast<char16_t>(c + 32);
    return r;
}

bool EqualsNoCaseA(const AnsiString& a, const AnsiString& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Folded(a[i]) != Folded(b[i]))
            return false;
    return true;
}

bool EqualsNoCaseW(const WideString& a, const WideString& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Folded(a[i]) != Folded(b[i]))
            return false;
    return true;
}

// Returns the difference of the first unequal folded codes, or else of the lengths, so a prefix
// sorts before the longer text.
int CompareNoCaseW(const WideString& a, const WideString& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int fa = int(Folded(a[i]));
        const int fb = int(Folded(b[i]));
        if (fa != fb)
            return fa - fb;
    }
    return int(a.size()) - int(b.size());
}

AnsiString BoolToPlusMinus(bool value) { return value ? "+" : "-"; }

int FindStrA(const AnsiString& s, const AnsiString& t, int from, int to) { return FindStr(s, t, from, to, false); }
int FindStrW(const WideString& s, const WideString& t, int from, int to) { return FindStr(s, t, from, to, false); }
int FindTextA(const AnsiString& s, const AnsiString& t, int from, int to) { return FindStr(s, t, from, to, true); }
int FindTextW(const WideString& s, const WideString& t, int from, int to) { return FindStr(s, t, from, to, true); }

int FindInBufferA(const char* sub, const char* text, int subLen, int toIndex, int fromIndex,
                  bool ignoreCase, int textLen)
{
    return FindInBuffer(sub, text, subLen, toIndex, fromIndex, ignoreCase, textLen);
}

int FindInBufferW(const char16_t* sub, const char16_t* text, int subLen, int toIndex,
                  int fromIndex, bool ignoreCase, int textLen)
{
    return FindInBuffer(sub, text, subLen, toIndex, fromIndex, ignoreCase, textLen);
}

bool StartsWithA(const AnsiString& prefix, const AnsiString& text)
{
    // With from and to both 1, only a match at the first position is tried; an empty prefix always
    // counts as a start.
    return prefix.empty() || FindStr(prefix, text, 1, 1, false) == 1;
}
bool StartsWithW(const WideString& prefix, const WideString& text)
{
    return prefix.empty() || FindStr(prefix, text, 1, 1, false) == 1;
}
bool StartsWithNoCaseW(const WideString& prefix, const WideString& text)
{
    return prefix.empty() || FindStr(prefix, text, 1, 1, true) == 1;
}

int FindCharInSetA(const TCharSet& s, const AnsiString& t, int from, int to) { return FindCharInSet(s, t, from, to, true); }
int FindCharInSetW(const TCharSet& s, const WideString& t, int from, int to) { return FindCharInSet(s, t, from, to, true); }
int FindCharNotInSetW(const TCharSet& s, const WideString& t, int from, int to) { return FindCharInSet(s, t, from, to, false); }

int StrLenA(const char* text) { return text ? ZeroLen(text) : 0; }
int StrLenW(const char16_t* text) { return text ? ZeroLen(text) : 0; }

int CountPartsA(const AnsiString& text, char delimiter) { return CountParts(text, delimiter); }
int CountPartsW(const WideString& text, char delimiter) { return CountParts(text, delimiter); }
AnsiString NthPartA(const AnsiString& text, int index, char d) { return NthPart(text, index, d); }
WideString NthPartW(const WideString& text, int index, char d) { return NthPart(text, index, d); }

bool IsListItemW(const WideString& list, const WideString& item, char delimiter)
{
    return IsListItem(list, item, delimiter, false);
}
bool IsListItemNoCaseW(const WideString& list, const WideString& item, char delimiter)
{
    return IsListItem(list, item, delimiter, true);
}

// Delimiters and blanks are stripped from both ends. Inside, each run of them that holds a
// delimiter becomes one delimiter, while a run of blanks alone stays as it is. With ',' the text "
// a , ,b  c," becomes "a,b  c".
void TidyDelimitedList(WideString& text, char delimiter)
{
    // The delimiter is read as an unsigned byte, so codes above 127 are not sign-extended.
    const char16_t d = static_cast<unsigned char>(delimiter);
    auto isFiller = [d](char16_t c) { return c == d || IsBlank(c); };
    size_t b = 0;
    size_t e = text.size();
    while (b < e && isFiller(text[b]))
        ++b;
    while (e > b && isFiller(text[e - 1]))
        --e;
    WideString out;
    out.reserve(e - b);
    size_t i = b;
    while (i < e) {
        if (!isFiller(text[i])) {
            out += text[i++];
            continue;
        }
        size_t j = i;
        bool hasDelimiter = false;
        while (j < e && isFiller(text[j]))
            hasDelimiter |= text[j++] == d;
        if (hasDelimiter)
            out += d;
        else
            out.append(text, i, j - i);
        i = j;
    }
    text = std::move(out);
}

} // namespace krl
