#include "utility/TextWriter.h"

#include "utility/FloatText.h"
#include "utility/FormatUTF8.h"
#include "utility/HexBase64.h"
#include "utility/NumberText.h"
#include "utility/QulException.h"
#include "utility/SystemInfo.h"
#include "utility/Utf8.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace qul {

// ---- streams

int64_t TMemoryStream::Read(void* buffer, int64_t count)
{
    int64_t n = std::max<int64_t>(0, std::min<int64_t>(count, int64_t(fData.size()) - fPosition));
    if (n > 0)
        std::memmove(buffer, fData.data() + fPosition, size_t(n));
    fPosition += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    if (count > int64_t(std::min<size_t>(fData.max_size(), std::numeric_limits<int64_t>::max())) - fPosition)
        throw EStreamError("TMemoryStream: too large");
    // The bytes may come from this block, which growing moves.
    std::vector<char> copy;
    if (BuffersOverlap(buffer, count, fData.data(), fData.capacity())) {
        copy.assign(static_cast<const char*>(buffer), static_cast<const char*>(buffer) + count);
        buffer = copy.data();
    }
    if (size_t(fPosition + count) > fData.size())
        fData.resize(size_t(fPosition + count));
    std::memmove(fData.data() + fPosition, buffer, size_t(count));
    fPosition += count;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t base = origin == TSeekOrigin::Beginning ? 0 : origin == TSeekOrigin::Current ? fPosition : int64_t(fData.size());
    fPosition = ClampedSeekPosition(base, offset, false, int64_t(fData.size()));
    return fPosition;
}

