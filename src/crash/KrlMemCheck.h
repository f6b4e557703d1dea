#pragma once
// Leak reports and a checking memory manager come from an optional outside
// library that this platform does not have: every request does nothing.

#include "crash/KrlSettingsStore.h"

namespace krl {

void LoadMemoryCheckLibrary();
void StartLeakTracking(KrlModule module, int flag);
void InstallDebugMemoryManager(KrlModule module, bool checkOverruns);
// False: nobody took the request.
bool ExcludeFromLeakCheck(const void* block);
bool ExcludeHandleFromLeakCheck(int handle);
void UnloadMemoryCheckData(KrlModule module);
void NotifyUnitsFinalized();

} // namespace krl
