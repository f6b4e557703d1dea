#pragma once
// An open-addressing hash index beside a TDynArray: linear search while small, a
// table of item index + 1 (0 free) once the array reaches CountTrigger items.

#include "utility/Crc.h"
#include "utility/DynArray.h"
#include "utility/HexBase64.h"
#include "utility/NumberText.h"
#include "utility/TextCompare.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace qul {

// Slots for an array of `capacity` allocated items.
int HashTableSizeFor(int capacity);

// The hash of an item's leading field, given by address, with a hasher.
using TDynArrayHashOne = uint32_t (*)(const void* item, THasherFn hasher);

uint32_t HashBytes1(const void* item, THasherFn hasher);
uint32_t HashBytes2(const void* item, THasherFn hasher);
uint32_t HashBytes4(const void* item, THasherFn hasher);
uint32_t HashBytes8(const void* item, THasherFn hasher);
uint32_t HashBytes16(const void* item, THasherFn hasher);
uint32_t HashBytes32(const void* item, THasherFn hasher);
uint32_t HashBytes64(const void* item, THasherFn hasher);
// std::string items: all bytes; ASCII upper case of at most 248 bytes.
uint32_t HashText8(const void* item, THasherFn hasher);
uint32_t HashText8I(const void* item, THasherFn hasher);
// std::u16string items: all units; at most 250 units folded to one byte each
// (AsciiUpperTable below 255, "?" from 255 on).
uint32_t HashUTF16Text(const void* item, THasherFn hasher);
uint32_t HashUTF16TextI(const void* item, THasherFn hasher);
// Wide strings (std::u16string items too): their bytes; folded as above.
uint32_t HashWideText(const void* item, THasherFn hasher);
uint32_t HashWideTextI(const void* item, THasherFn hasher);
// TVariant items: VariantHash (its own hasher is DefaultHasher).
uint32_t HashVariantItem(const void* item, THasherFn hasher);
uint32_t HashVariantItemI(const void* item, THasherFn hasher);

// The hash of the leading field by kind, case-sensitive [0] or not [1]; nullptr
// for djNone, djInterface and djCustom.
extern const std::array<std::array<TDynArrayHashOne, DynArrayKindCount>, 2> KindHashTable;

template <typename T>
class TDynArrayHashed {
public:
    using HashFn = std::function<uint32_t(const T&)>;
    using CompareFn = std::function<int(const T&, const T&)>;

    TDynArrayHashed(std::vector<T>& value, int* countPointer, HashFn hash, CompareFn compare)
        : fArray(value, countPointer), fValue(value), fHash(std::move(hash)), fCompare(std::move(compare))
    {
    }
    // The hash and comparison of the items' kind (the array takes that kind and
    // comparison too), with the hasher (DefaultHasher as it is now when none).
    TDynArrayHashed(std::vector<T>& value, TDynArrayKind kind, int* countPointer = nullptr,
                    bool caseInsensitive = false, THasherFn hasher = nullptr)
        : fArray(value, countPointer), fValue(value)
    {
        const TDynArrayHashOne hash = kind < DynArrayKindCount ? KindHashTable[caseInsensitive][kind] : nullptr;
        const TDynArraySortCompare compare =
            kind < DynArrayKindCount ? KindCompareTable[caseInsensitive][kind] : nullptr;
        if (!hash || !compare)
            throw EQulException(FormatUTF8("TDynArrayHasher.InitSpecific: %?", {DynArrayKindName(kind)}));
        fArray.InitSpecific(kind, caseInsensitive);
        const THasherFn h = hasher ? hasher : DefaultHasher;
        fHash = [hash, h](const T& item) { return hash(&item, h); };
        fCompare = [compare](const T& a, const T& b) { return compare(&a, &b); };
    }

    TDynArray<T>& Array() { return fArray; }
    int Count() const { return fArray.Count(); }
    int HashTableSize() const { return int(fTable.size()); }
    bool TableBuilt() const { return !fTable.empty(); }
    void Clear()
    {
        fTable.clear();
        fScanCounter = 0;
    }

    int Scan(const T& item)
    {
        int found = -1;
        for (int i = 0; i < Count(); ++i)
            if (fCompare(fValue[size_t(i)], item) == 0) {
                found = i;
                break;
            }
        if (Count() > 8 && ++fScanCounter >= 2 * fCountTrigger) {
            fCountTrigger = 2;
            ReHash(false);
        }
        return found;
    }

    // Returns the number of duplicates met.
    int ReHash(bool forced)
    {
        // Without a hash function the array stays searched linearly.
        if (!fHash || (!forced && (Count() == 0 || Count() < fCountTrigger))) {
            Clear();
            return 0;
        }
        const int size = HashTableSizeFor(fArray.Capacity());
        if (!forced && size == HashTableSize())
            return 0;
        Clear();
        fTable.assign(size_t(size), 0);
        int duplicates = 0;
        try {
            for (int i = 0; i < Count(); ++i) {
                const int r = FindOrNew(fHash(fValue[size_t(i)]), fValue[size_t(i)]);
                if (r < 0)
                    fTable[size_t(-r - 1)] = i + 1;
                else
                    ++duplicates;
            }
        } catch (...) {
            Clear(); // a table missing items would hide them: built again on need
            throw;
        }
        return duplicates;
    }

