/*
 * Converts single dynamic-array items between their bytes in memory and JSON, choosing the
 * conversion by a TDynArrayKind. AddDynArrayItemJSON writes one item through a TTextWriter.
 * LoadDynArrayItemJSON parses one value in place and passes number and text values to
 * KindStoreItem, which range-checks numbers with the FloatText readers before storing them.
 * RecordFirstField walks a described record's members to find which kind, if any, its leading
 * bytes can be handled as. Plain values are copied with memcpy, so an item pointer need not be
 * aligned for its kind.
 */
#include "utility/DynArrayKind.h"

#include "utility/CodePages.h"
#include "utility/DateTime.h"
#include "utility/DocVariant.h"
#include "utility/FloatText.h"
#include "utility/FormatUTF8.h"
#include "utility/HexBase64.h"
#include "utility/Json.h"
#include "utility/QulException.h"
#include "utility/RecordType.h"
#include "utility/TextWriter.h"
#include "utility/Utf8.h"
#include "utility/Variant.h"

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace qul {

namespace {

// Copies the first sizeof(T) bytes of the item through memcpy, so the pointer needs no alignment
// for T. The caller must make sure the item holds at least that many bytes.
template <typename T>
T LeadingBits(const void* item)
{
    T v;
    std::memcpy(&v, item, sizeof v);
    return v;
}

// Counterpart of LeadingBits: overwrites the first sizeof(T) bytes of the item with the value's
// bytes.
template <typename T>
void KindStore(void* item, T v)
{
    std::memcpy(item, &v, sizeof v);
}

// An integer kind from its JSON text: false when the text is no whole number
// in the kind's range (a silently different number is never stored).
template <typename T>
bool KindStoreInteger(void* item, std::string_view text, int scale = 0)
{
    // Unsigned kinds go through the unsigned checker with the type's maximum. For djByte, "255" is
    // stored, while "256" or "-1" makes the call return false and leaves the item untouched.
    if constexpr (std::is_unsigned_v<T>) {
        uint64_t v = 0;
        if (!TextToUInt64InRange(text, std::numeric_limits<T>::max(), v))
            return false;
        KindStore(item, T(v));
    } else {
        int64_t v = 0;
        // The scale reaches TextToWholeNumber, which multiplies by 10^scale before checking that
        // the result is whole and fits between the type's minimum and maximum.
        if (!TextToInt64InRange(text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), v, scale))
            return false;
        KindStore(item, T(v));
    }
    return true;
}

// The value of a number or text kind from its JSON text; false when a number
// does not fit the kind.
bool KindStoreItem(TDynArrayKind kind, void* item, const char* value, size_t length)
{
    const std::string_view text(value, length);
    switch (kind) {
    case djBoolean:
        // Text starting with "fals", or exactly "0", stores 0. Any other text stores 1.
        KindStore(item, uint8_t(!(std::strncmp(value, "fals", 4) == 0 || (length == 1 && value[0] == '0'))));
        break;
    case djByte: return KindStoreInteger<uint8_t>(item, text);
    case djWord: return KindStoreInteger<uint16_t>(item, text);
    case djCardinal: return KindStoreInteger<uint32_t>(item, text);
    case djInteger: return KindStoreInteger<int32_t>(item, text);
    case djInt64: return KindStoreInteger<int64_t>(item, text);
    case djQWord: return KindStoreInteger<uint64_t>(item, text);
    // Currency is stored times 10000: "12.34" becomes 123400. "1.23456" fails, because 123456
    // scaled by 10^(4-5) is no whole number.
    case djCurrency: return KindStoreInteger<int64_t>(item, text, 4);
    case djSingle: {
        float v = 0;
        if (!TextToSingleInRange(text, v))
            return false;
        KindStore(item, v);
        break;
    }
    case djDouble: {
        double v = 0;
        if (!TextToDoubleInRange(text, v))
            return false;
        KindStore(item, v);
        break;
    }
    case djTimeLog: KindStore(item, IsoToTimeLog(value, length)); break;
    case djDateTime:
    case djDateTimeMS: KindStore(item, IsoToDateTime(value, length)); break;
    case djRawUTF8: static_cast<std::string*>(item)->assign(value, length); break;
    // The UTF-8 JSON text is converted to WinAnsi bytes by the shared converter before it is
    // stored.
    case djWinAnsi:
        *static_cast<std::string*>(item) = WinAnsiConverter()->UTF8ToAnsi(std::string_view(value, length));
        break;
    case djRawByteString: {
        auto& bytes = *static_cast<std::string*>(item);
        const std::string_view text(value, length);
        // Only text that is longer than 3 bytes and starts with the Base64 marker is decoded. Any
        // other text is kept byte for byte.
        if (length > 3 && text.starts_with(JSONBase64Magic))
            Base64MagicToBin(text, bytes); // empty when the Base64 text is malformed
        else
            bytes.assign(text);
        break;
    }
    case djString:
    case djWideString:
    case djQulUnicode:
        *static_cast<std::u16string*>(item) = UTF8ToUnicodeString(std::string_view(value, length));
        break;
    case djHash128:
    case djHash256:
    case djHash512: {
        // Each hash kind covers 16, 32 or 64 bytes. The text must be exactly two hex digits per
        // byte (32 for djHash128), and any failure leaves the hash all zeros rather than partly
        // filled.
        const size_t size = size_t(KnownTypeSize[kind]);
        std::memset(item, 0, size);
        if (length != 2 * size || !HexDisplayToBin(value, item, int(size)))
            std::memset(item, 0, size);
        break;
    }
    // Kinds without a text form throw. This includes djVariant, which LoadDynArrayItemJSON handles
    // before reaching here.
    default: throw EQulException(FormatUTF8("% not readable", {DynArrayKindName(kind)}));
    }
    return true;
}

// The kind of a member type, by the simple-type classification.
TDynArrayKind PropertyKind(TJSONCustomParserRTTIType t)
{
    using enum TJSONCustomParserRTTIType;
    // ptInt64 and ptID both map to djInt64, and ptGUID maps to the 16-byte djHash128. Unlisted
    // types give djNone.
    switch (t) {
    case ptBoolean: return djBoolean;
    case ptByte: return djByte;
    case ptWord: return djWord;
    case ptInteger: return djInteger;
    case ptCardinal: return djCardinal;
    case ptSingle: return djSingle;
    case ptInt64:
    case ptID: return djInt64;
    case ptQWord: return djQWord;
    case ptDouble: return djDouble;
    case ptCurrency: return djCurrency;
    case ptTimeLog: return djTimeLog;
    case ptDateTime: return djDateTime;
    case ptDateTimeMS: return djDateTimeMS;
    case ptRawUTF8: return djRawUTF8;
    case ptRawByteString: return djRawByteString;
    case ptString: return djString;
    case ptQulUnicode:
    case ptUnicodeString: return djQulUnicode;
    case ptWideString: return djWideString;
    case ptGUID: return djHash128;
    case ptVariant: return djVariant;
    default: return djNone;
    }
}

// A member counts as managed when its type holds a text, variant, raw JSON or array, or when it is
// a record whose description is flagged Managed. Such a member ends the run of plain leading bytes
// that RecordFirstField measures.
bool MemberManaged(const TBoundMember& m)
{
    using enum TJSONCustomParserRTTIType;
    switch (m.Node->PropertyType) {
    case ptRawUTF8:
    case ptRawByteString:
    case ptRawJSON:
    case ptString:
    case ptQulUnicode:
    case ptUnicodeString:
    case ptWideString:
    case ptVariant:
    case ptArray: return true;
    default: return m.Record && m.Record->Managed;
    }
}

// The plain kind of a leading part of `bytes` bytes; djNone for other sizes.
TDynArrayKind KindOfSize(int bytes)
{
    // Only the exact widths of an integer or hash kind map to a kind. A 6-byte run gives djNone.
    switch (bytes) {
    case 1: return djByte;
    case 2: return djWord;
    case 4: return djInteger;
    case 8: return djInt64;
    case 16: return djHash128;
    case 32: return djHash256;
    case 64: return djHash512;
    default: return djNone;
    }
}

} // namespace

