// Document members by type, by dotted path and by property value; merging,
// renaming, nesting.
#include "utility/DocVariant.h"
#include "utility/FormatUTF8.h"
#include "utility/InvokeableVariant.h"
#include "utility/Json.h"
#include "utility/JsonInternal.h"
#include "utility/QulException.h"
#include "utility/TextCompare.h"
#include "utility/TypeInfo.h"

#include "utility/Variant.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace qul {

namespace {

// The members of a document taken aside, texts copied and nested documents
// shared: updating a document from one it holds (or from itself) frees or moves
// what a plain loop over the source would still read.
std::vector<std::pair<std::string, TVariant>> MembersAside(const TDocVariantData& source)
{
    // Sized by VCount, so a negative count gives no members. Each name is copied as text and each
    // value assigned by reference, so the loop's callers read only this vector while they change
    // the target.
    std::vector<std::pair<std::string, TVariant>> members(size_t(std::max(source.VCount, 0)));
    for (size_t i = 0; i < members.size(); ++i) {
        members[i].first = source.VName[i].Str();
        AssignVariantReference(source.VValue[i], members[i].second);
    }
    return members;
}

// The next segment of a dotted path; path keeps the rest.
std::string_view NextSegment(std::string_view& path)
{
    // Splits at the first dot. For example, "a.b.c" returns "a" and leaves "b.c" in path. A path
    // with no dot is returned whole and path becomes empty, and "a." returns "a" with an empty
    // rest.
    const size_t dot = path.find('.');
    const std::string_view segment = path.substr(0, dot);
    path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
    return segment;
}

// A found document with no members is read as Null rather than copied as an empty document. Any
// other value, including a non-empty document, is assigned as it is.
void CopyFound(const TVariant& found, TVariant& value)
{
    const TDocVariantData* doc = found.DocPtr();
    if (doc && doc->Count() == 0)
        value = TVariant::Null();
    else
        value = found;
}

} // namespace

// Returns false when no member has that name, otherwise whatever the conversion answers. The other
// typed getters below follow the same pattern with their own conversion.
bool TDocVariantData::GetAsBoolean(std::string_view name, bool& value, TDocNameCompare sortedCompare) const
{
    const TVariant* v = GetVarData(name, sortedCompare);
    return v && VariantToBoolean(*v, value);
}

bool TDocVariantData::GetAsInteger(std::string_view name, int32_t& value, TDocNameCompare sortedCompare) const
{
    const TVariant* v = GetVarData(name, sortedCompare);
    return v && VariantToInteger(*v, value);
}

bool TDocVariantData::GetAsInt64(std::string_view name, int64_t& value, TDocNameCompare sortedCompare) const
{
    const TVariant* v = GetVarData(name, sortedCompare);
    return v && VariantToInt64(*v, value);
}

bool TDocVariantData::GetAsDouble(std::string_view name, double& value, TDocNameCompare sortedCompare) const
{
    const TVariant* v = GetVarData(name, sortedCompare);
    return v && VariantToDouble(*v, value);
}

// value is cleared first, so a missing member and a null or empty one both leave empty text. Only
// the missing member returns false, which lets a caller tell a present null from an absent name.
bool TDocVariantData::GetAsRawUTF8(std::string_view name, std::string& value, TDocNameCompare sortedCompare) const
{
    value.clear();
    const TVariant* v = GetVarData(name, sortedCompare);
    if (!v)
        return false;
    if (!v->IsEmptyOrNull())
        value = VariantToUTF8(*v);
    return true;
}

// The member is read as text and matched against the enumeration's names. A negative answer means
// no match, and then ordinal is left untouched. The entry is deleted only after a successful
// match, and the lookup always uses the default name comparison.
bool TDocVariantData::GetValueEnumerate(std::string_view name, const TEnumTypeInfo& type, int& ordinal,
                                        bool deleteFoundEntry)
{
    std::string text;
    if (!GetAsRawUTF8(name, text))
        return false;
    const int found = GetEnumNameValue(&type, text, true);
    if (found < 0)
        return false;
    ordinal = found;
    if (deleteFoundEntry)
        Delete(name);
    return true;
}

// doc is null both when the name is missing and when the member holds something other than a
// document.
bool TDocVariantData::GetAsDocVariant(std::string_view name, const TDocVariantData*& doc,
                                      TDocNameCompare sortedCompare) const
{
    const TVariant* v = GetVarData(name, sortedCompare);
    doc = v ? v->DocPtr() : nullptr;
    return doc != nullptr;
}

