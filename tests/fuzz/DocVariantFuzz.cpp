// Operations on three document variants, checked after every step against a
// plain model by their JSON and counts: members and items added, updated,
// deleted and replaced at any index, renamed, sorted and reversed; documents
// added to themselves or to documents they hold, whole documents appended to
// themselves, copied as variants and by value, cleared, written late-bound, read
// by path and changed there, and their JSON read back.
// The model of a copy: a document with dvoValueCopiedByReference gives the copy
// its own fields and shares its name and value arrays, which a change of length
// or order (or any name written) makes private first, so that only a value
// replaced in place shows through both; any other document gives the copy a new
// value array of copies.
// With FUZZ_TRACE set in the environment the operations are printed as they run.
#include "FuzzOperations.h"
#include "FuzzSupport.h"

#include "utility/DocVariant.h"
#include "utility/InvokeableVariant.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace qul;

namespace {

struct TMDoc;
using TMDocP = std::shared_ptr<TMDoc>;

struct TMValue {
    int64_t number = 0;
    std::string text;
    bool isText = false;
    TMDocP doc;
};

using TMNames = std::shared_ptr<std::vector<std::string>>;
using TMValues = std::shared_ptr<std::vector<TMValue>>;

struct TMDoc {
    int kind = 0; // 0 undefined, 1 object, 2 array
    bool byRef = false;
    bool caseSensitive = false;
    bool checkDup = false;
    TMNames names = std::make_shared<std::vector<std::string>>();
    TMValues values = std::make_shared<std::vector<TMValue>>();
};

TMValue CopyValue(const TMValue& v);

// The platform's copy of a document.
TMDocP CopyDoc(const TMDoc& d)
{
    auto c = std::make_shared<TMDoc>(d);
    if (d.byRef)
        return c; // the arrays shared
    c->values = std::make_shared<std::vector<TMValue>>();
    for (const TMValue& v : *d.values)
        c->values->push_back(CopyValue(v));
    return c;
}

TMValue CopyValue(const TMValue& v)
{
    TMValue c = v;
    if (v.doc)
        c.doc = CopyDoc(*v.doc);
    return c;
}

// Before a change of length or order: arrays shared with another copy become
// this document's own (the values copied as the platform copies them).
void OwnValues(TMDoc& d)
{
    if (d.values.use_count() > 1) {
        auto own = std::make_shared<std::vector<TMValue>>();
        for (const TMValue& v : *d.values)
            own->push_back(CopyValue(v));
        d.values = own;
    }
}

void OwnNames(TMDoc& d)
{
    if (d.names.use_count() > 1)
        d.names = std::make_shared<std::vector<std::string>>(*d.names);
}

void OwnBoth(TMDoc& d)
{
    OwnValues(d);
    if (d.kind == 1)
        OwnNames(d);
}

// Whether a value stored as it is would hold the value array: reached through
// the documents it holds and theirs.
bool ReachesArray(const TMValue& v, const std::vector<TMValue>* target, int depth = 0)
{
    if (!v.doc || depth > 600)
        return false;
    if (v.doc->values.get() == target)
        return true;
    for (const TMValue& inner : *v.doc->values)
        if (ReachesArray(inner, target, depth + 1))
            return true;
    return false;
}

std::string Fold(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return s;
}

int FindName(const TMDoc& d, const std::string& name)
{
    if (d.kind != 1)
        return -1;
    for (size_t i = 0; i < d.names->size(); ++i)
        if (d.caseSensitive ? (*d.names)[i] == name : Fold((*d.names)[i]) == Fold(name))
            return int(i);
    return -1;
}

std::string ToJSON(const TMDoc& d, int depth = 0);

std::string ValueJSON(const TMValue& v, int depth)
{
    if (v.doc)
        return ToJSON(*v.doc, depth + 1);
    return v.isText ? "\"" + v.text + "\"" : std::to_string(v.number);
}

std::string ToJSON(const TMDoc& d, int depth)
{
    if (d.kind == 0)
        return "null";
    if (depth > 600)
        FuzzFail("the model holds itself");
    std::string s = d.kind == 1 ? "{" : "[";
    for (size_t i = 0; i < d.values->size(); ++i) {
        if (i)
            s += ",";
        if (d.kind == 1)
            s += "\"" + (*d.names)[i] + "\":";
        s += ValueJSON((*d.values)[i], depth);
    }
    return s + (d.kind == 1 ? "}" : "]");
}

// A deep copy with every nested document taking the options.
TMDocP DeepCopy(const TMDoc& d, const TMDoc& options)
{
    auto c = std::make_shared<TMDoc>();
    c->kind = d.kind;
    c->byRef = options.byRef;
    c->caseSensitive = options.caseSensitive;
    c->checkDup = options.checkDup;
    *c->names = *d.names;
    for (TMValue v : *d.values) {
        if (v.doc)
            v.doc = DeepCopy(*v.doc, options);
        c->values->push_back(v);
    }
    return c;
}

// The number of values written out, counting shared documents each time.
int64_t Weight(const TMDoc& d, int depth = 0)
{
    int64_t w = 1;
    for (const TMValue& v : *d.values) {
        w += v.doc && depth < 64 ? Weight(*v.doc, depth + 1) : 1;
        if (w > 100000)
            break;
    }
    return w;
}

uint16_t Options(const TMDoc& d)
{
    return uint16_t((d.byRef ? dvoValueCopiedByReference : 0) | (d.caseSensitive ? dvoNameCaseSensitive : 0) |
                    (d.checkDup ? dvoCheckForDuplicatedNames : 0) | dvoReturnNullForUnknownProperty);
}

struct TSlot {
    TVariant variant;
    TMDocP model;
    TDocVariantData& Doc() { return *variant.DocPtr(); }
};

std::string Name(TFuzzOperations& ops)
{
    static const char letters[] = "abAB";
    std::string s;
    for (int n = int(ops.Range(1, 2)); n > 0; --n)
        s.push_back(letters[ops.Byte() % 4]);
    return s;
}

TMValue PlainValue(TFuzzOperations& ops)
{
    TMValue v;
    if (ops.Bool()) {
        v.isText = true;
        static const char letters[] = "ab01 ";
        for (int n = int(ops.Range(0, 3)); n > 0; --n)
            v.text.push_back(letters[ops.Byte() % 5]);
    } else {
        v.number = ops.Range(-5, 5);
    }
    return v;
}

TVariant AsVariant(const TMValue& v)
{
    return v.isText ? TVariant::UTF8(v.text) : TVariant::Int64(v.number);
}

// Adds on both sides: by name for objects (or undefined documents asked to be
// one), as an item otherwise; the model predicts a refusal. The value is copied
// before the document's arrays become its own.
void AddBoth(TSlot& s, const std::string& name, bool named, const TMValue& value, const TVariant& variant)
{
    TMDoc& m = *s.model;
    const TMValue stored = CopyValue(value);
    const bool kindClash = named ? m.kind == 2 : m.kind == 1;
    const bool dup = named && m.checkDup && m.kind != 2 && FindName(m, name) >= 0;
    bool thrown = false;
    try {
        if (named)
            s.Doc().AddValue(name, variant);
        else
            s.Doc().AddItem(variant);
    } catch (const EDocVariant&) {
        thrown = true;
    }
    const bool refuse = kindClash || dup;
    if (thrown != refuse)
        FuzzFail(refuse ? "a document took a value it must refuse" : "a document refused a value");
    if (thrown)
        return;
    m.kind = named ? 1 : 2;
    OwnBoth(m);
    if (named)
        m.names->push_back(name);
    m.values->push_back(stored);
}

// Replaces a value in place (seen by every copy sharing the array), unless the
// value would then hold the array.
void ReplaceBoth(TMDoc& m, int at, const TMValue& value, bool thrown)
{
    const TMValue stored = CopyValue(value);
    const bool cycle = ReachesArray(stored, m.values.get());
    if (thrown != cycle)
        FuzzFail(cycle ? "a document took a value that holds it" : "a document refused a value in place");
    if (!thrown)
        (*m.values)[size_t(at)] = stored;
}

void Step(TFuzzOperations& ops, std::vector<TSlot>& docs)
{
    TSlot& s = docs[ops.Byte() % docs.size()];
    TSlot& other = docs[ops.Byte() % docs.size()];
    TMDoc& m = *s.model;
    const int n = int(m.values->size());
    const unsigned op = ops.Operation(19);
    if (std::getenv("FUZZ_TRACE"))
        std::fprintf(stderr, "doc %d other %d op %u: %s | %s | %s (opts %d %d %d)\n", int(&s - docs.data()),
                     int(&other - docs.data()), op, docs[0].Doc().ToJSON().c_str(), docs[1].Doc().ToJSON().c_str(),
                     docs[2].Doc().ToJSON().c_str(), docs[0].Doc().VOptions, docs[1].Doc().VOptions,
                     docs[2].Doc().VOptions);
    switch (op) {
    case 0: {
        const TMValue v = PlainValue(ops);
        const bool named = m.kind == 0 ? ops.Bool() : (m.kind == 1) != (ops.Byte() % 8 == 0);
        AddBoth(s, Name(ops), named, v, AsVariant(v));
        break;
    }
    case 1: { // a document as a value: the other, itself, or one it holds
        TMValue v;
        v.doc = other.model;
        const bool named = m.kind == 0 ? ops.Bool() : m.kind == 1;
        AddBoth(s, Name(ops), named, v, other.variant);
        break;
    }
    case 2: { // add or update by name, a plain value or a document
        if (m.kind == 2)
            break;
        const std::string name = Name(ops);
        TMValue v = PlainValue(ops);
        TVariant variant = AsVariant(v);
        if (ops.Bool()) {
            v = TMValue();
            v.doc = other.model;
            variant = other.variant;
        }
        const int i = FindName(m, name);
        bool added = false, thrown = false;
        int at = -2;
        const TMValue stored = CopyValue(v);
        try {
            at = s.Doc().AddOrUpdateValue(name, variant, &added);
        } catch (const EDocVariant&) {
            thrown = true;
        }
        if (i < 0) {
            if (thrown || !added || at != n)
                FuzzFail("AddOrUpdateValue disagrees on an addition");
            m.kind = 1;
            OwnBoth(m);
            m.names->push_back(name);
            m.values->push_back(stored);
        } else {
            if (!thrown && (added || at != i))
                FuzzFail("AddOrUpdateValue disagrees on an update");
            ReplaceBoth(m, i, v, thrown);
        }
        break;
    }
    case 3: {
        const int i = ops.Index(n);
        const bool inside = unsigned(i) < unsigned(n);
        if (s.Doc().Delete(i) != inside)
            FuzzFail("Delete answered wrong");
        if (inside) {
            OwnBoth(m);
            m.values->erase(m.values->begin() + i);
            if (m.kind == 1)
                m.names->erase(m.names->begin() + i);
        }
        break;
    }
    case 4: { // a value replaced in place: plain, or a document
        const int i = ops.Index(n);
        TMValue v = PlainValue(ops);
        TVariant variant = AsVariant(v);
        if (ops.Bool()) {
            v = TMValue();
            v.doc = other.model;
            variant = other.variant;
        }
        bool thrown = false;
        try {
            s.Doc().SetValues(i, variant);
        } catch (const EDocVariant&) {
            thrown = true;
        }
        if (unsigned(i) >= unsigned(n)) {
            if (!thrown)
                FuzzFail("SetValues took an index beyond the count");
            break;
        }
        ReplaceBoth(m, i, v, thrown);
        break;
    }
    case 5: { // every item or member of a document, maybe itself
        const TMDocP source = CopyDoc(*other.model); // as it is before: it may be this one
        if (source->kind == 0 || (source->kind == 1 && m.kind == 2) || (source->kind == 2 && m.kind == 1)) {
            s.Doc().AddFrom(other.variant);
            break;
        }
        bool thrown = false;
        try {
            s.Doc().AddFrom(other.variant);
        } catch (const EDocVariant&) {
            thrown = true;
        }
        // The model adds one by one, stopping where the document refuses.
        bool refused = false;
        for (size_t i = 0; i < source->values->size() && !refused; ++i) {
            const TMValue stored = CopyValue((*source->values)[i]);
            if (source->kind == 1 && m.checkDup && FindName(m, (*source->names)[i]) >= 0) {
                refused = true;
                break;
            }
            m.kind = source->kind;
            OwnBoth(m);
            if (source->kind == 1)
                m.names->push_back((*source->names)[i]);
            m.values->push_back(stored);
        }
        if (thrown != refused)
            FuzzFail("AddFrom disagrees on a refusal");
        break;
    }
    case 6: { // members added or updated from an object, maybe itself
        const TMDoc source = *other.model;
        const std::vector<TMValue> items = *source.values; // the members taken aside, documents as they are
        const bool onlyMissing = ops.Bool();
        bool thrown = false;
        try {
            s.Doc().AddOrUpdateFrom(other.variant, onlyMissing);
        } catch (const EDocVariant&) {
            thrown = true;
        }
        if (source.kind != 1 || m.kind == 2) {
            if (!thrown && source.kind != 1 && !(source.kind == 0))
                FuzzFail("AddOrUpdateFrom took a document that is no object");
            if (thrown || source.values->empty())
                break;
        }
        bool refused = false;
        for (size_t i = 0; i < source.values->size() && !refused; ++i) {
            const TMValue& value = items[i];
            const int at = FindName(m, (*source.names)[i]);
            if (m.kind == 2) {
                refused = true;
                break;
            }
            if (at >= 0) {
                if (onlyMissing)
                    continue; // nothing stored
                if (ReachesArray(CopyValue(value), m.values.get())) {
                    refused = true;
                    break;
                }
                ReplaceBoth(m, at, value, false);
            } else {
                const TMValue stored = CopyValue(value);
                m.kind = 1;
                OwnBoth(m);
                m.names->push_back((*source.names)[i]);
                m.values->push_back(stored);
            }
        }
        if (thrown != refused)
            FuzzFail("AddOrUpdateFrom disagrees on a refusal");
        break;
    }
    case 7: { // the JSON of a document read into this one
        const std::string json = other.Doc().ToJSON();
        const bool read = s.Doc().InitJSON(json, Options(m));
        if (other.model->kind == 0) {
            // "null": an empty document, of whatever kind the reader makes it.
            (void)read;
            m.names = std::make_shared<std::vector<std::string>>();
            m.values = std::make_shared<std::vector<TMValue>>();
            const TDocVariantKind kind = s.Doc().Kind();
            m.kind = kind == TDocVariantKind::dvObject ? 1 : kind == TDocVariantKind::dvArray ? 2 : 0;
            break;
        }
        if (!read)
            FuzzFail("a document's JSON did not read back");
        const TMDocP copy = DeepCopy(*other.model, m);
        m.kind = copy->kind, m.names = copy->names, m.values = copy->values;
        break;
    }
    case 8: { // a deep copy of a document, maybe itself
        if (other.model->kind == 0)
            break;
        s.Doc().InitCopy(other.variant, Options(m));
        const TMDocP copy = DeepCopy(*other.model, m);
        m.kind = copy->kind, m.names = copy->names, m.values = copy->values;
        break;
    }
    case 9: { // emptied; the kind is the document's to keep
        s.Doc().Reset();
        if (n > 0) {
            m.names = std::make_shared<std::vector<std::string>>();
            m.values = std::make_shared<std::vector<TMValue>>();
        }
        const TDocVariantKind kind = s.Doc().Kind();
        m.kind = kind == TDocVariantKind::dvObject ? 1 : kind == TDocVariantKind::dvArray ? 2 : 0;
        break;
    }
    case 10: { // the slot takes a copy of a document as a variant copy makes it
        const TMDocP copy = CopyDoc(*other.model);
        s.variant = other.variant;
        s.model = copy;
        break;
    }
    case 11: { // the slot takes a copy by value
        const TMDocP copy = CopyDoc(*other.model);
        if (other.model->byRef) { // by value whatever the options
            copy->values = std::make_shared<std::vector<TMValue>>();
            for (const TMValue& v : *other.model->values)
                copy->values->push_back(CopyValue(v));
        }
        TVariant dest;
        DocVariantType().CopyByValue(dest, other.variant);
        s.variant = std::move(dest);
        s.model = copy;
        break;
    }
    case 12: { // the late-bound Clear: no members and no kind
        TVariant dest;
        if (!DocVariantType().DoFunction(dest, s.variant, "Clear", {}))
            FuzzFail("Clear was not handled");
        m.kind = 0;
        m.names = std::make_shared<std::vector<std::string>>();
        m.values = std::make_shared<std::vector<TMValue>>();
        break;
    }
    case 13: { // a member renamed
        const std::string from = Name(ops), to = Name(ops);
        const int at = FindName(m, from);
        const int renamed = s.Doc().Rename({from}, {to});
        if (renamed != (at >= 0 ? 1 : 0))
            FuzzFail("Rename answered wrong");
        if (at >= 0) {
            OwnNames(m);
            (*m.names)[size_t(at)] = to;
        }
        break;
    }
    case 14: { // sorted by name, letters folded, equal names keeping their order
        s.Doc().SortByName();
        if (m.kind != 1 || n == 0)
            break;
        std::vector<size_t> order(static_cast<size_t>(n));
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return Fold((*m.names)[a]) < Fold((*m.names)[b]); });
        OwnBoth(m);
        std::vector<std::string> names;
        std::vector<TMValue> values;
        for (size_t i : order)
            names.push_back((*m.names)[i]), values.push_back((*m.values)[i]);
        *m.names = names, *m.values = values;
        break;
    }
    case 15: { // reversed
        s.Doc().Reverse();
        OwnValues(m);
        std::reverse(m.values->begin(), m.values->end());
        if (m.kind == 1) {
            OwnNames(m);
            std::reverse(m.names->begin(), m.names->end());
        }
        break;
    }
    case 16: { // the late-bound member write: "_" appends to an array, a name adds or replaces
        const std::string name = m.kind == 2 && ops.Bool() ? "_" : Name(ops);
        TMValue v = PlainValue(ops);
        TVariant variant = AsVariant(v);
        if (ops.Bool()) {
            v = TMValue();
            v.doc = other.model;
            variant = other.variant;
        }
        const TMValue stored = CopyValue(v);
        const int i = m.kind == 2 ? -1 : FindName(m, name);
        bool thrown = false;
        try {
            DocVariantType().IntSet(s.variant, variant, name);
        } catch (const EDocVariant&) {
            thrown = true;
        }
        if (m.kind == 2 && name == "_") {
            if (thrown)
                FuzzFail("an array refused an item set as _");
            OwnValues(m);
            m.values->push_back(stored);
        } else if (i < 0) {
            if (thrown != (m.kind == 2))
                FuzzFail("the late-bound write disagrees on a new member");
            if (!thrown) {
                m.kind = 1;
                OwnBoth(m);
                m.names->push_back(name);
                m.values->push_back(stored);
            }
        } else {
            ReplaceBoth(m, i, v, thrown);
        }
        break;
    }
    case 17: { // a member read by path is a copy: changed, it changes what a copy would
        if (m.kind != 1)
            break;
        const std::string name = Name(ops);
        const int i = FindName(m, name);
        TVariant found;
        if (s.Doc().GetValueByPath(name, found) != (i >= 0))
            FuzzFail("GetValueByPath disagrees on a member");
        if (i < 0)
            break;
        const TMValue& member = (*m.values)[size_t(i)];
        if (!member.doc || member.doc->values->empty())
            break; // a plain value, or an empty document read as null
        TMValue copy = CopyValue(member);
        TDocVariantData* doc = found.DocPtr();
        if (!doc)
            FuzzFail("GetValueByPath gave no document");
        if (ops.Bool()) {
            const TMValue v = PlainValue(ops);
            doc->SetValues(0, AsVariant(v));
            (*copy.doc->values)[0] = v;
        } else {
            doc->Delete(0);
            OwnBoth(*copy.doc);
            copy.doc->values->erase(copy.doc->values->begin());
            if (copy.doc->kind == 1)
                copy.doc->names->erase(copy.doc->names->begin());
        }
        if (doc->ToJSON() != ToJSON(*copy.doc))
            FuzzFail("the member read by path disagrees with its model");
        break;
    }
    default: { // look-ups
        const std::string name = Name(ops);
        if (m.kind == 1 && s.Doc().GetValueIndex(name) != FindName(m, name))
            FuzzFail("GetValueIndex disagrees");
        const int i = ops.Index(n);
        TVariant v;
        s.Doc().RetrieveValueOrRaise(i, v); // null beyond the count with these options
        if (unsigned(i) >= unsigned(n) && !v.IsEmptyOrNull())
            FuzzFail("a value beyond the count is not null");
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TFuzzOperations ops(data, size);
    std::vector<TSlot> docs(3);
    for (TSlot& s : docs) {
        s.model = std::make_shared<TMDoc>();
        const uint8_t f = ops.Byte();
        s.model->byRef = f & 1;
        s.model->caseSensitive = f & 2;
        s.model->checkDup = f & 4;
        TDocVariantData d;
        d.Init(Options(*s.model));
        s.variant = TVariant::Doc(std::move(d));
    }
    for (int step = 0; step < 200 && !ops.Done(); ++step) {
        Step(ops, docs);
        for (TSlot& s : docs) {
            if (s.Doc().Count() != int(s.model->values->size()))
                FuzzFail("a document's count disagrees with its model");
            // Documents held in each other grow fast: past some size, enough.
            if (Weight(*s.model) > 3000)
                return 0;
            const std::string json = ToJSON(*s.model);
            if (s.Doc().ToJSON() != json && std::getenv("FUZZ_TRACE"))
                std::fprintf(stderr, "doc %s model %s\n", s.Doc().ToJSON().c_str(), json.c_str());
            if (s.Doc().ToJSON() != json)
                FuzzFail("a document's JSON disagrees with its model");
        }
    }
    return 0;
}
