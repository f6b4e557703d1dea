#pragma once
// JSON of values by an explicit type description: enumerations and sets by
// their value names, records through the serializer registry, and the objects
// the writer knows (exceptions, text lists).

#include "utility/DynArrayHashed.h"
#include "utility/JsonSerializers.h"
#include "utility/Persistent.h"
#include "utility/RawUTF8List.h"
#include "utility/TextWriter.h"

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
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

// ---- dynamic arrays

// "[" items "]" (TDynArray::SaveToJSON): an array or element type with a
// registered writer writes each item through it (one indentation level deeper
// when its layout writes human-readable text); otherwise each item by its element
// kind (DynArray.h).
template <typename T>
void AddDynArrayJSON(TTextWriter& w, const TDynArray<T>& array)
{
    array.SaveToJSON(w);
}

template <typename T>
void AddDynArrayJSON(TTextWriter& w, const std::vector<T>& array)
{
    AddDynArrayJSON(w, TDynArray<T>(const_cast<std::vector<T>&>(array)));
}

template <typename T>
void AddDynArrayJSON(TTextWriter& w, TDynArrayHashed<T>& array)
{
    AddDynArrayJSON(w, array.Array());
}

// The array's JSON as one JSON string.
template <typename T>
void AddDynArrayJSONAsString(TTextWriter& w, const std::vector<T>& array)
{
    TTextWriter& inner = w.InternalJSONWriter();
    AddDynArrayJSON(inner, array);
    w.Add('"');
    w.AddJSONEscape(inner);
    w.Add('"');
}

// ---- values by their type

// An enumeration value and a set (null for a set without an enumeration).
inline void AddTypedJSON(TTextWriter& w, const TEnumTypeInfo& type, uint32_t value)
{
    AddTypedJSONEnum(w, type, value);
}
inline void AddTypedJSON(TTextWriter& w, const TSetTypeInfo& type, uint64_t bits)
{
    if (type.Element)
        AddTypedJSONSet(w, *type.Element, bits);
    else
        w.AddNoJSONEscape("null");
}
inline void AddTypedJSON(TTextWriter& w, const void* record, const TRecordType& type)
{
    AddRecordJSON(w, record, type);
}
inline void AddTypedJSON(TTextWriter& w, const TVariant& value)
{
    AddVariant(w, value, TTextWriterKind::twJSONEscape);
}

template <typename T>
struct IsDynArray : std::false_type {};
template <typename E>
struct IsDynArray<TDynArray<E>> : std::true_type {};

// An object (fully expanded), a described record, a dynamic array; values of
// any other kind write null.
template <typename T>
void AddTypedJSON(TTextWriter& w, const T& value)
{
    if constexpr (std::is_convertible_v<T, const TQulPersistent*>)
        WriteObject(w, static_cast<const TQulPersistent*>(value), woFullExpand);
    else if constexpr (std::is_same_v<T, TRawUTF8List>)
        WriteObject(w, value, woFullExpand);
    else if constexpr (DescribedRecord<T>)
        AddRecordJSON(w, &value, QulRecordType(&value));
    else if constexpr (record_detail::IsVector<T>::value || IsDynArray<T>::value)
        AddDynArrayJSON(w, value);
    else
        w.AddNoJSONEscape("null");
}

namespace typed_json_detail {

template <typename F>
std::string Text(uint32_t writerOptions, F&& write)
{
    TRawByteStringStream stream;
    TTextWriterWithEcho w(&stream, TTextWriter::StackBufferSize);
    w.CustomOptions() |= writerOptions;
    write(w);
    return w.Text();
}

} // namespace typed_json_detail

// The typed JSON of a value as a text, with extra writer options.
inline std::string TypedValueToJSON(const TEnumTypeInfo& type, uint32_t value, uint32_t writerOptions)
{
    return typed_json_detail::Text(writerOptions, [&](TTextWriter& w) { AddTypedJSON(w, type, value); });
}
inline std::string TypedValueToJSON(const TSetTypeInfo& type, uint64_t bits, uint32_t writerOptions)
{
    return typed_json_detail::Text(writerOptions, [&](TTextWriter& w) { AddTypedJSON(w, type, bits); });
}
inline std::string TypedValueToJSON(const void* record, const TRecordType& type, uint32_t writerOptions)
{
    return typed_json_detail::Text(writerOptions, [&](TTextWriter& w) { AddTypedJSON(w, record, type); });
}
template <typename T>
std::string TypedValueToJSON(const T& value, uint32_t writerOptions)
{
    return typed_json_detail::Text(writerOptions, [&](TTextWriter& w) { AddTypedJSON(w, value); });
}

} // namespace qul
