// Documents written out: JSON (whole, non-expanded, or the members of a name
// prefix), texts, CSV, name/value pairs, URL queries and argument lists.
#include "utility/DocVariant.h"

#include "utility/Json.h"
#include "utility/JsonInternal.h"
#include "utility/TextCompare.h"

namespace qul {

namespace {

void AddDocMemberName(TTextWriter& w, const std::string& name, bool extended)
{
    // Extended JSON writes a valid identifier bare, as in {id:1}. Every other name, and every name
    // in standard mode, is written as a quoted JSON string.
    if (extended && IsValidPropName(name.c_str()))
        w.AddNoJSONEscape(name);
    else
        w.AddJSONString(name);
    w.Add(':');
}

} // namespace

void TDocVariantData::WriteJSON(TTextWriter& w) const
{
    const TDocVariantKind kind = Kind();
    // A document of undefined kind is written as null.
    if (kind == TDocVariantKind::dvUndefined) {
        w.AddNoJSONEscape("null");
        return;
    }
    // Nesting no reader accepts (or a document that holds itself) stops here.
    const json_detail::TJSONNesting level;
    if (!level.Ok())
        throw EQulException(FormatUTF8("JSON nesting deeper than % levels", {JSON_MAX_DEPTH}));
    const uint32_t saved = w.CustomOptions();
    // A force flag the caller already set wins. Only when neither flag is set does the document's
    // own option choose the mode.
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
        if (kind == TDocVariantKind::dvObject)
            AddDocMemberName(w, VName[size_t(i)], extended);
        AddVariant(w, VValue[size_t(i)], TTextWriterKind::twJSONEscape);
    }
    w.Add(kind == TDocVariantKind::dvObject ? '}' : ']');
    // The caller's flags are put back, so the mode chosen here does not outlast this document.
    w.CustomOptions() = saved;
}

std::string TDocVariantData::ToJSON(TTextWriterJSONFormat format) const
{
    // No text around the JSON.
    return ToJSON({}, {}, format);
}

std::string TDocVariantData::ToJSON(std::string_view prefix, std::string_view suffix,
                                    TTextWriterJSONFormat format) const
{
    TRawByteStringStream stream;
    TTextWriterWithEcho w(&stream, TTextWriter::StackBufferSize);
    // The prefix and suffix are written as they stand, with no escaping.
    w.AddNoJSONEscape(prefix);
    WriteJSON(w);
    w.AddNoJSONEscape(suffix);
    std::string text;
    w.SetText(text, format);
    return text;
}

std::vector<std::string> TDocVariantData::ToRawUTF8DynArray() const
{
    // Objects throw. A document of undefined kind gives an empty list; an array gives one text per
    // item.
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
    // Inherits ToRawUTF8DynArray's rule: an object throws.
    const auto texts = ToRawUTF8DynArray();
    return JoinTexts(texts, separator);
}

std::string TDocVariantData::ToNonExpandedJSON() const
{
    // Anything but an array gives an empty text; an empty array gives [].
    if (Kind() != TDocVariantKind::dvArray)
        return {};
    if (VCount == 0)
        return "[]";
    // The first row decides the field count and the names, so it must be a non-empty object.
    const TDocVariantData* first = VValue[0].DocPtr();
    if (!first || first->Kind() != TDocVariantKind::dvObject || first->VCount == 0)
        throw EDocVariant("ToNonExpandedJSON: Value[0] is not an object");
    const int fields = first->VCount;
    TRawByteStringStream stream;
    TTextWriterWithEcho w(&stream);
    // For rows {a:1,b:2} and {a:3,b:4}, the output is
    // {"fieldCount":2,"rowCount":2,"values":["a","b",1,2,3,4]}.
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
        // Every row, including the first, must be an object with exactly the first row's field
        // count.
        if (!row || row->Kind() != TDocVariantKind::dvObject || row->VCount != fields)
            throw EDocVariant(FormatUTF8("ToNonExpandedJSON: Value[%] not expected object", {r}));
        for (int f = 0; f < fields; ++f) {
            const std::string &field = row->VName[size_t(f)], &expected = first->VName[size_t(f)];
            // Names are compared by position through SameIdentifier, so the same fields in another
            // order throw.
            if (!SameIdentifier(field, expected))
                throw EDocVariant(
                    FormatUTF8("ToNonExpandedJSON: Value[%] field=% expected=%", {r, field, expected}));
            AddVariant(w, row->VValue[size_t(f)]);
            w.Add(',');
        }
    }
    // At least one field was written, so a trailing comma is always there to remove.
    w.CancelLastComma();
    w.AddNoJSONEscape("]}");
    return w.Text();
}

