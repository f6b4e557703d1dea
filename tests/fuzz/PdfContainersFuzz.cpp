// The PDF object containers and the document's lists against a plain model:
// arrays and dictionaries built from numbers, names and each other (direct,
// or registered in the table and referenced), items taken from another
// owner, removals, and what a container writes; the document's TrueType
// family list, its external objects and its bookmarks with the links that
// wait for them. After every operation the model and the classes agree.

#include "FuzzOperations.h"
#include "FuzzSupport.h"

#include "pdf/PdfDocument.h"
#include "pdf/PdfInfo.h"
#include "pdf/PdfWrite.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace qpdf;

// Drives the PDF containers and the document's lists with fuzzer-chosen operations and compares
// them with a model in which every created object has an id, its index in Model. Each step first
// works out what the classes must do: accept or refuse, and at which index. It then calls them and
// updates the model only when the outcome is legal. Ids are never reused; freed or refused objects
// stay in Model with alive false, so ids held in items, entries and holder stay valid. Run makes
// four starting containers, then alternates Step and Check, which compares counts, items, lookups,
// ownership flags and written bytes with the model.
enum class EKind { Number, Name, Array, Dict, Ref };

// One object of the model. Ref stands for a TPdfVirtualObject made by a container.
struct TModelObject {
    EKind kind = EKind::Number;
    // Meaningful only for a Number; text is used only for a Name.
    int number = 0;
    std::string text;
    std::vector<int> items;                            // array: ids
    std::vector<std::pair<std::string, int>> entries;  // dictionary: key, id
    TPdfObject* object = nullptr;                      // null for Ref
    int holder = -1;   // id of the owning container; -1 none
    bool listed = false; // owned by the table (indirect)
    int target = -1;   // Ref: the id referred to
    // Cleared by Free or Refused; dead objects are skipped by Pick, PickContainer and Check.
    bool alive = true;
};

