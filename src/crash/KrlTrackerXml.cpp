/*
 * Pulls values out of XML text by a path of element names, and escapes and decodes text for it,
 * without parsing the document. ExtractXml splits the path into patterns and hands them to a
 * TWalk, whose WalkXml finds each level's elements by case-insensitive search and a nesting count,
 * recursing into each match down to the last level. There an element is taken as it is, matched
 * against a wanted name, or collected into a list; ElementText cuts out an element's trimmed
 * content. DecodedEntities and XmlEscape handle entities in the two directions, and the
 * CheckListValue pair map a value onto a list of choices.
 */
#include "crash/KrlTrackerXml.h"

#include <cstdint>
#include <cstdlib>

namespace krl {

namespace {

constexpr size_t None = AnsiString::npos;

AnsiString DecodedEntities(const AnsiString& raw);

// Case-insensitive search of sub in [from, end): its index, or None.
size_t FindNoCase(const AnsiString& text, const AnsiString& sub, size_t from, size_t end)
{
    // Clamping end keeps the loop inside text; a start beyond end simply finds nothing.
    end = std::min(end, text.size());
    if (sub.empty() || end < sub.size())
        return None;
    for (size_t i = from; i + sub.size() <= end; ++i) {
        size_t k = 0;
        while (k < sub.size() && ToUpperCharA(text[i + k]) == ToUpperCharA(sub[k]))
            ++k;
        if (k == sub.size())
            return i;
    }
    return None;
}

// The text between the end of the tag that holds position a - 1 and b, trimmed,
// without a CDATA wrapper.
AnsiString ElementText(const AnsiString& data, size_t a, size_t b)
{
    // With a = start + pattern size, the search starts on the pattern's last character, so a
    // pattern ending in ">" finds its own bracket and one without it finds the end of the tag's
    // attributes.
    const size_t gt = data.find('>', a == 0 ? 0 : a - 1);
    if (gt == None || gt + 1 > b)
        return {};
    AnsiString text = data.substr(gt + 1, b - gt - 1);
    size_t first = 0, last = text.size();
    // Bytes up to 32 (space and control characters) are trimmed at both ends; UTF-8 bytes above
    // 127 stay.
    while (first < last && std::uint8_t(text[first]) <= 32)
        ++first;
    while (last > first && std::uint8_t(text[last - 1]) <= 32)
        --last;
    text = text.substr(first, last - first);
    // Strips the 9 characters of "<![CDATA[" and the last 3: "<![CDATA[x]]>" becomes "x".
    if (text.rfind("<![CDATA[", 0) == 0 && text.size() >= 12)
        text = text.substr(9, text.size() - 12);
    return text;
}

// State of one search: the level patterns (each without its "<"), the 1-based level whose text is
// returned, the optional name check or name list, and the result. data is held by reference and
// must outlive the walk.
struct TWalk {
    const AnsiString& data;
    std::vector<AnsiString> patterns;
    int extractIndex;
    AnsiString nameElement;
    AnsiString name;
    bool resolveName;
    std::vector<WideString>* names;
    AnsiString result;

    int depth() const { return int(patterns.size()); }

    // The deepest element between start and close: its value, or false when it does not qualify.
    bool ElementValue(size_t start, size_t close, AnsiString& value) const
    {
        // Without a name element the element's whole text is its value.
        if (nameElement.empty()) {
            value = ElementText(data, start, close);
            return true;
        }
        // Otherwise the value is the content of the first name element inside it:
        // "<item><title>A</title></item>" with nameElement "title" gives "A".
        const size_t open = FindNoCase(data, "<" + nameElement, start, close);
        const size_t end = open == None ? None : FindNoCase(data, "</" + nameElement, open + 1, close);
        if (end == None)
            return false;
        value = ElementText(data, open + 1 + nameElement.size(), end);
        if (!resolveName)
            return true;
        // With resolveName the name element's text must be its own name, and the value then
        // becomes the first "string" element that follows it in the same element.
        if (!EqualsNoCaseA(value, nameElement))
            return false;
        TWalk inner{data, {"string>"}, 1, {}, {}, false, nullptr, {}};
        // end + 2 + the name's size lands on the ">" of the name element's closing tag.
        if (!inner.WalkXml(1, end + 2 + nameElement.size(), close))
            return false;
        value = inner.result;
        return true;
    }

