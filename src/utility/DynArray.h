#pragma once
// List behaviour over a caller's std::vector: a count kept apart from the
// allocated length (the vector's size is the capacity), growth by steps, a
// checksummed binary form and JSON. The wrapper never owns the vector.

#include "utility/ArrayRoutines.h"
#include "utility/Crc.h"
#include "utility/DocVariant.h"
#include "utility/FormatUTF8.h"
#include "utility/Json.h"
#include "utility/QulException.h"
#include "utility/TextWriter.h"
#include "utility/Utf8.h"
#include "utility/VarInt.h"
#include "utility/Variant.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace qul {

// Element kinds of the binary form (the type-kind codes).
enum : uint8_t { tkLString = 10, tkWString = 11, tkVariant = 12, tkRecord = 14, tkDynArray = 17, tkUString = 18 };

// What the binary form and JSON need of an element type.
template <typename T>
struct TDynArrayElement;

template <typename T>
    requires std::is_arithmetic_v<T>
struct TDynArrayElement<T> {
    static constexpr uint8_t Kind = 0;
    static constexpr uint32_t Size = sizeof(T);
    static constexpr size_t MinSaved = sizeof(T);
    static void Save(const T& v, std::string& dest) { AppendRaw(v, dest); }
    static bool Load(const uint8_t*& p, const uint8_t* end, T& v)
    {
        if (size_t(end - p) < sizeof(T))
            return false;
        std::memcpy(&v, p, sizeof(T));
        p += sizeof(T);
        return true;
    }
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
    static bool ReadJSON(const char* value, bool wasString, T& v)
    {
        if (wasString || !value)
            return false;
        if constexpr (std::is_same_v<T, bool>) {
            v = !(std::strcmp(value, "0") == 0 || std::strncmp(value, "fals", 4) == 0);
        } else if constexpr (std::is_floating_point_v<T>) {
            v = T(std::strtod(value, nullptr));
        } else if constexpr (std::is_signed_v<T>) {
            v = T(std::strtoll(value, nullptr, 10));
        } else {
            v = T(std::strtoull(value, nullptr, 10));
        }
        return true;
    }
};

template <>
struct TDynArrayElement<std::string> {
    static constexpr uint8_t Kind = tkLString;
    static constexpr uint32_t Size = 4;
    static constexpr size_t MinSaved = 1;
    static void Save(const std::string& v, std::string& dest) { AppendVarString(v, dest); }
    static bool Load(const uint8_t*& p, const uint8_t* end, std::string& v) { return ReadVarString(p, end, v); }
    static void WriteJSON(TTextWriter& w, const std::string& v) { w.AddJSONString(v); }
    static bool ReadJSON(const char* value, bool wasString, std::string& v)
    {
        if (!wasString)
            return false;
        v = value;
        return true;
    }
};

template <>
struct TDynArrayElement<std::u16string> {
    static constexpr uint8_t Kind = tkUString;
    static constexpr uint32_t Size = 4;
    static constexpr size_t MinSaved = 1;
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
    static void WriteJSON(TTextWriter& w, const std::u16string& v)
    {
        w.Add('"');
        w.AddJSONEscapeW(v);
        w.Add('"');
    }
    static bool ReadJSON(const char* value, bool wasString, std::u16string& v)
    {
        if (!wasString)
            return false;
        v = UTF8ToUnicodeString(value);
        return true;
    }
};

template <>
struct TDynArrayElement<TVariant> {
    static constexpr uint8_t Kind = tkVariant;
    static constexpr uint32_t Size = 16;
    static constexpr size_t MinSaved = 2;
    static void Save(const TVariant& v, std::string& dest) { SaveVariantBinary(v, dest); }
    static bool Load(const uint8_t*& p, const uint8_t* end, TVariant& v)
    {
        const uint8_t* next = LoadVariantBinary(v, p, end, JSON_OPTIONS_FAST);
        if (!next)
            return false;
        p = next;
        return true;
    }
    static void WriteJSON(TTextWriter& w, const TVariant& v) { AddVariant(w, v); }
};

template <typename T>
class TDynArray {
    using Element = TDynArrayElement<T>;

public:
    // countPointer: an external count (set to 0 here); the vector's size is then
    // the capacity.
    explicit TDynArray(std::vector<T>& value, int* countPointer = nullptr) : fValue(value), fCountP(countPointer)
    {
        if (fCountP)
            *fCountP = 0;
    }

    int Count() const { return fCountP ? *fCountP : int(fValue.size()); }
    int Capacity() const { return int(fValue.size()); }
    bool Sorted() const { return fSorted; }
    void SetSorted(bool sorted) { fSorted = sorted; }

    void SetCount(int n)
    {
        fSorted = false;
        if (!fCountP) {
            Resize(n, Count());
            return;
        }
        const int count = *fCountP;
        if (n == count)
            return;
        const int capacity = Capacity();
        if (n <= 0) {
            Resize(0, count);
        } else if (capacity == 0) {
            Resize(n > count && n < 64 ? 64 : n, count);
        } else if (n > count) {
            if (n > capacity)
                Resize(std::max<int>(int(NextGrow(capacity)), n), count);
        } else if (capacity > 64 && capacity - n >= capacity / 8) {
            Resize(n, count);
        } else {
            // The block stays: items past the count are released and zeroed now.
            for (int i = n; i < count; ++i)
                fValue[size_t(i)] = T{};
        }
        *fCountP = std::max(n, 0); // only after the storage took its new size
    }

    void SetCapacity(int c)
    {
        if (fCountP && *fCountP > c)
            SetCount(c);
        if (c != Capacity())
            Resize(c, Count());
    }

