#pragma once
// The system values of the bug-report header, as this system gives them.

#include "crash/KrlStrings.h"

#include <cstdint>
#include <string_view>

namespace krl {

bool IsUserAdmin();
// The client host of a remote (ssh) session; empty on the console.
WideString TerminalClientName();
// "1 day 1 hour ", "59 seconds "; empty for 0.
WideString UpTimeText(std::int64_t seconds);
WideString OsText();
// English name of the system's language ("English", "Dutch").
WideString SystemLanguageText();
WideString SystemUpTimeText();
// pid 0: this process; another id: that process (the crash helper describes the crashed one).
WideString ProgramUpTimeText(int pid = 0);
// From a /proc/cpuinfo text: the first model name, blanks reduced; and the processor count.
WideString CpuNameOfInfo(std::string_view cpuInfo);
int CpuCountOfInfo(std::string_view cpuInfo);
WideString CpuNameText();
int CpuCount();
WideString PhysicalMemoryText();
// "(/) 12.34 GB": free bytes of the file system holding the folder.
WideString DriveFreeSpaceText(const AnsiString& folder, const AnsiString& label);
WideString FreeDiskSpaceText();
WideString DisplayModeText();
// From a text in the form of /proc/self/maps: private writable memory not
// belonging to a file, and the largest gap between two mappings.
// The header's allocated memory is the resident anonymous memory instead, since
// sanitizers reserve terabytes of such mappings.
void ScanAddressSpaceText(std::string_view maps, std::uint64_t& allocated,
                          std::uint64_t& largestFree);
WideString AllocatedMemoryText(int pid = 0);
WideString LargestFreeBlockText(int pid = 0);
// The program's arguments as one line; empty when it got none.
WideString CommandLineText(int pid = 0);

} // namespace krl