    // Another hash function; the table is dropped (built again on need).
    void SetHashMethod(HashFn hash)
    {
        fHash = std::move(hash);
        Clear();
    }

    // The hash of an item, of the item at index (0 when out of range).
    uint32_t HashOne(const T& item) const { return fHash ? fHash(item) : 0; }
    uint32_t HashOfIndex(int index) const
    {
        return unsigned(index) < unsigned(Count()) ? HashOne(fValue[size_t(index)]) : 0;
    }

    int FindHashed(const T& item)
    {
        const int r = TableBuilt() ? FindOrNew(fHash(item), item) : Scan(item);
        return r < 0 ? -1 : r;
    }

    // The index of the existing item, or of a new zeroed item to be filled (with
    // noAddEntry the table has its place but the count is left to the caller).
    int FindOrReserve(const T& item, bool& wasAdded, bool noAddEntry = false)
    {
        const int i = LocateForAdd(item, wasAdded);
        if (wasAdded && !noAddEntry)
            AddPlaced(i, [](T&) {});
        return i;
    }

    // The stored item equal to `item` copied into it; its index or -1.
    int FindHashedCopy(T& item)
    {
        const int i = FindHashed(item);
        if (i >= 0)
            item = fValue[size_t(i)];
        return i;
    }

    // The stored item equal to `item` replaced by it, or with addIfAbsent `item`
    // appended; the index, or a negative number when absent and not added.
    int FindHashedUpdate(const T& item, bool addIfAbsent)
    {
        int i;
        if (!TableBuilt()) {
            i = Scan(item);
            if (i < 0 && addIfAbsent && !TableBuilt())
                return fArray.Add(item);
            if (i < 0 && !TableBuilt())
                return i;
        }
        if (TableBuilt()) {
            const uint32_t h = fHash(item);
            i = FindOrNew(h, item);
            if (i < 0) {
                if (!addIfAbsent)
                    return i;
                // Copied first: the storage may grow under an item of this array.
                T copy(item);
                i = HashAdd(h, copy, i);
                AddPlaced(i, [&copy](T& added) { added = std::move(copy); });
                return i;
            }
        }
        T copy(item); // a failed copy leaves the stored item whole
        fValue[size_t(i)] = std::move(copy);
        return i;
    }

    // Removes the item, first copied into fillDeleted when given; with
    // noDeleteEntry only its table entry goes and the caller deletes the item.
    // Returns its former index or -1.
    int FindHashedRemove(const T& item, T* fillDeleted = nullptr, bool noDeleteEntry = false)
    {
        int slot = -1;
        const int i = Locate(item, slot);
        if (i < 0)
            return -1;
        // Copied while the table still holds the item: a failed copy changes nothing.
        if (fillDeleted)
            *fillDeleted = fValue[size_t(i)];
        if (slot >= 0)
            HashDelete(i, slot);
        if (!noDeleteEntry)
            fArray.Delete(i);
        return i;
    }

    // The index of the item taken out of the table (renumbering the later ones,
    // as the caller then deletes it from the array), or -1.
    int LocateForDelete(const T& item)
    {
        int slot = -1;
        const int i = Locate(item, slot);
        if (i >= 0 && slot >= 0)
            HashDelete(i, slot);
        return i;
    }

    // For texts (or records whose first member is a text `Name`): appends under
    // the name, or "name_1", "name_2"... when taken; an empty name becomes "_".
    T& AddNamedUnique(std::string name)
    {
        if (name.empty())
            name = "_";
        const std::string base = name;
        bool added = false;
        for (int n = 1;; ++n) {
            T probe{};
            NameOf(probe) = name;
            const int i = LocateForAdd(probe, added);
            if (added) {
                AddPlaced(i, [&name](T& item) { NameOf(item) = name; });
                return fValue[size_t(i)];
            }
            name = base + "_" + Int64ToUTF8Text(n);
        }
    }

    // Throws "Duplicated [name] name" when taken.
    T& AddNamed(const std::string& name)
    {
        T probe{};
        NameOf(probe) = name;
        bool added = false;
        const int i = LocateForAdd(probe, added);
        if (!added)
            throw EQulException(FormatUTF8("Duplicated [%] name", {name}));
        AddPlaced(i, [&name](T& item) { NameOf(item) = name; });
        return fValue[size_t(i)];
    }

private:
    static std::string& NameOf(T& item)
    {
        if constexpr (std::is_same_v<T, std::string>)
            return item;
        else
            return item.Name;
    }

