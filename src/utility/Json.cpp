/*
 * Parses and skips JSON held in a writable, zero-terminated buffer. Strings are decoded and values
 * terminated in place, so callers get pointers into the buffer rather than copies. A 256-entry
 * table of character-class flags drives every scan. ParseJSONValueInPlace and
 * ParseJSONPropNameInPlace each take one token and zero the separator after it, and
 * DecodeJSONObjectPairs chains them member by member. The Skip functions and the counters only
 * read, and they recurse into nested bodies up to JSON_MAX_DEPTH. Single-quoted names, bare names
 * and '=' after a bare name are accepted, and StripJSONComments blanks comments and trailing
 * commas beforehand.
 */
#include "utility/Json.h"
#include "utility/JsonInternal.h"

#include "utility/TextWriter.h"
#include "utility/Utf8.h"

#include <cstring>

namespace qul {

using namespace json_detail;

namespace {

// Built once during static initialisation. Each entry ORs together the flags of every set its
// character belongs to; for example '-' is a digit char, a first digit char and a float char, but
// not an identifier char.
struct CharClasses {
    uint8_t v[256] = {};
    CharClasses()
    {
        auto set = [&](const char* chars, uint8_t flag) {
            for (; *chars; ++chars)
                v[uint8_t(*chars)] |= flag;
        };
        const char* digits = "0123456789";
        const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_";
        set("$", jcJsonIdentifierFirstChar);
        set(digits, jcJsonIdentifierFirstChar | jcJsonIdentifier | jcDigitChar | jcDigitFirstChar | jcDigitFloatChar);
        set(letters, jcJsonIdentifierFirstChar | jcJsonIdentifier);
        set(".[]", jcJsonIdentifier);
        set(",:]}", jcEndOfJSONField | jcEndOfJSONFieldOr0);
        // The terminating zero counts as the end of a value, so a value at the very end of the
        // text still stops the scans.
        v[0] |= jcEndOfJSONFieldOr0 | jcEndOfJSONValueField;
        set("\t\n\r ,]}", jcEndOfJSONValueField);
        set("+", jcDigitChar | jcDigitFloatChar);
        set("-", jcDigitChar | jcDigitFirstChar | jcDigitFloatChar);
        set(".Ee", jcDigitFloatChar);
    }
};
const CharClasses Classes;

int HexValue(char c)
{
    return HexDigitValues[uint8_t(c)];
}

// Reads exactly four digits, most significant first, so "00e9" gives 0xE9. A 255 from
// HexDigitValues is taken as a non-hex character and fails the whole group.
bool Hex4(const char* p, uint32_t& value)
{
    value = 0;
    for (int i = 0; i < 4; ++i) {
        int h = HexValue(p[i]);
        if (h == 255)
            return false;
        value = value << 4 | uint32_t(h);
    }
    return true;
}

// The second group of a surrogate pair is taken unvalidated: a non-hexadecimal
// character contributes 255.
uint32_t Hex4Loose(const char* p)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 4) + uint32_t(HexValue(p[i]));
    return value;
}

// Up to six UTF-8 bytes of any 31-bit value.
int WriteUTF8Long(char* dest, uint32_t c)
{
    c &= 0x7FFFFFFF;
    if (c < 0x80) {
        dest[0] = char(c);
        return 1;
    }
    int n = c < 0x800 ? 2 : c < 0x10000 ? 3 : c < 0x200000 ? 4 : c < 0x4000000 ? 5 : 6;
    static const uint8_t first[] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
    for (int i = n - 1; i > 0; --i, c >>= 6)
        dest[i] = char(0x80 | (c & 0x3F));
    dest[0] = char(first[n] | c);
    return n;
}

// The word must be followed by a character that can end a value (a blank, a comma, a bracket, a
// brace or the terminating zero), so "nullx" is not read as null.
bool WordFollows(const char* p, const char* word)
{
    size_t n = std::strlen(word);
    return std::strncmp(p, word, n) == 0 && (Classes.v[uint8_t(p[n])] & jcEndOfJSONValueField);
}

