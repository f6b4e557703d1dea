#pragma once
// Per-thread message handlers: any part of the library registers handlers for
// numbered messages of a thread, and the thread's message target calls them.

#include <cstdint>

namespace krl {

using TMsgTarget = std::uintptr_t; // 0 = none
using TMsgHandler = void (*)(TMsgTarget target, std::uint32_t msg, std::intptr_t wParam,
                             std::intptr_t lParam, std::intptr_t& result);
// A handler with an object: code(object, target, msg, wParam, lParam, result).
struct TMsgHandlerOO {
    void (*code)(void* object, TMsgTarget target, std::uint32_t msg, std::intptr_t wParam,
                 std::intptr_t lParam, std::intptr_t& result) = nullptr;
    void* object = nullptr;
    bool operator==(const TMsgHandlerOO&) const = default;
};

inline constexpr std::uint32_t WM_USER = 1024;

// The thread's message target (thread id 0 = the calling thread): made for the
// calling thread on first use; 0 for another thread that has none.
TMsgTarget GetThreadMsgWindow(std::uint32_t threadId);
// Registers a handler; message 0 takes the first free number from WM_USER up.
// The message number, or 0 (no target, or the same registration exists).
std::uint32_t AddThreadMsgHandlerEx(TMsgHandler handler, std::uint32_t message,
                                    std::uint32_t threadId, TMsgHandlerOO handlerOO);
std::uint32_t AddThreadMsgHandler(TMsgHandler handler, std::uint32_t message,
                                  std::uint32_t threadId);
// Removes matching registrations (message 0 matches any); a target without
// handlers goes away.
void RemoveThreadMsgHandlerEx(TMsgHandler handler, std::uint32_t message, std::uint32_t threadId,
                              TMsgHandlerOO handlerOO);
void RemoveThreadMsgHandler(TMsgHandler handler, std::uint32_t message, std::uint32_t threadId);
// Calls every handler of that message of the target, in registration order,
// outside the registry's lock; result starts at 0.
std::intptr_t DispatchThreadMsg(TMsgTarget target, std::uint32_t msg, std::intptr_t wParam,
                                std::intptr_t lParam);

} // namespace krl
