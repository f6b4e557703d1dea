// Skipping and copying whole JSON items without writing into the text: names
// read into a copy, several items skipped at once, an item as raw text, bounded
// scans of nested arrays and objects.
#include "utility/Json.h"
#include "utility/JsonInternal.h"

#include <string>

namespace qul {

using namespace json_detail;

// Double-quoted names keep their escapes and must close before the text ends. Single-quoted names
// stop at any control character. Only bare identifiers may be followed by '='. On any failure p is
// left where it was.
std::string ReadJSONPropName(const char*& p)
{
    if (!p)
        return {};
    const char* q = SkipBlanks(p);
    std::string name;
    bool identifier = false;
    if (*q == '"') {
        const char* end = StringEnd(q + 1);
        if (!end)
            return {};
        name.assign(q + 1, size_t(end - q - 1));
        q = end + 1;
    } else if (*q == '\'') {
        const char* end = q + 1;
        // The terminating zero is a control character, so an unclosed single quote ends here with
        // an empty result.
        for (; *end != '\''; ++end)
            if (uint8_t(*end) < 32)
                return {};
        name.assign(q + 1, size_t(end - q - 1));
        q = end + 1;
    } else if (JSONCharClasses[uint8_t(*q)] & jcJsonIdentifierFirstChar) {
        const char* start = q++;
        while (JSONCharClasses[uint8_t(*q)] & jcJsonIdentifier)
            ++q;
        name.assign(start, size_t(q - start));
        identifier = true;
    } else {
        return {};
    }
    q = SkipBlanks(q);
    if (*q != ':' && !(identifier && *q == '='))
        return {};
    p = q + 1;
    // Truncation comes after p has moved, so an overlong name still counts as read.
    if (name.size() > 255)
        name.resize(255);
    return name;
}

// Each pass leaves p just after the character that ended the item. A zero there means the text
// ended first, even for the last item, so each counted item needs a following end character.
const char* SkipJSONItems(const char* p, int count, char* endOfObject)
{
    for (int i = 0; i < count; ++i) {
        if (!p)
            return nullptr;
        p = SkipBlanks(p);
        if (*p == '"') {
            p = StringEnd(p + 1);
            if (!p)
                return nullptr;
            ++p;
            // Any text between a closing quote and the next end-of-field character is passed over
            // without a check.
            while (*p && !(JSONCharClasses[uint8_t(*p)] & jcEndOfJSONFieldOr0))
                ++p;
        } else if (*p == '[' || *p == '{') {
            // The nested scan returns the position after the closing character; the blanks then
            // lead to the end character.
            p = SkipJSONNestedBody(p + 1, nullptr, *p == '[' ? ']' : '}');
            if (!p)
                return nullptr;
            p = SkipBlanks(p);
        } else {
            while (*p && !(JSONCharClasses[uint8_t(*p)] & jcEndOfJSONFieldOr0))
                ++p;
        }
        if (!*p)
            return nullptr;
        if (endOfObject)
            *endOfObject = *p;
        ++p;
    }
    return p;
}

// On success p is after the end character and the blanks that follow it. When the text ends right
// after the item, p stays on the zero and endOfObject receives 0.
void ReadJSONItemAsRawJSON(const char*& p, std::string& text, char* endOfObject)
{
    text.clear();
    if (!p)
        return;
    const char* start = SkipBlanks(p);
    const char* end = SkipJSONItem(start, false);
    if (!end) {
        p = nullptr;
        return;
    }
    text.assign(start, size_t(end - start));
    end = SkipBlanks(end);
    if (endOfObject)
        *endOfObject = *end;
    p = *end ? SkipBlanks(end + 1) : end;
}

const char* SkipJSONUntilClose(const char* p, char closing)
{
    return p ? SkipJSONNestedBody(SkipBlanks(p), nullptr, closing) : nullptr;
}

const char* SkipJSONArrayOrObjectBounded(const char* p, const char* end)
{
    if (!p)
        return nullptr;
    p = SkipBlanks(p);
    if (*p != '[' && *p != '{')
        return nullptr;
    return SkipJSONNestedBody(p + 1, end, *p == '[' ? ']' : '}');
}

} // namespace qul
