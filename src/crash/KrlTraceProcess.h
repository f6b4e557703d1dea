#pragma once
// The report of the whole process that another process asks for: every
// thread, no exception. A debugger (or any program allowed to trace this one)
// calls the exported krlTraceProcess in this process, as gdb's "call" does;
// the report comes back in a POSIX shared-memory object the caller made, or
// on the clipboard.

#include "crash/KrlStrings.h"

#include <atomic>
#include <string>
#include <vector>

namespace krl {

// Set while a report is made on behalf of another process.
extern std::atomic<bool> TracingProcess;

// The complete text of a report of the whole process (type etFrozen, no
// exception object or address, continuation allowed), with the settings of the
// calling code's module; no please-wait box, every thread listed.
void BuildProcessReport(WideString& text);

// The names the receiving shared-memory object may have, tried in this order.
inline constexpr const char* TraceProcessMapNames[] = {"/Global\\krlTraceProcessMap", "/krlTraceProcessMap"};
// Names tests give the receiving object in place of those, which every
// process of the machine shares; empty: those.
extern std::vector<std::string> TraceProcessMapOverride;

// Hands the report (UTF-8) to the first receiving object of this user that
// takes it: at most bufferSize - 1 bytes of it and a NUL, and never more than
// the object holds. False, with what each name's object lacked in *why, when
// none does.
bool DeliverProcessReport(const std::string& utf8, int bufferSize, std::string* why = nullptr);

} // namespace krl

// Makes the report on a thread "Krellix - TraceProcessThread" and waits for
// it. bufferSize below 1: the report goes to the clipboard; otherwise into
// the shared-memory object (none: the report is not delivered). Result 0.
extern "C" int krlTraceProcess(int bufferSize);
