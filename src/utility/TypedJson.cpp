/*
 * Writes JSON for enumeration values, enumeration sets, a few known object kinds and lists into a
 * TTextWriter. The shape of enum and set output comes from the writer's CustomOptions bits,
 * checked in a fixed order: boolean object first, then names, then a plain number. Object output
 * instead depends on the options argument passed in. Lists write each item followed by a comma and
 * then call CancelLastComma to drop the last one. AddJSON formats its arguments, parses the result
 * and writes the parsed variant back out.
 */
#include "utility/TypedJson.h"

#include "utility/DocVariant.h"
#include "utility/Persistent.h"

namespace qul {

namespace {

// Writes a quoted value name. With twoTrimLeftEnumSets the name goes through AddTrimLeftLowerCase;
// otherwise it is JSON-escaped.
void AddName(TTextWriter& w, const std::string& name)
{
    w.Add('"');
    if (w.CustomOptions() & twoTrimLeftEnumSets)
        w.AddTrimLeftLowerCase(name);
    else
        w.AddJSONEscape(name);
    w.Add('"');
}

} // namespace

void AddTypedJSONEnum(TTextWriter& w, const TEnumTypeInfo& type, uint32_t value)
{
    const uint32_t options = w.CustomOptions();
    // A value with no entry in Names is always written as a number, whatever the options are.
    const bool named = value < type.Names.size();
    // The boolean option wins over the text option. It writes "name":true with no braces, so the
    // result only fits inside an enclosing object.
    if (named && (options & twoEnumSetsAsBooleanInRecord)) {
        AddName(w, type.Names[value]);
        w.AddNoJSONEscape(":true");
    } else if (named && (options & twoEnumSetsAsTextInRecord)) {
        AddName(w, type.Names[value]);
    } else {
        w.AddQ(value);
    }
}

void AddTypedJSONSet(TTextWriter& w, const TEnumTypeInfo& element, uint64_t bits)
{
    const uint32_t options = w.CustomOptions();
    const int highest = element.Highest();
    if (options & twoEnumSetsAsBooleanInRecord) {
        w.Add('{');
        // One member for every value 0..highest. Values from 64 up have no bit in `bits`, so they
        // always write false.
        for (int i = 0; i <= highest; ++i) {
            AddName(w, element.Names[size_t(i)]);
            w.Add(':');
            w.AddBoolean(i < 64 && (bits >> i) & 1);
            w.Add(',');
        }
        w.CancelLastComma();
        w.Add('}');
        return;
    }
    // Example: with highest 9 the set is written as bits & 0xFFFF.
    if (!(options & twoEnumSetsAsTextInRecord)) {
        // The set's storage: 1, 2 or 4 bytes, else its first 8 bytes signed.
        if (highest <= 7)
            w.AddQ(bits & 0xFF);
        else if (highest <= 15)
            w.AddQ(bits & 0xFFFF);
        else if (highest <= 31)
            w.AddQ(bits & 0xFFFFFFFF);
        else
            w.Add(int64_t(bits));
        return;
    }
    w.Add('[');
    // Mask of every valid value: highest 2 gives 0b111. Testing highest >= 63 first avoids
    // shifting by 64.
    const uint64_t all = highest >= 63 ? ~uint64_t(0) : (uint64_t(1) << (highest + 1)) - 1;
    // The star form applies only to sets of up to 32 values that have every bit set.
    if ((options & twoFullSetsAsStar) && highest <= 31 && (bits & all) == all) {
        w.AddNoJSONEscape("\"*\"]");
        return;
    }
    // Writes the names of the set bits, in value order.
    for (int i = 0; i <= highest && i < 64; ++i)
        if ((bits >> i) & 1) {
            AddName(w, element.Names[size_t(i)]);
            w.Add(',');
        }
    w.CancelLastComma();
    w.Add(']');
}

void WriteObject(TTextWriter& w, std::nullptr_t, uint32_t)
{
    w.AddNoJSONEscape("null");
}

void WriteObject(TTextWriter& w, std::string_view className, const std::exception& e, uint32_t)
{
    w.Add('{');
    w.Add('"');
    // The class name is written unescaped; only the message is escaped.
    w.AddNoJSONEscape(className);
    w.AddNoJSONEscape("\":\"");
    w.AddJSONEscape(e.what());
    w.AddNoJSONEscape("\"}");
}

void WriteObject(TTextWriter& w, const TRawUTF8List& list, uint32_t)
{
    w.Add('[');
    for (const auto& text : list.Texts()) {
        w.AddJSONString(text);
        w.Add(',');
    }
    w.CancelLastComma();
    w.Add(']');
}

void WriteObject(TTextWriter& w, const std::vector<std::u16string>& strings, uint32_t)
{
    w.Add('[');
    for (const auto& text : strings) {
        w.Add('"');
        w.AddJSONEscapeW(text);
        // Closes the string and adds the separator in one call.
        w.Add('"', ',');
    }
    w.CancelLastComma();
    w.Add(']');
}

void WriteObject(TTextWriter& w, const TQulPersistent* instance, uint32_t options)
{
    w.WriteObject(instance, options);
}

void TTextWriter::WriteObject(const TQulPersistent* instance, uint32_t options)
{
    // A null pointer makes dynamic_cast fail. That case, any non-list object, and any list without
    // woFullExpand all end in the null written at the end.
    if (const auto* list = dynamic_cast<const TQulList*>(instance); list && (options & woFullExpand)) {
        Add('{');
        AddInstanceName(list, ':');
        Add('[');
        // Items of a TQulObjectList are written as instance names; items of any other TQulList are
        // written as their address.
        const auto* objects = dynamic_cast<const TQulObjectList*>(list);
        for (int i = 0; i < list->Count(); ++i) {
            if (objects) {
                AddInstanceName(objects->Get(i), ',');
            } else { // untyped items: their address alone
                AddNoJSONEscape("\"(");
                AddPointer(reinterpret_cast<uintptr_t>(list->Get(i)));
                AddNoJSONEscape(")\",");
            }
        }
        CancelLastComma();
        AddNoJSONEscape("]}");
        return;
    }
    AddNoJSONEscape("null");
}

void AddObjArrayJSON(TTextWriter& w, const std::vector<TQulPersistent*>& objects, uint32_t options)
{
    w.Add('[');
    for (const TQulPersistent* o : objects) {
        WriteObject(w, o, options);
        w.Add(',');
    }
    w.CancelLastComma();
    w.Add(']');
}

void TTextWriter::AddJSON(std::string_view format, TVarRecs args, TVarRecs params)
{
    TVariant document;
    // The formatted text must parse as JSON. If it does not, a JSON null is written instead.
    if (!ParseJSONToVariant(FormatUTF8(format, args, params, true), document, JSON_OPTIONS_FAST))
        document = TVariant::Null();
    AddVariant(*this, document, TTextWriterKind::twJSONEscape);
}

} // namespace qul
