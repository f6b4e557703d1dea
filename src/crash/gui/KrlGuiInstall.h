#pragma once
// The one call a program makes to give the crash library its windows; kept
// apart from the window types so it can sit beside the capture headers.

namespace krl {

// Installs the GUI host and plugs it into the report services.
void InstallGuiWindows();
// Lets the crash helper process (this program started again) show the same
// windows after a fatal signal: it makes its own QApplication from these
// arguments when a display is there. Call before StartCrashLibrary.
void PrepareCrashHelperWindows(int argc, char** argv);

} // namespace krl
