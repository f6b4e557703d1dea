#pragma once
// A thread-safe map from keys to values kept in two parallel arrays with a hash
// index, optional per-entry deadlines, and JSON and compressed binary forms.

#include "utility/Compression.h"
#include "utility/DateTime.h"
#include "utility/DynArrayHashed.h"
#include "utility/Locker.h"
#include "utility/LzCodec.h"
#include "utility/Persistent.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace qul {

namespace dictionary_detail {

// Converts to any member type: counts the members of an aggregate by the
// longest list of these it can be braced from, each in braces of its own so that
// an array member counts once.
struct AnyMember {
    template <typename T>
    operator T() const;
};
template <typename K, size_t... I>
constexpr bool BracedFrom(std::index_sequence<I...>)
{
    return requires { K{{(void(I), AnyMember{})}...}; };
}
template <typename K, size_t N = 0>
constexpr size_t MemberCount()
{
    if constexpr (N < 8 && BracedFrom<K>(std::make_index_sequence<N + 1>{}))
        return MemberCount<K, N + 1>();
    else
        return N;
}

template <typename T>
void AppendValueBytes(const T& v, std::string& out);

template <typename T, typename F>
void ForEachMember(const T& v, const F& f)
{
    constexpr size_t n = MemberCount<T>();
    static_assert(n >= 1 && n <= 8, "a key with padding needs 1 to 8 public members");
    if constexpr (n == 1) {
        const auto& [a] = v;
        f(a);
    } else if constexpr (n == 2) {
        const auto& [a, b] = v;
        f(a), f(b);
    } else if constexpr (n == 3) {
        const auto& [a, b, c] = v;
        f(a), f(b), f(c);
    } else if constexpr (n == 4) {
        const auto& [a, b, c, d] = v;
        f(a), f(b), f(c), f(d);
    } else if constexpr (n == 5) {
        const auto& [a, b, c, d, e] = v;
        f(a), f(b), f(c), f(d), f(e);
    } else if constexpr (n == 6) {
        const auto& [a, b, c, d, e, g] = v;
        f(a), f(b), f(c), f(d), f(e), f(g);
    } else if constexpr (n == 7) {
        const auto& [a, b, c, d, e, g, h] = v;
        f(a), f(b), f(c), f(d), f(e), f(g), f(h);
    } else {
        const auto& [a, b, c, d, e, g, h, i] = v;
        f(a), f(b), f(c), f(d), f(e), f(g), f(h), f(i);
    }
}

// The bytes of the value's members, without the padding between them.
template <typename T>
void AppendValueBytes(const T& v, std::string& out)
{
    if constexpr (std::is_same_v<T, long double>) {
        out.append(reinterpret_cast<const char*>(&v), 10); // the x87 value, not its padding
    } else if constexpr (std::has_unique_object_representations_v<T> || std::is_floating_point_v<T>) {
        out.append(reinterpret_cast<const char*>(&v), sizeof(T));
    } else if constexpr (std::is_array_v<T>) {
        for (const auto& item : v)
            AppendValueBytes(item, out);
    } else {
        static_assert(std::is_aggregate_v<T>, "a key with padding must be a plain aggregate");
        ForEachMember(v, [&out](const auto& member) { AppendValueBytes(member, out); });
    }
}

// Plain keys whose bytes include padding: they compare by their members
// (described records keep their leading-field rule).
template <typename K>
constexpr bool PaddedKey = std::is_trivially_copyable_v<K> && std::is_class_v<K> &&
                           !std::has_unique_object_representations_v<K> && !DescribedRecord<K>;

} // namespace dictionary_detail

// Ready-made OnCanDeleteDeprecated handlers for values that are locked objects
// (pointers to TQulPersistentLock): an expired entry may go when nobody holds its lock.
template <typename K, typename V>
bool OnCanDeleteQulPersistentLock(const K&, const V& value, int)
{
    return !value || value->Safe().LockCount() == 0;
}

template <typename K, typename V>
bool OnCanDeleteQulPersistentLocked(const K& key, const V& value, int index)
{
    return OnCanDeleteQulPersistentLock(key, value, index);
}

