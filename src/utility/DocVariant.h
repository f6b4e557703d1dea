#pragma once
// JSON-like documents held in a TVariant: an object of named values or an array
// of values, nesting freely.

#include "utility/FormatUTF8.h"
#include "utility/QulException.h"
#include "utility/Variant.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qul {

enum TDocVariantOption : uint16_t {
    dvoIsArray = 1 << 0,
    dvoIsObject = 1 << 1,
    dvoNameCaseSensitive = 1 << 2,
    dvoCheckForDuplicatedNames = 1 << 3,
    dvoReturnNullForUnknownProperty = 1 << 4,
    dvoValueCopiedByReference = 1 << 5,
    dvoJSONParseDoNotTryCustomVariants = 1 << 6,
    dvoJSONObjectParseWithinString = 1 << 7,
    dvoSerializeAsExtendedJson = 1 << 8,
    dvoAllowDoubleValue = 1 << 9,
    dvoInternNames = 1 << 10,
    dvoInternValues = 1 << 11,
};
using TDocVariantOptions = uint16_t; // a set of TDocVariantOption
inline constexpr TDocVariantOptions JSON_OPTIONS_FAST = dvoReturnNullForUnknownProperty | dvoValueCopiedByReference;

enum class TDocVariantKind { dvUndefined, dvObject, dvArray };

class EDocVariant : public EQulException {
public:
    using EQulException::EQulException;
};

// A member name: its own text, or the pool's shared copy when names are interned.
class TDocName {
public:
    TDocName() = default;
    TDocName(std::string_view text) : fText(text) {}
    TDocName(const char* text) : fText(text) {}
    TDocName(const std::string& text) : fText(text) {}
    explicit TDocName(std::shared_ptr<const std::string> shared) : fShared(std::move(shared)) {}

    const std::string& Str() const { return fShared ? *fShared : fText; }
    operator const std::string&() const { return Str(); }
    const char* c_str() const { return Str().c_str(); }
    size_t size() const { return Str().size(); }
    bool empty() const { return Str().empty(); }
    bool operator==(std::string_view other) const { return Str() == other; }
    // The interned copy, else nullptr.
    const std::shared_ptr<const std::string>& Shared() const { return fShared; }

private:
    std::string fText;
    std::shared_ptr<const std::string> fShared;
};

struct TEnumTypeInfo;
struct TRecordType;

// Compares two names (StrCompA, StrICompA) or two variants given by address
// (CompareVariantItems, CompareVariantItemsI): negative, 0, positive.
using TDocNameCompare = int (*)(std::string_view a, std::string_view b);
using TDocValueCompare = int (*)(const void* a, const void* b);

// The name or value array of a document, which copies of the document may share.
// Whatever changes its length or order (and any write to a name) first makes it
// private to this holder; a value written in place through a shared value array
// (InPlaceWrites) is seen by every holder.
template <typename T, bool InPlaceWrites>
class TDocArray {
public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    TDocArray() = default;
    TDocArray(std::vector<T> items) { *this = std::move(items); }
    TDocArray& operator=(std::vector<T> items)
    {
        fItems = items.empty() ? nullptr : std::make_shared<std::vector<T>>(std::move(items));
        return *this;
    }

    size_t size() const { return fItems ? fItems->size() : 0; }
    bool empty() const { return size() == 0; }
    const T& operator[](size_t i) const { return (*fItems)[i]; }
    T& operator[](size_t i)
    {
        if constexpr (InPlaceWrites)
            return (*fItems)[i];
        else
            return Own()[i];
    }
    const_iterator begin() const { return fItems ? fItems->cbegin() : const_iterator(); }
    const_iterator end() const { return fItems ? fItems->cend() : const_iterator(); }
    iterator begin() { return Own().begin(); }
    iterator end() { return Own().end(); }
    void clear() { fItems.reset(); }
    void resize(size_t n) { Own().resize(n); }
    void reserve(size_t n) { Own().reserve(n); }
    void push_back(T item) { Own().push_back(std::move(item)); }
    T& emplace_back() { return Own().emplace_back(); }
    iterator erase(iterator at) { return fItems->erase(at); } // at from begin(): already private

