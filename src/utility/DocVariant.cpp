#include "utility/DocVariant.h"

#include "utility/ArrayRoutines.h"
#include "utility/FormatUTF8.h"
#include "utility/InvokeableVariant.h"
#include "utility/Json.h"
#include "utility/JsonInternal.h"
#include "utility/TextCompare.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace qul {

namespace {

char EmptyText[1] = {0};

char* SkipBlanks(char* p)
{
    while (*p && uint8_t(*p) <= 32)
        ++p;
    return p;
}

void JSONValueToVariant(const char* value, bool wasString, TVariant& v, bool allowDouble)
{
    if (!wasString && UnquotedJSONToVariant(value ? value : "", v, allowDouble))
        return;
    v = TVariant::UTF8(value ? value : "");
}

bool IsNullWord(const char* p)
{
    return ((p[0] | 0x20) == 'n') && (p[1] | 0x20) == 'u' && (p[2] | 0x20) == 'l' && (p[3] | 0x20) == 'l';
}

} // namespace

TDocName MakeDocName(uint16_t options, std::string_view name)
{
    if ((options & dvoInternNames) && !name.empty())
        return TDocName(DocVariantType().InternNames().Unique(name));
    return TDocName(name);
}

void InternDocValue(uint16_t options, TVariant& value)
{
    if ((options & dvoInternValues) && value.VType() == varString)
        DocVariantType().InternValues().UniqueVariant(value);
}

char* JSONToAnyVariant(TVariant& v, char* json, char* endOfObject, uint16_t options, bool allowDouble)
{
    v.Clear();
    if (!json)
        return nullptr;
    if (options & dvoAllowDoubleValue)
        allowDouble = true;
    if (endOfObject)
        *endOfObject = ' ';
    char* p = SkipBlanks(json);
    if (options && (*p == '[' || *p == '{')) {
        TDocVariantData doc;
        char* next = doc.InitJSONInPlace(p, options & ~(dvoIsArray | dvoIsObject), endOfObject);
        if (!next)
            return nullptr;
        v = TVariant::Doc(std::move(doc));
        return next;
    }
    const bool isNull = std::strncmp(p, "null", 4) == 0;
    char* next;
    bool wasString = false;
    char* value = ParseJSONValueInPlace(p, next, &wasString, endOfObject, nullptr);
    if (!value && !isNull)
        return nullptr;
    if (isNull)
        v = TVariant::Null();
    else
        JSONValueToVariant(value, wasString, v, allowDouble);
    return next ? next : EmptyText;
}

bool ParseJSONToVariant(std::string_view json, TVariant& v, uint16_t options)
{
    v.Clear();
    std::string copy(json);
    TDocVariantData doc;
    if (!doc.InitJSONInPlace(copy.data(), options))
        return false;
    v = TVariant::Doc(std::move(doc));
    return true;
}

// ---- construction

void TDocVariantData::Init(uint16_t options, TDocVariantKind kind)
{
    VOptions = options & ~(dvoIsArray | dvoIsObject);
    if (kind == TDocVariantKind::dvArray)
        VOptions |= dvoIsArray;
    else if (kind == TDocVariantKind::dvObject)
        VOptions |= dvoIsObject;
    VName.clear();
    VValue.clear();
    VCount = 0;
}

TDocVariantKind TDocVariantData::Kind() const
{
    return (VOptions & dvoIsArray) ? TDocVariantKind::dvArray
           : (VOptions & dvoIsObject) ? TDocVariantKind::dvObject
                                      : TDocVariantKind::dvUndefined;
}

bool TDocVariantData::InitJSON(std::string_view json, uint16_t options)
{
    std::string copy(json);
    return InitJSONInPlace(copy.data(), options) != nullptr;
}