// Units of 1.024 s from the monotonic tick count.
inline uint32_t TickSeconds()
{
    return uint32_t(GetTickCount64() >> 10);
}

// The item type of an array value (void for other values).
template <typename X>
struct TArrayItemOf {
    using type = void;
};
template <typename E>
struct TArrayItemOf<std::vector<E>> {
    using type = E;
};

template <typename K, typename V>
class TQulDictionary {
public:
    using Clock = std::function<uint32_t()>;
    using TQulDictionaryCanDeleteEvent = std::function<bool(const K& key, const V& value, int index)>;
    // Asked before an expired entry is removed; false keeps it.
    TQulDictionaryCanDeleteEvent OnCanDeleteDeprecated;

    explicit TQulDictionary(bool keyCaseInsensitive = false, uint32_t timeoutSeconds = 0,
                            TAlgoCompress* algo = nullptr, Clock clock = TickSeconds)
        : fKeys(KeyArray(fKeyStore, &fKeyCount, keyCaseInsensitive)),
          fValues(fValueStore, &fValueCount), fTimeOuts(fTimeOutStore, &fTimeOutCount),
          fTimeoutSeconds(timeoutSeconds), fAlgo(algo ? algo : &AlgoQulLZ()), fClock(std::move(clock))
    {
    }

    int Count()
    {
        std::lock_guard g(fSafe);
        return fKeyCount;
    }
    uint32_t TimeOutSeconds() const { return fTimeoutSeconds; }
    std::recursive_mutex& Safe() { return fSafe; }

    // The keys with their hash index, the values at the same indexes, and the
    // deadline of each entry (none without time-outs). Without the lock: hold
    // Safe() when other threads may change the dictionary.
    TDynArrayHashed<K>& Keys() { return fKeys; }
    TDynArray<V>& Values() { return fValues; }
    std::span<uint32_t> TimeOut() { return std::span<uint32_t>(fTimeOutStore.data(), size_t(fTimeOutCount)); }
    // The algorithm of the binary form; none gives the LZ algorithm.
    TAlgoCompress* CompressAlgo() const { return fAlgo; }
    void SetCompressAlgo(TAlgoCompress* algo) { fAlgo = algo ? algo : &AlgoQulLZ(); }

    // The index, or -1 when the key exists.
    int Add(const K& key, const V& value)
    {
        std::lock_guard g(fSafe);
        bool added = false;
        const int i = FindOrAdd(key, value, added, "Add");
        return added ? i : -1;
    }

    int AddOrUpdate(const K& key, const V& value)
    {
        std::lock_guard g(fSafe);
        bool added = false;
        const int i = FindOrAdd(key, value, added, "AddOrUpdate");
        if (!added) {
            V copy(value);  // the old value stays when the copy fails
            fValueStore[size_t(i)] = std::move(copy);
            SetTimeoutAtIndex(i);
        }
        return i;
    }

    // The value at the key reset; the key stays.
    int Clear(const K& key)
    {
        std::lock_guard g(fSafe);
        const int i = fKeys.FindHashed(key);
        if (i >= 0) {
            fValueStore[size_t(i)] = V{};
            if (fTimeOutCount > i)
                fTimeOutStore[size_t(i)] = 0;
        }
        return i;
    }

    int Delete(const K& key)
    {
        std::lock_guard g(fSafe);
        const int i = fKeys.FindHashedRemove(key);
        if (i >= 0) {
            fValues.Delete(i);
            if (fTimeOutCount > i)
                fTimeOuts.Delete(i);
        }
        return i;
    }

    bool DeleteAt(int index)
    {
        std::lock_guard g(fSafe);
        if (unsigned(index) >= unsigned(fKeyCount))
            return false;
        const K key = fKeyStore[size_t(index)];
        return Delete(key) >= 0;
    }

    void DeleteAll()
    {
        std::lock_guard g(fSafe);
        fKeys.Array().SetCount(0);
        fValues.SetCount(0);
        fTimeOuts.SetCount(0);
        fKeys.Clear();
    }