TReplacingFileStream::TReplacingFileStream(const std::string& fileName)
    : fUncaughtExceptions(std::uncaught_exceptions())
{
    // A link stays a link: the file it leads to is the one replaced, by a new
    // file of a name of its own made beside it (nothing that is already there is
    // opened or overwritten, and the rename stays within one file system).
    int error = 0;
    fFileName = ReplaceableFileTarget(fileName, error);
    if (fFileName.empty())
        throw EQulException(FormatUTF8("TReplacingFileStream: cannot replace % (%)", {fileName, std::strerror(error)}));
    const int fd = CreateFileBeside(fFileName, fTempName);
    if (fd < 0) {
        error = errno;
        throw EQulException(FormatUTF8("TReplacingFileStream: cannot create % (%)", {fTempName, std::strerror(error)}));
    }
    fFile = ::fdopen(fd, "w+b");
    if (!fFile) {
        error = errno;
        ::close(fd);
        ::unlink(fTempName.c_str());
        throw EQulException(FormatUTF8("TReplacingFileStream: cannot create % (%)", {fTempName, std::strerror(error)}));
    }
    // The writer has a buffer of its own; a failed write shows at once.
    std::setvbuf(fFile, nullptr, _IONBF, 0);
    // A file replaced keeps its permissions.
    struct stat existing;
    if (::stat(fFileName.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(::fileno(fFile), existing.st_mode & 07777);
}

TReplacingFileStream::~TReplacingFileStream()
{
    if (Unwinding())
        Discard();
    else
        Commit();
}

bool TReplacingFileStream::Unwinding() const
{
    return std::uncaught_exceptions() > fUncaughtExceptions;
}

void TReplacingFileStream::Discard()
{
    if (!fFile)
        return;
    std::fclose(fFile);
    fFile = nullptr;
    fFailed = true;
    std::error_code ec;
    std::filesystem::remove(fTempName, ec);
}

int64_t TReplacingFileStream::Read(void* buffer, int64_t count)
{
    return fFile && count > 0 ? int64_t(std::fread(buffer, 1, size_t(count), fFile)) : 0;
}

int64_t TReplacingFileStream::Write(const void* buffer, int64_t count)
{
    if (!fFile || count <= 0)
        return 0;
    const size_t n = std::fwrite(buffer, 1, size_t(count), fFile);
    if (n != size_t(count)) {
        const int error = errno;
        fFailed = true;
        throw EStreamError(FormatUTF8("TReplacingFileStream: cannot write % (%)", {fTempName, std::strerror(error)}));
    }
    return int64_t(n);
}

int64_t TReplacingFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    if (!fFile)
        return 0;
    int whence = origin == TSeekOrigin::Beginning ? SEEK_SET : origin == TSeekOrigin::Current ? SEEK_CUR : SEEK_END;
    std::fseek(fFile, long(offset), whence);
    return std::ftell(fFile);
}

void TReplacingFileStream::Truncate(int64_t size)
{
    if (!fFile)
        return;
    if (std::fflush(fFile) != 0 || ::ftruncate(::fileno(fFile), off_t(std::max<int64_t>(size, 0))) != 0)
        fFailed = true;
}

bool TReplacingFileStream::Commit()
{
    if (!fFile)
        return !fFailed;
    fFailed |= std::fclose(fFile) != 0;
    fFile = nullptr;
    std::error_code ec;
    if (!fFailed) {
        std::filesystem::rename(fTempName, fFileName, ec);
        fFailed = bool(ec);
    }
    if (fFailed)
        std::filesystem::remove(fTempName, ec);
    return !fFailed;
}

// ---- life cycle

TTextWriter::TTextWriter(TStream* stream, int bufSize)
{
    SetBuffer(std::max(bufSize, 256));
    SetStream(stream);
}

TTextWriter::TTextWriter(TStream* stream, char* buffer, int bufSize)
{
    SetBuffer(buffer, bufSize);
    SetStream(stream);
}

void TTextWriter::SetBuffer(char* buffer, int bufSize)
{
    if (bufSize < MinBufferSize)
        throw EQulException(FormatUTF8("%.SetBuffer(size=%)", {"TTextWriter", bufSize}));
    if (buffer) {
        fTempBuf.Lend(buffer, size_t(bufSize));
        fCustomOptions |= twoBufferIsExternal;
    } else {
        fTempBuf.Own(size_t(bufSize));
        fCustomOptions &= ~twoBufferIsExternal;
    }
    fPos = 0;
    PendingCut();
    if (DefaultTrimEnumNames)
        fCustomOptions |= twoTrimLeftEnumSets;
}

TTextWriter::~TTextWriter()
{
    // An owned file ends with its writer: all that was written goes into it and
    // it replaces the old file, unless an exception is unwinding.
    auto* file = dynamic_cast<TReplacingFileStream*>(fOwnedStream.get());
    if (file && !file->Unwinding())
        FinishOwnedFile(*file);
}

void TTextWriter::FinishOwnedFile(TReplacingFileStream& file)
{
    try {
        if (fPos > 0) {
            PushToStream(fTempBuf.data(), fPos);
            fPos = 0;
        }
        // Text cancelled and written again may be shorter than what the file holds.
        file.Truncate(fTotalFileSize);
        if (!file.Commit())
            std::fprintf(stderr, "TTextWriter: the file was not replaced: it could not be written\n");
        return;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "TTextWriter: the file was not replaced: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "TTextWriter: the file was not replaced: an exception of another kind\n");
    }
    file.Discard();
}

std::unique_ptr<TTextWriter> TTextWriter::CreateOwnedStream(int bufSize)
{
    auto w = std::make_unique<TTextWriterWithEcho>(nullptr, bufSize);
    w->SetStream(new TRawByteStringStream(), true);
    return w;
}

std::unique_ptr<TTextWriter> TTextWriter::CreateOwnedStream(char* buffer, int bufSize)
{
    auto w = std::make_unique<TTextWriterWithEcho>(nullptr, buffer, bufSize);
    w->SetStream(new TRawByteStringStream(), true);
    return w;
}

std::unique_ptr<TTextWriter> TTextWriter::CreateOwnedStream(TTextWriterStackBuffer& buffer, int bufSize)
{
    if (bufSize > int(buffer.size()))
        return CreateOwnedStream(bufSize);
    return CreateOwnedStream(buffer.data(), int(buffer.size()));
}

std::unique_ptr<TTextWriter> TTextWriter::CreateOwnedFileStream(const std::string& fileName, int bufSize)
{
    auto w = std::make_unique<TTextWriterWithEcho>(nullptr, bufSize);
    w->SetStream(new TReplacingFileStream(fileName), true);
    return w;
}

void TTextWriter::SetStream(TStream* stream, bool owned)
{
    // Pending text belongs to the stream it was written for.
    if (fStream && fPos > 0) {
        PushToStream(fTempBuf.data(), fPos);
        fPos = 0;
    }
    if (stream && stream == fStream) {
        // Attached again: a stream the writer owns is kept, never freed here.
        owned = owned || fOwnedStream;
    } else {
        if (auto* file = dynamic_cast<TReplacingFileStream*>(fOwnedStream.get()))
            FinishOwnedFile(*file);
        fOwnedStream.reset(owned ? stream : nullptr);
    }
    fCustomOptions = owned ? (fCustomOptions | twoStreamIsOwned) : (fCustomOptions & ~twoStreamIsOwned);
    fStream = stream;
    if (stream) {
        fInitialStreamPosition = stream->Seek(0, TSeekOrigin::Current);
        fTotalFileSize = fInitialStreamPosition;
    }
}

void TTextWriter::PushToStream(const char* block, size_t count)
{
    if (OnFlushToStream) {
        const TOnTextWriterFlush onFlush = OnFlushToStream; // the handler may reset it
        onFlush(block, count);
    }
    if (fStream && fStream->Write(block, int64_t(count)) != int64_t(count))
        throw EQulException("TTextWriter: stream write error");
    fTotalFileSize += int64_t(count);
}

void TTextWriter::FlushToStream()
{
    if (fPos == 0)
        return;
    PushToStream(fTempBuf.data(), fPos);
    fPos = 0;
    if (fCustomOptions & twoFlushToStreamNoAutoResize)
        return;
    const int64_t written = fTotalFileSize - fInitialStreamPosition;
    const int64_t size = int64_t(fTempBuf.size());
    int64_t newSize = size;
    if (size < 49152 && written > 4 * size)
        newSize = 2 * size;
    else if (size < 1048576 && written > 41943040)
        newSize = 1048576;
    if (newSize != size) {
        // A caller's buffer is left to the caller.
        fTempBuf.Own(size_t(newSize));
        fCustomOptions &= ~twoBufferIsExternal;
    }
}

void TTextWriter::FlushFinal()
{
    fCustomOptions |= twoFlushToStreamNoAutoResize;
    FlushToStream();
}

std::string TTextWriter::Text()
{
    std::string s;
    SetText(s);
    return s;
}

void TTextWriter::SetText(std::string& text, TTextWriterJSONFormat layout)
{
    FlushFinal();
    const int64_t n = fTotalFileSize - fInitialStreamPosition;
    auto* ss = dynamic_cast<TRawByteStringStream*>(fStream);
    // Read apart first: `text` may be the target stream's own string.
    std::string result;
    bool taken = false; // the stream's string itself moved into `result`
    if (n > 0) {
        if (ss) {
            if (fInitialStreamPosition != 0)
                result = ss->DataString().substr(size_t(fInitialStreamPosition), size_t(n));
            else {
                result.swap(ss->DataString());
                ss->SetSize(0);
                taken = true;
            }
        } else if (auto* ms = dynamic_cast<TMemoryStream*>(fStream)) {
            result.assign(ms->Memory().data() + fInitialStreamPosition, size_t(n));
        } else if (fStream) {
            fStream->Seek(fInitialStreamPosition, TSeekOrigin::Beginning);
            result.resize(size_t(n));
            result.resize(size_t(std::max<int64_t>(0, fStream->Read(result.data(), n))));
        }
    }
    // Text put into the stream's own string is all the stream holds: the writer
    // counts it from the start.
    const auto handOver = [&] {
        text = std::move(result);
        if (ss && &text == &ss->DataString()) {
            fInitialStreamPosition = 0;
            fPos = 0;
            fTotalFileSize = ss->Seek(0, TSeekOrigin::End);
        }
    };
    if (layout != TTextWriterJSONFormat::jsonCompact && !result.empty()) {
        try {
            CancelAll();
            std::string copy = result;
            char end = 0;
            const auto start = std::find_if(copy.begin(), copy.end(), [](char c) { return uint8_t(c) > 32; });
            const char first = start == copy.end() ? '\0' : *start;
            // An array, object or string that fails to re-format is given back as it
            // stands (a lone number or word reports no end and is written whole).
            if (!AddJSONReformat(copy.data(), layout, &end) && (first == '[' || first == '{' || first == '"')) {
                CancelAll();
                AddNoJSONEscape(result);
            }
            SetText(result);
        } catch (...) {
            // The text as it stood is kept: back in the stream it was taken from,
            // else given to the caller.
            CancelAll();
            if (taken) {
                ss->DataString().swap(result);
                fTotalFileSize = ss->Seek(0, TSeekOrigin::End);
            } else {
                handOver();
            }
            throw;
        }
    }
    handOver();
}

void TTextWriter::ForceContent(const std::string& text)
{
    CancelAll();
    auto* ss = dynamic_cast<TRawByteStringStream*>(fStream);
    if (fInitialStreamPosition == 0 && ss) {
        ss->DataString() = text;
        ss->Seek(0, TSeekOrigin::End);
    } else if (fStream) {
        fStream->Write(text.data(), int64_t(text.size()));
    }
    fTotalFileSize = fInitialStreamPosition + int64_t(text.size());
}

int64_t TTextWriter::TextLength() const
{
    return int64_t(fPos) + fTotalFileSize - fInitialStreamPosition;
}

void TTextWriter::CancelAll()
{
    // The stream keeps its bytes: what is written next takes their place.
    if (fTotalFileSize != 0 && fStream)
        fTotalFileSize = fStream->Seek(fInitialStreamPosition, TSeekOrigin::Beginning);
    fPos = 0;
}

bool TTextWriter::Holds(const void* data, size_t count) const
{
    const auto n = int64_t(count);
    if (BuffersOverlap(data, n, fTempBuf.data(), fTempBuf.size()))
        return true;
    if (const auto* ss = dynamic_cast<const TRawByteStringStream*>(fStream))
        return BuffersOverlap(data, n, ss->DataString().data(), ss->DataString().capacity() + 1);
    if (const auto* ms = dynamic_cast<const TMemoryStream*>(fStream))
        return BuffersOverlap(data, n, ms->Memory().data(), ms->Memory().capacity());
    return false;
}

std::string_view TTextWriter::Stable(std::string_view s, std::string& keep, size_t perByte) const
{
    // Text in the buffer itself may be overwritten by the first bytes added, even
    // without a flush; the stream's storage moves only when the buffer is pushed.
    const bool inBuffer = BuffersOverlap(s.data(), int64_t(s.size()), fTempBuf.data(), fTempBuf.size());
    if (!inBuffer && (s.size() * perByte + LargestPiece <= Free() || !Holds(s.data(), s.size())))
        return s;
    keep.assign(s);
    return keep;
}

std::u16string_view TTextWriter::StableW(std::u16string_view w, std::u16string& keep) const
{
    if (!Holds(w.data(), w.size() * sizeof(char16_t)))
        return w;
    keep.assign(w);
    return keep;
}

std::string TTextWriter::CopyOfText()
{
    std::string text;
    const int64_t pushed = fTotalFileSize - fInitialStreamPosition;
    if (pushed > 0) {
        const auto start = size_t(fInitialStreamPosition);
        if (auto* ss = dynamic_cast<TRawByteStringStream*>(fStream)) {
            if (start < ss->DataString().size())
                text = ss->DataString().substr(start, size_t(pushed));
        } else if (auto* ms = dynamic_cast<TMemoryStream*>(fStream)) {
            if (start < ms->Memory().size())
                text.assign(ms->Memory().data() + start, std::min(size_t(pushed), ms->Memory().size() - start));
        } else if (fStream) {
            const int64_t end = fStream->Seek(0, TSeekOrigin::Current);
            fStream->Seek(fInitialStreamPosition, TSeekOrigin::Beginning);
            text.resize(size_t(pushed));
            text.resize(size_t(std::max<int64_t>(0, fStream->Read(text.data(), pushed))));
            fStream->Seek(end, TSeekOrigin::Beginning);
        }
    }
    text.append(fTempBuf.data(), fPos);
    return text;
}

TTextWriter& TTextWriter::InternalJSONWriter()
{
    if (!fInternalJSONWriter)
        fInternalJSONWriter = CreateOwnedStream(4096);
    else
        fInternalJSONWriter->CancelAll();
    return *fInternalJSONWriter;
}

// ---- plain additions

void TTextWriter::Add(char c)
{
    Room(1);
    fTempBuf[fPos++] = c;
}

void TTextWriter::Add(char c1, char c2)
{
    Room(2);
    fTempBuf[fPos++] = c1;
    fTempBuf[fPos++] = c2;
}

void TTextWriter::AddChars(char c, int64_t count)
{
    while (count > 0) {
        Room(1);
        const int64_t n = std::min<int64_t>(count, int64_t(Free()));
        std::memset(Tail(), c, size_t(n));
        fPos += size_t(n);
        count -= n;
    }
}

void TTextWriter::AddCRAndIndent()
{
    if (LastChar() == '\t')
        return;
    // The line break and the tabs must fit in an emptied buffer; a negative
    // level counts as a huge one.
    const auto level = uint32_t(fHumanReadableLevel);
    if (level >= fTempBuf.size() - 1)
        return;
    Room(level + 2); // after a flush it fits, though it may reach into the slack
    fTempBuf[fPos++] = '\r';
    fTempBuf[fPos++] = '\n';
    std::memset(Tail(), '\t', level);
    fPos += level;
}

void TTextWriter::AddStringCopy(std::string_view s, int64_t start, int64_t len)
{
    if (start < 1)
        start = 1;
    if (len <= 0 || start > int64_t(s.size()))
        return;
    AddNoJSONEscape(s.substr(size_t(start - 1), size_t(len)));
}

void TTextWriter::AddNoJSONEscape(std::string_view s)
{
    if (s.empty())
        return;
    if (s.size() <= Free()) {
        std::memmove(Tail(), s.data(), s.size());
        fPos += s.size();
        return;
    }
    std::string keep;
    s = Stable(s, keep);
    while (!s.empty()) {
        const size_t room = Free();
        if (s.size() <= room) {
            std::memcpy(Tail(), s.data(), s.size());
            fPos += s.size();
            return;
        }
        // Fill to the margin and push the whole buffer; no growth here.
        std::memcpy(Tail(), s.data(), room);
        fPos += room;
        s.remove_prefix(room);
        PushToStream(fTempBuf.data(), fPos);
        fPos = 0;
    }
}

void TTextWriter::AddStrings(std::span<const std::string> texts)
{
    for (const std::string& s : texts)
        AddString(s);
}

void TTextWriter::AddStrings(std::initializer_list<std::string_view> texts)
{
    for (std::string_view s : texts)
        AddString(s);
}

void TTextWriter::AddStrings(std::string_view s, int count)
{
    if (count <= 0 || s.empty())
        return;
    std::string keep;
    s = Stable(s, keep, size_t(count));
    // Room is made once only when all copies fit in an emptied buffer.
    if (uint64_t(count) * s.size() > Limit()) {
        for (int i = 0; i < count; ++i)
            AddString(s);
        return;
    }
    Room(size_t(count) * s.size());
    for (int i = 0; i < count; ++i) {
        std::memcpy(Tail(), s.data(), s.size());
        fPos += s.size();
    }
}

void TTextWriter::AddNoJSONEscape(TTextWriter& source)
{
    // Its own text is copied first: adding it moves what would be read.
    if (&source == this)
        AddNoJSONEscape(CopyOfText());
    else if (source.fTotalFileSize != 0)
        AddNoJSONEscape(source.Text());
    else
        AddNoJSONEscape(std::string_view(source.fTempBuf.data(), source.fPos));
}

void TTextWriter::AddTrimSpaces(std::string_view s)
{
    std::string keep;
    s = Stable(s, keep);
    for (char c : s)
        if (uint8_t(c) > 32)
            Add(c);
}

void TTextWriter::AddTrimLeftLowerCase(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && s[i] >= 'a' && s[i] <= 'z')
        ++i;
    AddShort(i == s.size() ? s : s.substr(i));
}

