/*
 * Converts records described by a TRecordType to and from JSON text. Writing walks the members in
 * layout order through WriteRecord and WriteValue, which dispatch on each node's property type,
 * optionally skip default members and indent human-readable output. Reading parses a writable
 * buffer in place: ReadObject expects members in layout order and hands over to ReadByPosition
 * when a name is out of order, while ReadValue dispatches to the readers for arrays, custom types,
 * variants, raw JSON and simple values. Every reader returns the position after the value, or
 * nullptr on failure, and stores the separator that followed the value in ec, which callers use to
 * decide whether more members or items follow.
 */
#include "utility/RecordJson.h"

#include "utility/JsonSerializers.h"

#include "utility/ArrayRoutines.h"
#include "utility/DateTime.h"
#include "utility/DocVariant.h"
#include "utility/FloatText.h"
#include "utility/Json.h"
#include "utility/JsonInternal.h"
#include "utility/TextCompare.h"
#include "utility/TextWriter.h"
#include "utility/TypeInfo.h"
#include "utility/TypedJson.h"
#include "utility/Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

namespace qul {

using enum TJSONCustomParserRTTIType;
using namespace json_detail;

namespace {

// Returned in place of a null next pointer, so that reaching the end of the text is not mistaken
// for a failure.
char EmptyText[1] = {0};

bool IsWide(TJSONCustomParserRTTIType t)
{
    return t == ptString || t == ptQulUnicode || t == ptUnicodeString || t == ptWideString;
}

bool NeedsString(TJSONCustomParserRTTIType t)
{
    // Types whose JSON form must be quoted; ReadSimple rejects a value whose quoting differs from
    // this.
    return t == ptRawUTF8 || IsWide(t) || t == ptDateTime || t == ptDateTimeMS || t == ptGUID;
}

int BinaryFieldSize(const TJSONRecordNode& node)
{
    int dataSize = 0, fieldSize = 0;
    // A binary type named in CustomTypeName gives its own field size; any other node uses its
    // layout DataSize.
    return TypeNameToSimpleBinary(node.CustomTypeName, dataSize, fieldSize) ? fieldSize : node.DataSize;
}

bool AllZero(const void* p, size_t n)
{
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i])
            return false;
    return true;
}

// ---- writing

void WriteRecord(TTextWriter& w, const void* record, const TRecordType& type, uint8_t options);

bool IsDefault(const void* data, const TBoundMember& m);

bool AllMembersZero(const void* record, const TRecordType& type);

// Whether the member's bytes in the 32-bit layout are all zero: no text, no
// array, an empty variant, zero numbers and zero bytes of custom members.
bool ZeroBytes(const void* data, const TBoundMember& m)
{
    // Unlike IsDefault, a custom member counts as zero here when all its bytes are zero.
    switch (m.Node->PropertyType) {
    case ptRecord: return AllMembersZero(data, *m.Record);
    // Only an empty variant counts; a null variant does not.
    case ptVariant: return static_cast<const TVariant*>(data)->VType() == varEmpty;
    case ptCustom:
        if (m.Item) {
            for (int i = 0; i < m.Count; ++i)
                if (!ZeroBytes(m.ItemAt(data, i), *m.Item))
                    return false;
            return true;
        }
        if (m.Record)
            return AllMembersZero(data, *m.Record);
        return AllZero(data, size_t(m.Node->DataSize));
    default: return IsDefault(data, m);
    }
}

bool AllMembersZero(const void* record, const TRecordType& type)
{
    for (const auto& sub : type.Members)
        if (!ZeroBytes(sub.At(record), sub))
            return false;
    return true;
}