    // Removes the entries whose deadline has passed; at most one sweep per tick.
    int DeleteDeprecated()
    {
        if (fTimeoutSeconds == 0)
            return 0;
        const uint32_t now = fClock();
        if (now == fLastSweep.load(std::memory_order_relaxed))
            return 0;
        std::lock_guard g(fSafe);
        // The deadlines change under the lock only; a sweep of another thread in
        // the same tick may have come first.
        if (fTimeOutCount == 0 || fLastSweep.exchange(now, std::memory_order_relaxed) == now)
            return 0;
        // The expired keys are taken first, and the handler is asked about each
        // while every entry is in place. It may change the dictionary, so each key
        // is looked up again, and removed only while it is there and expired.
        std::vector<K> expired;
        for (int i = 0; i < fKeyCount && i < fTimeOutCount; ++i) {
            const uint32_t deadline = fTimeOutStore[size_t(i)];
            if (deadline != 0 && deadline < now)
                expired.push_back(fKeyStore[size_t(i)]);
        }
        if (OnCanDeleteDeprecated) {
            const TQulDictionaryCanDeleteEvent canDelete = OnCanDeleteDeprecated; // the handler may reset it
            std::vector<K> letGo;
            for (const K& key : expired) {
                const int i = ExpiredIndex(key, now);
                if (i >= 0 && canDelete(key, fValueStore[size_t(i)], i))
                    letGo.push_back(key);
            }
            expired.swap(letGo);
        }
        int removed = 0;
        for (const K& key : expired)
            if (ExpiredIndex(key, now) >= 0 && Delete(key) >= 0)
                ++removed;
        return removed;
    }

    bool FindAndCopy(const K& key, V& value, bool updateTimeOut = true)
    {
        std::lock_guard g(fSafe);
        const int i = fKeys.FindHashed(key);
        if (i < 0)
            return false;
        value = fValueStore[size_t(i)];
        if (updateTimeOut)
            SetTimeoutAtIndex(i);
        return true;
    }

    bool FindAndExtract(const K& key, V& value)
    {
        std::lock_guard g(fSafe);
        const int i = fKeys.FindHashed(key);
        if (i < 0)
            return false;
        // Handed out after the removal: `value` may be `key` itself.
        V extracted(fValueStore[size_t(i)]);
        Delete(key);
        value = std::move(extracted);
        return true;
    }

    bool Exists(const K& key)
    {
        std::lock_guard g(fSafe);
        return fKeys.FindHashed(key) >= 0;
    }

    // The key of the first entry holding the value (linear search).
    bool FindKeyFromValue(const V& value, K& key, bool updateTimeOut = false)
    {
        std::lock_guard g(fSafe);
        const int i = fValues.IndexOf(value);
        if (i < 0)
            return false;
        key = fKeyStore[size_t(i)];
        if (updateTimeOut)
            SetTimeoutAtIndex(i);
        return true;
    }

    // For values that are arrays themselves (V = std::vector<E>): the value of the
    // key driven as an array. False when the key is absent or the action failed.
    template <typename E = typename TArrayItemOf<V>::type>
    bool FindInArray(const K& key, const std::type_identity_t<E>& item)
    {
        return WithArray(key, [&](TDynArray<E>& a) { return a.IndexOf(item) >= 0; });
    }
    template <typename E = typename TArrayItemOf<V>::type>
    bool DeleteInArray(const K& key, const std::type_identity_t<E>& item)
    {
        return WithArray(key, [&](TDynArray<E>& a) { return a.Delete(a.IndexOf(item)); });
    }
    template <typename E = typename TArrayItemOf<V>::type>
    bool UpdateInArray(const K& key, const std::type_identity_t<E>& item)
    {
        return WithArray(key, [&](TDynArray<E>& a) {
            const int i = a.IndexOf(item);
            if (i < 0)
                return false;
            *a.ItemPtr(i) = item;
            return true;
        });
    }
    template <typename E = typename TArrayItemOf<V>::type>
    bool AddInArray(const K& key, const std::type_identity_t<E>& item)
    {
        return WithArray(key, [&](TDynArray<E>& a) { return a.Add(item) >= 0; });
    }
    template <typename E = typename TArrayItemOf<V>::type>
    bool AddOnceInArray(const K& key, const std::type_identity_t<E>& item)
    {
        return WithArray(key, [&](TDynArray<E>& a) { return a.IndexOf(item) < 0 && a.Add(item) >= 0; });
    }