// Never returns a dangling reference: a missing or non-document member yields the shared read-only
// DocVariantDataFake, which has no members.
const TDocVariantData& TDocVariantData::GetAsDocVariantSafe(std::string_view name,
                                                            TDocNameCompare sortedCompare) const
{
    const TDocVariantData* doc;
    return GetAsDocVariant(name, doc, sortedCompare) ? *doc : DocVariantDataFake;
}

bool TDocVariantData::GetAsPVariant(std::string_view name, const TVariant*& value,
                                    TDocNameCompare sortedCompare) const
{
    value = GetVarData(name, sortedCompare);
    return value != nullptr;
}

// ---- paths

namespace {

// Each name but the last must lead to a nested document, otherwise nothing is found. For example,
// {"a","b"} looks up a in top, descends into a's document and returns its member b. An empty names
// vector finds nothing.
const TVariant* FindByPath(const TDocVariantData& top, const std::vector<std::string>& names)
{
    const TDocVariantData* doc = &top;
    for (size_t i = 0; i < names.size(); ++i) {
        const TVariant* found = doc->GetVarData(names[i]);
        if (!found || i + 1 == names.size())
            return found;
        doc = found->DocPtr();
        if (!doc)
            return nullptr;
    }
    return nullptr;
}

// value := the found one (or empty); value may be the variant holding the document.
bool TakeFound(const TVariant* found, TVariant& value)
{
    // found may point inside the document held by value, so the copy is made before value is
    // overwritten. Assigning first could free the data being read.
    TVariant result;
    if (found)
        CopyFound(*found, result);
    value = std::move(result);
    return found != nullptr;
}

// Whether each document met along the dotted path has the member named (or a
// pseudo-member ends the path): only then may a strict document be read along
// it, which raises for a missing member.
bool PathMembersPresent(const TDocVariantData& top, std::string_view path)
{
    // For example, with path "a.b": if a is missing the answer is false. If a is not a document
    // the walk stops with true, leaving the rest to the reader. Otherwise b is checked in a's
    // document and the path ends there.
    const TDocVariantData* doc = &top;
    for (;;) {
        const std::string_view segment = NextSegment(path);
        if (IsDocPseudoMember(segment))
            return true;
        const int i = doc->GetValueIndex(segment);
        if (i < 0)
            return false;
        doc = doc->VValue[size_t(i)].DocPtr();
        if (path.empty() || !doc)
            return true;
    }
}

} // namespace

bool TDocVariantData::GetValueByPath(std::string_view path, TVariant& value) const
{
    // Through the document type's late binding, pseudo-members included; the
    // member found is copied as a variant copy copies it. value is emptied
    // first; what it held (this document, maybe) lives until the read is done.
    const TVariant former = std::exchange(value, TVariant());
    TVariant found;
    // Only an object with a non-empty path is looked up. Any other case leaves found empty, and
    // the method returns false.
    if (Kind() == TDocVariantKind::dvObject && !path.empty())
        DocVariantType().Lookup(found, TVariant::DocView(*this), path);
    TVariant result(found);
    value = std::move(result);
    return value.VType() != varEmpty;
}

// Unlike the dotted overload, this one uses plain member lookup with no pseudo-members. An empty
// nested document comes back as Null, through CopyFound.
bool TDocVariantData::GetValueByPath(const std::vector<std::string>& names, TVariant& value) const
{
    return TakeFound(FindByPath(*this, names), value);
}

// For example, "a.b" finds a, continues in a's document and returns b. A non-document met on the
// way is replaced by DocVariantDataFake, and the walk continues there.
const TVariant* TDocVariantData::GetPVariantByPath(std::string_view path) const
{
    const TDocVariantData* doc = this;
    for (;;) {
        const TVariant* found = doc->GetVarData(NextSegment(path));
        if (!found || path.empty())
            return found;
        doc = &DocVariantSafe(*found);
    }
}

TVariant* TDocVariantData::GetPVariantByPath(std::string_view path)
{
    // The const walk never writes, and this object is non-const here, so casting the result back
    // to mutable is allowed.
    return const_cast<TVariant*>(std::as_const(*this).GetPVariantByPath(path));
}