// Decodes a string from after its opening quote into dest; returns the source
// position after the closing quote, or nullptr.
char* DecodeString(char* src, char* dest, int& length)
{
    char* start = dest;
    for (;;) {
        char c = *src;
        if (c == 0)
            return nullptr;
        if (c == '"')
            break;
        if (c != '\\') {
            *dest++ = c;
            ++src;
            continue;
        }
        c = src[1];
        switch (c) {
        case 0: return nullptr;
        case 'b': *dest++ = 8; src += 2; continue;
        case 'f': *dest++ = 12; src += 2; continue;
        case 'n': *dest++ = 10; src += 2; continue;
        case 'r': *dest++ = 13; src += 2; continue;
        case 't': *dest++ = 9; src += 2; continue;
        case 'u': break;
        // Any other escaped character, including a quote, a backslash and a slash, stands for
        // itself.
        default: *dest++ = c; src += 2; continue;
        }
        uint32_t code;
        // With invalid hex, '?' is written and only the backslash and the 'u' are consumed; the
        // characters that follow are then copied as plain text.
        if (!Hex4(src + 2, code)) {
            *dest++ = '?';
            src += 2;
            continue;
        }
        src += 6;
        if (code == 0) {
            *dest++ = '?';
        } else if (code < 0xD800 || code > 0xDFFF) {
            dest += WriteUTF8Long(dest, code);
        } else if (src[0] == '\\' && src[1] == 'u' && src[2] && src[3] && src[4] && src[5]) {
            uint32_t second = Hex4Loose(src + 2);
            uint32_t high = code <= 0xDBFF ? code : second, low = code <= 0xDBFF ? second : code;
            dest += WriteUTF8Long(dest, 0x10000 + (high - 0xD800) * 0x400 + (low - 0xDC00));
            src += 6;
        } else {
            *dest++ = '?';
        }
    }
    *dest = 0;
    // The length excludes the terminating zero written just before it.
    length = int(dest - start);
    return src + 1;
}

// Step after a value: to the next end of field, zeroed and reported.
void FinishValue(char* p, char*& next, char* endOfObject)
{
    // Skips whatever lies before the next comma, colon, ']' or '}', such as blanks after a closing
    // quote. At the end of the text, next becomes nullptr and endOfObject is left as it was.
    while (*p && !(Classes.v[uint8_t(*p)] & jcEndOfJSONField))
        ++p;
    if (!*p) {
        next = nullptr;
        return;
    }
    // The separator is reported before it is overwritten with zero; that zero terminates a number
    // or a literal that runs up to it.
    if (endOfObject)
        *endOfObject = *p;
    *p = 0;
    next = p + 1;
}

} // namespace

// Other units share this table by reference, without a copy.
const uint8_t (&JSONCharClasses)[256] = Classes.v;

// A string is decoded over its own opening quote, so the pointer returned is where the quote was
// and the text is zero-terminated.
char* ParseJSONValueInPlace(char* p, char*& next, bool* wasString, char* endOfObject, int* length)
{
    next = nullptr;
    int len = 0;
    char* result = nullptr;
    if (wasString)
        *wasString = false;
    if (length)
        *length = 0;
    if (!p)
        return nullptr;
    p = SkipBlanks(p);
    if (!*p)
        return nullptr;
    if (*p == '"') {
        result = p;
        char* after = DecodeString(p + 1, p, len);
        if (wasString)
            *wasString = true;
        // An unterminated string still returns its start, with next left as nullptr and length as
        // 0.
        if (!after)
            return result;
        p = after;
    } else if (Classes.v[uint8_t(*p)] & jcDigitFirstChar) {
        // A leading zero followed by a digit, as in "012", is refused.
        if (p[0] == '0' && p[1] >= '0' && p[1] <= '9')
            return nullptr;
        result = p;
        ++p;
        while (Classes.v[uint8_t(*p)] & jcDigitFloatChar)
            ++p;
        // A number that runs to the end of the text is returned with next left as nullptr and
        // length as 0.
        if (!*p)
            return result;
        len = int(p - result);
        // A blank right after a number is zeroed here, because FinishValue zeroes only the
        // separator; otherwise "12 ," would be read as "12 ".
        if (IsBlank(*p))
            *p++ = 0;
    } else if (WordFollows(p, "false") || WordFollows(p, "true")) {
        result = p;
        len = *p == 'f' ? 5 : 4;
        p += len;
    } else if (WordFollows(p, "null")) {
        p += 4;
    } else {
        return nullptr;
    }
    if (length)
        *length = len;
    FinishValue(p, next, endOfObject);
    return result;
}

