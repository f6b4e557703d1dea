/*
 * Keeps one process-wide registry of JSON readers and writers for record types, for arrays of
 * records and for variant kinds, and sends record and array output and input through it. The
 * registry is created on first use and seeded with the library's own layouts. Entries are found by
 * type, by name, or by array type and then element type. The index of the last record hit and the
 * last array hit are cached, and Delete resets both. Layout-backed entries get closures that look
 * their registration up again on each call. Layout hashes fold kind codes and the sizes of managed
 * members into a running CRC-32C.
 */
#include "utility/JsonSerializers.h"

#include "utility/Crc.h"
#include "utility/FormatUTF8.h"
#include "utility/InvokeableVariant.h"
#include "utility/QulException.h"
#include "utility/SystemInfo.h"
#include "utility/TextCompare.h"

#include <cstring>
#include <memory>

namespace qul {

namespace {

TDynArrayJSONCustomWriter LayoutWriter(const TRecordType* type, const TJSONCustomParserRegistration* reg)
{
    (void)reg;
    return [type](TTextWriter& w, const void* value) {
        int index = GlobalJSONParsers().RecordSearch(type->Type);
        const auto* r = GlobalJSONParsers().Registration(index);
        RecordWriteJSON(w, value, *type, r ? r->Options : 0);
    };
}

TDynArrayJSONCustomReader LayoutReader(const TRecordType* type)
{
    return [type](char* p, void* value, bool& valid, uint16_t) -> char* {
        int index = GlobalJSONParsers().RecordSearch(type->Type);
        const auto* r = GlobalJSONParsers().Registration(index);
        char ec = 0;
        char* next = RecordReadJSON(p, value, *type, r ? r->Options : 0, &ec);
        // valid only reflects whether RecordReadJSON returned a position.
        valid = next != nullptr;
        // The caller sees the separator: step back onto it.
        if (next && ec && next[-1] == ec)
            --next;
        return next;
    };
}

} // namespace

// The pointer is set before the library types are registered, so their calls back into this
// function find the registry rather than creating another.
TJSONCustomParsers& GlobalJSONParsers()
{
    static std::unique_ptr<TJSONCustomParsers> parsers;
    if (!parsers) {
        parsers = std::make_unique<TJSONCustomParsers>();
        RegisterLibraryJSONSerializers();
    }
    return *parsers;
}

const TJSONCustomParserRegistration* TJSONCustomParsers::Registration(int index) const
{
    // The unsigned cast turns -1 and any other negative index into an out-of-range value, so a
    // failed search yields nullptr.
    return unsigned(index) < fParser.size() ? &fParser[size_t(index)] : nullptr;
}

TJSONCustomParserRegistration* TJSONCustomParsers::Registration(int index)
{
    return unsigned(index) < fParser.size() ? &fParser[size_t(index)] : nullptr;
}

// The cached record index is checked first, and then the entries are scanned in order. The scan
// accepts only entries without an array type, and a hit updates the cache. Returns -1 when none
// matches.
int TJSONCustomParsers::RecordSearch(std::type_index recordType)
{
    if (const auto* r = Registration(fLastRecordIndex); r && r->RecordTypeInfo == recordType)
        return fLastRecordIndex;
    for (size_t i = 0; i < fParser.size(); ++i)
        if (fParser[i].RecordTypeInfo == recordType && !fParser[i].DynArrayTypeInfo)
            return fLastRecordIndex = int(i);
    return -1;
}

// With add, an unregistered type is registered from its layout. This still gives -1 when the
// layout has no name or its name is already taken.
int TJSONCustomParsers::RecordSearch(const TRecordType& type, bool add)
{
    const int index = RecordSearch(type.Type);
    if (index >= 0 || !add)
        return index;
    return AddFromTypeInfo({}, type);
}

// Names are compared with SameIdentifier. Unlike the type search, this search can also match array
// entries.
int TJSONCustomParsers::RecordSearch(std::string_view name)
{
    if (const auto* r = Registration(fLastRecordIndex); r && SameIdentifier(r->RecordTypeName, name))
        return fLastRecordIndex;
    for (size_t i = 0; i < fParser.size(); ++i)
        if (SameIdentifier(fParser[i].RecordTypeName, name))
            return fLastRecordIndex = int(i);
    return -1;
}

// Order: the cached array hit, a scan for entries made through the array type, then, with an
// element type, the cached record hit and a scan by element type. A hit in that last scan sets
// both caches.
int TJSONCustomParsers::DynArraySearch(std::type_index arrayType, std::optional<std::type_index> elementType)
{
    // A registration made through the array type itself comes first (also when
    // it was registered as a plain type: the array type is then its record type).
    const auto forArray = [&](const TJSONCustomParserRegistration& r) {
        return r.DynArrayTypeInfo == arrayType || (!r.DynArrayTypeInfo && r.RecordTypeInfo == arrayType);
    };
    if (const auto* r = Registration(fLastDynArrayIndex); r && forArray(*r))
        return fLastDynArrayIndex;
    for (size_t i = 0; i < fParser.size(); ++i)
        if (forArray(fParser[i]))
            return fLastDynArrayIndex = int(i);
    if (!elementType)
        return -1;
    if (const auto* r = Registration(fLastRecordIndex); r && r->RecordTypeInfo == elementType)
        return fLastRecordIndex;
    // This scan does not look at DynArrayTypeInfo, so an array entry whose element type matches
    // can be returned.
    for (size_t i = 0; i < fParser.size(); ++i)
        if (fParser[i].RecordTypeInfo == elementType) {
            fLastDynArrayIndex = fLastRecordIndex = int(i);
            return int(i);
        }
    return -1;
}

// add registers the element's record layout, not the array type.
int TJSONCustomParsers::DynArraySearch(std::type_index arrayType, const TRecordType& elementType, bool add)
{
    const int index = DynArraySearch(arrayType, elementType.Type);
    if (index >= 0 || !add)
        return index;
    return AddFromTypeInfo({}, elementType);
}

int TJSONCustomParsers::AddFromTypeInfo(std::optional<std::type_index> arrayType, const TRecordType& type)
{
    if (type.Name.empty() || RecordSearch(std::string_view(type.Name)) >= 0)
        return -1;
    TJSONCustomParserRegistration reg;
    reg.RecordTypeName = type.Name;
    reg.DynArrayTypeInfo = arrayType;
    reg.RecordTypeInfo = type.Type;
    reg.RecordCustomParser = &type;
    reg.Writer = LayoutWriter(&type, nullptr);
    reg.Reader = LayoutReader(&type);
    // The new entry also becomes the cached record hit, so the next search for it returns at once.
    return fLastRecordIndex = Add(std::move(reg));
}

// With the add search, asking for a writer may register the type. layout receives the entry's
// layout, which is nullptr for callback registrations.
bool TJSONCustomParsers::FindRecordWriter(const TRecordType& type, TDynArrayJSONCustomWriter& writer,
                                          const TRecordType*& layout)
{
    const auto* r = Registration(RecordSearch(type, true));
    if (!r || !r->Writer)
        return false;
    writer = r->Writer;
    layout = r->RecordCustomParser;
    return true;
}

// The definition text is folded into the hash passed in, and size becomes the layout's Size. This
// is false, with both left unchanged, for entries without a definition text or a layout.
bool TJSONCustomParsers::RecordTextDefinitionHash(std::type_index recordType, uint32_t& hash, int& size)
{
    const auto* r = Registration(RecordSearch(recordType));
    if (!r || r->RecordTextDefinition.empty() || !r->RecordCustomParser)
        return false;
    hash = Crc32cProc(hash, r->RecordTextDefinition.data(), r->RecordTextDefinition.size());
    size = r->RecordCustomParser->Size;
    return true;
}

int TJSONCustomParsers::Add(TJSONCustomParserRegistration reg)
{
    fParser.push_back(std::move(reg));
    return int(fParser.size()) - 1;
}

// Replaces the entry of the same name, else adds one.
int TJSONCustomParsers::Store(TJSONCustomParserRegistration reg)
{
    // An entry with an empty name throws instead of being stored.
    if (reg.RecordTypeName.empty())
        throw EQulException(FormatUTF8("%.Search(%) has no type name", {"TJSONCustomParsers", "?"}));
    const int index = RecordSearch(std::string_view(reg.RecordTypeName));
    if (index >= 0) {
        fParser[size_t(index)] = std::move(reg);
        return index;
    }
    return Add(std::move(reg));
}

// Erasing shifts later entries down by one, so both cached indices are reset rather than left
// pointing at other entries.
void TJSONCustomParsers::Delete(int index)
{
    fParser.erase(fParser.begin() + index);
    fLastDynArrayIndex = fLastRecordIndex = -1;
}

// Passing no callbacks unregisters: the entry found is deleted and -1 is returned. With an element
// type the entry is stored as an array registration. An entry already found for the type is
// replaced in place and keeps its index. Otherwise Store may still replace an entry that has the
// same name.
int TJSONCustomParsers::RegisterCallbacks(std::type_index type, std::string_view name,
                                          TDynArrayJSONCustomReader reader, TDynArrayJSONCustomWriter writer,
                                          std::optional<std::type_index> elementType)
{
    const bool isArray = elementType.has_value();
    // Without an element type, DynArraySearch finds only entries made through the array type
    // itself.
    const int found = isArray ? DynArraySearch(type, {}) : RecordSearch(type);
    if (!reader && !writer) {
        if (found >= 0)
            Delete(found);
        return -1;
    }
    TJSONCustomParserRegistration reg;
    reg.RecordTypeName = name;
    if (isArray) {
        reg.DynArrayTypeInfo = type;
        reg.RecordTypeInfo = elementType;
    } else {
        reg.RecordTypeInfo = type;
    }
    reg.Reader = std::move(reader);
    reg.Writer = std::move(writer);
    if (found >= 0) {
        fParser[size_t(found)] = std::move(reg);
        return found;
    }
    return Store(std::move(reg));
}

// Replaces the entry for the same type or stores a new one, and returns the layout, or nullptr on
// removal. The entry and its closures keep the layout by address, so it has to outlive the
// registration.
const TRecordType* TJSONCustomParsers::RegisterFromText(const TRecordType& type, bool remove)
{
    const int found = RecordSearch(type.Type);
    if (remove) {
        if (found >= 0)
            Delete(found);
        return nullptr;
    }
    TJSONCustomParserRegistration reg;
    reg.RecordTypeName = type.Name;
    reg.RecordTypeInfo = type.Type;
    reg.RecordTextDefinition = type.Definition;
    reg.RecordCustomParser = &type;
    reg.Writer = LayoutWriter(&type, nullptr);
    reg.Reader = LayoutReader(&type);
    if (found >= 0)
        fParser[size_t(found)] = std::move(reg);
    else
        Store(std::move(reg));
    return &type;
}

// Variant kinds live in a separate list that is searched linearly. Registering a kind again
// replaces its reader and writer.
void TJSONCustomParsers::RegisterCallbacksVariant(uint16_t vtype, TVariantJSONReader reader, TVariantJSONWriter writer)
{
    const int i = VariantSearch(vtype);
    if (i >= 0)
        fVariants[size_t(i)] = {vtype, std::move(reader), std::move(writer)};
    else
        fVariants.push_back({vtype, std::move(reader), std::move(writer)});
}

int TJSONCustomParsers::VariantSearch(uint16_t vtype) const
{
    for (size_t i = 0; i < fVariants.size(); ++i)
        if (fVariants[i].VType == vtype)
            return int(i);
    return -1;
}

namespace {

// The kinds VariantToUTF8 converts by themselves: those of the run-time, and
// custom kinds registered with their own JSON.
bool HasTextForm(uint16_t vtype)
{
    // Kinds outside this list count only when they are registered as custom variant types.
    switch (vtype) {
    case varEmpty:
    case varNull:
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
    case varOleStr:
    case varBoolean:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varUInt64:
    case varString:
    case varUString:
    case DocVariantVType: return true;
    default: return FindCustomVariantType(vtype) != nullptr;
    }
}

} // namespace

// A registered writer for vtype takes precedence. Otherwise the value's own text form is written,
// in quotes only for the JSON-escape kind. A value kind with neither throws.
void TJSONCustomParsers::VariantWrite(uint16_t vtype, TTextWriter& w, TTextWriterKind kind, const TVariant& value) const
{
    const int i = VariantSearch(vtype);
    if (i >= 0 && fVariants[size_t(i)].Writer) {
        // A copy: the writer may register kinds, which moves the entries.
        const TVariantJSONWriter writer = fVariants[size_t(i)].Writer;
        writer(w, value, kind);
        return;
    }
    // Converting a kind of no text form to text would come back here.
    if (!HasTextForm(value.VType()))
        throw EQulException(FormatUTF8("%.VariantWrite: variant type % has no writer and no text form",
                                       {"TJSONCustomParsers", int(value.VType())}));
    const bool quoted = kind == TTextWriterKind::twJSONEscape;
    if (quoted)
        w.Add('"');
    w.Add(VariantToUTF8(value), kind);
    if (quoted)
        w.Add('"');
}

// ---- layout hashes

namespace {

// These codes are folded into every layout hash, so changing one changes each hash that uses it.
enum : uint8_t {
    LayoutKindInteger = 1,
    LayoutKindEnumeration = 3,
    LayoutKindFloat = 4,
    LayoutKindLString = 10,
    LayoutKindWString = 11,
    LayoutKindVariant = 12,
    LayoutKindArray = 13,
    LayoutKindRecord = 14,
    LayoutKindInterface = 15,
    LayoutKindInt64 = 16,
    LayoutKindDynArray = 17,
    LayoutKindUString = 18,
};

// The four bytes of v are folded in their memory order.
void FoldInt32(uint32_t& hash, int32_t v)
{
    hash = Crc32cProc(hash, &v, sizeof v);
}

void FoldKind(uint32_t& hash, uint8_t kind)
{
    hash = Crc32cProc(hash, &kind, 1);
}

// The kind code of a simple member type.
uint8_t LayoutKindOf(TJSONCustomParserRTTIType t)
{
    using enum TJSONCustomParserRTTIType;
    // ptCustom, and any value not listed, gives 0, which TypeLayoutHash folds as accounting for no
    // bytes.
    switch (t) {
    case ptRawUTF8:
    case ptRawByteString:
    case ptRawJSON: return LayoutKindLString;
    case ptWideString: return LayoutKindWString;
    case ptString:
    case ptQulUnicode:
    case ptUnicodeString: return LayoutKindUString;
    case ptVariant: return LayoutKindVariant;
    case ptArray: return LayoutKindDynArray;
    case ptRecord:
    case ptGUID: return LayoutKindRecord;
    case ptBoolean: return LayoutKindEnumeration;
    case ptByte:
    case ptWord:
    case ptInteger:
    case ptCardinal: return LayoutKindInteger;
    case ptSingle:
    case ptDouble:
    case ptExtended:
    case ptCurrency:
    case ptDateTime:
    case ptDateTimeMS: return LayoutKindFloat;
    case ptInt64:
    case ptQWord:
    case ptID:
    case ptTimeLog: return LayoutKindInt64;
    case ptCustom: break;
    }
    return 0;
}

// Whether the member holds texts, variants or arrays, directly or inside.
bool HoldsManaged(const TBoundMember& m)
{
    // A static array is managed when its item type is; a record that is not a dynamic array uses
    // its layout's Managed flag.
    if (m.Item)
        return HoldsManaged(*m.Item);
    if (m.Record && m.Node->PropertyType != TJSONCustomParserRTTIType::ptArray)
        return m.Record->Managed;
    const uint8_t kind = LayoutKindOf(m.Node->PropertyType);
    return kind == LayoutKindLString || kind == LayoutKindWString || kind == LayoutKindUString ||
           kind == LayoutKindVariant || kind == LayoutKindDynArray;
}

int MemberLayoutHash(const TBoundMember& m, uint32_t& hash)
{
    if (m.Item) {
        // A static array: its size less what its items' types account for.
        FoldKind(hash, LayoutKindArray);
        // E.g. a static array of three strings with DataSize 12: each item accounts for 4 bytes,
        // so 12 - 3*4 = 0 is folded and 12 is returned.
        int32_t v = m.Node->DataSize;
        for (int i = 0; i < m.Count; ++i)
            v -= MemberLayoutHash(*m.Item, hash);
        FoldInt32(hash, v);
        return m.Node->DataSize;
    }
    if (m.Record && m.Node->PropertyType != TJSONCustomParserRTTIType::ptArray)
        return TypeLayoutHash(*m.Record, hash);
    // A dynamic array accounts for 4 bytes, and its element layout is folded in, seeded with the
    // hash so far.
    if (m.Node->PropertyType == TJSONCustomParserRTTIType::ptArray) {
        FoldKind(hash, LayoutKindDynArray);
        hash = ElementLayoutHash(m, hash);
        return 4;
    }
    // A GUID folds as a 16-byte record.
    if (m.Node->PropertyType == TJSONCustomParserRTTIType::ptGUID) {
        FoldKind(hash, LayoutKindRecord);
        FoldInt32(hash, 16);
        return 16;
    }
    return TypeLayoutHash(LayoutKindOf(m.Node->PropertyType), hash);
}

} // namespace

// Returns the bytes the kind accounts for: 4 for the string kinds and interfaces, 16 for variants,
// and 0 otherwise, so those bytes stay in the record's remainder.
int TypeLayoutHash(uint8_t kind, uint32_t& hash)
{
    FoldKind(hash, kind);
    switch (kind) {
    case LayoutKindLString:
    case LayoutKindWString:
    case LayoutKindUString:
    case LayoutKindInterface: return 4;
    case LayoutKindVariant: return 16;
    default: return 0;
    }
}

// A registered definition text replaces the member walk. Otherwise only managed members are
// hashed, and the bytes they do not account for are folded as one number. E.g. a Size of 24 with
// one string member and one integer member folds 24 - 4 = 20.
int TypeLayoutHash(const TRecordType& type, uint32_t& hash)
{
    FoldKind(hash, LayoutKindRecord);
    int size = 0;
    if (GlobalJSONParsers().RecordTextDefinitionHash(type.Type, hash, size))
        return size;
    int32_t v = type.Size;
    for (const TBoundMember& m : type.Members)
        if (HoldsManaged(m))
            v -= MemberLayoutHash(m, hash);
    FoldInt32(hash, v);
    return type.Size;
}

// A record without managed members, or a plain element, adds only its size; without an element
// node that size is 0.
uint32_t ElementLayoutHash(const TBoundMember& arrayMember, uint32_t seed)
{
    if (arrayMember.Record) {
        if (arrayMember.Record->Managed) {
            TypeLayoutHash(*arrayMember.Record, seed);
            return seed;
        }
        FoldInt32(seed, arrayMember.Record->Size);
        return seed;
    }
    TBoundMember element;
    element.Node = arrayMember.Element;
    if (element.Node && HoldsManaged(element)) {
        MemberLayoutHash(element, seed);
        return seed;
    }
    FoldInt32(seed, element.Node ? element.Node->DataSize : 0);
    return seed;
}

void RegisterCustomJSONSerializer(std::type_index type, std::string_view name, TDynArrayJSONCustomReader reader,
                                  TDynArrayJSONCustomWriter writer)
{
    GlobalJSONParsers().RegisterCallbacks(type, name, std::move(reader), std::move(writer));
}

// Empty callbacks make RegisterCallbacks delete the type's entry.
void UnRegisterCustomJSONSerializer(std::type_index type)
{
    GlobalJSONParsers().RegisterCallbacks(type, {}, nullptr, nullptr);
}

const TRecordType* RegisterCustomJSONSerializerFromText(const TRecordType& type)
{
    return GlobalJSONParsers().RegisterFromText(type);
}

void RegisterCustomJSONSerializerFromTextRemove(const TRecordType& type)
{
    GlobalJSONParsers().RegisterFromText(type, true);
}

// The record search comes first, then entries made through the type as an array. Only
// layout-backed entries take options, so callback entries give false.
bool RegisterCustomJSONSerializerSetOptions(std::type_index type, TJSONCustomParserSerializationOptions options)
{
    auto& parsers = GlobalJSONParsers();
    int index = parsers.RecordSearch(type);
    if (index < 0)
        index = parsers.DynArraySearch(type, {});
    auto* r = parsers.Registration(index);
    if (!r || !r->RecordCustomParser)
        return false;
    r->Options = options;
    return true;
}

bool RegisterCustomJSONSerializerSetOptions(std::span<const std::type_index> types,
                                            TJSONCustomParserSerializationOptions options)
{
    bool all = true;
    // The call comes before && so every type is tried even after a failure; the result is true
    // only when all succeed.
    for (const std::type_index& type : types)
        all = RegisterCustomJSONSerializerSetOptions(type, options) && all;
    return all;
}

namespace {

bool IsTextArgument(const TVarRec& arg)
{
    return arg.VType() == TVarRec::Kind::UTF8 || arg.VType() == TVarRec::Kind::PChar;
}

} // namespace

// Arguments come in pairs: a layout pointer, then either its own definition text, which registers
// it, or an empty text, which removes it. Any other pair throws, and pairs before it stay done. An
// odd count does nothing.
void RegisterCustomJSONSerializerFromText(TVarRecs pairs)
{
    if (pairs.size() % 2 != 0)
        return;
    for (size_t i = 0; i < pairs.size(); i += 2) {
        const auto* type = static_cast<const TRecordType*>(pairs[i].PointerValue());
        if (pairs[i].VType() != TVarRec::Kind::Pointer || !type || !IsTextArgument(pairs[i + 1]) ||
            (!pairs[i + 1].Text().empty() && pairs[i + 1].Text() != type->Definition))
            throw EQulException("RegisterCustomJSONSerializerFromText[?]");
        if (pairs[i + 1].Text().empty())
            RegisterCustomJSONSerializerFromTextRemove(*type);
        else
            RegisterCustomJSONSerializerFromText(*type);
    }
}

void RegisterCustomJSONSerializerFromTextBinaryType(TVarRecs triples)
{
    if (triples.size() % 3 != 0)
        return;
    // Each triple is a name, a data size and a field size, and booleans are refused as sizes. A
    // count that is not a multiple of three does nothing, and triples before a bad one stay
    // registered.
    for (size_t i = 0; i < triples.size(); i += 3) {
        int64_t dataSize = 0, fieldSize = 0;
        if (!IsTextArgument(triples[i]) || !ArgumentToInt64(triples[i + 1], dataSize) ||
            !ArgumentToInt64(triples[i + 2], fieldSize) || triples[i + 1].VType() == TVarRec::Kind::Boolean ||
            triples[i + 2].VType() == TVarRec::Kind::Boolean)
            throw EQulException(FormatUTF8("RegisterCustomJSONSerializerFromTextBinaryType[%]", {int(i / 3)}));
        RegisterCustomJSONSerializerFromTextBinaryType(triples[i].Text(), int(dataSize), int(fieldSize));
    }
}

const TRecordType* RegisterCustomJSONSerializerFindParser(std::type_index type)
{
    auto& parsers = GlobalJSONParsers();
    int index = parsers.RecordSearch(type);
    if (index < 0)
        index = parsers.DynArraySearch(type, {});
    const auto* r = parsers.Registration(index);
    return r ? r->RecordCustomParser : nullptr;
}

void RegisterCustomJSONSerializerForVariantByType(uint16_t vtype, TVariantJSONReader reader, TVariantJSONWriter writer)
{
    GlobalJSONParsers().RegisterCallbacksVariant(vtype, std::move(reader), std::move(writer));
}

void RegisterCustomJSONSerializerForVariant(const TQulInvokeableVariantType& type, TVariantJSONReader reader,
                                            TVariantJSONWriter writer)
{
    RegisterCustomJSONSerializerForVariantByType(type.VarType(), std::move(reader), std::move(writer));
}

// A simple type is registered as a binary type with field size 0.
void RegisterCustomJSONSerializerFromTextSimpleType(std::string_view name, int dataSize)
{
    JSONSerializerFromTextSimpleTypeAdd(name, dataSize, 0);
}

void RegisterCustomJSONSerializerFromTextBinaryType(std::string_view name, int dataSize, int fieldSize)
{
    JSONSerializerFromTextSimpleTypeAdd(name, dataSize, fieldSize);
}

// A writer found or newly registered for the layout is used; otherwise the record's binary form is
// written as Base64.
void AddRecordJSON(TTextWriter& w, const void* record, const TRecordType& type)
{
    TDynArrayJSONCustomWriter writer;
    const TRecordType* layout = nullptr;
    if (!record)
        throw EQulException(FormatUTF8("Invalid %.AddRecordJSON(%)", {"TTextWriter", type.Name}));
    if (GlobalJSONParsers().FindRecordWriter(type, writer, layout)) {
        writer(w, record);
        return;
    }
    const std::string bin = RecordSave(record, type);
    w.WrBase64(bin.data(), bin.size(), true);
}

void AddVoidRecordJSON(TTextWriter& w, const TRecordType& type)
{
    // A NewZeroed factory is needed to build the temporary record.
    if (!type.NewZeroed)
        throw EQulException(FormatUTF8("Invalid %.AddVoidRecordJSON(%)", {"TTextWriter", type.Name}));
    const std::shared_ptr<void> record = type.NewZeroed();
    RecordClear(record.get(), type); // zeros, not the members' defaults
    AddRecordJSON(w, record.get(), type);
}

// A registered reader returns the position of the end character, which this reports and steps past
// unless it is the zero. Without a reader, RecordReadJSON is used with no options.
char* RecordLoadJSONRegistered(char* p, void* record, const TRecordType& type, char* endOfObject)
{
    auto& parsers = GlobalJSONParsers();
    const auto* r = parsers.Registration(parsers.RecordSearch(type, true));
    if (!r || !r->Reader)
        return RecordReadJSON(p, record, type, 0, endOfObject);
    // A copy: the reader may add registrations, which moves the entries.
    const TDynArrayJSONCustomReader reader = r->Reader;
    bool valid = false;
    char* next = reader(p, record, valid, 0);
    if (!valid || !next)
        return nullptr;
    if (endOfObject)
        *endOfObject = *next;
    return *next ? next + 1 : next;
}

void AddDynArrayJSONItems(TTextWriter& w, const void* vec, size_t count, const TBoundMember& member,
                          std::type_index arrayType)
{
    if (count == 0) {
        w.AddNoJSONEscape("[]");
        return;
    }
    auto& parsers = GlobalJSONParsers();
    // With add, the element record may be registered here.
    const auto* r = parsers.Registration(parsers.DynArraySearch(arrayType, *member.Record, true));
    w.Add('[');
    if (!r || !r->Writer) {
        // No per-element output: the whole binary form as one string.
        std::string bin;
        RecordArraySave(vec, member, bin);
        w.WrBase64(bin.data(), bin.size(), true);
        w.Add(']');
        return;
    }
    // Copies: the writer may add registrations, which moves the entries.
    const TDynArrayJSONCustomWriter writer = r->Writer;
    // Only entries with the human-readable option raise the indent level, and they end with a line
    // break before ']'.
    const bool human = r->Options & soWriteHumanReadable;
    if (human)
        ++w.HumanReadableLevel();
    for (size_t i = 0; i < count; ++i) {
        // Each element is addressed through member.Vector; the const is cast away only for At.
        writer(w, member.Vector.At(const_cast<void*>(vec), i));
        w.Add(',');
    }
    w.CancelLastComma();
    if (human) {
        --w.HumanReadableLevel();
        w.AddCRAndIndent();
    }
    w.Add(']');
}

// nullptr for unknown names and for callback registrations, which have no layout.
const TRecordType* RegisteredRecordType(std::string_view name)
{
    const auto* r = GlobalJSONParsers().Registration(GlobalJSONParsers().RecordSearch(name));
    return r ? r->RecordCustomParser : nullptr;
}

bool RegisteredRecordTypeSize(std::string_view name, int& size)
{
    const TRecordType* type = RegisteredRecordType(name);
    // size is left untouched when the name is not registered.
    if (type)
        size = type->Size;
    return type != nullptr;
}

// GlobalJSONParsers calls this once, right after it creates the registry. The layouts are function
// statics, so the addresses the entries keep stay valid.
void RegisterLibraryJSONSerializers()
{
    // Found files; the names are UTF-8 here. The signer parameters are not
    // registered: their secret would be written in clear.
    static const TRecordType& findFiles = TRecordType::Make<TFindFiles>(
        "TFindFiles", "Name:RawUTF8 Attr:Integer Size:Int64 Timestamp:TDateTime", &TFindFiles::Name,
        &TFindFiles::Attr, &TFindFiles::Size, &TFindFiles::Timestamp);
    GlobalJSONParsers().RegisterFromText(findFiles);
    static const TRecordType& partitions = TRecordType::Make<TDiskPartition>(
        "TDiskPartition", "name:RawUTF8 mounted:string size:QWord", &TDiskPartition::name,
        &TDiskPartition::mounted, &TDiskPartition::size);
    GlobalJSONParsers().RegisterFromText(partitions);
    static const TRecordType& systemUse = TRecordType::Make<TSystemUseData>(
        "TSystemUseData", "Timestamp:TDateTime Kernel,User:single WorkDB,VirtualKB:cardinal",
        &TSystemUseData::Timestamp, &TSystemUseData::Kernel, &TSystemUseData::User, &TSystemUseData::WorkDB,
        &TSystemUseData::VirtualKB);
    GlobalJSONParsers().RegisterFromText(systemUse);
}

} // namespace qul
