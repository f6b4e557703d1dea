// The document variant type: late-bound calls, the New* forms and the pools of
// interned names and values.
#include "utility/InvokeableVariant.h"

#include "utility/ArrayRoutines.h"
#include "utility/TextCompare.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace qul {

TDocVariant& DocVariantType()
{
    // Returns the registered instance of the document type.
    return TQulInvokeableVariantType::RegisterVariantType<TDocVariant>();
}

TRawUTF8Interning& TDocVariant::InternNames() const
{
    // std::call_once creates the pool on the first call, even when threads race for it. Later
    // calls return that same pool.
    std::call_once(fNamesOnce, [this] { fInternNames = std::make_unique<TRawUTF8Interning>(4); });
    return *fInternNames;
}

TRawUTF8Interning& TDocVariant::InternValues() const
{
    std::call_once(fValuesOnce, [this] { fInternValues = std::make_unique<TRawUTF8Interning>(4); });
    return *fInternValues;
}

namespace {

// One argument: Add(item), Delete/Exists/NameIndex(name), Value or _(index or name), Name(index).
bool DoFunction1(TVariant& dest, TDocVariantData& doc, std::string_view name, const TVariant& arg)
{
    // Function names are matched through SameIdentifier; only "_" must match exactly.
    const auto is = [&](std::string_view n) { return SameIdentifier(name, n); };
    int32_t index;
    if (is("Add")) {
        doc.AddItem(arg);
    } else if (is("Delete")) {
        doc.Delete(VariantToUTF8(arg));
    } else if (is("Exists")) {
        dest = TVariant::Boolean(doc.GetValueIndex(VariantToUTF8(arg)) >= 0);
    } else if (is("NameIndex")) {
        dest = TVariant::Integer(doc.GetValueIndex(VariantToUTF8(arg)));
    } else if (name == "_" || is("Value")) {
        // An argument that converts to an integer reads by index. Anything else reads by name,
        // with case sensitivity taken from the document's options.
        if (VariantToInteger(arg, index))
            doc.RetrieveValueOrRaise(index, dest);
        else
            doc.RetrieveValueOrRaise(VariantToUTF8(arg), dest, doc.VOptions & dvoNameCaseSensitive);
    } else if (is("Name") && VariantToInteger(arg, index)) {
        dest = TVariant::UTF8(doc.Names(index));
    } else {
        return false;
    }
    return true;
}

} // namespace

bool TDocVariant::DoFunction(TVariant& dest, TVariant& value, std::string_view name,
                             std::span<const TVariant> args) const
{
    // dest may be value, or hold it: the call works on a reference taken before
    // dest is emptied, and what dest held lives until the call is done.
    TVariant source;
    AssignVariantReference(value, source);
    const TVariant former = std::exchange(dest, TVariant());
    TDocVariantData* doc = source.DocPtr();
    // When the value is no document, the result is false and dest stays empty.
    if (!doc)
        return false;
    switch (args.size()) {
    case 0:
        if (!SameIdentifier(name, "Clear"))
            return false;
        // Re-initialising with the document's own options empties it while keeping those options.
        doc->Init(doc->VOptions);
        return true;
    case 1: return DoFunction1(dest, *doc, name, args[0]);
    case 2:
        if (!SameIdentifier(name, "Add"))
            return false;
        // The two-argument Add stores a named member; the name is the first argument as text.
        doc->AddValue(VariantToUTF8(args[0]), args[1]);
        return true;
    default: return false;
    }
}

TVariant TDocVariant::New(uint16_t options)
{
    TDocVariantData doc;
    doc.Init(options);
    return TVariant::Doc(std::move(doc));
}

TVariant TDocVariant::NewFast()
{
    return New(JSON_OPTIONS_FAST);
}

void TDocVariant::NewFast(std::initializer_list<TVariant*> values)
{
    // Each pointer receives a document of its own.
    for (TVariant* v : values)
        *v = NewFast();
}

