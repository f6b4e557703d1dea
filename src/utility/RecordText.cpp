/*
 * Builds in-memory record layouts from text definitions such as "a, b: integer; c: record x: byte
 * end", and keeps a process-wide registry of named simple types (sized, enumeration, set and
 * static array). The constructor runs Parse and ParseType recursively to turn the text into a tree
 * of TJSONRecordNode. ComputeDataSize then fills in dotted full names and byte sizes from the
 * bottom up, and the constructor checks the total against the given record size. When a type name
 * is not built in, the parser looks it up in the upper-cased registry, which a mutex guards.
 * FromCache keeps one layout per definition text for the rest of the process and returns
 * references into it.
 */
#include "utility/RecordText.h"

#include "utility/FormatUTF8.h"
#include "utility/Json.h"
#include "utility/QulException.h"
#include "utility/TextCompare.h"
#include "utility/TypedJson.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace qul {

using enum TJSONCustomParserRTTIType;

namespace {


// Every read or write of the simple-type map takes this lock, and a function-local static is built
// on first call, so registering works from any unit's start-up code.
std::mutex& SimpleTypesLock()
{
    static std::mutex lock;
    return lock;
}

// Keys are upper-cased, so lookups ignore case, and std::map nodes never move on insert, which
// keeps pointers from FindJSONSimpleType valid.
std::map<std::string, TJSONSimpleType>& SimpleTypes()
{
    static std::map<std::string, TJSONSimpleType> types;
    return types;
}

// Gives the bytes one built-in kind takes inside a record; records and custom types give 0 because
// their size comes from members or the registry, and unlisted kinds such as ptInt64 or ptDouble
// take 8.
int TypeSize(TJSONCustomParserRTTIType t)
{
    switch (t) {
    case ptBoolean:
    case ptByte: return 1;
    case ptWord: return 2;
    case ptCardinal:
    case ptInteger:
    case ptSingle:
    case ptArray:
    case ptRawByteString:
    case ptRawJSON:
    case ptRawUTF8:
    case ptString:
    case ptQulUnicode:
    case ptUnicodeString:
    case ptWideString: return 4;
    case ptExtended: return 10;
    case ptGUID:
    case ptVariant: return 16;
    case ptRecord:
    case ptCustom: return 0;
    default: return 8;
    }
}

// The names of one group share their nested list: it is computed once, for the
// first of them, so a definition nesting shared groups stays linear.
void ComputeDataSize(TJSONRecordNode& node, const std::string& parentFullName,
                     std::set<const std::vector<TJSONRecordNode>*>& done)
{
    // Builds the dotted path: the root has an empty name, so member "pos" stays "pos" and its
    // member "x" becomes "pos.x"; a name already set is kept.
    if (node.FullName.empty())
        node.FullName = parentFullName.empty() ? node.Name : parentFullName + "." + node.Name;
    int nested = 0;
    if (node.NestedProperty) {
        // In "a, b: record x: integer end" both nodes point at one vector; it recurses for a only,
        // and for b it just sums the 4 bytes already computed.
        const bool first = done.insert(node.NestedProperty.get()).second;
        for (auto& child : *node.NestedProperty) {
            if (first)
                ComputeDataSize(child, node.FullName, done);
            nested += child.DataSize;
        }
    }
    node.NestedDataSize = nested;
    // A preset size (custom types, registry-sized array elements) wins; records take the sum of
    // their members, while arrays take TypeSize and not their element size.
    if (node.DataSize == 0)
        node.DataSize = node.PropertyType == ptRecord ? nested : TypeSize(node.PropertyType);
}

void AddSimpleType(std::string_view typeName, const TJSONSimpleType& type)
{
    std::lock_guard guard(SimpleTypesLock());
    // Duplicate names, compared without case, throw rather than replace the existing entry.
    if (!SimpleTypes().emplace(UpperCaseCopy(typeName), type).second)
        throw EQulException(FormatUTF8("JSONSerializerFromTextSimpleTypeAdd(%) duplicated", {typeName}));
}

// Bytes 1 to 32 count as blanks, and 0 is excluded so the terminator always stops a skip; a
// negative char (byte 128 or above) fails c >= 1, and ';' is skipped like a blank, so it works as
// a member separator.
bool IsBlankOrSemicolon(char c) { return (c >= 1 && uint8_t(c) <= 32) || c == ';'; }

void SkipSpaces(const char*& p)
{
    while (IsBlankOrSemicolon(*p))
        ++p;
}

// A member name: an identifier or a quoted text ('' or "" for one quote).
bool NextName(const char*& p, std::string& name)
{
    SkipSpaces(p);
    if (*p == '\'' || *p == '"') {
        const char q = *p++;
        name.clear();
        for (;; ++p) {
            if (!*p)
                return false;
            // A doubled quote stands for one: in 'it''s' the second quote is skipped and one is
            // appended; reaching the terminator before the closing quote returns false.
            if (*p == q) {
                if (p[1] != q)
                    break;
                ++p;
            }
            name += *p;
        }
        ++p;
        SkipSpaces(p);
        return true;
    }
    return NextIdentifier(p, name);
}

// size is left untouched when no simple type has that name.
bool SimpleSize(std::string_view name, int& size)
{
    const TJSONSimpleType* type = FindJSONSimpleType(name);
    if (type)
        size = type->DataSize;
    return type != nullptr;
}

TJSONRecordNode MakeNode(const std::string& name)
{
    TJSONRecordNode node;
    node.Name = name;
    return node;
}

bool SameWord(const std::string& a, const char* b)
{
    return SameIdentifier(a, b);
}

} // namespace

