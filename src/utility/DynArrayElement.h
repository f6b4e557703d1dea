#pragma once
// What the dynamic-array wrapper (DynArray.h) needs of an element type: its kind
// code and size in the binary form, its saved form, its JSON, and equality.
//
// Element types: numbers and Booleans, std::string, std::u16string, TVariant,
// nested std::vector of any of these, and described records. A record type R is
// described by a function found by argument lookup:
//   const TRecordType& QulRecordType(const R*);

#include "utility/DocVariant.h"
#include "utility/FloatText.h"
#include "utility/HexBase64.h"
#include "utility/ItemCompare.h"
#include "utility/Json.h"
#include "utility/JsonSerializers.h"
#include "utility/RecordType.h"
#include "utility/TextWriter.h"
#include "utility/Utf8.h"
#include "utility/VarInt.h"
#include "utility/Variant.h"

#include <cstdlib>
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

template <typename T>
struct TDynArrayElement;

template <typename T>
class TDynArray;

// Reads one simple value at p; the position after its separator (in ec), or
// nullptr. `string` tells whether the value must be a JSON string.
inline char* ReadJSONSimpleValue(char* p, bool string, char*& value, char& ec)
{
    char* next = nullptr;
    bool wasString = false;
    ec = 0;
    value = ParseJSONValueInPlace(p, next, &wasString, &ec, nullptr);
    if (!value || wasString != string)
        return nullptr;
    return next ? next : value + std::strlen(value);
}

template <typename T>
    requires std::is_arithmetic_v<T>
struct TDynArrayElement<T> {
    static uint8_t KindCode() { return 0; }
    static uint32_t ElemSize() { return sizeof(T); }
    static size_t MinSaved() { return sizeof(T); }
    static void Save(const T& v, std::string& dest) { AppendRaw(v, dest); }
    static bool Load(const uint8_t*& p, const uint8_t* end, T& v)
    {
        if (size_t(end - p) < sizeof(T))
            return false;
        std::memcpy(&v, p, sizeof(T));
        p += sizeof(T);
        return true;
    }
    static bool Equal(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }
    static void WriteJSON(TTextWriter& w, const T& v)
    {
        if constexpr (std::is_same_v<T, bool>)
            w.AddBoolean(v);
        else if constexpr (std::is_same_v<T, float>)
            w.AddSingle(v);
        else if constexpr (std::is_floating_point_v<T>)
            w.AddDouble(v);
        else if constexpr (std::is_signed_v<T>)
            w.Add(int64_t(v));
        else
            w.AddQ(uint64_t(v));
    }
    static char* ReadJSON(char* p, T& v, char& ec)
    {
        char* value;
        char* next = ReadJSONSimpleValue(p, false, value, ec);
        if (!next)
            return nullptr;
        if constexpr (std::is_same_v<T, bool>)
            v = !(std::strcmp(value, "0") == 0 || std::strncmp(value, "fals", 4) == 0);
        else if constexpr (std::is_floating_point_v<T>)
            v = T(std::strtod(value, nullptr));
        else if constexpr (std::is_signed_v<T>)
            v = T(std::strtoll(value, nullptr, 10));
        else
            v = T(std::strtoull(value, nullptr, 10));
        return next;
    }
};

template <>
struct TDynArrayElement<std::string> {
    static uint8_t KindCode() { return tkLString; }
    static uint32_t ElemSize() { return 4; }
    static size_t MinSaved() { return 1; }
    static void Save(const std::string& v, std::string& dest) { AppendVarString(v, dest); }
    static bool Load(const uint8_t*& p, const uint8_t* end, std::string& v) { return ReadVarString(p, end, v); }
    static bool Equal(const std::string& a, const std::string& b) { return a == b; }
    static void WriteJSON(TTextWriter& w, const std::string& v) { w.AddJSONString(v); }
    static char* ReadJSON(char* p, std::string& v, char& ec)
    {
        char* value;
        char* next = ReadJSONSimpleValue(p, true, value, ec);
        if (next)
            v = value;
        return next;
    }
};

