#pragma once
// The JSON serializer registry: how a record type, an array type (std::vector of
// records) or a custom variant kind is written to and read from JSON. Types are
// found by std::type_index and by name (case ignored); a registration holds the
// program's callbacks or a described record's layout (RecordJson.h).

#include "utility/FormatUTF8.h"
#include "utility/RecordJson.h"
#include "utility/TextWriter.h"
#include "utility/Variant.h"

#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <variant>
#include <vector>

namespace qul {

// Reads one value at p (a writable text decoded in place); returns the position
// after it, valid telling whether it was read.
using TDynArrayJSONCustomReader = std::function<char*(char* p, void* value, bool& valid, uint16_t documentOptions)>;
using TDynArrayJSONCustomWriter = std::function<void(TTextWriter& w, const void* value)>;

struct TJSONCustomParserRegistration {
    std::string RecordTypeName;
    std::string RecordTextDefinition;
    std::optional<std::type_index> DynArrayTypeInfo;
    std::optional<std::type_index> RecordTypeInfo;
    TDynArrayJSONCustomReader Reader;
    TDynArrayJSONCustomWriter Writer;
    const TRecordType* RecordCustomParser = nullptr; // the layout behind the callbacks
    TJSONCustomParserSerializationOptions Options = 0;
};

using TVariantJSONReader = std::function<char*(char* p, TVariant& value, bool& valid)>;
using TVariantJSONWriter = std::function<void(TTextWriter& w, const TVariant& value, TTextWriterKind kind)>;

// The registry; GlobalJSONParsers() is the program's one. Not locked: register
// before several threads serialize.
class TJSONCustomParsers {
public:
    // By record type: the cached index, else a linear search; with add, a record
    // not yet registered gets a layout from its description.
    int RecordSearch(std::type_index recordType);
    int RecordSearch(const TRecordType& type, bool add);
    int RecordSearch(std::string_view name);
    // By array type, else by its element type; -1 when absent.
    int DynArraySearch(std::type_index arrayType, std::optional<std::type_index> elementType);
    // The same for an array of described records; with add, an element type not
    // yet registered gets its layout (registered under the record type, as a
    // single record's first write does).
    int DynArraySearch(std::type_index arrayType, const TRecordType& elementType, bool add);
    // A layout registration from a description; -1 when its name is taken.
    int AddFromTypeInfo(std::optional<std::type_index> arrayType, const TRecordType& type);
    bool FindRecordWriter(const TRecordType& type, TDynArrayJSONCustomWriter& writer, const TRecordType*& layout);
    // True when the record type is registered with a text definition: its bytes
    // folded into hash (crc32c), size the record's size.
    bool RecordTextDefinitionHash(std::type_index recordType, uint32_t& hash, int& size);

    // Callbacks for a type under a name; both empty removes the registration.
    int RegisterCallbacks(std::type_index type, std::string_view name, TDynArrayJSONCustomReader reader,
                          TDynArrayJSONCustomWriter writer, std::optional<std::type_index> elementType = {});
    // The description's layout; nullptr and removal with remove set.
    const TRecordType* RegisterFromText(const TRecordType& type, bool remove = false);
    const TJSONCustomParserRegistration* Registration(int index) const;
    TJSONCustomParserRegistration* Registration(int index);
    int Count() const { return int(fParser.size()); }

    // Custom variant kinds.
    void RegisterCallbacksVariant(uint16_t vtype, TVariantJSONReader reader, TVariantJSONWriter writer);
    int VariantSearch(uint16_t vtype) const;
    // The kind's writer, else the value's text with the escape kind.
    void VariantWrite(uint16_t vtype, TTextWriter& w, TTextWriterKind kind, const TVariant& value) const;

private:
    int Add(TJSONCustomParserRegistration reg);
    int Store(TJSONCustomParserRegistration reg);
    void Delete(int index);

