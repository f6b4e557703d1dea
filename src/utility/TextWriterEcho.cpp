#include "utility/TextWriter.h"

#include "utility/NumberText.h"
#include "utility/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace qul {

// ---- echo writer

void TTextWriterWithEcho::AddEndOfLine(TQulLogInfo level)
{
    if (fCustomOptions & twoEndOfLineCRLF)
        AddCR();
    else
        Add('\n');
    if (fEchos.empty())
        return;
    fEchoStart = CollectEchoText(true);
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
        CollectEchoText(false);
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

// A push may fall just after a line break written inside the line: only when the
// line ends are the breaks that end it left out, also those collected before.
size_t TTextWriterWithEcho::CollectEchoText(bool lineEnds)
{
    if (fPos > fEchoStart)
        fEchoBuf.append(fTempBuf.data() + fEchoStart, fPos - fEchoStart);
    if (lineEnds)
        while (!fEchoBuf.empty() && (fEchoBuf.back() == '\r' || fEchoBuf.back() == '\n'))
            fEchoBuf.pop_back();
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
