// Writer additions for argument lists, templates, lists, code-page text, log
// times, GUIDs and class and instance names.
#include "utility/CodePages.h"
#include "utility/FloatText.h"
#include "utility/HexBase64.h"
#include "utility/Persistent.h"
#include "utility/RecordType.h"
#include "utility/TextWriter.h"
#include "utility/TypedJson.h"
#include "utility/Utf8.h"
#include "utility/Variant.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace qul {

namespace {

// Extends the text writer with ways to append UTF-16 and code-page text, packed binary, floats,
// GUIDs, log times, comma-separated lists, tagged argument records, %-templates, nested JSON
// objects built from flat argument lists, and class and instance names. Output goes through a few
// core appenders (Add with a kind, AddNoJSONEscape, AddW), so the kind passed in decides the
// escaping. Input that may point into the writer's own buffer is first copied by Stable, StableW
// or StableArgs, because writing can move or overwrite that buffer. The code-page engines at the
// end convert their bytes and hand the result back to the writer.
constexpr char kBase64Magic[] = "\xEF\xBF\xB0";

// True only for a Char argument holding c. A text argument holding the same character never
// matches, so only Char arguments act as brackets in the name/value lists below.
bool IsCharArg(const TVarRec& arg, char c)
{
    return arg.VType() == TVarRec::Kind::Char && char(arg.IntValue()) == c;
}

std::string_view PCharText(const TVarRec& arg)
{
    // Cuts the text at its first zero byte; with no zero, find returns npos and substr keeps the
    // whole text.
    return arg.Text().substr(0, arg.Text().find('\0'));
}

} // namespace

// ---- UTF-16 and code-page text

void TTextWriter::AddOnSameLineW(std::u16string_view w)
{
    // keep owns a copy when w lies in this writer's buffer and must outlive the loop.
    std::u16string keep;
    w = StableW(w, keep);
    const char16_t* p = w.data();
    const char16_t* end = p + w.size();
    // Stops at the end of the view or at the first zero unit.
    while (p < end && *p) {
        Room(7);
        // Control characters and space become one space so the output stays on a single line; for
        // example a tab (9) or a newline (10) is written as ' '.
        if (*p <= 32)
            fTempBuf[fPos++] = ' ', ++p;
        else if (*p <= 126)
            fTempBuf[fPos++] = char(*p++);
        else
            fPos += size_t(WideCharToUTF8Bytes(Tail(), p, end));
    }
}

void TTextWriter::AddW(std::u16string_view w, TTextWriterKind kind)
{
    // A kind other than these three writes nothing.
    switch (kind) {
    case TTextWriterKind::twNone: AddNoJSONEscapeW(w); break;
    case TTextWriterKind::twJSONEscape: AddJSONEscapeW(w); break;
    case TTextWriterKind::twOnSameLine: AddOnSameLineW(w); break;
    }
}

void TTextWriter::AddAnyAnsiString(std::string_view s, TTextWriterKind kind, uint32_t codePage)
{
    if (s.empty())
        return;
    // Text longer than two bytes that starts with the marker is already in the form written by the
    // code-page 65534 branch below, so it is copied unescaped.
    if (s.size() > 2 && s.starts_with(kBase64Magic)) {
        AddNoJSONEscape(s);
        return;
    }
    AddAnyAnsiBuffer(s.data(), int64_t(s.size()), codePage, kind);
}

