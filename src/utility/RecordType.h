#pragma once
// Records described for the binary and JSON serializers: a text definition
// (RecordText.h) bound, member by member and in order, to member pointers of a
// C++ struct. Each bound member is checked against its definition type (kind and
// byte size); the definition gives the member names and the 32-bit layout sizes
// of the saved forms.
//
//   struct TPoint { int32_t X; double Y; };
//   const TRecordType& PointType = TRecordType::Make<TPoint>("TPoint", "X:integer Y:double",
//                                                            &TPoint::X, &TPoint::Y);
//
// Nested records ("{...}") and arrays of records ("[...]") bind through
// Nested(&R::member, nestedType), whose definition must match the nested one.

#include "utility/FormatUTF8.h"
#include "utility/HexBase64.h"
#include "utility/QulException.h"
#include "utility/RecordText.h"
#include "utility/Variant.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace qul {

struct TRecordType;

// The operations on a std::vector member that the serializers need.
struct TVectorOps {
    size_t (*Size)(const void* vec) = nullptr;
    void (*Resize)(void* vec, size_t n) = nullptr;
    void* (*At)(void* vec, size_t i) = nullptr;
};

struct TBoundMember {
    const TJSONRecordNode* Node = nullptr;
    std::function<void*(void*)> Address;
    // Arrays: the vector; its elements are records of Record, or simple values
    // of Element (the array node's unnamed element).
    TVectorOps Vector;
    const TJSONRecordNode* Element = nullptr;
    // Nested records, and the element type of arrays of records.
    const TRecordType* Record = nullptr;
    // Static arrays (std::array): Count items, Stride bytes apart, each read and
    // written as Item says.
    std::shared_ptr<const TBoundMember> Item;
    int Count = 0;
    size_t Stride = 0;

    void* At(const void* record) const { return Address(const_cast<void*>(record)); }
    void* ItemAt(const void* data, int i) const
    {
        return const_cast<char*>(static_cast<const char*>(data)) + size_t(i) * Stride;
    }
};

template <typename R, typename M>
struct TNestedMember {
    M R::*Member;
    const TRecordType* Type;
};
template <typename R, typename M>
TNestedMember<R, M> Nested(M R::*member, const TRecordType& type)
{
    return {member, &type};
}

struct TRecordType {
    std::string Name;
    std::string Definition;
    std::type_index Type = typeid(void);
    const TJSONRecordNode* Root = nullptr;
    std::vector<TBoundMember> Members;
    int Size = 0;         // bytes of the 32-bit layout
    bool Managed = false; // holds texts, variants or arrays (element kind tkRecord)
    // A new record as its default constructor makes it (RecordClear zeros the
    // described members); unset for types that cannot be made without arguments.
    std::function<std::shared_ptr<void>()> NewZeroed;

    // The description of R, built once per definition and kept for the program's life.
    template <typename R, typename... M>
    static const TRecordType& Make(std::string_view name, std::string_view definition, M... members);

    template <typename R, typename M>
    void Bind(size_t index, M R::*member);
    template <typename R, typename M>
    void Bind(size_t index, TNestedMember<R, M> nested);

private:
    template <typename E>
    void BindItems(TBoundMember& b, const TJSONSimpleType& array, size_t count);
    void Start(std::string_view name, std::type_index type, std::string_view definition, size_t bound);
    void Finish();
    [[noreturn]] void Mismatch(const TJSONRecordNode& node, std::string_view what) const;
    void CheckNested(const TJSONRecordNode& node, const TRecordType& nested) const;
    static const TRecordType& Keep(TRecordType type);
    static bool SameRecordName(std::string_view a, std::string_view b);
};

// A member bound to a described record: a nested record, or a member of a
// registered record type.
inline bool IsRecordMember(const TBoundMember& m)
{
    return m.Record && m.Node->PropertyType != TJSONCustomParserRTTIType::ptArray;
}

namespace record_detail {

template <typename T>
struct IsStdArray : std::false_type {};
template <typename E, size_t N>
struct IsStdArray<std::array<E, N>> : std::true_type {
    using Element = E;
};

template <typename T>
struct IsVector : std::false_type {};
template <typename E>
struct IsVector<std::vector<E>> : std::true_type {
    using Element = E;
};

// Whether a C++ member of type T can hold a value of the node's type.
template <typename T>
bool Fits(const TJSONRecordNode& node)
{
    using enum TJSONCustomParserRTTIType;
    const auto t = node.PropertyType;
    if (t == ptCustom)
        return std::is_trivially_copyable_v<T> && int(sizeof(T)) == node.DataSize;
    if constexpr (std::is_same_v<T, std::string>)
        return t == ptRawUTF8 || t == ptRawByteString || t == ptRawJSON;
    else if constexpr (std::is_same_v<T, std::u16string>)
        return t == ptString || t == ptQulUnicode || t == ptUnicodeString || t == ptWideString;
    else if constexpr (std::is_same_v<T, TVariant>)
        return t == ptVariant;
    else if constexpr (IsVector<T>::value)
        return t == ptArray;
    else if constexpr (std::is_same_v<T, long double>)
        return t == ptExtended;
    else if constexpr (std::is_same_v<T, bool>)
        return t == ptBoolean;
    else if constexpr (std::is_same_v<T, float>)
        return t == ptSingle;
    else if constexpr (std::is_same_v<T, double>)
        return t == ptDouble || t == ptDateTime || t == ptDateTimeMS;
    else if constexpr (std::is_same_v<T, TGUID>)
        return t == ptGUID;
    else if constexpr (std::is_integral_v<T>)
        return (t == ptByte || t == ptWord || t == ptInteger || t == ptCardinal || t == ptInt64 ||
                t == ptQWord || t == ptCurrency || t == ptID || t == ptTimeLog) &&
               int(sizeof(T)) == node.DataSize;
    else
        return false;
}

template <typename E>
TVectorOps VectorOpsOf()
{
    using V = std::vector<E>;
    TVectorOps ops;
    ops.Size = [](const void* v) { return static_cast<const V*>(v)->size(); };
    ops.Resize = [](void* v, size_t n) { static_cast<V*>(v)->resize(n); };
    ops.At = [](void* v, size_t i) -> void* { return &(*static_cast<V*>(v))[i]; };
    return ops;
}

} // namespace record_detail

