#pragma once
// Start-up and shutdown of the crash library: one call at the top of main, one
// at its end. In the crash helper process (this program started again by the
// library) the start call serves crashes and never returns.

namespace krl {

enum class TLibraryState { lsStopped, lsPassive, lsStarted };

void StartCrashLibrary();
void StopCrashLibrary();
TLibraryState CrashLibraryState();

// What start-up gives the bug report (and the crash helper, which makes the
// reports of fatal signals): debug information, stack tracer, disassembler,
// handling and sending services, and the library's report plugins.
void InstallReportServices();
void RemoveReportServices();

} // namespace krl
