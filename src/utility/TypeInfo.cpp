/*
 * Enumeration names are matched against texts, first in full and then without their lower-case
 * prefix. A set is read in place from JSON text, either as one number or as an array of names.
 * Variant values are compared with texts according to their kind. The set parser moves p past the
 * end of the field and sets it to nullptr on malformed input.
 */
#include "utility/TypeInfo.h"

#include "utility/FloatText.h"
#include "utility/Json.h"
#include "utility/JsonInternal.h"
#include "utility/TextCompare.h"

namespace qul {

using json_detail::SkipBlanks;

std::string_view TrimLowerCasePrefix(std::string_view name)
{
    size_t i = 0;
    while (i < name.size() && name[i] >= 'a' && name[i] <= 'z')
        ++i;
    // For example, tkInteger gives Integer, while abc, made only of lower-case letters, stays abc.
    return i == name.size() ? name : name.substr(i);
}

int FindShortStringListExact(const std::vector<std::string>& names, std::string_view text)
{
    for (size_t i = 0; i < names.size(); ++i)
        if (SameIdentifier(names[i], text))
            return int(i);
    return -1;
}

int FindShortStringListTrimLowerCase(const std::vector<std::string>& names, std::string_view text)
{
    for (size_t i = 0; i < names.size(); ++i)
        if (SameIdentifier(TrimLowerCasePrefix(names[i]), text))
            return int(i);
    return -1;
}

std::string_view GetEnumNameByIndex(const TEnumTypeInfo* type, uint32_t value)
{
    return type && value < type->Names.size() ? std::string_view(type->Names[value]) : std::string_view();
}

std::vector<std::string> GetEnumNamesUTF8(const TEnumTypeInfo* type)
{
    std::vector<std::string> names;
    if (type)
        for (const std::string& name : type->Names)
            names.emplace_back(TrimLowerCasePrefix(name));
    return names;
}

int GetEnumNameValue(const TEnumTypeInfo* type, std::string_view text, bool alsoTrimmed)
{
    if (!type || text.empty())
        return -1;
    const int i = FindShortStringListExact(type->Names, text);
    // The trimmed search runs only when alsoTrimmed is set and no exact match was found.
    return i >= 0 || !alsoTrimmed ? i : FindShortStringListTrimLowerCase(type->Names, text);
}

namespace {

uint64_t AllBits(const TEnumTypeInfo& element)
{
    const int highest = element.Highest();
    // The low highest + 1 bits are set: highest 3 gives 0b1111, and beyond 31 all 64 bits are set.
    return highest > 31 ? ~uint64_t(0) : (uint64_t(1) << (highest + 1)) - 1;
}

int FindSetItem(const TEnumTypeInfo& element, std::string_view name)
{
    int i = -1;
    // A name that begins in lower case may be a full name such as tkInteger, so an exact match is
    // tried first; the trimmed search follows in every other case. Callers pass only non-empty
    // names.
    if (name[0] >= 'a' && name[0] <= 'z')
        i = FindShortStringListExact(element.Names, name);
    return i >= 0 ? i : FindShortStringListTrimLowerCase(element.Names, name);
}

// After "]": on to the next end-of-field character, reported, and past the blanks.
void SkipToFieldEnd(char*& p, char& endOfObject)
{
    // The scan stops at a character the JSON class table marks as ending a field; reaching a zero
    // byte first means the text has ended.
    while (*p && !(JSONCharClasses[uint8_t(*p)] & jcEndOfJSONField))
        ++p;
    if (!*p) {
        p = nullptr;
        return;
    }
    endOfObject = *p;
    p = SkipBlanks(p + 1);
}

} // namespace

uint64_t GetSetNameValue(const TEnumTypeInfo* element, char*& p, char& endOfObject)
{
    if (!p || !element)
        return 0;
    p = SkipBlanks(p);
    if (*p != '[') {
        char* next;
        bool wasString = false;
        const char* number = ParseJSONValueInPlace(p, next, &wasString, &endOfObject);
        p = next;
        // The bits as a whole number of 64 bits at most; anything else (a sign, a
        // fraction, more bits) is malformed rather than read as other bits.
        uint64_t bits = 0;
        // A string, or a number that is not an unsigned 64-bit whole number, sets p to nullptr. A
        // value for which the parser returns no text leaves bits at 0 and p moved on.
        if (number && (wasString || !TextToUInt64InRange(number, UINT64_MAX, bits)))
            p = nullptr;
        return bits;
    }
    p = SkipBlanks(p + 1);
    uint64_t bits = 0;
    // An empty array gives the empty set.
    if (*p == ']') {
        SkipToFieldEnd(++p, endOfObject);
        return bits;
    }
    for (;;) {
        bool wasString = false;
        char end = 0;
        char* next;
        int length = 0;
        const char* name = ParseJSONValueInPlace(p, next, &wasString, &end, &length);
        // Each item must be a string followed by a comma or the closing bracket.
        if (!name || !wasString || !next || (end != ',' && end != ']')) {
            p = nullptr;
            return bits;
        }
        const std::string_view n(name, size_t(length));
        if (n == "*") {
            bits |= AllBits(*element);
        } else if (!n.empty()) {
            const int i = FindSetItem(*element, n);
            // Unknown names and ordinals of 64 or more add no bit.
            if (i >= 0 && i < 64)
                bits |= uint64_t(1) << i;
        }
        p = next;
        if (end == ']')
            break;
    }
    SkipToFieldEnd(p, endOfObject);
    return bits;
}

bool VariantEqualsText(const TVariant& v, std::string_view text, bool caseSensitive)
{
    const auto same = [&](std::string_view a) { return caseSensitive ? a == text : SameIdentifier(a, text); };
    switch (v.VType()) {
    case varEmpty:
    case varNull: return text.empty();
    // Any non-empty text matches a true boolean, and only an empty text matches false.
    case varBoolean: return !text.empty() == (v.AsInt64Bits() != 0);
    case varString: return same(v.Text());
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    // The text is parsed as a 64-bit integer and compared with the variant's raw bits.
    case varUInt64: return TextToInt64(std::string(text).c_str()) == v.AsInt64Bits();
    // Other kinds are compared through their UTF-8 text.
    default: return same(VariantToUTF8(v));
    }
}

} // namespace qul
