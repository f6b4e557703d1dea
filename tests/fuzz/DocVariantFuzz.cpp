// Operations on three document variants (two held at the top, one added into
// the others by reference or by copy), checked after every step against a tree
// of plain values by their JSON: members and items added, updated, deleted and
// replaced at any index, documents added to themselves or to documents they
// hold, whole documents appended to themselves, and the JSON read back.
// With FUZZ_TRACE set in the environment the operations are printed as they run.
#include "FuzzOperations.h"
#include "FuzzSupport.h"

#include "utility/DocVariant.h"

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

struct TMDoc {
    int kind = 0; // 0 undefined, 1 object, 2 array
    bool byRef = false;
    bool caseSensitive = false;
    bool checkDup = false;
    std::vector<std::string> names;
    std::vector<TMValue> values;
};

std::string Fold(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return s;
}

int FindName(const TMDoc& d, const std::string& name)
{
    for (size_t i = 0; i < d.names.size(); ++i)
        if (d.caseSensitive ? d.names[i] == name : Fold(d.names[i]) == Fold(name))
            return int(i);
    return -1;
}

std::string ToJSON(const TMDoc& d);

std::string ValueJSON(const TMValue& v)
{
    if (v.doc)
        return ToJSON(*v.doc);
    return v.isText ? "\"" + v.text + "\"" : std::to_string(v.number);
}

std::string ToJSON(const TMDoc& d)
{
    if (d.kind == 0)
        return "null";
    std::string s = d.kind == 1 ? "{" : "[";
    for (size_t i = 0; i < d.values.size(); ++i) {
        if (i)
            s += ",";
        if (d.kind == 1)
            s += "\"" + d.names[i] + "\":";
        s += ValueJSON(d.values[i]);
    }
    return s + (d.kind == 1 ? "}" : "]");
}

// A copy as the document stores a value: a document shared by reference stays
// shared, any other copied with its nested documents (those shared stay shared).
TMValue CopyValue(const TMValue& v, bool top = true)
{
    if (!v.doc || (top && v.doc->byRef))
        return v;
    if (!top && v.doc->byRef)
        return v;
    TMValue c = v;
    c.doc = std::make_shared<TMDoc>(*v.doc);
    for (TMValue& inner : c.doc->values)
        inner = CopyValue(inner, false);
    return c;
}

// A deep copy with every nested document taking the options.
TMDocP DeepCopy(const TMDoc& d, const TMDoc& options)
{
    auto c = std::make_shared<TMDoc>(d);
    c->byRef = options.byRef;
    c->caseSensitive = options.caseSensitive;
    c->checkDup = options.checkDup;
    for (TMValue& v : c->values)
        if (v.doc)
            v.doc = DeepCopy(*v.doc, options);
    return c;
}

bool Reaches(const TMValue& v, const TMDoc* target)
{
    if (!v.doc)
        return false;
    if (v.doc.get() == target)
        return true;
    for (const TMValue& inner : v.doc->values)
        if (Reaches(inner, target))
            return true;
    return false;
}

