#pragma once
// The freeze watch: a watch thread posts a probe to the main thread's event
// loop every interval (the freeze timeout / 10) and counts the intervals
// without an answer. Ten in a row are reported as a freeze; while it lasts the
// next report follows after ten intervals half as long again.

#include <cstdint>
#include <functional>

namespace krl {

// Started in the main thread; nothing when it runs already.
void StartFreezeWatch(std::uint32_t freezeTimeoutMs);
void StopFreezeWatch();
bool FreezeWatchRunning();
// Nests: the watch goes on after as many resumes as pauses. Ignored without
// a watch thread and in the watch thread itself.
void PauseFreezeWatch(bool pause);
void ResetFreezeWatchMisses();

// Where a freeze goes: by default to the crash helper (the main thread cannot
// show anything), else to the in-process handling.
using TFreezeReporter = std::function<void()>;
void SetFreezeReporter(TFreezeReporter reporter);

// For tests: the unanswered intervals in a row and the current interval.
int FreezeWatchMisses();
std::uint32_t FreezeWatchIntervalMs();

} // namespace krl
