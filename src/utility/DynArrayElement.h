#pragma once
// What the dynamic-array wrapper (DynArray.h) needs of an element type: its kind,
// the kinds its storage can take, its code and size in the binary form, its saved
// form, equality, and the JSON of the types that have no simple kind.
//
// Element types: plain values (numbers, Booleans, Currency, TGUID, THash256,
// THash512 and other trivially copyable types), std::string, std::u16string,
// TVariant, nested std::vector of any of these, and described records. A record
// type R is described by a function found by argument lookup:
//   const TRecordType& QulRecordType(const R*);

#include "utility/DocVariant.h"
#include "utility/DynArrayKind.h"
#include "utility/FormatUTF8.h"
#include "utility/ItemCompare.h"
#include "utility/JsonSerializers.h"
#include "utility/RecordType.h"
#include "utility/TextWriter.h"
#include "utility/VarInt.h"
#include "utility/Variant.h"

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace qul {

// Element kinds of the binary form (the type-kind codes).
enum : uint8_t { tkLString = 10, tkWString = 11, tkVariant = 12, tkRecord = 14, tkDynArray = 17, tkUString = 18 };

template <typename R>
concept DescribedRecord = requires(const R* r) {
    { QulRecordType(r) } -> std::same_as<const TRecordType&>;
};

// Items held in their bytes, whose kind comes from their type.
template <typename T>
concept PlainItem = std::is_trivially_copyable_v<T> && !DescribedRecord<T>;

// Items written and read through the JSON of their kind.
template <typename T>
concept KindItem = PlainItem<T> || std::is_same_v<T, std::string> || std::is_same_v<T, std::u16string> ||
                   std::is_same_v<T, TVariant>;

template <typename T>
struct TDynArrayElement;

template <typename T>
class TDynArray;

// Numbers, Booleans, dates, hashes and other plain bytes.
template <PlainItem T>
struct TDynArrayElement<T> {
    static constexpr TDynArrayKind Kind()
    {
        if constexpr (std::is_same_v<T, bool>)
            return djBoolean;
        else if constexpr (std::is_same_v<T, Currency>)
            return djCurrency;
        else if constexpr (std::is_same_v<T, float>)
            return djSingle;
        else if constexpr (std::is_same_v<T, double>)
            return djDouble;
        else if constexpr (std::is_floating_point_v<T>)
            return djNone; // long double: its bytes
        else if constexpr (std::is_integral_v<T> && sizeof(T) == 4)
            return std::is_signed_v<T> ? djInteger : djCardinal;
        else if constexpr (std::is_integral_v<T> && sizeof(T) == 8)
            return std::is_signed_v<T> ? djInt64 : djQWord;
        else
            return sizeof(T) == 1 ? djByte : sizeof(T) == 2 ? djWord : sizeof(T) == 4 ? djInteger
                 : sizeof(T) == 8 ? djInt64 : sizeof(T) == 16 ? djHash128 : sizeof(T) == 32 ? djHash256
                 : sizeof(T) == 64 ? djHash512 : djNone;
    }
    // The kinds that read the item's leading bytes the same way (numbers keep
    // their float or integer nature; other types take any plain kind that fits).
    static bool Fits(TDynArrayKind k)
    {
        if (k == Kind())
            return k != djNone;
        if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, Currency> || std::is_same_v<T, float>)
            return false;
        else if constexpr (std::is_floating_point_v<T>)
            return sizeof(T) == 8 && (k == djDateTime || k == djDateTimeMS);
        else if constexpr (std::is_integral_v<T>)
            return KnownTypeSize[k] == int(sizeof(T)) && k != djBoolean && k != djSingle && k != djDouble &&
                   k != djDateTime && k != djDateTimeMS && k != djInterface && k != djVariant &&
                   !(k >= djRawUTF8 && k <= djQulUnicode);
        else
            return DynArrayKindIsPlain(k) && KnownTypeSize[k] <= int(sizeof(T));
    }
    // JSON takes a forced kind only when it covers the whole item. A record's
    // bytes are written as one number or hash only when no padding can be among
    // them (else the one-string binary form).
    static TDynArrayKind JSONKind(TDynArrayKind k)
    {
        if constexpr (!std::is_scalar_v<T> && !std::has_unique_object_representations_v<T>)
            return djNone;
        else
            return KnownTypeSize[k] == int(sizeof(T)) ? k : Kind();
    }
    static uint8_t KindCode(TDynArrayKind) { return 0; }
    static uint32_t ElemSize() { return sizeof(T); }
    static size_t MinSaved() { return sizeof(T); }
    static void Save(const T& v, std::string& dest) { dest.append(reinterpret_cast<const char*>(&v), sizeof(T)); }
    static bool Load(const uint8_t*& p, const uint8_t* end, T& v)
    {
        if (size_t(end - p) < sizeof(T))
            return false;
        std::memcpy(&v, p, sizeof(T));
        p += sizeof(T);
        return true;
    }
    static bool Equal(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }
};

