/*
 * Each described record pairs a plain struct with a function that builds its qul::TRecordType
 * once, on first call, and returns that same object on every later call. The text description
 * lists member names and types in the same order as the member pointers passed after it.
 * RecordType and NamedType both build on PartType. NamedType registers its named types before the
 * description that uses them is read.
 */
#pragma once
// Described records with every member kind the record readers handle.

#include "utility/JsonSerializers.h"
#include "utility/RecordJson.h"
#include "utility/TypedJson.h"

#include <array>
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
    // "X:integer Label:RawUTF8" pairs with &TPart::X and &TPart::Label, in that order; the
    // reference binds once, so this is built once.
    static const qul::TRecordType& t =
        qul::TRecordType::Make<TPart>("TFuzzPart", "X:integer Label:RawUTF8", &TPart::X, &TPart::Label);
    return t;
}

inline const qul::TRecordType& RecordType()
{
    // P and Parts are wrapped by Nested with PartType, while the text spells their members inline:
    // {…} for the single record, […] for the vector of records.
    static const qul::TRecordType& t = qul::TRecordType::Make<TRecord>(
        "TFuzzRecord",
        "A:integer B:RawUTF8 W:UnicodeString D:TDateTime Id:TGUID Blob:RawByteString Raw:RawJSON "
        "P:{X:integer Label:RawUTF8} L:array of integer Parts:[X:integer Label:RawUTF8] V:variant",
        &TRecord::A, &TRecord::B, &TRecord::W, &TRecord::D, &TRecord::Id, &TRecord::Blob, &TRecord::Raw,
        qul::Nested(&TRecord::P, PartType()), &TRecord::L, qul::Nested(&TRecord::Parts, PartType()), &TRecord::V);
    return t;
}

// Members of named types: an enumeration, a set, static arrays of texts,
// variants, records, 80-bit floats and enumerations, a binary value, and a
// dynamic array of enumeration values.
enum class TShade : uint8_t { fsRed, fsGreen, fsBlue };

struct TNamed {
    TShade Kind{};
    // A byte-sized field, described as the set TFuzzShades.
    uint8_t Mix = 0;
    std::array<std::string, 2> Names;
    std::array<qul::TVariant, 2> Values;
    std::array<TPart, 2> Parts;
    std::array<long double, 2> Levels{};
    std::array<TShade, 2> Shades{};
    uint32_t Bin = 0;
    std::vector<TShade> Row;
};

inline const qul::TRecordType& NamedType()
{
    // The lambda runs once, so each serializer is registered once, ahead of Make.
    static const qul::TRecordType& t = []() -> const qul::TRecordType& {
        using qul::TStaticArrayTypeInfo;
        // Static because its address goes into the set's type info below and must outlive this
        // lambda.
        static const qul::TEnumTypeInfo shade{"TFuzzShade", {"fsRed", "fsGreen", "fsBlue"}};
        qul::RegisterCustomJSONSerializerFromText(PartType());
        qul::RegisterCustomJSONSerializerFromTextSimpleType(shade);
        qul::RegisterCustomJSONSerializerFromTextSimpleType(qul::TSetTypeInfo{"TFuzzShades", &shade});
        // The element types TFuzzPart and TFuzzShade were registered just above, which is why this
        // loop comes after them.
        for (const TStaticArrayTypeInfo& array : {TStaticArrayTypeInfo{"TFuzzNames", "RawUTF8", 2},
                                                  TStaticArrayTypeInfo{"TFuzzValues", "Variant", 2},
                                                  TStaticArrayTypeInfo{"TFuzzParts", "TFuzzPart", 2},
                                                  TStaticArrayTypeInfo{"TFuzzLevels", "Extended", 2},
                                                  TStaticArrayTypeInfo{"TFuzzShadePair", "TFuzzShade", 2}})
            qul::RegisterCustomJSONSerializerFromTextSimpleType(array);
        qul::RegisterCustomJSONSerializerFromTextBinaryType("TFuzzBin", 4, 4);
        return qul::TRecordType::Make<TNamed>(
            "TFuzzNamed",
            "Kind:TFuzzShade Mix:TFuzzShades Names:TFuzzNames Values:TFuzzValues Parts:TFuzzParts "
            "Levels:TFuzzLevels Shades:TFuzzShadePair Bin:TFuzzBin Row:array of TFuzzShade",
            &TNamed::Kind, &TNamed::Mix, &TNamed::Names, &TNamed::Values, &TNamed::Parts, &TNamed::Levels,
            &TNamed::Shades, &TNamed::Bin, &TNamed::Row);
    }();
    return t;
}

} // namespace fuzzrecord
