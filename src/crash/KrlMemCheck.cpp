#include "crash/KrlMemCheck.h"

#include "crash/KrlStrings.h"
#include "crash/KrlTools.h"
#include "crash/KrlWindows.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace krl {

namespace {

constexpr const char* LibraryFileName = "libKrellix32.so";
// Where the maker's development builds of the library lie.
constexpr const char* DevelopmentFolder = "/usr/local/lib/krellix";
// The key and value of the user's settings store that name the maker's
// installation folder; the library lies in its "Krellix/Dlls" folder.
constexpr const char16_t* InstallationKey = u"Software\\Morvane\\Install";
constexpr const char16_t* InstallationValue = u"Folder";

// The routines bound by their exported names; null when absent. Those this
// library does not call are bound all the same, for a library that checks.
struct TMemCheckRoutines {
    TGetApiVersion getApiVersion = nullptr;
    TStartLeakChecking startLeakChecking = nullptr;
    void* stopLeakChecking = nullptr;
    TCalibrateLeakChecking calibrateLeakChecking = nullptr;
    void* reportLeaksNow = nullptr;
    void* getLeakReport = nullptr;
    void* getLeakCallstack = nullptr;
    void* clearLeaks = nullptr;
    void* showLeakReport = nullptr;
    TUnloadLeakModule unloadLeakModule = nullptr;
    THideLeakPtr hideLeakPtr = nullptr; // or ThisIsNoLeak
    void* hideLeakObj = nullptr;
    void* hideLeakCallstack = nullptr;
    void* hideInitializationLeaks = nullptr;
    void* setLeakOption = nullptr;
    TStartDebugMm startDebugMm = nullptr;
    void* setDebugMmAlignment = nullptr;
    void* waitForCleanExitProcess = nullptr;
    TNotifyFinalizeUnits notifyFinalizeUnits = nullptr;
};

struct TMemCheckState {
    std::mutex lock;
    std::atomic<bool> lookedFor{false};
    void* handle = nullptr;
    TMemCheckRoutines routines;
};

TMemCheckState& State()
{
    static TMemCheckState state;
    return state;
}

// Alignment of the blocks of the checking memory manager.
constexpr int DebugMmAlignment = 4;
// Guard bytes round each block of the checking memory manager.
constexpr int DebugMmGuardSize = 8;

void* ZeroedMem(std::size_t size)
{
    return std::calloc(1, size);
}
bool NoExpectedLeaks(void*)
{
    return false;
}

const TKrlMemoryManagerEx& MemoryManager()
{
    static const TKrlMemoryManagerEx manager{std::malloc, std::free,       std::realloc,
                                             ZeroedMem,   NoExpectedLeaks, NoExpectedLeaks};
    return manager;
}

const TKrlMemoryManager& MemoryManager3()
{
    static const TKrlMemoryManager manager{std::malloc, std::free, std::realloc};
    return manager;
}

template <class F> F Bind(void* handle, const char* name)
{
    return reinterpret_cast<F>(dlsym(handle, name));
}

void BindAll(void* handle, TMemCheckRoutines& r)
{
    r.startLeakChecking = Bind<TStartLeakChecking>(handle, "StartLeakChecking");
    r.stopLeakChecking = dlsym(handle, "StopLeakChecking");
    r.calibrateLeakChecking = Bind<TCalibrateLeakChecking>(handle, "CalibrateLeakChecking");
    r.reportLeaksNow = dlsym(handle, "ReportLeaksNow");
    r.getLeakReport = dlsym(handle, "GetLeakReport");
    r.getLeakCallstack = dlsym(handle, "GetLeakCallstack");
    r.clearLeaks = dlsym(handle, "ClearLeaks");
    r.showLeakReport = dlsym(handle, "ShowLeakReport");
    r.unloadLeakModule = Bind<TUnloadLeakModule>(handle, "UnloadLeakModule");
    r.hideLeakPtr = Bind<THideLeakPtr>(handle, "HideLeakPtr");
    if (!r.hideLeakPtr)
        r.hideLeakPtr = Bind<THideLeakPtr>(handle, "ThisIsNoLeak");
    r.hideLeakObj = dlsym(handle, "HideLeakObj");
    r.hideLeakCallstack = dlsym(handle, "HideLeakCallstack");
    r.hideInitializationLeaks = dlsym(handle, "HideInitializationLeaks");
    r.setLeakOption = dlsym(handle, "SetLeakOption");
    r.startDebugMm = Bind<TStartDebugMm>(handle, "StartDebugMm");
    r.setDebugMmAlignment = dlsym(handle, "SetDebugMmAlignment");
    r.waitForCleanExitProcess = dlsym(handle, "WaitForCleanExitProcess");
    r.notifyFinalizeUnits = Bind<TNotifyFinalizeUnits>(handle, "NotifyFinalizeUnits");
}

// The load address of the module that holds `address`; 0 when unknown.
const void* ModuleBase(const void* address)
{
    Dl_info info{};
    return dladdr(address, &info) != 0 ? info.dli_fbase : nullptr;
}

void ShowWrongVersion()
{
    const AnsiString text = AnsiString(LibraryFileName) + " has the wrong version.";
    if (const std::shared_ptr<TKrlWindows> windows = Windows())
        windows->ErrorBox(u"Error...", AnsiToWide(text));
    else
        ShowLibraryMessage(text, "Error...");
}

// The routines, once the library has been looked for.
TMemCheckRoutines Routines()
{
    LoadMemoryCheckLibrary();
    TMemCheckState& state = State();
    const std::lock_guard hold(state.lock);
    return state.routines;
}

// The routines as they are, without looking for the library.
TMemCheckRoutines BoundRoutines()
{
    TMemCheckState& state = State();
    const std::lock_guard hold(state.lock);
    return state.routines;
}

} // namespace

