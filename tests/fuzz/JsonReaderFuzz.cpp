// The in-place JSON readers on arbitrary text: values, names, counting,
// comment stripping, re-formatting, XML, documents (also with interned texts),
// set names, URL query forms and described records (also of named member types)
// stay inside the buffer.

#include "utility/DocVariant.h"
#include "utility/InvokeableVariant.h"
#include "utility/Json.h"
#include "utility/TextWriter.h"
#include "utility/TypeInfo.h"

#include "FuzzRecordType.h"
#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input = Copy(data, size);
    WalkValues(input);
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
    for (auto format : {qul::TTextWriterJSONFormat::jsonCompact, qul::TTextWriterJSONFormat::jsonHumanReadable,
                        qul::TTextWriterJSONFormat::jsonUnquotedPropNameCompact}) {
        std::string text = input;
        qul::TRawByteStringStream stream;
        qul::TTextWriter w(&stream);
        char end;
        w.AddJSONReformat(text.data(), format, &end);
        w.Text();
    }
    {
        std::string text = input;
        qul::TRawByteStringStream stream;
        qul::TTextWriter w(&stream);
        char end;
        w.AddJSONToXML(text.data(), {}, &end);
        w.Text();
    }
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
    qul::TDocVariantData doc;
    if (doc.InitJSON(input, qul::JSON_OPTIONS_FAST)) {
        // What was read writes back as JSON that reads again.
        qul::TDocVariantData again;
        if (!again.InitJSON(doc.ToJSON(), qul::JSON_OPTIONS_FAST))
            FuzzFail("saved data did not load back");
    }
    return 0;
}