char* TDocVariantData::InitJSONInPlace(char* json, uint16_t options, char* endOfObject)
{
    Init(options);
    if (!json)
        return nullptr;
    char* p = SkipBlanks(json);
    if (IsNullWord(p)) {
        VOptions |= dvoIsObject;
        return SkipBlanks(p + 4);
    }
    const bool isArray = *p == '[';
    if (!isArray && *p != '{')
        return nullptr;
    const json_detail::TJSONNesting level;
    if (!level.Ok())
        return nullptr;
    const char closing = isArray ? ']' : '}';
    p = SkipBlanks(p + 1);
    if (!*p)
        return nullptr;
    const int n = isArray ? JSONArrayItemCount(p) : JSONObjectMemberCount(p);
    if (n < 0)
        return nullptr;
    VOptions |= isArray ? dvoIsArray : dvoIsObject;
    if (n == 0) {
        if (*p != closing)
            return nullptr;
        p = SkipBlanks(p + 1);
    } else {
        VValue.resize(size_t(n));
        if (!isArray)
            VName.resize(size_t(n));
        for (;;) {
            if (VCount >= n)
                return nullptr;
            if (!isArray) {
                int len = 0;
                char* name = ParseJSONPropNameInPlace(p, &len);
                if (!name || !p)
                    return nullptr;
                VName[size_t(VCount)] = MakeDocName(VOptions, std::string_view(name, size_t(len)));
            }
            char ec = 0;
            p = JSONToAnyVariant(VValue[size_t(VCount)], p, &ec, VOptions, false);
            if (!p)
                return nullptr;
            InternDocValue(VOptions, VValue[size_t(VCount)]);
            ++VCount;
            if (ec == closing)
                break;
            if (ec != ',')
                return nullptr;
        }
    }
    p = SkipBlanks(p);
    if (endOfObject)
        *endOfObject = *p;
    if (*p)
        p = SkipBlanks(p + 1);
    return p;
}

void TDocVariantData::InitCSV(std::string_view text, uint16_t options, char nameValueSep, char itemSep,
                              bool trimValues)
{
    Init(options, TDocVariantKind::dvObject);
    size_t i = 0;
    while (i < text.size()) {
        const size_t sep = text.find(nameValueSep, i);
        const std::string_view name = text.substr(i, sep == std::string_view::npos ? text.size() - i : sep - i);
        if (name.empty() || sep == std::string_view::npos)
            break;
        i = sep + 1;
        size_t end = text.find(itemSep, i);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view value = text.substr(i, end - i);
        if (itemSep == '\n' && !value.empty() && value.back() == '\r')
            value.remove_suffix(1);
        std::string v(value);
        if (trimValues)
            v = TrimUTF8(v);
        AddValue(name, TVariant::UTF8(v));
        i = end + 1;
    }
}

void TDocVariantData::InitObjectFromPath(std::string_view path, const TVariant& value, uint16_t options)
{
    Init(options, TDocVariantKind::dvObject);
    const size_t dot = path.find('.');
    if (dot == std::string_view::npos) {
        AddValue(path, value);
        return;
    }
    TDocVariantData inner;
    inner.InitObjectFromPath(path.substr(dot + 1), value, options);
    AddValue(path.substr(0, dot), TVariant::Doc(std::move(inner)));
}

// ---- access

bool TDocVariantData::SameName(std::string_view a, std::string_view b) const
{
    if (VOptions & dvoNameCaseSensitive)
        return a == b;
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if ((a[i] & ~0x20) != (b[i] & ~0x20))
            return false;
    return true;
}

int TDocVariantData::GetValueIndex(std::string_view name) const
{
    if (VCount == 0 || name.empty())
        return -1;
    if (Kind() == TDocVariantKind::dvArray) {
        uint64_t index = 0;
        for (char c : name) {
            if (c < '0' || c > '9' || index > uint64_t(INT32_MAX))
                return -1;
            index = index * 10 + uint64_t(c - '0');
        }
        return index < uint64_t(VCount) ? int(index) : -1;
    }
    for (int i = 0; i < VCount; ++i)
        if (SameName(VName[size_t(i)].Str(), name))
            return i;
    return -1;
}

const std::string& TDocVariantData::Names(int index) const
{
    static const std::string empty;
    if (unsigned(index) < unsigned(VCount) && !VName.empty())
        return VName[size_t(index)];
    if (VOptions & dvoReturnNullForUnknownProperty)
        return empty;
    throw EDocVariant(FormatUTF8("Out of range Names[%] (count=%)", {index, VCount}));
}

