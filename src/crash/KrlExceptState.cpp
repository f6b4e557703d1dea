/*
 * Keeps a trailer right behind each thrown object inside its exception block; all live trailers
 * are linked into one list guarded by RecordLock. The allocation hook reserves space and attaches
 * the trailer, the throw hook fills in the throw address and a stack snapshot, and the free hook
 * unlinks it and frees its frames. Each thread tracks its last thrown object and a stack of open
 * catch blocks, so NoteCatchEnd can pass an exception the program handled on to the registered
 * hook. Snapshots come from _Unwind_Backtrace, are bounded by TFrameKeeper, and are continued by a
 * return-address scan when unwinding stops at code without unwind information. InThrowHook keeps
 * the hooks' own allocations and throws out of the record code.
 */
#include "crash/KrlExceptState.h"

#include "crash/KrlExceptInfo.h"

#include "crash/KrlStackScan.h"

#include <pthread.h>
#include <unwind.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

// The unwinder's lookup of the unwind information of an address.
struct dwarf_eh_bases {
    // The layout must match the unwinder's own struct, since _Unwind_Find_FDE writes into it. Only
    // the call's result is used here.
    void* tbase;
    void* dbase;
    void* func;
};
extern "C" const void* _Unwind_Find_FDE(void* pc, dwarf_eh_bases* bases);