// Accepts three forms: a double-quoted name, decoded as a JSON string and followed by ':'; a
// single-quoted name taken raw; and a bare identifier followed by ':' or '='. On success, p moves
// past the separator.
char* ParseJSONPropNameInPlace(char*& p, int* length)
{
    if (!p)
        return nullptr;
    p = SkipBlanks(p);
    char* name = p;
    if (*p == '"') {
        char* next;
        bool ws;
        char ec = 0;
        char* value = ParseJSONValueInPlace(p, next, &ws, &ec, length);
        // ec is the separator that FinishValue found; anything other than ':' means the string was
        // a value rather than a name.
        if (!value || !ws || ec != ':' || !next)
            return nullptr;
        p = next;
        return value;
    }
    if (*p == '\'') {
        char* q = ++name;
        // Single-quoted names have no escapes, and any control character, including the
        // terminating zero, fails the name.
        while (*q != '\'') {
            if (uint8_t(*q) < 32)
                return nullptr;
            ++q;
        }
        *q = 0;
        if (length)
            *length = int(q - name);
        q = SkipBlanks(q + 1);
        if (*q != ':')
            return nullptr;
        p = q + 1;
        return name;
    }
    if (!(Classes.v[uint8_t(*p)] & jcJsonIdentifierFirstChar))
        return nullptr;
    ++p;
    while (Classes.v[uint8_t(*p)] & jcJsonIdentifier)
        ++p;
    if (length)
        *length = int(p - name);
    if (IsBlank(*p))
        *p++ = 0;
    p = SkipBlanks(p);
    if (*p != ':' && *p != '=')
        return nullptr;
    *p++ = 0;
    return name;
}

// Reads the same three name forms as ParseJSONPropNameInPlace but writes nothing, and returns the
// first non-blank character of the value.
const char* SkipJSONPropName(const char* p)
{
    if (!p)
        return nullptr;
    p = SkipBlanks(p);
    if (*p == '"') {
        p = StringEnd(p + 1);
        if (!p)
            return nullptr;
        p = SkipBlanks(p + 1);
        if (*p != ':')
            return nullptr;
    } else if (*p == '\'') {
        ++p;
        while (*p != '\'') {
            if (uint8_t(*p) < 32)
                return nullptr;
            ++p;
        }
        p = SkipBlanks(p + 1);
        if (*p != ':')
            return nullptr;
    } else if (Classes.v[uint8_t(*p)] & jcJsonIdentifierFirstChar) {
        ++p;
        while (Classes.v[uint8_t(*p)] & jcJsonIdentifier)
            ++p;
        p = SkipBlanks(p);
        if (*p != ':' && *p != '=')
            return nullptr;
    } else {
        return nullptr;
    }
    return SkipBlanks(p + 1);
}