bool IsDefault(const void* data, const TBoundMember& m)
{
    const TJSONRecordNode& node = *m.Node;
    switch (node.PropertyType) {
    case ptArray: return m.Vector.Size(data) == 0;
    case ptVariant: return static_cast<const TVariant*>(data)->IsEmptyOrNull();
    // Custom members are never default, so soWriteIgnoreDefault always writes them; only a nested
    // record looks at their bytes through ZeroBytes.
    case ptCustom: return false;
    // A nested record is left out when all its bytes are zero, custom members included.
    case ptRecord: return AllMembersZero(data, *m.Record);
    case ptRawUTF8:
    case ptRawByteString:
    case ptRawJSON: return static_cast<const std::string*>(data)->empty();
    default:
        if (IsWide(node.PropertyType))
            return static_cast<const std::u16string*>(data)->empty();
        return AllZero(data, size_t(node.DataSize));
    }
}

void WriteValue(TTextWriter& w, const void* data, const TJSONRecordNode& node, const TBoundMember* m, uint8_t options);

// The unsigned value of 1, 2, 4 or 8 bytes.
uint64_t LoadBits(const void* data, int size)
{
    uint64_t v = 0;
    // At most 8 bytes are copied into a zeroed 64-bit value, so bytes beyond the given size read
    // as zero.
    std::memcpy(&v, data, size_t(std::min(size, 8)));
    return v;
}

void StoreBits(void* data, int size, uint64_t v)
{
    std::memcpy(data, &v, size_t(std::min(size, 8)));
}

// Members of the named simple types: enumerations and sets by the writer's
// options, static arrays item by item, binary values as hexadecimal.
void WriteCustom(TTextWriter& w, const void* data, const TJSONRecordNode& node, uint8_t options)
{
    const TJSONSimpleType* type = FindJSONSimpleType(node.CustomTypeName);
    if (type && type->Kind == TJSONSimpleKind::skEnumeration) {
        // The enumeration value is narrowed to 32 bits before it is written.
        AddTypedJSONEnum(w, *type->Enum, uint32_t(LoadBits(data, type->DataSize)));
    } else if (type && type->Kind == TJSONSimpleKind::skSet) {
        AddTypedJSONSet(w, *type->Enum, LoadBits(data, type->DataSize));
    } else if (type && type->Kind == TJSONSimpleKind::skStaticArray) {
        // Plain items (an element of a dynamic array) lie at their layout size.
        w.Add('[');
        for (int i = 0; i < type->Count; ++i) {
            // Items lie back to back at multiples of the item's DataSize.
            const void* item = static_cast<const char*>(data) + i * type->Item.DataSize;
            WriteValue(w, item, type->Item, nullptr, options);
            w.Add(',');
        }
        w.CancelLastComma();
        w.Add(']');
    } else {
        // A binary field of at most 8 bytes that is all zero is written as "", which ReadSimple
        // accepts back as zero; other values are written as quoted hexadecimal.
        const int field = BinaryFieldSize(node);
        if (field <= 8 && AllZero(data, size_t(field)))
            w.AddNoJSONEscape("\"\"");
        else
            w.AddBinToHexDisplayQuoted(data, size_t(field));
    }
}

