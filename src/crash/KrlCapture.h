#pragma once
// The ways a C++ exception reaches the library besides a fatal signal:
// std::terminate (an exception nobody caught), fatal Qt messages and
// exceptions that escape an event handler.

namespace krl {

void InstallTerminateHook();
void RemoveTerminateHook();
void InstallQtMessageHook();
void RemoveQtMessageHook();

// For a Qt program: while the main thread waits for its report, its events
// go on. Once the application is told to quit, the wait ends (Qt tells every
// running event loop, and no other starts, so the quit is not lost).
void InstallQtMainThreadPump();
void RemoveQtMainThreadPump();

// For the application's notify override: reports the exception of the enclosing
// catch block; the event loop goes on.
void ReportEventHandlerException(const void* receiver);

} // namespace krl