    bool WalkXml(int d, size_t from, size_t to)
    {
        // A pattern counts only where "<" or "</" stands right before it, so its text elsewhere is
        // skipped; level counts nested elements of the same pattern so that only the outermost
        // one's closing tag ends a match, e.g. "<a><a></a></a>" ends at the second "</a>".
        const AnsiString& s = patterns[size_t(d - 1)];
        int level = 0;
        size_t start = from;
        bool found = false;
        size_t pos = from + 1; // the tag that opened this range is not one of its elements
        while (true) {
            const size_t p = FindNoCase(data, s, pos, to);
            if (p == None)
                return found;
            pos = p + 1;
            if (p >= 1 && data[p - 1] == '<') {
                if (++level == 1)
                    start = p;
                continue;
            }
            const bool closing = p >= 2 && data[p - 2] == '<' && data[p - 1] == '/';
            if (!closing)
                continue;
            if (level != 1) {
                if (level > 0)
                    --level;
                continue;
            }
            // close is the "<" of "</"; start is the first character of the opening tag's name.
            const size_t close = p - 2;
            // Not the last level yet: the next level is searched inside this element.
            if (d < depth()) {
                const bool inner = WalkXml(d + 1, start, p);
                found = found || inner;
                if (inner) {
                    // This level's text replaces whatever the deeper level stored.
                    if (d == extractIndex)
                        result = ElementText(data, start + s.size(), close);
                    // A name list is gathered from every qualifying element under the level just
                    // above the last; every other level stops at its first element that holds a
                    // match.
                    if (!(names && d >= depth() - 1))
                        return true;
                }
                --level;
                continue;
            }
            // With neither a name to match nor a list, the first element of the last level wins.
            if (name.empty() && !names) {
                result = ElementText(data, start + s.size(), close);
                return true;
            }
            AnsiString value;
            if (ElementValue(start, close, value)) {
                // Compared as the text the element holds, whichever entities the server wrote.
                if (!name.empty() && EqualsNoCaseA(name, DecodedEntities(value))) {
                    if (d == extractIndex)
                        result = ElementText(data, start + s.size(), close);
                    return true;
                }
                if (names) {
                    found = true;
                    names->push_back(XmlText(value));
                }
            }
            // Back to zero nesting, ready for the next sibling.
            --level;
        }
    }
};

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // Setting bit 0x20 turns "A"-"F" into "a"-"f": 'F' (0x46) becomes 'f' (0x66) and gives 15.
    c = char(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Writes one code point as UTF-8 in 1 to 4 bytes: 0xE9 becomes C3 A9, 0x20AC becomes E2 82 AC.
void AppendUtf8(AnsiString& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// One entity at text[i] ("&...;"): appended decoded and its length, or 0.
size_t DecodeEntity(const AnsiString& text, size_t i, AnsiString& out)
{
    static const std::pair<const char*, char> Named[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto& [entity, ch] : Named)
        if (text.compare(i, std::char_traits<char>::length(entity), entity) == 0) {
            out += ch;
            return std::char_traits<char>::length(entity);
        }
    if (text.compare(i, 2, "&#") != 0)
        return 0;
    // Numeric references take at most 8 digits; "&#65;" and "&#x41;" both append "A" and return 5
    // and 6.
    const bool hex = i + 2 < text.size() && (text[i + 2] == 'x' || text[i + 2] == 'X');
    std::uint32_t cp = 0;
    size_t k = i + (hex ? 3 : 2);
    const size_t digitsFrom = k;
    for (; k < text.size() && k - digitsFrom < 8; ++k) {
        const int v = hex ? HexValue(text[k]) : (text[k] >= '0' && text[k] <= '9' ? text[k] - '0' : -1);
        if (v < 0)
            break;
        cp = cp * (hex ? 16 : 10) + std::uint32_t(v);
    }
    // No digits, a missing ";", zero, a value beyond 0x10FFFF or a surrogate make it no entity.
    if (k == digitsFrom || k >= text.size() || text[k] != ';' || cp == 0 || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    AppendUtf8(out, cp);
    return k + 1 - i;
}

// Raw UTF-8 element text with its entities decoded once.
AnsiString DecodedEntities(const AnsiString& raw)
{
    AnsiString out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size();) {
        // Text that is no known entity, such as a bare "&", is copied unchanged; decoding runs
        // once, so "&amp;lt;" gives "&lt;".
        const size_t used = raw[i] == '&' ? DecodeEntity(raw, i, out) : 0;
        if (used == 0)
            out += raw[i++];
        else
            i += used;
    }
    return out;
}

} // namespace

// Returns the text of level extractIndex (0: the last) of the first element path that qualifies,
// or empty; with names set, the list holds the values of the qualifying last-level elements and
// the result may stay empty.
AnsiString ExtractXml(const AnsiString& data, const AnsiString& elements, int extractIndex,
                      const AnsiString& nameElement, const AnsiString& name, bool resolveName,
                      std::vector<WideString>* names)
{
    if (names)
        names->clear();
    TWalk walk{data, {}, extractIndex, nameElement, name, resolveName, names, {}};
    size_t start = 0;
    // The path is "<"-prefixed patterns joined by "|", e.g. "<rss|<item>"; an empty part (as an
    // empty path or a trailing "|" gives) or a part without "<" yields empty.
    while (start <= elements.size()) {
        size_t bar = elements.find('|', start);
        if (bar == None)
            bar = elements.size();
        AnsiString pattern = elements.substr(start, bar - start);
        if (pattern.empty() || pattern[0] != '<')
            return {};
        walk.patterns.push_back(pattern.substr(1));
        start = bar + 1;
    }
    if (walk.patterns.empty())
        return {};
    if (walk.extractIndex == 0)
        walk.extractIndex = walk.depth();
    return walk.WalkXml(1, 0, data.size()) ? walk.result : AnsiString();
}

// Entities are decoded first, then the UTF-8 bytes are turned into the wide string.
WideString XmlText(const AnsiString& raw) { return Utf8ToWideStr(DecodedEntities(raw)); }

namespace {

// The characters an XML 1.0 document can hold.
bool XmlChar(std::uint32_t cp)
{
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
           (cp >= 0x10000 && cp <= 0x10FFFF);
}

} // namespace

AnsiString XmlEscape(const WideString& text)
{
    AnsiString out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        std::uint32_t cp = text[i];
        // A high surrogate followed by a low one is combined: D83D DE00 gives 0x1F600, later
        // written as four UTF-8 bytes.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00u);
        // Control characters, lone surrogates and non-characters are left out:
        // no parser would take the document with them.
        if (!XmlChar(cp))
            continue;
        switch (cp) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        case '\r': out += "&#13;"; break; // kept: a parser turns a bare CR LF into LF
        default: AppendUtf8(out, cp);
        }
    }
    return out;
}

// A case-insensitive match is replaced by the entry at the same index of ids, or by the list's own
// spelling without ids, and gives true; an ids list too short for that index gives an empty value.
// Not found: value becomes the first target entry unless the list or target is empty, and the
// result is false.
bool CheckListValue(WideString& value, const std::vector<WideString>& list, const std::vector<WideString>* ids)
{
    const std::vector<WideString>& target = ids ? *ids : list;
    for (size_t i = 0; i < list.size(); ++i)
        if (EqualsNoCaseW(list[i], value)) {
            value = i < target.size() ? target[i] : WideString();
            return true;
        }
    // With an empty list the value stays.
    if (!list.empty() && !target.empty())
        value = target.front();
    return false;
}

// The pair must match at the same index of both lists, among only the first min(list sizes)
// entries, to give true; otherwise the first entry matching value2 alone still sets value1 from
// its index but gives false, and with no match at all value1 stays.
bool CheckDoubleListValue(WideString& value1, const std::vector<WideString>& list1, const WideString& value2,
                          const std::vector<WideString>& list2, const std::vector<WideString>* ids)
{
    const std::vector<WideString>& target = ids ? *ids : list1;
    const size_t n = std::min(list1.size(), list2.size());
    for (size_t i = 0; i < n; ++i)
        if (EqualsNoCaseW(list1[i], value1) && EqualsNoCaseW(list2[i], value2)) {
            value1 = i < target.size() ? target[i] : WideString();
            return true;
        }
    for (size_t i = 0; i < n; ++i)
        if (EqualsNoCaseW(list2[i], value2)) {
            value1 = i < target.size() ? target[i] : WideString();
            return false;
        }
    return false;
}

} // namespace krl