// 8-bit texts: UTF-8 (djRawUTF8), Windows-1252 (djWinAnsi) or bytes (djRawByteString).
template <>
struct TDynArrayElement<std::string> {
    static constexpr TDynArrayKind Kind() { return djRawUTF8; }
    static bool Fits(TDynArrayKind k) { return k == djRawUTF8 || k == djWinAnsi || k == djRawByteString; }
    static TDynArrayKind JSONKind(TDynArrayKind k) { return k; }
    static uint8_t KindCode(TDynArrayKind) { return tkLString; }
    static uint32_t ElemSize() { return 4; }
    static size_t MinSaved() { return 1; }
    static void Save(const std::string& v, std::string& dest) { AppendVarString(v, dest); }
    static bool Load(const uint8_t*& p, const uint8_t* end, std::string& v) { return ReadVarString(p, end, v); }
    static bool Equal(const std::string& a, const std::string& b) { return a == b; }
};

// UTF-16 texts: UnicodeString (djString, djQulUnicode) or wide string (djWideString).
template <>
struct TDynArrayElement<std::u16string> {
    static constexpr TDynArrayKind Kind() { return djString; }
    static bool Fits(TDynArrayKind k) { return k == djString || k == djWideString || k == djQulUnicode; }
    static TDynArrayKind JSONKind(TDynArrayKind k) { return k; }
    static uint8_t KindCode(TDynArrayKind k) { return k == djWideString ? tkWString : tkUString; }
    static uint32_t ElemSize() { return 4; }
    static size_t MinSaved() { return 1; }
    static void Save(const std::u16string& v, std::string& dest)
    {
        AppendVarUInt32(uint32_t(v.size() * 2), dest);
        for (char16_t c : v)
            AppendRaw(uint16_t(c), dest);
    }
    static bool Load(const uint8_t*& p, const uint8_t* end, std::u16string& v)
    {
        std::string bytes;
        if (!ReadVarString(p, end, bytes))
            return false;
        v.resize(bytes.size() / 2);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = char16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
        return true;
    }
    static bool Equal(const std::u16string& a, const std::u16string& b) { return a == b; }
};

template <>
struct TDynArrayElement<TVariant> {
    static constexpr TDynArrayKind Kind() { return djVariant; }
    static bool Fits(TDynArrayKind k) { return k == djVariant; }
    static TDynArrayKind JSONKind(TDynArrayKind k) { return k; }
    static uint8_t KindCode(TDynArrayKind) { return tkVariant; }
    static uint32_t ElemSize() { return 16; }
    static size_t MinSaved() { return 2; }
    // Raises rather than leave the item out of the saved form.
    static void Save(const TVariant& v, std::string& dest) { SaveVariantBinaryOrRaise(v, dest); }
    static bool Load(const uint8_t*& p, const uint8_t* end, TVariant& v)
    {
        const uint8_t* next = LoadVariantBinary(v, p, end, JSON_OPTIONS_FAST);
        if (!next)
            return false;
        p = next;
        return true;
    }
    static bool Equal(const TVariant& a, const TVariant& b) { return CompareVariantItems(&a, &b) == 0; }
};