void TTextWriter::AddReplace(std::string_view s, char orig, char replaced)
{
    std::string keep;
    s = Stable(s, keep);
    for (char c : s)
        Add(c == orig ? replaced : c);
}

// ---- escaping

const std::array<uint8_t, 256> JSONEscapeTable = [] {
    std::array<uint8_t, 256> t{};
    t[0] = 1;
    for (int i = 1; i < 32; ++i)
        t[size_t(i)] = 2;
    t[8] = 'b';
    t[9] = 't';
    t[10] = 'n';
    t[12] = 'f';
    t[13] = 'r';
    t[size_t('"')] = '"';
    t[size_t('\\')] = '\\';
    return t;
}();

bool NeedsJSONEscape(const void* buffer, size_t length)
{
    const auto* p = static_cast<const uint8_t*>(buffer);
    for (size_t i = 0; i < length; ++i)
        if (JSONEscapeTable[p[i]])
            return true;
    return false;
}

namespace {

const char HexUpper[] = "0123456789ABCDEF";
const char HexLower[] = "0123456789abcdef";

} // namespace

void TTextWriter::Add(std::string_view s, TTextWriterKind kind)
{
    switch (kind) {
    case TTextWriterKind::twNone: AddNoJSONEscape(s); break;
    case TTextWriterKind::twJSONEscape: AddJSONEscape(s); break;
    case TTextWriterKind::twOnSameLine: AddOnSameLine(s); break;
    }
}