    // The values, without spare capacity.
    void CopyValues(std::vector<V>& dest)
    {
        std::lock_guard g(fSafe);
        fValues.CopyTo(dest);
    }

    // Called per entry in index order until it answers false; the number of calls.
    using TQulDictionaryEvent = std::function<bool(const K& key, V& value, int index, int count, void* opaque)>;
    using TOnEach = TQulDictionaryEvent;
    int ForEach(const TOnEach& onEach, void* opaque = nullptr)
    {
        std::lock_guard g(fSafe);
        if (!onEach)
            return 0;
        int visited = 0;
        for (int i = 0; i < fKeyCount; ++i) {
            ++visited;
            if (!onEach(fKeyStore[size_t(i)], fValueStore[size_t(i)], i, fKeyCount, opaque))
                break;
        }
        return visited;
    }
    // The entries whose key equals key (keyCompare) or whose value equals value
    // (valueCompare), each given to onMatch until it answers false; the number of
    // matches.
    int ForEach(const TOnEach& onMatch, TDynArraySortCompare keyCompare, TDynArraySortCompare valueCompare,
                const K& key, const V& value, void* opaque = nullptr)
    {
        std::lock_guard g(fSafe);
        if (!onMatch || (!keyCompare && !valueCompare))
            return 0;
        int matches = 0;
        for (int i = 0; i < fKeyCount; ++i) {
            const bool match = (keyCompare && keyCompare(&fKeyStore[size_t(i)], &key) == 0) ||
                               (valueCompare && valueCompare(&fValueStore[size_t(i)], &value) == 0);
            if (!match)
                continue;
            ++matches;
            if (!onMatch(fKeyStore[size_t(i)], fValueStore[size_t(i)], i, fKeyCount, opaque))
                break;
        }
        return matches;
    }

    int Capacity()
    {
        std::lock_guard g(fSafe);
        return fKeys.Array().Capacity();
    }
    void SetCapacity(int capacity)
    {
        std::lock_guard g(fSafe);
        fKeys.Array().SetCapacity(capacity);
        fValues.SetCapacity(capacity);
        if (fTimeoutSeconds)
            fTimeOuts.SetCapacity(capacity);
        fKeys.ReHash(true);
    }

    // Without the lock (hold Safe() when other threads may change the dictionary).
    int Find(const K& key, bool updateTimeOut = false)
    {
        const int i = fKeys.FindHashed(key);
        if (i >= 0 && updateTimeOut)
            SetTimeoutAtIndex(i);
        return i;
    }
    // The value's address, or nullptr; index receives the entry's index.
    V* FindValue(const K& key, bool updateTimeOut = false, int* index = nullptr)
    {
        const int i = Find(key, updateTimeOut);
        if (index)
            *index = i;
        return i >= 0 ? &fValueStore[size_t(i)] : nullptr;
    }
    // The value's address; a new key gets a default value and a deadline, an
    // existing one a fresh deadline.
    V* FindValueOrAdd(const K& key, bool& added, int* index = nullptr)
    {
        const int i = FindOrAdd(key, V{}, added, "FindValueOrAdd");
        if (!added)
            SetTimeoutAtIndex(i);
        if (index)
            *index = i;
        return &fValueStore[size_t(i)];
    }
    int RawCount() const { return fKeyCount; }

    // An object of the keys' texts and the values; enumSetsAsText writes
    // enumerations and sets inside records by their names.
    void SaveToJSON(TTextWriter& w, bool enumSetsAsText = false)
    {
        std::lock_guard g(fSafe);
        const std::string keys = fKeys.Array().SaveToJSON(enumSetsAsText);
        const std::string values = fValues.SaveToJSON(enumSetsAsText);
        w.AddJSONArraysAsJSONObject(keys.c_str(), values.c_str());
    }
    std::string SaveToJSON(bool enumSetsAsText = false)
    {
        TRawByteStringStream stream;
        TTextWriterWithEcho w(&stream, TTextWriter::StackBufferSize);
        SaveToJSON(w, enumSetsAsText);
        return w.Text();
    }