void WriteValue(TTextWriter& w, const void* data, const TJSONRecordNode& node, const TBoundMember* m, uint8_t options)
{
    switch (node.PropertyType) {
    case ptBoolean: w.AddBoolean(*static_cast<const bool*>(data)); break;
    case ptByte: w.AddQ(*static_cast<const uint8_t*>(data)); break;
    case ptWord: w.AddQ(*static_cast<const uint16_t*>(data)); break;
    case ptCardinal: w.AddQ(*static_cast<const uint32_t*>(data)); break;
    case ptInteger: w.Add(*static_cast<const int32_t*>(data)); break;
    case ptInt64:
    case ptID:
    case ptTimeLog: w.Add(*static_cast<const int64_t*>(data)); break;
    case ptQWord: w.AddQ(*static_cast<const uint64_t*>(data)); break;
    case ptCurrency: w.AddCurr64(*static_cast<const int64_t*>(data)); break;
    case ptDouble: w.AddDouble(*static_cast<const double*>(data)); break;
    case ptSingle: w.AddSingle(*static_cast<const float*>(data)); break;
    // Special values come out as the quoted texts that ReadSimple reads back through
    // ShortNanToValue.
    case ptExtended: w.AddNoJSONEscape(ExtendedToShortNan(*static_cast<const long double*>(data), 18, false)); break;
    case ptDateTime:
    case ptDateTimeMS:
        w.AddDateTime(*static_cast<const double*>(data), 'T', '"', node.PropertyType == ptDateTimeMS);
        break;
    case ptGUID: {
        char text[40];
        w.Add('"');
        // GUIDToText returns the end of the text it wrote, so the length is the distance from the
        // buffer start.
        w.AddNoJSONEscape(std::string_view(text, size_t(GUIDToText(*static_cast<const TGUID*>(data), text) - text)));
        w.Add('"');
        break;
    }
    case ptRawUTF8: w.AddJSONString(*static_cast<const std::string*>(data)); break;
    case ptRawJSON: w.AddRawJSON(*static_cast<const std::string*>(data)); break;
    case ptRawByteString: {
        const auto& s = *static_cast<const std::string*>(data);
        // Read back by ReadSimple through Base64MagicToBin, which requires a quoted value.
        w.WrBase64(s.data(), s.size(), true);
        break;
    }
    case ptVariant: AddVariant(w, *static_cast<const TVariant*>(data), TTextWriterKind::twJSONEscape); break;
    case ptRecord: WriteRecord(w, data, *m->Record, options); break;
    case ptArray: {
        w.Add('[');
        // The level is raised so AddCRAndIndent puts items one step deeper; it is lowered again
        // after the closing bracket.
        ++w.HumanReadableLevel();
        const size_t n = m->Vector.Size(data);
        for (size_t i = 0; i < n; ++i) {
            if (options & soWriteHumanReadable)
                w.AddCRAndIndent();
            const void* item = m->Vector.At(const_cast<void*>(data), i);
            if (m->Record)
                WriteRecord(w, item, *m->Record, options);
            else
                WriteValue(w, item, *m->Element, nullptr, options);
            w.Add(',');
        }
        w.CancelLastComma();
        w.Add(']');
        --w.HumanReadableLevel();
        break;
    }
    case ptCustom:
        if (m && m->Item) {
            w.Add('[');
            for (int i = 0; i < m->Count; ++i) {
                WriteValue(w, m->ItemAt(data, i), *m->Item->Node, m->Item.get(), options);
                w.Add(',');
            }
            w.CancelLastComma();
            w.Add(']');
        } else if (m && m->Record) {
            // A custom member bound to a record goes through AddRecordJSON, which is not passed
            // this call's options.
            AddRecordJSON(w, data, *m->Record);
        } else {
            WriteCustom(w, data, node, options);
        }
        break;
    default:
        if (IsWide(node.PropertyType)) {
            w.Add('"');
            w.AddJSONEscapeW(*static_cast<const std::u16string*>(data));
            w.Add('"');
        }
        break;
    }
}

// A quoted name may hold characters that JSON escapes; a name left unquoted
// (twoForceJSONExtended) must read back as one identifier, else it is quoted.
void AddMemberName(TTextWriter& w, std::string_view name)
{
    const bool unquoted = w.CustomOptions() & twoForceJSONExtended;
    // A name with an embedded zero cannot stay bare, since IsValidPropName only sees the text
    // before that zero. With twoForceJSONExtended, id stays bare but my name is quoted; without
    // the option, a name needing escapes goes through AddJSONString.
    if (unquoted && name.find('\0') == std::string_view::npos && IsValidPropName(std::string(name).c_str())) {
        w.AddProp(name);
        return;
    }
    if (!unquoted && !NeedsJSONEscape(name.data(), name.size())) {
        w.AddProp(name);
        return;
    }
    w.AddJSONString(name);
    w.Add(':');
}

