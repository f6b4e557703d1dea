#include "utility/TextWriter.h"

#include "utility/FormatUTF8.h"
#include "utility/QulException.h"
#include "utility/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace qul {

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

} // namespace qul