TVariant TDocVariantData::Values(int index) const
{
    if (unsigned(index) < unsigned(VCount))
        return VValue[size_t(index)];
    if (VOptions & dvoReturnNullForUnknownProperty)
        return TVariant::Null();
    throw EDocVariant(FormatUTF8("Out of range Values[%] (count=%)", {index, VCount}));
}

void TDocVariantData::SetValues(int index, const TVariant& value)
{
    if (unsigned(index) >= unsigned(VCount))
        throw EDocVariant(FormatUTF8("Out of range Values[%] (count=%)", {index, VCount}));
    VValue[size_t(index)] = value;
}

TVariant TDocVariantData::Value(std::string_view name) const
{
    const int i = GetValueIndex(name);
    if (i >= 0)
        return VValue[size_t(i)];
    if (VOptions & dvoReturnNullForUnknownProperty)
        return TVariant::Null();
    throw EDocVariant(FormatUTF8("[%] property not found", {name}));
}

TVariant TDocVariantData::Get(std::string_view name) const
{
    if (name.size() > 4 && name[0] == '_') {
        const std::string rest = UpperCaseCopy(name.substr(1));
        if (rest.starts_with("COUNT"))
            return TVariant::Integer(VCount);
        if (rest.starts_with("KIND"))
            return TVariant::Ordinal(varShortInt, int(Kind()));
        if (rest.starts_with("JSON"))
            return TVariant::UTF8(ToJSON());
    }
    return Value(name);
}

void TDocVariantData::Set(std::string_view name, const TVariant& value)
{
    if (Kind() == TDocVariantKind::dvArray && !name.empty() && name[0] == '_') {
        AddItem(value);
        return;
    }
    int i = GetValueIndex(name);
    if (i < 0)
        i = InternalAdd(name, true);
    VValue[size_t(i)] = value;
    InternDocValue(VOptions, VValue[size_t(i)]);
}

// ---- editing

int TDocVariantData::InternalAdd(std::string_view name, bool named)
{
    if (named) {
        if (Kind() == TDocVariantKind::dvArray)
            throw EDocVariant(FormatUTF8("Add: Unexpected [%] object property in an array", {name}));
        VOptions |= dvoIsObject;
    } else {
        if (Kind() == TDocVariantKind::dvObject)
            throw EDocVariant("Add: Unexpected array item in an object");
        VOptions |= dvoIsArray;
    }
    if (size_t(VCount) == VValue.size())
        VValue.resize(size_t(NextGrow(VCount)));
    if (named) {
        if (VName.size() != VValue.size())
            VName.resize(VValue.size());
        VName[size_t(VCount)] = MakeDocName(VOptions, name);
    }
    return VCount++;
}

int TDocVariantData::AddValue(std::string_view name, const TVariant& value)
{
    if ((VOptions & dvoCheckForDuplicatedNames) && GetValueIndex(name) >= 0)
        throw EDocVariant(FormatUTF8("AddValue: Duplicated [%] name", {name}));
    const int i = InternalAdd(name, true);
    VValue[size_t(i)] = value;
    InternDocValue(VOptions, VValue[size_t(i)]);
    return i;
}

int TDocVariantData::AddItem(const TVariant& value)
{
    const int i = InternalAdd({}, false);
    VValue[size_t(i)] = value;
    InternDocValue(VOptions, VValue[size_t(i)]);
    return i;
}

int TDocVariantData::AddOrUpdateValue(std::string_view name, const TVariant& value, bool onlyAddMissing)
{
    if (Kind() == TDocVariantKind::dvArray)
        throw EDocVariant(FormatUTF8("AddOrUpdateValue(\"%\") on an array", {name}));
    int i = GetValueIndex(name);
    if (i < 0)
        return AddValue(name, value);
    if (!onlyAddMissing) {
        VValue[size_t(i)] = value;
        InternDocValue(VOptions, VValue[size_t(i)]);
    }
    return i;
}

