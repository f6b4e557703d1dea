#pragma once
// The local mail agent for sends without any window: the message goes to a
// sendmail-compatible program on its standard input, the recipients as
// arguments (never through a shell).

#include "crash/KrlMailText.h"

#include <atomic>
#include <string>

namespace krl {

// The agent's path; the route is skipped when it is not an executable file.
extern std::string LocalMailAgent;
// Milliseconds the agent gets to take the message and end; then it is stopped.
extern std::atomic<int> LocalMailAgentWaitMs;

// True when the agent took the message and ended with exit code 0.
bool SendViaLocalAgent(const TMailMessage& message);

} // namespace krl