    // The values alone, as a JSON array.
    std::string SaveValuesToJSON(bool enumSetsAsText = false)
    {
        std::lock_guard g(fSafe);
        return fValues.SaveToJSON(enumSetsAsText);
    }

    // False when a name or value does not read; the dictionary is then emptied,
    // as it is before an exception (no memory) goes on. Variant keys and values are read with the options given (by default
    // dvoReturnNullForUnknownProperty and dvoValueCopiedByReference).
    bool LoadFromJSON(std::string_view json, std::optional<uint16_t> customVariantOptions = {})
    {
        std::string names, values;
        const std::string text(json);
        if (!JSONObjectToArrays(text.c_str(), names, values))
            return false;
        std::lock_guard g(fSafe);
        try {
            const bool ok = fKeys.Array().LoadFromJSON(names, customVariantOptions) &&
                            fValues.LoadFromJSON(values, customVariantOptions) && fKeyCount == fValueCount;
            return Loaded(ok);
        } catch (...) {
            DeleteAll(); // keys and values read only in part
            throw;
        }
    }

    std::string SaveToBinary(bool noCompression = false)
    {
        std::lock_guard g(fSafe);
        if (fKeyCount == 0)
            return {};
        const std::string plain = fKeys.Array().SaveTo() + fValues.SaveTo();
        return fAlgo->Compress(plain, noCompression ? 2147483647 : 128, false);
    }

    // False for a block that does not decompress (nothing changes); emptied, as
    // by LoadFromJSON, when the keys or values do not read or an exception goes on.
    bool LoadFromBinary(std::string_view binary)
    {
        const std::string plain = fAlgo->Decompress(binary, TAlgoCompressLoad::aclNormal);
        if (plain.empty())
            return false;
        std::lock_guard g(fSafe);
        const auto* p = reinterpret_cast<const uint8_t*>(plain.data());
        const uint8_t* end = p + plain.size();
        try {
            p = fKeys.Array().LoadFrom(p, end);
            p = p ? fValues.LoadFrom(p, end) : nullptr;
            return Loaded(p == end && fKeyCount == fValueCount);
        } catch (...) {
            DeleteAll(); // keys and values read only in part
            throw;
        }
    }

private:
    // Keys are hashed and compared by the kind of their leading field (the whole
    // key for numbers, texts, variants, hashes); keys of no kind by their saved
    // form, which for plain keys is all their bytes. Plain structs with padding
    // by the bytes of their members alone, so that the padding never counts.
    static TDynArrayHashed<K> KeyArray(std::vector<K>& keys, int* count, bool caseInsensitive)
    {
        std::vector<K> none;
        const TDynArrayKind kind = TDynArray<K>(none).GuessKnownType();
        if (!dictionary_detail::PaddedKey<K> && KindHashTable[caseInsensitive][kind] &&
            KindCompareTable[caseInsensitive][kind])
            return TDynArrayHashed<K>(keys, kind, count, caseInsensitive);
        const THasherFn hasher = DefaultHasher;
        auto saved = [](const K& key) {
            std::string bytes;
            if constexpr (dictionary_detail::PaddedKey<K>)
                dictionary_detail::AppendValueBytes(key, bytes);
            else
                TDynArrayElement<K>::Save(key, bytes);
            return bytes;
        };
        return TDynArrayHashed<K>(
            keys, count,
            [saved, hasher](const K& key) {
                const std::string bytes = saved(key);
                return hasher(0, bytes.data(), bytes.size());
            },
            [saved](const K& a, const K& b) { return saved(a).compare(saved(b)); });
    }

