// The JSON re-writers of the text writer: reformatting, XML, paired arrays.
#include "utility/Json.h"
#include "utility/JsonInternal.h"
#include "utility/TextWriter.h"

#include <cstring>

namespace qul {

using namespace json_detail;

namespace {

// Step 6 of the re-writers: the end character after a string, array or object.
const char* ReportEnd(char* p, char* endOfObject)
{
    // Blanks are skipped to the end character, which is reported and passed, along with the blanks
    // after it, so the caller's next item starts on its first character. When the text has ended,
    // p stays on the zero.
    p = SkipBlanks(p);
    if (endOfObject)
        *endOfObject = *p;
    if (*p)
        p = SkipBlanks(p + 1);
    return p;
}

// A value other than an array or object, decoded in place (a number, true or
// false without the blanks after it); false for null, an empty text and errors.
// A value that ends the text is kept (next is then nullptr).
bool ScalarText(char* p, char*& next, char& ec, std::string_view& text)
{
    int len = 0;
    bool wasString = false;
    // Errors and null both come back as nullptr, so the callers write "null" for either.
    char* value = ParseJSONValueInPlace(p, next, &wasString, &ec, &len);
    if (!value)
        return false;
    if (!wasString) {
        if (!next && len == 0)
            len = int(std::strlen(value)); // a number at the very end of the text
        // Only unquoted values lose trailing blanks; strings keep the length they were decoded to.
        while (len > 0 && uint8_t(value[len - 1]) <= 32)
            --len;
    }
    text = std::string_view(value, size_t(len));
    return true;
}

} // namespace

// Each call writes one item and recurses for array items and object values. ec carries the end
// character found after each item: ',' continues the loop and the closing character ends it. Names
// and scalars are decoded in place, so the text is written into.
const char* TTextWriter::AddJSONReformat(char* p, TTextWriterJSONFormat format, char* endOfObject)
{
    if (!p)
        return nullptr;
    // Both human-readable forms indent. Both unquoted forms write valid identifier names bare.
    const bool indent = format == TTextWriterJSONFormat::jsonHumanReadable ||
                        format == TTextWriterJSONFormat::jsonUnquotedPropName;
    const bool unquoted = format == TTextWriterJSONFormat::jsonUnquotedPropName ||
                          format == TTextWriterJSONFormat::jsonUnquotedPropNameCompact;
    auto newLine = [&] {
        if (indent)
            AddCRAndIndent();
    };
    char ec = 0;
    p = SkipBlanks(p);
    // The guard counts every call, scalars included, but only arrays and objects are refused past
    // the limit.
    const TJSONNesting level;
    if ((*p == '[' || *p == '{') && !level.Ok())
        return nullptr;
    if (*p == '"') {
        const char* end = StringEnd(p + 1);
        if (!end)
            return nullptr;
        // A string is copied with its quotes and escapes as they stand.
        AddNoJSONEscape(std::string_view(p, size_t(end - p + 1)));
        return ReportEnd(p + (end - p) + 1, endOfObject);
    }
    // Inside an array or object: the level goes back down on failure too.
    const auto fail = [this]() -> const char* {
        --fHumanReadableLevel;
        return nullptr;
    };
    if (*p == '[') {
        char* q = SkipBlanks(p + 1);
        // An empty array is written as "[]" with no line break and no change of level.
        if (*q == ']') {
            AddNoJSONEscape("[]");
            return ReportEnd(q + 1, endOfObject);
        }
        newLine();
        ++fHumanReadableLevel;
        Add('[');
        for (;;) {
            newLine();
            const char* next = AddJSONReformat(q, format, &ec);
            // The text ending after an item leaves the array open.
            if (!next || ec == 0)
                return fail();
            // next is const; rebasing it on p gives a writable pointer to the same position for
            // the next item.
            q = p + (next - p);
            if (ec == ']')
                break;
            Add(ec);
        }
        --fHumanReadableLevel;
        newLine();
        Add(']');
        return ReportEnd(q, endOfObject);
    }
    if (*p == '{') {
        Add('{');
        ++fHumanReadableLevel;
        newLine();
        char* q = SkipBlanks(p + 1);
        // An empty object still goes through the indent steps, so the human-readable forms put its
        // braces on separate lines.
        if (*q == '}') {
            ++q;
        } else {
            for (;;) {
                int len = 0;
                char* name = ParseJSONPropNameInPlace(q, &len);
                // Both the decoded name and the moved position are needed before a value can be
                // read.
                if (!name || !q)
                    return fail();
                std::string_view n(name, size_t(len));
                // Names that are not valid identifiers keep their quotes even in the unquoted
                // formats, re-escaped from their decoded text.
                if (unquoted && IsValidPropName(name))
                    AddNoJSONEscape(n);
                else
                    AddJSONString(n);
                if (indent)
                    Add(':', ' ');
                else
                    Add(':');
                const char* next = AddJSONReformat(SkipBlanks(q), format, &ec);
                if (!next || ec == 0)
                    return fail();
                q = p + (next - p);
                if (ec == '}')
                    break;
                Add(ec);
                newLine();
            }
        }
        --fHumanReadableLevel;
        newLine();
        Add('}');
        return ReportEnd(q, endOfObject);
    }
    char* next;
    std::string_view value;
    // Null, an empty text and an undecodable scalar are all written as null.
    AddNoJSONEscape(ScalarText(p, next, ec, value) ? value : std::string_view("null"));
    if (endOfObject)
        *endOfObject = ec;
    // next is nullptr when the value ended the text; endOfObject then gets ec as the value reader
    // left it.
    return next;
}

// Arrays get no element of their own. Each item becomes an element named after the member that
// holds the array, or after its index when there is no name. E.g. {"a":[1,2]} gives
// <a>1</a><a>2</a>, and a top-level [5,6] gives <0>5</0><1>6</1>. Objects give one element per
// member, and scalars become escaped text.
const char* TTextWriter::AddJSONToXML(char* p, std::string_view arrayName, char* endOfObject)
{
    if (!p)
        return nullptr;
    char ec = 0;
    p = SkipBlanks(p);
    const TJSONNesting level;
    if ((*p == '[' || *p == '{') && !level.Ok())
        return nullptr;
    auto open = [&](std::string_view name) {
        Add('<');
        AddXmlEscape(name);
        Add('>');
    };
    auto close = [&](std::string_view name) {
        Add('<', '/');
        AddXmlEscape(name);
        Add('>');
    };
    if (*p == '[') {
        char* q = SkipBlanks(p + 1);
        if (*q == ']')
            return ReportEnd(q + 1, endOfObject);
        for (int i = 0;; ++i) {
            const std::string name = arrayName.empty() ? std::to_string(i) : std::string(arrayName);
            open(name);
            // Items pass an empty name, so an array nested directly in an array names its items by
            // index.
            const char* next = AddJSONToXML(q, {}, &ec);
            if (!next || ec == 0)
                return nullptr; // failed, or the text ended with the array open
            q = p + (next - p);
            close(name);
            if (ec == ']')
                break;
        }
        return ReportEnd(q, endOfObject);
    }
    if (*p == '{') {
        char* q = SkipBlanks(p + 1);
        if (*q == '}')
            return ReportEnd(q + 1, endOfObject);
        for (;;) {
            int len = 0;
            char* name = ParseJSONPropNameInPlace(q, &len);
            if (!name || !q)
                return nullptr;
            const std::string n(name, size_t(len));
            q = SkipBlanks(q);
            const char* next;
            // An array value is given the member name and writes the repeated elements itself, so
            // no wrapping element is opened here.
            if (*q == '[') {
                next = AddJSONToXML(q, n, &ec);
            } else {
                open(n);
                next = AddJSONToXML(q, {}, &ec);
                close(n);
            }
            if (!next || ec == 0)
                return nullptr; // failed, or the text ended with the object open
            q = p + (next - p);
            if (ec == '}')
                break;
        }
        return ReportEnd(q, endOfObject);
    }
    char* next;
    std::string_view v;
    if (!ScalarText(p, next, ec, v)) {
        AddNoJSONEscape("null");
    } else {
        // A value that begins with either of these two three-byte sequences has that prefix
        // dropped before escaping.
        if (v.size() >= 3 && (v.substr(0, 3) == "\xEF\xBF\xB0" || v.substr(0, 3) == "\xEF\xBF\xB1"))
            v.remove_prefix(3);
        AddXmlEscape(v);
    }
    if (endOfObject)
        *endOfObject = ec;
    return next;
}

// Pairs keys with values item by item as raw JSON text and stops at the end of the shorter array,
// dropping the extra items of the longer. E.g. ["a","b"] and [1,2,3] give {"a":1,"b":2}. Anything
// other than two arrays gives null.
void TTextWriter::AddJSONArraysAsJSONObject(const char* keys, const char* values)
{
    if (!keys || !values || *keys != '[' || *values != '[') {
        AddNoJSONEscape("null");
        return;
    }
    Add('{');
    const char* k = keys + 1;
    const char* v = values + 1;
    for (;;) {
        const char* ke = SkipJSONItem(k, false);
        const char* ve = SkipJSONItem(v, false);
        if (!ke || !ve)
            break;
        AddNoJSONEscape(std::string_view(SkipBlanks(k), size_t(ke - SkipBlanks(k))));
        Add(':');
        AddNoJSONEscape(std::string_view(SkipBlanks(v), size_t(ve - SkipBlanks(v))));
        Add(',');
        // The pair just written is kept even when its item closed the array; the loop stops once
        // either end character is not a comma.
        if (*ke != ',' || *ve != ',')
            break;
        k = ke + 1;
        v = ve + 1;
    }
    CancelLastComma();
    Add('}');
}

} // namespace qul
