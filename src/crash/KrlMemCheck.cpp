#include "crash/KrlMemCheck.h"

namespace krl {

void LoadMemoryCheckLibrary() {}
void StartLeakTracking(KrlModule, int) {}
void InstallDebugMemoryManager(KrlModule, bool) {}
bool ExcludeFromLeakCheck(const void*) { return false; }
bool ExcludeHandleFromLeakCheck(int) { return false; }
void UnloadMemoryCheckData(KrlModule) {}
void NotifyUnitsFinalized() {}

} // namespace krl