void TTextWriter::AddJSONEscape(std::string_view s)
{
    std::string keep;
    s = Stable(s, keep, 6);
    size_t i = 0;
    while (i < s.size()) {
        size_t run = i;
        while (run < s.size() && JSONEscapeTable[uint8_t(s[run])] == 0)
            ++run;
        AddNoJSONEscape(s.substr(i, run - i));
        i = run;
        if (i == s.size())
            return;
        const uint8_t e = JSONEscapeTable[uint8_t(s[i])];
        if (e == 1)
            return; // a zero byte ends the text
        Room(10);
        if (e == 2) {
            std::memcpy(Tail(), "\\u00", 4);
            fPos += 4;
            fTempBuf[fPos++] = HexUpper[uint8_t(s[i]) >> 4];
            fTempBuf[fPos++] = HexUpper[uint8_t(s[i]) & 15];
        } else {
            Add('\\', char(e));
        }
        ++i;
    }
}

void TTextWriter::AddJSONString(std::string_view s)
{
    std::string keep;
    s = Stable(s, keep, 6);
    Add('"');
    AddJSONEscape(s);
    Add('"');
}

void TTextWriter::AddNoJSONEscapeW(std::u16string_view w)
{
    std::u16string keep;
    w = StableW(w, keep);
    const char16_t* p = w.data();
    const char16_t* end = p + w.size();
    while (p < end && *p) {
        Room(7);
        if (*p <= 126)
            fTempBuf[fPos++] = char(*p++);
        else
            fPos += size_t(WideCharToUTF8Bytes(Tail(), p, end));
    }
}