    // Makes the array hold the new item i, whose table entry may be placed
    // already; when growing or filling the item throws, the count goes back and
    // the table, which may hold the entry, is dropped to be built again on need
    // (taking the entry out could need memory itself).
    template <typename Fill>
    void AddPlaced(int i, Fill fill)
    {
        try {
            fArray.SetCount(i + 1);
            fill(fValue[size_t(i)]);
        } catch (...) {
            Clear();
            if (Count() > i)
                fArray.SetCount(i);
            throw;
        }
    }

    // The index of the item, or -1; `slot` receives its table slot (-1 without
    // a table). A scan that builds the table is followed by a look-up in it.
    int Locate(const T& item, int& slot)
    {
        slot = -1;
        if (!TableBuilt()) {
            const int i = Scan(item);
            if (i < 0 || !TableBuilt())
                return i;
        }
        const int i = FindOrNew(fHash(item), item, &slot);
        return i < 0 ? -1 : i;
    }

    size_t Home(uint32_t h) const
    {
        const size_t size = fTable.size();
        return size <= 262144 ? (h & (size - 1)) : h % size;
    }

    [[noreturn]] void Fatal(const char* where, uint32_t h) const
    {
        throw EQulException(FormatUTF8(
            "TDynArrayHasher.% fatal collision: aHashCode=% HashTableSize=% Count=% Capacity=% ArrayType=% KnownType=%",
            {where, UInt32ToHexText(h), HashTableSize(), Count(), fArray.Capacity(), TDynArray<T>::ArrayTypeName(),
             DynArrayKindName(fArray.KnownType())}));
    }

    // Item index, or -(slot + 1) of the free slot ending the probe.
    int FindOrNew(uint32_t h, const T& item, int* outSlot = nullptr)
    {
        if (!TableBuilt())
            return Scan(item);
        const size_t size = fTable.size();
        size_t slot = Home(h);
        for (size_t n = 0; n < size; ++n) {
            const int entry = fTable[slot];
            if (entry == 0)
                return -int(slot) - 1;
            if (fCompare(fValue[size_t(entry - 1)], item) == 0) {
                if (outSlot)
                    *outSlot = int(slot);
                return entry - 1;
            }
            slot = slot + 1 == size ? 0 : slot + 1;
        }
        Fatal("FindOrNew", h);
    }

    int LocateForAdd(const T& item, bool& wasAdded)
    {
        wasAdded = false;
        if (!TableBuilt() && Count() < fCountTrigger) {
            const int i = Scan(item);
            if (i >= 0)
                return i;
            if (!TableBuilt()) {
                wasAdded = true;
                return Count();
            }
        }
        if (!TableBuilt())
            ReHash(true);
        if (!TableBuilt()) { // no hash function
            const int i = Scan(item);
            if (i >= 0)
                return i;
            wasAdded = true;
            return Count();
        }
        const uint32_t h = fHash(item);
        int r = FindOrNew(h, item);
        if (r >= 0)
            return r;
        wasAdded = true;
        return HashAdd(h, item, r);
    }

    // Places the future item Count() in the free slot -(result + 1) that FindOrNew
    // answered (a larger table first when it is about 80 % full); returns its index.
    int HashAdd(uint32_t h, const T& item, int result)
    {
        const int n = Count();
        if (HashTableSize() < n)
            Fatal("HashAdd HashTableSize", h);
        if (HashTableSize() - n < n / 4) {
            ReHash(true);
            result = FindOrNew(h, item);
            if (result >= 0)
                Fatal("HashAdd", h);
        }
        fTable[size_t(-result - 1)] = n + 1;
        return n;
    }

    // Frees the slot of item `index`, re-places the rest of its cluster and
    // renumbers the entries after it. The room for the cluster is made before
    // anything changes; a hash that fails part-way drops the table.
    void HashDelete(int index, int slot)
    {
        const size_t size = fTable.size();
        const auto next = [size](size_t s) { return s + 1 == size ? 0 : s + 1; };
        size_t length = 0;
        for (size_t s = next(size_t(slot)); s != size_t(slot) && fTable[s] != 0; s = next(s))
            ++length;
        std::vector<int> cluster;
        cluster.reserve(length);
        fTable[size_t(slot)] = 0;
        for (size_t s = next(size_t(slot)); fTable[s] != 0; s = next(s)) {
            cluster.push_back(fTable[s]);
            fTable[s] = 0;
        }
        try {
            for (int entry : cluster) {
                const T& item = fValue[size_t(entry - 1)];
                const int r = FindOrNew(fHash(item), item);
                if (r < 0)
                    fTable[size_t(-r - 1)] = entry;
            }
        } catch (...) {
            Clear();
            throw;
        }
        for (int& e : fTable)
            if (e > index + 1)
                --e;
    }

    TDynArray<T> fArray;
    std::vector<T>& fValue;
    HashFn fHash;
    CompareFn fCompare;
    std::vector<int> fTable;
    int fScanCounter = 0;
    int fCountTrigger = 32;
};

} // namespace qul