// A nested array: its own binary form and JSON array.
template <typename E>
struct TDynArrayElement<std::vector<E>> {
    static constexpr TDynArrayKind Kind() { return djNone; }
    static bool Fits(TDynArrayKind) { return false; }
    static uint8_t KindCode(TDynArrayKind) { return tkDynArray; }
    static uint32_t ElemSize() { return 4; }
    static size_t MinSaved() { return 3; }
    static void Save(const std::vector<E>& v, std::string& dest)
    {
        dest += TDynArray<E>(const_cast<std::vector<E>&>(v)).SaveTo();
    }
    static bool Load(const uint8_t*& p, const uint8_t* end, std::vector<E>& v)
    {
        const uint8_t* next = TDynArray<E>(v).LoadFrom(p, end);
        if (!next)
            return false;
        p = next;
        return true;
    }
    static bool Equal(const std::vector<E>& a, const std::vector<E>& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!TDynArrayElement<E>::Equal(a[i], b[i]))
                return false;
        return true;
    }
    static void WriteJSON(TTextWriter& w, const std::vector<E>& v)
    {
        TDynArray<E>(const_cast<std::vector<E>&>(v)).SaveToJSON(w);
    }
    // The separator must follow the closing bracket directly.
    static char* ReadJSON(char* p, std::vector<E>& v, char& ec, uint16_t variantOptions)
    {
        ec = 0;
        char* after = TDynArray<E>(v).LoadFromJSON(p, nullptr, variantOptions);
        if (!after || !*after)
            return nullptr;
        ec = *after;
        return ec == ',' || ec == ']' || ec == '}' ? after + 1 : nullptr;
    }
};

// A described record: its binary record form, and JSON by the registration of its
// array or record type (or the whole array as one Base64 string of its binary
// form when it has none).
template <DescribedRecord R>
struct TDynArrayElement<R> {
    static const TRecordType& Type() { return QulRecordType(static_cast<const R*>(nullptr)); }
    static constexpr TDynArrayKind Kind() { return djNone; }
    static TRecordFirstField FirstField()
    {
        static const R sample{};
        return RecordFirstField(Type(), &sample, sizeof(R));
    }
    // The kind of its leading field, or a plain kind within its leading plain bytes.
    static bool Fits(TDynArrayKind k)
    {
        const TRecordFirstField first = FirstField();
        return k != djNone && (k == first.Kind || (DynArrayKindIsPlain(k) && KnownTypeSize[k] <= first.PlainBytes));
    }
    static uint8_t KindCode(TDynArrayKind) { return Type().Managed ? tkRecord : 0; }
    static uint32_t ElemSize() { return uint32_t(Type().Size); }
    static size_t MinSaved() { return 1; }
    static void Save(const R& v, std::string& dest) { RecordSave(&v, Type(), dest); }
    static bool Load(const uint8_t*& p, const uint8_t* end, R& v)
    {
        const uint8_t* next = RecordLoad(&v, p, end, Type());
        if (!next)
            return false;
        p = next;
        return true;
    }
    static bool Equal(const R& a, const R& b) { return RecordEquals(&a, &b, Type()); }
    static const TJSONCustomParserRegistration* Registration()
    {
        auto& parsers = GlobalJSONParsers();
        const auto* r = parsers.Registration(parsers.DynArraySearch(typeid(std::vector<R>), Type(), true));
        return r && r->Writer && r->Reader ? r : nullptr;
    }
    static bool HasJSON() { return Registration() != nullptr; }
    // The callbacks are called through copies: they may add registrations.
    static void WriteJSON(TTextWriter& w, const R& v)
    {
        const TDynArrayJSONCustomWriter writer = Registration()->Writer;
        writer(w, &v);
    }
    // The registered reader stops at the separator after the record.
    static char* ReadJSON(char* p, R& v, char& ec, uint16_t variantOptions)
    {
        ec = 0;
        bool valid = false;
        const TDynArrayJSONCustomReader reader = Registration()->Reader;
        char* next = reader(p, &v, valid, variantOptions);
        if (!valid || !next)
            return nullptr;
        ec = *next;
        return *next ? next + 1 : next;
    }
};

} // namespace qul
