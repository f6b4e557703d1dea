#pragma once
// Unwinding a thread of another process (the crashed one, from the crash
// helper) through the debugger interface, or a waiting thread of this one.

#include "crash/KrlCodeMemory.h"
#include "crash/KrlExceptState.h"

#include <vector>

namespace krl {

// The thread's instruction pointer and return addresses, innermost first (of a
// stack deeper than the snapshot's bound its head and its bottom); with start,
// from those registers instead of the thread's present ones. The thread is
// stopped for the walk; false when it cannot be traced or the unwinder is not
// installed.
bool UnwindRemoteThread(int tid, std::vector<TAddress>& frames, const TContextRecord* start = nullptr);
// The same for a thread of this process that waits (in its handler of a fatal
// signal) while it is walked, from the registers it faulted with; it is not stopped.
bool UnwindParkedThread(int tid, std::vector<TAddress>& frames, const TContextRecord& start);

} // namespace krl