bool TDocVariantData::GetDocVariantByPath(std::string_view path, const TDocVariantData*& doc) const
{
    const TVariant* found = GetPVariantByPath(path);
    doc = found ? found->DocPtr() : nullptr;
    return doc != nullptr;
}

int TDocVariantData::SearchItemByProp(std::string_view propName, std::string_view propValue,
                                      bool caseSensitive) const
{
    // On an object, only its own member is tested, and that member's index is returned. On an
    // array, each item is viewed as a document, and the first whose member matches is returned.
    // For example, [{id:"x"},{id:"y"}] with ("id","y") gives 1. Any other kind gives -1.
    if (Kind() == TDocVariantKind::dvObject) {
        const int i = GetValueIndex(propName);
        return i >= 0 && VariantEqualsText(VValue[size_t(i)], propValue, caseSensitive) ? i : -1;
    }
    if (Kind() == TDocVariantKind::dvArray)
        for (int i = 0; i < VCount; ++i) {
            const TVariant* member = DocVariantSafe(VValue[size_t(i)]).GetVarData(propName);
            if (member && VariantEqualsText(*member, propValue, caseSensitive))
                return i;
        }
    return -1;
}

int TDocVariantData::SearchItemByProp(std::string_view propNameFormat, TVarRecs propNameArgs,
                                      std::string_view propValue, bool caseSensitive) const
{
    // The property name is first built from the format and its arguments.
    return SearchItemByProp(FormatUTF8(propNameFormat, propNameArgs), propValue, caseSensitive);
}

int TDocVariantData::SearchItemByValue(const TVariant& value, bool caseInsensitive, int startIndex) const
{
    // A negative startIndex starts at 0. The flag here asks for case-insensitive comparison, the
    // opposite sense of SearchItemByProp's flag.
    for (int i = std::max(startIndex, 0); i < VCount; ++i)
        if (VariantCompare(VValue[size_t(i)], value, caseInsensitive) == 0)
            return i;
    return -1;
}

bool TDocVariantData::GetItemByProp(std::string_view propName, std::string_view propValue, bool caseSensitive,
                                    TVariant& dest) const
{
    // dest is emptied even when the method fails. Only arrays are searched, and the matching item
    // is fetched by index.
    dest.Clear();
    if (Kind() != TDocVariantKind::dvArray)
        return false;
    const int i = SearchItemByProp(propName, propValue, caseSensitive);
    if (i < 0)
        return false;
    RetrieveValueOrRaise(i, dest);
    return true;
}

bool TDocVariantData::GetDocVariantByProp(std::string_view propName, std::string_view propValue,
                                          bool caseSensitive, const TDocVariantData*& doc) const
{
    doc = nullptr;
    if (Kind() != TDocVariantKind::dvArray)
        return false;
    const int i = SearchItemByProp(propName, propValue, caseSensitive);
    // Also null when the matching item is not a document.
    doc = i >= 0 ? VValue[size_t(i)].DocPtr() : nullptr;
    return doc != nullptr;
}

// ---- editing

void TDocVariantData::AddOrUpdateObject(const TVariant& newValues, bool onlyAddMissing, bool recursive)
{
    // A newValues that is not a document is viewed as an empty one. If either side is an array,
    // nothing changes.
    const TDocVariantData& source = DocVariantSafe(newValues);
    if (Kind() == TDocVariantKind::dvArray || source.Kind() == TDocVariantKind::dvArray)
        return;
    const json_detail::TJSONNesting level; // documents built by code may nest deeper than the stack allows
    if (!level.Ok())
        throw EQulException(FormatUTF8("JSON nesting deeper than % levels", {JSON_MAX_DEPTH}));
    // Iterating over copied members keeps the merge valid when newValues is this document or lies
    // inside it.
    for (const auto& [name, value] : MembersAside(source)) {
        const int existing = GetValueIndex(name);
        // Only when both the existing and the incoming members are objects are they merged member
        // by member. For example, {a:{x:1}} merged recursively with {a:{y:2}} yields
        // {a:{x:1,y:2}}. Otherwise the whole value goes to AddOrUpdateValue.
        if (recursive && existing >= 0) {
            TDocVariantData* mine = VValue[size_t(existing)].DocPtr();
            const TDocVariantData* theirs = value.DocPtr();
            if (mine && theirs && mine->Kind() == TDocVariantKind::dvObject &&
                theirs->Kind() == TDocVariantKind::dvObject) {
                mine->AddOrUpdateObject(value, onlyAddMissing, true);
                continue;
            }
        }
        AddOrUpdateValue(name, value, nullptr, onlyAddMissing);
    }
}