void TTextWriter::AddJSONEscapeW(std::u16string_view w)
{
    std::u16string keep;
    w = StableW(w, keep);
    size_t i = 0;
    while (i < w.size()) {
        size_t run = i;
        while (run < w.size() && (w[run] >= 128 || JSONEscapeTable[w[run]] == 0))
            ++run;
        AddNoJSONEscapeW(w.substr(i, run - i));
        if (run == w.size() || w[run] == 0)
            return;
        char c = char(w[run]);
        AddJSONEscape(std::string_view(&c, 1));
        i = run + 1;
    }
}

void TTextWriter::AddJSONEscape(TTextWriter& source)
{
    if (&source == this)
        AddJSONEscape(CopyOfText());
    else if (source.fTotalFileSize != 0)
        AddJSONEscape(source.Text());
    else
        AddJSONEscape(std::string_view(source.fTempBuf.data(), source.fPos));
}

void TTextWriter::AddOnSameLine(std::string_view s)
{
    std::string keep;
    s = Stable(s, keep);
    for (char c : s) {
        if (c == 0)
            return;
        Add(uint8_t(c) < 32 ? ' ' : c);
    }
}

void TTextWriter::AddHtmlEscape(std::string_view s, TTextWriterHTMLFormat format)
{
    std::string keep;
    s = Stable(s, keep, 6);
    for (char c : s) {
        if (c == 0)
            return;
        const char* rep = nullptr;
        switch (c) {
        case '"':
            if (format == TTextWriterHTMLFormat::hfAnyWhere || format == TTextWriterHTMLFormat::hfWithinAttributes)
                rep = "&quot;";
            break;
        case '&':
            if (format != TTextWriterHTMLFormat::hfNone)
                rep = "&amp;";
            break;
        case '<':
        case '>':
            if (format == TTextWriterHTMLFormat::hfAnyWhere || format == TTextWriterHTMLFormat::hfOutsideAttributes)
                rep = c == '<' ? "&lt;" : "&gt;";
            break;
        default: break;
        }
        if (rep)
            AddNoJSONEscape(rep);
        else
            Add(c);
    }
}

void TTextWriter::AddHtmlEscapeString(std::u16string_view s, TTextWriterHTMLFormat format)
{
    AddHtmlEscape(UnicodeToUTF8(s), format);
}