    // Another document holds the same array.
    bool Shared() const { return fItems && fItems.use_count() > 1; }
    // The same array as other's (both holding one).
    bool SameAs(const TDocArray& other) const { return fItems && fItems == other.fItems; }
    // The items, private to this holder from now on.
    std::vector<T>& Own()
    {
        if (!fItems)
            fItems = std::make_shared<std::vector<T>>();
        else if (fItems.use_count() > 1)
            fItems = std::make_shared<std::vector<T>>(*fItems);
        return *fItems;
    }

private:
    std::shared_ptr<std::vector<T>> fItems;
};

class TDocVariantData {
public:
    uint16_t VOptions = 0;
    TDocArray<TDocName, false> VName;
    TDocArray<TVariant, true> VValue; // its size is the capacity
    int VCount = 0;

    TDocVariantData() = default;
    // A copy as a variant copy makes it: with dvoValueCopiedByReference the fields
    // are copied and the name and value arrays shared; otherwise the names are
    // shared and the values copied, nested documents by their own rule, level by
    // level without recursion however deep they nest. EDocVariant when a copied
    // document holds itself.
    TDocVariantData(const TDocVariantData& other);
    TDocVariantData& operator=(const TDocVariantData& other);
    TDocVariantData(TDocVariantData&&) noexcept = default;
    TDocVariantData& operator=(TDocVariantData&&) noexcept = default;
    ~TDocVariantData() = default;

    void Init(uint16_t options, TDocVariantKind kind = TDocVariantKind::dvUndefined);
    // The fast options; with a capacity also the kind and room for that many values.
    void InitFast();
    void InitFast(int capacity, TDocVariantKind kind);
    TDocVariantKind Kind() const;
    int Count() const { return VCount; }

    // Construction; the JSON readers parse a private copy.
    bool InitJSON(std::string_view json, uint16_t options = JSON_OPTIONS_FAST);
    char* InitJSONInPlace(char* json, uint16_t options, char* endOfObject = nullptr);
    // name=value pairs; a last name without a separator gets an empty text.
    void InitCSV(std::string_view text, uint16_t options, char nameValueSep = '=', char itemSep = ',',
                 bool trimValues = false);
    // Objects of one member each along the dotted path, the last holding a copy of
    // value; an empty path leaves the document undefined.
    void InitObjectFromPath(std::string_view path, const TVariant& value, uint16_t options = 0);
    // An object from name, value, name, value ... (an odd count gives an empty object).
    void InitObject(TVarRecs nameValuePairs, uint16_t options = 0);
    void InitObject(std::initializer_list<TVarRec> nameValuePairs, uint16_t options = 0)
    {
        InitObject(TVarRecs(nameValuePairs.begin(), nameValuePairs.size()), options);
    }
    void InitArray(TVarRecs items, uint16_t options = 0);
    void InitArray(std::initializer_list<TVarRec> items, uint16_t options = 0)
    {
        InitArray(TVarRecs(items.begin(), items.size()), options);
    }
    // Arrays of the values (deep-copied unless byReference), of UTF-8 texts, of
    // Integers, of Int64s; an empty source leaves the document undefined (it writes null).
    void InitArrayFromVariants(std::vector<TVariant> values, uint16_t options = 0, bool byReference = false);
    void InitArrayFromTexts(const std::vector<std::string>& texts, uint16_t options = 0);
    void InitArrayFromIntegers(const std::vector<int32_t>& values, uint16_t options = 0);
    void InitArrayFromInt64s(const std::vector<int64_t>& values, uint16_t options = 0);
    // An object of the names and values; undefined when either is empty or their counts differ.
    void InitObjectFromVariants(std::vector<std::string> names, std::vector<TVariant> values, uint16_t options = 0);
    // The record's JSON (enumerations and sets by name when asked) parsed as a document.
    bool InitFromTypeInfo(const void* record, const TRecordType& type, bool enumSetsAsText, uint16_t options);
    // A deep copy of a document (EQulException for any other variant); nested
    // documents take these options too.
    void InitCopy(const TVariant& source, uint16_t options);
    // The file read as UTF-8 whatever its byte-order mark, comments stripped when asked.
    bool InitJSONFromFile(const std::string& fileName, uint16_t options = JSON_OPTIONS_FAST,
                          bool removeComments = false);
    void AddNameValues(TVarRecs nameValuePairs);
    void AddItems(TVarRecs items);
    // Each pair through AddOrUpdateValue (a last name without a value gets an empty one).
    void AddOrUpdateNameValues(TVarRecs nameValuePairs);