    int Add(const T& item)
    {
        const int i = Count();
        SetCount(i + 1);
        fValue[size_t(i)] = item;
        return i;
    }
    // A new default item; returns its index.
    int New()
    {
        const int i = Count();
        SetCount(i + 1);
        fValue[size_t(i)] = T{};
        return i;
    }
    void Insert(int index, const T& item)
    {
        const int n = Count();
        SetCount(n + 1);
        if (unsigned(index) < unsigned(n)) {
            std::move_backward(fValue.begin() + index, fValue.begin() + n, fValue.begin() + n + 1);
            fValue[size_t(index)] = item;
        } else {
            fValue[size_t(n)] = item;
        }
    }
    bool Delete(int index)
    {
        const int n = Count();
        if (unsigned(index) >= unsigned(n))
            return false;
        std::move(fValue.begin() + index + 1, fValue.begin() + n, fValue.begin() + index);
        fValue[size_t(n - 1)] = T{};
        SetCount(n - 1);
        return true;
    }
    void Clear() { SetCount(0); }
    T* ItemPtr(int index) { return unsigned(index) < unsigned(Count()) ? &fValue[size_t(index)] : nullptr; }
    int IndexOf(const T& item) const
    {
        for (int i = 0; i < Count(); ++i)
            if (fValue[size_t(i)] == item)
                return i;
        return -1;
    }
    void Reverse() { std::reverse(fValue.begin(), fValue.begin() + Count()); }

    // Binary form: element size, kind, count, checksum of the items, items.
    std::string SaveTo() const
    {
        std::string out;
        AppendVarUInt32(Element::Size, out);
        out.push_back(char(Element::Kind));
        const int n = Count();
        AppendVarUInt32(uint32_t(n), out);
        if (n == 0)
            return out;
        std::string items;
        for (int i = 0; i < n; ++i)
            Element::Save(fValue[size_t(i)], items);
        AppendRaw(Hash32Sum(items.data(), items.size()), out);
        return out + items;
    }

    // Reads the form from [p, end); nullptr on any fault (the array then holds what
    // was read). A stored checksum of 0 is not tested.
    const uint8_t* LoadFrom(const uint8_t* p, const uint8_t* end, bool noCheckHash = false)
    {
        SetCapacity(0);
        uint32_t elemSize, count;
        if (!p || !ReadVarUInt32Safe(p, end, elemSize) || p >= end || uint8_t(*p++) != Element::Kind ||
            !ReadVarUInt32Safe(p, end, count))
            return nullptr;
        if (count == 0)
            return p;
        if (end - p < 5)
            return nullptr;
        uint32_t stored;
        std::memcpy(&stored, p, 4);
        p += 4;
        // The count must be possible in the bytes left before anything is allocated.
        if (uint64_t(count) * Element::MinSaved > uint64_t(end - p) || count > uint32_t(INT32_MAX))
            return nullptr;
        SetCount(int(count));
        const uint8_t* items = p;
        for (uint32_t i = 0; i < count; ++i)
            if (!Element::Load(p, end, fValue[i]))
                return nullptr;
        if (!noCheckHash && stored != 0 && stored != Hash32Sum(items, size_t(p - items)))
            return nullptr;
        return p;
    }

    bool LoadFromBinary(std::string_view bytes, bool noCheckHash = false)
    {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
        const uint8_t* end = p + bytes.size();
        return LoadFrom(p, end, noCheckHash) == end;
    }

    void SaveToJSON(TTextWriter& w) const
    {
        const int n = Count();
        if (n == 0) {
            w.AddNoJSONEscape("[]");
            return;
        }
        w.Add('[');
        for (int i = 0; i < n; ++i) {
            Element::WriteJSON(w, fValue[size_t(i)]);
            w.Add(',');
        }
        w.CancelLastComma();
        w.Add(']');
    }

    std::string SaveToJSON() const
    {
        TRawByteStringStream stream;
        TTextWriterWithEcho w(&stream, TTextWriter::StackBufferSize);
        SaveToJSON(w);
        return w.Text();
    }

    // "null", "[]" and arrays of the element's JSON; false on any fault.
    bool LoadFromJSON(std::string_view json)
    {
        std::string copy(json);
        char* p = copy.data();
        while (*p && uint8_t(*p) <= 32)
            ++p;
        SetCount(0);
        if (std::strncmp(p, "null", 4) == 0)
            return true;
        if (*p != '[')
            return false;
        ++p;
        const int n = JSONArrayItemCount(p);
        if (n < 0)
            return false;
        SetCount(n);
        if (n == 0)
            return true;
        char ec = 0;
        for (int i = 0; i < n; ++i) {
            if (!p)
                return false;
            if constexpr (std::is_same_v<T, TVariant>) {
                p = JSONToAnyVariant(fValue[size_t(i)], p, &ec, JSON_OPTIONS_FAST);
                if (!p)
                    return false;
            } else {
                char* next;
                bool wasString = false;
                char* value = ParseJSONValueInPlace(p, next, &wasString, &ec, nullptr);
                if (!Element::ReadJSON(value, wasString, fValue[size_t(i)]))
                    return false;
                p = next;
            }
        }
        return ec == ']';
    }

private:
    void Resize(int newLength, int oldCount)
    {
        if (newLength <= 0) {
            fValue.clear();
            fValue.shrink_to_fit();
            return;
        }
        if (uint64_t(newLength) * Element::Size + 8 > (uint64_t(1) << 30))
            throw std::range_error(FormatUTF8("TDynArray SetLength(%,%) size concern", {"", newLength}));
        (void)oldCount;
        fValue.resize(size_t(newLength));
    }

    std::vector<T>& fValue;
    int* fCountP;
    bool fSorted = false;
};

} // namespace qul
