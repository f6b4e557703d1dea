#pragma once
// Buffered UTF-8 and JSON text writer over a stream, with its escaping, number,
// date and name additions, and the writer that echoes completed lines.

#include "utility/DateTime.h"
#include "utility/FormatUTF8.h"
#include "utility/TextStreams.h"

#include <array>
#include <concepts>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qul {

struct TRecordType;
struct TGUID;
class TQulPersistent;

enum TTextWriterOption : uint32_t {
    twoStreamIsOwned = 1u << 0,
    twoFlushToStreamNoAutoResize = 1u << 1,
    twoEnumSetsAsTextInRecord = 1u << 2,
    twoEnumSetsAsBooleanInRecord = 1u << 3,
    twoFullSetsAsStar = 1u << 4,
    twoTrimLeftEnumSets = 1u << 5,
    twoForceJSONExtended = 1u << 6,
    twoForceJSONStandard = 1u << 7,
    twoEndOfLineCRLF = 1u << 8,
    twoBufferIsExternal = 1u << 9,
    twoIgnoreDefaultInRecord = 1u << 10,
    twoDateTimeWithZ = 1u << 11,
};

using TTextWriterOptions = uint32_t; // a set of TTextWriterOption

enum class TTextWriterKind { twNone, twJSONEscape, twOnSameLine };

// Per byte: 0 copied, 1 ends the text (the zero byte), 2 written as \u00XX, else
// the character written after a backslash.
extern const std::array<uint8_t, 256> JSONEscapeTable;
// Whether any byte of the buffer has a non-zero JSONEscapeTable entry.
bool NeedsJSONEscape(const void* buffer, size_t length);
enum class TTextWriterHTMLFormat { hfNone, hfAnyWhere, hfOutsideAttributes, hfWithinAttributes };
enum class TTextWriterJSONFormat { jsonCompact, jsonHumanReadable, jsonUnquotedPropName, jsonUnquotedPropNameCompact };

// A stream over a memory block that grows; SetText copies from it.
class TMemoryStream : public TStream {
public:
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    const std::vector<char>& Memory() const { return fData; }

private:
    std::vector<char> fData;
    int64_t fPosition = 0;
};

// Writes into a new file of its own beside <name> ("<name>.<random>.tmp") and
// renames it over <name> when committed, so an existing file is only replaced
// by a complete one. Destroyed while an exception unwinds, it removes its file
// and the old one stays; destroyed otherwise, it commits. A name that is a link
// is followed: the file it leads to is replaced and the link stays.
class TReplacingFileStream : public TStream {
public:
    explicit TReplacingFileStream(const std::string& fileName);
    ~TReplacingFileStream() override;
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    // Cuts the new file to `size` bytes (written text cancelled leaves more).
    void Truncate(int64_t size);
    // Closes and renames; false when anything failed (the old file is then kept).
    bool Commit();
    // Closes and removes the new file; the old one stays.
    void Discard();
    // Whether an exception thrown since the stream was made is unwinding now.
    bool Unwinding() const;

private:
    std::string fFileName;
    std::string fTempName;
    std::FILE* fFile = nullptr;
    bool fFailed = false;
    int fUncaughtExceptions = 0;
};

// Whether writers created from now on leave out the lower-case prefix of
// enumeration names (they start with twoTrimLeftEnumSets); see SetDefaultEnumTrim.
inline bool DefaultTrimEnumNames = false;

// A buffer a caller declares for a short-lived writer (CreateOwnedStream).
using TTextWriterStackBuffer = std::array<char, 8192>;

class TTextWriter {
public:
    static constexpr int StackBufferSize = 8192;
    // The most bytes an addition writes in one piece; longer output goes in pieces.
    static constexpr int LargestPiece = 16;
    // Bytes kept free after the margin, so small writes need no exact checks.
    static constexpr int Slack = 16;
    // The smallest buffer SetBuffer takes: an emptied one holds the largest piece.
    static constexpr int MinBufferSize = Slack + LargestPiece;

    // For every writer created afterwards, the library's own included. Set it
    // before writers are in use.
    static void SetDefaultEnumTrim(bool shouldTrimEnumsAsText) { DefaultTrimEnumNames = shouldTrimEnumsAsText; }

    explicit TTextWriter(TStream* stream, int bufSize = 8192);
    // Writes into the caller's buffer (twoBufferIsExternal) until it has to grow.
    TTextWriter(TStream* stream, char* buffer, int bufSize);
    virtual ~TTextWriter();
    TTextWriter(const TTextWriter&) = delete;
    TTextWriter& operator=(const TTextWriter&) = delete;