// The number of values written out, counting shared documents each time.
int64_t Weight(const TMDoc& d, int depth = 0)
{
    int64_t w = 1;
    for (const TMValue& v : d.values) {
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
// one), as an item otherwise; the model predicts a refusal.
void AddBoth(TSlot& s, const std::string& name, bool named, const TMValue& value, const TVariant& variant)
{
    TMDoc& m = *s.model;
    const TMValue stored = CopyValue(value);
    const bool kindClash = named ? m.kind == 2 : m.kind == 1;
    const bool dup = named && m.checkDup && m.kind != 2 && FindName(m, name) >= 0;
    const bool cycle = Reaches(stored, &m);
    bool thrown = false;
    try {
        if (named)
            s.Doc().AddValue(name, variant);
        else
            s.Doc().AddItem(variant);
    } catch (const EDocVariant&) {
        thrown = true;
    }
    const bool refuse = kindClash || dup || cycle;
    if (thrown != refuse && !(named && m.checkDup && m.kind == 2))
        FuzzFail(refuse ? "a document took a value it must refuse" : "a document refused a value");
    if (thrown)
        return;
    m.kind = named ? 1 : 2;
    if (named)
        m.names.push_back(name);
    m.values.push_back(stored);
}

void Step(TFuzzOperations& ops, std::vector<TSlot>& docs)
{
    TSlot& s = docs[ops.Byte() % docs.size()];
    TSlot& other = docs[ops.Byte() % docs.size()];
    TMDoc& m = *s.model;
    const int n = int(m.values.size());
    const unsigned op = ops.Operation(11);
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
    case 2: { // add or update by name
        if (m.kind == 2)
            break;
        const std::string name = Name(ops);
        const TMValue v = PlainValue(ops);
        const int i = FindName(m, name);
        bool added = false;
        const int at = s.Doc().AddOrUpdateValue(name, AsVariant(v), &added);
        if (added != (i < 0) || at != (i < 0 ? n : i))
            FuzzFail("AddOrUpdateValue disagrees");
        if (i < 0) {
            m.kind = 1;
            m.names.push_back(name);
            m.values.push_back(v);
        } else {
            m.values[size_t(i)] = v;
        }
        break;
    }
    case 3: {
        const int i = ops.Index(n);
        const bool inside = unsigned(i) < unsigned(n);
        if (s.Doc().Delete(i) != inside)
            FuzzFail("Delete answered wrong");
        if (inside) {
            m.values.erase(m.values.begin() + i);
            if (m.kind == 1)
                m.names.erase(m.names.begin() + i);
        }
        break;
    }
    case 4: {
        const int i = ops.Index(n);
        const TMValue v = PlainValue(ops);
        bool thrown = false;
        try {
            s.Doc().SetValues(i, AsVariant(v));
        } catch (const EDocVariant&) {
            thrown = true;
        }
        if (thrown == (unsigned(i) < unsigned(n)))
            FuzzFail("SetValues disagrees on its index");
        if (!thrown)
            m.values[size_t(i)] = v;
        break;
    }
    case 5: { // every item or member of a document, maybe itself
        const TMDoc source = *other.model; // as it is before: it may be this one
        if (source.kind == 0 || (source.kind == 1 && m.kind == 2) || (source.kind == 2 && m.kind == 1)) {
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
        for (size_t i = 0; i < source.values.size() && !refused; ++i) {
            const TMValue stored = CopyValue(source.values[i]);
            if (Reaches(stored, &m) ||
                (source.kind == 1 && m.checkDup && FindName(m, source.names[i]) >= 0)) {
                refused = true;
                break;
            }
            m.kind = source.kind;
            if (source.kind == 1)
                m.names.push_back(source.names[i]);
            m.values.push_back(stored);
        }
        if (thrown != refused)
            FuzzFail("AddFrom disagrees on a refusal");
        break;
    }
    case 6: { // members added or updated from an object, maybe itself
        const TMDoc source = *other.model;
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
            if (thrown || source.values.empty())
                break;
        }
        bool refused = false;
        for (size_t i = 0; i < source.values.size() && !refused; ++i) {
            const TMValue stored = CopyValue(source.values[i]);
            const int at = FindName(m, source.names[i]);
            if (m.kind != 2 && at >= 0 && onlyMissing)
                continue; // nothing stored
            if (Reaches(stored, &m) || m.kind == 2) {
                refused = true;
                break;
            }
            if (at >= 0) {
                if (!onlyMissing)
                    m.values[size_t(at)] = stored;
            } else {
                m.kind = 1;
                m.names.push_back(source.names[i]);
                m.values.push_back(stored);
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
            m.names.clear(), m.values.clear();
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
        m.names.clear(), m.values.clear();
        const TDocVariantKind kind = s.Doc().Kind();
        m.kind = kind == TDocVariantKind::dvObject ? 1 : kind == TDocVariantKind::dvArray ? 2 : 0;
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
            if (s.Doc().Count() != int(s.model->values.size()))
                FuzzFail("a document's count disagrees with its model");
            // Documents shared into each other grow fast: past some size, enough.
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