TJSONCustomParserRTTIType TypeNameToSimpleRTTIType(std::string_view name)
{
    // Sorted by upper-cased name for binary search, so new entries must keep alphabetical order;
    // aliases such as PTRINT or TMODTIME map onto an existing kind.
    static const std::pair<const char*, TJSONCustomParserRTTIType> table[] = {
        {"ARRAY", ptArray}, {"BOOLEAN", ptBoolean}, {"BYTE", ptByte}, {"CARDINAL", ptCardinal},
        {"CURRENCY", ptCurrency}, {"DOUBLE", ptDouble}, {"EXTENDED", ptExtended}, {"INT64", ptInt64},
        {"INTEGER", ptInteger}, {"PTRINT", ptInteger}, {"PTRUINT", ptCardinal}, {"QULUNICODE", ptQulUnicode},
        {"QWORD", ptQWord}, {"RAWBYTESTRING", ptRawByteString}, {"RAWJSON", ptRawJSON}, {"RAWUTF8", ptRawUTF8},
        {"RECORD", ptRecord}, {"SINGLE", ptSingle}, {"STRING", ptString}, {"TCREATETIME", ptTimeLog},
        {"TDATETIME", ptDateTime}, {"TDATETIMEMS", ptDateTimeMS}, {"TGUID", ptGUID}, {"TID", ptID},
        {"TMODTIME", ptTimeLog}, {"TRECORDREFERENCE", ptInt64}, {"TRECORDREFERENCETOBEDELETED", ptInt64},
        {"TRECORDVERSION", ptInt64}, {"TSQLRAWBLOB", ptRawByteString}, {"TTIMELOG", ptTimeLog},
        {"UNICODESTRING", ptUnicodeString}, {"UTF8STRING", ptRawUTF8}, {"VARIANT", ptVariant},
        {"WIDESTRING", ptWideString}, {"WORD", ptWord}};
    if (name.empty())
        return ptCustom;
    const std::string upper = UpperCaseCopy(name);
    // The comparator is true while the entry sorts before the key, so lower_bound finds the first
    // entry not less than it, and the equality test then rejects a near miss; unknown names give
    // ptCustom.
    const auto it = std::lower_bound(std::begin(table), std::end(table), upper,
                                     [](const auto& e, const std::string& key) { return key.compare(e.first) > 0; });
    return it != std::end(table) && upper == it->first ? it->second : ptCustom;
}

void JSONSerializerFromTextSimpleTypeAdd(std::string_view typeName, int dataSize, int fieldSize)
{
    if (fieldSize > dataSize)
        throw EQulException(FormatUTF8("JSONSerializerFromTextSimpleTypeAdd(%) fieldsize=%>%",
                                       {typeName, fieldSize, dataSize}));
    // A fieldSize of 0 means the whole dataSize: (name, 16, 0) registers 16/16, while (name, 8,
    // 12) throws above.
    if (fieldSize == 0)
        fieldSize = dataSize;
    TJSONSimpleType type;
    type.DataSize = dataSize;
    type.FieldSize = fieldSize;
    AddSimpleType(typeName, type);
}

