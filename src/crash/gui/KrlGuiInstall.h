#pragma once
// The one call a program makes to give the crash library its windows; kept
// apart from the window types so it can sit beside the capture headers.

namespace krl {

// Installs the GUI host and plugs it into the report services.
void InstallGuiWindows();

} // namespace krl