    static std::unique_ptr<TTextWriter> CreateOwnedStream(int bufSize = 8192);
    static std::unique_ptr<TTextWriter> CreateOwnedStream(char* buffer, int bufSize);
    // The caller's buffer when bufSize is at most its size, else an own one of bufSize.
    static std::unique_ptr<TTextWriter> CreateOwnedStream(TTextWriterStackBuffer& buffer, int bufSize = StackBufferSize);
    // The file replaces an existing one, with all it was given, when the writer
    // ends; a writer ended by an exception unwinding leaves the old file.
    static std::unique_ptr<TTextWriter> CreateOwnedFileStream(const std::string& fileName, int bufSize = 8192);

    // Pending text goes to the stream it was written for first; an owned file is
    // finished (it replaces its target) and an owned stream freed, unless it is
    // the one attached again, which the writer keeps owning.
    void SetStream(TStream* stream, bool owned = false);
    TStream* Stream() const { return fStream; }
    TTextWriterOptions& CustomOptions() { return fCustomOptions; }
    int& HumanReadableLevel() { return fHumanReadableLevel; }
    int BufferSize() const { return int(fTempBuf.size()); }
    // Called with each block just before it is written to the stream.
    using TOnTextWriterFlush = std::function<void(const char* block, size_t count)>;
    TOnTextWriterFlush OnFlushToStream;
    // Installs the caller's buffer, or without one a new buffer of bufSize bytes
    // (pending text is dropped); less than MinBufferSize raises EQulException.
    void SetBuffer(char* buffer, int bufSize);
    void SetBuffer(int bufSize) { SetBuffer(nullptr, bufSize); }

    // Output and retrieval.
    virtual void FlushToStream();
    void FlushFinal();
    std::string Text();
    void SetText(std::string& text, TTextWriterJSONFormat layout = TTextWriterJSONFormat::jsonCompact);
    void ForceContent(const std::string& text);
    int64_t TextLength() const;
    size_t PendingBytes() const { return fPos; }
    char LastChar() const { return fPos ? fTempBuf[fPos - 1] : '\0'; }
    void CancelLastChar() { if (fPos) --fPos, PendingCut(); }
    void CancelLastChar(char c) { if (fPos && fTempBuf[fPos - 1] == c) --fPos, PendingCut(); }
    void CancelLastComma() { CancelLastChar(','); }
    virtual void CancelAll();
    TTextWriter& InternalJSONWriter();

    // Plain additions.
    void Add(char c);
    void Add(char c1, char c2);
    void AddOnce(char c) { if (LastChar() != c) Add(c); }
    void AddChars(char c, int64_t count);
    void AddCR() { Add('\r', '\n'); }
    void AddCRAndIndent();
    void AddShort(std::string_view s) { AddNoJSONEscape(s.substr(0, 255)); }
    void AddLine(std::string_view s) { AddShort(s); AddCR(); }
    void AddString(std::string_view s) { AddNoJSONEscape(s); }
    void AddNoJSONEscapeUTF8(std::string_view s) { AddNoJSONEscape(s); }
    void AddStrings(std::span<const std::string> texts);
    void AddStrings(std::initializer_list<std::string_view> texts);
    // count copies of s.
    void AddStrings(std::string_view s, int count);
    void AddStringCopy(std::string_view s, int64_t start, int64_t len);
    void AddNoJSONEscape(std::string_view s);
    void AddNoJSONEscape(TTextWriter& source);
    void AddRawJSON(std::string_view s) { AddNoJSONEscape(s.empty() ? std::string_view("null") : s); }
    void AddTrimSpaces(std::string_view s);
    void AddTrimLeftLowerCase(std::string_view s);
    void AddReplace(std::string_view s, char orig, char replaced);