    // An empty document of undefined kind keeping the options; FillZero first
    // overwrites the bytes of its own texts with zeros.
    void Reset();
    void FillZero();
    // Names, values and options released: a document as new.
    void ClearDocOrVariant();
    // The count set directly (room made for it).
    void SetCount(int count);
    // A new empty slot, named for an object; EDocVariant when the kind differs.
    int InternalAdd(std::string_view name, bool named);

    // Finding members: an index text for arrays; names by the document's case rule
    // unless given. sortedCompare: the names are sorted by it (binary search).
    int GetValueIndex(std::string_view name) const;
    int GetValueIndex(std::string_view name, bool caseSensitive) const;
    const TVariant* GetVarData(std::string_view name, TDocNameCompare sortedCompare = nullptr) const;

    // Reading: beyond the count or a missing name gives null with
    // dvoReturnNullForUnknownProperty, else EDocVariant.
    void RetrieveValueOrRaise(int index, TVariant& dest) const;
    bool RetrieveValueOrRaise(std::string_view name, TVariant& dest, bool caseSensitive) const;
    void RetrieveNameOrRaise(int index, std::string& dest) const;
    const std::string& Names(int index) const;
    TVariant Values(int index) const;
    // Replaces a value (a plain copy); beyond the count always EDocVariant.
    void SetValues(int index, const TVariant& value);
    TVariant Value(std::string_view name) const;
    // Copies of a member of an object document, else the default, null or empty.
    TVariant GetValueOrDefault(std::string_view name, const TVariant& defaultValue) const;
    TVariant GetValueOrNull(std::string_view name) const;
    TVariant GetValueOrEmpty(std::string_view name) const;
    // Late-bound member read: "_Count", "_Kind" and "_JSON" (letters folded) are
    // pseudo-members; arrays accept an index text.
    TVariant Get(std::string_view name) const;
    // Late-bound member write: on an array "_..." appends; else adds or replaces.
    void Set(std::string_view name, const TVariant& value);

    // Typed reads: false when missing or not convertible.
    bool GetAsBoolean(std::string_view name, bool& value, TDocNameCompare sortedCompare = nullptr) const;
    bool GetAsInteger(std::string_view name, int32_t& value, TDocNameCompare sortedCompare = nullptr) const;
    bool GetAsInt64(std::string_view name, int64_t& value, TDocNameCompare sortedCompare = nullptr) const;
    bool GetAsDouble(std::string_view name, double& value, TDocNameCompare sortedCompare = nullptr) const;
    // The value's UTF-8 text (empty for empty and null).
    bool GetAsRawUTF8(std::string_view name, std::string& value, TDocNameCompare sortedCompare = nullptr) const;
    // The member's text names a value of the enumeration (also without its
    // lower-case prefix): its ordinal, the member deleted when asked.
    bool GetValueEnumerate(std::string_view name, const TEnumTypeInfo& type, int& ordinal,
                           bool deleteFoundEntry = false);
    bool GetAsDocVariant(std::string_view name, const TDocVariantData*& doc,
                         TDocNameCompare sortedCompare = nullptr) const;
    // The member's document, or the constant empty document.
    const TDocVariantData& GetAsDocVariantSafe(std::string_view name, TDocNameCompare sortedCompare = nullptr) const;
    bool GetAsPVariant(std::string_view name, const TVariant*& value, TDocNameCompare sortedCompare = nullptr) const;

    // Dotted paths of member names ("a.b.c"); value is cleared first.
    bool GetValueByPath(std::string_view path, TVariant& value) const;
    bool GetValueByPath(const std::vector<std::string>& names, TVariant& value) const;
    const TVariant* GetPVariantByPath(std::string_view path) const;
    TVariant* GetPVariantByPath(std::string_view path);
    bool GetDocVariantByPath(std::string_view path, const TDocVariantData*& doc) const;

    // In an object, the index of propName when its value equals propValue as text;
    // in an array, the first object item whose member propName does. -1.
    int SearchItemByProp(std::string_view propName, std::string_view propValue, bool caseSensitive) const;
    int SearchItemByProp(std::string_view propNameFormat, TVarRecs propNameArgs, std::string_view propValue,
                         bool caseSensitive) const;
    // The first value from startIndex on that VariantCompare finds equal; -1.
    int SearchItemByValue(const TVariant& value, bool caseInsensitive = false, int startIndex = 0) const;
    // Arrays: the item SearchItemByProp finds, as a copy or as its document.
    bool GetItemByProp(std::string_view propName, std::string_view propValue, bool caseSensitive,
                       TVariant& dest) const;
    bool GetDocVariantByProp(std::string_view propName, std::string_view propValue, bool caseSensitive,
                             const TDocVariantData*& doc) const;