// Walks the members in order, summing each plain member's DataSize. If a plain member sits at any
// C++ offset other than that running sum, for example after padding, the result stays empty with
// Kind djNone.
TRecordFirstField RecordFirstField(const TRecordType& type, const void* sample, size_t size)
{
    TRecordFirstField r;
    int offset = 0;
    for (const TBoundMember& m : type.Members) {
        // The member's real offset in the sample, measured from the address At returns for it.
        const auto cppOffset = static_cast<const char*>(m.At(sample)) - static_cast<const char*>(sample);
        if (!MemberManaged(m)) {
            // The plain members before the first managed one must lie as in the
            // 32-bit layout for their bytes to mean the same.
            if (cppOffset != offset)
                return r;
            offset += m.Node->DataSize;
            continue;
        }
        // PlainBytes becomes the count of plain bytes laid out before this first managed member.
        r.PlainBytes = offset;
        // When the managed member is first, its own kind is used. A nested record is examined
        // recursively with size 0, so its kind comes from its own leading members. A leading
        // std::string member gives djRawUTF8 with KnownSize 4 and PlainBytes 0.
        if (offset == 0 && cppOffset == 0) {
            const bool nested = IsRecordMember(m);
            const TRecordFirstField inner = nested ? RecordFirstField(*m.Record, m.At(sample), 0) : TRecordFirstField{};
            r.Kind = nested ? inner.Kind : PropertyKind(m.Node->PropertyType);
            r.KnownSize = nested ? inner.KnownSize : KnownTypeSize[r.Kind];
            r.PlainBytes = inner.PlainBytes;
        } else if (offset > 0) {
            r.Kind = KindOfSize(offset);
            r.KnownSize = offset;
        }
        return r;
    }
    // No managed member: the whole record, when C++ lays it out in as many bytes.
    if (size_t(type.Size) == size) {
        r.Kind = KindOfSize(offset);
        r.KnownSize = offset;
        r.PlainBytes = offset;
    }
    return r;
}

