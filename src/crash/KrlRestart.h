#pragma once
// Restart and close after an exception. A restart starts the same program with
// the same arguments in the same folder and hands it the old process's id and
// the recent exception times through an inherited memory file; the new
// instance waits at start-up until the old one has ended.

#include <string>
#include <vector>

namespace krl {

enum : int { CloseExitCode = 1, RestartExitCode = 2 };

// Ends the process at once with exit code 1 (no clean-up).
[[noreturn]] void TerminateProcessNow();
// Starts the new instance and ends this one with exit code 2 (at once, or
// through the orderly exit). Returns false, and ends nothing, when the new
// instance could not be started.
bool RestartProgram(bool terminateAtOnce);
// Starts `exe` with `args` in `folder`, as the successor of process oldPid.
bool StartSuccessor(int oldPid, const std::string& exe, const std::vector<std::string>& args,
                    const std::string& folder);
// At start-up: takes the hand-over of a restart, if any, and waits for the old
// process's end.
void ReceiveRestartState();

// The arguments (with the program name first) and the current folder of a
// process; empty when unknown.
std::vector<std::string> ProcessArguments(int pid);
std::string ProcessFolder(int pid);

} // namespace krl