template <typename R, typename... M>
const TRecordType& TRecordType::Make(std::string_view name, std::string_view definition, M... members)
{
    TRecordType type;
    type.Start(name, typeid(R), definition, sizeof...(M));
    size_t i = 0;
    (type.Bind(i++, members), ...);
    if constexpr (std::is_default_constructible_v<R>)
        type.NewZeroed = [] { return std::shared_ptr<void>(std::make_shared<R>()); };
    type.Finish();
    return Keep(std::move(type));
}

template <typename R, typename M>
void TRecordType::Bind(size_t index, M R::*member)
{
    TBoundMember& b = Members[index];
    const TJSONRecordNode& node = *b.Node;
    b.Address = [member](void* r) -> void* { return &(static_cast<R*>(r)->*member); };
    if constexpr (record_detail::IsStdArray<M>::value) {
        const TJSONSimpleType* array = node.PropertyType == TJSONCustomParserRTTIType::ptCustom
                                           ? FindJSONSimpleType(node.CustomTypeName)
                                           : nullptr;
        if (array && array->Kind == TJSONSimpleKind::skStaticArray) {
            BindItems<typename record_detail::IsStdArray<M>::Element>(b, *array, std::tuple_size_v<M>);
            return;
        }
    }
    if (!record_detail::Fits<M>(node))
        Mismatch(node, typeid(M).name());
    if constexpr (record_detail::IsVector<M>::value) {
        using E = typename record_detail::IsVector<M>::Element;
        const auto& nested = *node.NestedProperty;
        if (nested.size() != 1 || !nested.front().Name.empty())
            Mismatch(node, "an array of records needs Nested()");
        if (!record_detail::Fits<E>(nested.front()))
            Mismatch(node, typeid(E).name());
        b.Vector = record_detail::VectorOpsOf<E>();
        b.Element = &nested.front();
    }
}

// The items of a static array: simple values, or records of a registered type.
template <typename E>
void TRecordType::BindItems(TBoundMember& b, const TJSONSimpleType& array, size_t count)
{
    auto item = std::make_shared<TBoundMember>();
    item->Node = &array.Item;
    bool fits = false;
    const bool record = array.Item.PropertyType == TJSONCustomParserRTTIType::ptCustom &&
                        !FindJSONSimpleType(array.Item.CustomTypeName);
    if (record) {
        item->Record = RegisteredRecordType(array.Item.CustomTypeName);
        fits = item->Record && item->Record->Type == typeid(E);
    } else {
        fits = record_detail::Fits<E>(array.Item);
    }
    if (!fits || count != size_t(array.Count))
        Mismatch(*b.Node, typeid(E).name());
    b.Item = std::move(item);
    b.Count = array.Count;
    b.Stride = sizeof(E);
}

template <typename R, typename M>
void TRecordType::Bind(size_t index, TNestedMember<R, M> nested)
{
    TBoundMember& b = Members[index];
    const TJSONRecordNode& node = *b.Node;
    auto member = nested.Member;
    b.Address = [member](void* r) -> void* { return &(static_cast<R*>(r)->*member); };
    b.Record = nested.Type;
    if constexpr (record_detail::IsVector<M>::value) {
        using E = typename record_detail::IsVector<M>::Element;
        if (node.PropertyType != TJSONCustomParserRTTIType::ptArray || nested.Type->Type != typeid(E))
            Mismatch(node, typeid(M).name());
        b.Vector = record_detail::VectorOpsOf<E>();
    } else if (node.PropertyType == TJSONCustomParserRTTIType::ptCustom) {
        // A member of a registered record type, named in the definition.
        if (nested.Type->Type != typeid(M) || !SameRecordName(node.CustomTypeName, nested.Type->Name) ||
            node.DataSize != nested.Type->Size)
            Mismatch(node, typeid(M).name());
        return;
    } else {
        if (node.PropertyType != TJSONCustomParserRTTIType::ptRecord || nested.Type->Type != typeid(M))
            Mismatch(node, typeid(M).name());
    }
    CheckNested(node, *nested.Type);
}

// Binary form of a record (varint texts, variant and array forms, other members
// as their bytes). RecordSaveLength is the length RecordSave writes. A variant
// without a binary form (its JSON cannot be written) makes RecordSave raise
// EQulException and RecordSaveLength answer 0.
size_t RecordSaveLength(const void* record, const TRecordType& type);
void RecordSave(const void* record, const TRecordType& type, std::string& dest);
std::string RecordSave(const void* record, const TRecordType& type);
// Bounded by end; nullptr on truncated or malformed data (the record may then be
// partly overwritten).
const uint8_t* RecordLoad(void* record, const uint8_t* p, const uint8_t* end, const TRecordType& type);
bool RecordLoad(void* record, std::string_view bytes, const TRecordType& type);
bool RecordEquals(const void* a, const void* b, const TRecordType& type);
// Every member of the layout to zero: 0, false, empty texts, variants and arrays.
void RecordClear(void* record, const TRecordType& type);

// Binary form of an array of records (the dynamic-array form, element kind 14 for
// records with managed members, else 0).
void RecordArraySave(const void* vec, const TBoundMember& member, std::string& dest);

} // namespace qul
