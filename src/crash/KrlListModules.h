#pragma once
// Report section "modules": the loaded modules of the process.

#include "crash/KrlStrings.h"

namespace krl {

// One line per module in address order: base address, file name, version and
// folder in columns; lines separated by CR LF.
// pid 0: this process, its dynamic loader's list; another id: that process,
// the ELF files its /proc/<pid>/maps shows mapped executable.
WideString ModuleListText(int pid = 0);

} // namespace krl