    // Editing. Values are copied by value (UTF-16 texts become UTF-8 texts; documents
    // by their own options) unless valueOwned; a value that would make the document
    // hold itself raises EDocVariant.
    int AddValue(std::string_view name, const TVariant& value, bool valueOwned = false);
    // A number when the text holds one, else the text; update reuses an existing
    // member. -1 for no name.
    int AddValueFromText(std::string_view name, std::string_view text, bool update = false,
                         bool allowDouble = false);
    int AddItem(const TVariant& value);
    int AddItemFromText(std::string_view text, bool allowDouble = false);
    int AddItemText(std::string_view text);
    int AddOrUpdateValue(std::string_view name, const TVariant& value, bool* wasAdded = nullptr,
                         bool onlyAddMissing = false);
    // Each member of the object newValues added or updated; recursive updates nested
    // objects member by member. Nothing when either side is an array.
    void AddOrUpdateObject(const TVariant& newValues, bool onlyAddMissing = false, bool recursive = false);
    // All items of an array, or all members of an object, when the kinds agree.
    void AddFrom(const TVariant& document);
    // Each member of an object (else EDocVariant "_Safe(dvObject)?") through AddOrUpdateValue.
    void AddOrUpdateFrom(const TVariant& document, bool onlyAddMissing = false);
    // The value at each path of the source object, added with the path as name.
    void AddByPath(const TDocVariantData& source, const std::vector<std::string>& paths);
    bool Delete(int index);
    bool Delete(std::string_view name) { return Delete(GetValueIndex(name)); }
    bool DeleteByProp(std::string_view propName, std::string_view propValue, bool caseSensitive);
    int DeleteByValue(const TVariant& value, bool caseInsensitive = false);
    // Objects: every member whose name starts with the prefix (ASCII letters
    // folded, at most 248 bytes of it); the number deleted.
    int DeleteByStartName(std::string_view prefix);
    // Renames fromNames[i] to toNames[i]; the number renamed.
    int Rename(const std::vector<std::string>& fromNames, const std::vector<std::string>& toNames);
    // When every name starts with name + ".": the prefix removed and the document
    // nested as the one member name.
    bool FlattenAsNestedObject(std::string_view name);

    // Ordering; compare defaults to StrICompA for names, CompareVariantItems for
    // values. SortArrayByField finds the member by nameCompare (sorted names) when given.
    void SortByName(TDocNameCompare compare = nullptr);
    void SortByValue(TDocValueCompare compare = nullptr);
    void SortArrayByField(std::string_view propName, TDocValueCompare compare = nullptr, bool ascending = false,
                          TDocNameCompare nameCompare = nullptr);
    void Reverse();

    // Reducing.
    void Reduce(const std::vector<std::string>& names, bool caseSensitive, TDocVariantData& result,
                bool skipVoid = false) const;
    // Arrays: the member propName of each object item holding it, as an array;
    // onItem (given the item, or the value) may reject it.
    void ReduceAsArray(std::string_view propName, TDocVariantData& result,
                       const std::function<bool(const TDocVariantData& item)>& onItem = nullptr) const;
    void ReduceAsArray(std::string_view propName, TDocVariantData& result,
                       const std::function<bool(const TVariant& value)>& onValue) const;