char* ParseJSONValueOrNested(char*& p, bool* wasString, char* endOfObject, bool takeNested,
                             bool normalizeBooleans, int* length)
{
    // Normalised booleans point to these static texts, which every call shares.
    static char one[] = "1", zero[] = "0";
    if (p && takeNested) {
        char* start = SkipBlanks(p);
        // Nested bodies are not decoded: the raw text from the opening bracket to its match is
        // returned, and only the character after it is zeroed.
        if (*start == '[' || *start == '{') {
            if (wasString)
                *wasString = false;
            const char* end = SkipJSONArrayOrObject(start);
            if (!end) {
                p = nullptr;
                return nullptr;
            }
            char* q = start + (end - start);
            if (length)
                *length = int(q - start);
            while (IsBlank(*q))
                ++q;
            if (endOfObject)
                *endOfObject = *q;
            if (*q) {
                *q = 0;
                // When the zeroed character is the last one in the text, p becomes nullptr, so the
                // caller sees the end of the text.
                p = q[1] ? q + 1 : nullptr;
            } else {
                p = nullptr;
            }
            return start;
        }
    }
    char* next;
    bool ws = false;
    int len = 0;
    char* value = ParseJSONValueInPlace(p, next, &ws, endOfObject, &len);
    p = next;
    if (wasString)
        *wasString = ws;
    // Only unquoted literals are normalised: true becomes "1" and false becomes "0", each with
    // length 1, while a quoted "true" stays text.
    if (normalizeBooleans && value && !ws && (len == 4 || len == 5) &&
        (std::strncmp(value, "true", 4) == 0 || std::strncmp(value, "false", 5) == 0)) {
        value = *value == 't' ? one : zero;
        len = 1;
    }
    if (length)
        *length = len;
    return value;
}

namespace {

// `depth` is the nesting level of the body being skipped (1 for the outermost).
const char* SkipNestedBody(const char* p, const char* end, char closing, int depth)
{
    // Each level of nesting adds one to depth, and a body deeper than JSON_MAX_DEPTH fails instead
    // of recursing further.
    if (depth > JSON_MAX_DEPTH)
        return nullptr;
    p = SkipBlanks(p);
    for (;;) {
        // When end is given, it bounds the scan, and reaching it before the closing character
        // fails.
        if (end && p >= end)
            return nullptr;
        const char c = *p;
        switch (c) {
        case 0: return nullptr;
        case '"':
            p = StringEnd(p + 1);
            if (!p)
                return nullptr;
            ++p;
            break;
        case '\'':
            ++p;
            while (*p != '\'') {
                if (uint8_t(*p) <= 32)
                    return nullptr;
                ++p;
            }
            p = SkipBlanks(p + 1);
            if (*p != ':')
                return nullptr;
            ++p;
            break;
        case '/':
            p = std::strchr(p + 1, '/');
            if (!p)
                return nullptr;
            ++p;
            break;
        // A colon is only accepted inside an object body.
        case ':':
            if (closing != '}')
                return nullptr;
            ++p;
            break;
        case ',': ++p; break;
        case '[':
        case '{':
            p = SkipNestedBody(p + 1, end, c == '[' ? ']' : '}', depth + 1);
            if (!p)
                return nullptr;
            break;
        case ']':
        case '}': return c == closing ? p + 1 : nullptr;
        default:
            // Numbers are skipped as any run of digits, signs, '.', 'E' or 'e', without checking
            // their form.
            if (Classes.v[uint8_t(c)] & jcDigitChar) {
                while (Classes.v[uint8_t(*p)] & jcDigitFloatChar)
                    ++p;
            } else if (WordFollows(p, "false")) {
                p += 5;
            } else if (WordFollows(p, "null") || WordFollows(p, "true")) {
                p += 4;
            } else if (Classes.v[uint8_t(c)] & jcJsonIdentifierFirstChar) {
                while (Classes.v[uint8_t(*p)] & jcJsonIdentifier)
                    ++p;
                p = SkipBlanks(p);
                if (*p == ':') {
                    ++p;
                } else if (*p == '(') {
                    p = SkipBlanks(p + 1);
                    if (*p == '"') {
                        p = StringEnd(p + 1);
                        if (!p)
                            return nullptr;
                        ++p;
                    } else if (*p && *p != ')') {
                        ++p;
                    }
                    p = SkipBlanks(p);
                    if (*p != ')')
                        return nullptr;
                    ++p;
                } else {
                    return nullptr;
                }
            } else {
                return nullptr;
            }
        }
        p = SkipBlanks(p);
    }
}

} // namespace