    // The index of the key; a new key is added with the value and a deadline.
    // When that fails part-way (no memory), nothing is left of it.
    int FindOrAdd(const K& key, const V& value, bool& added, const char* where)
    {
        const uint32_t deadline = fTimeoutSeconds ? fClock() + fTimeoutSeconds : 0;
        const int keys = fKeyCount, values = fValueCount, timeOuts = fTimeOutCount;
        added = false;
        try {
            const int i = fKeys.FindOrReserve(key, added);
            if (added) {
                fKeyStore[size_t(i)] = key;
                if (fValues.Add(value) != i)
                    throw EQulException(FormatUTF8("%.% fValues.Add", {"TQulDictionary", where}));
                // One deadline per entry while time-outs are on, also one that
                // wrapped round to 0.
                if (fTimeoutSeconds)
                    fTimeOuts.Add(deadline);
            }
            return i;
        } catch (...) {
            Restore(keys, values, timeOuts);
            throw;
        }
    }

    // Back to the counts before an add; the hash index is dropped, to be built
    // again on need, as it may hold the key that was being added.
    void Restore(int keys, int values, int timeOuts)
    {
        for (int i = keys; i < fKeyCount; ++i)
            fKeyStore[size_t(i)] = K{};
        for (int i = values; i < fValueCount; ++i)
            fValueStore[size_t(i)] = V{};
        fKeyCount = keys;
        fValueCount = values;
        fTimeOutCount = timeOuts;
        fKeys.Clear();
    }

    template <typename F>
    bool WithArray(const K& key, const F& action)
    {
        static_assert(!std::is_void_v<typename TArrayItemOf<V>::type>, "the dictionary's values are not arrays");
        std::lock_guard g(fSafe);
        const int i = fKeys.FindHashed(key);
        if (i < 0)
            return false;
        using E = typename TArrayItemOf<V>::type;
        TDynArray<E> items(fValueStore[size_t(i)]);
        return action(items);
    }

public:
    // A fresh deadline for the entry (time-outs on).
    void SetTimeoutAtIndex(int i)
    {
        if (fTimeoutSeconds && unsigned(i) < unsigned(fTimeOutCount))
            fTimeOutStore[size_t(i)] = fClock() + fTimeoutSeconds;
    }

private:
    // The index of the key while its deadline has passed, else -1.
    int ExpiredIndex(const K& key, uint32_t now)
    {
        const int i = fKeys.FindHashed(key);
        if (i < 0 || i >= fTimeOutCount)
            return -1;
        const uint32_t deadline = fTimeOutStore[size_t(i)];
        return deadline != 0 && deadline < now ? i : -1;
    }

    bool Loaded(bool ok)
    {
        if (!ok) {
            DeleteAll();
            return false;
        }
        if (fKeys.ReHash(true) > 0)
            MergeDuplicateKeys();
        fTimeOuts.SetCount(fTimeoutSeconds ? fKeyCount : 0);
        for (int i = 0; i < fTimeOutCount; ++i)
            fTimeOutStore[size_t(i)] = fClock() + fTimeoutSeconds;
        return true;
    }

    // A key read more than once keeps its first place and takes the last value.
    // Needs the hash index built, which holds each key's first entry.
    void MergeDuplicateKeys()
    {
        std::vector<int> later;
        for (int i = 0; i < fKeyCount; ++i) {
            const int first = fKeys.FindHashed(fKeyStore[size_t(i)]);
            if (first >= 0 && first != i) {
                fValueStore[size_t(first)] = std::move(fValueStore[size_t(i)]);
                later.push_back(i);
            }
        }
        for (auto i = later.rbegin(); i != later.rend(); ++i) {
            fKeys.Array().Delete(*i);
            fValues.Delete(*i);
        }
        fKeys.ReHash(true);
    }

    std::recursive_mutex fSafe;
    std::vector<K> fKeyStore;
    int fKeyCount = 0;
    std::vector<V> fValueStore;
    int fValueCount = 0;
    std::vector<uint32_t> fTimeOutStore;
    int fTimeOutCount = 0;
    TDynArrayHashed<K> fKeys;
    TDynArray<V> fValues;
    TDynArray<uint32_t> fTimeOuts;
    uint32_t fTimeoutSeconds;
    std::atomic<uint32_t> fLastSweep {0};  // tick of the last sweep, read before the lock
    TAlgoCompress* fAlgo;
    Clock fClock;
};

} // namespace qul
