// The binary loaders on arbitrary bytes: arrays of numbers, texts and variants,
// single variants, described records and the dictionary's compressed form. No read past the input,
// no allocation sized by an unchecked count, and what loads saves back equal.

#include "utility/Dictionary.h"
#include "utility/DynArray.h"

#include "FuzzRecordType.h"
#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

template <typename T>
void LoadArray(std::string_view bytes)
{
    std::vector<T> values;
    int count = 0;
    qul::TDynArray<T> a(values, &count);
    if (a.LoadFromBinary(bytes, true)) {
        std::vector<T> again;
        qul::TDynArray<T> b(again);
        if (!b.LoadFromBinary(a.SaveTo()) || b.Count() != a.Count())
            FuzzFail("saved data did not load back");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    LoadArray<int32_t>(bytes);
    LoadArray<double>(bytes);
    LoadArray<std::string>(bytes);
    LoadArray<std::u16string>(bytes);
    LoadArray<qul::TVariant>(bytes);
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
