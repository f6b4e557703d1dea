#pragma once
// The stack tracer as the bug report uses it: the text, lines and numbers of
// one thread's call stack.

#include "crash/KrlStackTrace.h"
#include "crash/KrlStrings.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace krl {

struct TCallStackText {
    WideString text;                // lines joined by CR LF
    std::vector<WideString> lines;
    TStackTrace items;              // the same lines as records
    std::uint32_t topCrc = 0, chainCrc = 0;
    std::uintptr_t firstAddr = 0;
    std::uintptr_t functionEntry = 0, functionAddr = 0;
    bool hasLines = false;
};

struct TCallStackRequest {
    std::vector<std::uintptr_t> frames; // return addresses, innermost first
    int processId = 0;                  // 0: this process
    std::uintptr_t exceptAddr = 0;
    bool exceptThread = false;
    std::uintptr_t creatorAddr = 0;
    bool relativeAddrs = false, relativeLines = false, hideUglyItems = false;
    bool vyrTermination = false;
    const std::atomic<bool>* abort = nullptr;
    std::function<void(int)> progress;
    std::vector<WideString>* minDebugInfos = nullptr;
};

TCallStackText TraceCallStack(const TCallStackRequest& request);

// The calling thread's return addresses, innermost first, without the
// `skip` frames nearest this call.
std::vector<std::uintptr_t> CurrentThreadFrames(int skip);

// The raise-time frames as a byte string: a 32-bit count, then per item a flag
// byte (0) and the 64-bit address, little-endian.
AnsiString PackFrames(const std::vector<std::uintptr_t>& frames);
std::vector<std::uintptr_t> UnpackFrames(const AnsiString& packed);

// One line for a single address of this process.
WideString FormatStackLine(std::uint64_t address, bool relativeAddrs, bool relativeLines);

// Plugs the tracer into the bug report's services.
void InstallStackTracer();

} // namespace krl
