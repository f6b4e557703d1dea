#pragma once
// Reading JSON text without building a tree: values and names decoded in place in
// a zero-terminated private copy, items skipped and counted, comments stripped.
// Relaxed JSON: unquoted and single-quoted names, "=" after an unquoted name,
// function-call values with one quoted argument, /regular expressions/.

#include "utility/HexBase64.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qul {

enum : uint8_t {
    jcJsonIdentifierFirstChar = 1,
    jcJsonIdentifier = 2,
    jcEndOfJSONField = 4,
    jcEndOfJSONFieldOr0 = 8,
    jcEndOfJSONValueField = 16,
    jcDigitChar = 32,
    jcDigitFirstChar = 64,
    jcDigitFloatChar = 128,
};
extern const uint8_t (&JSONCharClasses)[256];

// The deepest nesting of arrays and objects any reader accepts; deeper text is
// refused as malformed rather than read by ever deeper recursion.
inline constexpr int JSON_MAX_DEPTH = 512;


// One value decoded in place. Returns the value (zero-terminated in the buffer) or
// nullptr for null and errors; next is nullptr when the text ended.
char* ParseJSONValueInPlace(char* p, char*& next, bool* wasString = nullptr, char* endOfObject = nullptr,
                            int* length = nullptr);
// A property name decoded in place; p moves after its separator. nullptr when malformed.
char* ParseJSONPropNameInPlace(char*& p, int* length = nullptr);
// The position of the value after a name and its separator; nullptr when malformed.
const char* SkipJSONPropName(const char* p);
// A value, or with takeNested a whole nested array or object as raw text.
char* ParseJSONValueOrNested(char*& p, bool* wasString, char* endOfObject, bool takeNested,
                             bool normalizeBooleans, int* length);
const char* SkipJSONItem(const char* p, bool strict = false);
const char* SkipJSONArrayOrObject(const char* p);
// Starting inside (after the opening character); end bounds the scan when given.
const char* SkipJSONNestedBody(const char* p, const char* end, char closing);
// The same after blanks; the bounded form fails past end.
const char* SkipJSONUntilClose(const char* p, char closing);
const char* SkipJSONArrayOrObjectBounded(const char* p, const char* end);
// count items and the separator after each (the last one in endOfObject);
// nullptr when the text ends first.
const char* SkipJSONItems(const char* p, int count, char* endOfObject = nullptr);
// A property name copied (escapes kept, at most 255 bytes); p moves after its
// separator. Empty, p unchanged, when malformed.
std::string ReadJSONPropName(const char*& p);
// The next item's text as it stands; p moves past the separator after it and its
// blanks (nullptr when the item does not end).
void ReadJSONItemAsRawJSON(const char*& p, std::string& text, char* endOfObject = nullptr);
// Item and member counts from just after "[" or "{"; -1 when malformed.
int JSONArrayItemCount(const char* p, const char* end = nullptr);
inline int JSONArrayItemCountBounded(const char* p, const char* end) { return JSONArrayItemCount(p, end); }
int JSONObjectMemberCount(const char* p);
// Comments and trailing commas blanked in place.
void StripJSONComments(char* p);
// One member of an object decoded in place: pointers into the caller's buffer
// (Value is nullptr for null).
struct TNameValuePUTF8Char {
    char* Name = nullptr;
    char* Value = nullptr;
    int32_t NameLen = 0;
    int32_t ValueLen = 0;
};
using TNameValuePUTF8CharDynArray = std::vector<TNameValuePUTF8Char>;
// The members of the first object in the text, names and values decoded in place
// (true and false as "1" and "0"; nested arrays and objects as their raw text
// with takeNested). Returns the position after the object, an empty text when the
// text ends there (or no text is given), nullptr when malformed.
char* DecodeJSONObjectPairs(char* p, TNameValuePUTF8CharDynArray& pairs, bool takeNested = false);
// An object split into a JSON array of its names and one of its values.
bool JSONObjectToArrays(const char* json, std::string& names, std::string& values);

// uriName followed by the object's members as name=value pairs, values URL-encoded:
// "?" before the first when includeQueryDelimiter, "&" between; names to ignore
// compare with ASCII case folded. An empty or malformed object adds nothing.
std::string UrlEncodeJSONObject(std::string_view uriName, std::string_view jsonObject,
                                const std::vector<std::string>& namesToIgnore = {},
                                bool includeQueryDelimiter = true);

bool IsValidPropName(const char* name);
// The next identifier of a text record definition, blanks and one comment skipped.
bool NextIdentifier(const char*& p, std::string& name);

} // namespace qul