    // Output.
    void WriteJSON(TTextWriter& w) const;
    std::string ToJSON(TTextWriterJSONFormat format = TTextWriterJSONFormat::jsonCompact) const;
    std::string ToJSON(std::string_view prefix, std::string_view suffix,
                       TTextWriterJSONFormat format = TTextWriterJSONFormat::jsonCompact) const;
    std::vector<std::string> ToRawUTF8DynArray() const;
    std::string ToCSV(std::string_view separator = ",") const;
    std::string ToNonExpandedJSON() const;
    // name, nameValueSep, value joined by itemSep (objects; arrays throw).
    std::string ToTextPairs(std::string_view nameValueSep = "=", std::string_view itemSep = ",",
                            TTextWriterKind escape = TTextWriterKind::twJSONEscape) const;
    // uriRoot?name=value&... of the members, values URL-encoded.
    std::string ToUrlEncode(std::string_view uriRoot) const;
    // Objects: a JSON object of the members whose names start with prefix (ASCII
    // letters folded); anything else "null".
    std::string GetJsonByStartName(std::string_view prefix) const;
    // Those members as a new document (names without the prefix when trimPrefix);
    // no prefix: a copy of the whole document; anything else null.
    void GetValuesByStartName(std::string_view prefix, bool trimPrefix, TVariant& result) const;
    // Arrays: one argument per value, referring to the stored value.
    std::vector<TVarRec> ToArrayOfConst() const;

private:
    // The first bytes of name are the prefix, ASCII letters folded (at most
    // MaxNamePrefix bytes of the prefix count).
    static constexpr size_t MaxNamePrefix = 248;
    static bool NameStartsWith(std::string_view name, std::string_view prefix);
    // Raises EDocVariant when value, moved in as it is, would make this document
    // hold itself: in a new value array or a new slot (a shared array is made
    // private first), or inPlace, over a slot of the present value array.
    void CheckNotHolding(const TVariant& value, bool inPlace = false) const;
    // The value (already the copy to keep) moved into a new slot of the name, or
    // an item, or over an existing slot; checked and interned first.
    int StoreNew(std::string_view name, bool named, TVariant value);
    void StoreAt(int index, TVariant value);
};

// A name, shared through the names pool with dvoInternNames.
TDocName MakeDocName(uint16_t options, std::string_view name);
// A UTF-8 text value shared through the values pool with dvoInternValues.
void InternDocValue(uint16_t options, TVariant& value);
// "_Count", "_Kind" or "_JSON" (letters folded, anything may follow): a member
// read answers the count, kind or JSON text instead of a stored member.
bool IsDocPseudoMember(std::string_view name);

// The constant empty document (reads give null).
extern const TDocVariantData DocVariantDataFake;
// The document of a variant, or DocVariantDataFake.
const TDocVariantData& DocVariantSafe(const TVariant& v);
// The document of a variant of that kind, else EDocVariant "_Safe(<kind>)?".
TDocVariantData& DocVariantSafe(TVariant& v, TDocVariantKind kind);
const TDocVariantData& DocVariantSafe(const TVariant& v, TDocVariantKind kind);
std::string_view DocVariantKindName(TDocVariantKind kind);

// A UTF-8 text as a varString, varOleStr or varUString variant; other types throw.
void RawUTF8ToVariant(std::string_view text, TVariant& v, uint16_t expectedType);
// One formatting argument as a variant: unsigned 64-bit numbers as varUInt64,
// objects as the document of their JSON.
void ArgumentToVariant(const TVarRec& arg, TVariant& v);
// JSON built by FormatUTF8's JSON form, parsed as a document; false leaves v empty.
bool FormatJSONToVariant(std::string_view format, TVarRecs args, TVarRecs params, uint16_t options, TVariant& v);
// A variant released: documents drop their names and values (shared ones stay
// with their other holders).
void ClearDocOrVariant(TVariant& v);

// Parses JSON (a private copy) into a document; false leaves v empty.
bool ParseJSONToVariant(std::string_view json, TVariant& v, uint16_t options = JSON_OPTIONS_FAST);
// The same with the fast options.
bool ParseJSONToVariantFast(std::string_view json, TVariant& v);
// One value read in place (the text is modified). options 0 reads a plain value;
// documents always pass their options (with their kind bit), so "[" and "{"
// become documents, registered custom kinds are asked first (unless
// dvoJSONParseDoNotTryCustomVariants) and with dvoJSONObjectParseWithinString a
// string holding an object or array becomes a document. Returns the position
// after the value and its separator (stored in endOfObject), an empty text at the
// end, nullptr when malformed (v empty).
char* JSONToAnyVariant(TVariant& v, char* json, char* endOfObject, uint16_t options, bool allowDouble = false);
// The same; nullptr for no text.
char* LoadVariantFromJSON(TVariant& v, char* json, char* endOfObject, uint16_t options, bool allowDouble = false);
// A value already decoded in place: with options "[" or "{" become documents;
// a number, true, false or null when not a string; else the text.
void JSONValueToVariant(char* value, bool wasString, TVariant& v, uint16_t options, bool allowDouble = false);

// A constant null variant.
extern const TVariant NullVariant;

} // namespace qul
