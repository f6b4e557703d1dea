// Documents built from arguments, value arrays, files and deep copies; the
// document view of any variant; variants from texts and arguments.
#include "utility/DocVariant.h"

#include "utility/InvokeableVariant.h"
#include "utility/Json.h"
#include "utility/RecordJson.h"
#include "utility/SystemInfo.h"
#include "utility/TextCompare.h"
#include "utility/TypeInfo.h"
#include "utility/Utf8.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <utility>
#include <vector>

namespace qul {

namespace {

// Mask of the two kind flags. CopyDocument keeps these bits from the source and takes every other
// option from the caller.
constexpr uint16_t KindBits = dvoIsArray | dvoIsObject;

// Builds the empty document behind DocVariantDataFake. It answers null for unknown properties.
TDocVariantData MakeFake()
{
    TDocVariantData d;
    d.Init(dvoReturnNullForUnknownProperty);
    return d;
}

// How a document tree is copied: Deep says whether a nested document is copied
// (otherwise Value copies it, as any other value); Head fills a new document's
// options, names and count from its source and answers how many values it gets.
struct TDocTreeCopy {
    std::function<bool(const TDocVariantData& nested)> Deep;
    // The count returned sizes the destination's values, which are then read from the source by
    // index. It must therefore not exceed the source's VValue size.
    std::function<size_t(TDocVariantData& dest, const TDocVariantData& source)> Head;
    std::function<void(const TVariant& source, TVariant& dest)> Value;
};

// Level by level with a stack of its own, so that the depth of a document costs
// heap, not call stack. A document met again inside itself is refused: a path
// that never ends repeats, and comparing each new level with the level at the
// last power of two above it finds the repetition (Brent's cycle test) at no
// more than twice its depth.
void CopyDocumentTree(TDocVariantData& dest, const TDocVariantData& source, const TDocTreeCopy& how)
{
    // Next is the index of the next value to copy in this level. Dest stays valid because a
    // parent's VValue is never resized after its frame is entered.
    struct Frame {
        TDocVariantData* Dest;
        const TDocVariantData* Source;
        size_t Next;
    };
    std::vector<Frame> path;
    const auto enter = [&](TDocVariantData& d, const TDocVariantData& s) {
        // The check compares the new source with the frame at the last power of two below the
        // depth. At depth 1 that is the root, so a document holding itself directly is caught at
        // once. At depth 6 it is frame 3.
        if (const size_t depth = path.size(); depth > 0 && path[std::bit_floor(depth) - 1].Source == &s)
            throw EDocVariant("A document cannot hold itself");
        const size_t n = how.Head(d, s);
        // Clearing before resizing means no former value survives in the destination. Each entry
        // starts default-constructed until the loop fills it.
        d.VValue.clear();
        d.VValue.resize(n);
        path.push_back({&d, &s, 0});
    };
    enter(dest, source);
    while (!path.empty()) {
        Frame& f = path.back();
        // A level is finished once all its values are visited. Popping it resumes the parent at
        // its own Next.
        if (f.Next == f.Dest->VValue.size()) {
            path.pop_back();
            continue;
        }
        const TVariant& from = f.Source->VValue[f.Next];
        TVariant& to = f.Dest->VValue[f.Next];
        // Next advances before enter, because the push may reallocate path and invalidate f.
        ++f.Next;
        const TDocVariantData* nested = from.DocPtr();
        if (nested && how.Deep(*nested)) {
            // A fresh empty document takes the slot. Its address, read back through DocPtr,
            // becomes the next frame's destination.
            to = TVariant::Doc(TDocVariantData());
            enter(*to.DocPtr(), *nested); // f is not used past this point
        } else {
            how.Value(from, to);
        }
    }
}

size_t UsedValues(const TDocVariantData& d)
{
    // VCount clamped to the values actually present. For example, a VCount of 5 with 3 values
    // gives 3, and a negative VCount gives 0.
    return size_t(std::clamp(d.VCount, 0, int(d.VValue.size())));
}

// InitCopy: every nested document copied with these options; texts interned as
// they ask.
void CopyDocument(TDocVariantData& dest, const TDocVariantData& source, uint16_t options)
{
    TDocTreeCopy how;
    how.Deep = [](const TDocVariantData&) { return true; };
    how.Head = [options](TDocVariantData& d, const TDocVariantData& s) {
        const size_t n = UsedValues(s);
        d.VOptions = uint16_t((options & ~KindBits) | (s.VOptions & KindBits));
        d.VCount = int(n);
        d.VName.clear();
        // Arrays have no names. Names are copied up to the value count, and not past those
        // present.
        if (!s.VName.empty())
            for (size_t i = 0; i < n && i < s.VName.size(); ++i)
                d.VName.push_back(MakeDocName(options, s.VName[i].Str()));
        return n;
    };
    how.Value = [options](const TVariant& v, TVariant& copy) {
        // Registered custom variant types, those numbered above varUString, copy themselves by
        // value. Every other value is assigned and then interned as the options ask.
        if (const TQulInvokeableVariantType* type =
                v.VType() > varUString ? FindCustomVariantType(v.VType()) : nullptr) {
            type->CopyByValue(copy, v);
        } else {
            copy = v;
            InternDocValue(options, copy);
        }
    };
    // The copy is built aside and moved in at the end, so dest may be the source or lie inside it.
    TDocVariantData copy;
    CopyDocumentTree(copy, source, how);
    dest = std::move(copy);
}

} // namespace

// Shared, read-only and empty. It is returned wherever a variant holds no document.
const TDocVariantData DocVariantDataFake = MakeFake();

const TDocVariantData& DocVariantSafe(const TVariant& v)
{
    const TDocVariantData* doc = v.DocPtr();
    return doc ? *doc : DocVariantDataFake;
}

// Unlike the one-argument form, this one throws EDocVariant when v holds no document or the
// document lacks the flag for the requested kind.
const TDocVariantData& DocVariantSafe(const TVariant& v, TDocVariantKind kind)
{
    const TDocVariantData* doc = v.DocPtr();
    const uint16_t bit = kind == TDocVariantKind::dvObject ? dvoIsObject
                         : kind == TDocVariantKind::dvArray ? dvoIsArray
                                                            : 0;
    if (!doc || !(doc->VOptions & bit))
        throw EDocVariant(FormatUTF8("_Safe(%)?", {DocVariantKindName(kind)}));
    return *doc;
}

TDocVariantData& DocVariantSafe(TVariant& v, TDocVariantKind kind)
{
    return const_cast<TDocVariantData&>(DocVariantSafe(std::as_const(v), kind));
}

std::string_view DocVariantKindName(TDocVariantKind kind)
{
    switch (kind) {
    case TDocVariantKind::dvObject: return "dvObject";
    case TDocVariantKind::dvArray: return "dvArray";
    default: return "dvUndefined";
    }
}

void RawUTF8ToVariant(std::string_view text, TVariant& v, uint16_t expectedType)
{
    // Only three target types are accepted, and any other throws. The two wide types are converted
    // from UTF-8 and keep the requested type.
    switch (expectedType) {
    case varString: v = TVariant::UTF8(text); break;
    case varOleStr:
    case varUString: v = TVariant::Wide(UTF8ToUnicodeString(text), expectedType); break;
    default: throw EQulException(FormatUTF8("RawUTF8ToVariant(ExpectedValueType=%)", {int(expectedType)}));
    }
}

void ArgumentToVariant(const TVarRec& arg, TVariant& v)
{
    using K = TVarRec::Kind;
    // A pointer argument always becomes Null, whatever it points to. An object is converted with
    // options 0. Every character and text kind becomes UTF-8 text, and QWord reuses the integer
    // value as unsigned.
    switch (arg.VType()) {
    case K::Integer: v = TVariant::Integer(int32_t(arg.IntValue())); break;
    case K::Boolean: v = TVariant::Boolean(arg.IntValue() != 0); break;
    case K::Extended: v = TVariant::Double(double(arg.FloatValue())); break;
    case K::Pointer: v = TVariant::Null(); break;
    case K::Object: v = ObjectToDocVariant(0, arg.ObjectValue()); break;
    case K::Currency: v = TVariant::Currency(arg.IntValue()); break;
    case K::Int64: v = TVariant::Int64(arg.IntValue()); break;
    case K::QWord: v = TVariant::UInt64(uint64_t(arg.IntValue())); break;
    case K::Variant: v = *arg.VariantValue(); break;
    case K::Char:
    case K::PChar:
    case K::WideChar:
    case K::WideText:
    case K::UTF8: v = TVariant::UTF8(ArgumentToUTF8(arg)); break;
    default: throw EQulException(FormatUTF8("Unhandled TVarRec.VType=%", {int(arg.VType())}));
    }
}

bool FormatJSONToVariant(std::string_view format, TVarRecs args, TVarRecs params, uint16_t options, TVariant& v)
{
    // v is cleared first, so a parse failure leaves it empty. The formatted JSON is parsed in
    // place inside the local string.
    v.Clear();
    std::string json = FormatUTF8(format, args, params, true);
    TDocVariantData doc;
    if (!doc.InitJSONInPlace(json.data(), options))
        return false;
    v = TVariant::Doc(std::move(doc));
    return true;
}

// ---- construction

void TDocVariantData::InitObject(TVarRecs nameValuePairs, uint16_t options)
{
    // The former content stays where it is until the arguments, which may point into it, are read.
    const TDocVariantData former(std::move(*this));
    Init(options, TDocVariantKind::dvObject);
    AddNameValues(nameValuePairs);
}

void TDocVariantData::InitArray(TVarRecs items, uint16_t options)
{
    // The former content stays where it is until the arguments, which may point into it, are read.
    const TDocVariantData former(std::move(*this));
    Init(options, TDocVariantKind::dvArray);
    AddItems(items);
}

void TDocVariantData::InitArrayFromVariants(std::vector<TVariant> values, uint16_t options, bool byReference)
{
    // An empty vector gives an undefined document rather than an empty array. Without byReference,
    // the whole content is moved into a temporary and deep-copied back through InitCopy with the
    // same options.
    for (const TVariant& v : values)
        CheckNotHolding(v);
    Init(options, values.empty() ? TDocVariantKind::dvUndefined : TDocVariantKind::dvArray);
    VCount = int(values.size());
    VValue = std::move(values);
    if (!byReference && VCount > 0) {
        InitCopy(TVariant::Doc(std::move(*this)), options);
        return;
    }
    // By reference, the values are kept as given and only interned.
    for (TVariant& v : VValue)
        InternDocValue(VOptions, v);
}

void TDocVariantData::InitArrayFromTexts(const std::vector<std::string>& texts, uint16_t options)
{
    std::vector<TVariant> values;
    for (const std::string& t : texts)
        values.push_back(TVariant::UTF8(t));
    // Text values hold no nested documents, so taking them by reference just interns them. The
    // integer variants below do the same.
    InitArrayFromVariants(std::move(values), options, true);
}

void TDocVariantData::InitArrayFromIntegers(const std::vector<int32_t>& items, uint16_t options)
{
    std::vector<TVariant> values;
    for (int32_t i : items)
        values.push_back(TVariant::Integer(i));
    InitArrayFromVariants(std::move(values), options, true);
}

void TDocVariantData::InitArrayFromInt64s(const std::vector<int64_t>& items, uint16_t options)
{
    std::vector<TVariant> values;
    for (int64_t i : items)
        values.push_back(TVariant::Int64(i));
    InitArrayFromVariants(std::move(values), options, true);
}

void TDocVariantData::InitObjectFromVariants(std::vector<std::string> names, std::vector<TVariant> values,
                                             uint16_t options)
{
    // Empty or mismatched name and value lists yield an empty document with no kind set, and the
    // values are dropped.
    if (names.empty() || names.size() != values.size()) {
        Init(options);
        return;
    }
    for (const TVariant& v : values)
        CheckNotHolding(v);
    Init(options, TDocVariantKind::dvObject);
    VCount = int(values.size());
    VValue = std::move(values);
    for (TVariant& v : VValue)
        InternDocValue(VOptions, v);
    // Names are added in the same order as the values they pair with.
    for (const std::string& n : names)
        VName.push_back(MakeDocName(VOptions, n));
}

TDocVariantData::TDocVariantData(const TDocVariantData& other)
{
    // A document marked as copied by reference copies its vectors as they stand. Its values are
    // assigned as variants, and nested documents are not rebuilt.
    if (other.VOptions & dvoValueCopiedByReference) {
        VOptions = other.VOptions;
        VName = other.VName;
        VValue = other.VValue;
        VCount = other.VCount;
        return;
    }
    TDocTreeCopy how;
    // Nested documents marked by reference are assigned like any other value. All others are
    // rebuilt level by level, so a document that holds itself raises here.
    how.Deep = [](const TDocVariantData& nested) { return !(nested.VOptions & dvoValueCopiedByReference); };
    how.Head = [](TDocVariantData& d, const TDocVariantData& s) {
        d.VOptions = s.VOptions;
        d.VName = s.VName;
        d.VCount = int(UsedValues(s));
        return UsedValues(s);
    };
    how.Value = [](const TVariant& v, TVariant& copy) { copy = v; };
    CopyDocumentTree(*this, other, how);
}

TDocVariantData& TDocVariantData::operator=(const TDocVariantData& other)
{
    if (this != &other) {
        // The copy is completed before this document is touched. If copying throws, this object
        // keeps its content.
        TDocVariantData copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void TDocVariantData::InitCopy(const TVariant& source, uint16_t options)
{
    const TDocVariantData* doc = source.DocPtr();
    // Throws when source holds no document. Otherwise the given options are applied at every
    // nested level.
    if (!doc)
        throw EQulException(FormatUTF8("No TDocVariant for InitCopy(%)", {int(source.VType())}));
    CopyDocument(*this, *doc, options);
}

bool TDocVariantData::InitFromTypeInfo(const void* record, const TRecordType& type, bool enumSetsAsText,
                                       uint16_t options)
{
    TRawByteStringStream stream;
    // The record is written as JSON to an in-memory stream and then parsed with the given options.
    // Enumerations and sets are written as text only on request.
    TTextWriterWithEcho w(&stream, TTextWriter::StackBufferSize);
    if (enumSetsAsText)
        w.CustomOptions() |= twoEnumSetsAsTextInRecord;
    RecordWriteJSON(w, record, type);
    return InitJSON(w.Text(), options);
}

void TDocVariantData::InitCSV(std::string_view text, uint16_t options, char nameValueSep, char itemSep,
                              bool trimValues)
{
    // The text may be one of the former values: kept until the end.
    const TDocVariantData former(std::move(*this));
    // For example, "a=1;b=2" with '=' and ';' gives {a:"1",b:"2"}, and every value is text.
    // Parsing stops at an empty name, as with a text that starts with the separator.
    Init(options, TDocVariantKind::dvObject);
    size_t i = 0;
    while (i < text.size()) {
        const size_t sep = text.find(nameValueSep, i);
        const std::string_view name = text.substr(i, sep == std::string_view::npos ? text.size() - i : sep - i);
        if (name.empty())
            break;
        // A name without a separator ends the text: its value is empty.
        i = sep == std::string_view::npos ? text.size() : sep + 1;
        // Tracing "a=1;b": b has no separator, so its value starts at the end of the text and is
        // empty.
        size_t end = text.find(itemSep, i);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view value = text.substr(i, end - i);
        // With newline-separated items, a trailing carriage return is dropped, so CRLF lines give
        // clean values.
        if (itemSep == '\n' && !value.empty() && value.back() == '\r')
            value.remove_suffix(1);
        AddValue(name, TVariant::UTF8(trimValues ? TrimUTF8(value) : std::string(value)));
        i = end + 1;
    }
}

void TDocVariantData::InitObjectFromPath(std::string_view path, const TVariant& value, uint16_t options)
{
    // Built from the innermost object outwards, one level at a time.
    std::vector<std::string_view> names;
    // A trailing dot is ignored. "a." keeps just "a", while "a.b.c" collects "a" and "b" and then
    // "c".
    for (size_t dot; (dot = path.find('.')) != std::string_view::npos && dot + 1 < path.size();
         path.remove_prefix(dot + 1))
        names.push_back(path.substr(0, dot));
    names.push_back(path.substr(0, path.find('.')));
    TVariant inner;
    AssignVariantValue(value, inner);
    CheckNotHolding(inner);
    InternDocValue(options, inner);
    // An empty path yields an empty document, and the value is dropped.
    if (names.size() == 1 && names[0].empty()) {
        Init(options);
        return;
    }
    // For "a.b.c", the first pass builds {c:value}, the next wraps it as {b:{c:value}}, and the
    // outermost level {a:...} is moved into this document.
    for (size_t i = names.size(); i-- > 0;) {
        TDocVariantData level;
        level.Init(options, TDocVariantKind::dvObject);
        level.VName.push_back(MakeDocName(options, names[i]));
        level.VValue.push_back(std::move(inner));
        level.VCount = 1;
        if (i == 0)
            *this = std::move(level);
        else
            inner = TVariant::Doc(std::move(level));
    }
}

bool TDocVariantData::InitJSONFromFile(const std::string& fileName, uint16_t options, bool removeComments)
{
    std::string text = AnyTextFileToRawUTF8(fileName, true);
    // Comments are stripped in place before parsing. The result is false when parsing the text
    // fails.
    if (removeComments)
        StripJSONComments(text.data());
    return InitJSONInPlace(text.data(), options) != nullptr;
}

} // namespace qul
