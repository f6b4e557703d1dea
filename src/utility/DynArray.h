#pragma once
// List behaviour over a caller's std::vector: a count kept apart from the
// allocated length (the vector's size is the capacity), growth by steps, a
// checksummed binary form and JSON (DynArrayJson.h). The wrapper never owns the
// vector. Element types: DynArrayElement.h (std::vector<bool> included: its items
// have no address, so ItemPtr is not offered for it).
//
// Each wrapper knows the kind of its items (DynArrayKind.h): by default the kind
// of the element type; InitSpecific forces another kind the storage can take
// (dates in doubles, Windows-1252 or raw bytes in std::string, wide strings in
// std::u16string), which then decides comparing, the JSON form and, for wide
// strings, the binary form.

#include "utility/ArrayRoutines.h"
#include "utility/Crc.h"
#include "utility/DocVariant.h"
#include "utility/DynArrayElement.h"
#include "utility/FormatUTF8.h"
#include "utility/ItemCompare.h"
#include "utility/Json.h"
#include "utility/QulException.h"
#include "utility/TextWriter.h"
#include "utility/Utf8.h"
#include "utility/VarInt.h"
#include "utility/Variant.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace qul {

template <typename T>
class TDynArray {
public:
    // countPointer: an external count (set to 0 here); the vector's size is then
    // the capacity.
    explicit TDynArray(std::vector<T>& value, int* countPointer = nullptr) : fValue(value), fCountP(countPointer)
    {
        if (fCountP)
            *fCountP = 0;
    }
    // With a forced item kind (InitSpecific).
    TDynArray(std::vector<T>& value, TDynArrayKind kind, int* countPointer = nullptr, bool caseInsensitive = false)
        : TDynArray(value, countPointer)
    {
        InitSpecific(kind, caseInsensitive);
    }
    // Every setting of `other` over another vector, without an external count.
    static TDynArray InitLike(const TDynArray& other, std::vector<T>& value)
    {
        TDynArray a(value);
        a.fCompare = other.fCompare;
        a.fSorted = other.fSorted;
        a.fKnownType = other.fKnownType;
        a.fKnownSize = other.fKnownSize;
        return a;
    }

    // Forces the item kind and takes its comparison; returns the bytes the kind
    // covers. Throws for a kind without comparison or one the storage cannot take.
    int InitSpecific(TDynArrayKind kind, bool caseInsensitive = false)
    {
        const TDynArraySortCompare compare = kind < DynArrayKindCount ? KindCompareTable[caseInsensitive][kind] : nullptr;
        if (!compare || !Element::Fits(kind))
            throw EQulException(
                FormatUTF8("TDynArray.InitSpecific(%) wrong aKind=%", {ArrayTypeName(), DynArrayKindName(kind)}));
        fCompare = compare;
        fKnownType = kind;
        fKnownSize = KnownTypeSize[kind];
        return fKnownSize;
    }
    // The kind of the items' leading field, worked out once (exactType: a record
    // is not judged by its first field) unless forced.
    TDynArrayKind GuessKnownType(bool exactType = false)
    {
        if (fKnownType != djNone)
            return fKnownType;
        if constexpr (DescribedRecord<T>) {
            if (exactType)
                return djNone;
            const TRecordFirstField first = Element::FirstField();
            fKnownType = first.Kind;
            fKnownSize = first.KnownSize;
        } else {
            fKnownType = Element::Kind();
            fKnownSize = fKnownType != djNone ? KnownTypeSize[fKnownType] : int(Element::ElemSize());
        }
        return fKnownType;
    }
    // The name of the array type, as messages give it.
    static std::string ArrayTypeName()
    {
        if constexpr (DescribedRecord<T>)
            return "std::vector<" + Element::Type().Name + ">";
        else
            return DynArrayTypeName(typeid(T));
    }
    TDynArrayKind KnownType() const { return fKnownType; }
    int KnownSize() const { return fKnownSize; }
    // Replaces the external count (nullptr: the vector's size counts); the count
    // it holds must not exceed Capacity().
    void SetCountPointer(int* countPointer) { fCountP = countPointer; }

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

