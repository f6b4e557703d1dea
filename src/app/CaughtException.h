#pragma once
// Logging of an exception that a handler swallows.

#include <QtGlobal>

#include <exception>

// Logs the exception being handled, with the place that caught it. Call only
// inside a catch block.
inline void LogCaughtException(const char* where) noexcept
{
    try {
        throw;
    } catch (const std::exception& e) {
        qWarning("%s: exception swallowed: %s", where, e.what());
    } catch (...) {
        qWarning("%s: unknown exception swallowed", where);
    }
}