    // Escaping and encodings.
    void Add(std::string_view s, TTextWriterKind kind);
    void AddJSONEscape(std::string_view s);
    void AddJSONEscape(const char* s) { AddJSONEscape(std::string_view(s ? s : "")); }
    void AddJSONEscape(const std::string& s) { AddJSONEscape(std::string_view(s)); }
    void Add(const char* s, TTextWriterKind kind) { Add(std::string_view(s ? s : ""), kind); }
    void Add(const std::string& s, TTextWriterKind kind) { Add(std::string_view(s), kind); }
    void AddW(std::u16string_view w, TTextWriterKind kind);
    void AddOnSameLineW(std::u16string_view w);
    // A double quote, the text escaped, a double quote.
    void AddJSONString(std::string_view s);
    // The text of another writer, escaped (taken as AddNoJSONEscape(source) takes it).
    void AddJSONEscape(TTextWriter& source);
    void AddJSONEscapeW(std::u16string_view w);
    void AddNoJSONEscapeW(std::u16string_view w);
    // A UTF-16 string up to its first zero unit, unescaped; with its length, escaped.
    void AddNoJSONEscapeString(std::u16string_view s) { AddNoJSONEscapeW(s); }
    void AddJSONEscapeString(std::u16string_view s) { AddJSONEscapeW(s); }
    // 8-bit text of the system code page, escaped.
    void AddJSONEscapeAnsiString(std::string_view s)
    {
        AddAnyAnsiString(s, TTextWriterKind::twJSONEscape, 0);
    }
    void AddOnSameLine(std::string_view s);
    void AddHtmlEscape(std::string_view s, TTextWriterHTMLFormat format = TTextWriterHTMLFormat::hfAnyWhere);
    void AddHtmlEscapeUTF8(std::string_view s,
                           TTextWriterHTMLFormat format = TTextWriterHTMLFormat::hfAnyWhere)
    {
        AddHtmlEscape(s, format);
    }
    // A UTF-16 string as UTF-8, escaped.
    void AddHtmlEscapeString(std::u16string_view s,
                             TTextWriterHTMLFormat format = TTextWriterHTMLFormat::hfAnyWhere);
    void AddXmlEscape(std::string_view s);
    void AddQuotedStr(std::string_view s, char quote, int64_t maximum = 0);
    void AddQuotedStringAsJSON(std::string_view s);
    void AddByteToHex(uint8_t b);
    void AddBinToHex(const void* data, size_t count);
    void AddBinToHexDisplay(const void* data, size_t count, bool lower = false);
    void AddBinToHexDisplayLower(const void* data, size_t count) { AddBinToHexDisplay(data, count, true); }
    void AddBinToHexDisplayQuoted(const void* data, size_t count);
    void AddBinToHexDisplayMinChars(const void* data, size_t count);
    void AddPointer(uintptr_t p) { AddBinToHexDisplayMinChars(&p, sizeof p); }
    void WrBase64(const void* data, size_t len, bool withMagic);
    // Three characters of 6 bits each plus 32, highest bits first.
    void AddInt18ToChars3(uint32_t v);
    // The record's binary form as a Base64 string with the magic.
    void WrRecord(const void* record, const TRecordType& type);

    // 8-bit text of a code page (0: the system one) as UTF-8 with the kind.
    void AddAnsiString(std::string_view s, TTextWriterKind kind) { AddAnyAnsiBuffer(s.data(), int64_t(s.size()), 0, kind); }
    // A text starting with the Base64 magic is copied unchanged.
    void AddAnyAnsiString(std::string_view s, TTextWriterKind kind, uint32_t codePage);
    // 1200: UTF-16 bytes; 65001: UTF-8; 65534: a Base64 blob; 65535: raw bytes.
    void AddAnyAnsiBuffer(const char* p, int64_t len, uint32_t codePage, TTextWriterKind kind);
    // Bytes of a single-byte code page through its UTF-16 table, up to a zero byte.
    void AddFixedWidthAnsi(const char* p, size_t len, TTextWriterKind kind, const std::array<char16_t, 256>& table);

    // Numbers, dates, names.
    void Add(int64_t v);
    void Add(int32_t v) { Add(int64_t(v)); }
    void AddU(uint32_t v) { AddQ(v); }
    void AddQ(uint64_t v);
    void AddQHex(uint64_t v) { AddBinToHexDisplayQuoted(&v, sizeof v); }
    void AddCurr64(int64_t v);
    void AddCurr64(Currency v) { AddCurr64(v.value); }
    void Add2(uint32_t v) { AddDigits(v, 2); }
    void Add3(uint32_t v) { AddDigits(v, 3); }
    void Add4(uint32_t v) { AddDigits(v, 4); }
    void AddMicroSec(uint32_t microSeconds);
    // An 80-bit float with `precision` significant digits ("NaN" etc. quoted).
    void Add(long double v, int precision, bool noExponent = false);
    void AddDouble(double v, bool noExponent = false);
    void AddSingle(float v, bool noExponent = false);
    void AddBoolean(bool b) { AddNoJSONEscape(b ? "true" : "false"); }
    // true or false. Only a bool takes it: texts, characters and pointers keep
    // their own overloads.
    template <typename B>
        requires std::same_as<B, bool>
    void Add(B b)
    {
        AddBoolean(b);
    }
    void AddDateTime(TDateTime value, char firstChar = 'T', char quote = '\0', bool withMS = false);
    // Nothing for 0; else the date and/or the time after T, as the value has them.
    void AddDateTime(TDateTime value, bool withMS) { AddDateTime(value, 'T', '\0', withMS); }
    void AddDateTimeMS(TDateTime value, bool expanded = true, char firstTimeChar = 'T',
                       std::string_view zone = "Z");
    void AddTimeLog(TTimeLog value);
    void AddUnixTime(int64_t seconds) { AddDateTime(UnixTimeToDateTime(seconds)); }
    void AddUnixMSTime(int64_t milliSeconds, bool withMS = false)
    {
        AddDateTime(UnixMSToDateTime(milliSeconds), withMS);
    }
    void AddProp(std::string_view name);
    void AddPropJSONString(std::string_view name, std::string_view text);
    void AddPropJSONInt64(std::string_view name, int64_t v);
    void AddFieldName(std::string_view name) { AddProp(name); }
    // A short-string name: at most its first 255 bytes.
    void AddPropName(std::string_view name) { AddProp(name.substr(0, 255)); }
    // A number in text form, normalized; nothing from 128 bytes on, 0 for nullptr.
    void AddFloatStr(const char* p);
    void Add(const TGUID& guid);
    // "YYYYMMDD hhmmssXX" (XX: milliseconds / 16), and "dd/Mon/yyyy:hh:mm:ss ".
    void AddCurrentLogTime(bool local);
    void AddCurrentNCSALogTime(bool local);