void JSONSerializerFromTextSimpleTypeAdd(const TEnumTypeInfo& type)
{
    TJSONSimpleType simple;
    simple.Kind = TJSONSimpleKind::skEnumeration;
    simple.Enum = &type;
    const size_t n = type.Names.size();
    // One byte holds up to 256 names, two up to 65536, else four: an enumeration with 300 names
    // takes 2 bytes.
    simple.DataSize = simple.FieldSize = n <= 256 ? 1 : n <= 65536 ? 2 : 4;
    AddSimpleType(type.Name, simple);
}

void JSONSerializerFromTextSimpleTypeAdd(const TSetTypeInfo& type)
{
    const size_t n = type.Element ? type.Element->Names.size() : 0;
    // One bit per element, so 9 elements take 2 bytes; more than 64, or no element type, throws.
    if (n == 0 || n > 64)
        throw EQulException(FormatUTF8("%.Create(\"%\") unsupported type: % (%)",
                                       {"TJSONCustomParserCustomSimple", type.Name, "tkSet", int(n)}));
    TJSONSimpleType simple;
    simple.Kind = TJSONSimpleKind::skSet;
    simple.Enum = type.Element;
    simple.DataSize = simple.FieldSize = n <= 8 ? 1 : n <= 16 ? 2 : n <= 32 ? 4 : 8;
    AddSimpleType(type.Name, simple);
}

void JSONSerializerFromTextSimpleTypeAdd(const TStaticArrayTypeInfo& type)
{
    static const char* const cls = "TJSONCustomParserCustomSimple";
    TJSONSimpleType simple;
    simple.Kind = TJSONSimpleKind::skStaticArray;
    simple.Count = type.Count;
    // Item describes one element: a built-in kind, a registered simple type that is not itself a
    // static array, or a registered record.
    TJSONRecordNode& item = simple.Item;
    item.PropertyType = TypeNameToSimpleRTTIType(type.ItemTypeName);
    item.DataSize = TypeSize(item.PropertyType);
    if (item.PropertyType == ptCustom) {
        // A named simple type, else a registered record.
        const TJSONSimpleType* named = FindJSONSimpleType(type.ItemTypeName);
        if (named && named->Kind == TJSONSimpleKind::skStaticArray)
            throw EQulException(FormatUTF8("%.Create(\"%\") supports only single dimension static array)",
                                           {cls, type.Name}));
        if (named)
            item.DataSize = named->DataSize;
        else if (!RegisteredRecordTypeSize(type.ItemTypeName, item.DataSize))
            item.DataSize = 0;
        item.CustomTypeName = UpperCaseCopy(type.ItemTypeName);
    }
    // Dynamic arrays and records need their element or members, which a type name does not give.
    if (item.DataSize <= 0 || item.PropertyType == ptArray || item.PropertyType == ptRecord ||
        type.Count <= 0)
        throw EQulException(FormatUTF8("%.Create(\"%\") unsupported type: % (%)",
                                       {cls, type.Name, type.ItemTypeName, type.Count}));
    // Four 4-byte integers give 16 bytes for both sizes.
    simple.DataSize = simple.FieldSize = item.DataSize * type.Count;
    AddSimpleType(type.Name, simple);
}

const TJSONSimpleType* FindJSONSimpleType(std::string_view name)
{
    std::lock_guard guard(SimpleTypesLock());
    const auto it = SimpleTypes().find(UpperCaseCopy(name));
    // The pointer outlives the lock; no code here removes entries, so it stays valid.
    return it == SimpleTypes().end() ? nullptr : &it->second;
}

bool TypeNameToSimpleBinary(std::string_view name, int& dataSize, int& fieldSize)
{
    std::lock_guard guard(SimpleTypesLock());
    const auto it = SimpleTypes().find(UpperCaseCopy(name));
    // Only binary-kind entries match; on false the outputs are left unchanged.
    if (it == SimpleTypes().end() || it->second.Kind != TJSONSimpleKind::skBinary)
        return false;
    dataSize = it->second.DataSize;
    fieldSize = it->second.FieldSize;
    return true;
}

