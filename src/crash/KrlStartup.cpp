/*
 * Brings the crash library up and down through one file-level state. Start runs only from
 * lsStopped. It stays at lsPassive when the settings are missing or invalid, when the thread
 * registry cannot be attached, or when the settings turn the library off. It reaches lsStarted
 * only after the report services, hooks, threads and signal handlers are installed. Stop removes
 * hooks, threads and services only from lsStarted and detaches the registry only if it was
 * attached. It then runs its remaining release steps in every non-stopped state and ends at
 * lsStopped.
 */
#include "crash/KrlStartup.h"

#include "crash/KrlCapture.h"
#include "crash/KrlCrashHelper.h"
#include "crash/KrlExceptInfo.h"
#include "crash/KrlExceptState.h"
#include "crash/KrlFreezeWatch.h"
#include "crash/KrlHandling.h"
#include "crash/KrlHandlingSequence.h"
#include "crash/KrlMapFile.h"
#include "crash/KrlMemCheck.h"
#include "crash/KrlPlugins.h"
#include "crash/KrlReport.h"
#include "crash/KrlReportDisAsm.h"
#include "crash/KrlReportTypes.h"
#include "crash/KrlRestart.h"
#include "crash/KrlSendService.h"
#include "crash/KrlSettings.h"
#include "crash/KrlStackTraceText.h"
#include "crash/KrlThreads.h"
#include "crash/KrlTools.h"
#include "crash/KrlWindows.h"

#include <cstdio>
#include <exception>

namespace krl {

namespace {

TLibraryState State = TLibraryState::lsStopped;
// Set only after AttachThreadRegistry succeeds, so a stop after an early return from start
// detaches nothing.
bool RegistryAttached = false;

} // namespace

void InstallReportServices()
{
    // The texts of the console and of the windows: the exception's module, class
    // and message; no error details and no report.
    ReportServices().expandText = [](const WideString& text, const IKXException& report) {
        WideString expanded = text;
        ExpandReportVariables(report->Module(), expanded, report->GetExceptClass(), report->GetExceptMessage(),
                              WideString(), WideString());
        return expanded;
    };
    InstallMapFileHooks();
    InstallStackTracer();
    InstallReportDisassembler();
    InstallHandlingServices();
    InstallSendService();
    InstallWindowServices();
    RegisterLibraryPlugins();
}

void RemoveReportServices()
{
    UnregisterLibraryPlugins();
    // Only the disassembler slot is cleared here; the other services set by InstallReportServices
    // stay in ReportServices.
    ReportServices().disassemble = nullptr;
}

void StartCrashLibrary()
{
    // A second start, while passive or started, does nothing.
    if (State != TLibraryState::lsStopped)
        return;
    RunCrashHelperIfAsked(); // returns only in the program itself
    InitOwnModuleHandle();
    RecentExceptionTimes(); // made now, read later by the signal handler
    ReceiveRestartState();
    ClearStaleBugReportTempFolders(); // of runs that ended without clearing theirs

    // The settings come from this library's own module. Without valid settings nothing else is
    // installed and the state stays passive.
    const IKXModuleSettings settings = SettingsOfModule(LibraryInstance);
    if (!settings || !settings->IsValid()) {
        State = TLibraryState::lsPassive;
        return;
    }
    SetMainSettings(settings);
    // The memory checks the settings ask for (none in this program's).
    if (settings->CrashOnOverrun() || settings->CrashOnUnderrun())
        InstallDebugMemoryManager(LibraryInstance, settings->CrashOnOverrun());
    if (settings->ReportLeaks())
        StartLeakTracking(LibraryInstance, 0);
    try {
        AttachThreadRegistry();
        RegistryAttached = true;
    } catch (const std::exception& e) {
        // Without the registry the library stays out of the program's way.
        std::fprintf(stderr, "Krellix: thread registry not available: %s\n", e.what());
        State = TLibraryState::lsPassive;
        return;
    }
    // From here on the registry is attached, so stop will detach it even when the settings turn
    // the library off below.
    State = TLibraryState::lsPassive;
    if (!settings->Enabled())
        return;

    InstallReportServices();
    SetThrowRecording(true);
    SetHandledExceptionHook(HandledExceptionHook);
    StartHandlingThread();
    StartCrashHelper();
    InstallSignalHandlers();
    InstallTerminateHook();
    InstallQtMessageHook();
    ReserveEmergencySpace();
    if (settings->CheckForFreeze())
        StartFreezeWatch(settings->FreezeTimeout());
    // Only this state makes StopCrashLibrary remove the hooks, threads and report services
    // installed above.
    State = TLibraryState::lsStarted;
}

void StopCrashLibrary()
{
    if (State == TLibraryState::lsStopped)
        return;
    // Hooks and threads are taken down mostly in the reverse order of their installation: the
    // freeze watch first, throw recording last.
    if (State == TLibraryState::lsStarted) {
        StopFreezeWatch();
        RemoveQtMessageHook();
        RemoveTerminateHook();
        RemoveSignalHandlers();
        StopHandlingThread();
        StopCrashHelper();
        SetHandledExceptionHook(nullptr);
        SetThrowRecording(false);
    }
    if (State == TLibraryState::lsStarted)
        RemoveReportServices();
    if (RegistryAttached)
        DetachThreadRegistry();
    RegistryAttached = false;
    // These steps run for a passive library as well as a started one.
    ReleaseEmergencySpace();
    ClearBugReportTempFolder();
    SetMainSettings(nullptr);
    // Only where the memory-check library was loaded.
    UnloadMemoryCheckData(LibraryInstance);
    NotifyUnitsFinalized();
    State = TLibraryState::lsStopped;
}

TLibraryState CrashLibraryState() { return State; }

} // namespace krl
