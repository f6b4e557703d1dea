#pragma once
// Handlers the program attaches to the crash library: exception handlers (one
// per phase), action handlers (around the box's and the automatic actions) and
// hidden-exception handlers. Handlers that want the main thread run there as
// queued calls on its event loop; other threads can be paused while an
// exception is handled (cooperatively: a thread pauses when it next wakes up
// in its event loop, or when it calls WaitWhilePaused itself).

#include "crash/KrlReportTypes.h"

#include <cstdint>
#include <functional>

namespace krl {

enum TSyncType : std::uint8_t { stDontSync, stTrySyncCallOnSuccess, stTrySyncCallAlways };

using TExceptEvent = void (*)(const IKXException& exception, bool& handled);
struct TExceptEventOO {
    void (*code)(void* object, const IKXException& exception, bool& handled) = nullptr;
    void* object = nullptr;
    bool operator==(const TExceptEventOO&) const = default;
};
using TExceptActionEvent = void (*)(TExceptAction action, const IKXException& exception,
                                    bool& handled);
struct TExceptActionEventOO {
    void (*code)(void* object, TExceptAction action, const IKXException& exception,
                 bool& handled) = nullptr;
    void* object = nullptr;
    bool operator==(const TExceptActionEventOO&) const = default;
};

enum THandlerEventType : std::uint8_t { hetException, hetAction, hetHidden };

struct TFireHandlersParams {
    THandlerEventType eventType = hetException;
    TExceptAction action = eaNone;
    IKXException exc;
    bool handled = false;
    bool callSync = false;   // this call runs the handlers that want the main thread
    bool syncFailed = false; // the main thread did not answer
};

// Registration; the same handler with the same sync and phase is listed once.
void RegisterExceptionHandler(TExceptEvent handler, TSyncType sync, TExceptPhase phase);
void RegisterExceptionHandler(TExceptEventOO handler, TSyncType sync, TExceptPhase phase);
void UnregisterExceptionHandler(TExceptEvent handler);
void UnregisterExceptionHandler(TExceptEventOO handler);
void RegisterActionHandler(TExceptActionEvent handler, TSyncType sync);
void RegisterActionHandler(TExceptActionEventOO handler, TSyncType sync);
void UnregisterActionHandler(TExceptActionEvent handler);
void UnregisterActionHandler(TExceptActionEventOO handler);
void RegisterHiddenExceptionHandler(TExceptEvent handler, TSyncType sync);
void RegisterHiddenExceptionHandler(TExceptEventOO handler, TSyncType sync);
void UnregisterHiddenExceptionHandler(TExceptEvent handler);
void UnregisterHiddenExceptionHandler(TExceptEventOO handler);
bool HiddenExceptionHandlersRegistered();

// Calls the eligible handlers in the calling thread; true when one was called.
bool CallHandlerLists(TFireHandlersParams& params);
// Fires the handlers of one event type for a report, with main-thread
// synchronisation; withAssistant: for send/save/print actions the action's
// assistant runs first (the box's actions; not the automatic ones).
void RunHandlers(THandlerEventType eventType, TExceptAction action, const IKXException& report,
                 bool& handled, bool withAssistant);
// Sets the report's phase and fires its exception handlers; handled as they left it.
bool FireExceptionHandlers(const IKXException& report, TExceptPhase phase);
bool HasCompleteReportHandlers();
// True while the main thread runs handlers (an exception it raises then is not handled).
bool MainThreadFiringHandlers();

// Runs a call on the main thread's event loop, queued; false when there is no
// loop to post to. By default the application object's; tests plug in their own.
using TMainThreadPoster = std::function<bool(std::function<void()> call)>;
void SetMainThreadPoster(TMainThreadPoster poster);
bool PostToMainThread(std::function<void()> call);
// The probe of the handler synchronisation: how long the main thread may take to answer.
inline constexpr int SyncProbeTimeoutMs = 1500;

// Pausing: the other threads started by the program's own code, except the
// calling thread, the main thread (held separately) and `spare`.
void PauseRuntimeThreads(bool pause, TThreadId spare);
void WaitWhilePaused();
// Lets a held main thread go for a while; true when it had been held.
bool ReleaseMainThread();
void HoldMainThread();
bool ThreadFromLibraryModule(TThreadId id);
bool ThreadsPaused();

} // namespace krl