TJSONRecordTextDefinition::TJSONRecordTextDefinition(std::string_view typeName, int recordSize,
                                                     std::string_view definition)
{
    fRoot.PropertyType = ptRecord;
    fRoot.CustomTypeName = typeName;
    fRoot.NestedProperty = std::make_shared<std::vector<TJSONRecordNode>>();
    const std::string text(definition);
    const char* p = text.c_str();
    // Closing 0 reads members until the end of the text, stopping early at the first text that is
    // not a name.
    Parse(*fRoot.NestedProperty, p, 0, 0);
    std::set<const std::vector<TJSONRecordNode>*> done;
    ComputeDataSize(fRoot, {}, done);
    // recordSize 0 skips the check; "a: integer; b: byte" covers 5 bytes, so a recordSize of 8
    // throws.
    if (recordSize != 0 && recordSize != fRoot.DataSize)
        throw EQulException(FormatUTF8(
            "%.Create: % text definition is not accurate, or the type has not been defined as PACKED record: "
            "RTTI size is % bytes but text definition covers % bytes",
            {"TJSONRecordTextDefinition", typeName, recordSize, fRoot.DataSize}));
}

const TJSONRecordTextDefinition& TJSONRecordTextDefinition::FromCache(std::string_view typeName, int recordSize,
                                                                       std::string_view definition)
{
    static std::mutex lock;
    // std::less<> lets find take the string_view without a copy; entries are never erased, so
    // returned references stay valid.
    static std::map<std::string, std::unique_ptr<TJSONRecordTextDefinition>, std::less<>> cache;
    {
        std::lock_guard guard(lock);
        // The key is the definition text only, so a hit returns the stored layout whatever
        // typeName and recordSize are passed now.
        if (const auto it = cache.find(definition); it != cache.end())
            return *it->second;
    }
    // Built without the lock: parsing may set up the serializer registry, which
    // builds layouts of its own through this cache.
    auto built = std::make_unique<TJSONRecordTextDefinition>(typeName, recordSize, definition);
    std::lock_guard guard(lock);
    // If two threads build the same text, try_emplace keeps the first one stored and drops the
    // other, so both callers get the same object.
    return *cache.try_emplace(std::string(definition), std::move(built)).first->second;
}

// closing: '}' or ']' for the bracket forms, 'e' for the word "end", 0 at the top.
void TJSONRecordTextDefinition::Parse(std::vector<TJSONRecordNode>& props, const char*& p, char closing,
                                      int depth)
{
    // Each bracket, record or array level adds one, bounding recursion on hostile or broken text.
    if (depth > JSON_MAX_DEPTH)
        throw EQulException(
            FormatUTF8("%.Parse: nesting deeper than % levels", {"TJSONRecordTextDefinition", JSON_MAX_DEPTH}));
    for (;;) {
        SkipSpaces(p);
        // Bracket forms consume their closer here, while record forms end on the word "end" below.
        if (closing != 'e' && closing && *p == closing) {
            ++p;
            return;
        }
        std::vector<TJSONRecordNode> group;
        std::string name;
        const char* before = p;
        if (!NextName(p, name)) {
            // Restoring p leaves unread whatever stopped the name, for the caller to see.
            p = before;
            return;
        }
        // "end" ends only a record...end list; at the top or inside brackets it would be read as a
        // member name.
        if (closing == 'e' && SameWord(name, "end"))
            return;
        group.push_back(MakeNode(name));
        // "x, y, z: double" gives three nodes that get one type together.
        while (*p == ',') {
            ++p;
            if (!NextName(p, name))
                throw EQulException("TJSONRecordTextDefinition.Parse: missing field type");
            group.push_back(MakeNode(name));
        }
        // The colon is optional, so "x integer" parses too.
        if (*p == ':')
            ++p;
        ParseType(group, p, depth);
        for (auto& node : group)
            props.push_back(std::move(node));
        // At the top level the end of the text ends the list.
        if (!closing && !*p)
            return;
    }
}

