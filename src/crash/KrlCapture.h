#pragma once
// The ways a C++ exception reaches the library besides a fatal signal:
// std::terminate (an exception nobody caught), fatal Qt messages and
// exceptions that escape an event handler.

namespace krl {

void InstallTerminateHook();
void RemoveTerminateHook();
void InstallQtMessageHook();
void RemoveQtMessageHook();

// For the application's notify override: reports the exception of the enclosing
// catch block; the event loop goes on.
void ReportEventHandlerException(const void* receiver);

} // namespace krl
