#pragma once
// Record layouts from text definitions such as
//   "Timestamp:TDateTime Kernel,User:single WorkDB,VirtualKB:cardinal"
// giving the members, their types and their sizes in the 32-bit record layout the
// binary and JSON forms use (texts, arrays: 4 bytes; variants 16; extended 10).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qul {

enum class TJSONCustomParserRTTIType {
    ptArray, ptBoolean, ptByte, ptCardinal, ptCurrency, ptDouble, ptExtended, ptInt64, ptInteger, ptQWord,
    ptRawByteString, ptRawJSON, ptRawUTF8, ptRecord, ptSingle, ptString, ptQulUnicode, ptDateTime, ptDateTimeMS,
    ptGUID, ptID, ptTimeLog, ptUnicodeString, ptVariant, ptWideString, ptWord, ptCustom,
};

struct TJSONRecordNode {
    std::string Name;
    std::string FullName; // parent.child
    TJSONCustomParserRTTIType PropertyType = TJSONCustomParserRTTIType::ptCustom;
    std::string CustomTypeName; // for ptCustom (upper case) and the root
    int DataSize = 0;
    int NestedDataSize = 0;
    // Nested members of a record, or of one element of an array (shared by the
    // names of one group).
    std::shared_ptr<std::vector<TJSONRecordNode>> NestedProperty;
};

// The table's type for a type name (case ignored); ptCustom when absent.
TJSONCustomParserRTTIType TypeNameToSimpleRTTIType(std::string_view name);

// A named simple type usable in definitions: its size in bytes, and for binary
// values the significant field size (0: the whole size). Throws on a duplicate.
void JSONSerializerFromTextSimpleTypeAdd(std::string_view typeName, int dataSize, int fieldSize = 0);
// True for the binary simple types only.
bool TypeNameToSimpleBinary(std::string_view name, int& dataSize, int& fieldSize);

struct TEnumTypeInfo;
// A set of an enumeration's values (bit i: value i), stored in 1, 2, 4 or 8 bytes.
struct TSetTypeInfo {
    std::string Name;
    const TEnumTypeInfo* Element = nullptr;
};
// A one-dimensional array of Count items of one type: a type of the definition
// table (Array and Record excepted), a named simple type other than a static
// array, or a registered record.
struct TStaticArrayTypeInfo {
    std::string Name;
    std::string ItemTypeName;
    int Count = 0;
};

// The named simple types of definitions: binary values, enumerations (stored in
// 1, 2 or 4 bytes by their count), sets and static arrays.
enum class TJSONSimpleKind { skBinary, skEnumeration, skSet, skStaticArray };
struct TJSONSimpleType {
    TJSONSimpleKind Kind = TJSONSimpleKind::skBinary;
    int DataSize = 0;
    int FieldSize = 0;
    const TEnumTypeInfo* Enum = nullptr; // enumerations, and the element of sets
    TJSONRecordNode Item;                // static arrays: one item (its type, size, custom name)
    int Count = 0;
};
// Throw on a duplicate name or an unsupported type.
void JSONSerializerFromTextSimpleTypeAdd(const TEnumTypeInfo& type);
void JSONSerializerFromTextSimpleTypeAdd(const TSetTypeInfo& type);
void JSONSerializerFromTextSimpleTypeAdd(const TStaticArrayTypeInfo& type);
// nullptr when the name is not a simple type (entries are never removed).
const TJSONSimpleType* FindJSONSimpleType(std::string_view name);
// Whether a record type is registered under the name (the serializer registry),
// with its size in the 32-bit layout.
bool RegisteredRecordTypeSize(std::string_view name, int& size);
struct TRecordType;
// The description of the record registered under the name, or nullptr.
const TRecordType* RegisteredRecordType(std::string_view name);

class TJSONRecordTextDefinition {
public:
    // recordSize 0 skips the size check; typeName names the record in messages.
    TJSONRecordTextDefinition(std::string_view typeName, int recordSize, std::string_view definition);
    // The layout of a definition text, built once per text.
    static const TJSONRecordTextDefinition& FromCache(std::string_view typeName, int recordSize,
                                                      std::string_view definition);
    const TJSONRecordNode& Root() const { return fRoot; }

private:
    // depth: the nesting level of the members read (0 at the top); a level beyond
    // JSON_MAX_DEPTH is refused, as the JSON readers refuse it.
    void Parse(std::vector<TJSONRecordNode>& props, const char*& p, char closing, int depth);
    void ParseType(std::vector<TJSONRecordNode>& group, const char*& p, int depth);
    TJSONRecordNode fRoot;
};

} // namespace qul