void TTextWriter::AddXmlEscape(std::string_view s)
{
    std::string keep;
    s = Stable(s, keep, 6);
    for (char c : s) {
        const uint8_t b = uint8_t(c);
        if (b == 0)
            return;
        if (b == 9 || b == 10 || b == 13) {
            AddNoJSONEscape("&#x");
            AddByteToHex(b);
            Add(';');
        } else if (b < 32) {
            continue;
        } else if (c == '"') {
            AddNoJSONEscape("&quot;");
        } else if (c == '&') {
            AddNoJSONEscape("&amp;");
        } else if (c == '\'') {
            AddNoJSONEscape("&apos;");
        } else if (c == '<') {
            AddNoJSONEscape("&lt;");
        } else if (c == '>') {
            AddNoJSONEscape("&gt;");
        } else {
            Add(c);
        }
    }
}

void TTextWriter::AddQuotedStr(std::string_view s, char quote, int64_t maximum)
{
    const int64_t limit = maximum <= 0 ? INT64_MAX : maximum > 5 ? maximum - 5 : maximum;
    std::string keep;
    s = Stable(s, keep, 2);
    Add(quote);
    int64_t written = 0;
    for (char c : s) {
        if (c == 0)
            break;
        if (written >= limit - 1) {
            AddNoJSONEscape("...");
            break;
        }
        Add(c);
        if (c == quote)
            Add(c);
        ++written;
    }
    Add(quote);
}

void TTextWriter::AddQuotedStringAsJSON(std::string_view s)
{
    if (s.size() < 2 || (s.front() != '"' && s.front() != '\'') || s.back() != s.front()) {
        AddNoJSONEscape(s);
        return;
    }
    const char q = s.front();
    std::string inner;
    for (size_t i = 1; i + 1 < s.size(); ++i) {
        inner += s[i];
        if (s[i] == q && i + 2 < s.size() && s[i + 1] == q)
            ++i;
    }
    AddJSONString(inner);
}

void TTextWriter::AddByteToHex(uint8_t b)
{
    Add(HexUpper[b >> 4], HexUpper[b & 15]);
}

void TTextWriter::AddBinToHex(const void* data, size_t count)
{
    std::string keep;
    const auto* p = reinterpret_cast<const uint8_t*>(Stable({static_cast<const char*>(data), count}, keep, 2).data());
    for (size_t i = 0; i < count; ++i)
        AddByteToHex(p[i]);
}

void TTextWriter::AddBinToHexDisplay(const void* data, size_t count, bool lower)
{
    // Any length: each pair of digits makes its own room.
    const char* digits = lower ? HexLower : HexUpper;
    std::string keep;
    const auto* p = reinterpret_cast<const uint8_t*>(Stable({static_cast<const char*>(data), count}, keep, 2).data());
    for (size_t i = count; i-- > 0;)
        Add(digits[p[i] >> 4], digits[p[i] & 15]);
}

void TTextWriter::AddBinToHexDisplayQuoted(const void* data, size_t count)
{
    std::string keep;
    data = Stable({static_cast<const char*>(data), count}, keep, 2).data();
    Add('"');
    AddBinToHexDisplay(data, count, true);
    Add('"');
}

void TTextWriter::AddBinToHexDisplayMinChars(const void* data, size_t count)
{
    const auto* p = static_cast<const uint8_t*>(data);
    while (count > 1 && p[count - 1] == 0)
        --count;
    if (count == 0)
        return;
    AddBinToHexDisplay(data, count, true);
}

void TTextWriter::WrBase64(const void* data, size_t len, bool withMagic)
{
    std::string keep;
    data = Stable({static_cast<const char*>(data), len}, keep, 2).data();
    if (withMagic) {
        if (len == 0) {
            AddNoJSONEscape("null");
            return;
        }
        AddNoJSONEscape("\"\xEF\xBF\xB0");
    }
    const auto* p = static_cast<const uint8_t*>(data);
    const size_t chunk = (Limit() / 4) * 3;
    size_t whole = len - len % 3;
    for (size_t done = 0; done < whole;) {
        const size_t n = std::min(chunk, whole - done);
        Room(n / 3 * 4);
        Base64EncodeTriples(Tail(), p + done, n);
        fPos += n / 3 * 4;
        done += n;
    }
    if (len % 3) {
        char out[4];
        uint8_t rest[3] = {p[whole], len % 3 == 2 ? p[whole + 1] : uint8_t(0), 0};
        Base64EncodeTriples(out, rest, 3);
        if (len % 3 == 1)
            out[2] = '=';
        out[3] = '=';
        AddNoJSONEscape(std::string_view(out, 4));
    }
    if (withMagic)
        Add('"');
}

// ---- numbers and dates

void TTextWriter::Add(int64_t v)
{
    char tmp[24];
    char* end = tmp + sizeof tmp;
    char* p = WriteInt64Backward(end, v < 0 ? 0 - uint64_t(v) : uint64_t(v));
    if (v < 0)
        *--p = '-';
    AddNoJSONEscape(std::string_view(p, size_t(end - p)));
}

void TTextWriter::AddQ(uint64_t v)
{
    char tmp[24];
    char* end = tmp + sizeof tmp;
    char* p = WriteInt64Backward(end, v);
    AddNoJSONEscape(std::string_view(p, size_t(end - p)));
}

void TTextWriter::AddCurr64(int64_t v)
{
    std::string s = CurrencyToUTF8Text(v);
    if (auto dot = s.find('.'); dot != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
    }
    AddNoJSONEscape(s);
}