namespace krl {

namespace {

// The record behind a thrown object, inside its exception block. The records
// of the blocks alive are linked into one list.
struct TThrowTrailer {
    // Double links let DetachThrowRecord unlink a trailer without a second search.
    TThrowTrailer* next = nullptr;
    TThrowTrailer* prev = nullptr;
    const void* object = nullptr;
    std::uintptr_t address = 0;
    std::uintptr_t* frames = nullptr; // malloc'd, frameCount items
    std::size_t frameCount = 0;
    // Set by the first NoteExceptionThrown only, so a rethrow of the same object keeps the first
    // throw's address and frames.
    bool thrown = false;
    bool reported = false;
};

// constinit makes the lock and list usable before any dynamic initialisation, even for throws
// during static construction.
constinit std::mutex RecordLock;
constinit TThrowTrailer* Records = nullptr; // guarded by RecordLock
// Read by the hooks on every thread without taking the lock.
std::atomic<bool> Recording{false};

// Set while the throw hooks run in a thread: a throw or allocation of the
// library's own in that time goes by without a record.
thread_local bool InThrowHook = false;

// Rounds the object size up to the trailer's alignment. With an alignment of 8, size 20 gives
// offset 24, and ThrowRecordSpace adds 4 bytes of padding plus the trailer.
std::size_t TrailerOffset(std::size_t objectSize)
{
    constexpr std::size_t align = alignof(TThrowTrailer);
    return (objectSize + align - 1) / align * align;
}

// Holds RecordLock. An allocation or throw of the thread meanwhile gets no
// record, since making one would need the lock again.
class TRecordLock {
public:
    // InThrowHook is set before locking, so ThrowRecordSpace returns 0 for any block allocated
    // while the non-recursive mutex is held, and no attach tries to lock it again. The previous
    // value is restored, so it stays set when used inside NoteExceptionThrown.
    TRecordLock() : fWasInHook(InThrowHook)
    {
        InThrowHook = true;
        RecordLock.lock();
    }
    ~TRecordLock()
    {
        RecordLock.unlock();
        InThrowHook = fWasInHook;
    }
    TRecordLock(const TRecordLock&) = delete;
    TRecordLock& operator=(const TRecordLock&) = delete;

private:
    bool fWasInHook;
};

// Under RecordLock.
TThrowTrailer* FindTrailer(const void* object)
{
    // Linear search, newest first, because AttachThrowRecord pushes at the head.
    for (TThrowTrailer* t = Records; t; t = t->next)
        if (t->object == object)
            return t;
    return nullptr;
}

thread_local TThreadExceptState CurrentState;

// The catch blocks a thread is in, innermost last (deeper ones are not followed).
struct TCatchBlock {
    const void* object;
    // Compared at the block's end to tell a handled exception from one passed on.
    int uncaught; // exceptions in flight when the block began
};
constexpr int MaxCatchDepth = 32;
thread_local TCatchBlock CatchBlocks[MaxCatchDepth];
// Counts past MaxCatchDepth as well, so begins and ends stay paired even when deeper blocks are
// not stored.
thread_local int CatchDepth = 0;
// Stops catch blocks run inside the hook from calling the hook again.
thread_local bool InHandledHook = false;
std::atomic<void (*)(const std::exception_ptr&, std::uintptr_t)> HandledHook{nullptr};

struct TUnwindWalk {
    TFrameKeeper frames;
    int skip;
    std::uintptr_t cfa = 0; // of the frame below the last one
};

// Drops the first `skip` frames, then adds each return address and remembers its CFA as the
// starting point for a later scan. An ip of 0 ends the walk.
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
    walk->frames.Add(ip);
    walk->cfa = _Unwind_GetCFA(context);
    return _URC_NO_REASON;
}

// The end of the calling thread's stack; 0 when unknown.
std::uintptr_t OwnStackTop()
{
    // pthread_attr_getstack gives the lowest address and the size. Stacks grow downwards, so base
    // + size is the outermost end.
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return 0;
    void* base = nullptr;
    std::size_t size = 0;
    const bool ok = pthread_attr_getstack(&attr, &base, &size) == 0;
    pthread_attr_destroy(&attr);
    return ok ? reinterpret_cast<std::uintptr_t>(base) + size : 0;
}

// Unwinding that stopped at a frame without unwind information goes on by the
// scan of the stack above it.
void ContinueByScan(TFrameKeeper& frames, std::uintptr_t last, std::uintptr_t from)
{
    // A Find_FDE hit for the last frame means unwinding ended normally. last - 1 keeps a return
    // address that falls just past its function inside that function.
    if (frames.Seen() == 0 || from == 0)
        return;
    dwarf_eh_bases bases{};
    if (_Unwind_Find_FDE(reinterpret_cast<void*>(last - 1), &bases))
        return; // the walk ended at the thread's start
    const std::uintptr_t top = OwnStackTop();
    if (top <= from)
        return;
    const TProcessCodeMemory code;
    const TFunctionRange functionOf = SymbolRanges(code);
    for (const TAddress value : ScanReturnAddresses(code, functionOf, last - 1, from, top, MaxSnapshotItems))
        frames.Add(std::uintptr_t(value));
}

} // namespace

void SetThrowRecording(bool on) { Recording = on; }

void SetHandledExceptionHook(void (*hook)(const std::exception_ptr&, std::uintptr_t)) { HandledHook = hook; }

void NoteCatchBegin(const void* object)
{
    // Saves the count of exceptions in flight at entry.
    if (CatchDepth < MaxCatchDepth)
        CatchBlocks[CatchDepth] = {object, std::uncaught_exceptions()};
    ++CatchDepth;
}

void NoteCatchEnd()
{
    // An end without a matching begin is ignored.
    if (CatchDepth <= 0)
        return;
    --CatchDepth;
    const auto hook = HandledHook.load();
    // Blocks beyond MaxCatchDepth were never stored, so nothing is known about them.
    if (!Recording || !hook || InHandledHook || CatchDepth >= MaxCatchDepth)
        return;
    const TCatchBlock block = CatchBlocks[CatchDepth];
    // Leaving by "throw;" (or by another throw) passes the exception on.
    if (block.object == nullptr || std::uncaught_exceptions() > block.uncaught)
        return;
    std::uintptr_t address = 0;
    {
        TRecordLock lock;
        if (const TThrowTrailer* t = FindTrailer(block.object)) {
            // The library already reported this object itself.
            if (t->reported)
                return;
            address = t->address;
        }
    }
    if (CurrentState.object == block.object)
        CurrentState = {};
    InHandledHook = true;
    try {
        // The address comparison ensures the hook only ever receives the very object this block
        // caught.
        const std::exception_ptr object = std::current_exception();
        if (ExceptObjectAddress(object) == block.object)
            hook(object, address);
    } catch (...) {
        // never out of a catch block's end
    }
    InHandledHook = false;
}