const char* SkipJSONNestedBody(const char* p, const char* end, char closing)
{
    return SkipNestedBody(p, end, closing, 1);
}

const char* SkipJSONArrayOrObject(const char* p)
{
    if (!p)
        return nullptr;
    p = SkipBlanks(p);
    if (*p != '[' && *p != '{')
        return nullptr;
    // Returns the position just after the matching closing bracket, or nullptr for text that is
    // unbalanced or too deep.
    return SkipJSONNestedBody(p + 1, nullptr, *p == '[' ? ']' : '}');
}

const char* SkipJSONItem(const char* p, bool strict)
{
    if (!p)
        return nullptr;
    p = SkipBlanks(p);
    if (!*p)
        return nullptr;
    if (*p == '"') {
        p = StringEnd(p + 1);
        return p ? SkipBlanks(p + 1) : nullptr;
    }
    if (*p == '[' || *p == '{') {
        p = SkipJSONNestedBody(p + 1, nullptr, *p == '[' ? ']' : '}');
        return p ? SkipBlanks(p) : nullptr;
    }
    // Strict mode skips only a number or a literal and returns start unmoved for anything else.
    // Loose mode skips to the next comma, colon, bracket or brace and returns nullptr at the end
    // of the text.
    if (strict) {
        const char* start = p;
        if (Classes.v[uint8_t(*p)] & jcDigitChar) {
            while (Classes.v[uint8_t(*p)] & jcDigitFloatChar)
                ++p;
        } else if (WordFollows(p, "false")) {
            p += 5;
        } else if (WordFollows(p, "null") || WordFollows(p, "true")) {
            p += 4;
        } else {
            return start;
        }
        return SkipBlanks(p);
    }
    ++p;
    while (!(Classes.v[uint8_t(*p)] & jcEndOfJSONFieldOr0))
        ++p;
    return *p ? p : nullptr;
}

namespace {

// Counts top-level items by skipping each item's name (for objects), string or nested body, then
// anything else up to a comma or the closing character; malformed text gives -1. Example: "1,
// [2,3], 4]" counts 3.
int CountItems(const char* p, const char* end, char closing)
{
    p = SkipBlanks(p);
    if (*p == closing)
        return 0;
    int n = 0;
    for (;;) {
        if (end && p >= end)
            return -1;
        p = SkipBlanks(p);
        if (closing == '}') {
            p = SkipJSONPropName(p);
            if (!p)
                return -1;
        }
        if (*p == '"') {
            p = StringEnd(p + 1);
            if (!p)
                return -1;
            ++p;
        } else if (*p == '[' || *p == '{') {
            p = SkipJSONNestedBody(p + 1, end, *p == '[' ? ']' : '}');
            if (!p)
                return -1;
        }
        while (*p && *p != ',' && *p != closing)
            ++p;
        ++n;
        if (*p == closing)
            return n;
        if (*p != ',')
            return -1;
        p = SkipBlanks(p + 1);
    }
}

// Blanks one comment at p ("/*...*/" keeping line breaks, or "//" to the line end);
// returns the position after it.
char* BlankComment(char* p)
{
    // Block comments keep their line breaks, so line positions in the text do not change; an
    // unterminated block is blanked to the end of the text.
    if (p[1] == '*') {
        while (*p && !(p[0] == '*' && p[1] == '/')) {
            if (*p != '\r' && *p != '\n')
                *p = ' ';
            ++p;
        }
        if (*p)
            p[0] = p[1] = ' ', p += 2;
    } else {
        while (*p && *p != '\r' && *p != '\n')
            *p++ = ' ';
    }
    return p;
}

bool IsComment(const char* p) { return p[0] == '/' && (p[1] == '*' || p[1] == '/'); }

} // namespace