    // The item is copied before the array grows: a failed copy or growth leaves
    // the array as it was (an item of this array is copied before it can move).
    int Add(const T& item)
    {
        T copy(item);
        const int i = Count();
        SetCount(i + 1);
        fValue[size_t(i)] = std::move(copy);
        return i;
    }
    // A new default item; returns its index.
    int New()
    {
        T item{};
        const int i = Count();
        SetCount(i + 1);
        fValue[size_t(i)] = std::move(item);
        return i;
    }
    void Insert(int index, const T& item)
    {
        T copy(item);
        const int n = Count();
        SetCount(n + 1);
        if (unsigned(index) < unsigned(n)) {
            std::move_backward(fValue.begin() + index, fValue.begin() + n, fValue.begin() + n + 1);
            fValue[size_t(index)] = std::move(copy);
        } else {
            fValue[size_t(n)] = std::move(copy);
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
    // Clear, false when that raised.
    bool ClearSafe()
    {
        try {
            Clear();
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    T* ItemPtr(int index)
        requires(!std::is_same_v<T, bool>)
    {
        return unsigned(index) < unsigned(Count()) ? &fValue[size_t(index)] : nullptr;
    }
    // Single items: false (nothing done) for an index out of the count.
    bool CopyItemAt(int index, T& dest) const
    {
        if (unsigned(index) >= unsigned(Count()))
            return false;
        dest = fValue[size_t(index)];
        return true;
    }
    // The item moves to dest; its slot is left empty.
    bool MoveItemTo(int index, T& dest)
    {
        if (unsigned(index) >= unsigned(Count()))
            return false;
        if constexpr (std::is_same_v<T, bool>)
            dest = fValue[size_t(index)];
        else
            dest = std::move(fValue[size_t(index)]);
        fValue[size_t(index)] = T{};
        return true;
    }
    bool CopyItemFrom(const T& source, int index)
    {
        if (unsigned(index) >= unsigned(Count()))
            return false;
        fValue[size_t(index)] = source;
        return true;
    }
    // Whether item lies in the vector's storage (spare slots included).
    bool HoldsItem(const T& item) const
    {
        if constexpr (std::is_same_v<T, bool>) {
            return false; // items of std::vector<bool> are copies, never references into it
        } else {
            const std::less<const T*> before;
            return !fValue.empty() && !before(&item, fValue.data()) &&
                   before(&item, fValue.data() + fValue.size());
        }
    }
    static void CopyItem(const T& source, T& dest) { dest = source; }
    static void ClearItem(T& item) { item = T{}; }
    // Through fCompare when set, else by value.
    bool ItemsEqual(const T& a, const T& b) const
    {
        if (fCompare)
            return fCompare(&a, &b) == 0;
        return Element::Equal(a, b);
    }
    // Copies the leading field of source (of the known kind, guessed first) into
    // dest, a variable of that kind's storage; false for other kinds.
    bool CopyFirstField(const T& source, void* dest)
    {
        const TDynArrayKind kind = GuessKnownType();
        const void* field = &source;
        if (DynArrayKindIsPlain(kind)) {
            std::memcpy(dest, field, size_t(fKnownSize));
            return true;
        }
        if constexpr (!PlainItem<T>) {
            if (kind == djRawUTF8 || kind == djWinAnsi || kind == djRawByteString)
                *static_cast<std::string*>(dest) = *static_cast<const std::string*>(field);
            else if (kind == djString || kind == djWideString || kind == djQulUnicode)
                *static_cast<std::u16string*>(dest) = *static_cast<const std::u16string*>(field);
            else if (kind == djVariant)
                *static_cast<TVariant*>(dest) = *static_cast<const TVariant*>(field);
            else
                return false;
            return true;
        }
        return false;
    }

    int IndexOf(const T& item) const
    {
        for (int i = 0; i < Count(); ++i)
            if (Element::Equal(fValue[size_t(i)], item))
                return i;
        return -1;
    }
    // A copy of the last item; false when empty.
    bool Peek(T& item) const
    {
        const int n = Count();
        if (n == 0)
            return false;
        item = fValue[size_t(n - 1)];
        return true;
    }
    // The last item moved out, the count one less; false when empty.
    bool Pop(T& item)
    {
        const int n = Count();
        if (n == 0)
            return false;
        item = std::move(fValue[size_t(n - 1)]);
        fValue[size_t(n - 1)] = T{};
        SetCount(n - 1);
        return true;
    }

    // ---- whole arrays

    // Appends count items of source from startIndex (count < 0: up to its end);
    // returns the number added.
    int AddArray(const std::vector<T>& source, int startIndex = 0, int count = -1)
    {
        const int c = int(source.size());
        if (startIndex < 0 || startIndex >= c)
            return 0;
        if (count < 0 || startIndex + int64_t(count) > c)
            count = c - startIndex;
        if (count <= 0)
            return 0;
        // Copied first: a failed copy or growth leaves the array as it was, and
        // its own items may move when the storage grows.
        std::vector<T> items(source.begin() + startIndex, source.begin() + startIndex + count);
        return AppendItems(items);
    }
    // The same from another wrapper, capped by its count.
    int AddDynArray(const TDynArray& source, int startIndex = 0, int count = -1)
    {
        const int c = source.Count();
        if (startIndex < 0 || startIndex >= c)
            return 0;
        if (count < 0 || startIndex + int64_t(count) > c)
            count = c - startIndex;
        std::vector<T> items(source.fValue.begin() + startIndex, source.fValue.begin() + startIndex + count);
        return AppendItems(items);
    }
    // dest becomes exactly the count items from firstIndex (fewer at the end).
    void Slice(std::vector<T>& dest, int count, int firstIndex = 0) const
    {
        const int n = Count();
        if (firstIndex < 0 || firstIndex >= n || count < 0)
            count = 0;
        else
            count = std::min(count, n - firstIndex);
        if (&dest == &fValue) {
            // Into its own vector: the items kept are this array's items now.
            std::vector<T> items(fValue.begin() + (count ? firstIndex : 0),
                                 fValue.begin() + (count ? firstIndex + count : 0));
            dest.swap(items);
            if (fCountP)
                *fCountP = count;
            return;
        }
        dest.assign(fValue.begin() + (count ? firstIndex : 0), fValue.begin() + (count ? firstIndex + count : 0));
    }
    // This array becomes a copy of source (its capacity too when both keep an
    // external count).
    void Copy(const TDynArray& source)
    {
        if (&source == this)
            return;
        // The items are copied before anything changes: a failed copy leaves
        // this array as it was.
        std::vector<T> items(source.fValue.begin(), source.fValue.begin() + source.Count());
        if (fCountP && source.fCountP)
            SetCapacity(source.Capacity());
        const int n = int(items.size());
        SetCount(n);
        for (int i = 0; i < n; ++i)
            fValue[size_t(i)] = std::move(items[size_t(i)]);
    }
    // From the first maxCount items of a caller's array.
    void CopyFrom(const std::vector<T>& items, int maxCount)
    {
        // Copied first: a failed copy leaves the array as it was, and Clear would
        // empty a source that is this array's own vector.
        const int c = int(items.size());
        std::vector<T> copy(items.begin(), items.begin() + (maxCount < 0 ? c : std::min(maxCount, c)));
        Clear();
        AppendItems(copy);
    }
    // dest becomes a copy of this array's items (no spare capacity).
    void CopyTo(std::vector<T>& dest) const
    {
        if (&dest == &fValue)
            return;
        dest.assign(fValue.begin(), fValue.begin() + Count());
    }
    // Same count and equal items, through fCompare unless ignoreCompare.
    bool Equals(const TDynArray& other, bool ignoreCompare = false) const
    {
        const int n = Count();
        if (n != other.Count())
            return false;
        for (int i = 0; i < n; ++i) {
            const bool same = fCompare && !ignoreCompare
                                  ? fCompare(Addr(i), other.Addr(i)) == 0
                                  : Element::Equal(fValue[size_t(i)], other.fValue[size_t(i)]);
            if (!same)
                return false;
        }
        return true;
    }
    void Reverse() { std::reverse(fValue.begin(), fValue.begin() + Count()); }

    // ---- comparison, searching and sorting

    using TEventDynArraySortCompare = std::function<int(const void* a, const void* b)>;
    // The comparison of the element kind by default.
    TDynArraySortCompare fCompare = KindCompareTable[0][TDynArrayElement<T>::Kind()];

    // Linear, or binary when flagged sorted and holding more than 11 items.
    int Find(const T& item) const;
    // Through an ordered index when it covers the array, else linear with compare.
    int Find(const T& item, const std::vector<int32_t>& index, TDynArraySortCompare compare) const;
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
    bool LocateSorted(const T& item, int& index) const;
    bool FindEqualRange(const T& item, int& first, int& last) const;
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
    int LocateOrInsertSorted(const T& item, bool* wasAdded = nullptr);

    // Flags the array sorted, whatever comparison was used.
    void Sort(TDynArraySortCompare compare = nullptr)
    {
        SortRange(0, Count() - 1, compare);
        fSorted = true;
    }
    void SortRange(int start, int stop, TDynArraySortCompare compare = nullptr);
    // Descending with reverse; the sorted flag is left alone.
    void SortByEvent(const TEventDynArraySortCompare& compare, bool reverse = false);
    // Item indexes in sorted order; the array stays in place.
    void BuildOrderedIndex(std::vector<int32_t>& index, TDynArraySortCompare compare = nullptr) const;
    // After an Add: the new item's entry, then the whole index sorted again.
    void ExtendOrderedIndex(std::vector<int32_t>& index, TDynArraySortCompare compare = nullptr) const;

    // ---- binary form: element size, kind, count, checksum of the items, items

    std::string SaveTo() const
    {
        std::string out;
        AppendVarUInt32(Element::ElemSize(), out);
        out.push_back(char(KindCode()));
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
    // Into a buffer of SaveToLength() bytes; returns the end of the form.
    uint8_t* SaveTo(uint8_t* dest) const
    {
        const std::string bytes = SaveTo();
        std::memcpy(dest, bytes.data(), bytes.size());
        return dest + bytes.size();
    }
    size_t SaveToLength() const { return SaveTo().size(); }
    // Writes the form at the stream's position; EStreamError on a short write.
    void SaveToStream(TStream& stream) const
    {
        const std::string bytes = SaveTo();
        if (stream.Write(bytes.data(), int64_t(bytes.size())) != int64_t(bytes.size()))
            throw EStreamError("TDynArray.SaveToStream: Write error");
    }

    // The count of the form at p (which moves past its head), or -1 when the head
    // is cut or its kind is not the items' kind.
    int ReadHeader(const uint8_t*& p, const uint8_t* end) const
    {
        uint32_t elemSize, count;
        if (!p || !ReadVarUInt32Safe(p, end, elemSize) || p >= end || uint8_t(*p++) != KindCode() ||
            !ReadVarUInt32Safe(p, end, count) || count > uint32_t(INT32_MAX))
            return -1;
        if (count > 0 && end - p < 5)
            return -1;
        return int(count);
    }

    // Called after each text, variant, array or record item read from the binary form.
    using TDynArrayAfterLoadFrom = std::function<void(T& item)>;

    // Reads the form from [p, end); nullptr on any fault (the array then holds what
    // was read). A stored checksum of 0 is not tested.
    const uint8_t* LoadFrom(const uint8_t* p, const uint8_t* end, bool noCheckHash = false,
                            const TDynArrayAfterLoadFrom& afterEach = {})
    {
        SetCapacity(0);
        const int count = ReadHeader(p, end);
        if (count <= 0)
            return count == 0 ? p : nullptr;
        uint32_t stored;
        std::memcpy(&stored, p, 4);
        p += 4;
        // The count must be possible in the bytes left before anything is allocated.
        if (uint64_t(count) * Element::MinSaved() > uint64_t(end - p))
            return nullptr;
        SetCount(count);
        const uint8_t* items = p;
        for (int i = 0; i < count; ++i) {
            if (!LoadItem(p, end, i))
                return nullptr;
            if constexpr (!PlainItem<T>)
                if (afterEach) {
                    afterEach(fValue[size_t(i)]);
                    if (Count() != count)
                        return nullptr; // the handler changed the array
                }
        }
        if (!noCheckHash && stored != 0 && stored != Hash32Sum(items, size_t(p - items)))
            return nullptr;
        return p;
    }

    bool LoadFromBinary(std::string_view bytes, bool noCheckHash = false)
    {
        if (bytes.empty()) // not even a head
            return false;
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
        const uint8_t* end = p + bytes.size();
        return LoadFrom(p, end, noCheckHash) == end;
    }
    // From the stream's memory at its position; the position moves past the form
    // when it was read.
    bool LoadFromStream(TMemoryStream& stream)
    {
        const int64_t position = stream.Seek(0, TSeekOrigin::Current);
        const auto& memory = stream.Memory();
        if (position < 0 || position > int64_t(memory.size()))
            return false;
        const auto* begin = reinterpret_cast<const uint8_t*>(memory.data());
        const uint8_t* end = LoadFrom(begin + position, begin + memory.size());
        if (!end)
            return false;
        stream.Seek(end - begin, TSeekOrigin::Beginning);
        return true;
    }

    // The elements' layout from seed: managed ones chain their type's layout hash,
    // plain ones fold their 4-byte size.
    uint32_t ElementLayoutHash(uint32_t seed) const
    {
        const uint8_t kind = KindCode();
        if constexpr (IsNestedArray()) {
            TypeLayoutHash(kind, seed);
            std::vector<typename T::value_type> none;
            return TDynArray<typename T::value_type>(none).ElementLayoutHash(seed);
        } else if constexpr (requires { Element::Type(); }) {
            if (kind != 0) {
                TypeLayoutHash(Element::Type(), seed);
                return seed;
            }
        } else {
            if (kind != 0) {
                TypeLayoutHash(kind, seed);
                return seed;
            }
        }
        const uint32_t size = Element::ElemSize();
        return Crc32cProc(seed, &size, sizeof size);
    }

    // One item in its saved form, and back.
    std::string SaveItem(const T& item) const
    {
        std::string out;
        Element::Save(item, out);
        return out;
    }
    bool LoadItem(std::string_view bytes, T& item) const
    {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
        return Element::Load(p, p + bytes.size(), item);
    }
    // The index of the item saved in bytes (by fCompare when set), or -1; -1 also
    // for items of more than 2048 bytes.
    int FindSerialized(std::string_view bytes) const
    {
        if (Element::ElemSize() > 2048)
            return -1;
        T item{};
        if (!LoadItem(bytes, item))
            return -1;
        return fCompare ? Find(item) : IndexOf(item);
    }

    // ---- JSON (DynArrayJson.h)

    // The items' JSON array through the writer.
    void SaveToJSON(TTextWriter& w) const;
    // The array's JSON text; enumSetsAsText writes enumerations and sets inside
    // records by their names; reformat gives the layout of the text.
    void SaveToJSON(std::string& text, bool enumSetsAsText,
                    TTextWriterJSONFormat reformat = TTextWriterJSONFormat::jsonCompact) const;
    std::string SaveToJSON(bool enumSetsAsText = false,
                           TTextWriterJSONFormat reformat = TTextWriterJSONFormat::jsonCompact) const
    {
        std::string text;
        SaveToJSON(text, enumSetsAsText, reformat);
        return text;
    }
    // In place (strings are decoded where they stand): "null" or an array of the
    // items' JSON. Returns the position after the closing bracket (an empty text
    // at the end of the buffer), or nullptr; the array then holds the items read
    // so far. endOfObject receives the separator after the last item ("]" on
    // success). A number item that its kind does not hold as written (out of
    // range, a fraction into an integer, beyond a float's largest value) fails
    // the load there. Variants are read with variantOptions, by default
    // dvoReturnNullForUnknownProperty and dvoValueCopiedByReference.
    char* LoadFromJSON(char* p, char* endOfObject = nullptr, std::optional<uint16_t> variantOptions = {});
    // The same on a copy of the text; false on any fault.
    bool LoadFromJSON(std::string_view json, std::optional<uint16_t> variantOptions = {})
    {
        std::string copy(json);
        return LoadFromJSON(copy.data(), nullptr, variantOptions) != nullptr;
    }
    bool LoadFromJSON(const char* json) { return LoadFromJSON(std::string_view(json ? json : "")); }
    bool LoadFromJSON(const std::string& json) { return LoadFromJSON(std::string_view(json)); }
    // An array document (its JSON read back); false for anything else.
    bool LoadFromVariant(const TVariant& document)
    {
        const TDocVariantData* doc = document.DocPtr();
        if (!doc || !(doc->VOptions & dvoIsArray))
            return false;
        return LoadFromJSON(doc->ToJSON());
    }

private:
    using Element = TDynArrayElement<T>;

    // Moves the items in after the count; returns their number.
    int AppendItems(std::vector<T>& items)
    {
        const int n = Count(), k = int(items.size());
        SetCount(n + k);
        for (int i = 0; i < k; ++i)
            fValue[size_t(n + i)] = std::move(items[size_t(i)]);
        return k;
    }

    static bool IsEndOfValue(char c)
    {
        return c == 0 || c == 9 || c == 10 || c == 13 || c == ' ' || c == ',' || c == ']' || c == '}';
    }
    uint8_t KindCode() const { return Element::KindCode(fKnownType); }
    static constexpr bool IsNestedArray() { return record_detail::IsVector<T>::value; }
    // The kind of the items' JSON: djCustom for registered records, djNone for the
    // one-string binary form and for nested arrays.
    TDynArrayKind JSONKind() const
    {
        if constexpr (KindItem<T>)
            return Element::JSONKind(fKnownType != djNone ? fKnownType : Element::Kind());
        else if constexpr (DescribedRecord<T>)
            return Element::HasJSON() ? djCustom : djNone;
        else
            return djNone;
    }
    // A copy of the registration of the array type, else of the element type,
    // that has the reader (or the writer); none when there is none. A copy: its
    // callbacks may add registrations, which moves the registry's entries. Items
    // of std::vector<bool> have no address, so their array never takes one.
    static std::optional<TJSONCustomParserRegistration> CustomJSON(bool reader)
    {
        if constexpr (std::is_same_v<T, bool>) {
            return std::nullopt;
        } else {
            auto& parsers = GlobalJSONParsers();
            // An array's registration writes its items: it is no item writer of
            // an array of such arrays.
            const std::optional<std::type_index> element =
                IsNestedArray() ? std::nullopt : std::optional<std::type_index>(typeid(T));
            // Described records register their layout on first use.
            int index;
            if constexpr (DescribedRecord<T>)
                index = parsers.DynArraySearch(typeid(std::vector<T>), Element::Type(), true);
            else
                index = parsers.DynArraySearch(typeid(std::vector<T>), element);
            const auto* r = parsers.Registration(index);
            if (!r || !(reader ? bool(r->Reader) : bool(r->Writer)))
                return std::nullopt;
            return *r;
        }
    }
    void SaveToJSONCustom(TTextWriter& w, const TJSONCustomParserRegistration& r) const;
    char* LoadJSONCustomItems(char* p, int n, const TJSONCustomParserRegistration& r, char& ec,
                              uint16_t variantOptions);
    char* LoadJSONItems(char* p, int n, TDynArrayKind kind, char& ec, uint16_t variantOptions);
    char* LoadFromJSONBase64(char* p, int n, char& ec);
    void SaveToJSONBase64(TTextWriter& w) const;
    // The address of item i for a comparison (for std::vector<bool>, the address
    // of a constant of the same value).
    const void* Addr(int i) const
    {
        if constexpr (std::is_same_v<T, bool>) {
            static constexpr bool kFalse = false, kTrue = true;
            return fValue[size_t(i)] ? &kTrue : &kFalse;
        } else {
            return &fValue[size_t(i)];
        }
    }
    void SwapItems(int a, int b)
    {
        if constexpr (std::is_same_v<T, bool>) {
            const bool t = fValue[size_t(a)];
            fValue[size_t(a)] = fValue[size_t(b)];
            fValue[size_t(b)] = t;
        } else {
            std::swap(fValue[size_t(a)], fValue[size_t(b)]);
        }
    }
    bool LoadItem(const uint8_t*& p, const uint8_t* end, int i)
    {
        if constexpr (std::is_same_v<T, bool>) {
            bool v = false;
            if (!Element::Load(p, end, v))
                return false;
            fValue[size_t(i)] = v;
            return true;
        } else {
            return Element::Load(p, end, fValue[size_t(i)]);
        }
    }

    template <typename At>
    int BinaryFind(const T& item, At at, TDynArraySortCompare compare) const
    {
        int low = 0, high = Count() - 1;
        while (low <= high) {
            const int mid = (low + high) >> 1;
            const int i = at(mid);
            if (unsigned(i) >= unsigned(Count()))
                return -1; // an index entry naming no item: the index does not fit the array
            const int c = compare(Addr(i), &item);
            if (c == 0)
                return i;
            if (c < 0)
                low = mid + 1;
            else
                high = mid - 1;
        }
        return -1;
    }

    // Hoare partition around the middle item, followed as it moves; recursion
    // into the smaller side. Only the sign of a comparison counts; reversed, it is
    // mirrored. The scans stop at the range's ends, so a comparison that
    // contradicts itself leaves some order but never leaves the range.
    template <typename Cmp, typename Swap>
    static void QuickSort(int low, int high, const Cmp& cmp, const Swap& swap, bool reverse)
    {
        const auto before = [&](int a, int b) {
            const int c = cmp(a, b);
            return reverse ? c > 0 : c < 0;
        };
        const auto after = [&](int a, int b) {
            const int c = cmp(a, b);
            return reverse ? c < 0 : c > 0;
        };
        while (low < high) {
            int i = low, j = high, p = (low + high) >> 1;
            do {
                while (i < high && before(i, p))
                    ++i;
                while (j > low && after(j, p))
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
        if (uint64_t(newLength) * sizeof(T) + 8 > (uint64_t(1) << 30))
            throw std::range_error(FormatUTF8("TDynArray SetLength(%,%) size concern", {ArrayTypeName(), newLength}));
        (void)oldCount;
        fValue.resize(size_t(newLength));
    }

    std::vector<T>& fValue;
    int* fCountP;
    bool fSorted = false;
    TDynArrayKind fKnownType = djNone;
    int fKnownSize = 0;
};

template <typename T>
TDynArray<T> DynArrayOf(std::vector<T>& value, int* countPointer = nullptr)
{
    return TDynArray<T>(value, countPointer);
}

// A pointer list whose count is kept apart: the item goes at the count, the
// vector growing by NextGrow steps when full. Returns its index.
template <typename P>
int PtrArrayAppendCounted(std::vector<P*>& list, P* item, int& count)
{
    if (size_t(count) >= list.size())
        list.resize(size_t(NextGrow(count)));
    list[size_t(count)] = item;
    return count++;
}
// An object array owns its objects: the list grows by exactly one. Returns the index.
template <typename O>
int ObjArrayAppend(std::vector<O*>& list, O* object)
{
    list.push_back(object);
    return int(list.size()) - 1;
}
// Destroys the objects of the first count entries and empties their slots.
template <typename O>
void ObjArrayFreeItems(std::vector<O*>& list, int count)
{
    for (size_t i = 0; i < list.size() && int(i) < count; ++i) {
        delete list[i];
        list[i] = nullptr;
    }
}
// Removes entry index (the rest moves down): the external count goes down by one,
// or without one the vector shrinks. Nothing for an index out of range.
template <typename P>
void PtrArrayDeleteAt(std::vector<P*>& list, int index, int* countPointer = nullptr)
{
    const int n = countPointer ? *countPointer : int(list.size());
    if (unsigned(index) >= unsigned(n))
        return;
    std::move(list.begin() + index + 1, list.begin() + n, list.begin() + index);
    if (countPointer) {
        list[size_t(n - 1)] = nullptr;
        --*countPointer;
    } else {
        list.pop_back();
    }
}

} // namespace qul

#include "utility/DynArrayJson.h"
#include "utility/DynArraySearch.h"
