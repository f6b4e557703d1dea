#pragma once
// The kinds of dynamic-array items (what the leading field of an item holds), their
// fixed sizes and names, and the JSON of one item of a simple kind.
//
// C++ storage of each kind: djBoolean bool; djByte .. djQWord integers of 1, 2, 4
// or 8 bytes; djSingle float; djDouble, djDateTime, djDateTimeMS double; djCurrency
// the scaled 64-bit integer (Currency or int64_t); djTimeLog TTimeLog; djRawUTF8,
// djWinAnsi (Windows-1252 bytes), djRawByteString std::string; djString,
// djWideString, djQulUnicode std::u16string; djHash128/256/512 16/32/64 plain
// bytes (TGUID, THash256, THash512); djVariant TVariant.

#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>

namespace qul {

class TTextWriter;
struct TRecordType;

enum TDynArrayKind : uint8_t {
    djNone, djBoolean, djByte, djWord, djInteger, djCardinal, djSingle, djInt64, djQWord, djDouble,
    djCurrency, djTimeLog, djDateTime, djDateTimeMS, djRawUTF8, djWinAnsi, djString, djRawByteString,
    djWideString, djQulUnicode, djHash128, djHash256, djHash512, djInterface, djVariant, djCustom,
};
inline constexpr int DynArrayKindCount = djCustom + 1;

// Bytes of the leading field each kind looks at (texts count as one 4-byte reference).
inline constexpr int KnownTypeSize[DynArrayKindCount] = {0, 1, 1, 2, 4, 4, 4, 8, 8, 8, 8, 8, 8,
                                                         8, 4, 4, 4, 4, 4, 4, 16, 32, 64, 4, 16, 0};

// "djRawUTF8" and so on.
std::string_view DynArrayKindName(TDynArrayKind kind);
// The name of the array of an element type: "std::vector<int>" and so on.
std::string DynArrayTypeName(const std::type_info& element);

// The kinds held in plain bytes (numbers, dates, hashes), and those JSON gives as strings.
constexpr bool DynArrayKindIsPlain(TDynArrayKind k)
{
    return (k >= djBoolean && k <= djDateTimeMS) || (k >= djHash128 && k <= djHash512);
}
constexpr bool DynArrayKindIsText(TDynArrayKind k) { return k >= djTimeLog && k <= djHash512; }

struct THash256 {
    uint8_t b[32];
};
struct THash512 {
    uint8_t b[64];
};

// The leading field of a described record, for comparing, hashing and copying by
// kind: its kind (djNone when none fits the C++ layout of the sample record), the
// bytes that kind covers, and the plain bytes before the first managed member
// (text, variant, array or record holding one).
struct TRecordFirstField {
    TDynArrayKind Kind = djNone;
    int KnownSize = 0;
    int PlainBytes = 0;
};
TRecordFirstField RecordFirstField(const TRecordType& type, const void* sample, size_t size);

// The JSON of one item of a kind from djBoolean to djHash512, or djVariant.
void AddDynArrayItemJSON(TTextWriter& w, TDynArrayKind kind, const void* item);
// Reads one such item in place at p: the position after the separator that
// follows it (given in ec), or nullptr when the value is missing or is a string
// where the kind wants a number (or the reverse).
char* LoadDynArrayItemJSON(char* p, TDynArrayKind kind, void* item, char& ec, uint16_t variantOptions);

} // namespace qul
