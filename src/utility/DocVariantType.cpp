// The document variant type: late-bound calls, the New* forms and the pools of
// interned names and values.
#include "utility/InvokeableVariant.h"

#include "utility/TextCompare.h"

namespace qul {

TDocVariant& DocVariantType()
{
    return TQulInvokeableVariantType::RegisterVariantType<TDocVariant>();
}

TRawUTF8Interning& TDocVariant::InternNames() const
{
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
        dest = VariantToInteger(arg, index) ? doc.Values(index) : doc.Value(VariantToUTF8(arg));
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
    dest.Clear();
    TDocVariantData* doc = value.DocPtr();
    if (!doc)
        return false;
    switch (args.size()) {
    case 0:
        if (!SameIdentifier(name, "Clear"))
            return false;
        doc->Init(doc->VOptions);
        return true;
    case 1: return DoFunction1(dest, *doc, name, args[0]);
    case 2:
        if (!SameIdentifier(name, "Add"))
            return false;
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

void TDocVariant::IsOfTypeOrNewFast(TVariant& value)
{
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
    doc.Init(options, TDocVariantKind::dvArray);
    for (TVariant& item : items)
        doc.AddItem(item);
    return TVariant::Doc(std::move(doc));
}

TVariant TDocVariant::NewJSON(std::string_view json, uint16_t options)
{
    TVariant v;
    ParseJSONToVariant(json, v, options);
    return v;
}

TVariant TDocVariant::NewUnique(const TVariant& source, uint16_t options)
{
    TDocVariantData doc;
    doc.InitCopy(source, options);
    return TVariant::Doc(std::move(doc));
}

TVariant TDocVariant::GetSingleOrDefault(const TVariant& arrayValue, const TVariant& defaultValue)
{
    const TDocVariantData* doc = arrayValue.DocPtr();
    if (doc && doc->Kind() == TDocVariantKind::dvArray && doc->Count() == 1)
        return doc->VValue[0];
    return defaultValue;
}

} // namespace qul
