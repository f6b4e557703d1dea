#pragma once
// A described record with every member kind the record readers handle.

#include "utility/RecordJson.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fuzzrecord {

struct TPart {
    int32_t X = 0;
    std::string Label;
};

struct TRecord {
    int32_t A = 0;
    std::string B;
    std::u16string W;
    double D = 0;
    qul::TGUID Id{};
    std::string Blob;
    std::string Raw;
    TPart P;
    std::vector<int32_t> L;
    std::vector<TPart> Parts;
    qul::TVariant V;
};

inline const qul::TRecordType& PartType()
{
    static const qul::TRecordType& t =
        qul::TRecordType::Make<TPart>("TFuzzPart", "X:integer Label:RawUTF8", &TPart::X, &TPart::Label);
    return t;
}

inline const qul::TRecordType& RecordType()
{
    static const qul::TRecordType& t = qul::TRecordType::Make<TRecord>(
        "TFuzzRecord",
        "A:integer B:RawUTF8 W:UnicodeString D:TDateTime Id:TGUID Blob:RawByteString Raw:RawJSON "
        "P:{X:integer Label:RawUTF8} L:array of integer Parts:[X:integer Label:RawUTF8] V:variant",
        &TRecord::A, &TRecord::B, &TRecord::W, &TRecord::D, &TRecord::Id, &TRecord::Blob, &TRecord::Raw,
        qul::Nested(&TRecord::P, PartType()), &TRecord::L, qul::Nested(&TRecord::Parts, PartType()), &TRecord::V);
    return t;
}

} // namespace fuzzrecord
