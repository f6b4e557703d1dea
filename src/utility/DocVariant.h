#pragma once
// JSON-like documents held in a TVariant: an object of named values or an array
// of values, nesting freely.

#include "utility/QulException.h"
#include "utility/Variant.h"

#include <functional>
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

class TDocVariantData {
public:
    uint16_t VOptions = 0;
    std::vector<std::string> VName;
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

    // Editing.
    int AddValue(std::string_view name, const TVariant& value);
    int AddItem(const TVariant& value);
    int AddOrUpdateValue(std::string_view name, const TVariant& value, bool onlyAddMissing = false);
    bool Delete(int index);
    bool Delete(std::string_view name) { return Delete(GetValueIndex(name)); }
    int DeleteByValue(const TVariant& value, bool caseInsensitive = false);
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

private:
    int InternalAdd(std::string_view name, bool named);
    bool SameName(std::string_view a, std::string_view b) const;
};

// Parses JSON (a private copy) into a document; false leaves v empty.
bool ParseJSONToVariant(std::string_view json, TVariant& v, uint16_t options = JSON_OPTIONS_FAST);
// One value in place: documents for "[" and "{" when options are given.
char* JSONToAnyVariant(TVariant& v, char* json, char* endOfObject, uint16_t options, bool allowDouble = false);

} // namespace qul