bool TDocVariantData::Delete(int index)
{
    if (unsigned(index) >= unsigned(VCount))
        return false;
    VValue.erase(VValue.begin() + index);
    VValue.emplace_back();
    if (!VName.empty()) {
        VName.erase(VName.begin() + index);
        VName.emplace_back();
    }
    --VCount;
    return true;
}

int TDocVariantData::DeleteByValue(const TVariant& value, bool caseInsensitive)
{
    int n = 0;
    for (int i = VCount - 1; i >= 0; --i) {
        const TVariant& v = VValue[size_t(i)];
        const bool match = value.IsEmptyOrNull() ? v.IsEmptyOrNull() : VariantCompare(v, value, caseInsensitive) == 0;
        if (match && Delete(i))
            ++n;
    }
    return n;
}

namespace {

// Reorders the first count names (when present) and values by `order`.
void Permute(TDocVariantData& d, const std::vector<int>& order)
{
    std::vector<TVariant> values;
    std::vector<TDocName> names;
    for (int i : order) {
        values.push_back(std::move(d.VValue[size_t(i)]));
        if (!d.VName.empty())
            names.push_back(std::move(d.VName[size_t(i)]));
    }
    std::move(values.begin(), values.end(), d.VValue.begin());
    std::move(names.begin(), names.end(), d.VName.begin());
}

std::vector<int> Indexes(int count)
{
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    return order;
}

} // namespace

void TDocVariantData::SortByName()
{
    if (Kind() != TDocVariantKind::dvObject || VCount == 0)
        return;
    auto order = Indexes(VCount);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return StrICompA(VName[size_t(a)].c_str(), VName[size_t(b)].c_str()) < 0;
    });
    Permute(*this, order);
}

void TDocVariantData::SortByValue(bool caseInsensitive)
{
    auto order = Indexes(VCount);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return VariantCompare(VValue[size_t(a)], VValue[size_t(b)], caseInsensitive) < 0;
    });
    Permute(*this, order);
}

void TDocVariantData::SortArrayByField(std::string_view propName, bool ascending)
{
    if (Kind() != TDocVariantKind::dvArray || VCount == 0)
        return;
    std::vector<TVariant> keys;
    for (int i = 0; i < VCount; ++i) {
        const TDocVariantData* item = VValue[size_t(i)].DocPtr();
        const int j = item && item->Kind() == TDocVariantKind::dvObject ? item->GetValueIndex(propName) : -1;
        keys.push_back(j >= 0 ? item->VValue[size_t(j)] : TVariant::Null());
    }
    auto order = Indexes(VCount);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = VariantCompare(keys[size_t(a)], keys[size_t(b)], false);
        return ascending ? c < 0 : c > 0;
    });
    Permute(*this, order);
}

void TDocVariantData::Reverse()
{
    VValue.resize(size_t(VCount));
    std::reverse(VValue.begin(), VValue.end());
    if (!VName.empty()) {
        VName.resize(size_t(VCount));
        std::reverse(VName.begin(), VName.end());
    }
}

void TDocVariantData::Reduce(const std::vector<std::string>& names, bool caseSensitive, TDocVariantData& result,
                             bool skipVoid) const
{
    result.Init(JSON_OPTIONS_FAST);
    if (Kind() == TDocVariantKind::dvObject) {
        for (const std::string& name : names)
            for (int i = 0; i < VCount; ++i) {
                const std::string& n = VName[size_t(i)];
                if (caseSensitive ? n == name : SameIdentifier(n, name)) {
                    if (!(skipVoid && IsVoidVariant(VValue[size_t(i)])))
                        result.AddValue(n, VValue[size_t(i)]);
                    break;
                }
            }
    } else if (Kind() == TDocVariantKind::dvArray) {
        for (int i = 0; i < VCount; ++i) {
            const TDocVariantData* item = VValue[size_t(i)].DocPtr();
            if (!item)
                continue;
            TDocVariantData reduced;
            item->Reduce(names, caseSensitive, reduced, skipVoid);
            if (reduced.Kind() == TDocVariantKind::dvObject)
                result.AddItem(TVariant::Doc(std::move(reduced)));
        }
    }
}

// ---- output