    int fLastDynArrayIndex = -1;
    int fLastRecordIndex = -1;
    std::vector<TJSONCustomParserRegistration> fParser;
    struct TVariantEntry {
        uint16_t VType;
        TVariantJSONReader Reader;
        TVariantJSONWriter Writer;
    };
    std::vector<TVariantEntry> fVariants;
};

TJSONCustomParsers& GlobalJSONParsers();

// The writer's class operations.
void RegisterCustomJSONSerializer(std::type_index type, std::string_view name, TDynArrayJSONCustomReader reader,
                                  TDynArrayJSONCustomWriter writer);
void UnRegisterCustomJSONSerializer(std::type_index type);
const TRecordType* RegisterCustomJSONSerializerFromText(const TRecordType& type);
// Removes the registration of a described type (an empty definition).
void RegisterCustomJSONSerializerFromTextRemove(const TRecordType& type);
bool RegisterCustomJSONSerializerSetOptions(std::type_index type, TJSONCustomParserSerializationOptions options);
// The same for each type; true only when all of them took the options.
bool RegisterCustomJSONSerializerSetOptions(std::span<const std::type_index> types,
                                            TJSONCustomParserSerializationOptions options);
// Pairs of a described type (a pointer to its TRecordType) and its definition
// text: registered, or removed for an empty text. An odd count does nothing; an
// entry of another kind, or a text other than the type's own definition, raises
// "RegisterCustomJSONSerializerFromText[?]" (the pairs before it stay registered).
void RegisterCustomJSONSerializerFromText(TVarRecs pairs);
inline void RegisterCustomJSONSerializerFromText(std::initializer_list<TVarRec> pairs)
{
    RegisterCustomJSONSerializerFromText(TVarRecs(pairs.begin(), pairs.size()));
}
const TRecordType* RegisterCustomJSONSerializerFindParser(std::type_index type);
void RegisterCustomJSONSerializerForVariantByType(uint16_t vtype, TVariantJSONReader reader, TVariantJSONWriter writer);
class TQulInvokeableVariantType;
void RegisterCustomJSONSerializerForVariant(const TQulInvokeableVariantType& type, TVariantJSONReader reader,
                                            TVariantJSONWriter writer);
// The simple-type and binary-type names of text definitions.
void RegisterCustomJSONSerializerFromTextSimpleType(std::string_view name, int dataSize);
void RegisterCustomJSONSerializerFromTextBinaryType(std::string_view name, int dataSize, int fieldSize);
// Triples of a name, a data size and a field size (integers); a count that is not
// a multiple of 3 does nothing; a triple of other kinds raises
// "RegisterCustomJSONSerializerFromTextBinaryType[i]" (i its index from 0).
void RegisterCustomJSONSerializerFromTextBinaryType(TVarRecs triples);
inline void RegisterCustomJSONSerializerFromTextBinaryType(std::initializer_list<TVarRec> triples)
{
    RegisterCustomJSONSerializerFromTextBinaryType(TVarRecs(triples.begin(), triples.size()));
}
// Enumerations (by their names), sets and static arrays as members of definitions.
inline void RegisterCustomJSONSerializerFromTextSimpleType(const TEnumTypeInfo& type)
{
    JSONSerializerFromTextSimpleTypeAdd(type);
}
inline void RegisterCustomJSONSerializerFromTextSimpleType(const TSetTypeInfo& type)
{
    JSONSerializerFromTextSimpleTypeAdd(type);
}
inline void RegisterCustomJSONSerializerFromTextSimpleType(const TStaticArrayTypeInfo& type)
{
    JSONSerializerFromTextSimpleTypeAdd(type);
}
// Several at once, each under its own name, in the order given.
using TJSONSimpleTypeInfo = std::variant<const TEnumTypeInfo*, const TSetTypeInfo*, const TStaticArrayTypeInfo*>;
inline void RegisterCustomJSONSerializerFromTextSimpleType(std::initializer_list<TJSONSimpleTypeInfo> types)
{
    for (const TJSONSimpleTypeInfo& type : types)
        std::visit([](const auto* t) { JSONSerializerFromTextSimpleTypeAdd(*t); }, type);
}

// The registered writer of the record's type (registering its layout on first
// use), else its binary form as a Base64 string with the magic.
void AddRecordJSON(TTextWriter& w, const void* record, const TRecordType& type);
// AddRecordJSON of a record whose described members are all zero (0, false,
// empty texts and arrays, whatever defaults the type gives them); the registered
// writer and the enumeration options apply as to any record.
void AddVoidRecordJSON(TTextWriter& w, const TRecordType& type);
// Reads a record by its registration (or its layout): the position after it, or nullptr.
char* RecordLoadJSONRegistered(char* p, void* record, const TRecordType& type, char* endOfObject = nullptr);

// An array of records: each element by the registered writer of the array or
// element type, else one Base64 string of the array's binary form.
template <typename R>
void AddDynArrayJSON(TTextWriter& w, const std::vector<R>& items, const TRecordType& type);
void AddDynArrayJSONItems(TTextWriter& w, const void* vec, size_t count, const TBoundMember& member,
                          std::type_index arrayType);

template <typename R>
void AddDynArrayJSON(TTextWriter& w, const std::vector<R>& items, const TRecordType& type)
{
    TBoundMember member;
    member.Record = &type;
    member.Vector = record_detail::VectorOpsOf<R>();
    AddDynArrayJSONItems(w, &items, items.size(), member, typeid(std::vector<R>));
}

// Type layouts folded into a crc32c hash, the kind code first (10 8-bit text,
// 11 wide text, 12 variant, 13 static array, 14 record, 15 interface, 16 64-bit
// integer, 17 array, 18 UTF-16 text); the result is the type's size in the 32-bit
// layout (4 for texts, interfaces and arrays, 16 for variants), 0 for kinds that
// carry no layout. A record registered from a text definition folds that text;
// any other record its size less the sizes of its managed members' types.
int TypeLayoutHash(uint8_t kind, uint32_t& hash);
int TypeLayoutHash(const TRecordType& type, uint32_t& hash);
// The elements of an array member from seed: managed ones chain their type's
// layout hash, plain ones fold their 4-byte size.
uint32_t ElementLayoutHash(const TBoundMember& arrayMember, uint32_t seed);

// Start-up registrations of the library's own record types.
void RegisterLibraryJSONSerializers();

} // namespace qul
