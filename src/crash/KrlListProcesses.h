#pragma once
// Report section "processes": the running processes of the machine.

#include "crash/KrlStrings.h"

#include <cstdint>
#include <string_view>

namespace krl {

// Scheduling classes in the system's numbering of priority classes.
enum : std::int32_t {
    pcNormal = 0x20, pcIdle = 0x40, pcHigh = 0x80, pcRealtime = 0x100, pcBelowNormal = 0x4000,
    pcAboveNormal = 0x8000
};
// "normal", "idle", …; 0 and -1 (not read) give an empty text, other values their "$" form.
WideString PriorityClassText(std::int32_t priorityClass);
// The class of a process from its /proc/<pid>/stat line: real-time policies
// "realtime", else by nice value; -1 for an unreadable line.
std::int32_t PriorityClassOfStat(std::string_view statLine);

// One line per process in /proc order: id (hex), name, session, priority and
// folder in columns; lines separated by CR LF.
WideString ProcessListText();

} // namespace krl