void TTextWriter::AddAnyAnsiBuffer(const char* p, int64_t len, uint32_t codePage, TTextWriterKind kind)
{
    if (!p || len <= 0)
        return;
    // A converted byte takes up to three bytes, escaped up to six each.
    std::string keep;
    const std::string_view bytes = Stable({p, size_t(len)}, keep, 18);
    p = bytes.data();
    switch (codePage) {
    case CP_UTF16: {
        // Takes len / 2 units, so an odd trailing byte is dropped: len 5 gives 2 units. memcpy
        // avoids reading char16_t through an unaligned char pointer.
        std::u16string units(size_t(len) / 2, u'\0');
        std::memcpy(units.data(), p, units.size() * 2);
        // The c_str view ends the text at the first zero unit.
        AddW(std::u16string_view(units.c_str()), kind);
        return;
    }
    case CP_UTF8:
        Add(bytes, kind); // a zero byte ends the text in every kind
        return;
    // Writes the marker, then the bytes in base64; kind is ignored here.
    case 65534:
        AddNoJSONEscape(kBase64Magic);
        WrBase64(p, size_t(len), false);
        return;
    case CP_RAWBYTES:
        Add(bytes, kind);
        return;
    default:
        break;
    }
    const TQulAnsiConvert* engine = TQulAnsiConvert::Engine(codePage);
    size_t ascii = 0;
    // For an ASCII-compatible engine the leading bytes up to 126 are written directly: "abc\xE9d"
    // writes "abc" here and hands "\xE9d" to the engine. For other engines ascii stays 0 and the
    // whole buffer goes to the engine.
    while (engine->AsciiCompatible() && ascii < bytes.size() && uint8_t(bytes[ascii]) <= 126)
        ++ascii;
    Add(bytes.substr(0, ascii), kind);
    if (ascii < bytes.size())
        engine->AnsiBufferToWriter(p + ascii, bytes.size() - ascii, kind, *this);
}

void TTextWriter::AddFixedWidthAnsi(const char* p, size_t len, TTextWriterKind kind,
                                    const std::array<char16_t, 256>& table)
{
    std::string keep;
    p = Stable({p, len}, keep, 18).data();
    // Stops at the first zero byte. Bytes below 128 go through Add with kind; bytes from 128 up
    // are looked up in table and written unescaped, whatever the kind.
    for (size_t i = 0; i < len && p[i]; ++i) {
        const auto b = uint8_t(p[i]);
        if (b >= 128) {
            const char16_t unit = table[b];
            AddNoJSONEscapeW(std::u16string_view(&unit, 1));
        } else {
            Add(std::string_view(p + i, 1), kind);
        }
    }
}

// ---- binary

void TTextWriter::AddInt18ToChars3(uint32_t v)
{
    Room(3);
    // Packs the low 18 bits into three characters of six bits each, most significant first, offset
    // by 32 into the range 32..95; v = 65 gives ' ', '!', '!'. Higher bits are ignored.
    fTempBuf[fPos++] = char(((v >> 12) & 63) + 32);
    fTempBuf[fPos++] = char(((v >> 6) & 63) + 32);
    fTempBuf[fPos++] = char((v & 63) + 32);
}

void TTextWriter::WrRecord(const void* record, const TRecordType& type)
{
    const std::string bytes = RecordSave(record, type);
    WrBase64(bytes.data(), bytes.size(), true);
}

// ---- numbers, GUIDs and times

void TTextWriter::AddFloatStr(const char* p)
{
    // A null pointer is written as 0.
    if (!p) {
        Add('0');
        return;
    }
    const size_t n = std::strlen(p);
    // A text of 128 characters or more is dropped and nothing is written.
    if (n >= 128)
        return;
    char tmp[260];
    const char* end = CopyFloatText(p, tmp);
    AddNoJSONEscape(std::string_view(tmp, size_t(end - tmp)));
}

void TTextWriter::Add(const TGUID& guid)
{
    char tmp[40];
    const char* end = GUIDToText(guid, tmp);
    AddNoJSONEscape(std::string_view(tmp, size_t(end - tmp)));
}

void TTextWriter::AddCurrentLogTime(bool local)
{
    TSystemTime now;
    CachedSystemTime(local, now);
    std::string text;
    AppendLogTimestamp(now, text);
    AddNoJSONEscape(text);
}

