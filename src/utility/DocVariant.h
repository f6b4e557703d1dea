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
inline constexpr uint16_t JSON_OPTIONS_FAST = dvoReturnNullForUnknownProperty | dvoValueCopiedByReference;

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

class TDocVariantData {
public:
    uint16_t VOptions = 0;
    std::vector<TDocName> VName;
    std::vector<TVariant> VValue; // its size is the capacity
    int VCount = 0;

    void Init(uint16_t options, TDocVariantKind kind = TDocVariantKind::dvUndefined);
    TDocVariantKind Kind() const;
    int Count() const { return VCount; }

    // Construction; the JSON readers parse a private copy.
    bool InitJSON(std::string_view json, uint16_t options = JSON_OPTIONS_FAST);
    char* InitJSONInPlace(char* json, uint16_t options, char* endOfObject = nullptr);
    void InitCSV(std::string_view text, uint16_t options, char nameValueSep = '=', char itemSep = ',',
                 bool trimValues = false);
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
    // Arrays of the values as they are, of UTF-8 texts, of Integers, of Int64s; an
    // empty source leaves the document undefined (it writes null).
    void InitArrayFromVariants(std::vector<TVariant> values, uint16_t options = 0);
    void InitArrayFromTexts(const std::vector<std::string>& texts, uint16_t options = 0);
    void InitArrayFromIntegers(const std::vector<int32_t>& values, uint16_t options = 0);
    void InitArrayFromInt64s(const std::vector<int64_t>& values, uint16_t options = 0);
    // An object of the names and values; undefined when either is empty or their counts differ.
    void InitObjectFromVariants(std::vector<std::string> names, std::vector<TVariant> values, uint16_t options = 0);
    // A deep copy of a document (EQulException for any other variant); nested
    // documents take these options too.
    void InitCopy(const TVariant& source, uint16_t options);
    // The file read as UTF-8 whatever its byte-order mark, comments stripped when asked.
    bool InitJSONFromFile(const std::string& fileName, uint16_t options = JSON_OPTIONS_FAST,
                          bool removeComments = false);
    void AddNameValues(TVarRecs nameValuePairs);
    void AddItems(TVarRecs items);

    // Access.
    int GetValueIndex(std::string_view name) const;
    const std::string& Names(int index) const;
    TVariant Values(int index) const;
    void SetValues(int index, const TVariant& value);
    TVariant Value(std::string_view name) const;
    // Late-bound member read: "_Count", "_Kind" and "_JSON" (letters folded) are
    // pseudo-members; arrays accept an index text.
    TVariant Get(std::string_view name) const;
    // Late-bound member write: on an array "_..." appends; else adds or replaces.
    void Set(std::string_view name, const TVariant& value);

    // The value of a member of an object document, else nullptr.
    const TVariant* GetVarData(std::string_view name) const;
    // Typed reads: false when missing or not convertible.
    bool GetAsBoolean(std::string_view name, bool& value) const;
    bool GetAsInteger(std::string_view name, int32_t& value) const;
    bool GetAsInt64(std::string_view name, int64_t& value) const;
    bool GetAsDouble(std::string_view name, double& value) const;
    // The value's UTF-8 text (empty for empty and null).
    bool GetAsRawUTF8(std::string_view name, std::string& value) const;
    bool GetAsDocVariant(std::string_view name, const TDocVariantData*& doc) const;
    // The member's document, or the constant empty document.
    const TDocVariantData& GetAsDocVariantSafe(std::string_view name) const;
    bool GetAsPVariant(std::string_view name, const TVariant*& value) const;

    // Dotted paths of member names ("a.b.c"); value is cleared first.
    bool GetValueByPath(std::string_view path, TVariant& value) const;
    bool GetValueByPath(const std::vector<std::string>& names, TVariant& value) const;
    const TVariant* GetPVariantByPath(std::string_view path) const;
    TVariant* GetPVariantByPath(std::string_view path);
    bool GetDocVariantByPath(std::string_view path, const TDocVariantData*& doc) const;