void TDocVariant::IsOfTypeOrNewFast(TVariant& value)
{
    // A value that already holds a document is kept as it is.
    if (!value.DocPtr())
        value = NewFast();
}

TVariant TDocVariant::NewObject(std::initializer_list<TVarRec> nameValuePairs, uint16_t options)
{
    TDocVariantData doc;
    doc.InitObject(nameValuePairs, options);
    return TVariant::Doc(std::move(doc));
}

TVariant TDocVariant::NewArray(std::initializer_list<TVarRec> items, uint16_t options)
{
    TDocVariantData doc;
    doc.InitArray(items, options);
    return TVariant::Doc(std::move(doc));
}

TVariant TDocVariant::NewArray(std::vector<TVariant> items, uint16_t options)
{
    TDocVariantData doc;
    const bool empty = items.empty();
    doc.InitArrayFromVariants(std::move(items), options, true);
    // An empty list still yields a document of array kind.
    if (empty)
        doc.Init(options, TDocVariantKind::dvArray);
    return TVariant::Doc(std::move(doc));
}

TVariant TDocVariant::NewJSON(std::string_view json, uint16_t options)
{
    TVariant v;
    // The parser alone decides what the result holds.
    ParseJSONToVariant(json, v, options);
    return v;
}

TVariant TDocVariant::NewUnique(const TVariant& source, uint16_t options)
{
    TDocVariantData doc;
    doc.InitCopy(source, options);
    return TVariant::Doc(std::move(doc));
}

void TDocVariant::CopyByValue(TVariant& dest, const TVariant& source) const
{
    const TDocVariantData* doc = source.DocPtr();
    // A value that is not a document is copied as an ordinary variant.
    if (!doc) {
        dest = source;
        return;
    }
    // The names shared, the values copied as variants (nested documents by their own rule).
    TDocVariantData copy;
    copy.VOptions = doc->VOptions;
    copy.VName = doc->VName;
    // The count is clamped to the stored values, so the copy never reads past them. Spare slots
    // past the count are not copied.
    copy.VCount = std::clamp(doc->VCount, 0, int(doc->VValue.size()));
    std::vector<TVariant> values;
    values.reserve(size_t(copy.VCount));
    for (int i = 0; i < copy.VCount; ++i)
        values.push_back(doc->VValue[size_t(i)]);
    copy.VValue = std::move(values);
    dest = TVariant::Doc(std::move(copy));
}

void TDocVariant::Cast(TVariant& dest, const TVariant& source)
{
    CastTo(dest, source, DocVariantVType);
}

void TDocVariant::CastTo(TVariant& dest, const TVariant& source, uint16_t targetType)
{
    const auto refuse = [&] {
        throw EQulException(
            FormatUTF8("Invalid variant type cast from % to %", {int(source.VType()), int(targetType)}));
    };
    // Conversion to any other type works only from a document, through its JSON text.
    if (targetType != DocVariantVType) {
        if (!source.DocPtr())
            refuse();
        RawUTF8ToVariant(VariantToJSONText(source), dest, targetType);
        return;
    }
    bool wasString = false;
    const std::string text = VariantToUTF8(source, &wasString);
    // Conversion to a document needs a source that reads as text and is not a date; that text is
    // then parsed as JSON.
    if (!wasString || source.VType() == varDate)
        refuse();
    ParseJSONToVariantFast(text, dest);
}

int TDocVariant::Compare(const TVariant& left, const TVariant& right)
{
    // The comparison is on JSON texts, so two objects holding the same members in a different
    // order compare unequal.
    return StrCompA(VariantToJSONText(left), VariantToJSONText(right));
}

TVariant TDocVariant::GetSingleOrDefault(const TVariant& arrayValue, const TVariant& defaultValue)
{
    const TDocVariantData* doc = arrayValue.DocPtr();
    // Only an array with exactly one item yields that item. Objects, other values, and empty or
    // longer arrays give the default.
    if (doc && doc->Kind() == TDocVariantKind::dvArray && doc->Count() == 1)
        return doc->VValue[0];
    return defaultValue;
}

} // namespace qul