// Demangles through the Itanium C++ ABI call, whose buffer the unique_ptr frees with std::free.
// When demangling fails, the raw mangled name is used.
std::string DynArrayTypeName(const std::type_info& element)
{
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(element.name(), nullptr, nullptr, &status), &std::free);
    std::string text = status == 0 && name ? name.get() : element.name();
    if (text == "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >")
        text = "std::string";
    else if (text == "std::__cxx11::basic_string<char16_t, std::char_traits<char16_t>, std::allocator<char16_t> >")
        text = "std::u16string";
    return "std::vector<" + text + ">";
}

std::string_view DynArrayKindName(TDynArrayKind kind)
{
    static constexpr std::string_view names[DynArrayKindCount] = {
        "djNone",      "djBoolean",    "djByte",       "djWord",     "djInteger",       "djCardinal",
        "djSingle",    "djInt64",      "djQWord",      "djDouble",   "djCurrency",      "djTimeLog",
        "djDateTime",  "djDateTimeMS", "djRawUTF8",    "djWinAnsi",  "djString",        "djRawByteString",
        "djWideString", "djQulUnicode", "djHash128",   "djHash256",  "djHash512",       "djInterface",
        "djVariant",   "djCustom"};
    // Values past the last kind give "?" instead of reading beyond the table.
    return kind < DynArrayKindCount ? names[kind] : std::string_view("?");
}