    // In an object, the index of propName when its value equals propValue as text;
    // in an array, the first object item whose member propName does. -1.
    int SearchItemByProp(std::string_view propName, std::string_view propValue, bool caseSensitive) const;

    // Editing.
    int AddValue(std::string_view name, const TVariant& value);
    int AddItem(const TVariant& value);
    int AddOrUpdateValue(std::string_view name, const TVariant& value, bool onlyAddMissing = false);
    bool Delete(int index);
    bool Delete(std::string_view name) { return Delete(GetValueIndex(name)); }
    int DeleteByValue(const TVariant& value, bool caseInsensitive = false);
    // Each member of the object newValues added or updated; recursive updates nested
    // objects member by member. Nothing when either side is an array.
    void AddOrUpdateObject(const TVariant& newValues, bool onlyAddMissing = false, bool recursive = false);
    // Renames fromNames[i] to toNames[i]; the number renamed.
    int Rename(const std::vector<std::string>& fromNames, const std::vector<std::string>& toNames);
    // When every name starts with name + ".": the prefix removed and the document
    // nested as the one member name.
    bool FlattenAsNestedObject(std::string_view name);
    void SortByName();
    void SortByValue(bool caseInsensitive = false);
    void SortArrayByField(std::string_view propName, bool ascending = false);
    void Reverse();
    void Reduce(const std::vector<std::string>& names, bool caseSensitive, TDocVariantData& result,
                bool skipVoid = false) const;

    // Output.
    void WriteJSON(TTextWriter& w) const;
    std::string ToJSON(TTextWriterJSONFormat format = TTextWriterJSONFormat::jsonCompact) const;
    std::vector<std::string> ToRawUTF8DynArray() const;
    std::string ToCSV(std::string_view separator = ",") const;
    std::string ToNonExpandedJSON() const;
    // name, nameValueSep, value joined by itemSep (objects; arrays throw).
    std::string ToTextPairs(std::string_view nameValueSep = "=", std::string_view itemSep = ",",
                            TTextWriterKind escape = TTextWriterKind::twJSONEscape) const;
    // uriRoot?name=value&... of the members, values URL-encoded.
    std::string ToUrlEncode(std::string_view uriRoot) const;

private:
    int InternalAdd(std::string_view name, bool named);
    bool SameName(std::string_view a, std::string_view b) const;
};

// A name, shared through the names pool with dvoInternNames.
TDocName MakeDocName(uint16_t options, std::string_view name);
// A UTF-8 text value shared through the values pool with dvoInternValues.
void InternDocValue(uint16_t options, TVariant& value);

// The constant empty document (reads give null).
extern const TDocVariantData DocVariantDataFake;
// The document of a variant, or DocVariantDataFake.
const TDocVariantData& DocVariantSafe(const TVariant& v);
// The document of a variant of that kind, else EDocVariant "_Safe(<kind>)?".
TDocVariantData& DocVariantSafe(TVariant& v, TDocVariantKind kind);
std::string_view DocVariantKindName(TDocVariantKind kind);

// A UTF-8 text as a varString, varOleStr or varUString variant; other types throw.
void RawUTF8ToVariant(std::string_view text, TVariant& v, uint16_t expectedType);
// One formatting argument as a variant.
void ArgumentToVariant(const TVarRec& arg, TVariant& v);
// JSON built by FormatUTF8's JSON form, parsed as a document; false leaves v empty.
bool FormatJSONToVariant(std::string_view format, TVarRecs args, TVarRecs params, uint16_t options, TVariant& v);

// Parses JSON (a private copy) into a document; false leaves v empty.
bool ParseJSONToVariant(std::string_view json, TVariant& v, uint16_t options = JSON_OPTIONS_FAST);
// One value in place: documents for "[" and "{" when options are given.
char* JSONToAnyVariant(TVariant& v, char* json, char* endOfObject, uint16_t options, bool allowDouble = false);

} // namespace qul