void WriteRecord(TTextWriter& w, const void* record, const TRecordType& type, uint8_t options)
{
    const bool human = options & soWriteHumanReadable;
    w.Add('{');
    ++w.HumanReadableLevel();
    for (const auto& m : type.Members) {
        const void* data = m.At(record);
        // Under soWriteIgnoreDefault, default members are left out entirely, name included.
        if ((options & soWriteIgnoreDefault) && IsDefault(data, m))
            continue;
        if (human)
            w.AddCRAndIndent();
        AddMemberName(w, m.Node->Name);
        if (human)
            w.Add(' ');
        WriteValue(w, data, *m.Node, &m, options);
        w.Add(',');
    }
    w.CancelLastComma();
    --w.HumanReadableLevel();
    if (human)
        w.AddCRAndIndent();
    w.Add('}');
}

// ---- reading

bool IsNull(const char* p)
{
    // The word must be followed by a character that ends a value, so nullx is not read as null.
    return std::strncmp(p, "null", 4) == 0 && (JSONCharClasses[uint8_t(p[4])] & jcEndOfJSONValueField);
}

// After a closing bracket or a skipped word: blanks, then the separator is
// reported and consumed.
char* ReportSeparator(char* p, char& ec)
{
    p = SkipBlanks(p);
    ec = *p;
    // At the end of the text ec becomes 0 and the pointer stays on the terminator.
    return *p ? p + 1 : p;
}

char* ReadObject(char* p, void* record, const TRecordType& type, uint8_t options, char& ec);
char* ReadValue(char* p, void* data, const TJSONRecordNode& node, const TBoundMember* m, uint8_t options, char& ec);

char* ReadArray(char* p, void* vec, const TBoundMember& m, uint8_t options, char& ec)
{
    p = SkipBlanks(p);
    // A null array empties the vector and counts as a successful read.
    if (IsNull(p)) {
        m.Vector.Resize(vec, 0);
        return ReportSeparator(p + 4, ec);
    }
    if (*p != '[')
        return nullptr;
    ++p;
    while (*p == ' ')
        ++p;
    m.Vector.Resize(vec, 0);
    if (*SkipBlanks(p) == ']')
        return ReportSeparator(SkipBlanks(p) + 1, ec);
    // The items are counted ahead within a bounded look-ahead.
    const int known = JSONArrayItemCount(p, p + strnlen(p, 131072));
    size_t room = known > 0 ? size_t(known) : 512;
    m.Vector.Resize(vec, room);
    size_t n = 0;
    for (;;) {
        if (n == room) {
            // More items than were counted means the count is inconsistent, so the read fails.
            if (known > 0)
                break; // more items than counted
            room = size_t(NextGrow(std::ptrdiff_t(room)));
            m.Vector.Resize(vec, room);
        }
        void* item = m.Vector.At(vec, n);
        p = m.Record ? ReadObject(p, item, *m.Record, options, ec) : ReadValue(p, item, *m.Element, nullptr, options, ec);
        if (!p)
            break;
        ++n;
        if (ec == ',')
            continue;
        // A counted array must end at exactly that many items.
        if (ec != ']' || (known > 0 && n != size_t(known)))
            break;
        // An uncounted array is trimmed from its grown room down to the items read.
        if (known <= 0)
            m.Vector.Resize(vec, n);
        return ReportSeparator(p, ec);
    }
    // Any failure leaves the vector empty.
    m.Vector.Resize(vec, 0);
    return nullptr;
}

// The zero value of a simple member (false, 0, an empty text).
void StoreZero(void* data, const TJSONRecordNode& node)
{
    const auto t = node.PropertyType;
    if (t == ptRawUTF8 || t == ptRawByteString || t == ptRawJSON)
        static_cast<std::string*>(data)->clear();
    else if (IsWide(t))
        static_cast<std::u16string*>(data)->clear();
    else if (t == ptBoolean)
        *static_cast<bool*>(data) = false;
    else if (t == ptExtended)
        *static_cast<long double*>(data) = 0;
    else
        std::memset(data, 0, size_t(node.DataSize));
}

