#include "crash/KrlExceptState.h"

#include "crash/KrlExceptInfo.h"

#include <unwind.h>

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

namespace krl {

namespace {

// Recent throws, oldest overwritten first. An allocation clears what an earlier
// object at the same address left.
constexpr std::size_t RecordSlots = 128;
struct TThrowTable {
    std::mutex lock;
    std::array<TThrowRecord, RecordSlots> slots;
    std::size_t next = 0;
};
TThrowTable& Table()
{
    static TThrowTable* table = new TThrowTable; // lives to the very end of the process
    return *table;
}
std::atomic<bool> Recording{false};

thread_local TThreadExceptState CurrentState;

struct TUnwindWalk {
    TStackSnapshot* stack;
    int skip;
};

_Unwind_Reason_Code CollectFrame(struct _Unwind_Context* context, void* arg)
{
    auto* walk = static_cast<TUnwindWalk*>(arg);
    const std::uintptr_t ip = _Unwind_GetIP(context);
    if (ip == 0)
        return _URC_END_OF_STACK;
    if (walk->skip > 0) {
        --walk->skip;
        return _URC_NO_REASON;
    }
    if (walk->stack->count >= MaxSnapshotItems)
        return _URC_END_OF_STACK;
    walk->stack->items[walk->stack->count++] = ip;
    return _URC_NO_REASON;
}

} // namespace

void SetThrowRecording(bool on) { Recording = on; }

void NoteExceptionAllocated(const void* object)
{
    if (!Recording)
        return;
    auto& t = Table();
    std::lock_guard lock(t.lock);
    for (auto& r : t.slots)
        if (r.object == object)
            r.object = nullptr;
}

void NoteExceptionThrown(const void* object, std::uintptr_t address)
{
    if (!Recording)
        return;
    TThrowRecord record;
    record.object = object;
    record.address = address;
    SnapshotStack(record.stack, 2); // this routine and the throw hook
    CurrentState.object = object;
    CurrentState.address = address;
    auto& t = Table();
    std::lock_guard lock(t.lock);
    t.slots[t.next] = record;
    t.next = (t.next + 1) % RecordSlots;
}

const void* ExceptObjectAddress(const std::exception_ptr& object)
{
    static_assert(sizeof(std::exception_ptr) == sizeof(void*));
    const void* p = nullptr;
    std::memcpy(&p, &object, sizeof p);
    return p;
}

bool FindThrowRecord(const void* object, TThrowRecord& record)
{
    if (!object)
        return false;
    auto& t = Table();
    std::lock_guard lock(t.lock);
    for (const auto& r : t.slots)
        if (r.object == object) {
            record = r;
            return true;
        }
    return false;
}

void SnapshotStack(TStackSnapshot& stack, int skip)
{
    stack.count = 0;
    TUnwindWalk walk{&stack, skip + 1};
    _Unwind_Backtrace(CollectFrame, &walk);
}

TThreadExceptState& ThreadExceptState() { return CurrentState; }

void ClearThreadExceptState() { CurrentState = {}; }

void CompleteExceptInfo(std::exception_ptr& object, std::uintptr_t& address,
                        TStackSnapshot& stack)
{
    if (!object)
        object = std::current_exception();
    TThrowRecord record;
    if (!FindThrowRecord(ExceptObjectAddress(object), record))
        return;
    if (address == 0)
        address = record.address;
    if (stack.count == 0)
        stack = record.stack;
}

std::vector<TInnerException> InnerExceptions(const std::exception_ptr& object)
{
    std::vector<TInnerException> chain;
    std::exception_ptr current = object;
    while (current && chain.size() < 32) {
        std::exception_ptr next;
        try {
            std::rethrow_exception(current);
        } catch (const std::nested_exception& nested) {
            next = nested.nested_ptr();
        } catch (...) {
            // Not a wrapper: the chain ends here.
        }
        if (!next)
            break;
        TInnerException inner;
        inner.ExceptClass = ExceptClassName(next);
        inner.ExceptMessage = ExceptObjectMessage(next);
        TThrowRecord record;
        if (FindThrowRecord(ExceptObjectAddress(next), record))
            inner.ExceptAddr = record.address;
        chain.push_back(std::move(inner));
        current = next;
    }
    return chain;
}

} // namespace krl
