#pragma once
// The two halves of the crash target with windows: the crash and its handling
// sequence, and the exception box the sequence shows.

#include "crash/KrlStrings.h"
#include "crash/KrlThreads.h"

#include <cstdint>
#include <string>

void AppendLine(const std::string& line);
// Shows the box of the crash as the mode says; returns how the program goes on
// (0 continue, 1 restart, 2 close).
int ShowCrashBox(const std::string& mode, const std::string& picture, const krl::WideString& className,
                 const krl::WideString& message, std::uintptr_t address, krl::TThreadId threadId,
                 bool continueAllowed, bool frozen);
