#pragma once
// Custom variant kinds whose values have members read and written by name at run
// time, registered once per class with a type code of their own. The document
// kind (TDocVariant) is the library's one concrete kind.

#include "utility/DocVariant.h"
#include "utility/FormatUTF8.h"
#include "utility/Interning.h"
#include "utility/QulException.h"
#include "utility/TextWriter.h"
#include "utility/Variant.h"

#include <initializer_list>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace qul {

class TQulInvokeableVariantType {
public:
    TQulInvokeableVariantType(std::string className, uint16_t varType)
        : fClassName(std::move(className)), fVarType(varType)
    {
    }
    virtual ~TQulInvokeableVariantType() = default;

    uint16_t VarType() const { return fVarType; }
    const std::string& ClassName() const { return fClassName; }

    // Member access by UTF-8 name; the defaults refuse.
    virtual bool IntGet(TVariant& dest, const TVariant& value, std::string_view name) const;
    virtual bool IntSet(TVariant& value, const TVariant& newValue, std::string_view name) const;
    // Reads a value of this kind at json (a writable text, decoded in place): on
    // success json moves after the value and the separator that ended it (stored
    // in endOfValue; nullptr at the end of the text). A refusal leaves the text as
    // it was. The default refuses.
    virtual bool TryJSONToVariant(char*& json, TVariant& value, char* endOfValue) const;
    virtual void ToJSON(TTextWriter& w, const TVariant& value, TTextWriterKind kind) const;
    virtual void CopyByValue(TVariant& dest, const TVariant& source) const { dest = source; }
    virtual int IterateCount(const TVariant& value) const;
    virtual void Iterate(TVariant& dest, const TVariant& value, int index) const;
    virtual std::string AdjustIdentifier(std::string_view name) const { return std::string(name); }
    // A late-bound call of a named function with arguments; false when not handled.
    virtual bool DoFunction(TVariant&, TVariant&, std::string_view, std::span<const TVariant>) const { return false; }

    // Late-bound entries with UTF-16 names (at most 255 UTF-8 bytes are kept).
    bool GetProperty(TVariant& dest, const TVariant& value, std::u16string_view name) const;
    // UTF-16 texts are passed on as UTF-8 texts.
    bool SetProperty(TVariant& value, std::u16string_view name, const TVariant& newValue) const;
    bool IsOfType(const TVariant& value) const { return value.VType() == fVarType; }
    // This type for its own code, else the first registered type with the code.
    bool FindQulVariantType(uint16_t code, const TQulInvokeableVariantType*& type) const;
    // The value at a dotted path of members; empty when a step cannot be taken.
    void Lookup(TVariant& dest, const TVariant& value, std::string_view path) const;

    // The one instance of T, created and given a code on first call.
    template <typename T>
    static T& RegisterVariantType();

private:
    static TQulInvokeableVariantType* Registered(std::type_index cls);
    static TQulInvokeableVariantType& Register(std::type_index cls, std::unique_ptr<TQulInvokeableVariantType> type);
    std::string fClassName;
    uint16_t fVarType;
};

// The registered type of a code, or nullptr.
const TQulInvokeableVariantType* FindCustomVariantType(uint16_t code);
// Each registered type asked in registration order to read the value at json
// (TryJSONToVariant); true when one did.
bool JSONToCustomVariant(char*& json, TVariant& value, char* endOfValue);
// A code not yet used by a registered type.
uint16_t NextCustomVariantCode();

// The document kind: members are the document's values, with its pseudo-members.
class TDocVariant : public TQulInvokeableVariantType {
public:
    TDocVariant() : TQulInvokeableVariantType("TDocVariant", DocVariantVType) {}
    bool IntGet(TVariant& dest, const TVariant& value, std::string_view name) const override;
    bool IntSet(TVariant& value, const TVariant& newValue, std::string_view name) const override;
    void ToJSON(TTextWriter& w, const TVariant& value, TTextWriterKind kind) const override;
    int IterateCount(const TVariant& value) const override;
    void Iterate(TVariant& dest, const TVariant& value, int index) const override;
    // A copy whose values are copies (nested documents by their own options).
    void CopyByValue(TVariant& dest, const TVariant& source) const override;

    // A document as text of a string type (its JSON), or a text as a document
    // (parsed with the fast options); anything else raises EQulException.
    static void Cast(TVariant& dest, const TVariant& source);
    static void CastTo(TVariant& dest, const TVariant& source, uint16_t targetType);
    // Both sides as JSON text, compared byte-wise: negative, 0, positive.
    static int Compare(const TVariant& left, const TVariant& right);

    // Late-bound calls (names compare with ASCII letters folded, "_" exactly): Clear;
    // Add(item), Delete(name), Exists(name), NameIndex(name), Value(index or name)
    // (also "_"), Name(index); Add(name, value). False when not handled.
    bool DoFunction(TVariant& dest, TVariant& value, std::string_view name,
                    std::span<const TVariant> args) const override;

    // Documents made from nothing, arguments, values, JSON text or a deep copy.
    static TVariant New(uint16_t options = 0);
    static TVariant NewFast();
    // Each variant (which must hold nothing) made an empty document with the fast options.
    static void NewFast(std::initializer_list<TVariant*> values);
    static void IsOfTypeOrNewFast(TVariant& value);
    static TVariant NewObject(std::initializer_list<TVarRec> nameValuePairs, uint16_t options = 0);
    static TVariant NewArray(std::initializer_list<TVarRec> items, uint16_t options = 0);
    // An array of the values as they are (no copy).
    static TVariant NewArray(std::vector<TVariant> items, uint16_t options = 0);
    // Malformed text gives an empty variant.
    static TVariant NewJSON(std::string_view json, uint16_t options = JSON_OPTIONS_FAST);
    static TVariant NewUnique(const TVariant& source, uint16_t options = 0);
    // The one item of a one-item array document, else the default.
    static TVariant GetSingleOrDefault(const TVariant& arrayValue, const TVariant& defaultValue);

    // The pools of dvoInternNames and dvoInternValues, made on first use.
    TRawUTF8Interning& InternNames() const;
    TRawUTF8Interning& InternValues() const;

private:
    mutable std::once_flag fNamesOnce, fValuesOnce;
    mutable std::unique_ptr<TRawUTF8Interning> fInternNames, fInternValues;
};

// The registered document type.
TDocVariant& DocVariantType();

template <typename T>
T& TQulInvokeableVariantType::RegisterVariantType()
{
    if (auto* found = Registered(typeid(T)))
        return static_cast<T&>(*found);
    return static_cast<T&>(Register(typeid(T), std::make_unique<T>()));
}

} // namespace qul
