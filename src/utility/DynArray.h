#pragma once
// List behaviour over a caller's std::vector: a count kept apart from the
// allocated length (the vector's size is the capacity), growth by steps, a
// checksummed binary form and JSON. The wrapper never owns the vector.

#include "utility/ArrayRoutines.h"
#include "utility/Crc.h"
#include "utility/DocVariant.h"
#include "utility/FormatUTF8.h"
#include "utility/ItemCompare.h"
#include "utility/Json.h"
#include "utility/QulException.h"
#include "utility/TextWriter.h"
#include "utility/Utf8.h"
#include "utility/VarInt.h"
#include "utility/Variant.h"

#include <cstring>
#include <functional>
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

    // ---- comparison, searching and sorting

    using TEventDynArraySortCompare = std::function<int(const void* a, const void* b)>;
    // The comparison of the element kind by default.
    TDynArraySortCompare fCompare = KindCompare<T>(false);

    // Linear, or binary when flagged sorted and holding more than 11 items.
    int Find(const T& item) const
    {
        const int n = Count();
        if (!fCompare || n == 0)
            return -1;
        if (fSorted && n > 11)
            return BinaryFind(item, [this](int i) { return i; }, fCompare);
        for (int i = 0; i < n; ++i)
            if (fCompare(&fValue[size_t(i)], &item) == 0)
                return i;
        return -1;
    }
    // Through an ordered index when it covers the array, else linear with compare.
    int Find(const T& item, const std::vector<int32_t>& index, TDynArraySortCompare compare) const
    {
        const int n = Count();
        if (!compare || n == 0)
            return -1;
        if (n > 11 && index.size() >= size_t(n)) {
            const int at = BinaryFind(item, [&index](int i) { return int(index[size_t(i)]); }, compare);
            return at;
        }
        for (int i = 0; i < n; ++i)
            if (compare(&fValue[size_t(i)], &item) == 0)
                return i;
        return -1;
    }
    int FindIndex(const T& item, const std::vector<int32_t>* index = nullptr, TDynArraySortCompare compare = nullptr) const
    {
        if (index)
            return Find(item, *index, compare);
        if (compare)
            return Find(item, {}, compare);
        return Find(item);
    }
    int FindCopy(T& item, const std::vector<int32_t>* index = nullptr, TDynArraySortCompare compare = nullptr) const
    {
        const int i = FindIndex(item, index, compare);
        if (i >= 0)
            item = fValue[size_t(i)];
        return i;
    }
    int FindRemove(const T& item, const std::vector<int32_t>* index = nullptr, TDynArraySortCompare compare = nullptr)
    {
        const int i = FindIndex(item, index, compare);
        if (i >= 0)
            Delete(i);
        return i;
    }
    int FindReplace(const T& item, const std::vector<int32_t>* index = nullptr, TDynArraySortCompare compare = nullptr)
    {
        const int i = FindIndex(item, index, compare);
        if (i >= 0)
            fValue[size_t(i)] = item;
        return i;
    }
    // -1 after appending an absent item, else the found index.
    int FindOrAdd(const T& item, const std::vector<int32_t>* index = nullptr, TDynArraySortCompare compare = nullptr)
    {
        const int i = FindIndex(item, index, compare);
        if (i < 0)
            Add(item);
        return i;
    }

    // True with the item's index, or false with its insertion position (-1 when
    // the array is not flagged sorted, 0 when empty).
    bool LocateSorted(const T& item, int& index) const
    {
        index = -1;
        if (!fCompare)
            return false;
        const int n = Count();
        if (n == 0) {
            index = 0;
            return false;
        }
        if (!fSorted)
            return false;
        const int last = fCompare(&fValue[size_t(n - 1)], &item);
        if (last == 0) {
            index = n - 1;
            return true;
        }
        if (last < 0) {
            index = n;
            return false;
        }
        int low = 0, high = n - 1;
        while (low <= high) {
            const int mid = (low + high) >> 1;
            const int c = fCompare(&fValue[size_t(mid)], &item);
            if (c == 0) {
                index = mid;
                return true;
            }
            if (c < 0)
                low = mid + 1;
            else
                high = mid - 1;
        }
        index = low;
        return false;
    }
    bool FindEqualRange(const T& item, int& first, int& last) const
    {
        if (!LocateSorted(item, first))
            return false;
        last = first;
        while (first > 0 && fCompare(&fValue[size_t(first - 1)], &item) == 0)
            --first;
        while (last + 1 < Count() && fCompare(&fValue[size_t(last + 1)], &item) == 0)
            ++last;
        return true;
    }
    void InsertSorted(int index, const T& item)
    {
        Insert(index, item);
        fSorted = true;
    }
    bool DeleteSorted(int index)
    {
        const bool done = Delete(index);
        fSorted = true;
        return done;
    }
    int LocateOrInsertSorted(const T& item, bool* wasAdded = nullptr)
    {
        if (wasAdded)
            *wasAdded = false;
        int index;
        if (LocateSorted(item, index) || index < 0)
            return index;
        InsertSorted(index, item);
        if (wasAdded)
            *wasAdded = true;
        return index;
    }

    // Flags the array sorted, whatever comparison was used.
    void Sort(TDynArraySortCompare compare = nullptr)
    {
        SortRange(0, Count() - 1, compare);
        fSorted = true;
    }
    void SortRange(int start, int stop, TDynArraySortCompare compare = nullptr)
    {
        if (!compare)
            compare = fCompare;
        if (start >= stop || !compare || Count() == 0)
            return;
        QuickSort(start, stop, [&](int a, int b) { return compare(&fValue[size_t(a)], &fValue[size_t(b)]); },
                  [&](int a, int b) { std::swap(fValue[size_t(a)], fValue[size_t(b)]); }, false);
    }
    // Descending with reverse; the sorted flag is left alone.
    void SortByEvent(const TEventDynArraySortCompare& compare, bool reverse = false)
    {
        if (!compare || Count() == 0)
            return;
        QuickSort(0, Count() - 1, [&](int a, int b) { return compare(&fValue[size_t(a)], &fValue[size_t(b)]); },
                  [&](int a, int b) { std::swap(fValue[size_t(a)], fValue[size_t(b)]); }, reverse);
    }
    // Item indexes in sorted order; the array stays in place.
    void BuildOrderedIndex(std::vector<int32_t>& index, TDynArraySortCompare compare = nullptr) const
    {
        if (!compare)
            compare = fCompare;
        const int n = Count();
        if (!compare || n == 0)
            return;
        if (index.size() < size_t(n)) {
            index.assign(size_t(n), 0);
            for (int i = 0; i < n; ++i)
                index[size_t(i)] = i;
        }
        QuickSort(0, n - 1,
                  [&](int a, int b) { return compare(&fValue[size_t(index[size_t(a)])], &fValue[size_t(index[size_t(b)])]); },
                  [&](int a, int b) { std::swap(index[size_t(a)], index[size_t(b)]); }, false);
    }
    // After an Add: the new item's entry, then the whole index sorted again.
    void ExtendOrderedIndex(std::vector<int32_t>& index, TDynArraySortCompare compare = nullptr) const
    {
        const int n = Count() - 1;
        if (n < 0)
            return;
        if (index.size() <= size_t(n))
            index.resize(size_t(NextGrow(n)));
        index[size_t(n)] = n;
        BuildOrderedIndex(index, compare);
    }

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
    template <typename At>
    int BinaryFind(const T& item, At at, TDynArraySortCompare compare) const
    {
        int low = 0, high = Count() - 1;
        while (low <= high) {
            const int mid = (low + high) >> 1;
            const int c = compare(&fValue[size_t(at(mid))], &item);
            if (c == 0)
                return at(mid);
            if (c < 0)
                low = mid + 1;
            else
                high = mid - 1;
        }
        return -1;
    }

    // Hoare partition around the middle item, followed as it moves; recursion
    // into the smaller side.
    template <typename Cmp, typename Swap>
    static void QuickSort(int low, int high, const Cmp& cmp, const Swap& swap, bool reverse)
    {
        const int sign = reverse ? -1 : 1;
        while (low < high) {
            int i = low, j = high, p = (low + high) >> 1;
            do {
                while (sign * cmp(i, p) < 0)
                    ++i;
                while (sign * cmp(j, p) > 0)
                    --j;
                if (i <= j) {
                    if (i != j)
                        swap(i, j);
                    if (p == i)
                        p = j;
                    else if (p == j)
                        p = i;
                    ++i;
                    --j;
                }
            } while (i <= j);
            if (j - low < high - i) {
                if (low < j)
                    QuickSort(low, j, cmp, swap, reverse);
                low = i;
            } else {
                if (i < high)
                    QuickSort(i, high, cmp, swap, reverse);
                high = j;
            }
        }
    }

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