void TDocVariantData::WriteJSON(TTextWriter& w) const
{
    const TDocVariantKind kind = Kind();
    if (kind == TDocVariantKind::dvUndefined) {
        w.AddNoJSONEscape("null");
        return;
    }
    const uint32_t saved = w.CustomOptions();
    if (!(saved & (twoForceJSONExtended | twoForceJSONStandard))) {
        if (VOptions & dvoSerializeAsExtendedJson)
            w.CustomOptions() |= twoForceJSONExtended;
        else
            w.CustomOptions() |= twoForceJSONStandard;
    }
    const bool extended = w.CustomOptions() & twoForceJSONExtended;
    w.Add(kind == TDocVariantKind::dvObject ? '{' : '[');
    for (int i = 0; i < VCount; ++i) {
        if (i)
            w.Add(',');
        if (kind == TDocVariantKind::dvObject) {
            const std::string& name = VName[size_t(i)];
            if (extended && IsValidPropName(name.c_str()))
                w.AddNoJSONEscape(name);
            else
                w.AddJSONString(name);
            w.Add(':');
        }
        AddVariant(w, VValue[size_t(i)], TTextWriterKind::twJSONEscape);
    }
    w.Add(kind == TDocVariantKind::dvObject ? '}' : ']');
    w.CustomOptions() = saved;
}

std::string TDocVariantData::ToJSON(TTextWriterJSONFormat format) const
{
    TRawByteStringStream stream;
    TTextWriterWithEcho w(&stream, TTextWriter::StackBufferSize);
    WriteJSON(w);
    std::string text;
    w.SetText(text, format);
    return text;
}

std::vector<std::string> TDocVariantData::ToRawUTF8DynArray() const
{
    if (Kind() == TDocVariantKind::dvObject)
        throw EDocVariant("ToRawUTF8DynArray expects a dvArray");
    std::vector<std::string> texts;
    if (Kind() == TDocVariantKind::dvArray)
        for (int i = 0; i < VCount; ++i)
            texts.push_back(VariantToUTF8(VValue[size_t(i)]));
    return texts;
}

std::string TDocVariantData::ToCSV(std::string_view separator) const
{
    const auto texts = ToRawUTF8DynArray();
    return JoinTexts(texts, separator);
}

std::string TDocVariantData::ToNonExpandedJSON() const
{
    if (Kind() != TDocVariantKind::dvArray)
        return {};
    if (VCount == 0)
        return "[]";
    const TDocVariantData* first = VValue[0].DocPtr();
    if (!first || first->Kind() != TDocVariantKind::dvObject || first->VCount == 0)
        throw EDocVariant("ToNonExpandedJSON: Value[0] is not an object");
    const int fields = first->VCount;
    TRawByteStringStream stream;
    TTextWriterWithEcho w(&stream);
    w.AddNoJSONEscape("{\"fieldCount\":");
    w.Add(int64_t(fields));
    w.AddNoJSONEscape(",\"rowCount\":");
    w.Add(int64_t(VCount));
    w.AddNoJSONEscape(",\"values\":[");
    for (int f = 0; f < fields; ++f) {
        w.AddJSONString(first->VName[size_t(f)].Str());
        w.Add(',');
    }
    for (int r = 0; r < VCount; ++r) {
        const TDocVariantData* row = VValue[size_t(r)].DocPtr();
        if (!row || row->Kind() != TDocVariantKind::dvObject || row->VCount != fields)
            throw EDocVariant(FormatUTF8("ToNonExpandedJSON: Value[%] not expected object", {r}));
        for (int f = 0; f < fields; ++f) {
            const std::string &field = row->VName[size_t(f)], &expected = first->VName[size_t(f)];
            if (!SameIdentifier(field, expected))
                throw EDocVariant(
                    FormatUTF8("ToNonExpandedJSON: Value[%] field=% expected=%", {r, field, expected}));
            AddVariant(w, row->VValue[size_t(f)]);
            w.Add(',');
        }
    }
    w.CancelLastComma();
    w.AddNoJSONEscape("]}");
    return w.Text();
}

} // namespace qul
