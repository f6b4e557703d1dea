#pragma once
// Plugs the sending of bug reports into the report's send service (kept apart
// so that start-up needs none of the report's types).

namespace krl {

void InstallSendService();

} // namespace krl