int JSONArrayItemCount(const char* p, const char* end)
{
    return p ? CountItems(p, end, ']') : -1;
}

int JSONObjectMemberCount(const char* p)
{
    return p ? CountItems(p, nullptr, '}') : -1;
}

// Blanks comments and trailing commas in place so the result can be parsed strictly; in "[1,2,]"
// the last comma becomes a space. Strings are skipped whole so that slashes inside them survive,
// and an unterminated string ends the pass.
void StripJSONComments(char* p)
{
    if (!p)
        return;
    while (*p) {
        if (*p == '"') {
            const char* q = StringEnd(p + 1);
            if (!q)
                return;
            p += q - p + 1;
        } else if (IsComment(p)) {
            p = BlankComment(p);
        } else if (*p == ',') {
            // A comment between the comma and the closing bracket is blanked first, so the comma
            // is still recognised as trailing.
            char* q = SkipBlanks(p + 1);
            if (IsComment(q))
                q = SkipBlanks(BlankComment(q));
            if (*q == ']' || *q == '}')
                *p = ' ';
            ++p;
        } else {
            ++p;
        }
    }
}

// Returns the position after the object. Null input, or text that ends inside the object, gives
// the static empty text, and text with no '{' or with a malformed member gives nullptr. The pairs
// point into p's buffer.
char* DecodeJSONObjectPairs(char* p, TNameValuePUTF8CharDynArray& pairs, bool takeNested)
{
    static char empty[1] = {};
    pairs.clear();
    if (!p)
        return empty;
    while (*p && *p != '{')
        ++p;
    if (!*p)
        return nullptr;
    p = SkipBlanks(p + 1);
    if (*p == '}') // no members
        return p + 1;
    for (;;) {
        if (!p || !*SkipBlanks(p)) // the text ended inside the object
            return empty;
        TNameValuePUTF8Char pair;
        pair.Name = ParseJSONPropNameInPlace(p, &pair.NameLen);
        if (!pair.Name)
            return nullptr;
        bool wasString = false;
        char ec = 0;
        // Nested values stay raw text and booleans become "1" or "0"; ec receives the separator
        // that ended the value.
        pair.Value = ParseJSONValueOrNested(p, &wasString, &ec, takeNested, true, &pair.ValueLen);
        if (ec != ',' && ec != '}')
            return nullptr;
        pairs.push_back(pair);
        if (ec == '}')
            return p ? p : empty;
    }
}

// Splits a flat object's raw names and values into two JSON array texts without decoding anything:
// {"a":1,"b":[2]} gives ["a","b"] and [1,[2]].
bool JSONObjectToArrays(const char* json, std::string& names, std::string& values)
{
    names.clear();
    values.clear();
    if (!json || *json != '{')
        return false;
    std::string n = "[", v = "[";
    const char* p = json + 1;
    // An empty object gives "[]" for both texts, since the loop is skipped and nothing needs
    // popping.
    if (*SkipBlanks(p) != '}') {
        for (;;) {
            const char* q = SkipJSONItem(p, false);
            if (!q || *q != ':')
                return false;
            n.append(p, size_t(q - p)).push_back(',');
            p = q + 1;
            q = SkipJSONItem(p, false);
            if (!q || (*q != ',' && *q != '}'))
                return false;
            v.append(p, size_t(q - p)).push_back(',');
            p = q + 1;
            if (*q == '}')
                break;
        }
        n.pop_back();
        v.pop_back();
    }
    names = n + "]";
    values = v + "]";
    return true;
}

} // namespace qul