void TTextWriter::AddCurrentNCSALogTime(bool local)
{
    TSystemTime now;
    CachedSystemTime(local, now);
    char tmp[32];
    AddNoJSONEscape(std::string_view(tmp, size_t(WriteCommonLogDate(now, tmp))));
}

// ---- lists

void TTextWriter::AddCSVInteger(std::span<const int32_t> values)
{
    // Each value is followed by a comma and the last one is cancelled afterwards, so {1, 2} writes
    // 1,2.
    for (int32_t v : values) {
        Add(v);
        Add(',');
    }
    // Cancelled only when something was written, so a comma already in front of an empty list
    // survives.
    if (!values.empty())
        CancelLastComma();
}

void TTextWriter::AddCSVDouble(std::span<const double> values)
{
    for (double v : values) {
        AddDouble(v);
        Add(',');
    }
    if (!values.empty())
        CancelLastComma();
}

void TTextWriter::AddCSVUTF8(std::span<const std::string> values)
{
    for (const std::string& v : values) {
        // Each string is quoted and escaped as JSON.
        AddJSONString(v);
        Add(',');
    }
    if (!values.empty())
        CancelLastComma();
}

void TTextWriter::AddCSVConst(TVarRecs args)
{
    TArgsCopy copies;
    args = StableArgs(args, copies);
    for (const TVarRec& a : args) {
        AddJSONEscape(a);
        Add(',');
    }
    if (!args.empty())
        CancelLastComma();
}

// The arguments are written back to back with no separator.
void TTextWriter::Add(TVarRecs args)
{
    TArgsCopy copies;
    args = StableArgs(args, copies);
    for (const TVarRec& a : args)
        AddJSONEscape(a);
}

// ---- arguments

void TTextWriter::Add(const TVarRec& arg, TTextWriterKind kind, uint32_t objectOptions)
{
    using K = TVarRec::Kind;
    switch (arg.VType()) {
    case K::Integer:
    case K::Int64: Add(arg.IntValue()); break;
    case K::QWord: AddQ(uint64_t(arg.IntValue())); break;
    // Booleans become the characters 1 and 0 here, not true and false.
    case K::Boolean: Add(arg.IntValue() ? '1' : '0'); break;
    case K::Char: {
        const char c = char(arg.IntValue());
        Add(std::string_view(&c, 1), kind);
        break;
    }
    case K::Extended: AddNoJSONEscape(DoubleToShortNan(double(arg.FloatValue()), false)); break;
    case K::Pointer: {
        const auto p = reinterpret_cast<uintptr_t>(arg.PointerValue());
        AddPointer(p);
        break;
    }
    case K::Object: WriteObject(arg.ObjectValue(), objectOptions); break;
    case K::PChar: Add(PCharText(arg), kind); break;
    case K::UTF8: Add(arg.Text(), kind); break;
    case K::WideChar: {
        const char16_t unit = char16_t(arg.IntValue());
        AddW(std::u16string_view(&unit, 1), kind);
        break;
    }
    case K::WideText: AddW(arg.WideText(), kind); break;
    case K::Currency: AddCurr64(arg.IntValue()); break;
    case K::Variant: AddVariant(*this, *arg.VariantValue(), kind); break;
    }
}

// Produces JSON values: text kinds are quoted and escaped, objects skip their default values, and
// other kinds fall back to Add with its default kind.
void TTextWriter::AddJSONEscape(const TVarRec& arg)
{
    using K = TVarRec::Kind;
    switch (arg.VType()) {
    case K::Boolean: AddBoolean(arg.IntValue() != 0); break;
    // A pointer is written as null, whatever address it holds.
    case K::Pointer: AddNoJSONEscape("null"); break;
    case K::Object: WriteObject(arg.ObjectValue(), woDontStoreDefault); break;
    case K::Variant: AddVariant(*this, *arg.VariantValue(), TTextWriterKind::twJSONEscape); break;
    case K::Char:
    case K::PChar:
    case K::UTF8:
    case K::WideChar:
    case K::WideText:
        Add('"');
        Add(arg, TTextWriterKind::twJSONEscape);
        Add('"');
        break;
    default: Add(arg); break;
    }
}