// A whole number stored as written, or false when it does not fit T.
template <typename T>
bool StoreWhole(void* data, std::string_view text, int scale = 0)
{
    // Values outside T's range are refused rather than truncated: "300" for a byte fails. Currency
    // passes a scale of 4 to the parser.
    if constexpr (std::is_unsigned_v<T>) {
        uint64_t v = 0;
        if (!TextToUInt64InRange(text, std::numeric_limits<T>::max(), v))
            return false;
        *static_cast<T*>(data) = T(v);
    } else {
        int64_t v = 0;
        if (!TextToInt64InRange(text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), v, scale))
            return false;
        *static_cast<T*>(data) = T(v);
    }
    return true;
}

// The largest number `size` bytes hold.
uint64_t LargestIn(int size)
{
    // LargestIn(2) is 65535; for 8 bytes or more it is UINT64_MAX, which avoids a shift by 64.
    return size >= 8 ? UINT64_MAX : (uint64_t(1) << (8 * size)) - 1;
}

// A simple or binary value by the type table; null stores the zero value.
char* ReadSimple(char* p, void* data, const TJSONRecordNode& node, char& ec)
{
    p = SkipBlanks(p);
    const auto t = node.PropertyType;
    const bool isNull = IsNull(p);
    char* next = nullptr;
    bool wasString = false;
    int len = 0;
    ec = 0;
    char* value = ParseJSONValueInPlace(p, next, &wasString, &ec, &len);
    // A null next means the value ran to the end of the text.
    if (!next)
        next = EmptyText;
    if (!value && !isNull)
        return nullptr;
    // null stores the zero value, except for custom members, which reject it.
    if (isNull)
        return t == ptCustom ? nullptr : (StoreZero(data, node), next);
    // A number stands up to the zero written after it: text glued to it (12abc)
    // is part of the value, and so no number.
    if (!wasString)
        len = int(std::strlen(value));
    if (t == ptCustom) {
        const int field = BinaryFieldSize(node);
        std::memset(data, 0, size_t(node.DataSize));
        // A quoted binary value must be empty or exactly 2 * field hex digits, so a 4-byte field
        // needs 8 digits.
        if (wasString)
            return len == 0 || (len == 2 * field && HexDisplayToBin(value, data, field)) ? next : nullptr;
        uint64_t v = 0;
        // A number is accepted only for fields of up to 8 bytes and must fit them: a 2-byte field
        // takes at most 65535.
        if (field > 8 || !TextToUInt64InRange(std::string_view(value, size_t(len)), LargestIn(field), v))
            return nullptr;
        std::memcpy(data, &v, std::min<size_t>(8, size_t(node.DataSize)));
        return next;
    }
    if (t == ptRawByteString) {
        std::string bytes;
        if (!wasString || !Base64MagicToBin(std::string_view(value, size_t(len)), bytes))
            return nullptr;
        *static_cast<std::string*>(data) = std::move(bytes);
        return next;
    }
    // Floats hold the special values as the quoted texts they are written as.
    long double special = 0;
    const bool isFloat = t == ptDouble || t == ptSingle || t == ptExtended;
    // A quoted float is accepted only as one of the special-value texts.
    if (wasString && isFloat) {
        if (!ShortNanToValue(std::string_view(value, size_t(len)), special))
            return nullptr;
        if (t == ptExtended)
            *static_cast<long double*>(data) = special;
        else if (t == ptDouble)
            *static_cast<double*>(data) = double(special);
        else
            *static_cast<float*>(data) = float(special);
        return next;
    }
    // Quoting must match the type: "12" quoted for an integer is rejected, and so is an unquoted
    // number for ptRawUTF8.
    if (wasString != NeedsString(t))
        return nullptr;
    const std::string_view text(value, size_t(len));
    switch (t) {
    case ptBoolean: *static_cast<bool*>(data) = TextToBoolean(value); break;
    case ptByte: return StoreWhole<uint8_t>(data, text) ? next : nullptr;
    case ptWord: return StoreWhole<uint16_t>(data, text) ? next : nullptr;
    case ptCardinal: return StoreWhole<uint32_t>(data, text) ? next : nullptr;
    case ptInteger: return StoreWhole<int32_t>(data, text) ? next : nullptr;
    case ptInt64:
    case ptID:
    case ptTimeLog: return StoreWhole<int64_t>(data, text) ? next : nullptr;
    case ptQWord: return StoreWhole<uint64_t>(data, text) ? next : nullptr;
    case ptCurrency: return StoreWhole<int64_t>(data, text, 4) ? next : nullptr;
    case ptDouble: return TextToDoubleInRange(text, *static_cast<double*>(data)) ? next : nullptr;
    case ptSingle: return TextToSingleInRange(text, *static_cast<float*>(data)) ? next : nullptr;
    case ptExtended: {
        int err = 0;
        const long double v = TextToExtended(value, err);
        // An unquoted extended value must be finite; special values come only in their quoted
        // form.
        if (err || !std::isfinite(v))
            return nullptr;
        *static_cast<long double*>(data) = v;
        break;
    }
    case ptDateTime:
    case ptDateTimeMS: *static_cast<double*>(data) = IsoToDateTime(value, size_t(len)); break;
    case ptGUID:
        if (!TextToGUID(value, *static_cast<TGUID*>(data)))
            return nullptr;
        break;
    case ptRawUTF8: static_cast<std::string*>(data)->assign(value, size_t(len)); break;
    default:
        if (!IsWide(t))
            return nullptr;
        *static_cast<std::u16string*>(data) = UTF8ToUnicodeString(std::string_view(value, size_t(len)));
        break;
    }
    return next;
}