std::string TDocVariantData::ToTextPairs(std::string_view nameValueSep, std::string_view itemSep,
                                         TTextWriterKind escape) const
{
    // Arrays throw; an undefined document or an empty object gives an empty text.
    if (Kind() == TDocVariantKind::dvArray)
        throw EDocVariant("ToTextPairs expects a dvObject");
    if (Kind() != TDocVariantKind::dvObject || VCount == 0)
        return {};
    TRawByteStringStream stream;
    TTextWriterWithEcho w(&stream, TTextWriter::StackBufferSize);
    for (int i = 0; i < VCount; ++i) {
        if (i)
            w.AddNoJSONEscape(itemSep);
        // Names are written without escaping; values use the requested escape. With "=" and "&",
        // members a:1 and b:2 give a=1&b=2.
        w.AddNoJSONEscape(VName[size_t(i)].Str());
        w.AddNoJSONEscape(nameValueSep);
        AddVariant(w, VValue[size_t(i)], escape);
    }
    return w.Text();
}

std::string TDocVariantData::ToUrlEncode(std::string_view uriRoot) const
{
    // The object is first written as JSON in the default format.
    return UrlEncodeJSONObject(uriRoot, ToJSON());
}

std::string TDocVariantData::GetJsonByStartName(std::string_view prefix) const
{
    // Any document that is not a non-empty object gives the text null.
    if (Kind() != TDocVariantKind::dvObject || VCount == 0)
        return "null";
    TRawByteStringStream stream;
    TTextWriterWithEcho w(&stream, TTextWriter::StackBufferSize);
    // The mode comes from the document's own option only, unlike WriteJSON, which gives way to the
    // writer's flags.
    const bool extended = VOptions & dvoSerializeAsExtendedJson;
    w.Add('{');
    for (int i = 0; i < VCount; ++i) {
        const std::string& name = VName[size_t(i)];
        if (!NameStartsWith(name, prefix))
            continue;
        AddDocMemberName(w, name, extended);
        AddVariant(w, VValue[size_t(i)], TTextWriterKind::twJSONEscape);
        w.Add(',');
    }
    w.CancelLastComma();
    w.Add('}');
    return w.Text();
}

void TDocVariantData::GetValuesByStartName(std::string_view prefix, bool trimPrefix, TVariant& result) const
{
    // result is only written at the end: it may be the variant holding this document.
    if (prefix.empty()) {
        // An empty prefix gives a copy of the whole document.
        result = TVariant::Doc(*this);
        return;
    }
    if (Kind() != TDocVariantKind::dvObject || VCount == 0) {
        result = TVariant::Null();
        return;
    }
    // The same cut NameStartsWith applies, so trimming removes exactly the part compared: with
    // prefix "user", the name "userName" becomes "Name".
    const std::string_view cut = prefix.substr(0, MaxNamePrefix);
    TDocVariantData found;
    found.InitFast(0, TDocVariantKind::dvObject);
    for (int i = 0; i < VCount; ++i) {
        const std::string_view name = VName[size_t(i)].Str();
        if (NameStartsWith(name, cut))
            found.AddValue(trimPrefix ? name.substr(cut.size()) : name, VValue[size_t(i)]);
    }
    result = TVariant::Doc(std::move(found));
}

std::vector<TVarRec> TDocVariantData::ToArrayOfConst() const
{
    // Objects throw, an undefined document gives no arguments, and an array gives one argument per
    // item.
    if (Kind() == TDocVariantKind::dvObject)
        throw EDocVariant("ToArrayOfConst expects a dvArray");
    std::vector<TVarRec> args;
    if (Kind() == TDocVariantKind::dvArray)
        for (int i = 0; i < VCount; ++i)
            args.emplace_back(VValue[size_t(i)]);
    return args;
}

} // namespace qul
