#pragma once
// The disassembly of a bug report: the function around the exception address,
// read from the memory of the process the exception happened in.

#include "crash/KrlStrings.h"

#include <cstdint>

namespace krl {

// The listing of the function at entry with the line of address marked; pid 0
// (or this process's id) reads this process, another id that process's memory
// and modules. Empty when the function does not analyse.
WideString ReportDisassembly(std::uintptr_t entry, std::uintptr_t address, int pid, bool formatted,
                             int limit);

// Plugs the disassembler into the bug report's services.
void InstallReportDisassembler();

} // namespace krl
