// Operations on dynamic arrays (one with an external count, one without; 32-bit
// integers and texts), each checked after every step against a std::vector:
// growth, inserts and deletes at any index, own items added to themselves, whole
// arrays copied into themselves or the other, sorting by comparers that answer
// the extremes or at random, sorted search and insertion, ordered indexes, and
// the binary and JSON forms read back. A third pair holds array documents as
// variants: the arrays copied whole, in part and item by item, and the documents
// then changed through either array, checked against what a variant copy shares.
#include "FuzzOperations.h"
#include "FuzzSupport.h"

#include "utility/DocVariant.h"
#include "utility/DynArray.h"
#include "utility/Utf8.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace qul;

namespace {

// What the comparers answer: 0 the sign of the order scaled to one of the
// extremes, 1 answers taken from the input (no order at all).
int gCompareMode = 0;
int gCompareScale = 1;
TFuzzOperations* gCompareOps = nullptr;
const void* gCompareArray = nullptr; // a wrapper the comparer reads while it runs
int (*gCompareReadBack)(const void*) = nullptr;

int ScaledSign(int c)
{
    if (c == 0)
        return 0;
    switch (gCompareScale) {
    case 0: return c < 0 ? INT_MIN : INT_MAX;
    case 1: return c < 0 ? -1 : 1;
    case 2: return c < 0 ? INT_MIN : 1;
    default: return c < 0 ? -1 : INT_MAX;
    }
}

template <typename T>
int Order(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

template <typename T>
int FuzzCompare(const void* a, const void* b)
{
    if (gCompareReadBack && gCompareArray)
        gCompareReadBack(gCompareArray); // re-enters the array being sorted, reading it
    if (gCompareMode == 1 && gCompareOps)
        return gCompareOps->Comparison();
    return ScaledSign(Order(*static_cast<const T*>(a), *static_cast<const T*>(b)));
}

template <typename T>
int ReadBack(const void* array)
{
    auto& a = *static_cast<const TDynArray<T>*>(array);
    int n = a.Count();
    T item{};
    a.CopyItemAt(n - 1, item);
    return n;
}

template <typename T>
T Value(TFuzzOperations& ops);
template <>
int32_t Value<int32_t>(TFuzzOperations& ops)
{
    switch (ops.Byte() % 4) {
    case 0: return INT32_MIN;
    case 1: return INT32_MAX;
    default: return int32_t(ops.Range(-8, 8));
    }
}
template <>
std::string Value<std::string>(TFuzzOperations& ops)
{
    return ops.Text(6);
}

template <typename T>
struct TSide {
    std::vector<T> store;
    int count = 0;
    TDynArray<T> array;
    std::vector<T> model;
    bool external;
    explicit TSide(bool ext) : array(store, ext ? &count : nullptr), external(ext) {}
};

template <typename T>
void Check(TSide<T>& s, const char* where)
{
    auto& a = s.array;
    if (a.Count() != int(s.model.size()) || a.Count() > a.Capacity())
        FuzzFail(where);
    for (int i = 0; i < a.Count(); ++i)
        if (!(s.store[size_t(i)] == s.model[size_t(i)]))
            FuzzFail(where);
    // Slots past the count hold default items.
    for (size_t i = size_t(a.Count()); i < s.store.size(); ++i)
        if (!(s.store[i] == T{}))
            FuzzFail("a slot past the count keeps an item");
}

template <typename T>
bool JsonComparable(const std::vector<T>& items)
{
    if constexpr (std::is_same_v<T, std::string>) {
        for (const std::string& s : items)
            if (!IsValidUTF8Buffer(s) || s.find('\0') != std::string::npos)
                return false;
    }
    (void)items;
    return true;
}

template <typename T>
void ModelSetCount(std::vector<T>& m, int64_t n)
{
    m.resize(n <= 0 ? 0 : size_t(n));
}

template <typename T>
void Step(TFuzzOperations& ops, TSide<T>& s, TSide<T>& other)
{
    auto& a = s.array;
    auto& m = s.model;
    const int n = a.Count();
    unsigned op = ops.Operation(26);
    // Appending an array to itself doubles it: beyond a few thousand items only
    // the other operations run, so that an input stays fast.
    if (n > 2000 && (op == 7 || op == 8 || op == 11))
        op = 24;
    switch (op) {
    case 0: { // add
        const T v = Value<T>(ops);
        if (a.Add(v) != n)
            FuzzFail("Add answered another index");
        m.push_back(v);
        break;
    }
    case 1: { // an item of the array added to it (the storage may move)
        const int i = ops.Index(n);
        if (T* p = a.ItemPtr(i)) {
            const T v = *p;
            a.Add(*p);
            m.push_back(v);
        } else if (unsigned(i) < unsigned(n)) {
            FuzzFail("ItemPtr refused an index within the count");
        }
        break;
    }
    case 2: { // insert anywhere (out of range: at the end)
        const int i = ops.Index(n);
        const T v = Value<T>(ops);
        a.Insert(i, v);
        m.insert(unsigned(i) < unsigned(n) ? m.begin() + i : m.end(), v);
        break;
    }
    case 3: { // an own item inserted into the array
        const int i = ops.Index(n), at = ops.Index(n);
        if (T* p = a.ItemPtr(i)) {
            const T v = *p;
            a.Insert(at, *p);
            m.insert(unsigned(at) < unsigned(n) ? m.begin() + at : m.end(), v);
        }
        break;
    }
    case 4: { // delete
        const int i = ops.Index(n);
        const bool done = a.Delete(i);
        if (done != (unsigned(i) < unsigned(n)))
            FuzzFail("Delete answered wrong");
        if (done)
            m.erase(m.begin() + i);
        break;
    }
    case 5: { // count
        const int64_t c = ops.Count(300);
        a.SetCount(int(c));
        ModelSetCount(m, c);
        break;
    }
    case 6: { // capacity: below the count it cuts; without an external count it is the count
        const int64_t c = ops.Count(300);
        a.SetCapacity(int(c));
        if (c <= 0)
            m.clear();
        else if (size_t(c) < m.size() || !s.external)
            m.resize(size_t(c));
        break;
    }
    case 7: { // a raw vector (its own storage, spare slots included, or the other's) appended
        const bool own = ops.Bool();
        const std::vector<T> source = own ? s.store : other.store;
        const int start = ops.Index(int(source.size()));
        const int c = int(ops.Count(int64_t(source.size())));
        const int added = a.AddArray(own ? s.store : other.store, start, c);
        int expect = 0;
        if (start >= 0 && start < int(source.size())) {
            expect = (c < 0 || int64_t(start) + c > int64_t(source.size())) ? int(source.size()) - start : c;
            m.insert(m.end(), source.begin() + start, source.begin() + start + expect);
        }
        if (added != expect)
            FuzzFail("AddArray answered another number");
        break;
    }
    case 8: { // another wrapper (this one itself, or the other) appended
        const bool self = ops.Bool();
        const std::vector<T> source = self ? m : other.model;
        const int start = ops.Index(int(source.size()));
        const int c = int(ops.Count(int64_t(source.size())));
        a.AddDynArray(self ? a : other.array, start, c);
        if (start >= 0 && start < int(source.size())) {
            const int k = (c < 0 || int64_t(start) + c > int64_t(source.size())) ? int(source.size()) - start : c;
            m.insert(m.end(), source.begin() + start, source.begin() + start + k);
        }
        break;
    }
    case 9: { // a slice into its own vector, or into a caller's
        const int c = int(ops.Count(n)), first = ops.Index(n);
        int k = 0;
        if (first >= 0 && first < n && c >= 0)
            k = std::min(c, n - first);
        const std::vector<T> expect(m.begin() + (k ? first : 0), m.begin() + (k ? first + k : 0));
        if (ops.Bool()) {
            a.Slice(s.store, c, first);
            // Without an external count the vector is the array; with one, the count follows.
            m = expect;
        } else {
            std::vector<T> dest(3);
            a.Slice(dest, c, first);
            if (dest != expect)
                FuzzFail("Slice gave other items");
        }
        break;
    }
    case 10: { // a copy of itself or of the other
        const bool self = ops.Bool();
        a.Copy(self ? a : other.array);
        if (!self)
            m = other.model;
        break;
    }
    case 11: { // from a raw vector: its own storage or the other's model
        const bool own = ops.Bool();
        const int c = int(ops.Count(300));
        const std::vector<T> source = own ? s.store : other.model;
        a.CopyFrom(own ? s.store : other.model, c);
        m.assign(source.begin(), source.begin() + (c < 0 ? int(source.size()) : std::min<int>(c, int(source.size()))));
        break;
    }
    case 12:
        a.Reverse();
        std::reverse(m.begin(), m.end());
        break;
    case 13:
    case 14: { // sort: the extremes, or no order at all; a comparer that reads the array
        gCompareMode = ops.Byte() % 5 == 0 ? 1 : 0;
        gCompareScale = ops.Byte() % 4;
        gCompareOps = &ops;
        gCompareArray = &a;
        gCompareReadBack = ops.Bool() ? &ReadBack<T> : nullptr;
        const bool reverse = op == 14 && ops.Bool();
        if (op == 13) {
            if (ops.Bool())
                a.Sort(&FuzzCompare<T>);
            else {
                const int start = ops.Index(n), stop = ops.Index(n);
                a.SortRange(start, stop, &FuzzCompare<T>);
                const int lo = std::max(start, 0), hi = std::min(stop, n - 1);
                if (gCompareMode == 0) {
                    if (lo < hi)
                        std::sort(m.begin() + lo, m.begin() + hi + 1);
                    gCompareMode = 2; // the range was done above
                }
            }
        } else {
            a.SortByEvent([](const void* x, const void* y) { return FuzzCompare<T>(x, y); }, reverse);
        }
        if (gCompareMode == 0) {
            std::sort(m.begin(), m.end());
            if (reverse)
                std::reverse(m.begin(), m.end());
        } else if (gCompareMode == 1) {
            // No order: the same items in some order.
            std::vector<T> x(s.store.begin(), s.store.begin() + a.Count()), y = m;
            std::sort(x.begin(), x.end());
            std::sort(y.begin(), y.end());
            if (x != y)
                FuzzFail("a sort by an inconsistent comparer lost or doubled items");
            m.assign(s.store.begin(), s.store.begin() + a.Count());
        }
        gCompareMode = 0;
        gCompareReadBack = nullptr;
        gCompareOps = nullptr;
        break;
    }
    case 15: { // search: linear, or binary once flagged sorted
        const T v = Value<T>(ops);
        const int i = a.Find(v);
        const bool present = std::find(m.begin(), m.end(), v) != m.end();
        if ((i >= 0) != present && (!a.Sorted() || std::is_sorted(m.begin(), m.end())))
            FuzzFail("Find disagrees with the items");
        if (i >= 0 && !(m[size_t(i)] == v))
            FuzzFail("Find answered an index of another item");
        break;
    }
    case 16: { // sorted insertion: once sorted, the model's lower bound
        if (!a.Sorted() || !std::is_sorted(m.begin(), m.end()))
            a.Sort();
        std::sort(m.begin(), m.end());
        const T v = Value<T>(ops);
        bool added = false;
        const int i = a.LocateOrInsertSorted(v, &added);
        const auto at = std::lower_bound(m.begin(), m.end(), v);
        const bool present = at != m.end() && *at == v;
        if (added == present || i < 0 || i > int(m.size()))
            FuzzFail("LocateOrInsertSorted disagrees with the items");
        if (added) {
            if (i != int(at - m.begin()))
                FuzzFail("LocateOrInsertSorted inserted at another place");
            m.insert(at, v);
        } else if (!(m[size_t(i)] == v)) {
            FuzzFail("LocateOrInsertSorted found another item");
        } else {
            int first = -1, last = -1;
            if (!a.FindEqualRange(v, first, last))
                FuzzFail("FindEqualRange missed a present item");
            const auto range = std::equal_range(m.begin(), m.end(), v);
            if (first != int(range.first - m.begin()) || last != int(range.second - m.begin()) - 1)
                FuzzFail("FindEqualRange gave another range");
        }
        break;
    }
    case 17: { // an ordered index, stale or fresh, and search through it
        std::vector<int32_t> index(size_t(ops.Range(0, 3)), int32_t(ops.Range(-2, 400)));
        gCompareScale = ops.Byte() % 4;
        a.BuildOrderedIndex(index, &FuzzCompare<T>);
        if (n > 0) {
            std::vector<int32_t> seen(index.begin(), index.begin() + n);
            std::sort(seen.begin(), seen.end());
            for (int k = 0; k < n; ++k)
                if (seen[size_t(k)] != k)
                    FuzzFail("the ordered index is no permutation");
            for (int k = 1; k < n; ++k)
                if (m[size_t(index[size_t(k)])] < m[size_t(index[size_t(k - 1)])])
                    FuzzFail("the ordered index is out of order");
            const T v = Value<T>(ops);
            const int i = a.FindIndex(v, &index, &FuzzCompare<T>);
            const bool present = std::find(m.begin(), m.end(), v) != m.end();
            if ((i >= 0) != present || (i >= 0 && !(m[size_t(i)] == v)))
                FuzzFail("Find through the ordered index disagrees");
        }
        // An add, then the index extended.
        const T v = Value<T>(ops);
        a.Add(v);
        m.push_back(v);
        a.ExtendOrderedIndex(index, &FuzzCompare<T>);
        for (size_t k = 1; k < m.size(); ++k)
            if (m[size_t(index[k])] < m[size_t(index[k - 1])])
                FuzzFail("the extended index is out of order");
        gCompareScale = 1;
        break;
    }
    case 18: { // the binary form read back, into the other array or itself
        const std::string bytes = a.SaveTo();
        if (bytes.size() != a.SaveToLength())
            FuzzFail("SaveToLength differs from the form");
        TSide<T>& dest = ops.Bool() ? s : other;
        if (!dest.array.LoadFromBinary(bytes))
            FuzzFail("the binary form did not read back");
        dest.model = m;
        break;
    }
    case 19: { // the JSON form read back
        const std::string json = a.SaveToJSON();
        TSide<T>& dest = ops.Bool() ? s : other;
        const bool read = dest.array.LoadFromJSON(json);
        if (JsonComparable(m)) {
            if (!read)
                FuzzFail("the JSON form did not read back");
            dest.model = m;
        } else {
            dest.model.assign(dest.store.begin(), dest.store.begin() + dest.array.Count());
        }
        break;
    }
    case 20: { // the binary or JSON form with bytes changed, cut or added
        const bool json = ops.Bool();
        std::string bytes = json ? a.SaveToJSON() : a.SaveTo();
        for (int k = ops.Byte() % 4; k > 0; --k) {
            const size_t at = size_t(ops.Range(0, int64_t(bytes.size())));
            switch (ops.Byte() % 3) {
            case 0: bytes.insert(at, 1, char(ops.Byte())); break;
            case 1: bytes.resize(at); break;
            default: if (at < bytes.size()) bytes[at] = char(ops.Byte());
            }
        }
        const bool read = json ? a.LoadFromJSON(bytes) : a.LoadFromBinary(bytes, ops.Bool());
        m.assign(s.store.begin(), s.store.begin() + a.Count());
        if (read && !json) {
            std::vector<T> again;
            TDynArray<T> b(again);
            if (!b.LoadFromBinary(a.SaveTo()) || again != m)
                FuzzFail("a binary form read did not write back the same");
        }
        break;
    }
    case 21: { // pop and peek
        T top{}, peek{};
        const bool peeked = a.Peek(peek);
        const bool popped = a.Pop(top);
        if (peeked != !m.empty() || popped != !m.empty())
            FuzzFail("Pop/Peek on the wrong side of empty");
        if (popped) {
            if (!(top == m.back()) || !(peek == m.back()))
                FuzzFail("Pop/Peek answered another item");
            m.pop_back();
        }
        break;
    }
    case 22: { // single items at any index
        const int i = ops.Index(n);
        T item = Value<T>(ops);
        const T v = item;
        const bool inside = unsigned(i) < unsigned(n);
        switch (ops.Byte() % 3) {
        case 0:
            if (a.CopyItemAt(i, item) != inside || (inside && !(item == m[size_t(i)])))
                FuzzFail("CopyItemAt disagrees");
            break;
        case 1:
            if (a.MoveItemTo(i, item) != inside || (inside && !(item == m[size_t(i)])))
                FuzzFail("MoveItemTo disagrees");
            if (inside)
                m[size_t(i)] = T{};
            break;
        default:
            if (a.CopyItemFrom(v, i) != inside)
                FuzzFail("CopyItemFrom disagrees");
            if (inside)
                m[size_t(i)] = v;
        }
        break;
    }
    case 23: { // find and replace, remove, add
        const T v = Value<T>(ops);
        const auto at = std::find(m.begin(), m.end(), v);
        switch (ops.Byte() % 3) {
        case 0:
            a.SetSorted(false);
            if (a.FindRemove(v) != (at == m.end() ? -1 : int(at - m.begin())))
                FuzzFail("FindRemove disagrees");
            if (at != m.end())
                m.erase(at);
            break;
        case 1:
            a.SetSorted(false);
            if (a.FindOrAdd(v) != (at == m.end() ? -1 : int(at - m.begin())))
                FuzzFail("FindOrAdd disagrees");
            if (at == m.end())
                m.push_back(v);
            break;
        default: {
            const std::string saved = a.SaveItem(v);
            T back{};
            if (!a.LoadItem(saved, back) || !(back == v))
                FuzzFail("an item's saved form did not read back");
            a.SetSorted(false);
            if (a.FindSerialized(saved) != (at == m.end() ? -1 : int(at - m.begin())))
                FuzzFail("FindSerialized disagrees");
        }
        }
        break;
    }
    case 24:
        if (ops.Bool())
            a.Clear();
        else if (!a.ClearSafe())
            FuzzFail("ClearSafe failed");
        m.clear();
        break;
    default: { // equality with the other array
        const bool same = a.Equals(other.array, ops.Bool());
        if (same != (m == other.model))
            FuzzFail("Equals disagrees");
        if (a.Equals(a) != true)
            FuzzFail("an array differs from itself");
    }
    }
    // A sorted flag set by a sort stays only while the items keep their order.
    if (a.Sorted() && !std::is_sorted(m.begin(), m.end()))
        a.SetSorted(false);
}

template <typename T>
void Run(TFuzzOperations& ops)
{
    TSide<T> x(true), y(false);
    for (int step = 0; step < 400 && !ops.Done(); ++step) {
        const bool first = ops.Bool();
        TSide<T>& s = first ? x : y;
        TSide<T>& o = first ? y : x;
        Step(ops, s, o);
        Check(x, "the array with an external count disagrees with its model");
        Check(y, "the array disagrees with its model");
    }
}

// ---- arrays of documents: items copied as variants

// An array document of numbers: with dvoValueCopiedByReference a copy shares its
// value array, which a change of length makes private first (a value replaced in
// place shows through both); otherwise a copy has values of its own.
struct TMDocItem {
    bool fast = false;
    std::shared_ptr<std::vector<int64_t>> values = std::make_shared<std::vector<int64_t>>();
};

TMDocItem CopyItem(const TMDocItem& d)
{
    TMDocItem c = d;
    if (!d.fast)
        c.values = std::make_shared<std::vector<int64_t>>(*d.values);
    return c;
}

void OwnItemValues(TMDocItem& d)
{
    if (d.values.use_count() > 1)
        d.values = std::make_shared<std::vector<int64_t>>(*d.values);
}

std::string ItemJSON(const TMDocItem& d)
{
    if (d.values->empty())
        return "[]";
    std::string s = "[";
    for (size_t i = 0; i < d.values->size(); ++i)
        s += (i ? "," : "") + std::to_string((*d.values)[i]);
    return s + "]";
}

std::vector<TMDocItem> CopyItems(const std::vector<TMDocItem>& items)
{
    std::vector<TMDocItem> c;
    for (const TMDocItem& d : items)
        c.push_back(CopyItem(d));
    return c;
}

struct TDocSide {
    std::vector<TVariant> store;
    int count = 0;
    TDynArray<TVariant> array;
    std::vector<TMDocItem> model;
    explicit TDocSide(bool ext) : array(store, ext ? &count : nullptr) {}
};

void CheckDocs(TDocSide& s, const char* where)
{
    if (s.array.Count() != int(s.model.size()))
        FuzzFail(where);
    for (size_t i = 0; i < s.model.size(); ++i) {
        const TDocVariantData* d = s.store[i].DocPtr();
        if (!d || d->Count() != int(s.model[i].values->size()))
            FuzzFail(where);
        const std::string json = d->Kind() == TDocVariantKind::dvUndefined ? "[]" : d->ToJSON();
        if (json != ItemJSON(s.model[i]))
            FuzzFail(where);
    }
}

void DocStep(TFuzzOperations& ops, TDocSide& s, TDocSide& other)
{
    auto& a = s.array;
    auto& m = s.model;
    const int n = a.Count();
    unsigned op = ops.Operation(12);
    // Appending an array to itself doubles it: past some size, deletes instead.
    if (n > 300 && op == 5)
        op = 7;
    switch (op) {
    case 0: { // a new document item
        TMDocItem d;
        d.fast = ops.Bool();
        for (int k = int(ops.Range(0, 3)); k > 0; --k)
            d.values->push_back(ops.Range(-9, 9));
        TDocVariantData doc;
        doc.Init(d.fast ? JSON_OPTIONS_FAST : dvoReturnNullForUnknownProperty, TDocVariantKind::dvArray);
        for (int64_t v : *d.values)
            doc.AddItem(TVariant::Int64(v));
        a.Add(TVariant::Doc(std::move(doc)));
        m.push_back(d);
        break;
    }
    case 1: { // an item of either array added again (a copy)
        const TDocSide& from = ops.Bool() ? s : other;
        if (from.model.empty())
            break;
        const int i = int(ops.Range(0, int64_t(from.model.size()) - 1));
        const TMDocItem copy = CopyItem(from.model[size_t(i)]);
        a.Add(from.store[size_t(i)]);
        m.push_back(copy);
        break;
    }
    case 2: { // the other array (or itself) copied over this one
        const bool self = ops.Bool();
        a.Copy(self ? a : other.array);
        if (!self)
            m = CopyItems(other.model);
        break;
    }
    case 3: { // from a raw vector: the other's items
        const int c = int(ops.Count(8));
        std::vector<TMDocItem> source = other.model;
        std::vector<TVariant> raw(other.store.begin(), other.store.begin() + other.array.Count());
        a.CopyFrom(raw, c);
        source.resize(c < 0 ? source.size() : std::min(size_t(c), source.size()));
        m = CopyItems(source);
        break;
    }
    case 4: { // the array copied out into a caller's vector, then that vector taken as the other's storage
        std::vector<TVariant> out;
        a.CopyTo(out);
        other.array.CopyFrom(out, -1);
        other.model = CopyItems(CopyItems(m));
        break;
    }
    case 5: { // another wrapper appended
        const bool self = ops.Bool();
        const std::vector<TMDocItem> source = self ? m : other.model;
        a.AddDynArray(self ? a : other.array, 0, -1);
        for (const TMDocItem& d : source)
            m.push_back(CopyItem(d));
        break;
    }
    case 6: { // a slice into a caller's vector, edited there
        std::vector<TVariant> dest;
        a.Slice(dest, n, 0);
        for (TVariant& v : dest)
            if (TDocVariantData* d = v.DocPtr())
                d->AddItem(TVariant::Int64(7));
        break;
    }
    case 7: { // delete
        const int i = ops.Index(n);
        if (a.Delete(i) != (unsigned(i) < unsigned(n)))
            FuzzFail("Delete answered wrong");
        if (unsigned(i) < unsigned(n))
            m.erase(m.begin() + i);
        break;
    }
    case 8: { // a document item grows
        if (n == 0)
            break;
        const int i = int(ops.Range(0, n - 1));
        const int64_t v = ops.Range(-9, 9);
        s.store[size_t(i)].DocPtr()->AddItem(TVariant::Int64(v));
        OwnItemValues(m[size_t(i)]);
        m[size_t(i)].values->push_back(v);
        break;
    }
    case 9: { // a document item loses its first value
        if (n == 0)
            break;
        const int i = int(ops.Range(0, n - 1));
        const bool had = !m[size_t(i)].values->empty();
        if (s.store[size_t(i)].DocPtr()->Delete(0) != had)
            FuzzFail("a document item's Delete answered wrong");
        if (had) {
            OwnItemValues(m[size_t(i)]);
            m[size_t(i)].values->erase(m[size_t(i)].values->begin());
        }
        break;
    }
    case 10: { // a value of a document item replaced in place
        if (n == 0 || m[0].values->empty())
            break;
        const int i = int(ops.Range(0, n - 1));
        if (m[size_t(i)].values->empty())
            break;
        const int64_t v = ops.Range(-9, 9);
        s.store[size_t(i)].DocPtr()->SetValues(0, TVariant::Int64(v));
        (*m[size_t(i)].values)[0] = v;
        break;
    }
    default: // reversed
        a.Reverse();
        std::reverse(m.begin(), m.end());
    }
}

void RunDocs(TFuzzOperations& ops)
{
    TDocSide x(true), y(false);
    for (int step = 0; step < 300 && !ops.Done(); ++step) {
        const bool first = ops.Bool();
        DocStep(ops, first ? x : y, first ? y : x);
        CheckDocs(x, "an array of documents with an external count disagrees with its model");
        CheckDocs(y, "an array of documents disagrees with its model");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TFuzzOperations ops(data, size);
    const std::uint8_t kind = ops.Byte();
    if (kind & 1)
        Run<int32_t>(ops);
    else if (kind & 2)
        RunDocs(ops);
    else
        Run<std::string>(ops);
    return 0;
}
