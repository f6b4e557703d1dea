#pragma once
// What the program and its crash helper say to each other over their socket
// pair: a fixed-size request, the helper's word that it has taken it up, then
// the answer.

#include <cstddef>
#include <cstdint>

namespace krl::crashwire {

constexpr const char* HelperVariable = "KRL_CRASH_HELPER";
constexpr std::uint32_t RequestMagic = 0x4b524c31; // "KRL1"
constexpr int HelperFd = 199;                      // the helper's end, fixed across the exec
// The signal number of a request to trace the threads of a live process.
constexpr std::int32_t TraceThreadsRequest = -1;
// The signal number of a request to report a C++ exception of a live process;
// its source goes in the signal code, continuation in writeAccess. After the
// request: class name and message (each a count and UTF-16 units), then the
// raising thread's frames (a count and the addresses).
constexpr std::int32_t ExceptionRequest = -2;
constexpr std::uint32_t MaxRequestText = 1u << 20;
constexpr std::uint32_t MaxTracedThreads = 4096;
// Sent by a program whose main thread answers again while its freeze is shown;
// never the first byte of a request.
constexpr char AnswersAgain = 'A';
// The helper's first answer to every request, sent as soon as it has read it.
constexpr std::uint8_t RequestTaken = 0x6B;

// Filled by the signal handler: plain values only.
struct TCrashRequest {
    std::uint32_t magic;
    std::int32_t processId;
    std::int32_t threadId;
    std::int32_t signalNumber;
    std::int32_t signalCode;
    std::uint8_t writeAccess;
    std::uint64_t address;
    std::uint64_t stackPointer;
    std::uint64_t framePointer;
    std::uint64_t faultAddress;
    std::int64_t exceptionTimes[10];
    // rax rbx rcx rdx rsi rdi rip rsp rbp r8 .. r15 eflags at the fault.
    std::uint64_t registers[18];
    std::uint64_t threadTable; // the thread registry's plain copy in the crashed process
    std::int64_t exceptionCount; // reports made so far: the next one has the number after it
    std::int32_t senderPid;      // a sent signal's sender (no fault address then)
    std::uint32_t senderUid;
};
static_assert((RequestMagic & 0xFF) != std::uint8_t(AnswersAgain));

// Whole writes and reads; false when the other end has gone. Async-signal-safe.
bool WriteAll(int fd, const void* data, std::size_t size);
bool ReadAll(int fd, void* data, std::size_t size);

// The report of a fatal signal: made in the helper, or, when no helper took
// the request up, in the crashed program itself (inProcess: its other threads
// are not walked and no window shows). The exit code the program ends with.
std::uint8_t ServeCrashRequest(const TCrashRequest& r, bool inProcess);

} // namespace krl::crashwire
