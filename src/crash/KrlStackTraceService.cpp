// The tracer behind the bug report's trace and stack-line services.

#include "crash/KrlReportTypes.h"
#include "crash/KrlStackTraceText.h"

#include <cstring>

namespace krl {

// Each frame takes 9 bytes after the 4-byte count. The string is created zero-filled, so every
// record's flag byte stays 0 and only the 8 address bytes at offset 1 of the record are written.
// Two frames give 4 + 18 = 22 bytes.
AnsiString PackFrames(const std::vector<std::uintptr_t>& frames)
{
    AnsiString packed(4 + 9 * frames.size(), '\0');
    const auto count = std::uint32_t(frames.size());
    std::memcpy(packed.data(), &count, 4);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::uint64_t v = frames[i];
        std::memcpy(packed.data() + 4 + 9 * i + 1, &v, 8);
    }
    return packed;
}

// Skips each record's flag byte and converts the stored 64-bit value to uintptr_t. A string
// shorter than 4 bytes, or a count larger than the remaining bytes can hold, yields an empty list.
// Bytes past the last record are ignored.
std::vector<std::uintptr_t> UnpackFrames(const AnsiString& packed)
{
    std::uint32_t count = 0;
    if (packed.size() < 4)
        return {};
    std::memcpy(&count, packed.data(), 4);
    // With 22 bytes, at most (22 - 4) / 9 = 2 records fit, so a count of 3 is rejected instead of
    // being read past the end.
    if (count > (packed.size() - 4) / 9)
        return {};
    std::vector<std::uintptr_t> frames(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t v = 0;
        std::memcpy(&v, packed.data() + 4 + 9 * i + 1, 8);
        frames[i] = std::uintptr_t(v);
    }
    return frames;
}

namespace {

// A non-empty prepared stack is always used first. Without one, only the calling thread can be
// walked live, skipping the one frame nearest the call. Any other thread gets just a note as its
// text, with no call stack.
TTraceResult TraceForReport(const TTraceRequest& request)
{
    TCallStackRequest r;
    if (request.preparedStack && !request.preparedStack->empty()) {
        r.frames = UnpackFrames(*request.preparedStack);
    } else if (request.tid == CurrentThreadId()) {
        r.frames = CurrentThreadFrames(1);
    } else {
        TTraceResult none;
        none.text = u">> stack not accessible";
        return none;
    }
    r.processId = request.processId;
    r.exceptAddr = request.exceptAddr;
    r.exceptThread = request.exceptThread;
    r.creatorAddr = request.creatorAddr;
    r.relativeAddrs = request.relativeAddrs;
    r.relativeLines = request.relativeLines;
    r.hideUglyItems = request.hideUglyItems;
    r.vyrTermination = request.vyrTermination;
    r.abort = request.abort;
    r.progress = request.progress;
    r.minDebugInfos = request.minDebugInfos;
    const TCallStackText t = TraceCallStack(r);
    TTraceResult result;
    result.text = t.text;
    result.callstack = t.items;
    result.topCrc = t.topCrc;
    result.chainCrc = t.chainCrc;
    result.firstAddr = t.firstAddr;
    result.functionEntry = t.functionEntry;
    result.functionAddr = t.functionAddr;
    result.hasLines = t.hasLines;
    return result;
}

} // namespace

void InstallStackTracer()
{
    ReportServices().traceStack = TraceForReport;
    ReportServices().formatStackLine = [](std::uintptr_t address, bool relAddrs, bool relLines) {
        return FormatStackLine(address, relAddrs, relLines);
    };
}

} // namespace krl
