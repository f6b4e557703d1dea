// Document members by type, by dotted path and by property value; merging,
// renaming, nesting; name/value text and URL query output.
#include "utility/DocVariant.h"

#include "utility/Json.h"
#include "utility/TextCompare.h"
#include "utility/TypeInfo.h"

#include <utility>

namespace qul {

namespace {

// The next segment of a dotted path; path keeps the rest.
std::string_view NextSegment(std::string_view& path)
{
    const size_t dot = path.find('.');
    const std::string_view segment = path.substr(0, dot);
    path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
    return segment;
}

// The member of a document (an index text for arrays), or nullptr.
const TVariant* Member(const TDocVariantData& doc, std::string_view name)
{
    const int i = doc.GetValueIndex(name);
    return i >= 0 ? &doc.VValue[size_t(i)] : nullptr;
}

void CopyFound(const TVariant& found, TVariant& value)
{
    const TDocVariantData* doc = found.DocPtr();
    if (doc && doc->Count() == 0)
        value = TVariant::Null();
    else
        value = found;
}

} // namespace

const TVariant* TDocVariantData::GetVarData(std::string_view name) const
{
    if (Kind() != TDocVariantKind::dvObject)
        return nullptr;
    return Member(*this, name);
}

bool TDocVariantData::GetAsBoolean(std::string_view name, bool& value) const
{
    const TVariant* v = GetVarData(name);
    return v && VariantToBoolean(*v, value);
}

bool TDocVariantData::GetAsInteger(std::string_view name, int32_t& value) const
{
    const TVariant* v = GetVarData(name);
    return v && VariantToInteger(*v, value);
}

bool TDocVariantData::GetAsInt64(std::string_view name, int64_t& value) const
{
    const TVariant* v = GetVarData(name);
    return v && VariantToInt64(*v, value);
}

bool TDocVariantData::GetAsDouble(std::string_view name, double& value) const
{
    const TVariant* v = GetVarData(name);
    return v && VariantToDouble(*v, value);
}

bool TDocVariantData::GetAsRawUTF8(std::string_view name, std::string& value) const
{
    value.clear();
    const TVariant* v = GetVarData(name);
    if (!v)
        return false;
    if (!v->IsEmptyOrNull())
        value = VariantToUTF8(*v);
    return true;
}

bool TDocVariantData::GetAsDocVariant(std::string_view name, const TDocVariantData*& doc) const
{
    const TVariant* v = GetVarData(name);
    doc = v ? v->DocPtr() : nullptr;
    return doc != nullptr;
}

const TDocVariantData& TDocVariantData::GetAsDocVariantSafe(std::string_view name) const
{
    const TDocVariantData* doc;
    return GetAsDocVariant(name, doc) ? *doc : DocVariantDataFake;
}

bool TDocVariantData::GetAsPVariant(std::string_view name, const TVariant*& value) const
{
    value = GetVarData(name);
    return value != nullptr;
}

// ---- paths

bool TDocVariantData::GetValueByPath(std::string_view path, TVariant& value) const
{
    value.Clear();
    if (Kind() != TDocVariantKind::dvObject || path.empty())
        return false;
    const TDocVariantData* doc = this;
    for (;;) {
        const std::string_view segment = NextSegment(path);
        if (segment.empty() || segment.size() >= 255)
            return false;
        const TVariant* found = Member(*doc, segment);
        if (!found)
            return false;
        if (path.empty()) {
            CopyFound(*found, value);
            return true;
        }
        doc = found->DocPtr();
        if (!doc)
            return false;
    }
}

bool TDocVariantData::GetValueByPath(const std::vector<std::string>& names, TVariant& value) const
{
    value.Clear();
    const TDocVariantData* doc = this;
    for (size_t i = 0; i < names.size(); ++i) {
        const TVariant* found = doc->GetVarData(names[i]);
        if (!found)
            return false;
        if (i + 1 == names.size()) {
            CopyFound(*found, value);
            return true;
        }
        doc = found->DocPtr();
        if (!doc)
            return false;
    }
    return false;
}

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

// ---- editing

void TDocVariantData::AddOrUpdateObject(const TVariant& newValues, bool onlyAddMissing, bool recursive)
{
    const TDocVariantData& source = DocVariantSafe(newValues);
    if (Kind() == TDocVariantKind::dvArray || source.Kind() == TDocVariantKind::dvArray)
        return;
    for (int i = 0; i < source.VCount; ++i) {
        const std::string& name = source.VName[size_t(i)];
        const TVariant& value = source.VValue[size_t(i)];
        const int existing = GetValueIndex(name);
        if (recursive && existing >= 0) {
            TDocVariantData* mine = VValue[size_t(existing)].DocPtr();
            const TDocVariantData* theirs = value.DocPtr();
            if (mine && theirs && mine->Kind() == TDocVariantKind::dvObject &&
                theirs->Kind() == TDocVariantKind::dvObject) {
                mine->AddOrUpdateObject(value, onlyAddMissing, true);
                continue;
            }
        }
        AddOrUpdateValue(name, value, onlyAddMissing);
    }
}

int TDocVariantData::Rename(const std::vector<std::string>& fromNames, const std::vector<std::string>& toNames)
{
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
    if (Kind() != TDocVariantKind::dvObject || VCount == 0 || name.empty())
        return false;
    const std::string prefix = std::string(name) + ".";
    for (int i = 0; i < VCount; ++i) {
        const std::string& n = VName[size_t(i)];
        if (n.size() < prefix.size() || !SameIdentifier(std::string_view(n).substr(0, prefix.size()), prefix))
            return false;
    }
    TDocVariantData nested = std::move(*this);
    for (int i = 0; i < nested.VCount; ++i)
        nested.VName[size_t(i)] = MakeDocName(nested.VOptions, nested.VName[size_t(i)].Str().substr(prefix.size()));
    Init(0, TDocVariantKind::dvObject);
    AddValue(name, TVariant::Doc(std::move(nested)));
    return true;
}

// ---- output

std::string TDocVariantData::ToTextPairs(std::string_view nameValueSep, std::string_view itemSep,
                                         TTextWriterKind escape) const
{
    if (Kind() == TDocVariantKind::dvArray)
        throw EDocVariant("ToTextPairs expects a dvObject");
    if (Kind() != TDocVariantKind::dvObject || VCount == 0)
        return {};
    TRawByteStringStream stream;
    TTextWriterWithEcho w(&stream, TTextWriter::StackBufferSize);
    for (int i = 0; i < VCount; ++i) {
        if (i)
            w.AddNoJSONEscape(itemSep);
        w.AddNoJSONEscape(VName[size_t(i)].Str());
        w.AddNoJSONEscape(nameValueSep);
        AddVariant(w, VValue[size_t(i)], escape);
    }
    return w.Text();
}

std::string TDocVariantData::ToUrlEncode(std::string_view uriRoot) const
{
    return UrlEncodeJSONObject(uriRoot, ToJSON());
}

} // namespace qul