void TJSONRecordTextDefinition::ParseType(std::vector<TJSONRecordNode>& group, const char*& p,
                                          int depth)
{
    static const char* const cls = "TJSONRecordTextDefinition";
    SkipSpaces(p);
    // Every name in the group shares this one vector, which is why ComputeDataSize tracks the
    // vectors it has already visited.
    auto nested = std::make_shared<std::vector<TJSONRecordNode>>();
    auto setAll = [&](TJSONCustomParserRTTIType t, const std::string& custom = {}) {
        for (auto& node : group) {
            node.PropertyType = t;
            node.CustomTypeName = custom;
            if (t == ptRecord || t == ptArray)
                node.NestedProperty = nested;
        }
    };
    // "{...}" is a nested record and "[...]" an array whose elements have the listed members.
    if (*p == '{' || *p == '[') {
        const bool isArray = *p == '[';
        ++p;
        Parse(*nested, p, isArray ? ']' : '}', depth + 1);
        setAll(isArray ? ptArray : ptRecord);
        return;
    }
    std::string type;
    if (!NextIdentifier(p, type))
        throw EQulException(FormatUTF8("%.Parse: missing field type", {cls}));
    if (SameWord(type, "record")) {
        Parse(*nested, p, 'e', depth + 1);
        setAll(ptRecord);
        return;
    }
    if (SameWord(type, "array")) {
        std::string word;
        // Only one level, "array of X", is accepted; "array of array" or a missing "of" throws.
        if (!NextIdentifier(p, word) || !SameWord(word, "of") || !NextIdentifier(p, word) ||
            SameWord(word, "array"))
            throw EQulException(FormatUTF8(
                "%.Parse: expected syntax is \"array of record\" or \"array of SimpleType\"", {cls}));
        if (SameWord(word, "record")) {
            Parse(*nested, p, 'e', depth + 1);
        } else {
            // A simple element is one unnamed node; a built-in keeps DataSize 0 here, so
            // ComputeDataSize later sets it from TypeSize.
            TJSONRecordNode element;
            element.PropertyType = TypeNameToSimpleRTTIType(word);
            if (element.PropertyType == ptCustom) {
                int size;
                if (!SimpleSize(word, size))
                    throw EQulException(FormatUTF8("Unregistered ptCustom for %.AddItem(%: %)", {cls, "", word}));
                element.CustomTypeName = UpperCaseCopy(word);
                element.DataSize = size;
            }
            nested->push_back(element);
        }
        setAll(ptArray);
        return;
    }
    const TJSONCustomParserRTTIType simple = TypeNameToSimpleRTTIType(type);
    if (simple != ptCustom) {
        setAll(simple);
        return;
    }
    // Plural names: TIntegerDynArray, TIntegers; a simple type registered under
    // the name itself (a set TShades of TShade) is taken as that type.
    size_t itemLen = 0;
    const std::string upper = UpperCaseCopy(type);
    int size = 0;
    const bool named = SimpleSize(type, size);
    // TIntegerDynArray (16 letters) gives itemLen 8 and looks up "Integer"; TIntegers also gives
    // itemLen 8, and the leading T is skipped.
    if (upper.size() >= 13 && upper.ends_with("DYNARRAY"))
        itemLen = upper.size() - 8;
    else if (upper.size() >= 4 && upper.back() == 'S')
        itemLen = upper.size() - 1;
    if (itemLen && !named) {
        TJSONCustomParserRTTIType item =
            TypeNameToSimpleRTTIType(std::string_view(type).substr(1, itemLen - 1));
        // These become custom so the name minus its last letter, with the T kept, is then looked
        // up as a registered simple type: TShades tries TShade.
        if (item == ptArray || item == ptRecord)
            item = ptCustom; // no simple item type: TArrays, TRecordDynArray
        TJSONRecordNode element;
        element.PropertyType = item;
        if (item != ptCustom || SimpleSize(std::string_view(type).substr(0, itemLen), size)) {
            if (item == ptCustom) {
                element.CustomTypeName = upper.substr(0, itemLen);
                element.DataSize = size;
            }
            nested->push_back(element);
            setAll(ptArray);
            return;
        }
    }
    // With no plural match, a registered record size is the last resort; otherwise it throws with
    // the group's first name.
    if (!named && !RegisteredRecordTypeSize(type, size))
        throw EQulException(
            FormatUTF8("Unregistered ptCustom for %.AddItem(%: %)", {cls, group.front().Name, type}));
    // Custom nodes keep the upper-cased name and the registry size, which ComputeDataSize keeps
    // because it is non-zero.
    for (auto& node : group) {
        node.PropertyType = ptCustom;
        node.CustomTypeName = upper;
        node.DataSize = size;
    }
}

} // namespace qul