// Lowercases byte by byte through unsigned char, so bytes above 127 never reach tolower as
// negative values; font names are compared in this form.
std::string Lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The model of how a name is written. Each byte below 32 or above 126, and each delimiter listed,
// becomes '#' and two uppercase hex digits, so "a b" gives "a#20b" and byte 0xE9 gives "#E9".
// Output stops at the first NUL byte.
std::string EscapedName(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == 0)
            break;
        if (c < 32 || c >= 127 || std::string_view(" #%()/<>[]{}").find(char(c)) != std::string_view::npos) {
            out += '#';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

class TPdfContainersCheck {
public:
    // Services fixes the font families and the random source, so a run depends only on its input.
    TPdfContainersCheck() : Doc(false, 0, false, nullptr, Services()) {}

    // Deletes only live objects that neither a container nor the table owns. Held objects go with
    // their container, and listed ones stay with the table inside Doc, which is destroyed after
    // this body.
    ~TPdfContainersCheck()
    {
        // what the target owns goes before the document
        for (TModelObject& m : Model)
            if (m.alive && m.holder < 0 && !m.listed && m.object)
                delete m.object;
    }

    void Run(TFuzzOperations& in)
    {
        // Two of each container kind, so early steps have targets and containers can be put into
        // one another.
        for (int i = 0; i < 2; ++i) {
            NewObject(EKind::Array, 0, {});
            NewObject(EKind::Dict, 0, {});
        }
        // At most 400 steps keeps a run short. Checking after every step reports a disagreement at
        // the step that caused it.
        for (int steps = 0; !in.Done() && steps < 400; ++steps) {
            Step(in);
            Check();
        }
    }

private:
    // Two preset families, which is why Fonts starts with their lowercase names. Random always
    // returns one constant.
    static TPdfDocumentServices Services()
    {
        TPdfDocumentServices s;
        s.FontFamilies = std::make_shared<TPdfFixedFontFamilies>(std::vector<std::string>{"DejaVu Sans", "Arial"});
        s.Random = [] { return 0x12345678u; };
        return s;
    }

    // Appends one model entry and returns its id. A Ref gets no PDF object; it only points at a
    // target id.
    int NewObject(EKind kind, int number, const std::string& text)
    {
        TModelObject m;
        m.kind = kind;
        m.number = number;
        m.text = text;
        switch (kind) {
        case EKind::Number: m.object = new TPdfNumber(number); break;
        case EKind::Name: m.object = new TPdfName(text); break;
        case EKind::Array: m.object = new TPdfArray(Doc.Xref()); break;
        case EKind::Dict: m.object = new TPdfDictionary(Doc.Xref()); break;
        case EKind::Ref: break;
        }
        Model.push_back(std::move(m));
        return int(Model.size()) - 1;
    }

    // Changes only the model, never deletes. Used after the PDF side has dropped the object, so
    // every item and entry value below it is marked dead as well. A Ref ends here, so the listed
    // object it points to stays alive.
    void Free(int id)
    {
        TModelObject& m = Model[std::size_t(id)];
        m.alive = false;
        if (m.kind == EKind::Array)
            for (const int i : m.items)
                Free(i);
        if (m.kind == EKind::Dict)
            for (const auto& e : m.entries)
                Free(e.second);
    }

    // True when `item` is `container` or holds it (directly owned, at any depth).
    bool Encloses(int item, int container) const
    {
        // Walks up the holder chain from container. If dict 3 holds array 5, which holds array 7,
        // then Encloses(3, 7) visits 7, 5, 3 and is true. The chain stops at a listed or free
        // object, whose holder is -1.
        for (int c = container; c >= 0; c = Model[std::size_t(c)].holder)
            if (c == item)
                return true;
        return false;
    }

    // Chooses among live non-Ref objects. If none is left, it makes a new array so callers always
    // get an id.
    int Pick(TFuzzOperations& in)
    {
        std::vector<int> alive;
        for (std::size_t i = 0; i < Model.size(); ++i)
            if (Model[i].alive && Model[i].kind != EKind::Ref)
                alive.push_back(int(i));
        if (alive.empty())
            return NewObject(EKind::Array, 0, {});
        return alive[std::size_t(in.Range(0, std::int64_t(alive.size()) - 1))];
    }

    // Like Pick, but only of the given kind; a new empty container is made when none of that kind
    // is alive.
    int PickContainer(TFuzzOperations& in, EKind kind)
    {
        std::vector<int> found;
        for (std::size_t i = 0; i < Model.size(); ++i)
            if (Model[i].alive && Model[i].kind == kind)
                found.push_back(int(i));
        if (found.empty())
            return NewObject(kind, 0, {});
        return found[std::size_t(in.Range(0, std::int64_t(found.size()) - 1))];
    }

    // A new number or name, or an object that exists already.
    int ItemArgument(TFuzzOperations& in, bool& fresh)
    {
        fresh = true;
        // Cases 0 to 2 make a new object, which only this check owns. Case 3 reuses any live one,
        // which may be held or listed, to test the refusal rules.
        switch (in.Operation(4)) {
        case 0: return NewObject(EKind::Number, int(in.Range(-3, 3)), {});
        case 1: return NewObject(EKind::Name, 0, in.Text(4));
        case 2: return NewObject(in.Bool() ? EKind::Array : EKind::Dict, 0, {});
        default: fresh = false; return Pick(in);
        }
    }

    // The refusal of an item (and of a fresh one, which stays the caller's).
    void Refused(int id, bool fresh)
    {
        // A fresh object never reached a container, so the check deletes it. An existing one keeps
        // its owner and model state.
        if (fresh) {
            delete Model[std::size_t(id)].object;
            Model[std::size_t(id)].alive = false;
        }
    }

    // The one array entry (an id) that stands for `item`, -1 when none.
    int ArrayEntryFor(const TModelObject& array, int item) const
    {
        // A listed item sits in the array as a Ref whose target is the item, so both forms count
        // as the item.
        for (std::size_t i = 0; i < array.items.size(); ++i) {
            const TModelObject& have = Model[std::size_t(array.items[i])];
            if (array.items[i] == item || (have.kind == EKind::Ref && have.target == item))
                return int(i);
        }
        return -1;
    }

    // Models AddItem (append) and InsertItem (at an index from the input). The outcome must match
    // who owns the item and whether it would contain itself.
    void ArrayInsert(TFuzzOperations& in, bool insert)
    {
        const int a = PickContainer(in, EKind::Array);
        bool fresh = false;
        const int item = ItemArgument(in, fresh);
        const int index = insert ? in.Index(int(Model[std::size_t(a)].items.size())) : 0;
        TModelObject& m = Model[std::size_t(item)];
        // A listed item is put in as a reference, so only an unlisted one can create ownership
        // loops.
        const bool cycle = !m.listed && Encloses(item, a); // refused: it would own itself
        auto* array = static_cast<TPdfArray*>(Model[std::size_t(a)].object);
        int got = -2;
        try {
            got = insert ? array->InsertItem(index, m.object) : array->AddItem(m.object);
        } catch (const EPdfInvalidOperation&) {
            // A refusal is legal only for a loop or for an item that a different container holds.
            if (!cycle && (m.listed || m.holder < 0 || m.holder == a))
                FuzzFail("array: an item nobody else owns was refused");
            return Refused(item, fresh);
        }
        if (!m.listed && m.holder >= 0 && m.holder != a)
            FuzzFail("array: took an item another container owns");
        if (cycle)
            FuzzFail("array: took itself or a container that holds it");
        // Giving an array an item it holds already must return that item's current index and add
        // nothing.
        const int known = ArrayEntryFor(Model[std::size_t(a)], item);
        if (known >= 0) {
            if (got != known)
                FuzzFail("array: the index of an item held already");
            if (fresh)
                FuzzFail("array: a new item counted as held");
            return;
        }
        const int count = int(Model[std::size_t(a)].items.size());
        // The model's insertion point: an index past the end appends and a negative one goes
        // first. With 3 items, index 5 gives 3 and -1 gives 0.
        const int at = insert ? std::clamp(index, 0, count) : count;
        int entry = item;
        // A listed item stays the table's; the array gets a new reference, modelled as a Ref that
        // the array holds.
        if (Model[std::size_t(item)].listed) {
            entry = NewObject(EKind::Ref, 0, {});
            Model[std::size_t(entry)].target = item;
            Model[std::size_t(entry)].holder = a;
            if (fresh)
                FuzzFail("a fresh item is never listed");
        } else {
            Model[std::size_t(item)].holder = a;
        }
        Model[std::size_t(a)].items.insert(Model[std::size_t(a)].items.begin() + at, entry);
        if (got != at)
            FuzzFail("array: the index of a new item");
    }

    // Models TPdfDictionary::AddItem with a short key so keys repeat. internal marks entries that
    // Content leaves out of the written form.
    void DictAdd(TFuzzOperations& in)
    {
        const int d = PickContainer(in, EKind::Dict);
        const std::string key = in.Text(3);
        const bool internal = in.Bool();
        bool fresh = false;
        const int item = ItemArgument(in, fresh);
        TModelObject& m = Model[std::size_t(item)];
        const bool cycle = !m.listed && Encloses(item, d);
        auto* dict = static_cast<TPdfDictionary*>(Model[std::size_t(d)].object);
        auto& entries = Model[std::size_t(d)].entries;
        const auto same = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == key; });
        // Adding the same value again under the key that already holds it is allowed and changes
        // no ownership.
        const bool keeps = !m.listed && m.holder == d && same != entries.end() && same->second == item;
        // A value held by any container is refused unless it is that same entry. This includes
        // another key of this dictionary, where holder == d but keeps is false.
        const bool refuse = (!m.listed && m.holder >= 0 && !keeps) || cycle;
        try {
            dict->AddItem(key, m.object, internal);
        } catch (const EPdfInvalidOperation&) {
            if (!refuse)
                FuzzFail("dictionary: a value nobody else owns was refused");
            return Refused(item, fresh);
        }
        if (refuse)
            FuzzFail("dictionary: took a value another entry or container owns");
        // Recorded even when keeps is true, because the newest flag decides whether Content writes
        // the entry.
        Internal[{d, key}] = internal;
        if (keeps)
            return;
        // A replaced key loses its old value, whose subtree the model frees. The new entry is
        // appended, so the model expects a replaced key to move to the end of the key order.
        if (same != entries.end()) {
            Free(same->second);
            entries.erase(same);
        }
        int entry = item;
        if (m.listed) {
            entry = NewObject(EKind::Ref, 0, {});
            Model[std::size_t(entry)].target = item;
        }
        Model[std::size_t(entry)].holder = d;
        Model[std::size_t(d)].entries.emplace_back(key, entry);
    }

    // A key that is absent must leave both sides unchanged. A present one frees the value's
    // subtree.
    void DictRemove(TFuzzOperations& in)
    {
        const int d = PickContainer(in, EKind::Dict);
        const std::string key = in.Text(3);
        static_cast<TPdfDictionary*>(Model[std::size_t(d)].object)->RemoveItem(key);
        auto& entries = Model[std::size_t(d)].entries;
        const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == key; });
        if (it != entries.end()) {
            Free(it->second);
            entries.erase(it);
        }
    }

    // Compares FindName and RemoveName with the first directly held Name of that text. A listed
    // name is held through a Ref, whose kind is not Name, so the model never matches it.
    void ArrayRemoveName(TFuzzOperations& in)
    {
        const int a = PickContainer(in, EKind::Array);
        const std::string name = in.Text(4);
        auto* array = static_cast<TPdfArray*>(Model[std::size_t(a)].object);
        auto& items = Model[std::size_t(a)].items;
        const auto it = std::find_if(items.begin(), items.end(), [&](int id) {
            return Model[std::size_t(id)].kind == EKind::Name && Model[std::size_t(id)].text == name;
        });
        TPdfName* found = array->FindName(name);
        // Found and not found must agree, and a found name must be the very object the model
        // holds.
        if ((it == items.end()) != (found == nullptr) || (found && found != Model[std::size_t(*it)].object))
            FuzzFail("array: FindName");
        if (array->RemoveName(name) != (it != items.end()))
            FuzzFail("array: RemoveName");
        if (it != items.end()) {
            Free(*it);
            items.erase(it);
        }
    }

    // A container the target owns goes into the table.
    void List(TFuzzOperations& in)
    {
        const int id = Pick(in);
        TModelObject& m = Model[std::size_t(id)];
        try {
            Doc.Xref()->AddObject(m.object);
        } catch (const EPdfInvalidOperation&) {
            if (!m.listed && m.holder < 0)
                FuzzFail("table: an object nobody owns was refused");
            return;
        }
        if (m.listed || m.holder >= 0)
            FuzzFail("table: took an object another owner holds");
        m.listed = true;
        // The newly listed object must get the last object number, that is, ItemCount() - 1 after
        // the addition.
        if (m.object->ObjectNumber() != Doc.Xref()->ItemCount() - 1)
            FuzzFail("table: the number of a new object");
    }

    // Frees a container the target owns.
    void Drop(TFuzzOperations& in)
    {
        // Only an object this check owns may be deleted. Deleting it takes its contents with it,
        // so Free marks the whole subtree dead.
        const int id = Pick(in);
        TModelObject& m = Model[std::size_t(id)];
        if (m.listed || m.holder >= 0)
            return;
        delete m.object;
        Free(id);
    }

    void TrueTypeFont(TFuzzOperations& in)
    {
        std::string name = in.Text(4);
        // Family names are C strings, so NUL bytes are removed first.
        std::erase(name, '\0'); // family names are C strings
        const bool added = Doc.AddTrueTypeFont(name);
        // Additions are unique ignoring case. "ARIAL" is refused because "arial" is preset, and
        // "Tahoma" is accepted once.
        if (added != Fonts.insert(Lower(name)).second)
            FuzzFail("fonts: AddTrueTypeFont");
    }

    void XObject(TFuzzOperations& in)
    {
        const std::string name = in.Text(3);
        // Shape 0 writes Type and Subtype, 1 leaves out Type, and 2 leaves out Subtype. Shape 3
        // writes both and passes true to the constructor. Only 0 and 3 count as valid.
        const int shape = int(in.Operation(4));
        auto* x = new TPdfXObject(&Doc, shape == 3);
        if (shape != 1)
            x->Attributes()->AddItem("Type", std::string_view("XObject"));
        if (shape != 2)
            x->Attributes()->AddItem("Subtype", std::string_view("Form"));
        const bool valid = shape == 0 || shape == 3;
        // A name already added must be refused even when the object is valid.
        const bool dup = XObjects.count(name) != 0;
        try {
            Doc.AddXObject(name, x);
        } catch (const PdfError&) {
            if (valid && !dup)
                FuzzFail("xobjects: a valid new one refused");
            return; // the table keeps a registered one; a direct one was freed
        }
        if (!valid || dup)
            FuzzFail("xobjects: took an invalid or repeated one");
        // XObjectOrder keeps the order in which names were accepted, which Check expects as their
        // indexes.
        XObjects[name] = x;
        XObjectOrder.push_back(name);
    }

    void Bookmark(TFuzzOperations& in, bool link)
    {
        // Two-character names, so links and bookmarks often share a name and repeats are common.
        const std::string name = in.Text(2);
        // Without a current page this step only adds one, so later steps can make links and
        // bookmarks.
        if (!Doc.CurrentPage()) {
            Doc.AddPage();
            return;
        }
        if (link) {
            TPdfDictionary* d = Doc.CreateLink(TPdfRect{0, 0, 10, 10}, name);
            // The returned dictionary is kept so Check can see whether it gets its destination
            // when a bookmark of the same name exists.
            Links.emplace_back(name, d);
            return;
        }
        try {
            Doc.CreateBookMark(double(in.Range(-2, 2)), name);
        } catch (const EPdfInvalidValue&) {
            // A refusal is legal only for an empty name or one already used.
            if (!name.empty() && !Bookmarks.count(name))
                FuzzFail("bookmarks: a new name refused");
            return;
        }
        if (name.empty() || !Bookmarks.insert(name).second)
            FuzzFail("bookmarks: took an empty or repeated name");
    }

    // A stream's own dictionary offered to a container or the table: it stays the stream's.
    void StreamAttributes(TFuzzOperations& in)
    {
        // Needs an accepted XObject. A refused one is not in XObjects.
        if (XObjectOrder.empty())
            return;
        TPdfXObject* x = XObjects[XObjectOrder[std::size_t(in.Range(0, std::int64_t(XObjectOrder.size()) - 1))]];
        TPdfDictionary* attributes = x->Attributes();
        const int target = in.Bool() ? PickContainer(in, EKind::Array) : PickContainer(in, EKind::Dict);
        TModelObject& m = Model[std::size_t(target)];
        bool refused = false;
        try {
            // Tries appending, listing and inserting; in a dictionary the last case uses an
            // internal entry. Every route must throw, so the model is never changed here.
            switch (in.Operation(3)) {
            case 0:
                if (m.kind == EKind::Array)
                    static_cast<TPdfArray*>(m.object)->AddItem(attributes);
                else
                    static_cast<TPdfDictionary*>(m.object)->AddItem("S", attributes);
                break;
            case 1:
                Doc.Xref()->AddObject(attributes);
                break;
            default:
                if (m.kind == EKind::Array)
                    static_cast<TPdfArray*>(m.object)->InsertItem(0, attributes);
                else
                    static_cast<TPdfDictionary*>(m.object)->AddItem("Type", attributes, true);
                break;
            }
        } catch (const EPdfInvalidOperation&) {
            refused = true;
        }
        if (!refused)
            FuzzFail("a stream's own dictionary went to another owner");
    }

    void Step(TFuzzOperations& in)
    {
        // Operation(13) yields 0 to 12, so appends and dictionary additions get two values each,
        // and 11 falls to the default for bookmarks and links.
        switch (in.Operation(13)) {
        case 12: StreamAttributes(in); break;
        case 0: case 1: ArrayInsert(in, false); break;
        case 2: ArrayInsert(in, true); break;
        case 3: case 4: DictAdd(in); break;
        case 5: DictRemove(in); break;
        case 6: ArrayRemoveName(in); break;
        case 7: List(in); break;
        case 8: Drop(in); break;
        case 9: TrueTypeFont(in); break;
        case 10: XObject(in); break;
        default: Bookmark(in, in.Bool()); break;
        }
    }

    // What WriteTo writes for an object of the model.
    std::string Written(int id) const
    {
        const TModelObject& m = Model[std::size_t(id)];
        if (m.kind == EKind::Ref)
            return Written(m.target);
        if (m.listed)
            return std::to_string(m.object->ObjectNumber()) + " 0 R";
        return Content(id);
    }

    // True when the written form starts with '/', '[' or "<<" and so needs no space before it.
    // References and numbers start with a digit or sign and do need one.
    bool Delimited(int id) const
    {
        const TModelObject& m = Model[std::size_t(id)];
        return m.kind != EKind::Ref && !m.listed && m.kind != EKind::Number;
    }

    std::string Content(int id) const
    {
        const TModelObject& m = Model[std::size_t(id)];
        std::string s;
        switch (m.kind) {
        case EKind::Number: return std::to_string(m.number);
        case EKind::Name: return "/" + EscapedName(m.text);
        case EKind::Array:
            s = "[";
            for (std::size_t i = 0; i < m.items.size(); ++i) {
                // No space before a delimited item: number 1, name a and number 2 give "[1/a 2]".
                if (i > 0 && !Delimited(m.items[i]))
                    s += ' ';
                s += Written(m.items[i]);
            }
            return s + "]";
        case EKind::Dict:
            s = "<<";
            for (const auto& [key, value] : m.entries) {
                const auto it = Internal.find({id, key});
                // Internal entries are not written. With keys k (number 1) and n (name v), the
                // output is "<</k 1/n/v>>".
                if (it != Internal.end() && it->second)
                    continue;
                s += "/" + EscapedName(key);
                if (!Delimited(value))
                    s += ' ';
                s += Written(value);
            }
            return s + ">>";
        case EKind::Ref: break;
        }
        return s;
    }

    // The object a container must return for an entry: the target for a Ref, the object itself
    // otherwise.
    TPdfObject* Resolved(int id) const
    {
        const TModelObject& m = Model[std::size_t(id)];
        return m.kind == EKind::Ref ? Model[std::size_t(m.target)].object : m.object;
    }

    void CheckContainer(int id)
    {
        const TModelObject& m = Model[std::size_t(id)];
        if (m.kind == EKind::Array) {
            const auto* a = static_cast<const TPdfArray*>(m.object);
            if (a->ItemCount() != int(m.items.size()))
                FuzzFail("array: count");
            for (std::size_t i = 0; i < m.items.size(); ++i)
                if (a->Items(int(i)) != Resolved(m.items[i]))
                    FuzzFail("array: item");
            // Indexes outside the array, including -1, the count and INT_MIN, must give no item.
            if (a->Items(-1) || a->Items(a->ItemCount()) || a->Items(INT_MIN))
                FuzzFail("array: an item outside");
        } else if (m.kind == EKind::Dict) {
            const auto* d = static_cast<const TPdfDictionary*>(m.object);
            if (d->ItemCount() != int(m.entries.size()))
                FuzzFail("dictionary: count");
            for (std::size_t i = 0; i < m.entries.size(); ++i) {
                // Items(i) must keep the model's key order, including the move to the end on
                // replacement.
                if (d->Items(int(i))->Key() != m.entries[i].first)
                    FuzzFail("dictionary: key order");
                if (d->ValueByName(m.entries[i].first) != Resolved(m.entries[i].second))
                    FuzzFail("dictionary: lookup");
            }
        } else {
            return;
        }
        // Only unlisted containers are written here. A listed one is written in full only where
        // the table writes it, not by a container that refers to it.
        if (m.listed)
            return;
        TPdfMemoryStream out;
        {
            // The writer is closed at the end of the block, after Save has pushed its buffered
            // bytes into out, before TakeData reads them.
            TPdfWrite w(nullptr, &out);
            m.object->WriteTo(w);
            w.Save();
        }
        if (out.TakeData() != Content(id))
            FuzzFail("a container wrote other than its content");
    }

    void Check()
    {
        for (std::size_t i = 0; i < Model.size(); ++i)
            if (Model[i].alive && Model[i].kind != EKind::Ref) {
                CheckContainer(int(i));
                // OwnedByContainer must match the model's holder. A listed object has holder -1,
                // so it must report false.
                if (Model[i].object->OwnedByContainer() != (Model[i].holder >= 0))
                    FuzzFail("owned by a container, or not");
            }
        // the document's lists
        const auto& families = Doc.TrueTypeFonts();
        if (families.size() != Fonts.size())
            FuzzFail("fonts: count");
        // Each model name must be found, and the family stored at that index must equal it
        // ignoring case.
        for (const std::string& f : Fonts)
            if (Doc.TrueTypeFontIndex(f) < 0 || Lower(families[std::size_t(Doc.TrueTypeFontIndex(f))]) != f)
                FuzzFail("fonts: lookup");
        if (!std::is_sorted(families.begin(), families.end(),
                            [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); }))
            FuzzFail("fonts: order");
        if (Doc.XObjectCount() != int(XObjects.size()))
            FuzzFail("xobjects: count");
        // Each accepted XObject must be the same object under its name, at the index given by the
        // order of acceptance.
        for (std::size_t i = 0; i < XObjectOrder.size(); ++i) {
            if (Doc.GetXObject(XObjectOrder[i]) != XObjects[XObjectOrder[i]])
                FuzzFail("xobjects: lookup");
            if (Doc.GetXObjectIndex(XObjectOrder[i]) != int(i))
                FuzzFail("xobjects: index");
        }
        // A link made before its bookmark must get Dest exactly once a bookmark of its name
        // exists, and not before.
        for (const auto& [name, link] : Links)
            if ((link->ValueByName("Dest") != nullptr) != (Bookmarks.count(name) != 0))
                FuzzFail("links: a destination missing or early");
    }

    // Declared first, so among the members it is destroyed last; the destructor body runs before
    // any of them.
    TPdfDocument Doc;
    std::vector<TModelObject> Model;
    // Per (dictionary id, key), the internal flag of the latest accepted AddItem.
    std::map<std::pair<int, std::string>, bool> Internal;
    std::set<std::string> Fonts{"dejavu sans", "arial"};
    // Objects the document accepted; the document owns them, and the map is for lookup only.
    std::map<std::string, TPdfXObject*> XObjects;
    std::vector<std::string> XObjectOrder;
    std::set<std::string> Bookmarks;
    // Links and the names they wait for; the dictionaries belong to the document.
    std::vector<std::pair<std::string, TPdfDictionary*>> Links;
};

} // namespace

// A new check and document for each input, so runs do not share state.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TFuzzOperations in(data, size);
    TPdfContainersCheck check;
    check.Run(in);
    return 0;
}
