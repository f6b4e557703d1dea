// Record descriptions and the binary form of records.
#include "utility/Crc.h"
#include "utility/DocVariant.h"
#include "utility/QulException.h"
#include "utility/RecordType.h"
#include "utility/TextCompare.h"
#include "utility/VarInt.h"
#include "utility/Variant.h"

#include <cstring>
#include <deque>
#include <mutex>

namespace qul {

using enum TJSONCustomParserRTTIType;

namespace {

// Kind codes written after the element size of a saved dynamic array; LoadArray rejects data whose
// kind byte differs from the one ElementKind gives for the member.
enum : uint8_t { kindLString = 10, kindWString = 11, kindVariant = 12, kindRecord = 14, kindUString = 18 };

bool IsText(TJSONCustomParserRTTIType t) { return t == ptRawUTF8 || t == ptRawByteString || t == ptRawJSON; }
bool IsWideText(TJSONCustomParserRTTIType t)
{
    return t == ptString || t == ptQulUnicode || t == ptUnicodeString || t == ptWideString;
}

uint8_t ElementKind(const TBoundMember& m)
{
    // A nested-record element gets kindRecord only when that record is managed; a record of plain
    // bytes gets 0, like plain values.
    if (m.Record)
        return m.Record->Managed ? kindRecord : 0;
    const auto t = m.Element->PropertyType;
    if (IsText(t))
        return kindLString;
    if (IsWideText(t))
        return t == ptWideString ? kindWString : kindUString;
    return t == ptVariant ? kindVariant : 0;
}

size_t MinSavedMember(const TBoundMember& m);

// The fewest bytes one saved value of the node takes.
size_t MinSaved(const TJSONRecordNode& node, const TRecordType* record)
{
    // A record (but not an array member that carries a record) needs the sum of its members'
    // minimums. An array needs 3 bytes: an element size and a count of at least one byte each,
    // plus the kind byte. Texts need 1 byte, their length prefix. Plain values need their
    // DataSize.
    if (record && node.PropertyType != ptArray) {
        size_t n = 0;
        for (const auto& m : record->Members)
            n += MinSavedMember(m);
        return n;
    }
    switch (node.PropertyType) {
    case ptArray: return 3;
    case ptVariant: return 2;
    default: return IsText(node.PropertyType) || IsWideText(node.PropertyType) ? 1 : size_t(node.DataSize);
    }
}

size_t MinSavedMember(const TBoundMember& m)
{
    // A static array needs Count times its item's minimum; 4 int32 items need 4 * 4 = 16 bytes.
    return m.Item ? size_t(m.Count) * MinSavedMember(*m.Item) : MinSaved(*m.Node, m.Record);
}

// Whether a saved value of the member is more than its bytes.
bool IsManaged(const TBoundMember& m)
{
    const auto t = m.Node->PropertyType;
    // A static array is managed exactly when its item type is.
    if (m.Item)
        return IsManaged(*m.Item);
    return IsText(t) || IsWideText(t) || t == ptVariant || t == ptArray || (m.Record && m.Record->Managed);
}

void SaveValue(const void* value, const TJSONRecordNode& node, const TBoundMember* m, std::string& dest);
const uint8_t* LoadValue(void* value, const TJSONRecordNode& node, const TBoundMember* m, const uint8_t* p,
                         const uint8_t* end);
bool ValueEquals(const void* a, const void* b, const TJSONRecordNode& node, const TBoundMember* m);

void SaveArray(const void* vec, const TBoundMember& m, std::string& dest)
{
    // Layout: element size, kind byte and item count. When the count is not zero, a 32-bit
    // Hash32Sum of the item bytes follows, then the items. Two int32 items give the size 4, kind
    // 0, count 2, the hash and 8 item bytes.
    AppendVarUInt32(uint32_t(m.Record ? m.Record->Size : m.Element->DataSize), dest);
    dest.push_back(char(ElementKind(m)));
    const size_t n = m.Vector.Size(vec);
    AppendVarUInt32(uint32_t(n), dest);
    if (n == 0)
        return;
    // The items go to a separate buffer first, because their hash must be written before them.
    std::string items;
    for (size_t i = 0; i < n; ++i) {
        const void* item = m.Vector.At(const_cast<void*>(vec), i);
        if (m.Record)
            RecordSave(item, *m.Record, items);
        else
            SaveValue(item, *m.Element, nullptr, items);
    }
    AppendRaw(Hash32Sum(items.data(), items.size()), dest);
    dest += items;
}

const uint8_t* LoadArray(void* vec, const TBoundMember& m, const uint8_t* p, const uint8_t* end)
{
    uint32_t elemSize, count;
    // The vector is emptied first, so every rejection before the items are read leaves it empty.
    m.Vector.Resize(vec, 0);
    // The element size is only read to step past it; the kind byte must equal what this member's
    // type yields.
    if (!ReadVarUInt32Safe(p, end, elemSize) || p >= end || *p++ != ElementKind(m) ||
        !ReadVarUInt32Safe(p, end, count))
        return nullptr;
    if (count == 0)
        return p;
    // Five bytes are the 4-byte hash plus at least one byte of items.
    if (end - p < 5)
        return nullptr;
    uint32_t stored;
    std::memcpy(&stored, p, 4);
    p += 4;
    // The count must fit in the bytes left before anything is allocated.
    const size_t minItem =
        std::max<size_t>(1, m.Record ? MinSaved(*m.Record->Root, m.Record) : MinSaved(*m.Element, nullptr));
    // The product is taken in 64 bits so it cannot wrap. A count of 1,000,000 int32 items needs
    // 4,000,000 bytes; with fewer bytes left the data is rejected before Resize allocates
    // anything.
    if (uint64_t(count) * minItem > uint64_t(end - p))
        return nullptr;
    m.Vector.Resize(vec, count);
    const uint8_t* items = p;
    for (uint32_t i = 0; i < count && p; ++i) {
        void* item = m.Vector.At(vec, i);
        p = m.Record ? RecordLoad(item, p, end, *m.Record) : LoadValue(item, *m.Element, nullptr, p, end);
    }
    // A stored hash of 0 skips the check; any other value must match the hash of exactly the bytes
    // the items used.
    if (!p || (stored != 0 && stored != Hash32Sum(items, size_t(p - items))))
        return nullptr;
    return p;
}

void SaveValue(const void* value, const TJSONRecordNode& node, const TBoundMember* m, std::string& dest)
{
    const auto t = node.PropertyType;
    if (m && m->Item) { // a static array: each item in its own form
        for (int i = 0; i < m->Count; ++i)
            SaveValue(m->ItemAt(value, i), *m->Item->Node, m->Item.get(), dest);
    } else if (IsText(t)) {
        AppendVarString(*static_cast<const std::string*>(value), dest);
    } else if (IsWideText(t)) {
        const auto& w = *static_cast<const std::u16string*>(value);
        // The length prefix counts bytes, not code units: "ab" is written as 4 followed by two
        // 16-bit units.
        AppendVarUInt32(uint32_t(w.size() * 2), dest);
        for (char16_t c : w)
            AppendRaw(uint16_t(c), dest);
    } else if (t == ptVariant) {
        SaveVariantBinaryOrRaise(*static_cast<const TVariant*>(value), dest); // never a shortened record
    } else if (t == ptArray) {
        SaveArray(value, *m, dest);
    } else if (t == ptRecord || (t == ptCustom && m && m->Record)) {
        RecordSave(value, *m->Record, dest);
    } else {
        // Every other type is stored as its raw DataSize bytes.
        dest.append(static_cast<const char*>(value), size_t(node.DataSize));
    }
}

const uint8_t* LoadValue(void* value, const TJSONRecordNode& node, const TBoundMember* m, const uint8_t* p,
                         const uint8_t* end)
{
    const auto t = node.PropertyType;
    if (m && m->Item) {
        for (int i = 0; i < m->Count && p; ++i)
            p = LoadValue(m->ItemAt(value, i), *m->Item->Node, m->Item.get(), p, end);
        return p;
    }
    if (IsText(t))
        return ReadVarString(p, end, *static_cast<std::string*>(value)) ? p : nullptr;
    if (IsWideText(t)) {
        std::string bytes;
        if (!ReadVarString(p, end, bytes))
            return nullptr;
        auto& w = *static_cast<std::u16string*>(value);
        // Each pair of bytes is read low byte first; an odd final byte is dropped, so 5 bytes give
        // 2 units.
        w.resize(bytes.size() / 2);
        for (size_t i = 0; i < w.size(); ++i)
            w[i] = char16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
        return p;
    }
    if (t == ptVariant)
        return LoadVariantBinary(*static_cast<TVariant*>(value), p, end, JSON_OPTIONS_FAST);
    if (t == ptArray)
        return LoadArray(value, *m, p, end);
    if (t == ptRecord || (t == ptCustom && m && m->Record))
        return RecordLoad(value, p, end, *m->Record);
    // Fixed-size values need DataSize bytes left; a boolean becomes true for any nonzero byte
    // rather than taking the byte as it stands.
    if (end - p < node.DataSize)
        return nullptr;
    if (t == ptBoolean)
        *static_cast<bool*>(value) = *p != 0;
    else
        std::memcpy(value, p, size_t(node.DataSize));
    return p + node.DataSize;
}

bool ValueEquals(const void* a, const void* b, const TJSONRecordNode& node, const TBoundMember* m)
{
    const auto t = node.PropertyType;
    if (m && m->Item) {
        for (int i = 0; i < m->Count; ++i)
            if (!ValueEquals(m->ItemAt(a, i), m->ItemAt(b, i), *m->Item->Node, m->Item.get()))
                return false;
        return true;
    }
    if (IsText(t))
        return *static_cast<const std::string*>(a) == *static_cast<const std::string*>(b);
    if (IsWideText(t))
        return *static_cast<const std::u16string*>(a) == *static_cast<const std::u16string*>(b);
    if (t == ptVariant)
        return VariantCompare(*static_cast<const TVariant*>(a), *static_cast<const TVariant*>(b), false) == 0;
    if (t == ptRecord || (t == ptCustom && m && m->Record))
        return RecordEquals(a, b, *m->Record);
    if (t == ptArray) {
        // Dynamic arrays are equal when their sizes match and each pair of elements matches in
        // turn.
        const size_t n = m->Vector.Size(a);
        if (n != m->Vector.Size(b))
            return false;
        for (size_t i = 0; i < n; ++i) {
            const void* x = m->Vector.At(const_cast<void*>(a), i);
            const void* y = m->Vector.At(const_cast<void*>(b), i);
            if (m->Record ? !RecordEquals(x, y, *m->Record) : !ValueEquals(x, y, *m->Element, nullptr))
                return false;
        }
        return true;
    }
    // Plain values compare byte by byte over DataSize.
    return std::memcmp(a, b, size_t(node.DataSize)) == 0;
}

// Sets one member to its zero value.
void ClearValue(void* value, const TJSONRecordNode& node, const TBoundMember* m)
{
    const auto t = node.PropertyType;
    if (m && m->Item) {
        for (int i = 0; i < m->Count; ++i)
            ClearValue(m->ItemAt(value, i), *m->Item->Node, m->Item.get());
    } else if (IsText(t)) {
        static_cast<std::string*>(value)->clear();
    } else if (IsWideText(t)) {
        static_cast<std::u16string*>(value)->clear();
    } else if (t == ptVariant) {
        static_cast<TVariant*>(value)->Clear();
    } else if (t == ptArray) {
        // A dynamic array is emptied rather than zeroed.
        m->Vector.Resize(value, 0);
    } else if (t == ptRecord || (t == ptCustom && m && m->Record)) {
        RecordClear(value, *m->Record);
    } else if (t == ptBoolean) {
        *static_cast<bool*>(value) = false;
    } else if (t == ptExtended) {
        *static_cast<long double*>(value) = 0;
    } else {
        std::memset(value, 0, size_t(node.DataSize));
    }
}

// Releases the managed parts of a member (texts, variants, arrays, also inside
// nested records and static arrays); the rest keeps its bytes.
void ReleaseManaged(void* value, const TBoundMember& m)
{
    // Members without managed parts keep their bytes untouched.
    if (!IsManaged(m))
        return;
    if (m.Item) {
        for (int i = 0; i < m.Count; ++i)
            ReleaseManaged(m.ItemAt(value, i), *m.Item);
    } else if (m.Record && (m.Node->PropertyType == ptRecord || m.Node->PropertyType == ptCustom)) {
        for (const auto& inner : m.Record->Members)
            ReleaseManaged(inner.At(value), inner);
    } else {
        ClearValue(value, *m.Node, &m);
    }
}

} // namespace

void RecordClear(void* record, const TRecordType& type)
{
    // Unlike ReleaseManaged, this zeroes every member, plain ones included.
    for (const auto& m : type.Members)
        ClearValue(m.At(record), *m.Node, &m);
}

void TRecordType::Start(std::string_view name, std::type_index type, std::string_view definition, size_t bound)
{
    Name = name;
    Definition = definition;
    Type = type;
    // The parsed definition is shared through the cache by name and text; its top-level node count
    // must equal the number of members bound, so a definition of 3 members with 2 bound throws.
    Root = &TJSONRecordTextDefinition::FromCache(name, 0, definition).Root();
    const auto& nodes = *Root->NestedProperty;
    if (nodes.size() != bound)
        throw EQulException(FormatUTF8("TRecordType.Create: % defines % members but % are bound",
                                       {Name, int(nodes.size()), int(bound)}));
    Members.resize(bound);
    for (size_t i = 0; i < bound; ++i)
        Members[i].Node = &nodes[i];
    Size = Root->DataSize;
}

void TRecordType::Finish()
{
    // The record counts as managed if any of its members is.
    for (const auto& m : Members)
        Managed = Managed || IsManaged(m);
}

void TRecordType::Mismatch(const TJSONRecordNode& node, std::string_view what) const
{
    throw EQulException(FormatUTF8("TRecordType.Create: % member % (% bytes) does not fit %",
                                   {Name, node.Name, node.DataSize, what}));
}

void TRecordType::CheckNested(const TJSONRecordNode& node, const TRecordType& nested) const
{
    const auto& mine = *node.NestedProperty;
    const auto& theirs = *nested.Root->NestedProperty;
    // A nested record fits when its node list has the same count and, position by position, the
    // same name, property type and data size; names here are compared exactly, with ==.
    bool same = mine.size() == theirs.size();
    for (size_t i = 0; same && i < mine.size(); ++i)
        same = mine[i].Name == theirs[i].Name && mine[i].PropertyType == theirs[i].PropertyType &&
               mine[i].DataSize == theirs[i].DataSize;
    if (!same)
        Mismatch(node, nested.Name);
}

bool TRecordType::SameRecordName(std::string_view a, std::string_view b)
{
    return SameIdentifier(a, b);
}

const TRecordType& TRecordType::Keep(TRecordType type)
{
    static std::mutex lock;
    // A deque never moves its elements on emplace_back, so references returned earlier stay valid
    // as more types are kept; the mutex serialises concurrent calls.
    static std::deque<TRecordType> kept; // stable addresses
    std::lock_guard guard(lock);
    return kept.emplace_back(std::move(type));
}

void RecordSave(const void* record, const TRecordType& type, std::string& dest)
{
    if (!record)
        return;
    // A record that cannot be saved leaves nothing of itself behind.
    const size_t oldSize = dest.size();
    // On any exception dest is cut back to its old size before rethrowing, so a partial record
    // never stays in the output.
    try {
        for (const auto& m : type.Members)
            SaveValue(m.At(record), *m.Node, &m, dest);
    } catch (...) {
        dest.resize(oldSize);
        throw;
    }
}

std::string RecordSave(const void* record, const TRecordType& type)
{
    std::string out;
    RecordSave(record, type, out);
    return out;
}

size_t RecordSaveLength(const void* record, const TRecordType& type)
{
    // The length is computed without saving for texts, variants and nested records; wide texts,
    // arrays and static arrays are saved into a scratch buffer and measured.
    if (!record)
        return 0;
    // A member that cannot be saved makes the whole length 0, as RecordSave raises for it.
    size_t n = 0;
    std::string scratch;
    for (const auto& m : type.Members) {
        const auto t = m.Node->PropertyType;
        if (IsText(t)) {
            const auto& s = *static_cast<const std::string*>(m.At(record));
            n += size_t(VarUInt32Length(uint32_t(s.size()))) + s.size();
        } else if (t == ptVariant) {
            const size_t len = VariantBinaryLength(*static_cast<const TVariant*>(m.At(record)));
            // A variant length of 0 means it has no binary form, which makes the whole record
            // length 0.
            if (len == 0)
                return 0;
            n += len;
        } else if (IsRecordMember(m)) {
            const size_t len = RecordSaveLength(m.At(record), *m.Record);
            // A nested record of zero length is a failure only when it has members; a record
            // without members legitimately saves as 0 bytes.
            if (len == 0 && !m.Record->Members.empty())
                return 0;
            n += len;
        } else if (IsWideText(t) || t == ptArray || m.Item) {
            scratch.clear();
            try {
                SaveValue(m.At(record), *m.Node, &m, scratch);
            } catch (const EQulException&) {
                return 0; // a variant among the items has no binary form
            }
            n += scratch.size();
        } else {
            n += size_t(m.Node->DataSize);
        }
    }
    return n;
}

const uint8_t* RecordLoad(void* record, const uint8_t* p, const uint8_t* end, const TRecordType& type)
{
    if (!record)
        return nullptr;
    // With a null source, each member's managed parts are released and nullptr is returned; plain
    // members keep their bytes.
    if (!p) { // no source: the record lets go of what it holds
        for (const auto& m : type.Members)
            ReleaseManaged(m.At(record), m);
        return nullptr;
    }
    for (const auto& m : type.Members) {
        p = LoadValue(m.At(record), *m.Node, &m, p, end);
        if (!p)
            return nullptr;
    }
    return p;
}

bool RecordLoad(void* record, std::string_view bytes, const TRecordType& type)
{
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const uint8_t* end = RecordLoad(record, p, p + bytes.size(), type);
    // Success requires the record to use every byte exactly; trailing bytes make the result false.
    return end && end == p + bytes.size();
}

bool RecordEquals(const void* a, const void* b, const TRecordType& type)
{
    // The same address is equal to itself even when null; a single null pointer is never equal.
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    for (const auto& m : type.Members)
        if (!ValueEquals(m.At(a), m.At(b), *m.Node, &m))
            return false;
    return true;
}

void RecordArraySave(const void* vec, const TBoundMember& member, std::string& dest)
{
    SaveArray(vec, member, dest);
}

} // namespace qul