    // Lists separated by commas, no brackets.
    void AddCSVInteger(std::span<const int32_t> values);
    void AddCSVDouble(std::span<const double> values);
    void AddCSVUTF8(std::span<const std::string> values);
    void AddCSVConst(TVarRecs args);
    // The JSON of each argument, nothing between them.
    void Add(TVarRecs args);

    // Arguments (TextWriterArgs.cpp): the text of one, or its JSON.
    void Add(const TVarRec& arg, TTextWriterKind kind = TTextWriterKind::twNone, uint32_t objectOptions = 0);
    void AddJSONEscape(const TVarRec& arg);
    // Each "%" takes the next argument; a lone "%" writes the first fully expanded.
    void Add(std::string_view format, TVarRecs args, TTextWriterKind kind = TTextWriterKind::twNone,
             uint32_t objectOptions = 0);
    void Add(std::string_view format, std::initializer_list<TVarRec> args,
             TTextWriterKind kind = TTextWriterKind::twNone, uint32_t objectOptions = 0)
    {
        Add(format, TVarRecs(args.begin(), args.size()), kind, objectOptions);
    }
    // An object from alternating names and values; the character arguments
    // '[' ... ']' and '{' ... '}' open and close nested arrays and objects.
    void AddJSONEscape(TVarRecs nameValuePairs);
    void AddJSONEscape(std::initializer_list<TVarRec> nameValuePairs)
    {
        AddJSONEscape(TVarRecs(nameValuePairs.begin(), nameValuePairs.size()));
    }

    // A document from a JSON template ("%" arguments inlined, "?" parameters as
    // JSON values) written as JSON; null when the result is not JSON.
    void AddJSON(std::string_view format, TVarRecs args, TVarRecs params);
    void AddJSON(std::string_view format, std::initializer_list<TVarRec> args, std::initializer_list<TVarRec> params)
    {
        AddJSON(format, TVarRecs(args.begin(), args.size()), TVarRecs(params.begin(), params.size()));
    }

    // Class and instance names; nullptr writes nothing, "void" in an instance name.
    void AddClassName(const TQulPersistent* instance);
    void AddInstanceName(const TQulPersistent* instance, char separator);
    virtual void AddInstancePointer(const TQulPersistent* instance, char separator, bool withUnitName,
                                    bool withPointer);
    // The JSON of an object (TypedJson.h has the forms for other objects): a list
    // with woFullExpand as its instance name and its items', anything else null.
    // WriteObject(w, instance, options) and the object arguments come here.
    virtual void WriteObject(const TQulPersistent* instance, uint32_t options);
    // Kept for descendants' object writers (one property of an object: true when
    // written); this class never calls it.
    using TOnTextWriterObjectProp = std::function<bool(TTextWriter& writer, const TQulPersistent* instance,
                                                       std::string_view propertyName, uint32_t options)>;
    TOnTextWriterObjectProp OnWriteObject;

