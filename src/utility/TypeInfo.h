#pragma once
// Enumeration and set values read back by name, variants compared with texts, and
// objects written as standard JSON.

#include "utility/DocVariant.h"
#include "utility/TypedJson.h"
#include "utility/Variant.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qul {

// The name without its leading lower-case letters a..z (tkInteger gives Integer);
// a name made only of lower-case letters stays whole.
std::string_view TrimLowerCasePrefix(std::string_view name);
// Index of the first name of the same length equal with bit 5 ignored; -1.
int FindShortStringListExact(const std::vector<std::string>& names, std::string_view text);
// The same against each name without its leading lower-case letters.
int FindShortStringListTrimLowerCase(const std::vector<std::string>& names, std::string_view text);

// The value's name; empty for no type or a value above the highest.
std::string_view GetEnumNameByIndex(const TEnumTypeInfo* type, uint32_t value);
// Every value name without its lower-case prefix (TrimLowerCasePrefix); empty for no type.
std::vector<std::string> GetEnumNamesUTF8(const TEnumTypeInfo* type);

// The ordinal named by the text (exactly, then with alsoTrimmed without the
// lower-case prefixes); -1 when absent, for an empty text or no type.
int GetEnumNameValue(const TEnumTypeInfo* type, std::string_view text, bool alsoTrimmed = false);
// A set of the enumeration read in place at p: a JSON number, or an array of value
// names ("*" for all). p moves past the next end-of-field character, which goes to
// endOfObject; p becomes nullptr when the text ends first or an item is malformed
// (the bits gathered so far are returned).
uint64_t GetSetNameValue(const TEnumTypeInfo* element, char*& p, char& endOfObject);

// Whether the variant holds the value the text stands for (see the table of cases
// in the tests): null and empty match an empty text, numbers the text's number.
bool VariantEqualsText(const TVariant& v, std::string_view text, bool caseSensitive);

// The JSON of anything WriteObject writes, in standard JSON ("null" for nullptr).
template <typename... A>
std::string ObjectToJSON(uint32_t options, const A&... object)
{
    TRawByteStringStream stream;
    TTextWriterWithEcho w(&stream, TTextWriter::StackBufferSize);
    w.CustomOptions() |= twoForceJSONStandard;
    WriteObject(w, object..., options);
    return w.Text();
}

// That JSON parsed as a document with the fast options.
template <typename... A>
TVariant ObjectToDocVariant(uint32_t writerOptions, const A&... object)
{
    TVariant v;
    ParseJSONToVariant(ObjectToJSON(writerOptions, object...), v, JSON_OPTIONS_FAST);
    return v;
}

// An array of each object's document; an empty list leaves the document undefined.
template <typename T>
void InitArrayFromObjects(TDocVariantData& doc, const std::vector<const T*>& objects, uint16_t options,
                          uint32_t writerOptions = 0)
{
    std::vector<TVariant> values;
    for (const T* object : objects)
        values.push_back(object ? ObjectToDocVariant(writerOptions, *object) : ObjectToDocVariant(writerOptions, nullptr));
    doc.InitArrayFromVariants(std::move(values), options);
}

} // namespace qul
