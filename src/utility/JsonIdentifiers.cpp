// Identifier checks: JSON property names and the names of text record definitions.
#include "utility/Json.h"

#include <cstring>
#include <string>

namespace qul {

// True only when the first character has the identifier-first class and each later one has the
// identifier class; nullptr is refused.
bool IsValidPropName(const char* name)
{
    if (!name || !(JSONCharClasses[uint8_t(*name)] & jcJsonIdentifierFirstChar))
        return false;
    for (++name; *name; ++name)
        if (!(JSONCharClasses[uint8_t(*name)] & jcJsonIdentifier))
            return false;
    return true;
}

namespace {

// Blanks here are every control character, the space and ';', but never the terminating zero.
bool IsTextBlank(char c) { return (c >= 1 && uint8_t(c) <= 32) || c == ';'; }
bool IsTextIdent(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

void SkipTextBlanksAndComment(const char*& p)
{
    while (IsTextBlank(*p))
        ++p;
    // An unterminated comment runs to the end of the text, leaving p on its zero; only one comment
    // is skipped per call.
    if (p[0] == '/' && p[1] == '*') {
        const char* end = std::strstr(p + 2, "*/");
        p = end ? end + 2 : p + std::strlen(p);
        while (IsTextBlank(*p))
            ++p;
    }
}

} // namespace

// Returns false when no identifier character follows the blanks, though p has still moved past
// them. E.g. "  Name:RawUTF8" gives "Name" and leaves p on ':'.
bool NextIdentifier(const char*& p, std::string& name)
{
    name.clear();
    if (!p)
        return false;
    SkipTextBlanksAndComment(p);
    const char* start = p;
    while (IsTextIdent(*p))
        ++p;
    name.assign(start, size_t(p - start));
    SkipTextBlanksAndComment(p);
    return !name.empty();
}

} // namespace qul