const char* MemoryCheckLibraryName()
{
    return LibraryFileName;
}

std::vector<std::string> MemoryCheckLibraryPlaces()
{
    std::vector<std::string> places{LibraryFileName};
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&LoadMemoryCheckLibrary), &info) != 0 && info.dli_fname) {
        std::string own = info.dli_fname;
        // The program itself is named as it was started: its file is the real name.
        if (own.empty() || own.front() != '/') {
            char exe[PATH_MAX] = {};
            const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
            own = n > 0 ? std::string(exe, std::size_t(n)) : std::string();
        }
        if (const std::size_t slash = own.rfind('/'); slash != std::string::npos)
            places.push_back(own.substr(0, slash + 1) + LibraryFileName);
    }
    places.push_back(std::string(DevelopmentFolder) + "/" + LibraryFileName);
    for (const TRegistryRoot root : {TRegistryRoot::rrLocalMachine, TRegistryRoot::rrCurrentUser}) {
        WideString folder = ReadRegistryString(root, InstallationKey, InstallationValue);
        if (folder.empty())
            continue;
        if (folder.back() != u'/')
            folder += u'/';
        places.push_back(WideStrToUtf8(folder) + "Krellix/Dlls/" + LibraryFileName);
    }
    return places;
}

void LoadMemoryCheckLibrary()
{
    TMemCheckState& state = State();
    if (state.lookedFor.load(std::memory_order_acquire))
        return;
    bool wrongVersion = false;
    {
        const std::lock_guard hold(state.lock);
        if (state.lookedFor.load(std::memory_order_relaxed))
            return;
        // Loading runs the library's initialisation, which may change the
        // floating-point environment of this thread.
        std::fenv_t environment;
        const bool saved = std::fegetenv(&environment) == 0;
        for (const std::string& place : MemoryCheckLibraryPlaces())
            if ((state.handle = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL)) != nullptr)
                break;
        if (saved)
            std::fesetenv(&environment);
        if (state.handle) {
            const auto getApiVersion = Bind<TGetApiVersion>(state.handle, "GetApiVersion");
            // This library itself (a process whose program is the memory-check library) binds nothing.
            if (getApiVersion && ModuleBase(reinterpret_cast<const void*>(getApiVersion)) !=
                                     ModuleBase(reinterpret_cast<const void*>(&LoadMemoryCheckLibrary))) {
                state.routines.getApiVersion = getApiVersion;
                if (getApiVersion() == MemCheckApiVersion)
                    BindAll(state.handle, state.routines);
                else
                    wrongVersion = true;
            }
        }
        state.lookedFor.store(true, std::memory_order_release);
    }
    // The box may wait for the user: outside the lock.
    if (wrongVersion)
        ShowWrongVersion();
}

void StartLeakTracking(KrlModule module, int flag)
{
    const TMemCheckRoutines r = Routines();
    if (!r.startLeakChecking)
        return;
    r.startLeakChecking(module, flag, &MemoryManager(), &MemoryManager3(), KrlRuntimeVersion);
    if (!r.calibrateLeakChecking)
        return;
    // Samples of the runtime's allocation kinds, so that the library knows their layouts.
    const std::vector<int> dynArray(1, 0);
    const std::vector<int> dynArrayCopy = dynArray;
    // The strings as heap blocks of their own (a short std::string keeps its
    // characters inside the object).
    const auto wideString = std::make_unique<char16_t[]>(5);
    const auto ansiString = std::make_unique<char[]>(5);
    std::fill_n(wideString.get(), 4, u'x');
    std::fill_n(ansiString.get(), 4, 'x');
    r.calibrateLeakChecking(module, dynArray.data(), dynArrayCopy.data(), nullptr, nullptr, wideString.get(),
                            ansiString.get());
}

void InstallDebugMemoryManager(KrlModule module, bool checkOverruns)
{
    const TMemCheckRoutines r = Routines();
    if (r.startDebugMm)
        r.startDebugMm(module, &MemoryManager(), &MemoryManager3(), checkOverruns ? 1 : 0, DebugMmGuardSize,
                       DebugMmAlignment, 0);
}

bool ExcludeFromLeakCheck(const void* block)
{
    const TMemCheckRoutines r = Routines();
    return r.hideLeakPtr && r.hideLeakPtr(block) != 0;
}

bool ExcludeHandleFromLeakCheck(int handle)
{
    const TMemCheckRoutines r = Routines();
    return r.hideLeakPtr && r.hideLeakPtr(reinterpret_cast<const void*>(std::intptr_t(handle))) != 0;
}

void UnloadMemoryCheckData(KrlModule module)
{
    if (const TMemCheckRoutines r = BoundRoutines(); r.unloadLeakModule)
        r.unloadLeakModule(module);
}

void NotifyUnitsFinalized()
{
    if (const TMemCheckRoutines r = BoundRoutines(); r.notifyFinalizeUnits)
        r.notifyFinalizeUnits();
}

void ForgoMemoryCheckLibrary()
{
    TMemCheckState& state = State();
    const std::lock_guard hold(state.lock);
    state.lookedFor.store(true, std::memory_order_release);
}

void ResetMemoryCheckLibrary()
{
    TMemCheckState& state = State();
    const std::lock_guard hold(state.lock);
    if (state.handle)
        dlclose(state.handle);
    state.handle = nullptr;
    state.routines = {};
    state.lookedFor.store(false);
}

} // namespace krl
