// The in-place JSON readers on arbitrary text: values, names, counting,
// comment stripping, object pairs, re-formatting and XML (scalar texts written back
// whole, whatever the buffer size), documents (also with interned texts,
// strings holding JSON and a registered custom kind), variants one value at a
// time, dynamic arrays, set names, URL query forms and described records (also of named member
// types) stay inside the buffer.

#include "utility/DocVariant.h"
#include "utility/DynArray.h"
#include "utility/InvokeableVariant.h"
#include "utility/Json.h"
#include "utility/TextWriter.h"
#include "utility/TypeInfo.h"

#include "FuzzRecordType.h"
#include "FuzzSupport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string Copy(const uint8_t* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

void WalkValues(std::string text)
{
    char* p = text.data();
    for (int guard = 0; p && *p && guard < 100000; ++guard) {
        char* next;
        bool ws;
        char end;
        int len;
        qul::ParseJSONValueInPlace(p, next, &ws, &end, &len);
        if (!next)
            break;
        p = next;
    }
}

// A custom kind written as {"$pt":N}, which JSON reading asks first.
class TFuzzPointKind : public qul::TQulInvokeableVariantType {
public:
    TFuzzPointKind() : qul::TQulInvokeableVariantType("TFuzzPointKind", qul::NextCustomVariantCode()) {}
    bool TryJSONToVariant(char*& json, qul::TVariant& value, char* endOfValue) const override
    {
        static const char head[] = "{\"$pt\":";
        if (std::strncmp(json, head, sizeof(head) - 1) != 0)
            return false;
        char* end;
        const long long n = std::strtoll(json + sizeof(head) - 1, &end, 10);
        if (end == json + sizeof(head) - 1 || *end != '}')
            return false;
        char* p = end + 1;
        while (*p && uint8_t(*p) <= ' ')
            ++p;
        value = qul::TVariant::Ordinal(VarType(), n);
        if (endOfValue)
            *endOfValue = *p;
        json = *p ? p + 1 : nullptr;
        return true;
    }
    void ToJSON(qul::TTextWriter& w, const qul::TVariant& value, qul::TTextWriterKind) const override
    {
        w.AddNoJSONEscape("{\"$pt\":");
        w.Add(value.AsInt64Bits());
        w.Add('}');
    }
};

// Variants one after the other, as the dynamic-array and record readers take them.
void WalkVariants(std::string text, uint16_t options)
{
    char* p = text.data();
    for (int guard = 0; p && *p && guard < 100000; ++guard) {
        qul::TVariant v;
        char end;
        p = qul::LoadVariantFromJSON(v, p, &end, options);
    }
}

// What was read writes back as JSON that reads again, with a length counted
// right, and travels through the binary form.
void CheckWrittenBack(const qul::TVariant& v, uint16_t options)
{
    const std::string json = qul::VariantToJSONText(v);
    if (qul::VariantJSONTextLength(v) != int64_t(json.size()))
        FuzzFail("JSON text length counted wrong");
    qul::TVariant again;
    if (!qul::ParseJSONToVariant(json, again, options))
        FuzzFail("saved data did not load back");
    std::string bin;
    if (!qul::SaveVariantBinary(v, bin))
        FuzzFail("no binary form");
    qul::TVariant loaded;
    const auto* b = reinterpret_cast<const uint8_t*>(bin.data());
    if (qul::LoadVariantBinary(loaded, b, b + bin.size(), options) != b + bin.size())
        FuzzFail("binary form did not load back");
}

// A dynamic array read from the text writes back as JSON that reads again
// with the same count.
template <typename T>
void ReadArray(const std::string& text, qul::TDynArrayKind kind)
{
    std::vector<T> values;
    int count = 0;
    qul::TDynArray<T> a(values, &count);
    if (kind != qul::djNone)
        a.InitSpecific(kind);
    if (!a.LoadFromJSON(text))
        return;
    std::vector<T> again;
    int againCount = 0;
    qul::TDynArray<T> b(again, &againCount);
    if (kind != qul::djNone)
        b.InitSpecific(kind);
    const std::string json = a.SaveToJSON();
    // A first text that starts with the Base64 magic is the reserved one-string form.
    if (std::string_view(json).starts_with("[\"\xEF\xBF\xB0"))
        return;
    if (!b.LoadFromJSON(json) || b.Count() != a.Count())
        FuzzFail("array JSON did not load back");
}