    // JSON re-writing (the reader side is in Json.h).
    const char* AddJSONReformat(char* json, TTextWriterJSONFormat format, char* endOfObject);
    const char* AddJSONToXML(char* json, std::string_view arrayName, char* endOfObject);
    // An object pairing the items of two JSON arrays; null unless both are arrays.
    void AddJSONArraysAsJSONObject(const char* keys, const char* values);

protected:
    // The margin: pending text never passes it, a piece may run into the slack.
    size_t Limit() const { return fTempBuf.size() - Slack; }
    // Bytes that fit before the margin.
    size_t Free() const { return fPos < Limit() ? Limit() - fPos : 0; }
    // Ensures `count` bytes (no more than an emptied buffer holds) fit before the
    // margin; flushes otherwise.
    void Room(size_t count) { if (fPos + count > Limit()) FlushToStream(); }
    virtual void PushToStream(const char* block, size_t count);
    // Pending bytes were taken back (fPos went down).
    virtual void PendingCut() {}
    void AddDigits(uint32_t v, int width);
    char* Tail() { return fTempBuf.data() + fPos; }
    // Whether the bytes lie in the buffer or in the target stream's storage,
    // both of which writing may move or free.
    bool Holds(const void* data, size_t count) const;
    // The text itself, or its copy in `keep` when it lies in the buffer, or in the
    // stream's storage while its output (at most perByte bytes per byte) may not
    // fit without a flush.
    std::string_view Stable(std::string_view s, std::string& keep, size_t perByte = 1) const;
    // A UTF-16 text itself, or its copy in `keep` when the writer holds it.
    std::u16string_view StableW(std::u16string_view w, std::u16string& keep) const;
    // Arguments whose texts the writer holds (Holds), with those texts copied.
    struct TArgsCopy {
        std::vector<TVarRec> args;
        std::vector<std::string> texts;
        std::vector<std::u16string> wideTexts;
    };
    TVarRecs StableArgs(TVarRecs args, TArgsCopy& keep) const;
    // Everything written since the stream was attached, left where it is.
    std::string CopyOfText();
    // Pushes what is pending, cuts the file to the text written and renames it
    // over the target; on failure the old file stays (logged).
    void FinishOwnedFile(TReplacingFileStream& file);

    // The writer's own buffer, or one lent by the caller.
    class TBuffer {
    public:
        char* data() { return fData; }
        const char* data() const { return fData; }
        size_t size() const { return fSize; }
        char& operator[](size_t i) { return fData[i]; }
        char operator[](size_t i) const { return fData[i]; }
        void Own(size_t size)
        {
            fOwned = std::make_unique<char[]>(size);
            fData = fOwned.get();
            fSize = size;
        }
        void Lend(char* data, size_t size)
        {
            fOwned.reset();
            fData = data;
            fSize = size;
        }

    private:
        std::unique_ptr<char[]> fOwned;
        char* fData = nullptr;
        size_t fSize = 0;
    };
    TBuffer fTempBuf;
    size_t fPos = 0; // pending bytes
    TStream* fStream = nullptr;
    std::unique_ptr<TStream> fOwnedStream;
    int64_t fInitialStreamPosition = 0;
    int64_t fTotalFileSize = 0;
    TTextWriterOptions fCustomOptions = 0;
    int fHumanReadableLevel = 0;
    std::unique_ptr<TTextWriter> fInternalJSONWriter;
};

enum class TQulLogInfo : uint8_t { sllNone, sllInfo, sllDebug, sllTrace, sllWarning, sllError };

// Hands each completed line to the registered callbacks.
class TTextWriterWithEcho : public TTextWriter {
public:
    // A method: the code and the object it is called on; the pair identifies it.
    struct TOnTextWriterEcho {
        bool (*Code)(void* object, TTextWriter& writer, TQulLogInfo level, const std::string& line);
        void* Object;
        bool operator==(const TOnTextWriterEcho&) const = default;
    };
    using TTextWriter::TTextWriter;

    void AddEndOfLine(TQulLogInfo level = TQulLogInfo::sllNone);
    void CancelAll() override;
    void EchoAdd(TOnTextWriterEcho callback);
    void EchoRemove(TOnTextWriterEcho callback);
    void EchoReset() { fEchoBuf.clear(); }
    bool EndOfLineCRLF() const { return fCustomOptions & twoEndOfLineCRLF; }
    void SetEndOfLineCRLF(bool on);

protected:
    void PushToStream(const char* block, size_t count) override;
    // The line collected from then on starts no later than the bytes kept.
    void PendingCut() override;

private:
    size_t CollectEchoText(bool lineEnds);

    size_t fEchoStart = 0;
    std::string fEchoBuf;
    std::vector<TOnTextWriterEcho> fEchos;
};

// "1.5 KB" style byte counts.
std::string SizeToText(int64_t bytes, bool noSpace = false);
inline std::string SizeToTextSpaced(int64_t bytes) { return SizeToText(bytes, false); }

} // namespace qul
