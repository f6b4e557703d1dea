// Operations on two lists of UTF-8 texts with objects (owning or not, with or
// without duplicates, case-sensitive or not), two object lists and an interning
// pool, each checked after every step against a plain model. Objects freed by a
// list may re-enter it from their destructor (delete an entry, add one), the
// change handler does the same, and entries move between the lists.
//
// The model is changed before each call: an entry leaves its list before its
// object is freed, so what a destructor or handler does lands on the list as it
// is after the change.
// With FUZZ_TRACE set in the environment the operations are printed as they run.
#include "FuzzOperations.h"
#include "FuzzSupport.h"

#include "utility/Interning.h"
#include "utility/Persistent.h"
#include "utility/QulException.h"
#include "utility/RawUTF8List.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace qul;

namespace {

int gCallDepth = 0; // within a destructor or change handler of the harness

struct TTracked : TObject, TQulPersistent {
    static std::set<const TTracked*>& Live()
    {
        static std::set<const TTracked*> live;
        return live;
    }
    std::function<void()> OnDestroy;
    TTracked() { Live().insert(this); }
    ~TTracked() override
    {
        if (!Live().erase(this))
            FuzzFail("an object was freed twice");
        if (OnDestroy && gCallDepth == 0) {
            ++gCallDepth;
            OnDestroy();
            --gCallDepth;
        }
    }
};

// ---- the lists of texts

struct TEntry {
    std::string text;
    TObject* object;
};

struct TTextSide {
    TRawUTF8List list;
    std::vector<TEntry> model;
    bool owns, noDup, caseSensitive;
    TTextSide(bool o, bool d, bool c) : list(o, d, c), owns(o), noDup(d), caseSensitive(c) {}
    std::string Key(std::string_view s) const
    {
        std::string k(s);
        if (!caseSensitive)
            for (char& c : k)
                if (c >= 'a' && c <= 'z')
                    c = char(c - 32);
        return k;
    }
    int Find(std::string_view s) const
    {
        for (size_t i = 0; i < model.size(); ++i)
            if (Key(model[i].text) == Key(s))
                return int(i);
        return -1;
    }
    int FindObject(const TObject* o) const
    {
        for (size_t i = 0; i < model.size(); ++i)
            if (model[i].object == o)
                return int(i);
        return -1;
    }
    int FindName(std::string_view name) const
    {
        std::string pattern(name.substr(0, 248));
        for (char& c : pattern)
            if (c >= 'a' && c <= 'z')
                c = char(c - 32);
        pattern += '=';
        for (size_t i = 0; i < model.size(); ++i) {
            std::string head = model[i].text.substr(0, pattern.size());
            for (char& c : head)
                if (c >= 'a' && c <= 'z')
                    c = char(c - 32);
            if (head == pattern)
                return int(i);
        }
        return -1;
    }
};

// Objects the harness owns: given to lists that do not own theirs, or handed
// back by lists.
std::vector<std::unique_ptr<TTracked>>* gPool = nullptr;

TTracked* PoolObject(TFuzzOperations& ops)
{
    if (gPool->empty() || ops.Byte() % 4 == 0)
        gPool->push_back(std::make_unique<TTracked>());
    return (*gPool)[size_t(ops.Range(0, int64_t(gPool->size()) - 1))].get();
}

void TakeIntoPool(TObject* o)
{
    if (!o)
        return;
    auto* t = dynamic_cast<TTracked*>(o);
    if (!t || !TTracked::Live().count(t))
        FuzzFail("a list handed back an object that is not alive");
    t->OnDestroy = nullptr;
    gPool->emplace_back(t);
}

// A new object for an owning list; its destructor may re-enter the list.
TTracked* OwnedObject(TFuzzOperations& ops, TTextSide& s)
{
    auto* o = new TTracked;
    switch (ops.Byte() % 4) {
    case 0:
        o->OnDestroy = [&s] {
            if (!s.model.empty()) {
                TObject* gone = s.model.front().object;
                s.model.erase(s.model.begin());
                if (s.owns && gone && TTracked::Live().count(static_cast<TTracked*>(gone)))
                    static_cast<TTracked*>(gone)->OnDestroy = nullptr;
            }
            s.list.Delete(0);
        };
        break;
    case 1:
        o->OnDestroy = [&s] {
            if (!s.noDup || s.Find("gone") < 0)
                s.model.push_back({"gone", nullptr});
            s.list.Add("gone");
        };
        break;
    default:
        break;
    }
    return o;
}

// An object for the list: a new owned one, nothing, or for a list that does not
// own its objects one of the harness's.
TObject* ObjectFor(TFuzzOperations& ops, TTextSide& s)
{
    switch (ops.Byte() % 3) {
    case 0: return nullptr;
    default: return s.owns ? static_cast<TObject*>(OwnedObject(ops, s)) : PoolObject(ops);
    }
}

void CheckText(TTextSide& s, const char* where)
{
    const auto& texts = s.list.Texts();
    if (s.list.Count() != std::ptrdiff_t(s.model.size()))
        FuzzFail(where);
    for (size_t i = 0; i < s.model.size(); ++i) {
        if (texts[i] != s.model[i].text || s.list.GetObject(std::ptrdiff_t(i)) != s.model[i].object)
            FuzzFail(where);
        if (s.owns && s.model[i].object && !TTracked::Live().count(static_cast<TTracked*>(s.model[i].object)))
            FuzzFail("an owning list holds a freed object");
    }
    // A list without duplicates is kept so by its adds; SetFrom and SetValue take
    // the texts as given.
    if (s.owns)
        for (size_t i = 0; i < s.model.size(); ++i)
            for (size_t j = 0; j < i; ++j)
                if (s.model[i].object && s.model[i].object == s.model[j].object)
                    FuzzFail("an owning list holds an object twice");
}

// AddObject on both sides; the object's fate follows the list's answer.
void AddBoth(TFuzzOperations& ops, TTextSide& s, const std::string& text, TObject* object)
{
    const int found = s.noDup ? s.Find(text) : -1;
    const bool giveBack = ops.Bool(), raise = ops.Bool();
    // A refused object is freed when the existing one is asked for: never one of the harness's.
    bool fresh = false;
    if (giveBack && object && !s.owns) {
        object = new TTracked;
        fresh = true;
    }
    TObject* existing = reinterpret_cast<TObject*>(1);
    if (found >= 0 && object && s.model[size_t(found)].object == object) {
        if (s.list.AddObject(text, object, raise, giveBack ? &existing : nullptr) != found)
            FuzzFail("adding an entry's own object again answered another index");
        return;
    }
    const bool heldElsewhere = object && s.owns && s.FindObject(object) >= 0;
    const std::ptrdiff_t expect = std::ptrdiff_t(s.model.size());
    TObject* const before = found >= 0 ? s.model[size_t(found)].object : nullptr;
    if (!heldElsewhere && found < 0)
        s.model.push_back({text, object});
    std::ptrdiff_t i = -2;
    bool thrown = false;
    try {
        i = s.list.AddObject(text, object, raise, giveBack ? &existing : nullptr);
    } catch (const EQulException&) {
        thrown = true;
    }
    if (heldElsewhere) {
        if (!thrown)
            FuzzFail("an owning list took an object it holds under another entry");
        return;
    }
    if (found >= 0) {
        if (thrown != raise || (!thrown && i != -1))
            FuzzFail("a duplicate was not refused as asked");
        if (giveBack) {
            if (existing != before)
                FuzzFail("the existing object was not handed back");
            // The object given was freed by the list.
        } else if (object && s.owns) {
            static_cast<TTracked*>(object)->OnDestroy = nullptr;
            delete object; // still the caller's
        }
        return;
    }
    if (thrown || i != expect)
        FuzzFail("AddObject did not add a new entry at the end");
    if (fresh)
        TakeIntoPool(object);
}

void TextStep(TFuzzOperations& ops, TTextSide& s, TTextSide& other)
{
    auto& m = s.model;
    const std::string t = ops.Text(4);
    const int n = int(m.size());
    unsigned op = ops.Operation(16);
    // A list appended to itself doubles: past a few hundred entries it is
    // cleared instead, so that an input stays fast.
    if (n > 300 && op == 11)
        op = 7;
    if (std::getenv("FUZZ_TRACE"))
    {
        std::fprintf(stderr, "text op %u [%s] n %d owns %d nodup %d cs %d:", op, t.c_str(), n, s.owns, s.noDup, s.caseSensitive);
        std::fprintf(stderr, "\n");
    }
    switch (op) {
    case 0:
        AddBoth(ops, s, t, ObjectFor(ops, s));
        break;
    case 1: { // an object the list holds already, under another text
        TObject* held = nullptr;
        for (const TEntry& e : m)
            if (e.object)
                held = e.object;
        if (held)
            AddBoth(ops, s, t, held);
        break;
    }
    case 2: { // an entry of its own given back (the text may move as the list grows)
        const int i = ops.Index(n);
        if (unsigned(i) < unsigned(n))
            AddBoth(ops, s, s.list.Texts()[size_t(i)], nullptr);
        break;
    }
    case 3: { // Put, refused out of range or for a text another entry holds
        const int i = ops.Index(n);
        const int found = s.noDup ? s.Find(t) : -1;
        const bool ok = unsigned(i) < unsigned(n) && (found < 0 || found == i);
        if (ok)
            m[size_t(i)].text = t;
        if (s.list.Put(i, t) != ok)
            FuzzFail("Put answered wrong");
        break;
    }
    case 4: { // PutObject: the replaced object goes back to the caller
        const int i = ops.Index(n);
        if (unsigned(i) >= unsigned(n)) {
            s.list.PutObject(i, nullptr);
            break;
        }
        TObject* o = ObjectFor(ops, s);
        TObject* old = m[size_t(i)].object;
        m[size_t(i)].object = o;
        s.list.PutObject(i, o);
        if (s.owns)
            TakeIntoPool(old);
        break;
    }
    case 5: { // delete by index, by text, by name
        const unsigned how = ops.Byte() % 3;
        int i = how == 0 ? ops.Index(n) : how == 1 ? s.Find(t) : s.FindName(t);
        if (how == 1 && !s.noDup) // without the hash, the first equal text
            i = s.Find(t);
        TObject* gone = unsigned(i) < unsigned(n) ? m[size_t(i)].object : nullptr;
        if (unsigned(i) < unsigned(n))
            m.erase(m.begin() + i);
        if (how == 0)
            s.list.Delete(i);
        else if ((how == 1 ? s.list.Delete(t) : s.list.DeleteFromName(t)) != i)
            FuzzFail("Delete answered another index");
        (void)gone;
        break;
    }
    case 6: { // pop, the object handed out or freed; handed out objects may go to the other list
        const bool first = ops.Bool(), take = ops.Bool();
        if (m.empty()) {
            std::string text;
            if (s.list.PopFirst(text))
                FuzzFail("Pop from an empty list");
            break;
        }
        const TEntry e = first ? m.front() : m.back();
        if (first)
            m.erase(m.begin());
        else
            m.pop_back();
        std::string text;
        TObject* o = reinterpret_cast<TObject*>(1);
        const bool popped = first ? s.list.PopFirst(text, take ? &o : nullptr) : s.list.PopLast(text, take ? &o : nullptr);
        if (!popped || text != e.text || (take && o != e.object))
            FuzzFail("Pop handed out another entry");
        if (take && s.owns && o) {
            static_cast<TTracked*>(o)->OnDestroy = nullptr;
            if (other.owns && ops.Bool())
                AddBoth(ops, other, text, o); // taken into the other owning list
            else
                TakeIntoPool(o);
        }
        break;
    }
    case 7: { // clear or capacity
        const int64_t c = ops.Count(n + 2);
        if (c <= 0 || c < n)
            m.resize(size_t(c < 0 ? 0 : c));
        if (ops.Bool() && c <= 0)
            s.list.Clear();
        else
            s.list.SetCapacity(c);
        break;
    }
    case 8: { // the text of this list or the other, split again
        const std::string delimiter = ops.Bool() ? "\r\n" : ops.Text(2);
        TTextSide& from = ops.Bool() ? s : other;
        const std::string all = from.list.GetText(delimiter);
        std::vector<TEntry> fresh;
        if (!all.empty() && !delimiter.empty()) {
            size_t at = 0;
            for (;;) {
                const size_t next = all.find(delimiter, at);
                const std::string piece = all.substr(at, next == std::string::npos ? std::string::npos : next - at);
                TTextSide probe(false, s.noDup, s.caseSensitive);
                probe.model = fresh;
                if (!s.noDup || probe.Find(piece) < 0)
                    fresh.push_back({piece, nullptr});
                if (next == std::string::npos)
                    break;
                at = next + delimiter.size();
                if (at >= all.size())
                    break;
            }
        }
        m = fresh;
        s.list.SetText(all, delimiter);
        break;
    }
    case 9: { // SetFrom, an owning list refusing an object given twice and keeping its own
        std::vector<std::string> texts;
        std::vector<TObject*> objects, created;
        const int k = int(ops.Range(0, 4));
        for (int i = 0; i < k; ++i) {
            texts.push_back(ops.Text(3));
            const unsigned pick = ops.Byte() % 4;
            TObject* o = nullptr;
            if (pick == 1 && !m.empty()) {
                o = m[size_t(ops.Range(0, n - 1))].object; // one it holds
            } else if (pick == 2) {
                o = s.owns ? static_cast<TObject*>(OwnedObject(ops, s)) : PoolObject(ops);
                if (s.owns)
                    created.push_back(o);
            } else if (pick == 3 && !objects.empty()) {
                o = objects.back(); // given twice
            }
            objects.push_back(o);
        }
        if (ops.Bool() && created.empty())
            objects.clear();
        std::vector<TObject*> given(objects);
        std::sort(given.begin(), given.end());
        bool twice = false;
        for (size_t i = 1; i < given.size(); ++i)
            twice = twice || (given[i] && given[i] == given[i - 1]);
        if (s.owns && twice) {
            bool refused = false;
            try {
                s.list.SetFrom(texts, objects);
            } catch (const EQulException&) {
                refused = true;
            }
            if (!refused)
                FuzzFail("an owning list took an object given twice");
            for (TObject* o : created) { // still the caller's
                static_cast<TTracked*>(o)->OnDestroy = nullptr;
                delete o;
            }
            break;
        }
        std::vector<TEntry> old = m;
        m.clear();
        for (size_t i = 0; i < texts.size(); ++i)
            m.push_back({texts[i], objects.empty() ? nullptr : objects[i]});
        s.list.SetFrom(texts, objects);
        break;
    }
    case 10: { // name=value
        const std::string value = ops.Text(2);
        const int i = s.FindName(t);
        if (ops.Bool()) {
            const std::string text = t + "=" + value;
            if (i < 0) {
                if (!s.noDup || s.Find(text) < 0)
                    m.push_back({text, nullptr});
            } else {
                m[size_t(i)].text = text;
            }
            s.list.SetValue(t, value);
        } else {
            std::string got = "?";
            const bool thenDelete = ops.Bool();
            const std::string expect = i >= 0 ? m[size_t(i)].text.substr(m[size_t(i)].text.find('=') + 1) : "?";
            if (i >= 0 && thenDelete)
                m.erase(m.begin() + i);
            if (s.list.UpdateValue(t, got, thenDelete) != (i >= 0) || got != expect)
                FuzzFail("UpdateValue disagrees");
        }
        break;
    }
    case 11: { // the entries of this list or of the other appended
        TTextSide& from = ops.Bool() ? s : other;
        // Objects of a list that does not own them are not its to give.
        if (&from != &s && s.owns && std::any_of(from.model.begin(), from.model.end(), [](const TEntry& e) { return e.object; }))
            break;
        const std::vector<TEntry> add = from.model;
        for (const TEntry& e : add) {
            TObject* o = s.owns && (&from == &s || from.owns) ? nullptr : e.object; // one owner
            const int found = s.noDup ? s.Find(e.text) : -1;
            if (found < 0)
                m.push_back({e.text, o});
        }
        s.list.AddRawUTF8List(&from.list);
        break;
    }
    case 12: { // look-ups
        const int i = ops.Index(n);
        const bool inside = unsigned(i) < unsigned(n);
        if (s.list.Get(i) != (inside ? m[size_t(i)].text : "") ||
            s.list.GetObject(i) != (inside ? m[size_t(i)].object : nullptr))
            FuzzFail("Get disagrees");
        if (s.list.IndexOf(t) != s.Find(t))
            FuzzFail("IndexOf disagrees");
        if (s.list.IndexOfName(t) != s.FindName(t))
            FuzzFail("IndexOfName disagrees");
        int c = -1;
        for (size_t k = 0; k < m.size() && c < 0; ++k)
            if (m[k].text.find(t) != std::string::npos)
                c = int(k);
        if (s.list.Contains(t) != c)
            FuzzFail("Contains disagrees");
        if (inside && m[size_t(i)].object && s.list.IndexOfObject(m[size_t(i)].object) != s.FindObject(m[size_t(i)].object))
            FuzzFail("IndexOfObject disagrees");
        break;
    }
    case 13: { // the change handler re-enters the list
        const unsigned action = ops.Byte() % 3;
        if (action == 2) {
            s.list.OnChange = nullptr;
            break;
        }
        s.list.OnChange = [&s, action](TRawUTF8List& sender) {
            if (&sender != &s.list)
                FuzzFail("the change handler was given another list");
            if (gCallDepth > 0)
                return;
            ++gCallDepth;
            if (action == 0 && s.model.size() > 3) {
                TObject* gone = s.model.back().object;
                s.model.pop_back();
                if (s.owns && gone)
                    static_cast<TTracked*>(gone)->OnDestroy = nullptr;
                std::string text;
                s.list.PopLast(text);
            } else if (action == 1 && s.model.size() < 6) {
                if (!s.noDup || s.Find("h") < 0)
                    s.model.push_back({"h", nullptr});
                s.list.Add("h");
            }
            --gCallDepth;
        };
        break;
    }
    case 14: { // a batch of changes
        const auto saved = s.list.OnChange;
        s.list.OnChange = nullptr;
        s.list.BeginUpdate();
        s.list.BeginUpdate();
        AddBoth(ops, s, t, nullptr);
        s.list.EndUpdate();
        s.list.EndUpdate();
        s.list.EndUpdate(); // one too many: nothing
        s.list.OnChange = saved;
        break;
    }
    default: { // case sensitivity switched (a list without duplicates only when that keeps them apart)
        const bool to = ops.Bool();
        TTextSide probe(false, s.noDup, to);
        probe.model = m;
        bool clash = false;
        for (size_t i = 0; i < m.size(); ++i)
            clash = clash || probe.Find(m[i].text) != int(i);
        if (s.noDup && clash)
            break;
        s.caseSensitive = to;
        s.list.SetCaseSensitive(to);
    }
    }
}

// ---- the object lists

struct TObjSide {
    TQulObjectList list;
    std::vector<TTracked*> model;
    bool owns;
    explicit TObjSide(bool o) : list(o), owns(o) {}
    void Forget(TTracked* o)
    {
        const auto at = std::find(model.begin(), model.end(), o);
        if (at != model.end())
            model.erase(at);
    }
};

void CheckObjects(TObjSide& s)
{
    if (s.list.Count() != int(s.model.size()))
        FuzzFail("the object list's count disagrees with its model");
    for (size_t i = 0; i < s.model.size(); ++i) {
        if (s.list.Get(int(i)) != static_cast<TQulPersistent*>(s.model[i]))
            FuzzFail("the object list's entries disagree with its model");
        if (s.owns && !TTracked::Live().count(s.model[i]))
            FuzzFail("an owning object list holds a freed object");
    }
}

TTracked* NewForObjects(TFuzzOperations& ops, TObjSide& s)
{
    if (!s.owns) {
        TObject* o = PoolObject(ops);
        return static_cast<TTracked*>(o);
    }
    auto* o = new TTracked;
    switch (ops.Byte() % 4) {
    case 0: // removes the first other entry
        o->OnDestroy = [&s, o] {
            for (TTracked* x : s.model)
                if (x != o && TTracked::Live().count(x)) { // the list may have freed it meanwhile
                    x->OnDestroy = nullptr;
                    s.Forget(x);
                    s.list.Remove(static_cast<TQulPersistent*>(x));
                    break;
                }
        };
        break;
    case 1: // adds a new one
        o->OnDestroy = [&s] {
            auto* added = new TTracked;
            s.model.push_back(added);
            s.list.Add(static_cast<TQulPersistent*>(added));
        };
        break;
    default:
        break;
    }
    return o;
}

void ObjStep(TFuzzOperations& ops, TObjSide& s)
{
    auto& m = s.model;
    const int n = int(m.size());
    const unsigned op = ops.Operation(6);
    if (std::getenv("FUZZ_TRACE"))
        std::fprintf(stderr, "object op %u n %d owns %d\n", op, n, s.owns);
    switch (op) {
    case 0: {
        TTracked* o = NewForObjects(ops, s);
        const auto held = std::find(m.begin(), m.end(), o);
        const int expect = s.owns && held != m.end() ? int(held - m.begin()) : n;
        if (expect == n)
            m.push_back(o);
        if (s.list.Add(static_cast<TQulPersistent*>(o)) != expect)
            FuzzFail("the object list's Add answered another index");
        break;
    }
    case 1: { // an object it holds, again
        const int i = ops.Index(n);
        if (unsigned(i) >= unsigned(n))
            break;
        TTracked* o = m[size_t(i)];
        const int expect = s.owns ? i : n;
        if (!s.owns)
            m.push_back(o);
        if (s.list.Add(static_cast<TQulPersistent*>(o)) != expect)
            FuzzFail("an owning object list added an object it holds");
        break;
    }
    case 2: { // delete at any index: the entry leaves before its object goes
        const int i = ops.Index(n);
        if (unsigned(i) < unsigned(n))
            m.erase(m.begin() + i);
        s.list.Delete(i);
        break;
    }
    case 3: {
        const int i = ops.Index(n);
        TTracked* o = unsigned(i) < unsigned(n) ? m[size_t(i)] : nullptr;
        const int at = o ? int(std::find(m.begin(), m.end(), o) - m.begin()) : -1;
        if (o)
            m.erase(m.begin() + at);
        if (s.list.Remove(static_cast<TQulPersistent*>(o)) != at)
            FuzzFail("Remove answered another index");
        break;
    }
    case 4: { // an owning list refuses to own itself, or a list that owns it
        auto* outer = new TQulObjectList(true);
        auto* inner = new TQulObjectList(true);
        outer->Add(inner);
        for (TQulObjectList* to : {inner, outer}) {
            bool refused = false;
            try {
                to->Add(outer);
            } catch (const EQulException&) {
                refused = true;
            }
            if (!refused)
                FuzzFail("an owning object list took itself or its owner");
        }
        // A plain list may hold it all the same.
        TQulObjectList plain(false);
        plain.Add(outer);
        plain.Add(&plain);
        delete outer;
        break;
    }
    default:
        m.clear();
        if (ops.Bool())
            s.list.Clear();
        else
            s.list.ClearFromLast();
        m.clear(); // what destructors added meanwhile is freed too
    }
}

// ---- the interning pool

void InternStep(TFuzzOperations& ops, TRawUTF8Interning& pool, std::map<std::string, TSharedText>& held,
                std::set<std::string>& known)
{
    const std::string t = ops.Text(3);
    switch (ops.Operation(4)) {
    case 0: {
        TSharedText a = pool.Unique(t);
        if (t.empty() ? a != nullptr : (!a || *a != t))
            FuzzFail("Unique gave another text");
        if (!t.empty()) {
            if (held.count(t) && held[t] != a)
                FuzzFail("Unique gave a second copy of a held text");
            known.insert(t);
            if (ops.Bool())
                held[t] = a;
        }
        break;
    }
    case 1: { // texts held only by the pool go
        const int removed = pool.Clean();
        int expect = 0;
        for (auto it = known.begin(); it != known.end();)
            if (!held.count(*it))
                it = known.erase(it), ++expect;
            else
                ++it;
        if (removed != expect)
            FuzzFail("Clean removed another number of texts");
        break;
    }
    case 2:
        held.erase(t);
        break;
    default:
        pool.Clear();
        known.clear();
        held.clear();
    }
    if (pool.Count() != int(known.size()))
        FuzzFail("the pool's count disagrees with its model");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TFuzzOperations ops(data, size);
    std::vector<std::unique_ptr<TTracked>> pool;
    gPool = &pool;
    {
        const uint8_t f = ops.Byte();
        TTextSide a(f & 1, f & 2, f & 4), b(f & 8, f & 16, f & 32);
        TObjSide x(f & 64), y(!(f & 64));
        TRawUTF8Interning interning(1 << ops.Range(0, 9));
        std::map<std::string, TSharedText> held;
        std::set<std::string> known;
        for (int step = 0; step < 300 && !ops.Done(); ++step) {
            switch (ops.Byte() % 6) {
            case 0: TextStep(ops, a, b); break;
            case 1: TextStep(ops, b, a); break;
            case 2: ObjStep(ops, x); break;
            case 3: ObjStep(ops, y); break;
            default: InternStep(ops, interning, held, known);
            }
            CheckText(a, "the first list disagrees with its model");
            CheckText(b, "the second list disagrees with its model");
            CheckObjects(x);
            CheckObjects(y);
        }
        // The lists go first; their destructors may re-enter them.
        for (TTextSide* s : {&a, &b})
            for (const TEntry& e : s->model)
                if (s->owns && e.object)
                    static_cast<TTracked*>(e.object)->OnDestroy = nullptr;
        for (TObjSide* s : {&x, &y})
            for (TTracked* o : s->model)
                if (s->owns)
                    o->OnDestroy = nullptr;
    }
    pool.clear();
    if (!TTracked::Live().empty())
        FuzzFail("objects outlived their owners");
    gPool = nullptr;
    return 0;
}
