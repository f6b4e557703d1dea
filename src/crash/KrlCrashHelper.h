#pragma once
// Fatal signals. After one, nothing in the process may be trusted, so the
// signal handler only fills a fixed-size request and writes it to the crash
// helper: a small process started at start-up (this program again, in helper
// mode) and connected by a socket pair. The helper reads the crashed process's
// threads and memory, runs the handling sequence and answers with the exit
// code; the crashed process then ends. A fatal signal never continues.

#include "crash/KrlHandlingTypes.h"
#include "crash/KrlStrings.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace krl {

// In the helper process: serves requests until the program ends and exits;
// returns false in the program itself.
bool RunCrashHelperIfAsked();
bool StartCrashHelper();
// Gives the helper its windows: a program with a GUI sets this before the
// library starts; the helper runs it once, before it handles the first crash.
void SetCrashHelperWindowsStarter(std::function<void()> start);
void StopCrashHelper();
int CrashHelperProcessId();
// Bytes (at most 64) that a fatal signal writes to the socket fd before its
// report, without waiting; fd -1 writes nothing. The GUI gives its X
// connection requests that release the program's pointer and keyboard grabs.
void SetFatalSignalWrite(int fd, const void* bytes, std::size_t size);
// In the helper, while it reports a crash or a freeze: the process it reports
// (its windows are the program's windows then); 0 otherwise.
int ReportedProcessId();
// Asks the helper to report a frozen main thread (read from outside, as after a
// signal); the answer is the exit code the program must end with, 0 to go on,
// 0xFF when no helper runs.
std::uint8_t ReportFreezeToCrashHelper();

// Asks the helper to report a C++ exception of this process that the program
// cannot show itself (its GUI thread waits for the raising thread): the helper
// builds the report from facts (class, message, address, the raising thread's
// frames; the other threads it walks itself) and shows the box, while the
// raising thread waits. The answer as for a freeze: the exit code the program
// must end with, 0 to go on, 0xFF when no helper runs.
std::uint8_t ReportExceptionToCrashHelper(const TKXExceptionFacts& facts);

// Asks the helper to walk the other threads of this process from outside (a
// C++ exception is being handled): their frames go into facts.threadStacks,
// the raising thread's excepted. False when no helper runs or the walk failed.
bool TraceThreadsByCrashHelper(TKXExceptionFacts& facts);

// Handlers (on an alternate stack) for SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT and SIGTRAP; the previous ones are restored by the removal.
bool InstallSignalHandlers();
void RemoveSignalHandlers();

// Who sent a signal that no fault raised (kill, tgkill, sigqueue: a code of 0
// or below): its process and user, its program's name when known, and whether
// it was the crashed process itself (abort, raise).
struct TSignalSender {
    int pid = 0;
    std::uint32_t uid = 0;
    WideString name;
    bool itself = false;
};
bool SignalWasSent(int signalCode);

// The class and the text of the exception a signal stands for. mapsText is the
// crashed process's /proc/<pid>/maps; writeAccess comes from the fault's error
// code; sender counts only for a signal that was sent. A sent signal is no
// fault: its text names the signal and its sender, and no address.
WideString SignalClassName(int signalNumber, int signalCode, const TSignalSender& sender = {});
WideString SignalExceptionText(int signalNumber, int signalCode, std::uintptr_t address,
                               std::uintptr_t faultAddress, bool writeAccess,
                               std::uintptr_t stackPointer, std::string_view mapsText,
                               const TSignalSender& sender = {});
// "$" and lower-case hexadecimal without leading zeros.
WideString HexAddress(std::uintptr_t address);

} // namespace krl