// The re-writers in a writer of the smallest buffer give what a normal writer
// gives; a text that is one number, true, false or null (nothing after it) comes
// back as itself in every layout and as XML, and through SetText in a layout.
// What `write` adds to a writer of the smallest buffer and to a normal one; a
// difference fails with `what`. The normal writer's text is returned.
template <class Write>
std::string SameWithEitherBuffer(const std::string& input, const Write& write, const char* what)
{
    std::string texts[2];
    for (const int size : {qul::TTextWriter::MinBufferSize, 8192}) {
        std::string text = input;
        qul::TRawByteStringStream stream;
        qul::TTextWriter w(&stream, size);
        if (size < 256)
            w.SetBuffer(size);
        write(w, text.data());
        texts[size == 8192] = w.Text();
    }
    if (texts[0] != texts[1])
        FuzzFail(what);
    return texts[1];
}

void ReformatAndXML(const std::string& input)
{
    using F = qul::TTextWriterJSONFormat;
    std::string compact;
    bool same = true;
    for (F format : {F::jsonCompact, F::jsonHumanReadable, F::jsonUnquotedPropName, F::jsonUnquotedPropNameCompact}) {
        const std::string text = SameWithEitherBuffer(
            input,
            [format](qul::TTextWriter& w, char* json) {
                char end;
                w.AddJSONReformat(json, format, &end);
            },
            "re-formatted text depends on the buffer size");
        if (format == F::jsonCompact)
            compact = text;
        else
            same = same && text == compact;
    }
    const std::string xml = SameWithEitherBuffer(
        input,
        [](qul::TTextWriter& w, char* json) {
            char end;
            w.AddJSONToXML(json, {}, &end);
        },
        "XML text depends on the buffer size");

    // One scalar and nothing after it (the text up to its first zero byte).
    std::string scalar = input.c_str();
    if (std::any_of(scalar.begin(), scalar.end(), [](char c) { return uint8_t(c) < ' ' && !std::strchr("\t\r\n", c); }))
        return; // control characters end no value
    scalar.erase(0, std::min(scalar.size(), size_t(std::find_if(scalar.begin(), scalar.end(),
                                                                  [](char c) { return uint8_t(c) > ' '; }) -
                                                     scalar.begin())));
    while (!scalar.empty() && uint8_t(scalar.back()) <= ' ')
        scalar.pop_back();
    const bool number = !scalar.empty() && scalar.find_first_not_of("+-.0123456789Ee") == std::string::npos;
    if (!number && scalar != "true" && scalar != "false" && scalar != "null")
        return;
    std::string text = scalar;
    char* next = nullptr;
    if (number && !qul::ParseJSONValueInPlace(text.data(), next))
        return; // not a number the reader takes
    if (compact != scalar || !same || xml != scalar)
        FuzzFail("a scalar text was not written back as itself");
    qul::TRawByteStringStream stream;
    qul::TTextWriter w(&stream);
    w.AddNoJSONEscape(input);
    std::string laidOut;
    w.SetText(laidOut, F::jsonHumanReadable);
    if (laidOut != scalar)
        FuzzFail("SetText dropped a scalar");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input = Copy(data, size);
    WalkValues(input);
    ReadArray<int64_t>(input, qul::djNone);
    ReadArray<qul::Currency>(input, qul::djNone);
    ReadArray<std::string>(input, qul::djRawByteString);
    ReadArray<std::u16string>(input, qul::djNone);
    ReadArray<qul::TVariant>(input, qul::djNone);
    for (uint8_t options : {uint8_t(0), uint8_t(qul::soReadIgnoreUnknownFields)}) {
        fuzzrecord::TRecord r;
        qul::RecordLoadJSON(&r, input, fuzzrecord::RecordType(), options);
        // What a record of named types read writes back, also with its values as names.
        fuzzrecord::TNamed named;
        if (qul::RecordLoadJSON(&named, input, fuzzrecord::NamedType(), options)) {
            qul::RecordSaveJSON(&named, fuzzrecord::NamedType(), qul::soWriteHumanReadable);
            qul::TypedValueToJSON(&named, fuzzrecord::NamedType(),
                                  qul::twoEnumSetsAsTextInRecord | qul::twoFullSetsAsStar);
        }
    }
    {
        std::string text = input;
        char* p = text.data();
        qul::ParseJSONPropNameInPlace(p);
        qul::SkipJSONPropName(input.c_str());
        qul::SkipJSONItem(input.c_str(), true);
        qul::SkipJSONItem(input.c_str(), false);
        qul::SkipJSONArrayOrObject(input.c_str());
        qul::JSONArrayItemCount(input.c_str());
        qul::JSONArrayItemCount(input.c_str(), input.c_str() + input.size());
        qul::JSONObjectMemberCount(input.c_str());
        qul::IsValidPropName(input.c_str());
        const char* q = input.c_str();
        std::string name;
        while (qul::NextIdentifier(q, name))
            ;
    }
    {
        std::string text = input;
        qul::StripJSONComments(text.data());
        std::string names, values;
        qul::JSONObjectToArrays(text.c_str(), names, values);
    }
    // Skipping and copying items stays inside the text.
    {
        const std::string text = input;
        const char* begin = text.c_str();
        const char* end = begin + text.size();
        const auto inside = [&](const char* q) {
            if (q && (q < begin || q > end))
                FuzzFail("item routine left the buffer");
        };
        inside(qul::SkipJSONItems(begin, 3));
        inside(qul::SkipJSONUntilClose(begin, ']'));
        inside(qul::SkipJSONArrayOrObjectBounded(begin, end));
        qul::JSONArrayItemCountBounded(begin, end);
        const char* q = begin;
        std::string raw;
        qul::ReadJSONItemAsRawJSON(q, raw);
        inside(q);
    }
    // Name/value pairs point into the buffer, inside its bounds.
    for (const bool takeNested : {false, true}) {
        std::string text = input;
        qul::TNameValuePUTF8CharDynArray pairs;
        if (!qul::DecodeJSONObjectPairs(text.data(), pairs, takeNested))
            continue;
        const char* begin = text.data();
        const char* end = begin + text.size();
        for (const auto& pair : pairs) {
            if (pair.Name < begin || pair.Name + pair.NameLen > end || pair.NameLen < 0)
                FuzzFail("pair name outside the buffer");
            if (pair.Value && (pair.Value < begin || pair.Value + pair.ValueLen > end || pair.ValueLen < 0) &&
                std::strcmp(pair.Value, "1") != 0 && std::strcmp(pair.Value, "0") != 0)
                FuzzFail("pair value outside the buffer");
        }
    }
    ReformatAndXML(input);
    {
        static const qul::TEnumTypeInfo element{"TFuzz", {"fzOne", "fzTwo", "three"}};
        std::string text = input;
        char* p = text.data();
        char end;
        qul::GetSetNameValue(&element, p, end);
        qul::UrlEncodeJSONObject("/", input, {"skip"}, true);
    }
    {
        qul::TDocVariantData interned;
        interned.InitJSON(input, qul::dvoInternNames | qul::dvoInternValues | qul::dvoAllowDoubleValue);
    }
    // The pools keep only what documents still hold, so they do not grow run after run.
    qul::DocVariantType().InternNames().Clean(1);
    qul::DocVariantType().InternValues().Clean(1);
    qul::TQulInvokeableVariantType::RegisterVariantType<TFuzzPointKind>();
    const uint16_t withinString = qul::JSON_OPTIONS_FAST | qul::dvoJSONObjectParseWithinString;
    for (const uint16_t options : {qul::JSON_OPTIONS_FAST, withinString,
                                   uint16_t(withinString | qul::dvoJSONParseDoNotTryCustomVariants)}) {
        qul::TVariant v;
        if (qul::ParseJSONToVariant(input, v, options)) {
            CheckWrittenBack(v, options);
            const qul::TDocVariantData& doc = *v.DocPtr();
            doc.GetJsonByStartName("a");
            qul::TVariant some;
            doc.GetValuesByStartName("a", true, some);
        }
        WalkVariants(input, options);
    }
    WalkVariants(input, 0);
    qul::TVariant fast;
    qul::ParseJSONToVariantFast(input, fast);
    return 0;
}
