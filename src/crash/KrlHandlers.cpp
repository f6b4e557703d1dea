/*
 * Keeps process-wide lists of exception, action and hidden-exception handlers, each in a
 * plain-function and an object-method form, fires them for a report, and pauses library threads
 * and holds the main thread while a report is handled. Registration and removal go through one
 * mutex. Firing walks a copy of the lists and calls an entry only if it is still registered.
 * Handlers marked for synchronisation run in a second pass on the main thread; if that fails, only
 * those marked stTrySyncCallAlways run on the calling thread. Pausing keeps flags in one state
 * object: WaitWhilePaused waits on them, and PauseRuntimeThreads, ReleaseMainThread and
 * HoldMainThread change them and wake the waiters.
 */
#include "crash/KrlHandlers.h"

#include "crash/KrlExceptInfo.h"
#include "crash/KrlReport.h"
#include "crash/KrlTools.h"
#include "crash/KrlWindows.h"

#include <QCoreApplication>
#include <QEvent>
#include <QtGlobal>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace krl {

namespace {

// One registration. The triple of sync, phase and handler identifies it both for the duplicate
// check and for the liveness check during firing.
template <class Event>
struct THandler {
    TSyncType sync = stDontSync;
    TExceptPhase phase = epNotHandledYet;
    Event handler{};
};

// Every list is read and changed only under lock. CallHandlerLists also uses this type for an
// unlocked snapshot.
struct THandlerLists {
    std::mutex lock;
    std::vector<THandler<TExceptEvent>> exceptions;
    std::vector<THandler<TExceptEventOO>> exceptionsOO;
    std::vector<THandler<TExceptActionEvent>> actions;
    std::vector<THandler<TExceptActionEventOO>> actionsOO;
    std::vector<THandler<TExceptEvent>> hidden;
    std::vector<THandler<TExceptEventOO>> hiddenOO;
};
THandlerLists& Lists()
{
    static THandlerLists lists;
    return lists;
}

// A handler already present with the same sync and phase is ignored. The same handler with another
// sync or phase becomes a second entry.
template <class Event>
void Add(std::vector<THandler<Event>>& list, Event handler, TSyncType sync, TExceptPhase phase)
{
    std::lock_guard lock(Lists().lock);
    for (const auto& h : list)
        if (h.handler == handler && h.sync == sync && h.phase == phase)
            return;
    list.push_back({sync, phase, handler});
}

// Erases every entry of that handler, whatever its sync and phase.
template <class Event>
void Remove(std::vector<THandler<Event>>& list, Event handler)
{
    std::lock_guard lock(Lists().lock);
    std::erase_if(list, [&](const THandler<Event>& h) { return h.handler == handler; });
}

// True while this registration is still in the list.
template <class Event>
bool StillRegistered(const std::vector<THandler<Event>>& list, const THandler<Event>& h)
{
    // Takes the lock on every call, so the firing loop must not hold it while it walks its copy.
    std::lock_guard lock(Lists().lock);
    return std::any_of(list.begin(), list.end(), [&](const THandler<Event>& e) {
        return e.handler == h.handler && e.sync == h.sync && e.phase == h.phase;
    });
}

// True only while CallHandlerLists runs on the main thread; MainThreadFiringHandlers reads it from
// other threads.
std::atomic<bool> MainFiring{false};

// Without synchronisation (callSync false) only stDontSync handlers pass, and with it only the
// others. After a failed synchronisation (both flags true) only stTrySyncCallAlways handlers pass.
bool Eligible(TSyncType sync, const TFireHandlersParams& p)
{
    return (sync != stDontSync) == p.callSync && (!p.syncFailed || sync == stTrySyncCallAlways);
}

// A handler's fault never stops the firing.
template <class F>
void Guarded(F call)
{
    try {
        call();
    } catch (const std::exception& e) {
        qWarning("Krellix: a handler raised, skipped: %s", WhatText(e));
    } catch (...) {
        qWarning("Krellix: a handler raised an unknown exception, skipped");
    }
}

// The caller holds the list lock. With byPhase false the handler's phase is ignored.
template <class Event>
bool AnySync(const std::vector<THandler<Event>>& list, bool byPhase, TExceptPhase phase)
{
    return std::any_of(list.begin(), list.end(), [&](const THandler<Event>& h) {
        return h.sync != stDontSync && (!byPhase || h.phase == phase);
    });
}

bool AnySyncHandler(THandlerEventType type, TExceptPhase phase)
{
    auto& l = Lists();
    std::lock_guard lock(l.lock);
    switch (type) {
    case hetException:
        // Exception handlers count only for the report's phase; action and hidden handlers count
        // whatever their phase.
        return AnySync(l.exceptions, true, phase) || AnySync(l.exceptionsOO, true, phase);
    case hetAction:
        return AnySync(l.actions, false, phase) || AnySync(l.actionsOO, false, phase);
    case hetHidden:
        return AnySync(l.hidden, false, phase) || AnySync(l.hiddenOO, false, phase);
    }
    return false;
}

bool ListsEmpty(THandlerEventType type)
{
    auto& l = Lists();
    std::lock_guard lock(l.lock);
    switch (type) {
    case hetException:
        return l.exceptions.empty() && l.exceptionsOO.empty();
    case hetAction:
        return l.actions.empty() && l.actionsOO.empty();
    case hetHidden:
        return l.hidden.empty() && l.hiddenOO.empty();
    }
    return true;
}

// Guards Poster(). PostToMainThread copies the poster under it and calls the copy after releasing
// it.
std::mutex PosterLock;
TMainThreadPoster& Poster()
{
    static TMainThreadPoster poster;
    return poster;
}

// One answer slot per synchronisation; shared with the queued calls, which may
// run after the handling thread has given up on them.
struct TSyncAnswer {
    std::mutex lock;
    std::condition_variable cv;
    int answered = 0;
    void Answer(int step)
    {
        {
            std::lock_guard guard(lock);
            answered = step;
        }
        cv.notify_all();
    }
    // A negative timeout waits without limit and returns true. Otherwise it returns false when the
    // step was not reached in time.
    bool WaitFor(int step, int timeoutMs)
    {
        std::unique_lock guard(lock);
        const auto done = [&] { return answered >= step; };
        if (timeoutMs < 0) {
            cv.wait(guard, done);
            return true;
        }
        return cv.wait_for(guard, std::chrono::milliseconds(timeoutMs), done);
    }
};

// Runs the handlers that want the main thread there: a probe first, answered
// within the probe time, then the call itself without limit.
bool SyncWithMainThread(TFireHandlersParams& params, bool frozen)
{
    // A frozen report never releases the main thread. A thread found held is held again at the
    // end.
    const bool released = !frozen && ReleaseMainThread();
    // Shared ownership keeps the slot alive when the probe times out and this thread returns
    // before the posted call runs.
    auto answer = std::make_shared<TSyncAnswer>();
    bool ok = false;
    if (PostToMainThread([answer] {
            // While another pause still holds the main thread the probe cannot answer, so the
            // probe time runs out and no handler call is posted.
            WaitWhilePaused();
            answer->Answer(1);
        }) &&
        answer->WaitFor(1, SyncProbeTimeoutMs)) {
        TFireHandlersParams* p = &params; // valid: this thread waits for the call
        if (PostToMainThread([answer, p] {
                WaitWhilePaused();
                CallHandlerLists(*p);
                answer->Answer(2);
            }))
            ok = answer->WaitFor(2, -1);
    }
    if (released)
        HoldMainThread();
    return ok;
}

// Only the send, save and print actions have an assistant; any other action gives an empty name.
WideString AssistantOf(TExceptAction action, TIKXException& report)
{
    switch (action) {
    case eaSendBugReport:
        return report.GetSendAssistant();
    case eaSaveBugReport:
        return report.GetSaveAssistant();
    case eaPrintBugReport:
        return report.GetPrintAssistant();
    default:
        return {};
    }
}

// ---- pausing ----

// Made once and kept: pausing sets and resets these flags, never replaces them.
struct TPauseState {
    std::mutex lock;
    std::condition_variable cv;
    bool mainHeld = false;
    bool threadsHeld = false;
    std::vector<TThreadId> paused;
};
TPauseState& Pause()
{
    // Never deleted, so no destructor runs on it at exit while threads may still wait on it.
    static TPauseState* state = new TPauseState; // used by threads up to the process's end
    return *state;
}

// Only meta-call events posted to the application object are delivered. Calls queued by
// PostToMainThread's fallback are such events.
void DeliverLibraryCalls()
{
    // The library's own windows run on the main thread: their queued calls to
    // the application object go on while the program's events wait.
    if (QCoreApplication* app = QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(app, QEvent::MetaCall);
}

} // namespace

// A null handler, or an object form with null code, is ignored. Action and hidden handlers
// register under epNotHandledYet because their phase is not used when firing.
void RegisterExceptionHandler(TExceptEvent handler, TSyncType sync, TExceptPhase phase)
{
    if (handler)
        Add(Lists().exceptions, handler, sync, phase);
}
void RegisterExceptionHandler(TExceptEventOO handler, TSyncType sync, TExceptPhase phase)
{
    if (handler.code)
        Add(Lists().exceptionsOO, handler, sync, phase);
}
void UnregisterExceptionHandler(TExceptEvent handler) { Remove(Lists().exceptions, handler); }
void UnregisterExceptionHandler(TExceptEventOO handler) { Remove(Lists().exceptionsOO, handler); }
void RegisterActionHandler(TExceptActionEvent handler, TSyncType sync)
{
    if (handler)
        Add(Lists().actions, handler, sync, epNotHandledYet);
}
void RegisterActionHandler(TExceptActionEventOO handler, TSyncType sync)
{
    if (handler.code)
        Add(Lists().actionsOO, handler, sync, epNotHandledYet);
}
void UnregisterActionHandler(TExceptActionEvent handler) { Remove(Lists().actions, handler); }
void UnregisterActionHandler(TExceptActionEventOO handler) { Remove(Lists().actionsOO, handler); }
void RegisterHiddenExceptionHandler(TExceptEvent handler, TSyncType sync)
{
    if (handler)
        Add(Lists().hidden, handler, sync, epNotHandledYet);
}
void RegisterHiddenExceptionHandler(TExceptEventOO handler, TSyncType sync)
{
    if (handler.code)
        Add(Lists().hiddenOO, handler, sync, epNotHandledYet);
}
void UnregisterHiddenExceptionHandler(TExceptEvent handler) { Remove(Lists().hidden, handler); }
void UnregisterHiddenExceptionHandler(TExceptEventOO handler)
{
    Remove(Lists().hiddenOO, handler);
}
bool HiddenExceptionHandlersRegistered() { return !ListsEmpty(hetHidden); }

// Returns whether any handler was called. Exception handlers are filtered by the report's phase,
// or by epNotHandledYet when there is no report.
bool CallHandlerLists(TFireHandlersParams& p)
{
    const bool onMain = CurrentThreadId() == MainThreadId();
    if (onMain)
        MainFiring = true;
    // Called from a copy (a handler may register others), each only while it is
    // still registered: an earlier one may have removed it and freed its object.
    auto& l = Lists();
    // Only the vectors are filled; the copy's own mutex is never used.
    THandlerLists copy;
    {
        std::lock_guard lock(l.lock);
        copy.exceptions = l.exceptions;
        copy.exceptionsOO = l.exceptionsOO;
        copy.actions = l.actions;
        copy.actionsOO = l.actionsOO;
        copy.hidden = l.hidden;
        copy.hiddenOO = l.hiddenOO;
    }
    bool called = false;
    const TExceptPhase phase = p.exc ? p.exc->GetPhase() : epNotHandledYet;
    // From epPostProcessing on, handled no longer stops the walk and is cleared afterwards, so a
    // late phase never reports the exception as handled.
    const bool late = phase >= epPostProcessing;
    // With walkAll false the walk stops as soon as a handler sets handled, unless the phase is
    // late.
    const auto callEvent = [&](const auto& list, const auto& live, bool walkAll, bool byPhase) {
        for (const auto& h : list) {
            if (!walkAll && p.handled && !late)
                break;
            if (!Eligible(h.sync, p) || (byPhase && h.phase != phase) || !StillRegistered(live, h))
                continue;
            called = true;
            // Chooses at compile time between calling a plain function and calling the code with
            // its object.
            if constexpr (std::is_same_v<std::decay_t<decltype(h.handler)>, TExceptEvent>)
                Guarded([&] { h.handler(p.exc, p.handled); });
            else
                Guarded([&] { h.handler.code(h.handler.object, p.exc, p.handled); });
        }
    };
    switch (p.eventType) {
    case hetException:
        // Object-method handlers come first. Plain handlers run only if those left the exception
        // unhandled, or in a late phase.
        callEvent(copy.exceptionsOO, l.exceptionsOO, false, true);
        if (!p.handled || late)
            callEvent(copy.exceptions, l.exceptions, false, true);
        if (late)
            p.handled = false;
        break;
    case hetAction:
        // Action handlers have no phase filter and always stop once handled is set; object forms
        // run first.
        for (const auto& h : copy.actionsOO) {
            if (p.handled)
                break;
            if (!Eligible(h.sync, p) || !StillRegistered(l.actionsOO, h))
                continue;
            called = true;
            Guarded([&] { h.handler.code(h.handler.object, p.action, p.exc, p.handled); });
        }
        for (const auto& h : copy.actions) {
            if (p.handled)
                break;
            if (!Eligible(h.sync, p) || !StillRegistered(l.actions, h))
                continue;
            called = true;
            Guarded([&] { h.handler(p.action, p.exc, p.handled); });
        }
        break;
    case hetHidden:
        // Hidden handlers are all called, whatever handled becomes.
        callEvent(copy.hiddenOO, l.hiddenOO, true, false);
        callEvent(copy.hidden, l.hidden, true, false);
        if (late)
            p.handled = false;
        break;
    }
    if (onMain)
        MainFiring = false;
    return called;
}

void RunHandlers(THandlerEventType eventType, TExceptAction action, const IKXException& report,
                 bool& handled, bool withAssistant)
{
    // An empty report fires nothing.
    if (!report)
        return;
    if (eventType == hetAction &&
        (action == eaRestartApplication || action == eaCloseApplication) &&
        (report->CriticalBugReportCallbackExists() ||
         (HasCompleteReportHandlers() && report->GetCallHandlers())))
        report->GetBugReport(true, InfiniteWait); // the program ends after these actions
    // Handlers run only when the report allows it and the event type has at least one handler.
    if (report->GetCallHandlers() && !ListsEmpty(eventType)) {
        TFireHandlersParams p;
        p.eventType = eventType;
        p.action = action;
        p.exc = report;
        p.handled = handled;
        const bool called = CallHandlerLists(p);
        // The synchronised pass runs when the first pass left it unhandled or called nothing, and
        // a synchronised handler fits the event type and phase.
        if ((!p.handled || !called) && AnySyncHandler(eventType, report->GetPhase())) {
            p.callSync = true;
            // A failed synchronisation repeats the walk on this thread, where only
            // stTrySyncCallAlways handlers pass.
            if (!SyncWithMainThread(p, report->GetExceptType() == etFrozen)) {
                p.syncFailed = true;
                CallHandlerLists(p);
            }
        }
        handled = p.handled;
    }
    // The assistant appears only when no handler took the action and a host window object exists.
    if (!handled && eventType == hetAction && withAssistant) {
        const WideString name = AssistantOf(action, *report);
        if (!name.empty() && report->GetAssistant(name))
            if (auto host = Windows()) {
                const TNVModalResult result = host->RunAssistant(name, report);
                if (result != nvmOk && result != nvmInvalid)
                    handled = true; // cancelled: the action does not take place
            }
    }
    // If send, save or print stays unhandled, the action handlers fire once more for the action
    // three values further in TExceptAction, this time without an assistant.
    if (!handled && eventType == hetAction &&
        (action == eaSendBugReport || action == eaSaveBugReport || action == eaPrintBugReport))
        RunHandlers(hetAction, TExceptAction(action + 3), report, handled, false);
}

// The phase is set before firing because the phase filter and AnySyncHandler read it from the
// report.
bool FireExceptionHandlers(const IKXException& report, TExceptPhase phase)
{
    report->SetPhase(phase);
    bool handled = false;
    RunHandlers(hetException, eaNone, report, handled, false);
    return handled;
}

// Only exception handlers can be registered for the complete-report phase.
bool HasCompleteReportHandlers()
{
    auto& l = Lists();
    std::lock_guard lock(l.lock);
    const auto complete = [](const auto& h) { return h.phase == epCompleteReport; };
    return std::any_of(l.exceptions.begin(), l.exceptions.end(), complete) ||
           std::any_of(l.exceptionsOO.begin(), l.exceptionsOO.end(), complete);
}

bool MainThreadFiringHandlers() { return MainFiring.load(); }

void SetMainThreadPoster(TMainThreadPoster poster)
{
    std::lock_guard lock(PosterLock);
    Poster() = std::move(poster);
}

// A poster set through SetMainThreadPoster takes precedence. Otherwise the call is queued on the
// application object. Returns false when neither exists or posting fails.
bool PostToMainThread(std::function<void()> call)
{
    TMainThreadPoster poster;
    {
        std::lock_guard lock(PosterLock);
        poster = Poster();
    }
    if (poster)
        return poster(std::move(call));
    QCoreApplication* app = QCoreApplication::instance();
    return app && QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
}

// Pausing picks every thread created from this library's module except the caller, the main thread
// and spare. Unpausing clears the list and both flags and wakes every waiter.
void PauseRuntimeThreads(bool pause, TThreadId spare)
{
    auto& s = Pause();
    std::vector<TThreadId> chosen;
    if (pause) {
        TDACardinal ids;
        ListOwnThreadIds(ids);
        const TThreadId self = CurrentThreadId();
        for (const std::uint32_t id : ids)
            if (id != self && id != MainThreadId() && id != spare && ThreadFromLibraryModule(id))
                chosen.push_back(id);
    }
    {
        std::lock_guard lock(s.lock);
        s.paused = std::move(chosen);
        s.mainHeld = pause;
        s.threadsHeld = pause;
    }
    s.cv.notify_all();
    // The main thread holds only once it runs this posted call at its next event.
    if (pause)
        PostToMainThread([] { WaitWhilePaused(); });
}

// errno is restored so the interrupted code sees its own value after the wait.
void WaitWhilePaused()
{
    const int savedErrno = errno;
    auto& s = Pause();
    // The main thread wakes at least every 20 ms and, with the lock released, delivers the
    // library's queued calls until mainHeld is cleared.
    if (CurrentThreadId() == MainThreadId()) {
        std::unique_lock lock(s.lock);
        while (s.mainHeld) {
            s.cv.wait_for(lock, std::chrono::milliseconds(20));
            lock.unlock();
            DeliverLibraryCalls();
            lock.lock();
        }
    } else {
        // Threads not in the list return at once. Listed threads block until threads are released
        // or a new pause leaves them out.
        const TThreadId self = CurrentThreadId();
        std::unique_lock lock(s.lock);
        s.cv.wait(lock, [&] {
            return !s.threadsHeld ||
                   std::find(s.paused.begin(), s.paused.end(), self) == s.paused.end();
        });
    }
    errno = savedErrno;
}

// Returns whether the main thread was held, so the caller knows whether to hold it again.
bool ReleaseMainThread()
{
    auto& s = Pause();
    bool wasHeld;
    {
        std::lock_guard lock(s.lock);
        wasHeld = s.mainHeld;
        s.mainHeld = false;
    }
    s.cv.notify_all();
    return wasHeld;
}

// Sets the flag first and then posts the wait, so the main thread holds once it next runs its
// events.
void HoldMainThread()
{
    auto& s = Pause();
    {
        std::lock_guard lock(s.lock);
        s.mainHeld = true;
    }
    PostToMainThread([] { WaitWhilePaused(); });
}

bool ThreadsPaused()
{
    auto& s = Pause();
    std::lock_guard lock(s.lock);
    return s.threadsHeld;
}

// A thread counts as the library's when the address it was created from lies in the same loaded
// module as this function. An unknown creator (0) gives false.
bool ThreadFromLibraryModule(TThreadId id)
{
    std::uintptr_t creator = 0;
    DescribeThread(id, true, &creator); // waits at most 50 ms for the registry
    if (creator == 0)
        return false;
    Dl_info mine{}, theirs{};
    return dladdr(reinterpret_cast<void*>(&ThreadFromLibraryModule), &mine) &&
           dladdr(reinterpret_cast<void*>(creator), &theirs) && mine.dli_fbase == theirs.dli_fbase;
}

} // namespace krl