void TTextWriter::AddDigits(uint32_t v, int width)
{
    static const uint32_t limits[] = {1, 10, 100, 1000, 10000};
    if (v >= limits[width])
        v = 0;
    char tmp[5];
    for (int i = width - 1; i >= 0; --i, v /= 10)
        tmp[i] = char('0' + v % 10);
    AddNoJSONEscape(std::string_view(tmp, size_t(width)));
    Add(',');
}

void TTextWriter::AddMicroSec(uint32_t microSeconds)
{
    uint32_t seconds = std::min<uint32_t>(microSeconds / 1000000, 99);
    char tmp[10] = {char('0' + seconds / 10), char('0' + seconds % 10), '.'};
    const uint32_t ms = (microSeconds / 1000) % 1000, us = microSeconds % 1000;
    tmp[3] = char('0' + ms / 100), tmp[4] = char('0' + ms / 10 % 10), tmp[5] = char('0' + ms % 10);
    tmp[6] = '.';
    tmp[7] = char('0' + us / 100), tmp[8] = char('0' + us / 10 % 10), tmp[9] = char('0' + us % 10);
    AddNoJSONEscape(std::string_view(tmp, 10));
}

void TTextWriter::Add(long double v, int precision, bool noExponent)
{
    AddNoJSONEscape(ExtendedToShortNan(v, precision, noExponent));
}

void TTextWriter::AddDouble(double v, bool noExponent)
{
    AddNoJSONEscape(DoubleToShortNan(v, noExponent));
}

void TTextWriter::AddSingle(float v, bool noExponent)
{
    AddNoJSONEscape(ExtendedToShortNan(v, SinglePrecision, noExponent));
}

namespace {

// Day 2958465 is 9999-12-31; 146097 days are 400 years of the calendar.
constexpr double kLastDay = 2958465;
constexpr double kCycleDays = 146097;

// The date and time of a value as they are written: a year past 9999 as 9999
// with its month, day and time of day (a whole number of 400-year cycles back
// changes none of them). False for a value that is no number.
bool DecodeForText(TDateTime value, TDecodedDate& date, TDecodedTime& time)
{
    if (!std::isfinite(value))
        return false;
    const bool capped = value >= kLastDay;
    if (capped) {
        const double start = kLastDay - kCycleDays;
        value = start + std::fmod(value - start, kCycleDays);
    }
    DecodeDateTimeFast(value, date, time);
    if (capped)
        date.Year = 9999;
    return true;
}

} // namespace

void TTextWriter::AddDateTime(TDateTime value, char firstChar, char quote, bool withMS)
{
    // A value that is no number is no date, as 0.
    if (!std::isfinite(value))
        value = 0;
    if (value == 0 && quote == 0)
        return;
    if (quote)
        Add(quote);
    if (value != 0) {
        TDecodedDate d;
        TDecodedTime t;
        DecodeForText(value, d, t);
        char tmp[32];
        char* p = tmp;
        if (std::trunc(value) != 0)
            p = WriteIsoDate(p, true, d.Year, d.Month, d.Day);
        if (value != std::trunc(value))
            p = WriteIsoTime(p, true, t.Hour, t.Minute, t.Second, t.MilliSecond, firstChar, withMS);
        AddNoJSONEscape(std::string_view(tmp, size_t(p - tmp)));
    }
    if (fCustomOptions & twoDateTimeWithZ)
        Add('Z');
    if (quote)
        Add(quote);
}

void TTextWriter::AddDateTimeMS(TDateTime value, bool expanded, char firstTimeChar, std::string_view zone)
{
    TDecodedDate d;
    TDecodedTime t;
    if (value == 0 || !DecodeForText(value, d, t))
        return;
    auto digits = [](unsigned v, int width) {
        std::string s(size_t(width), '0');
        for (int i = width - 1; i >= 0; --i, v /= 10)
            s[size_t(i)] = char('0' + v % 10);
        return s;
    };
    const std::string sep(1, firstTimeChar);
    const char* form = expanded ? "%-%-%%%:%:%.%%" : "%%%%%%%%%";
    AddNoJSONEscape(FormatUTF8(form, {digits(std::min<unsigned>(d.Year, 9999), 4), digits(d.Month, 2),
                                      digits(d.Day, 2), sep, digits(t.Hour, 2), digits(t.Minute, 2),
                                      digits(t.Second, 2), digits(std::min<unsigned>(t.MilliSecond, 999), 3),
                                      zone}));
}

void TTextWriter::AddTimeLog(TTimeLog value)
{
    // Only fields that hold a date and a time are written; any other value is no
    // date, as 0. A year past 9999 is written as 9999.
    if (value <= 0)
        return;
    const auto v = uint64_t(value);
    const int month = int((v >> 22) & 15) + 1, day = int((v >> 17) & 31) + 1;
    const int hour = int((v >> 12) & 31), minute = int((v >> 6) & 63), second = int(v & 63);
    if (month > 12 || day > 31 || hour > 23 || minute > 59 || second > 59)
        return;
    char tmp[32];
    char* p = tmp;
    if (v >> 17)
        p = WriteIsoDate(p, true, int(std::min<uint64_t>(v >> 26, 9999)), month, day);
    if (v & 0x1FFFF)
        p = WriteIsoTime(p, true, hour, minute, second, 0, 'T', false);
    AddNoJSONEscape(std::string_view(tmp, size_t(p - tmp)));
}

