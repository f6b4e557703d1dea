#pragma once
// JSON of values by an explicit type description: enumerations and sets by
// their value names, records through the serializer registry, and the objects
// the writer knows (exceptions, text lists).

#include "utility/JsonSerializers.h"
#include "utility/RawUTF8List.h"
#include "utility/TextWriter.h"

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace qul {

// An enumeration: its name and the names of its values 0..highest.
struct TEnumTypeInfo {
    std::string Name;
    std::vector<std::string> Names;
    int Highest() const { return int(Names.size()) - 1; }
};

// An ordinal as its number, its quoted name, or "name":true, by the writer's
// enumeration options.
void AddTypedJSONEnum(TTextWriter& w, const TEnumTypeInfo& type, uint32_t value);
// A set of the enumeration (bit i: value i) as a number, an array of names, or an
// object of booleans, by the writer's enumeration options.
void AddTypedJSONSet(TTextWriter& w, const TEnumTypeInfo& element, uint64_t bits);
inline void AddTypedJSON(TTextWriter& w, const TVariant& value) { AddVariant(w, value, TTextWriterKind::twJSONEscape); }
inline void AddTypedJSON(TTextWriter& w, const void* record, const TRecordType& type) { AddRecordJSON(w, record, type); }

enum TTextWriterWriteObjectOption : uint32_t {
    woHumanReadable = 1u << 0,
    woDontStoreDefault = 1u << 1,
    woFullExpand = 1u << 2,
    woStoreClassName = 1u << 3,
    woStorePointer = 1u << 4,
    woStoreStoredFalse = 1u << 5,
    woHumanReadableFullSetsAsStar = 1u << 6,
    woHumanReadableEnumSetAsComment = 1u << 7,
    woEnumSetsAsText = 1u << 8,
    woDateTimeWithMagic = 1u << 9,
    woDateTimeWithZSuffix = 1u << 10,
    woTimeLogAsText = 1u << 11,
    woIDAsIDstr = 1u << 12,
    woSQLRawBlobAsBase64 = 1u << 13,
    woHideQulPersistentPassword = 1u << 14,
    woObjectListWontStoreClassName = 1u << 15,
    woDontStoreEmptyString = 1u << 16,
    woDontStoreInherited = 1u << 17,
    woInt64AsHex = 1u << 18,
    woDontStore0 = 1u << 19,
};

// null.
void WriteObject(TTextWriter& w, std::nullptr_t, uint32_t options = 0);
// An object with one member: the class name, and the message as its value.
void WriteObject(TTextWriter& w, std::string_view className, const std::exception& e, uint32_t options = 0);
// An array of the list's texts.
void WriteObject(TTextWriter& w, const TRawUTF8List& list, uint32_t options = 0);
// A list of UTF-16 strings: an array of them, escaped.
void WriteObject(TTextWriter& w, const std::vector<std::u16string>& strings, uint32_t options = 0);
// A library object: null for nullptr; a list (TQulList, TQulObjectList) with
// woFullExpand: {"<list instance name>":[<instance names of its items>]} (the
// untyped items of a TQulList as "(address)"); null for anything else.
void WriteObject(TTextWriter& w, const TQulPersistent* instance, uint32_t options = 0);
// "[" WriteObject of each object "]".
void AddObjArrayJSON(TTextWriter& w, const std::vector<TQulPersistent*>& objects, uint32_t options = 0);
// The JSON of WriteObject as one JSON string.
template <typename... A>
void WriteObjectAsString(TTextWriter& w, const A&... args)
{
    TRawByteStringStream stream;
    TTextWriter inner(&stream, TTextWriter::StackBufferSize);
    WriteObject(inner, args...);
    w.AddJSONString(inner.Text());
}

// A text of the typed JSON of an enumeration value with extra writer options.
std::string TypedValueToJSON(const TEnumTypeInfo& type, uint32_t value, uint32_t writerOptions);

} // namespace qul
