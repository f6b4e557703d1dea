#pragma once
// Exception entry and the handling thread: the raising thread freezes the facts
// of its exception into a fixed-size request, writes it to the pipe of the one
// handling thread and waits until the request is done. Requests are handled one
// at a time, in the order they came.

#include "crash/KrlHandlingTypes.h"

#include <cstdint>
#include <exception>
#include <functional>

namespace krl {

// Called in the raising thread; a null object stands for the exception being
// handled (std::current_exception). Returns when the request is done, unless
// the handling ends the process.
void ProcessException(TExceptType type, std::exception_ptr object, std::uintptr_t address,
                      bool continueAllowed, std::uintptr_t stackPointer,
                      std::uintptr_t framePointer, TExceptSource source,
                      const void* relatedObject = nullptr);
// Called at the end of a catch block that handled its exception for good: the
// hidden-exception handlers (when any are registered) see it.
void HandledExceptionHook(const std::exception_ptr& object, std::uintptr_t address);
// Reports the exception of the enclosing catch block; the program continues.
void ReportCurrentException(TExceptSource source = TExceptSource::esManual,
                            const void* relatedObject = nullptr);

bool StartHandlingThread();
void StopHandlingThread();

// The report of a fatal signal that the program makes itself (no crash helper
// took it up): made on the handling thread, it answers the exit code (0: none).
using TFatalReporter = std::uint8_t (*)();
void SetFatalReporter(TFatalReporter reporter);
// From the handler of a fatal signal (async-signal-safe): has the handling
// thread run the fatal reporter and waits at most limitMs for its exit code;
// 0 when it gave none in time, or no handling thread runs, or the signal is
// that thread's own.
std::uint8_t RunFatalReport(int limitMs);
// The handling thread's id, 0 when it does not run.
TThreadId HandlingThreadId();

// While the main thread waits for its request it calls the pump (if set) about
// every 20 ms; a pump that returns false (the event loop was told to quit)
// ends the wait early.
void SetMainThreadPump(std::function<bool()> pump);

// Address space kept back so that an exhausted process can still build a report.
void ReserveEmergencySpace();
void ReleaseEmergencySpace();
bool EmergencySpaceReserved();

// What the handling does after the sequence answered: closes, restarts or
// returns (continue). A failed restart is reported and closes unless the
// exception allows going on.
void CarryOutEndAction(TEndAction action, bool continueAllowed);
// Pushes the present time into the recent exception times.
void NoteExceptionTime();

} // namespace krl