TVarRecs TTextWriter::StableArgs(TVarRecs args, TArgsCopy& keep) const
{
    using K = TVarRec::Kind;
    // The list is copied only when some argument's text lies in this writer. The first such
    // argument copies the whole list and later ones reuse it; when none does, the original span is
    // returned.
    for (size_t i = 0; i < args.size(); ++i) {
        const TVarRec& arg = args[i];
        const bool held = Holds(arg.Text().data(), arg.Text().size()) ||
                          Holds(arg.WideText().data(), arg.WideText().size() * sizeof(char16_t));
        if (!held)
            continue;
        if (keep.args.empty()) {
            keep.args.assign(args.begin(), args.end());
            // Reserved: the texts stay where they are while more are kept.
            keep.texts.reserve(args.size());
            keep.wideTexts.reserve(args.size());
        }
        // Only PChar, UTF8 and WideText entries are pointed at the kept copies; other kinds stay
        // as they were.
        if (arg.VType() == K::PChar)
            keep.args[i] = TVarRec(keep.texts.emplace_back(arg.Text()).c_str());
        else if (arg.VType() == K::UTF8)
            keep.args[i] = TVarRec(std::string_view(keep.texts.emplace_back(arg.Text())));
        else if (arg.VType() == K::WideText)
            keep.args[i] = TVarRec(std::u16string_view(keep.wideTexts.emplace_back(arg.WideText())));
    }
    return keep.args.empty() ? args : TVarRecs(keep.args);
}

void TTextWriter::Add(std::string_view format, TVarRecs args, TTextWriterKind kind, uint32_t objectOptions)
{
    if (format.empty())
        return;
    // The template and texts that lie in this writer's buffer or stream move or
    // are overwritten while the first parts are written: they are copied first.
    std::string formatCopy;
    if (Holds(format.data(), format.size()))
        format = formatCopy.assign(format);
    TArgsCopy copies;
    args = StableArgs(args, copies);
    // A template made of a single % writes the first argument with woFullExpand added.
    if (format == "%" && !args.empty()) {
        Add(args[0], kind, objectOptions | woFullExpand);
        return;
    }
    size_t a = 0;
    // Template text is written unescaped. Each % takes the next argument, a % past the last
    // argument writes nothing and extra arguments are ignored: "a%b%c%" with 1, 2 gives a1b2c.
    for (size_t i = 0; i < format.size();) {
        const size_t mark = format.find('%', i);
        AddNoJSONEscape(format.substr(i, mark == std::string_view::npos ? std::string_view::npos : mark - i));
        if (mark == std::string_view::npos)
            return;
        if (a < args.size())
            Add(args[a++], kind, objectOptions);
        i = mark + 1;
    }
}

// One value of a name/value list; returns the index after it.
static size_t AddJSONEscapeValue(TTextWriter& w, TVarRecs a, size_t i);

// Members up to '}' (or the end); returns the index after the closing '}'.
static size_t AddJSONEscapeMembers(TTextWriter& w, TVarRecs a, size_t i)
{
    w.Add('{');
    while (i < a.size() && !IsCharArg(a[i], '}')) {
        // Names: a Char name is quoted here, and any other name goes through AddJSONEscape. For
        // example "a", 1, "b", '[', 2, 3, ']' gives {"a":1,"b":[2,3]}.
        if (a[i].VType() == TVarRec::Kind::Char) {
            w.Add('"');
            w.Add(a[i], TTextWriterKind::twJSONEscape);
            w.Add('"');
        } else {
            w.AddJSONEscape(a[i]);
        }
        w.Add(':');
        // A name followed by '}' or by the end of the list gets null as its value.
        if (i + 1 < a.size() && !IsCharArg(a[i + 1], '}')) {
            i = AddJSONEscapeValue(w, a, i + 1);
        } else {
            w.AddNoJSONEscape("null,"); // a name without its value
            ++i;
        }
    }
    w.CancelLastComma();
    w.Add('}');
    // Skips the closing '}' when present; if the list runs out without one, '}' is still written.
    return i < a.size() ? i + 1 : i;
}