void TDocVariantData::AddFrom(const TVariant& document)
{
    if (document.DocPtr() == this) { // adding to what is read
        // Adding grows VValue, which would move the values still being read. The loop therefore
        // reads from a separate copy of this document.
        const TVariant copy = TVariant::Doc(*this);
        AddFrom(copy);
        return;
    }
    const TDocVariantData& source = DocVariantSafe(document);
    // Array items are appended to anything but an object, and named members to anything but an
    // array. A mismatched pair of kinds leaves this document unchanged.
    if (source.Kind() == TDocVariantKind::dvArray && Kind() != TDocVariantKind::dvObject) {
        for (int i = 0; i < source.VCount; ++i)
            AddItem(source.VValue[size_t(i)]);
    } else if (source.Kind() == TDocVariantKind::dvObject && Kind() != TDocVariantKind::dvArray) {
        for (int i = 0; i < source.VCount; ++i)
            AddValue(source.VName[size_t(i)].Str(), source.VValue[size_t(i)]);
    }
}

void TDocVariantData::AddOrUpdateFrom(const TVariant& document, bool onlyAddMissing)
{
    // Throws when document is not an object. The members are set aside first, so updating from
    // this document or one it holds still works.
    for (const auto& [name, value] : MembersAside(DocVariantSafe(document, TDocVariantKind::dvObject)))
        AddOrUpdateValue(name, value, nullptr, onlyAddMissing);
}

void TDocVariantData::AddByPath(const TDocVariantData& source, const std::vector<std::string>& paths)
{
    // Nothing happens when the source is not a non-empty object or when this document is an array.
    if (source.Kind() != TDocVariantKind::dvObject || source.VCount == 0 || Kind() == TDocVariantKind::dvArray)
        return;
    for (const std::string& path : paths) {
        TVariant value;
        // The presence check runs first, so a strict source never raises on a missing member. The
        // value is stored under the whole dotted path as one flat name: "a.b" becomes a member
        // literally named "a.b".
        if (PathMembersPresent(source, path) && source.GetValueByPath(path, value))
            AddValue(path, value);
    }
}

int TDocVariantData::Rename(const std::vector<std::string>& fromNames, const std::vector<std::string>& toNames)
{
    // Names are paired by position. Lists of different lengths, or a document that is not an
    // object, rename nothing and return 0. Names that are not found are skipped, so the result
    // counts only actual renames.
    if (fromNames.size() != toNames.size() || Kind() != TDocVariantKind::dvObject)
        return 0;
    int renamed = 0;
    for (size_t i = 0; i < fromNames.size(); ++i) {
        const int index = GetValueIndex(fromNames[i]);
        if (index >= 0) {
            VName[size_t(index)] = MakeDocName(VOptions, toNames[i]);
            ++renamed;
        }
    }
    return renamed;
}

bool TDocVariantData::FlattenAsNestedObject(std::string_view name)
{
    // For example, {"user.id":1,"user.name":"x"} flattened with "user" becomes
    // {"user":{"id":1,"name":"x"}}.
    if (Kind() != TDocVariantKind::dvObject || VCount == 0 || name.empty())
        return false;
    const std::string own(name); // name may be part of a member name renamed below
    const std::string prefix = own + ".";
    // Every member must carry the prefix. A single exception, including a member named exactly
    // "user", returns false before anything changes.
    for (int i = 0; i < VCount; ++i) {
        const std::string& n = VName[size_t(i)];
        if (n.size() < prefix.size() || !SameIdentifier(std::string_view(n).substr(0, prefix.size()), prefix))
            return false;
    }
    // The members move out whole, lose their prefix, and this document is reset to an object
    // holding the result as its only member.
    TDocVariantData nested = std::move(*this);
    for (int i = 0; i < nested.VCount; ++i)
        nested.VName[size_t(i)] = MakeDocName(nested.VOptions, nested.VName[size_t(i)].Str().substr(prefix.size()));
    Init(0, TDocVariantKind::dvObject);
    AddValue(own, TVariant::Doc(std::move(nested)));
    return true;
}

} // namespace qul