void MarkExceptionReported(const void* object)
{
    TRecordLock lock;
    if (TThrowTrailer* t = FindTrailer(object))
        t->reported = true;
}

std::size_t ThrowRecordSpace(std::size_t objectSize) noexcept
{
    // The SIZE_MAX / 2 guard keeps the size plus padding plus trailer from wrapping around.
    if (!Recording || InThrowHook || objectSize > SIZE_MAX / 2)
        return 0;
    return TrailerOffset(objectSize) - objectSize + sizeof(TThrowTrailer);
}

// Only valid for a block allocated with a non-zero ThrowRecordSpace(objectSize) extra bytes. The
// trailer is built before the lock is taken and then pushed at the list's head.
void AttachThrowRecord(void* object, std::size_t objectSize) noexcept
{
    if (!object)
        return;
    auto* t = new (static_cast<char*>(object) + TrailerOffset(objectSize)) TThrowTrailer;
    t->object = object;
    TRecordLock lock;
    t->next = Records;
    if (Records)
        Records->prev = t;
    Records = t;
}

// Blocks without a trailer are not found and are left alone. The destructor is called explicitly
// because the trailer was placement-constructed, and the frames are freed after the lock is
// released.
void DetachThrowRecord(const void* object) noexcept
{
    std::uintptr_t* frames = nullptr;
    {
        TRecordLock lock;
        TThrowTrailer* t = FindTrailer(object);
        if (!t)
            return;
        (t->prev ? t->prev->next : Records) = t->next;
        if (t->next)
            t->next->prev = t->prev;
        frames = t->frames;
        t->~TThrowTrailer();
    }
    std::free(frames);
}

void NoteExceptionThrown(const void* object, std::uintptr_t address) noexcept
{
    if (!Recording || InThrowHook)
        return;
    InThrowHook = true;
    // The thread's current exception is set even when the object has no trailer.
    CurrentState.object = object;
    CurrentState.address = address;
    TStackSnapshot stack;
    try {
        SnapshotStack(stack, 2); // this routine and the throw hook
    } catch (...) {
        // Out of memory while tracing: the record keeps the throw address alone.
        stack.items.clear();
    }
    std::size_t count = stack.items.size();
    // The frames use malloc so that DetachThrowRecord can release them with free from the raw
    // block. If malloc fails, the record keeps the address with no frames.
    auto* frames = count ? static_cast<std::uintptr_t*>(std::malloc(count * sizeof(std::uintptr_t))) : nullptr;
    if (frames)
        std::memcpy(frames, stack.items.data(), count * sizeof(std::uintptr_t));
    else
        count = 0;
    {
        TRecordLock lock;
        TThrowTrailer* t = FindTrailer(object);
        // A rethrow finds the trailer already marked thrown, so the new frames are freed below
        // instead.
        if (t && !t->thrown) {
            t->thrown = true;
            t->address = address;
            t->frames = frames;
            t->frameCount = count;
            frames = nullptr;
        }
    }
    std::free(frames);
    InThrowHook = false;
}

const void* ExceptObjectAddress(const std::exception_ptr& object)
{
    // Relies on libstdc++ storing exception_ptr as a single pointer to the thrown object. The
    // assert checks only the size.
    static_assert(sizeof(std::exception_ptr) == sizeof(void*));
    const void* p = nullptr;
    std::memcpy(&p, &object, sizeof p);
    return p;
}