void AddDynArrayItemJSON(TTextWriter& w, TDynArrayKind kind, const void* item)
{
    switch (kind) {
    // Any non-zero first byte is written as true.
    case djBoolean: w.AddBoolean(LeadingBits<uint8_t>(item) != 0); break;
    case djByte: w.AddU(LeadingBits<uint8_t>(item)); break;
    case djWord: w.AddU(LeadingBits<uint16_t>(item)); break;
    case djCardinal: w.AddU(LeadingBits<uint32_t>(item)); break;
    case djInteger: w.Add(LeadingBits<int32_t>(item)); break;
    case djInt64: w.Add(LeadingBits<int64_t>(item)); break;
    case djQWord: w.AddQ(LeadingBits<uint64_t>(item)); break;
    case djSingle: w.AddSingle(LeadingBits<float>(item)); break;
    case djDouble: w.AddDouble(LeadingBits<double>(item)); break;
    // The currency value is passed as the scaled 64-bit integer, so 123400 stands for 12.34.
    case djCurrency: w.AddCurr64(LeadingBits<int64_t>(item)); break;
    case djTimeLog:
        w.Add('"');
        w.AddTimeLog(LeadingBits<int64_t>(item));
        w.Add('"');
        break;
    case djDateTime:
    case djDateTimeMS:
        w.Add('"');
        // Dates are quoted. The last argument is set only for djDateTimeMS, which is the only
        // difference between the two kinds here.
        w.AddDateTime(LeadingBits<double>(item), 'T', 0, kind == djDateTimeMS);
        w.Add('"');
        break;
    case djRawUTF8: w.AddJSONString(*static_cast<const std::string*>(item)); break;
    case djWinAnsi: {
        const auto& text = *static_cast<const std::string*>(item);
        w.Add('"');
        WinAnsiConverter()->AnsiBufferToWriter(text.data(), text.size(), TTextWriterKind::twJSONEscape, w);
        w.Add('"');
        break;
    }
    case djRawByteString: {
        const auto& bytes = *static_cast<const std::string*>(item); // null when empty
        w.WrBase64(bytes.data(), bytes.size(), true);
        break;
    }
    case djString:
    case djWideString:
    case djQulUnicode:
        w.Add('"');
        w.AddJSONEscapeW(*static_cast<const std::u16string*>(item));
        w.Add('"');
        break;
    case djHash128:
    case djHash256:
    // Written as quoted hex of the kind's 16, 32 or 64 bytes, the form KindStoreItem reads back.
    case djHash512: w.AddBinToHexDisplayQuoted(item, size_t(KnownTypeSize[kind])); break;
    case djVariant: AddVariant(w, *static_cast<const TVariant*>(item), TTextWriterKind::twJSONEscape); break;
    default: throw EQulException(FormatUTF8("AddDynArrayJSON unsupported %", {DynArrayKindName(kind)}));
    }
}

// ec is cleared first and, on the non-variant path, set by the parser. A variant item is read
// entirely by JSONToAnyVariant with the given options.
char* LoadDynArrayItemJSON(char* p, TDynArrayKind kind, void* item, char& ec, uint16_t variantOptions)
{
    ec = 0;
    if (kind == djVariant)
        return JSONToAnyVariant(*static_cast<TVariant*>(item), p, &ec, variantOptions);
    char* next = nullptr;
    bool wasString = false;
    int length = 0;
    char* value = ParseJSONValueInPlace(p, next, &wasString, &ec, &length);
    // A missing value normally fails. Only djRawByteString accepts it, and only when the parser
    // set ec, by clearing the bytes.
    if (!value) {
        // null is the writer's form of an empty byte string.
        if (kind != djRawByteString || !ec)
            return nullptr;
        static_cast<std::string*>(item)->clear();
    } else {
        long double special = 0;
        // A quoted text for a float kind must be NaN, Infinity or -Infinity, the words
        // ExtendedToShortNan writes. Any other quoted text fails.
        if (wasString && (kind == djSingle || kind == djDouble)) {
            // The special values, written as quoted texts.
            if (!ShortNanToValue(std::string_view(value, size_t(length)), special))
                return nullptr;
            if (kind == djSingle)
                KindStore(item, float(special));
            else
                KindStore(item, double(special));
            return next ? next : value + length;
        }
        // Each kind must arrive in the JSON form it is written in: numbers and booleans bare, and
        // dates, texts and hashes (djTimeLog to djHash512) quoted. A quoted "12" for djInteger
        // fails.
        if (wasString != DynArrayKindIsText(kind))
            return nullptr;
        // A number stands up to the zero written after it: text glued to it
        // (12abc) is part of the value, and so no number.
        if (!wasString)
            length = int(std::strlen(value));
        if (!KindStoreItem(kind, item, value, size_t(length)))
            return nullptr;
    }
    // When the parser reports no next position, the end of the value is returned instead.
    return next ? next : value + length;
}

} // namespace qul