static size_t AddJSONEscapeValue(TTextWriter& w, TVarRecs a, size_t i)
{
    // A '[' Char opens an array whose values run up to a ']' Char or the end of the list.
    if (IsCharArg(a[i], '[')) {
        w.Add('[');
        ++i;
        while (i < a.size() && !IsCharArg(a[i], ']'))
            i = AddJSONEscapeValue(w, a, i);
        w.CancelLastComma();
        w.Add(']');
        i = i < a.size() ? i + 1 : i;
    } else if (IsCharArg(a[i], '{')) {
        i = AddJSONEscapeMembers(w, a, i + 1);
    } else {
        w.AddJSONEscape(a[i]);
        ++i;
    }
    // Each value ends with a comma, which the enclosing CancelLastComma removes after the last
    // one.
    w.Add(',');
    return i;
}

void TTextWriter::AddJSONEscape(TVarRecs nameValuePairs)
{
    TArgsCopy copies;
    nameValuePairs = StableArgs(nameValuePairs, copies);
    // The top level is always wrapped in braces, with no '{' argument needed.
    AddJSONEscapeMembers(*this, nameValuePairs, 0);
}

// ---- class and instance names

void TTextWriter::AddClassName(const TQulPersistent* instance)
{
    // A null instance writes nothing.
    if (instance)
        AddNoJSONEscape(instance->ClassName());
}

void TTextWriter::AddInstanceName(const TQulPersistent* instance, char separator)
{
    // Writes a quoted "ClassName(address)", with "void" for a null instance, then the separator if
    // it is not zero.
    Add('"');
    if (instance)
        AddNoJSONEscape(instance->ClassName());
    else
        AddNoJSONEscape("void");
    Add('(');
    AddPointer(reinterpret_cast<uintptr_t>(instance));
    Add(')', '"');
    if (separator)
        Add(separator);
}

void TTextWriter::AddInstancePointer(const TQulPersistent* instance, char separator, bool withUnitName,
                                     bool withPointer)
{
    (void)withUnitName; // C++ classes carry no unit name
    if (instance)
        AddNoJSONEscape(instance->ClassName());
    // With withPointer false and a zero separator, a null instance writes nothing.
    if (withPointer) {
        Add('(');
        AddPointer(reinterpret_cast<uintptr_t>(instance));
        Add(')');
    }
    if (separator)
        Add(separator);
}

} // namespace qul

namespace qul {

// ---- the code-page engines' writer form

void TQulAnsiConvert::AnsiBufferToWriter(const char* source, size_t n, TTextWriterKind kind, TTextWriter& w) const
{
    if (!source || n == 0)
        return;
    // Allows three output bytes per source byte plus one; the returned end pointer marks how much
    // was written.
    std::string utf8(3 * n + 1, '\0');
    const char* end = AnsiBufferToUTF8(utf8.data(), source, n, true);
    w.Add(std::string_view(utf8.data(), size_t(end - utf8.data())), kind);
}

void TQulAnsiFixedWidth::AnsiBufferToWriter(const char* source, size_t n, TTextWriterKind kind,
                                            TTextWriter& w) const
{
    // Converts through this engine's own byte-to-UTF-16 table.
    if (source)
        w.AddFixedWidthAnsi(source, n, kind, fAnsiToWide);
}

void TQulAnsiUTF8::AnsiBufferToWriter(const char* source, size_t n, TTextWriterKind kind, TTextWriter& w) const
{
    // The bytes are already UTF-8 and are passed on with kind unchanged.
    if (source)
        w.Add(std::string_view(source, n), kind);
}

} // namespace qul