// The frames are copied while the lock is held and moved out after it is released. The function
// returns false for null, unknown, or not-yet-thrown objects.
bool FindThrowRecord(const void* object, TThrowRecord& record)
{
    if (!object)
        return false;
    std::vector<std::uintptr_t> frames;
    {
        TRecordLock lock;
        const TThrowTrailer* t = FindTrailer(object);
        if (!t || !t->thrown)
            return false;
        record.object = t->object;
        record.address = t->address;
        record.reported = t->reported;
        frames.assign(t->frames, t->frames + t->frameCount);
    }
    record.stack.items = std::move(frames);
    return true;
}

void TFrameKeeper::Add(std::uintptr_t frame)
{
    // With the header's bounds the head holds 9000 frames. Frame number 10500 then lands in ring
    // slot (10500 - 9000) % 1000 = 500.
    constexpr std::size_t headSize = MaxSnapshotItems - BottomSnapshotItems;
    if (fHead.size() < headSize)
        fHead.push_back(frame);
    else if (fBottom.size() < BottomSnapshotItems)
        fBottom.push_back(frame);
    else
        fBottom[(fSeen - headSize) % BottomSnapshotItems] = frame;
    ++fSeen;
}

std::vector<std::uintptr_t> TFrameKeeper::Take()
{
    constexpr std::size_t headSize = MaxSnapshotItems - BottomSnapshotItems;
    std::vector<std::uintptr_t> frames = std::move(fHead);
    // For example, fSeen 10300 rotates slot 300, the oldest entry, to the front. Up to 10000
    // frames the ring never wrapped.
    if (fSeen > MaxSnapshotItems) // the ring's oldest entry comes first
        std::rotate(fBottom.begin(), fBottom.begin() + std::ptrdiff_t((fSeen - headSize) % BottomSnapshotItems),
                    fBottom.end());
    frames.insert(frames.end(), fBottom.begin(), fBottom.end());
    *this = {};
    return frames;
}

void SnapshotStack(TStackSnapshot& stack, int skip)
{
    // skip + 1 also drops SnapshotStack's own frame.
    TUnwindWalk walk{{}, skip + 1};
    _Unwind_Backtrace(CollectFrame, &walk);
    std::vector<std::uintptr_t> frames = walk.frames.Take();
    // The scan runs only when unwinding stopped short of the bound. Feeding the frames through a
    // fresh keeper applies the same head-and-bottom bound to the scanned frames.
    if (!frames.empty() && frames.size() < MaxSnapshotItems) {
        TFrameKeeper more;
        for (const std::uintptr_t f : frames)
            more.Add(f);
        ContinueByScan(more, frames.back(), walk.cfa);
        frames = more.Take();
    }
    stack.items = std::move(frames);
}

TThreadExceptState& ThreadExceptState() { return CurrentState; }

void ClearThreadExceptState() { CurrentState = {}; }

void CompleteExceptInfo(std::exception_ptr& object, std::uintptr_t& address,
                        TStackSnapshot& stack)
{
    // Values passed in win. Missing ones come from the thread's current exception and its throw
    // record.
    if (!object)
        object = std::current_exception();
    TThrowRecord record;
    if (!FindThrowRecord(ExceptObjectAddress(object), record))
        return;
    if (address == 0)
        address = record.address;
    if (stack.items.empty())
        stack = record.stack;
}

std::vector<TInnerException> InnerExceptions(const std::exception_ptr& object)
{
    std::vector<TInnerException> chain;
    std::exception_ptr current = object;
    // Each level is rethrown to test for std::nested_exception. The first entry is the exception
    // the given one wraps, and 32 bounds the chain.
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
        if (FindThrowRecord(ExceptObjectAddress(next), record)) {
            inner.ExceptAddr = record.address;
            inner.Frames = record.stack.items;
        }
        chain.push_back(std::move(inner));
        current = next;
    }
    return chain;
}

} // namespace krl
