// The binary loaders on arbitrary bytes: arrays of every item kind (numbers,
// currency, dates, hashes, 8-bit, raw-byte, wide and UTF-16 texts, variants),
// single variants, described records and the dictionary's compressed form. No
// read past the input, no allocation sized by an unchecked count, what loads
// saves back equal, and its JSON reads back (equal where the text keeps every bit).

#include "utility/Dictionary.h"
#include "utility/DynArray.h"

#include "FuzzRecordType.h"
#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

enum class TJSONCheck { None, Count, Equal };

template <typename T>
void LoadArray(std::string_view bytes, qul::TDynArrayKind kind, TJSONCheck json)
{
    std::vector<T> values;
    int count = 0;
    qul::TDynArray<T> a(values, &count);
    if (kind != qul::djNone)
        a.InitSpecific(kind);
    if (!a.LoadFromBinary(bytes, true))
        return;
    std::vector<T> again;
    qul::TDynArray<T> b = qul::TDynArray<T>::InitLike(a, again);
    if (!b.LoadFromBinary(a.SaveTo()) || !b.Equals(a, true))
        FuzzFail("saved data did not load back equal");
    if (json == TJSONCheck::None)
        return;
    // A first text that starts with the Base64 magic reads as the one-string
    // binary form of the whole array: the format reserves that start.
    const std::string text = a.SaveToJSON();
    if (json == TJSONCheck::Count && std::string_view(text).starts_with("[\"\xEF\xBF\xB0"))
        return;
    b.Clear();
    if (!b.LoadFromJSON(text) || b.Count() != a.Count())
        FuzzFail("JSON did not load back");
    if (json == TJSONCheck::Equal && !b.Equals(a, true))
        FuzzFail("JSON did not load back equal");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    using enum TJSONCheck;
    LoadArray<int32_t>(bytes, qul::djNone, Equal);
    LoadArray<double>(bytes, qul::djNone, None); // NaN and infinities are written as texts
    LoadArray<qul::Currency>(bytes, qul::djNone, Equal);
    LoadArray<qul::TTimeLog>(bytes, qul::djTimeLog, Count);
    LoadArray<qul::TDateTime>(bytes, qul::djDateTime, None);
    LoadArray<qul::TDateTime>(bytes, qul::djDateTimeMS, None);
    LoadArray<qul::TGUID>(bytes, qul::djNone, Equal);
    LoadArray<qul::THash256>(bytes, qul::djNone, Equal);
    LoadArray<qul::THash512>(bytes, qul::djNone, Equal);
    LoadArray<std::string>(bytes, qul::djRawUTF8, Count);
    LoadArray<std::string>(bytes, qul::djWinAnsi, Count);
    LoadArray<std::string>(bytes, qul::djRawByteString, Equal);
    LoadArray<std::u16string>(bytes, qul::djString, Count);
    LoadArray<std::u16string>(bytes, qul::djWideString, Count);
    LoadArray<qul::TVariant>(bytes, qul::djNone, None);
    LoadArray<std::vector<int32_t>>(bytes, qul::djNone, Equal);
    for (uint16_t options : {uint16_t(0), qul::JSON_OPTIONS_FAST}) {
        const uint8_t* p = data;
        const uint8_t* end = data + size;
        for (int guard = 0; p && p < end && guard < 10000; ++guard) {
            qul::TVariant v;
            p = qul::LoadVariantBinary(v, p, end, options);
        }
    }
    {
        fuzzrecord::TRecord r;
        if (qul::RecordLoad(&r, bytes, fuzzrecord::RecordType())) {
            fuzzrecord::TRecord again;
            if (!qul::RecordLoad(&again, qul::RecordSave(&r, fuzzrecord::RecordType()), fuzzrecord::RecordType()) ||
                !qul::RecordEquals(&r, &again, fuzzrecord::RecordType()))
                FuzzFail("saved record did not load back equal");
        }
    }
    {
        const qul::TRecordType& type = fuzzrecord::NamedType();
        fuzzrecord::TNamed r;
        if (qul::RecordLoad(&r, bytes, type)) {
            fuzzrecord::TNamed again;
            if (!qul::RecordLoad(&again, qul::RecordSave(&r, type), type) ||
                !qul::RecordEquals(&r, &again, type))
                FuzzFail("saved record of named types did not load back equal");
        }
    }
    qul::TQulDictionary<std::string, std::string> dict;
    dict.LoadFromBinary(bytes);
    qul::TQulDictionary<int32_t, qul::TVariant> byNumber;
    byNumber.LoadFromBinary(bytes);
    return 0;
}