// A set by the set reader of type information: a number, or an array of value
// names (names not found are skipped, "*" stands for all).
char* ReadSet(char* p, void* data, const TJSONSimpleType& type, char& ec)
{
    ec = 0;
    const uint64_t bits = GetSetNameValue(type.Enum, p, ec);
    // Bits beyond the set's bytes are rejected: bit 8 gives 256, more than the 255 a 1-byte set
    // holds.
    if (!p || bits > LargestIn(type.DataSize))
        return nullptr;
    StoreBits(data, type.DataSize, bits);
    return p;
}

// Exactly Count items between brackets, each read as `item` says; items of an
// element of a dynamic array (no member) are plain values at their layout size.
char* ReadStaticArray(char* p, void* data, const TJSONSimpleType& type, const TBoundMember* m,
                      uint8_t options, char& ec)
{
    p = SkipBlanks(p);
    // The brackets must hold exactly Count items, checked before any item is read.
    if (*p != '[' || JSONArrayItemCount(p + 1) != type.Count)
        return nullptr;
    ++p;
    for (int i = 0; i < type.Count; ++i) {
        void* item = m ? m->ItemAt(data, i) : static_cast<char*>(data) + i * type.Item.DataSize;
        p = ReadValue(p, item, type.Item, m ? m->Item.get() : nullptr, options, ec);
        // Each item must be followed by ',' except the last, which must be followed by ']'.
        if (!p || ec != (i + 1 < type.Count ? ',' : ']'))
            return nullptr;
    }
    return ReportSeparator(p, ec);
}