void TTextWriter::AddProp(std::string_view name)
{
    if (name.empty())
        return;
    std::string keep;
    name = Stable(name, keep);
    if (fCustomOptions & twoForceJSONExtended) {
        AddNoJSONEscape(name);
        Add(':');
        return;
    }
    Add('"');
    AddNoJSONEscape(name);
    Add('"', ':');
}

void TTextWriter::AddPropJSONString(std::string_view name, std::string_view text)
{
    // The name goes first and may move a text that lies in the stream.
    std::string keep;
    if (Holds(text.data(), text.size()))
        text = keep.assign(text);
    AddProp(name);
    AddJSONString(text);
    Add(',');
}

void TTextWriter::AddPropJSONInt64(std::string_view name, int64_t v)
{
    AddProp(name);
    Add(v);
    Add(',');
}

// ---- echo writer

void TTextWriterWithEcho::AddEndOfLine(TQulLogInfo level)
{
    if (fCustomOptions & twoEndOfLineCRLF)
        AddCR();
    else
        Add('\n');
    if (fEchos.empty())
        return;
    fEchoStart = CollectEchoText();
    // The callbacks get the line in a string of its own: one that writes into
    // this writer may make it collect more text into fEchoBuf.
    const std::string line = std::move(fEchoBuf);
    fEchoBuf.clear();
    // A failing callback is removed; the exception goes no further.
    const auto remove = [this](const TOnTextWriterEcho& echo, const char* what) {
        std::fprintf(stderr, "TTextWriterWithEcho: echo callback removed after: %s\n", what);
        std::erase(fEchos, echo);
    };
    // The callbacks registered when the line ended, each once; one removed by
    // another meanwhile is skipped, one added meanwhile waits for the next line.
    const std::vector<TOnTextWriterEcho> echos = fEchos;
    for (size_t i = echos.size(); i-- > 0;) {
        const TOnTextWriterEcho echo = echos[i];
        if (std::find(fEchos.begin(), fEchos.end(), echo) == fEchos.end())
            continue;
        try {
            echo.Code(echo.Object, *this, level, line);
        } catch (const std::exception& e) {
            remove(echo, e.what());
        } catch (...) {
            remove(echo, "an exception of another kind");
        }
    }
    // What the callbacks wrote, collected by a push meanwhile, begins the next line.
}

// Every push of the buffer, by the flush or by a long addition filling it on the
// way, first collects the buffer's part of the current line.
void TTextWriterWithEcho::PushToStream(const char* block, size_t count)
{
    if (!fEchos.empty() && block == fTempBuf.data()) {
        CollectEchoText();
        fEchoStart = 0;
    }
    TTextWriter::PushToStream(block, count);
}

void TTextWriterWithEcho::PendingCut()
{
    if (fEchoStart > fPos)
        fEchoStart = fPos;
}

void TTextWriterWithEcho::CancelAll()
{
    TTextWriter::CancelAll();
    // The line begun before is cancelled with the rest.
    fEchoStart = 0;
    fEchoBuf.clear();
}

void TTextWriterWithEcho::EchoAdd(TOnTextWriterEcho callback)
{
    for (const auto& e : fEchos)
        if (e == callback)
            return;
    fEchos.push_back(callback);
    // The line collected so far was written before: it is not echoed.
    fEchoStart = fPos;
    fEchoBuf.clear();
}

void TTextWriterWithEcho::EchoRemove(TOnTextWriterEcho callback)
{
    std::erase(fEchos, callback);
}

void TTextWriterWithEcho::SetEndOfLineCRLF(bool on)
{
    fCustomOptions = on ? (fCustomOptions | twoEndOfLineCRLF) : (fCustomOptions & ~twoEndOfLineCRLF);
}

size_t TTextWriterWithEcho::CollectEchoText()
{
    size_t end = fPos;
    while (end > fEchoStart && (fTempBuf[end - 1] == '\r' || fTempBuf[end - 1] == '\n'))
        --end;
    if (end > fEchoStart)
        fEchoBuf.append(fTempBuf.data() + fEchoStart, end - fEchoStart);
    return fPos;
}

// ---- byte counts

std::string SizeToText(int64_t bytes, bool noSpace)
{
    static const char* const units[] = {"B", "KB", "MB", "GB", "TB", "PB", "EB"};
    static const int64_t bounds[] = {943719, 966367642, 989560464999LL, 1013309916158362LL,
                                     1037629354146162279LL};
    const std::string space = noSpace ? "" : " ";
    if (bytes < 922)
        return IntegerToUTF8Text(int32_t(uint32_t(uint64_t(bytes)))) + space + "B";
    int unit = 1;
    while (unit <= 5 && bytes >= bounds[unit - 1])
        ++unit;
    uint64_t whole = uint64_t(bytes) >> (10 * unit);
    uint64_t digit = ((uint64_t(bytes) >> (10 * (unit - 1))) & 1023) / 102;
    if (digit == 10)
        return UInt64ToUTF8Text(whole + 1) + space + units[unit];
    if (digit == 0)
        return UInt64ToUTF8Text(whole) + space + units[unit];
    return UInt64ToUTF8Text(whole) + "." + char('0' + digit) + space + units[unit];
}

} // namespace qul
