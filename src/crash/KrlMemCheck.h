#pragma once
// Leak reports and a checking memory manager come from an optional outside
// shared object, the memory-check library (libKrellix32.so). It is looked for
// once per process, on the first request; without it every request does
// nothing.

#include "crash/KrlSettingsStore.h"

#include <cstddef>
#include <string>
#include <vector>

namespace krl {

// The memory manager handed to the memory-check library: the allocation
// routines of the C++ runtime in use, as a full record and as the record of
// the three routines every allocation goes through.
struct TKrlMemoryManager {
    void* (*getMem)(std::size_t size);
    void (*freeMem)(void* block);
    void* (*reallocMem)(void* block, std::size_t size);
};
struct TKrlMemoryManagerEx {
    void* (*getMem)(std::size_t size);
    void (*freeMem)(void* block);
    void* (*reallocMem)(void* block, std::size_t size);
    void* (*allocMem)(std::size_t size); // zero-filled
    bool (*registerExpectedMemoryLeak)(void* block);
    bool (*unregisterExpectedMemoryLeak)(void* block);
};

// Version number of the runtime passed with the memory manager.
inline constexpr int KrlRuntimeVersion = 350;
// Interface version of the memory-check library this library speaks.
inline constexpr int MemCheckApiVersion = 2;

// The routines of the memory-check library that this library calls, with the
// calling convention it exports them in (C linkage).
extern "C" {
using TGetApiVersion = int (*)();
using TStartLeakChecking = void (*)(KrlModule module, int flag, const TKrlMemoryManagerEx* manager,
                                    const TKrlMemoryManager* manager3, int runtimeVersion);
// Sample blocks of the runtime's allocation kinds: a dynamic array of one
// integer and its copy, a wide and an 8-bit block of the string allocators
// (none here), a wide and an 8-bit string of 4 characters.
using TCalibrateLeakChecking = void (*)(KrlModule module, const void* dynArray, const void* dynArrayCopy,
                                        const void* wideStrAlloc, const void* ansiStrAlloc,
                                        const void* wideString, const void* ansiString);
using TUnloadLeakModule = void (*)(KrlModule module);
using THideLeakPtr = int (*)(const void* block); // nonzero: taken
using TStartDebugMm = void (*)(KrlModule module, const TKrlMemoryManagerEx* manager,
                               const TKrlMemoryManager* manager3, int checkOverruns, int guardSize,
                               int alignment, int reserved);
using TNotifyFinalizeUnits = void (*)();
}

// The file name of the memory-check library.
const char* MemoryCheckLibraryName();
// Where it is looked for, in this order: the name alone (the system's search),
// the folder of the module that holds this library, the development folder,
// and the folder the user's settings store names.
std::vector<std::string> MemoryCheckLibraryPlaces();

// Loads the library and binds its routines, once per process.
void LoadMemoryCheckLibrary();
void StartLeakTracking(KrlModule module, int flag);
void InstallDebugMemoryManager(KrlModule module, bool checkOverruns);
// False: nobody took the request.
bool ExcludeFromLeakCheck(const void* block);
bool ExcludeHandleFromLeakCheck(int handle);
void UnloadMemoryCheckData(KrlModule module);
void NotifyUnitsFinalized();

// The crash helper process stands in for the program and has no leaks of its
// own to report: it never looks for the library (nor shows its message).
void ForgoMemoryCheckLibrary();

// For tests: forgets the library (unloads it) so that the next request looks
// for it again.
void ResetMemoryCheckLibrary();

} // namespace krl