char* ReadCustom(char* p, void* data, const TJSONRecordNode& node, const TBoundMember* m, uint8_t options,
                 char& ec)
{
    if (m && m->Record) {
        ec = 0;
        // A custom member bound to a record is read by the registered record loader.
        return RecordLoadJSONRegistered(SkipBlanks(p), data, *m->Record, &ec);
    }
    const TJSONSimpleType* type = FindJSONSimpleType(node.CustomTypeName);
    if (!type || type->Kind == TJSONSimpleKind::skBinary)
        return ReadSimple(p, data, node, ec);
    if (type->Kind == TJSONSimpleKind::skSet)
        return ReadSet(p, data, *type, ec);
    if (type->Kind == TJSONSimpleKind::skStaticArray)
        return ReadStaticArray(p, data, *type, m && m->Item ? m : nullptr, options, ec);
    // An enumeration: a value's name (with or without its lower-case prefix), or
    // a number stored as it stands.
    char* next = nullptr;
    bool wasString = false;
    int len = 0;
    ec = 0;
    char* value = ParseJSONValueInPlace(SkipBlanks(p), next, &wasString, &ec, &len);
    if (!value)
        return nullptr;
    // A number must fit the enumeration's bytes (up to the zero after it, as for
    // the simple members).
    const int64_t largest = int64_t(std::min<uint64_t>(LargestIn(type->DataSize), INT64_MAX));
    int64_t v = -1;
    if (wasString)
        v = GetEnumNameValue(type->Enum, std::string_view(value, size_t(len)), true);
    else if (!TextToInt64InRange(value, 0, largest, v))
        return nullptr;
    // An unknown name yields a negative value and is rejected.
    if (v < 0)
        return nullptr;
    StoreBits(data, type->DataSize, uint64_t(v));
    return next ? next : EmptyText;
}

char* ReadValue(char* p, void* data, const TJSONRecordNode& node, const TBoundMember* m, uint8_t options, char& ec)
{
    switch (node.PropertyType) {
    case ptCustom: return ReadCustom(p, data, node, m, options, ec);
    case ptArray: return ReadArray(p, data, *m, options, ec);
    case ptRecord:
        p = SkipBlanks(p);
        // A null record leaves the record's members as they were.
        if (IsNull(p))
            return ReportSeparator(p + 4, ec);
        return ReadObject(p, data, *m->Record, options, ec);
    case ptVariant: {
        // Unknown properties of a document read as null; soCustomVariantCopiedByReference passes
        // on by-reference copying.
        uint16_t doc = dvoReturnNullForUnknownProperty;
        if (options & soCustomVariantCopiedByReference)
            doc |= dvoValueCopiedByReference;
        ec = 0;
        p = JSONToAnyVariant(*static_cast<TVariant*>(data), p, &ec, doc);
        return p;
    }
    case ptRawJSON: {
        p = SkipBlanks(p);
        char* end = const_cast<char*>(SkipJSONItem(p));
        if (!end)
            return nullptr;
        char* last = end;
        // The raw text is kept without trailing blanks; the character after the item is reported
        // as the separator.
        while (last > p && IsBlank(last[-1]))
            --last;
        static_cast<std::string*>(data)->assign(p, size_t(last - p));
        ec = *end;
        return *end ? end + 1 : end;
    }
    default: return ReadSimple(p, data, node, ec);
    }
}

bool SameName(const char* name, int len, const std::string& expected)
{
    // The lengths must match before the names are compared through SameIdentifierLen.
    return size_t(len) == expected.size() && SameIdentifierLen(name, expected.data(), expected.size());
}

// Members found out of order: each name is matched among the remaining members
// and its value position kept; values are then read in layout order.
char* ReadByPosition(char* p, char* name, int len, void* record, const TRecordType& type, size_t first,
                     uint8_t options, char& ec)
{
    // at holds, for each member, where its value starts; members never named keep nullptr and
    // their current values. Members before first were already read and are not matched again, and
    // a name given twice keeps its last position.
    std::vector<char*> at(type.Members.size(), nullptr);
    for (;;) {
        size_t i = first;
        while (i < type.Members.size() && !SameName(name, len, type.Members[i].Node->Name))
            ++i;
        if (i < type.Members.size())
            at[i] = p;
        else if (!(options & soReadIgnoreUnknownFields))
            return nullptr;
        char* end = const_cast<char*>(SkipJSONItem(p));
        // A value that runs to the end of the text, with no '}' after it, fails the read.
        if (!end || !*end)
            return nullptr;
        ec = *end;
        p = end + 1;
        if (ec == '}')
            break;
        if (ec != ',' || !(name = ParseJSONPropNameInPlace(p, &len)))
            return nullptr;
    }
    for (size_t i = first; i < type.Members.size(); ++i) {
        const TBoundMember& m = type.Members[i];
        char ignored;
        // Separators were checked while skipping, so the ec of these reads is ignored.
        if (at[i] && !ReadValue(at[i], m.At(record), *m.Node, &m, options, ignored))
            return nullptr;
    }
    return p;
}