template <>
struct TDynArrayElement<std::u16string> {
    static uint8_t KindCode() { return tkUString; }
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
    static void WriteJSON(TTextWriter& w, const std::u16string& v)
    {
        w.Add('"');
        w.AddJSONEscapeW(v);
        w.Add('"');
    }
    static char* ReadJSON(char* p, std::u16string& v, char& ec)
    {
        char* value;
        char* next = ReadJSONSimpleValue(p, true, value, ec);
        if (next)
            v = UTF8ToUnicodeString(value);
        return next;
    }
};

template <>
struct TDynArrayElement<TVariant> {
    static uint8_t KindCode() { return tkVariant; }
    static uint32_t ElemSize() { return 16; }
    static size_t MinSaved() { return 2; }
    static void Save(const TVariant& v, std::string& dest) { SaveVariantBinary(v, dest); }
    static bool Load(const uint8_t*& p, const uint8_t* end, TVariant& v)
    {
        const uint8_t* next = LoadVariantBinary(v, p, end, JSON_OPTIONS_FAST);
        if (!next)
            return false;
        p = next;
        return true;
    }
    static bool Equal(const TVariant& a, const TVariant& b) { return CompareVariantItems(&a, &b) == 0; }
    static void WriteJSON(TTextWriter& w, const TVariant& v) { AddVariant(w, v); }
    static char* ReadJSON(char* p, TVariant& v, char& ec)
    {
        ec = 0;
        return JSONToAnyVariant(v, p, &ec, JSON_OPTIONS_FAST);
    }
};

// A 128-bit hash or GUID: its 16 bytes; in JSON lower-case hexadecimal, last
// byte first (a string of any other length than 32 digits reads as zeros).
template <>
struct TDynArrayElement<TGUID> {
    static uint8_t KindCode() { return 0; }
    static uint32_t ElemSize() { return 16; }
    static size_t MinSaved() { return 16; }
    static void Save(const TGUID& v, std::string& dest) { dest.append(reinterpret_cast<const char*>(&v), 16); }
    static bool Load(const uint8_t*& p, const uint8_t* end, TGUID& v)
    {
        if (end - p < 16)
            return false;
        std::memcpy(&v, p, 16);
        p += 16;
        return true;
    }
    static bool Equal(const TGUID& a, const TGUID& b) { return std::memcmp(&a, &b, 16) == 0; }
    static void WriteJSON(TTextWriter& w, const TGUID& v) { w.AddBinToHexDisplayQuoted(&v, 16); }
    static char* ReadJSON(char* p, TGUID& v, char& ec)
    {
        char* value;
        char* next = ReadJSONSimpleValue(p, true, value, ec);
        if (!next)
            return nullptr;
        std::memset(&v, 0, 16);
        if (std::strlen(value) != 32 || !HexDisplayToBin(value, &v, 16))
            std::memset(&v, 0, 16);
        return next;
    }
};

// A nested array: its own binary form and JSON array.
template <typename E>
struct TDynArrayElement<std::vector<E>> {
    static uint8_t KindCode() { return tkDynArray; }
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
    static char* ReadJSON(char* p, std::vector<E>& v, char& ec)
    {
        ec = 0;
        char* after = TDynArray<E>(v).LoadFromJSON(p);
        if (!after || !*after)
            return nullptr;
        ec = *after;
        return ec == ',' || ec == ']' || ec == '}' ? after + 1 : nullptr;
    }
};

// A described record: its binary record form, and JSON by its registration (or
// the whole array as one Base64 string of its binary form when it has none).
template <DescribedRecord R>
struct TDynArrayElement<R> {
    static const TRecordType& Type() { return QulRecordType(static_cast<const R*>(nullptr)); }
    static uint8_t KindCode() { return Type().Managed ? tkRecord : 0; }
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
    // Whether the array type or the record type is registered.
    static bool HasJSON()
    {
        auto& parsers = GlobalJSONParsers();
        const auto* r = parsers.Registration(parsers.DynArraySearch(typeid(std::vector<R>), Type().Type));
        return r && r->Writer && r->Reader;
    }
    static void WriteJSON(TTextWriter& w, const R& v) { AddRecordJSON(w, &v, Type()); }
    static char* ReadJSON(char* p, R& v, char& ec)
    {
        ec = 0;
        char* next = RecordLoadJSONRegistered(p, &v, Type(), &ec);
        return next;
    }
};

template <typename T>
constexpr bool HasWholeArrayJSONForm()
{
    return DescribedRecord<T>;
}

} // namespace qul
