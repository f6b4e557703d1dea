// Operations on a hashed dynamic array of texts and on two dictionaries with
// time-outs, each checked after every step against a plain model (a vector of
// distinct texts; a vector of key, value and deadline). The hash functions may
// answer one value for everything, the extremes, or throw; the comparer answers
// the extremes; the clock is the input's; the handlers of the expiry sweep and
// of ForEach add and delete entries during the call.
// With FUZZ_TRACE set in the environment the operations are printed as they run.
#include "FuzzOperations.h"
#include "FuzzSupport.h"

#include "utility/Dictionary.h"
#include "utility/DynArrayHashed.h"
#include "utility/QulException.h"
#include "utility/Utf8.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qul;

namespace {

struct THashThrow : std::runtime_error {
    THashThrow() : std::runtime_error("hash refused") {}
};

// ---- the hashed array

struct THashedSide {
    std::vector<std::string> store;
    int count = 0;
    int hashMode = 0;
    int throwAfter = -1; // calls of the hash left before it throws (-1: never)
    bool external;
    TDynArrayHashed<std::string> hashed;
    std::vector<std::string> model;
    explicit THashedSide(bool ext)
        : external(ext),
          hashed(store, ext ? &count : nullptr, [this](const std::string& s) { return Hash(s); },
                 [](const std::string& a, const std::string& b) {
                     const int c = a.compare(b);
                     return c < 0 ? INT_MIN : c > 0 ? INT_MAX : 0;
                 })
    {
    }
    uint32_t Hash(const std::string& s)
    {
        if (throwAfter == 0) {
            throwAfter = -1;
            throw THashThrow();
        }
        if (throwAfter > 0)
            --throwAfter;
        // Reads the array while it is being hashed.
        (void)hashed.HashTableSize();
        switch (hashMode) {
        case 0: return uint32_t(std::hash<std::string>{}(s));
        case 1: return 0;
        case 2: return 0x80000000u;
        case 3: return 0xffffffffu;
        default: return uint32_t(s.size()) * 0x7fffffffu;
        }
    }
    int Find(const std::string& s) const
    {
        const auto at = std::find(model.begin(), model.end(), s);
        return at == model.end() ? -1 : int(at - model.begin());
    }
};

void CheckHashed(THashedSide& h)
{
    auto& a = h.hashed.Array();
    if (a.Count() != int(h.model.size()) || h.hashed.Count() != a.Count())
        FuzzFail("the hashed array's count disagrees with its model");
    for (int i = 0; i < a.Count(); ++i)
        if (h.store[size_t(i)] != h.model[size_t(i)])
            FuzzFail("the hashed array's items disagree with its model");
}

void HashedStep(TFuzzOperations& ops, THashedSide& h)
{
    auto& m = h.model;
    const std::string v = ops.Text(4);
    const int n = int(m.size());
    const int found = h.Find(v);
    if (ops.Byte() % 16 == 0)
        h.throwAfter = int(ops.Range(0, 40));
    const std::vector<std::string> before = m;
    // 0xEE: the copy of the hasher (the other operations keep their codes).
    const std::uint8_t opByte = ops.Byte();
    const unsigned op = opByte == 0xEE ? 12 : opByte % 13 == 12 ? 13 : opByte % 13;
    if (std::getenv("FUZZ_TRACE"))
        std::fprintf(stderr, "hashed op %u [%s] n %d throw %d mode %d\n", op, v.c_str(), n, h.throwAfter, h.hashMode);
    try {
        switch (op) {
        case 0: { // update or add
            const bool add = ops.Bool();
            const int i = h.hashed.FindHashedUpdate(v, add);
            if (found >= 0 ? i != found : (add ? i != n : i >= 0))
                FuzzFail("FindHashedUpdate answered another index");
            if (found < 0 && add)
                m.push_back(v);
            break;
        }
        case 1: { // an item of the array given back to it
            const int k = ops.Index(n);
            if (unsigned(k) < unsigned(n))
                if (h.hashed.FindHashedUpdate(h.store[size_t(k)], true) != k)
                    FuzzFail("an own item was not found at its index");
            break;
        }
        case 2:
            if (h.hashed.FindHashed(v) != found)
                FuzzFail("FindHashed disagrees with the model");
            break;
        case 3: { // removal, the item copied out
            std::string out = "x";
            const int i = h.hashed.FindHashedRemove(v, ops.Bool() ? &out : nullptr);
            if (i != found || (i >= 0 && out != "x" && out != v))
                FuzzFail("FindHashedRemove disagrees with the model");
            if (found >= 0)
                m.erase(m.begin() + found);
            break;
        }
        case 4: { // reserve and fill, as callers do
            bool added = false;
            const int i = h.hashed.FindOrReserve(v, added);
            if (added != (found < 0) || i != (found < 0 ? n : found))
                FuzzFail("FindOrReserve disagrees with the model");
            if (added) {
                h.store[size_t(i)] = v;
                m.push_back(v);
            }
            break;
        }
        case 5:
            if (h.hashed.ReHash(ops.Bool()) != 0)
                FuzzFail("ReHash met duplicates in distinct items");
            break;
        case 6:
            h.hashMode = ops.Byte() % 5;
            h.hashed.SetHashMethod([&h](const std::string& s) { return h.Hash(s); });
            break;
        case 7: { // a unique name, "_" for none, "name_1"... when taken
            std::string name = v.empty() ? "_" : v;
            for (int k = 1; h.Find(name) >= 0; ++k)
                name = (v.empty() ? "_" : v) + "_" + std::to_string(k);
            if (h.hashed.AddNamedUnique(v) != name)
                FuzzFail("AddNamedUnique gave another name");
            m.push_back(name);
            break;
        }
        case 8:
            try {
                h.hashed.AddNamed(v);
                if (found >= 0)
                    FuzzFail("AddNamed took a name already there");
                m.push_back(v);
            } catch (const EQulException&) {
                if (found < 0)
                    FuzzFail("AddNamed refused a new name");
            }
            break;
        case 9: { // the table entry taken out, then the item deleted by the caller
            const int i = h.hashed.LocateForDelete(v);
            if (i != found)
                FuzzFail("LocateForDelete disagrees with the model");
            if (i >= 0) {
                h.hashed.Array().Delete(i);
                m.erase(m.begin() + i);
            }
            break;
        }
        case 10: { // capacity or count changed by the caller, then the table built again
            const int c = int(ops.Count(300));
            h.hashed.Array().SetCapacity(c);
            if (c <= 0)
                m.clear();
            else if (size_t(c) < m.size() || !h.external)
                m.resize(size_t(c));
            // Grown items are empty texts: only one may stay.
            for (size_t k = 0; k < m.size(); ++k)
                if (m[k].empty() && std::find(m.begin(), m.begin() + k, std::string()) != m.begin() + k) {
                    m.resize(k);
                    h.hashed.Array().SetCount(int(k));
                    break;
                }
            h.hashed.ReHash(true);
            break;
        }
        case 11:
            h.hashed.Clear();
            break;
        case 12: { // a copy of the hasher over the same array: items added and removed
            // through it; its table follows, the first one's is stale (a change behind
            // its back) until built again
            h.throwAfter = -1;
            TDynArrayHashed<std::string> twin = h.hashed;
            for (int k = int(ops.Range(1, 4)); k > 0; --k) {
                const std::string t = ops.Text(4);
                const int at = h.Find(t);
                if (ops.Bool()) {
                    const int i = twin.FindHashedUpdate(t, true);
                    if (at >= 0 ? i != at : i != int(m.size()))
                        FuzzFail("a copy of the hasher added at another index");
                    if (at < 0)
                        m.push_back(t);
                } else {
                    if (twin.FindHashedRemove(t) != at)
                        FuzzFail("a copy of the hasher removed another item");
                    if (at >= 0)
                        m.erase(m.begin() + at);
                }
            }
            for (int k = 0; k < int(m.size()); ++k)
                if (twin.FindHashed(m[size_t(k)]) != k)
                    FuzzFail("a copy of the hasher does not find its own items");
            h.hashed.ReHash(true);
            break;
        }
        default: {
            const int i = ops.Index(n);
            const uint32_t hash = h.hashed.HashOfIndex(i);
            if (unsigned(i) >= unsigned(n) && hash != 0)
                FuzzFail("HashOfIndex out of range answered a hash");
            std::string copy = v;
            if (h.hashed.FindHashedCopy(copy) != found || copy != v)
                FuzzFail("FindHashedCopy disagrees with the model");
        }
        }
    } catch (const THashThrow&) {
        // A failed hash changes nothing the array holds, or completes the change;
        // the table is built again on need.
        h.throwAfter = -1;
        m.assign(h.store.begin(), h.store.begin() + h.hashed.Array().Count());
        if (op != 10 /* the caller changed the array there */ && m != before && !(m.size() == before.size() + 1 && std::equal(before.begin(), before.end(), m.begin())) &&
            !(m.size() + 1 == before.size()))
            FuzzFail("a failed hash left the array changed otherwise");
    }
    h.throwAfter = -1;
    CheckHashed(h);
    // Every item is found at its place.
    for (int k = 0; k < int(m.size()); k += 1 + int(m.size()) / 8)
        if (h.hashed.FindHashed(m[size_t(k)]) != k)
            FuzzFail("an item is not found at its index");
}

// ---- the dictionary

struct TEntry {
    std::string key;
    int32_t value;
    uint32_t deadline;
};

struct TDictSide {
    uint32_t now = 1;
    uint32_t timeout;
    TQulDictionary<std::string, int32_t> dict;
    std::vector<TEntry> model;
    explicit TDictSide(uint32_t t) : timeout(t), dict(false, t, nullptr, [this] { return now; }) {}
    int Find(const std::string& k) const
    {
        for (size_t i = 0; i < model.size(); ++i)
            if (model[i].key == k)
                return int(i);
        return -1;
    }
    uint32_t Deadline() const { return timeout ? now + timeout : 0; }
    void Touch(int i)
    {
        if (timeout && i >= 0)
            model[size_t(i)].deadline = Deadline();
    }
    // Add on both sides.
    void Add(const std::string& k, int32_t v)
    {
        const int f = Find(k);
        if (dict.Add(k, v) != (f >= 0 ? -1 : int(model.size())))
            FuzzFail("Add answered another index");
        if (f < 0)
            model.push_back({k, v, Deadline()});
    }
    void Delete(const std::string& k)
    {
        const int f = Find(k);
        if (dict.Delete(k) != f)
            FuzzFail("Delete answered another index");
        if (f >= 0)
            model.erase(model.begin() + f);
    }
};

void CheckDict(TDictSide& d)
{
    auto& keys = d.dict.Keys().Array();
    auto& values = d.dict.Values();
    const auto timeOuts = d.dict.TimeOut();
    if (d.dict.Count() != int(d.model.size()) || values.Count() != keys.Count())
        FuzzFail("the dictionary's count disagrees with its model");
    if (d.timeout && timeOuts.size() != d.model.size())
        FuzzFail("the dictionary's deadlines are not one per entry");
    for (int i = 0; i < keys.Count(); ++i) {
        std::string k;
        int32_t v = 0;
        keys.CopyItemAt(i, k);
        values.CopyItemAt(i, v);
        const TEntry& e = d.model[size_t(i)];
        if (k != e.key || v != e.value || (d.timeout && timeOuts[size_t(i)] != e.deadline)) {
            if (std::getenv("FUZZ_TRACE"))
                std::fprintf(stderr, "entry %d: [%s] %d %u, model [%s] %d %u\n", i, k.c_str(), v,
                             d.timeout ? timeOuts[size_t(i)] : 0, e.key.c_str(), e.value, e.deadline);
            FuzzFail("the dictionary's entries disagree with its model");
        }
    }
}

// The model taken from the dictionary, after a read of a changed form: its keys
// must still be distinct.
void Mirror(TDictSide& d)
{
    d.model.clear();
    auto& keys = d.dict.Keys().Array();
    if (d.timeout && d.dict.TimeOut().size() != size_t(keys.Count()))
        FuzzFail("a read left deadlines that are not one per entry");
    for (int i = 0; i < keys.Count(); ++i) {
        TEntry e{};
        keys.CopyItemAt(i, e.key);
        d.dict.Values().CopyItemAt(i, e.value);
        e.deadline = d.timeout ? d.dict.TimeOut()[size_t(i)] : 0;
        d.model.push_back(e);
    }
    for (size_t i = 0; i < d.model.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (d.model[i].key == d.model[j].key)
                FuzzFail("a read gave a key twice");
}

void DictStep(TFuzzOperations& ops, TDictSide& d, TDictSide& other)
{
    auto& m = d.model;
    const std::string k = ops.Text(3);
    const int32_t v = int32_t(ops.Range(-3, 3));
    const int f = d.Find(k);
    const unsigned op = ops.Operation(14);
    if (std::getenv("FUZZ_TRACE"))
        std::fprintf(stderr, "dict op %u key [%s] now %u\n", op, k.c_str(), d.now);
    switch (op) {
    case 0:
        d.Add(k, v);
        break;
    case 1: { // add or update: an update refreshes the deadline
        if (d.dict.AddOrUpdate(k, v) != (f >= 0 ? f : int(m.size())))
            FuzzFail("AddOrUpdate answered another index");
        if (f >= 0) {
            m[size_t(f)].value = v;
            d.Touch(f);
        } else {
            m.push_back({k, v, d.Deadline()});
        }
        break;
    }
    case 2:
        if (d.dict.Clear(k) != f)
            FuzzFail("Clear answered another index");
        if (f >= 0)
            m[size_t(f)].value = 0, m[size_t(f)].deadline = d.timeout ? 0 : m[size_t(f)].deadline;
        break;
    case 3:
        d.Delete(k);
        break;
    case 4: {
        const int i = ops.Index(int(m.size()));
        const bool inside = unsigned(i) < unsigned(m.size());
        if (d.dict.DeleteAt(i) != inside)
            FuzzFail("DeleteAt disagrees");
        if (inside)
            m.erase(m.begin() + i);
        break;
    }
    case 5: // time passes
        d.now += uint32_t(ops.Range(0, 5));
        if (ops.Byte() % 32 == 0)
            d.now = UINT32_MAX - uint32_t(ops.Range(0, 3));
        break;
    case 6: { // the sweep, its handler adding and deleting entries
        const uint8_t action = ops.Byte();
        const std::string other1 = ops.Text(3);
        int calls = 0;
        d.dict.OnCanDeleteDeprecated = [&](const std::string& key, const int32_t& value, int index) {
            // Reads what it was given before it changes anything.
            const int mi = d.Find(key);
            if (mi != index || m[size_t(mi)].value != value)
                FuzzFail("the sweep's handler was given another entry");
            ++calls;
            switch ((action >> (2 * (calls % 4))) & 3) {
            case 0: d.Add(other1 + std::to_string(calls), calls); break;
            case 1: d.Delete(other1); break;
            case 2: // kept: a fresh deadline
                d.dict.FindValue(key, true);
                d.Touch(d.Find(key));
                return false;
            default: break;
            }
            return (action & 1) != 0;
        };
        // The model sweep: expired keys first, the handler asked about those still
        // expired, then those let go removed while still there and expired.
        const uint32_t now = d.now;
        std::vector<std::string> expired;
        for (const TEntry& e : m)
            if (e.deadline != 0 && e.deadline < now)
                expired.push_back(e.key);
        const bool sweeps = d.timeout != 0 && !m.empty();
        const int removed = d.dict.DeleteDeprecated();
        d.dict.OnCanDeleteDeprecated = nullptr;
        // The dictionary ran the handler (it changed the model as it went); what it
        // removed is checked by the entries below: mirror its removals.
        int gone = 0;
        std::vector<TEntry> kept;
        for (const TEntry& e : m) {
            if (d.dict.Find(e.key) < 0) {
                ++gone;
                if (std::find(expired.begin(), expired.end(), e.key) == expired.end() || e.deadline >= now ||
                    e.deadline == 0)
                    FuzzFail("the sweep removed an entry that had not expired");
            } else {
                kept.push_back(e);
            }
        }
        m = kept;
        if (gone != removed || (!sweeps && removed != 0))
            FuzzFail("the sweep counted other removals");
        break;
    }
    case 7: {
        int32_t out = 99;
        const bool touch = ops.Bool();
        if (d.dict.FindAndCopy(k, out, touch) != (f >= 0) || (f >= 0 && out != m[size_t(f)].value))
            FuzzFail("FindAndCopy disagrees");
        if (touch)
            d.Touch(f);
        break;
    }
    case 8: {
        int32_t out = 99;
        if (d.dict.FindAndExtract(k, out) != (f >= 0) || (f >= 0 && out != m[size_t(f)].value))
            FuzzFail("FindAndExtract disagrees");
        if (f >= 0)
            m.erase(m.begin() + f);
        break;
    }
    case 9: {
        std::string key = "?";
        int first = -1;
        for (size_t i = 0; i < m.size() && first < 0; ++i)
            if (m[i].value == v)
                first = int(i);
        if (d.dict.FindKeyFromValue(v, key) != (first >= 0) || (first >= 0 && key != m[size_t(first)].key))
            FuzzFail("FindKeyFromValue disagrees");
        break;
    }
    case 10: { // ForEach whose callback deletes its own entry or adds one
        const uint8_t action = ops.Byte();
        int calls = 0;
        d.dict.ForEach([&](const std::string& key, int32_t& value, int index, int count, void*) {
            if (index >= count || d.Find(key) != index || m[size_t(index)].value != value)
                FuzzFail("ForEach gave another entry");
            ++calls;
            switch ((action >> (calls % 4 * 2)) & 3) {
            case 0: {
                const std::string copy = key;
                d.Delete(copy);
                break;
            }
            case 1: d.Add(k + std::to_string(calls), calls); break;
            default: value = calls, m[size_t(index)].value = calls;
            }
            return calls < 40;
        });
        break;
    }
    case 11: { // the JSON form into the other, or itself
        TDictSide& dest = ops.Bool() ? d : other;
        const std::string json = d.dict.SaveToJSON();
        const std::vector<TEntry> copy = m;
        // Keys that are no UTF-8 text need not come back as they were.
        bool texts = true;
        for (const TEntry& e : m)
            texts = texts && IsValidUTF8Buffer(e.key) && e.key.find('\0') == std::string::npos;
        const bool read = dest.dict.LoadFromJSON(json);
        if (texts) {
            if (!read)
                FuzzFail("the dictionary's JSON did not read back");
            dest.model = copy;
            for (TEntry& e : dest.model)
                e.deadline = dest.Deadline();
        } else {
            Mirror(dest);
        }
        break;
    }
    case 12: { // the binary form, maybe with a byte changed
        TDictSide& dest = ops.Bool() ? d : other;
        std::string bin = d.dict.SaveToBinary(ops.Bool());
        const bool spoil = ops.Byte() % 4 == 0 && !bin.empty();
        if (spoil)
            bin[size_t(ops.Range(0, int64_t(bin.size()) - 1))] ^= char(1 + ops.Byte() % 255);
        const std::vector<TEntry> copy = m;
        const bool read = dest.dict.LoadFromBinary(bin);
        if (!spoil && !bin.empty() && !read)
            FuzzFail("the dictionary's binary form did not read back");
        if (read && !spoil) {
            dest.model = copy;
            for (TEntry& e : dest.model)
                e.deadline = dest.Deadline();
        } else if (!read || spoil) {
            // Read or not, the dictionary is whole: the model follows it.
            Mirror(dest);
        }
        break;
    }
    default: { // capacity, or a value reached by its key or added
        if (ops.Bool()) {
            const int c = int(ops.Count(200));
            d.dict.SetCapacity(c);
            if (c <= 0)
                m.clear();
            else if (size_t(c) < m.size())
                m.resize(size_t(c));
        } else {
            bool added = false;
            int index = -2;
            int32_t* p = d.dict.FindValueOrAdd(k, added, &index);
            if (added != (f < 0) || index != (f < 0 ? int(m.size()) : f) || !p)
                FuzzFail("FindValueOrAdd disagrees");
            if (added)
                m.push_back({k, 0, d.Deadline()});
            else
                d.Touch(f);
            *p = v;
            m[size_t(index)].value = v;
        }
    }
    }
    CheckDict(d);
    CheckDict(other);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TFuzzOperations ops(data, size);
    if (ops.Bool()) {
        THashedSide h(ops.Bool());
        h.hashMode = ops.Byte() % 5;
        for (int step = 0; step < 500 && !ops.Done(); ++step)
            HashedStep(ops, h);
    } else {
        TDictSide a(uint32_t(ops.Range(0, 3))), b(uint32_t(ops.Range(0, 3)));
        for (int step = 0; step < 300 && !ops.Done(); ++step) {
            if (ops.Bool())
                DictStep(ops, a, b);
            else
                DictStep(ops, b, a);
        }
    }
    return 0;
}