char* ReadObject(char* p, void* record, const TRecordType& type, uint8_t options, char& ec)
{
    p = SkipBlanks(p);
    if (*p != '{')
        return nullptr;
    p = SkipBlanks(p + 1);
    if (*p == '}')
        return ReportSeparator(p + 1, ec);
    // ec starts as ',' so that, once every member is read, a trailing ',' sends the loop into the
    // handling of extra members.
    ec = ',';
    size_t i = 0;
    while (i < type.Members.size()) {
        int len = 0;
        char* name = ParseJSONPropNameInPlace(p, &len);
        if (!name || !len)
            return nullptr;
        const TBoundMember& m = type.Members[i];
        if (!SameName(name, len, m.Node->Name)) {
            p = ReadByPosition(p, name, len, record, type, i, options, ec);
            if (!p)
                return nullptr;
            break;
        }
        p = ReadValue(p, m.At(record), *m.Node, &m, options, ec);
        if (!p)
            return nullptr;
        ++i;
        if (ec == '}')
            break;
        if (ec != ',')
            return nullptr;
    }
    if (ec == ',') {
        // Members beyond the layout.
        if (!(options & soReadIgnoreUnknownFields))
            return nullptr;
        // Extra members are checked only to be well-formed and are then skipped.
        do {
            if (!ParseJSONPropNameInPlace(p, nullptr))
                return nullptr;
            char* end = const_cast<char*>(SkipJSONItem(p));
            if (!end || !*end)
                return nullptr;
            ec = *end;
            p = end + 1;
        } while (ec == ',');
    }
    if (ec != '}')
        return nullptr;
    return ReportSeparator(p, ec);
}

} // namespace

void RecordWriteJSON(TTextWriter& w, const void* record, const TRecordType& type,
                     TJSONCustomParserSerializationOptions options)
{
    if (!record) {
        w.AddNoJSONEscape("null");
        return;
    }
    // The writer's own option turns on default skipping even when the caller did not ask for it.
    if (w.CustomOptions() & twoIgnoreDefaultInRecord)
        options |= soWriteIgnoreDefault;
    WriteRecord(w, record, type, options);
}

std::string RecordSaveJSON(const void* record, const TRecordType& type, TJSONCustomParserSerializationOptions options)
{
    TRawByteStringStream stream;
    TTextWriter w(&stream, TTextWriter::StackBufferSize);
    RecordWriteJSON(w, record, type, options);
    return w.Text();
}

char* RecordReadJSON(char* p, void* record, const TRecordType& type, TJSONCustomParserSerializationOptions options,
                     char* endOfObject)
{
    char ec = 0;
    if (!p)
        return nullptr;
    p = SkipBlanks(p);
    // A null record value leaves the record untouched.
    p = IsNull(p) ? ReportSeparator(p + 4, ec) : ReadObject(p, record, type, options, ec);
    if (p && endOfObject)
        *endOfObject = ec;
    return p;
}

bool RecordLoadJSON(void* record, std::string_view json, const TRecordType& type,
                    TJSONCustomParserSerializationOptions options)
{
    // The text is copied because reading parses and changes the buffer in place. ec must be 0,
    // meaning nothing followed the object: text such as {...}, reports ',' and the load fails.
    std::string copy(json);
    char ec = 0;
    const char* end = RecordReadJSON(copy.data(), record, type, options, &ec);
    return end && ec == 0;
}

} // namespace qul
