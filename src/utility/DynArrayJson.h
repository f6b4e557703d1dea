#pragma once
// The JSON of a wrapped dynamic array (the members of TDynArray declared in
// DynArray.h): items by their kind, registered records by their registration,
// nested arrays as arrays, and anything else as one Base64 string of the binary
// form.

#include "utility/DynArray.h"
#include "utility/HexBase64.h"
#include "utility/JsonSerializers.h"
#include "utility/Json.h"
#include "utility/TextWriter.h"

#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace qul {

template <typename T>
void TDynArray<T>::SaveToJSON(TTextWriter& w) const
{
    const int n = Count();
    if (n == 0) {
        w.AddNoJSONEscape("[]");
        return;
    }
    if (const std::optional<TJSONCustomParserRegistration> r = CustomJSON(false)) {
        SaveToJSONCustom(w, *r);
        return;
    }
    const TDynArrayKind kind = JSONKind();
    if (kind == djNone && !IsNestedArray()) {
        SaveToJSONBase64(w);
        return;
    }
    w.Add('[');
    for (int i = 0; i < n; ++i) {
        if constexpr (KindItem<T>)
            AddDynArrayItemJSON(w, kind, Addr(i));
        else
            Element::WriteJSON(w, fValue[size_t(i)]);
        w.Add(',');
    }
    w.CancelLastComma();
    w.Add(']');
}

// The callbacks registered for the array's type (or its element type); false
// when there are none.
template <typename T>
bool GetCustomJSONParser(const TDynArray<T>&, TDynArrayJSONCustomReader& reader, TDynArrayJSONCustomWriter& writer)
{
    const std::optional<std::type_index> element =
        record_detail::IsVector<T>::value ? std::nullopt : std::optional<std::type_index>(typeid(T));
    auto& parsers = GlobalJSONParsers();
    const auto* r = parsers.Registration(parsers.DynArraySearch(typeid(std::vector<T>), element));
    if (!r)
        return false;
    reader = r->Reader;
    writer = r->Writer;
    return true;
}

// Each item by the registered writer; one indentation level deeper while the
// items are written when the registration's layout writes human-readable text.
template <typename T>
void TDynArray<T>::SaveToJSONCustom(TTextWriter& w, const TJSONCustomParserRegistration& r) const
{
    const bool human = r.Options & soWriteHumanReadable;
    w.Add('[');
    if (human)
        ++w.HumanReadableLevel();
    for (int i = 0; i < Count(); ++i) {
        r.Writer(w, Addr(i));
        w.Add(',');
    }
    w.CancelLastComma();
    if (human) {
        --w.HumanReadableLevel();
        w.AddCRAndIndent();
    }
    w.Add(']');
}

template <typename T>
void TDynArray<T>::SaveToJSON(std::string& text, bool enumSetsAsText, TTextWriterJSONFormat reformat) const
{
    TRawByteStringStream stream;
    TTextWriterWithEcho w(&stream, TTextWriter::StackBufferSize);
    if (enumSetsAsText)
        w.CustomOptions() |= twoEnumSetsAsTextInRecord;
    SaveToJSON(w);
    w.SetText(text, reformat);
}

template <typename T>
void TDynArray<T>::SaveToJSONBase64(TTextWriter& w) const
{
    const std::string bin = SaveTo();
    w.Add('[');
    w.WrBase64(bin.data(), bin.size(), true);
    w.Add(']');
}

template <typename T>
char* TDynArray<T>::LoadFromJSON(char* p, char* endOfObject, std::optional<uint16_t> variantOptions)
{
    if (!p)
        return nullptr;
    while (*p && uint8_t(*p) <= 32)
        ++p;
    if (std::strncmp(p, "null", 4) == 0 && IsEndOfValue(p[4])) {
        SetCount(0);
        return p + 4;
    }
    if (*p != '[')
        return nullptr;
    ++p;
    while (*p && uint8_t(*p) <= 32)
        ++p;
    const int n = JSONArrayItemCount(p);
    if (n < 0)
        return nullptr;
    if (n == 0) {
        if (*p != ']')
            return nullptr;
        SetCount(0);
        return p + 1;
    }
    const std::optional<TJSONCustomParserRegistration> custom = CustomJSON(true);
    const TDynArrayKind kind = custom ? djCustom : JSONKind();
    char ec = 0;
    char* next;
    // The one-string binary form starts with the Base64 magic, as every raw-byte
    // item does: an array of that kind is always read item by item.
    const bool base64 = std::strncmp(p, "\"\xEF\xBF\xB0", 4) == 0 && kind != djRawByteString;
    if (custom && !base64)
        next = LoadJSONCustomItems(p, n, *custom, ec, variantOptions.value_or(JSON_OPTIONS_FAST));
    else if ((kind != djNone && kind != djCustom && !base64) || (IsNestedArray() && *p == '['))
        next = LoadJSONItems(p, n, kind, ec, variantOptions.value_or(JSON_OPTIONS_FAST));
    else
        next = LoadFromJSONBase64(p, n, ec);
    if (endOfObject)
        *endOfObject = ec;
    if (!next || ec != ']')
        return nullptr;
    static char empty[1] = {};
    return *next ? next : empty;
}

// The registered reader stops at the separator after each item.
template <typename T>
char* TDynArray<T>::LoadJSONCustomItems(char* p, int n, const TJSONCustomParserRegistration& r, char& ec,
                                        uint16_t variantOptions)
{
    if constexpr (std::is_same_v<T, bool>)
        return nullptr;
    SetCount(n);
    for (int i = 0; i < n && p; ++i) {
        if (i > 0 && ec != ',')
            return nullptr;
        bool valid = false;
        char* next = r.Reader(p, const_cast<void*>(Addr(i)), valid, variantOptions);
        if (Count() != n)
            return nullptr; // the reader changed the array
        if (!valid || !next)
            return nullptr;
        while (*next && uint8_t(*next) <= 32)
            ++next;
        ec = *next;
        p = *next ? next + 1 : next;
    }
    return p;
}

template <typename T>
char* TDynArray<T>::LoadJSONItems(char* p, int n, TDynArrayKind kind, char& ec, uint16_t variantOptions)
{
    SetCount(n);
    for (int i = 0; i < n && p; ++i) {
        if (i > 0 && ec != ',')
            return nullptr;
        if constexpr (std::is_same_v<T, bool>) {
            uint8_t v = 0;
            p = LoadDynArrayItemJSON(p, kind, &v, ec, variantOptions);
            fValue[size_t(i)] = v != 0;
        } else if constexpr (KindItem<T>) {
            p = LoadDynArrayItemJSON(p, kind, &fValue[size_t(i)], ec, variantOptions);
        } else {
            p = Element::ReadJSON(p, fValue[size_t(i)], ec, variantOptions);
        }
    }
    return p;
}

// Exactly one item: a string of the Base64 magic and the binary form.
template <typename T>
char* TDynArray<T>::LoadFromJSONBase64(char* p, int n, char& ec)
{
    if (n != 1)
        return nullptr;
    char* next = nullptr;
    bool wasString = false;
    int length = 0;
    char* value = ParseJSONValueInPlace(p, next, &wasString, &ec, &length);
    std::string bin;
    if (!value || !wasString || length <= 3 || !Base64MagicToBin(std::string_view(value, size_t(length)), bin) ||
        !LoadFromBinary(bin))
        return nullptr;
    return next ? next : value + length;
}

} // namespace qul
