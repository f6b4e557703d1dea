/*
 * Keeps one process-wide registry of message handlers for each thread id, guarded by a single
 * mutex. GetThreadMsgWindow makes a thread's entry, but only for the calling thread.
 * AddThreadMsgHandlerEx appends registrations to that entry, and RemoveThreadMsgHandlerEx drops
 * them, erasing the entry once its list is empty. The target value handed out is the thread id
 * itself, so DispatchThreadMsg looks the entry up by that id. Dispatch calls the matching handlers
 * from a copy of the list with the lock released, and checks each one against the live registry
 * just before its call.
 */
#include "crash/KrlThreadMsg.h"

#include "crash/KrlThreads.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace krl {

namespace {

// One registration; dispatch calls handler when it is set, else handlerOO.code when that is set,
// else nothing.
struct THandlerEntry {
    std::uint32_t message = 0;
    TMsgHandler handler = nullptr;
    TMsgHandlerOO handlerOO;
};

struct TThreadEntry {
    std::uint32_t threadId = 0;
    std::vector<THandlerEntry> handlers;
};

struct TMsgRegistry {
    std::mutex lock;
    std::vector<TThreadEntry> threads;
};

TMsgRegistry& MsgRegistry()
{
    // Never destroyed, so calls made while static objects are being torn down still find a usable
    // registry.
    static TMsgRegistry* registry = new TMsgRegistry; // lives to the end of the process
    return *registry;
}

// Linear search; the caller must hold the registry lock, as the returned iterator points into the
// shared vector.
std::vector<TThreadEntry>::iterator FindThread(std::uint32_t threadId)
{
    auto& threads = MsgRegistry().threads;
    return std::find_if(threads.begin(), threads.end(),
                        [threadId](const TThreadEntry& e) { return e.threadId == threadId; });
}

// True while the thread still has this handler for this message.
bool HandlerStillListed(std::uint32_t threadId, const THandlerEntry& h)
{
    // Takes the lock itself, so it must not be called while the non-recursive registry lock is
    // already held.
    std::lock_guard lock(MsgRegistry().lock);
    const auto entry = FindThread(threadId);
    return entry != MsgRegistry().threads.end() &&
           std::any_of(entry->handlers.begin(), entry->handlers.end(), [&](const THandlerEntry& e) {
               return e.message == h.message && e.handler == h.handler && e.handlerOO == h.handlerOO;
           });
}

} // namespace

TMsgTarget GetThreadMsgWindow(std::uint32_t threadId)
{
    // Only the calling thread can get a new entry; for example, thread 7 asking about thread 9
    // that has no entry gets 0.
    const std::uint32_t self = CurrentThreadId();
    if (threadId == 0)
        threadId = self;
    std::lock_guard lock(MsgRegistry().lock);
    if (FindThread(threadId) != MsgRegistry().threads.end())
        return threadId;
    if (threadId != self)
        return 0;
    MsgRegistry().threads.push_back({threadId, {}});
    return threadId;
}

std::uint32_t AddThreadMsgHandlerEx(TMsgHandler handler, std::uint32_t message,
                                    std::uint32_t threadId, TMsgHandlerOO handlerOO)
{
    // GetThreadMsgWindow releases the lock before returning, so the entry is looked up again here;
    // another thread's removal may have erased it in between.
    const TMsgTarget target = GetThreadMsgWindow(threadId);
    if (target == 0)
        return 0;
    std::lock_guard lock(MsgRegistry().lock);
    const auto entry = FindThread(std::uint32_t(target));
    if (entry == MsgRegistry().threads.end())
        return 0;
    auto& handlers = entry->handlers;
    // For example, with handlers at 1024 and 1025 this picks 1026; unlike an explicit number, a
    // number chosen here is used by no other handler of the thread.
    if (message == 0) {
        message = WM_USER;
        while (std::any_of(handlers.begin(), handlers.end(),
                           [message](const THandlerEntry& h) { return h.message == message; }))
            ++message;
    } else if (std::any_of(handlers.begin(), handlers.end(), [&](const THandlerEntry& h) {
                   return h.message == message && h.handler == handler && h.handlerOO == handlerOO;
               })) {
        return 0;
    }
    handlers.push_back({message, handler, handlerOO});
    return message;
}

std::uint32_t AddThreadMsgHandler(TMsgHandler handler, std::uint32_t message, std::uint32_t threadId)
{
    return AddThreadMsgHandlerEx(handler, message, threadId, {});
}

void RemoveThreadMsgHandlerEx(TMsgHandler handler, std::uint32_t message, std::uint32_t threadId,
                              TMsgHandlerOO handlerOO)
{
    if (threadId == 0)
        threadId = CurrentThreadId();
    std::lock_guard lock(MsgRegistry().lock);
    const auto entry = FindThread(threadId);
    if (entry == MsgRegistry().threads.end())
        return;
    auto& handlers = entry->handlers;
    // Walking from the end means the registration moved into slot i from the back has already been
    // checked.
    for (size_t i = handlers.size(); i-- > 0;) {
        const THandlerEntry& h = handlers[i];
        if (h.handler == handler && h.handlerOO == handlerOO && (message == 0 || h.message == message)) {
            handlers[i] = handlers.back(); // the last registration takes its place
            handlers.pop_back();
        }
    }
    // After this, GetThreadMsgWindow from any other thread returns 0 for this thread until the
    // thread asks again itself.
    if (handlers.empty())
        MsgRegistry().threads.erase(entry);
}

void RemoveThreadMsgHandler(TMsgHandler handler, std::uint32_t message, std::uint32_t threadId)
{
    RemoveThreadMsgHandlerEx(handler, message, threadId, {});
}

std::intptr_t DispatchThreadMsg(TMsgTarget target, std::uint32_t msg, std::intptr_t wParam,
                                std::intptr_t lParam)
{
    // Copied under the lock so the handlers below run without it and may add or remove
    // registrations.
    std::vector<THandlerEntry> handlers;
    {
        std::lock_guard lock(MsgRegistry().lock);
        const auto entry = FindThread(std::uint32_t(target));
        if (entry != MsgRegistry().threads.end())
            handlers = entry->handlers;
    }
    // Called from a copy (a handler may add others), each only while it is
    // still registered: an earlier one may have removed it and freed its object.
    std::intptr_t result = 0;
    // result is shared across the calls: each handler sees the value the previous one left, and
    // the last value is returned.
    for (const THandlerEntry& h : handlers) {
        if (h.message != msg || !HandlerStillListed(std::uint32_t(target), h))
            continue;
        if (h.handler)
            h.handler(target, msg, wParam, lParam, result);
        else if (h.handlerOO.code)
            h.handlerOO.code(h.handlerOO.object, target, msg, wParam, lParam, result);
    }
    return result;
}

} // namespace krl
