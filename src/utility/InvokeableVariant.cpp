/*
 * Implements the default behaviour of custom variant kinds and keeps a process-wide registry of
 * them. Each C++ class is registered once, keyed by its type_index, into a vector guarded by one
 * mutex. Every registration also publishes a new, immutable snapshot list, so JSON parsing can ask
 * each type in turn without holding the lock. Property access converts UTF-16 names to UTF-8 and
 * passes them to IntGet or IntSet, and Lookup chains IntGet along a dotted path. TDocVariant
 * supplies member access, JSON output and iteration for documents.
 */
#include "utility/InvokeableVariant.h"

#include "utility/DocVariant.h"
#include "utility/FormatUTF8.h"
#include "utility/TextCompare.h"
#include "utility/Utf8.h"

#include <mutex>
#include <utility>

namespace qul {

namespace {

// The instance is held by unique_ptr, so when the vector grows it moves the pointers but not the
// objects; pointers returned by Registered and Register keep naming the same instance.
struct TRegistered {
    std::type_index Class;
    std::unique_ptr<TQulInvokeableVariantType> Type;
};

// These are function-local statics, created on first use, so the lock and the registry exist even
// when registration runs during another unit's static initialisation.
std::mutex& RegistryLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<TRegistered>& Registry()
{
    static std::vector<TRegistered> types;
    return types;
}

// The registered types in registration order, replaced at each registration so
// that readers take it without holding the lock while they call the types.
using TTypeList = std::vector<const TQulInvokeableVariantType*>;
std::shared_ptr<const TTypeList>& RegisteredList()
{
    static std::shared_ptr<const TTypeList> list = std::make_shared<const TTypeList>();
    return list;
}

} // namespace

// A kind without sub-fields raises EQulException here instead of returning false, so Lookup or
// GetProperty on such a kind throws rather than yielding an empty result.
bool TQulInvokeableVariantType::IntGet(TVariant&, const TVariant&, std::string_view name) const
{
    throw EQulException(FormatUTF8("Unexpected %.IntGet(%): this kind of custom variant does not support sub-fields",
                                   {fClassName, name}));
}

bool TQulInvokeableVariantType::IntSet(TVariant&, const TVariant&, std::string_view name) const
{
    throw EQulException(
        FormatUTF8("Unexpected %.IntSet(%): this kind of custom variant is read-only", {fClassName, name}));
}

bool TQulInvokeableVariantType::TryJSONToVariant(char*&, TVariant&, char*) const { return false; }

void TQulInvokeableVariantType::ToJSON(TTextWriter&, const TVariant&, TTextWriterKind) const
{
    throw EQulException(FormatUTF8("%.ToJSON: unimplemented variant type", {fClassName}));
}

int TQulInvokeableVariantType::IterateCount(const TVariant&) const { return -1; }
void TQulInvokeableVariantType::Iterate(TVariant&, const TVariant&, int) const {}

bool TQulInvokeableVariantType::GetProperty(TVariant& dest, const TVariant& value, std::u16string_view name) const
{
    // dest may be value, or hold it: the read goes through a reference taken
    // before dest is emptied, and what dest held lives until the read is done.
    TVariant source;
    AssignVariantReference(value, source);
    const TVariant former = std::exchange(dest, TVariant());
    std::string utf8 = UnicodeToUTF8(name);
    if (utf8.size() > 255)
        utf8.resize(255);
    // The result of IntGet is not passed on: GetProperty reports true even when the member was
    // missing, and dest holds whatever IntGet left there.
    IntGet(dest, source, utf8);
    return true;
}

bool TQulInvokeableVariantType::SetProperty(TVariant& value, std::u16string_view name, const TVariant& newValue) const
{
    std::string utf8 = UnicodeToUTF8(name);
    if (utf8.size() > 255)
        utf8.resize(255);
    // Both varOleStr and varUString count as UTF-16 text here, so an IntSet override only ever
    // receives UTF-8 texts.
    if (newValue.VType() == varOleStr || newValue.VType() == varUString)
        return IntSet(value, TVariant::UTF8(UnicodeToUTF8(newValue.WideText())), utf8);
    return IntSet(value, newValue, utf8);
}

bool TQulInvokeableVariantType::FindQulVariantType(uint16_t code, const TQulInvokeableVariantType*& type) const
{
    // Its own code is checked first, which avoids a registry search under the lock when the value
    // is of this very kind.
    type = code == fVarType ? this : FindCustomVariantType(code);
    return type != nullptr;
}

void TQulInvokeableVariantType::Lookup(TVariant& dest, const TVariant& value, std::string_view path) const
{
    // dest may be value, or hold it: the walk starts from a reference taken
    // before dest is emptied, and what dest held lives until the walk is done.
    TVariant source;
    AssignVariantReference(value, source);
    const TVariant former = std::exchange(dest, TVariant());
    const TVariant* current = &source;
    TVariant member, held; // the member read, and the one the walk stands on
    bool more = true;
    while (more) {
        // Codes up to 256 are not custom kinds and have no members, so the walk stops and dest
        // stays empty.
        if (current->VType() <= 256)
            return;
        // For the path "a.b", the first pass reads segment "a", sets more to true and leaves path
        // as "b"; the second pass reads "b", sets more to false and ends the loop after that read.
        const size_t dot = path.find('.');
        const std::string_view segment = path.substr(0, dot);
        more = dot != std::string_view::npos;
        path = more ? path.substr(dot + 1) : std::string_view();
        const TQulInvokeableVariantType* type;
        // An empty segment (as in "a..b"), a segment of 255 bytes or more, an unregistered code or
        // a failed read all stop the walk with dest empty.
        if (segment.empty() || segment.size() >= 255 || !FindQulVariantType(current->VType(), type) ||
            !type->IntGet(member, *current, segment))
            return;
        // An empty document member is turned into null, so a path that ends on an empty document
        // yields null rather than an empty document.
        if (member.VType() == DocVariantVType && member.DocPtr()->Count() == 0)
            member = TVariant::Null();
        // The member is moved into held before current points at it, so the next IntGet can write
        // into member without overwriting the value being read.
        held = std::move(member);
        current = &held;
    }
    AssignVariantReference(*current, dest);
}

TQulInvokeableVariantType* TQulInvokeableVariantType::Registered(std::type_index cls)
{
    std::lock_guard guard(RegistryLock());
    for (auto& r : Registry())
        if (r.Class == cls)
            return r.Type.get();
    return nullptr;
}

// Searches again under the lock because two threads may both miss in Registered. The later one
// then gets the instance already stored, and its own instance is destroyed when the function
// returns.
TQulInvokeableVariantType& TQulInvokeableVariantType::Register(std::type_index cls,
                                                               std::unique_ptr<TQulInvokeableVariantType> type)
{
    std::lock_guard guard(RegistryLock());
    for (auto& r : Registry())
        if (r.Class == cls)
            return *r.Type;
    auto& added = *Registry().emplace_back(TRegistered{cls, std::move(type)}).Type;
    // A new list is built and swapped in instead of appending to the old one, because readers may
    // still be iterating the snapshot they took earlier.
    auto list = std::make_shared<TTypeList>();
    for (auto& r : Registry())
        list->push_back(r.Type.get());
    RegisteredList() = std::move(list);
    return added;
}

const TQulInvokeableVariantType* FindCustomVariantType(uint16_t code)
{
    // The document kind is registered on demand before the lock is taken, because
    // RegisterVariantType locks the same non-recursive mutex.
    if (code == DocVariantVType)
        return &TQulInvokeableVariantType::RegisterVariantType<TDocVariant>();
    std::lock_guard guard(RegistryLock());
    for (auto& r : Registry())
        if (r.Type->VarType() == code)
            return r.Type.get();
    return nullptr;
}

bool JSONToCustomVariant(char*& json, TVariant& value, char* endOfValue)
{
    // Only the shared_ptr is copied under the lock. The types are called unlocked, so a
    // TryJSONToVariant that itself registers a type does not deadlock.
    std::shared_ptr<const TTypeList> types;
    {
        std::lock_guard guard(RegistryLock());
        types = RegisteredList();
    }
    for (const TQulInvokeableVariantType* type : *types)
        if (type->TryJSONToVariant(json, value, endOfValue))
            return true;
    return false;
}

// Starts from DocVariantVType, so a new code is above the document's code even with an empty
// registry; with types at codes D and D+3, the result is D+4.
uint16_t NextCustomVariantCode()
{
    std::lock_guard guard(RegistryLock());
    uint16_t code = DocVariantVType;
    for (auto& r : Registry())
        code = std::max(code, r.Type->VarType());
    return uint16_t(code + 1);
}

// ---- documents

bool TDocVariant::IntGet(TVariant& dest, const TVariant& value, std::string_view name) const
{
    // dest is cleared first so that the early false return leaves it empty.
    dest.Clear();
    const TDocVariantData* doc = value.DocPtr();
    if (!doc || name.empty())
        return false;
    if (IsDocPseudoMember(name)) {
        dest = doc->Get(name);
        return true;
    }
    // A reference to the stored member: a document read is the one stored.
    const bool caseSensitive = doc->VOptions & dvoNameCaseSensitive;
    // Whether names match exactly or not follows the document's dvoNameCaseSensitive option.
    const int i = doc->GetValueIndex(name, caseSensitive);
    if (i < 0)
        return doc->RetrieveValueOrRaise(name, dest, caseSensitive); // null, or raises
    AssignVariantReference(doc->VValue[size_t(i)], dest);
    return true;
}

bool TDocVariant::IntSet(TVariant& value, const TVariant& newValue, std::string_view name) const
{
    TDocVariantData* doc = value.DocPtr();
    if (!doc)
        return false;
    doc->Set(name, newValue);
    return true;
}

void TDocVariant::ToJSON(TTextWriter& w, const TVariant& value, TTextWriterKind) const
{
    // A document writes its own JSON, an empty or null value writes null, and any other variant
    // raises with its type code.
    if (const TDocVariantData* doc = value.DocPtr())
        doc->WriteJSON(w);
    else if (value.IsEmptyOrNull())
        w.AddNoJSONEscape("null");
    else
        throw EQulException(FormatUTF8("Unexpected variant type %", {int(value.VType())}));
}

int TDocVariant::IterateCount(const TVariant& value) const
{
    const TDocVariantData* doc = value.DocPtr();
    // Only array documents can be iterated; object documents and non-documents report -1.
    return doc && doc->Kind() == TDocVariantKind::dvArray ? doc->Count() : -1;
}

void TDocVariant::Iterate(TVariant& dest, const TVariant& value, int index) const
{
    const TDocVariantData* doc = value.DocPtr();
    // The unsigned casts also reject negative indexes: -1 becomes a huge unsigned value and fails
    // the bound check.
    if (doc && unsigned(index) < unsigned(doc->Count()))
        dest = doc->Values(index);
}

} // namespace qul
