// Documents read from JSON text, their storage and the reading of members by
// index and by name.
#include "utility/DocVariant.h"

#include "utility/ArrayRoutines.h"
#include "utility/FormatUTF8.h"
#include "utility/InvokeableVariant.h"
#include "utility/Json.h"
#include "utility/JsonInternal.h"
#include "utility/TextCompare.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <unordered_set>

namespace qul {

namespace {

// The two option bits that record whether a document is an array or an object; they are masked off
// wherever options pass to a document that must take its kind from its own text.
constexpr uint16_t DocKindBits = dvoIsArray | dvoIsObject;

// A writable empty text, returned as the next position when the parser reports none, so callers
// still see success at the end of the input.
char EmptyText[1] = {0};

char* SkipDocBlanks(char* p)
{
    // Any byte from 1 to 32 counts as a blank; the loop stops at the terminating zero.
    while (*p && uint8_t(*p) <= 32)
        ++p;
    return p;
}

bool IsNullWord(const char* p)
{
    // Matches the four letters "null" in any letter case, e.g. "NULL" or "Null", and looks at
    // nothing after them.
    return ((p[0] | 0x20) == 'n') && (p[1] | 0x20) == 'u' && (p[2] | 0x20) == 'l' && (p[3] | 0x20) == 'l';
}

// null, true, false or a number: read in place even when documents are asked for.
bool StartsPlainValue(const char* p)
{
    // Unlike IsNullWord this is case sensitive, and "fals" stands for false.
    return *p == '-' || (*p >= '0' && *p <= '9') || std::strncmp(p, "null", 4) == 0 ||
           std::strncmp(p, "true", 4) == 0 || std::strncmp(p, "fals", 4) == 0;
}

char* PlainValueInPlace(TVariant& v, char* p, char* endOfObject, bool allowDouble)
{
    // Tells a JSON null apart from a parse failure: null counts only when the character after the
    // word can end a value field.
    const bool isNull = std::strncmp(p, "null", 4) == 0 && (JSONCharClasses[uint8_t(p[4])] & jcEndOfJSONValueField);
    char* next;
    bool wasString = false;
    char* value = ParseJSONValueInPlace(p, next, &wasString, endOfObject, nullptr);
    // A null result from the parser is a failure unless the text was the null word.
    if (!value && !isNull)
        return nullptr;
    if (isNull)
        v = TVariant::Null();
    else
        JSONValueToVariant(value, wasString, v, 0, allowDouble);
    return next ? next : EmptyText;
}

char* DocumentInPlace(TVariant& v, char* p, char* endOfObject, uint16_t options)
{
    TDocVariantData doc;
    // The child gets the parent's options except the kind, which its own opening bracket decides.
    char* next = doc.InitJSONInPlace(p, uint16_t(options & ~DocKindBits), endOfObject);
    if (!next)
        return nullptr;
    v = TVariant::Doc(std::move(doc));
    return next;
}

// A string whose content may be JSON: a document when the content is an object or
// array and nothing more, a registered custom kind when one reads it, else the text.
char* StringWithJSON(TVariant& v, char* p, char* endOfObject, uint16_t options, bool allowDouble)
{
    char* next;
    bool wasString;
    char* content = ParseJSONValueInPlace(p, next, &wasString, endOfObject, nullptr);
    if (!content)
        return nullptr;
    next = next ? next : EmptyText;
    char* inner = SkipDocBlanks(content);
    char ignored;
    // A registered custom kind gets the first chance at the string's content.
    if (!(options & dvoJSONParseDoNotTryCustomVariants) && JSONToCustomVariant(inner, v, &ignored))
        return next;
    if (*inner == '[' || *inner == '{') {
        // Reading in place may change the characters, so the content is copied before the attempt.
        const std::string text(content); // kept when the content is no document
        TDocVariantData doc;
        char end = 0;
        // end must be zero, meaning nothing follows the closing bracket: "[1,2]" becomes a
        // document, while "[1,2] x" stays text.
        if (doc.InitJSONInPlace(inner, uint16_t(options & ~DocKindBits), &end) && end == 0) {
            v = TVariant::Doc(std::move(doc));
            return next;
        }
        v = TVariant::UTF8(text);
        return next;
    }
    // Any other string content: wasString keeps it as text.
    JSONValueToVariant(content, true, v, options, allowDouble);
    return next;
}

} // namespace

TDocName MakeDocName(uint16_t options, std::string_view name)
{
    // With dvoInternNames, equal names share one interned copy; an empty name is never interned.
    if ((options & dvoInternNames) && !name.empty())
        return TDocName(DocVariantType().InternNames().Unique(name));
    return TDocName(name);
}

void InternDocValue(uint16_t options, TVariant& value)
{
    // Only string values are interned; other kinds pass unchanged.
    if ((options & dvoInternValues) && value.VType() == varString)
        DocVariantType().InternValues().UniqueVariant(value);
}

void JSONValueToVariant(char* value, bool wasString, TVariant& v, uint16_t options, bool allowDouble)
{
    if (options) {
        // With options, an unquoted value that opens a bracket is read as a whole document with
        // those options.
        if (!wasString && value) {
            char* p = SkipDocBlanks(value);
            if (*p == '[' || *p == '{') {
                JSONToAnyVariant(v, p, nullptr, options, allowDouble);
                return;
            }
        }
        // With options, allowDouble comes from dvoAllowDoubleValue alone, so a true argument
        // without that option becomes false.
        allowDouble = options & dvoAllowDoubleValue;
    }
    v.Clear();
    // An unquoted value is tried as a number, boolean or null; a quoted one, or one that fails, is
    // kept as UTF-8 text. A null pointer reads as empty text.
    if (!wasString && UnquotedJSONToVariant(value ? value : "", v, allowDouble))
        return;
    v = TVariant::UTF8(value ? value : "");
}

char* JSONToAnyVariant(TVariant& v, char* json, char* endOfObject, uint16_t options, bool allowDouble)
{
    v.Clear();
    if (!json)
        return nullptr;
    // The option can only switch doubles on; a true argument stays true without it, unlike in
    // JSONValueToVariant.
    if (options & dvoAllowDoubleValue)
        allowDouble = true;
    // Starts as a blank, which is neither ',' nor a closing bracket, until a reader stores the
    // character that ended the value.
    if (endOfObject)
        *endOfObject = ' ';
    char* p = SkipDocBlanks(json);
    // Without options everything is read as a plain value, and null, true, false and numbers are
    // read plainly even with options.
    if (!options || StartsPlainValue(p))
        return PlainValueInPlace(v, p, endOfObject, allowDouble);
    // A quoted string is searched for JSON inside it only under dvoJSONObjectParseWithinString.
    if (*p == '"')
        return (options & dvoJSONObjectParseWithinString) ? StringWithJSON(v, p, endOfObject, options, allowDouble)
                                                           : PlainValueInPlace(v, p, endOfObject, allowDouble);
    if (!(options & dvoJSONParseDoNotTryCustomVariants) && JSONToCustomVariant(p, v, endOfObject))
        return p ? p : EmptyText;
    // Reached only when no custom kind took the text.
    if (*p == '[' || *p == '{')
        return DocumentInPlace(v, p, endOfObject, options);
    return PlainValueInPlace(v, p, endOfObject, allowDouble);
}

char* LoadVariantFromJSON(TVariant& v, char* json, char* endOfObject, uint16_t options, bool allowDouble)
{
    return JSONToAnyVariant(v, json, endOfObject, options, allowDouble);
}

bool ParseJSONToVariant(std::string_view json, TVariant& v, uint16_t options)
{
    v.Clear();
    // Reading in place needs a writable buffer; the copy leaves the caller's text untouched. On
    // failure v stays cleared.
    std::string copy(json);
    TDocVariantData doc;
    if (!doc.InitJSONInPlace(copy.data(), options))
        return false;
    v = TVariant::Doc(std::move(doc));
    return true;
}

bool ParseJSONToVariantFast(std::string_view json, TVariant& v)
{
    return ParseJSONToVariant(json, v, JSON_OPTIONS_FAST);
}

// ---- storage

void TDocVariantData::Init(uint16_t options, TDocVariantKind kind)
{
    // The kind bits in options are replaced by those of kind; names, values and count are emptied.
    VOptions = options & ~DocKindBits;
    if (kind == TDocVariantKind::dvArray)
        VOptions |= dvoIsArray;
    else if (kind == TDocVariantKind::dvObject)
        VOptions |= dvoIsObject;
    VName.clear();
    VValue.clear();
    VCount = 0;
}

void TDocVariantData::InitFast()
{
    Init(JSON_OPTIONS_FAST);
}

void TDocVariantData::InitFast(int capacity, TDocVariantKind kind)
{
    Init(JSON_OPTIONS_FAST, kind);
    // Slots are reserved but VCount stays 0: a capacity of 4 for an object gives 4 empty values, 4
    // empty names and no items.
    if (capacity <= 0)
        return;
    VValue.resize(size_t(capacity));
    if (kind == TDocVariantKind::dvObject)
        VName.resize(size_t(capacity));
}

TDocVariantKind TDocVariantData::Kind() const
{
    return (VOptions & dvoIsArray) ? TDocVariantKind::dvArray
           : (VOptions & dvoIsObject) ? TDocVariantKind::dvObject
                                      : TDocVariantKind::dvUndefined;
}

void TDocVariantData::Reset()
{
    // An empty document is left as it is, options included.
    if (VCount == 0)
        return;
    Init(VOptions);
}

void TDocVariantData::FillZero()
{
    // Every slot is wiped and cleared, including those beyond the count, before the names and
    // values are dropped.
    for (TVariant& v : VValue) {
        v.WipeText();
        v.Clear();
    }
    Reset();
}

void TDocVariantData::ClearDocOrVariant()
{
    // Unlike Reset, this drops the options too.
    Init(0);
}

void ClearDocOrVariant(TVariant& v)
{
    v.Clear();
}

void TDocVariantData::SetCount(int count)
{
    // A negative count gives 0. Storage only grows: SetCount(1) on 5 slots keeps all 5, and the
    // slots past the count stay as they are.
    VCount = std::max(count, 0);
    if (VValue.size() < size_t(VCount))
        VValue.resize(size_t(VCount));
    // Names grow with the values only when the document already has names, so arrays stay without
    // them.
    if (!VName.empty() && VName.size() < VValue.size())
        VName.resize(VValue.size());
}

int TDocVariantData::InternalAdd(std::string_view name, bool named)
{
    if (named) {
        // A document of undefined kind takes the kind of its first add; mixing named and unnamed
        // adds throws.
        if (Kind() == TDocVariantKind::dvArray)
            throw EDocVariant(FormatUTF8("Add: Unexpected [%] object property in an array", {name}));
        VOptions |= dvoIsObject;
    } else {
        if (Kind() == TDocVariantKind::dvObject)
            throw EDocVariant("Add: Unexpected array item in an object");
        VOptions |= dvoIsArray;
    }
    // The name may be one of this document's own: taken before the arrays grow.
    TDocName stored = named ? MakeDocName(VOptions, name) : TDocName();
    // A new item in an array another copy shares would change that copy's items.
    VValue.Own();
    if (named)
        VName.Own();
    // Grows by NextGrow only when every slot is counted; reserved slots are used first.
    if (size_t(VCount) == VValue.size())
        VValue.resize(size_t(NextGrow(VCount)));
    if (named) {
        if (VName.size() != VValue.size())
            VName.resize(VValue.size());
        VName[size_t(VCount)] = std::move(stored);
    }
    // The index of the new slot; the count rises only after the names are in place.
    return VCount++;
}

void TDocVariantData::CheckNotHolding(const TVariant& value, bool inPlace) const
{
    // Walks what the value holds. A variant held as it is holds its document and
    // that document's value array, so every item as it is; the array of a copy
    // stored in it is shared with dvoValueCopiedByReference and new otherwise
    // (holding copies of the items). This document ends up inside itself when it
    // is reached as held, or (inPlace) when its value array is.
    if (!value.DocPtr())
        return;
    // Works with a stack of (variant, held) pairs, starting from the value taken as held, so deep
    // nesting needs no recursion.
    std::vector<std::pair<const TVariant*, bool>> pending{{&value, true}};
    // One seen set per held flag: a document met first as a copy is walked again when it is met as
    // held, since more of its slots count then.
    std::unordered_set<const TDocVariantData*> seen[2];
    while (!pending.empty()) {
        const auto [variant, held] = pending.back();
        pending.pop_back();
        const TDocVariantData* doc = variant->DocPtr();
        if (!doc || !seen[held].insert(doc).second)
            continue;
        const bool arrayHeld = held || (doc->VOptions & dvoValueCopiedByReference);
        if ((held && doc == this) || (arrayHeld && inPlace && doc->VValue.SameAs(VValue)))
            throw EDocVariant("A document cannot hold itself");
        // A held array holds every slot, also those beyond this holder's count
        // (another holder of the array may count them); a copy only the counted.
        const size_t n = arrayHeld ? doc->VValue.size()
                                   : std::min(size_t(std::max(doc->VCount, 0)), doc->VValue.size());
        for (size_t i = 0; i < n; ++i)
            if (doc->VValue[i].DocPtr())
                pending.emplace_back(&doc->VValue[i], arrayHeld);
    }
}

int TDocVariantData::StoreNew(std::string_view name, bool named, TVariant value)
{
    // Checked before anything changes, so a rejected value leaves the document as it was. A new
    // slot cannot be this document's own array, so inPlace stays off.
    CheckNotHolding(value);
    InternDocValue(VOptions, value);
    const int i = InternalAdd(name, named);
    VValue[size_t(i)] = std::move(value);
    return i;
}

void TDocVariantData::StoreAt(int index, TVariant value)
{
    // Replacing a slot of this document's own array, a value sharing that array would put the
    // document inside itself. The index is not checked here; SetValues checks it.
    CheckNotHolding(value, true);
    InternDocValue(VOptions, value);
    VValue[size_t(index)] = std::move(value);
}

// ---- JSON

bool TDocVariantData::InitJSON(std::string_view json, uint16_t options)
{
    std::string copy(json);
    return InitJSONInPlace(copy.data(), options) != nullptr;
}

char* TDocVariantData::InitJSONInPlace(char* json, uint16_t options, char* endOfObject)
{
    // Every read starts from an empty document with the given options; on failure the items read
    // so far stay counted.
    Init(options);
    if (!json)
        return nullptr;
    char* p = SkipDocBlanks(json);
    // The word null reads as an empty object, and the position moves past the word and its blanks.
    if (IsNullWord(p)) {
        VOptions |= dvoIsObject;
        return SkipDocBlanks(p + 4);
    }
    const bool isArray = *p == '[';
    if (!isArray && *p != '{')
        return nullptr;
    // A nesting guard held for this document's whole reading; when it is not Ok, reading stops.
    const json_detail::TJSONNesting level;
    if (!level.Ok())
        return nullptr;
    const char closing = isArray ? ']' : '}';
    p = SkipDocBlanks(p + 1);
    if (!*p)
        return nullptr;
    // Items are counted before reading, so the arrays are sized once; a negative count means the
    // text is malformed.
    const int n = isArray ? JSONArrayItemCount(p) : JSONObjectMemberCount(p);
    if (n < 0)
        return nullptr;
    VOptions |= isArray ? dvoIsArray : dvoIsObject;
    if (n == 0) {
        // An empty container must close at once, as in "[ ]".
        if (*p != closing)
            return nullptr;
        p = SkipDocBlanks(p + 1);
    } else {
        VValue.resize(size_t(n));
        if (!isArray)
            VName.resize(size_t(n));
        for (;;) {
            // More items than counted fail here, so a slot past n is never written.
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
            // ec receives the character that ended the value: ',' goes on to the next item, the
            // closing bracket ends the container.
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
    p = SkipDocBlanks(p);
    // The parent learns what followed this document: for [1] in {"a":[1],"b":2} it gets ',', and
    // the returned position points at "b".
    if (endOfObject)
        *endOfObject = *p;
    if (*p)
        p = SkipDocBlanks(p + 1);
    return p;
}

// ---- finding and reading members

namespace {

bool SameDocName(std::string_view a, std::string_view b, bool caseSensitive)
{
    if (caseSensitive)
        return a == b;
    // Without case sensitivity the lengths must match and each byte pair is compared with bit 0x20
    // cleared, so 'a' equals 'A'.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if ((a[i] & ~0x20) != (b[i] & ~0x20))
            return false;
    return true;
}

} // namespace

int TDocVariantData::GetValueIndex(std::string_view name) const
{
    // Case sensitivity comes from dvoNameCaseSensitive.
    return GetValueIndex(name, VOptions & dvoNameCaseSensitive);
}

int TDocVariantData::GetValueIndex(std::string_view name, bool caseSensitive) const
{
    if (VCount == 0 || name.empty())
        return -1;
    // In an array the name is a decimal index: only digits, and the scan stops once the value
    // passes INT32_MAX.
    if (Kind() == TDocVariantKind::dvArray) {
        uint64_t index = 0;
        for (char c : name) {
            if (c < '0' || c > '9' || index > uint64_t(INT32_MAX))
                return -1;
            index = index * 10 + uint64_t(c - '0');
        }
        // With count 3, "2" gives 2 and "3" gives -1.
        return index < uint64_t(VCount) ? int(index) : -1;
    }
    // Objects are scanned in order, and the first matching name wins.
    for (int i = 0; i < VCount; ++i)
        if (SameDocName(VName[size_t(i)].Str(), name, caseSensitive))
            return i;
    return -1;
}

const TVariant* TDocVariantData::GetVarData(std::string_view name, TDocNameCompare sortedCompare) const
{
    if (Kind() != TDocVariantKind::dvObject || VCount == 0)
        return nullptr;
    // Without a compare the names are searched one by one; with one, a binary search that relies
    // on the names being sorted by that same compare.
    if (!sortedCompare) {
        const int i = GetValueIndex(name);
        return i >= 0 ? &VValue[size_t(i)] : nullptr;
    }
    int low = 0, high = VCount - 1;
    while (low <= high) {
        const int mid = low + (high - low) / 2;
        const int c = sortedCompare(VName[size_t(mid)].Str(), name);
        if (c == 0)
            return &VValue[size_t(mid)];
        if (c < 0)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return nullptr;
}

void TDocVariantData::RetrieveValueOrRaise(int index, TVariant& dest) const
{
    // The unsigned compare also rejects negative indexes.
    if (unsigned(index) < unsigned(VCount))
        dest = VValue[size_t(index)];
    else if (VOptions & dvoReturnNullForUnknownProperty)
        dest = TVariant::Null();
    else
        throw EDocVariant(FormatUTF8("Out of range Values[%] (count=%)", {index, VCount}));
}

bool TDocVariantData::RetrieveValueOrRaise(std::string_view name, TVariant& dest, bool caseSensitive) const
{
    const int i = GetValueIndex(name, caseSensitive);
    if (i >= 0) {
        dest = VValue[size_t(i)];
        return true;
    }
    // Not found gives Null and false under dvoReturnNullForUnknownProperty, and otherwise throws.
    if (!(VOptions & dvoReturnNullForUnknownProperty))
        throw EDocVariant(FormatUTF8("[%] property not found", {name}));
    dest = TVariant::Null();
    return false;
}

void TDocVariantData::RetrieveNameOrRaise(int index, std::string& dest) const
{
    dest = Names(index);
}

const std::string& TDocVariantData::Names(int index) const
{
    // A static string, so the returned reference stays valid; arrays, which have no names, end up
    // here or throw.
    static const std::string empty;
    if (unsigned(index) < unsigned(VCount) && !VName.empty())
        return VName[size_t(index)];
    if (VOptions & dvoReturnNullForUnknownProperty)
        return empty;
    throw EDocVariant(FormatUTF8("Out of range Names[%] (count=%)", {index, VCount}));
}

TVariant TDocVariantData::Values(int index) const
{
    TVariant v;
    RetrieveValueOrRaise(index, v);
    return v;
}

void TDocVariantData::SetValues(int index, const TVariant& value)
{
    // Only existing items can be set, never appended.
    if (unsigned(index) >= unsigned(VCount))
        throw EDocVariant(FormatUTF8("Out of range Values[%] (count=%)", {index, VCount}));
    StoreAt(index, value);
}

TVariant TDocVariantData::Value(std::string_view name) const
{
    TVariant v;
    RetrieveValueOrRaise(name, v, VOptions & dvoNameCaseSensitive);
    return v;
}

TVariant TDocVariantData::GetValueOrDefault(std::string_view name, const TVariant& defaultValue) const
{
    // Goes through GetVarData, so an array always yields the default, even for "0".
    const TVariant* found = GetVarData(name);
    return found ? *found : defaultValue;
}

TVariant TDocVariantData::GetValueOrNull(std::string_view name) const
{
    return GetValueOrDefault(name, TVariant::Null());
}

TVariant TDocVariantData::GetValueOrEmpty(std::string_view name) const
{
    return GetValueOrDefault(name, TVariant());
}

bool IsDocPseudoMember(std::string_view name)
{
    // '_' followed by at least four characters, starting COUNT, KIND or JSON in any case:
    // "_count", "_Kind" and "_jsonx" match, "_kin" does not.
    if (name.size() <= 4 || name[0] != '_')
        return false;
    const std::string rest = UpperCaseCopy(name.substr(1));
    return rest.starts_with("COUNT") || rest.starts_with("KIND") || rest.starts_with("JSON");
}

TVariant TDocVariantData::Get(std::string_view name) const
{
    // Pseudo-members are answered first, so a real member named "_count" can only be read through
    // Value.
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
    // On an array, a name starting with '_' appends the value.
    if (Kind() == TDocVariantKind::dvArray && !name.empty() && name[0] == '_') {
        AddItem(value);
        return;
    }
    TVariant copy;
    AssignVariantValue(value, copy);
    // On an array a digit name such as "1" replaces that item. Any other name is added as named,
    // which throws for arrays.
    const int i = GetValueIndex(name);
    if (i < 0)
        StoreNew(name, true, std::move(copy));
    else
        StoreAt(i, std::move(copy));
}

// A shared Null value.
const TVariant NullVariant = TVariant::Null();

} // namespace qul
