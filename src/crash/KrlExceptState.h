#pragma once
// Where and how each C++ exception was thrown: the throw hooks record the throw
// address and a stack snapshot per thrown object, and each thread keeps its
// current exception. A rethrow ("throw;", std::rethrow_exception) keeps the
// record of the first throw.

#include "crash/KrlStrings.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

namespace krl {

// A stack keeps at most MaxSnapshotItems frames: of a deeper one (a stack
// overflow) the innermost ones and the BottomSnapshotItems nearest the
// thread's start, so that the callers of a runaway recursion still show.
enum : std::size_t { MaxSnapshotItems = 10000, BottomSnapshotItems = 1000 };

// Return addresses from the throw site outwards.
struct TStackSnapshot {
    std::vector<std::uintptr_t> items;
};

// Collects frames innermost first, keeping the head and the bottom of a stack
// deeper than the bound.
class TFrameKeeper {
public:
    void Add(std::uintptr_t frame);
    std::size_t Seen() const { return fSeen; }
    std::vector<std::uintptr_t> Take();

private:
    std::vector<std::uintptr_t> fHead;
    std::vector<std::uintptr_t> fBottom; // a ring once the head is full
    std::size_t fSeen = 0;
};

struct TThrowRecord {
    const void* object = nullptr;
    std::uintptr_t address = 0; // inside the throwing call
    TStackSnapshot stack;
    bool reported = false;      // the library reported it
};

// The registers of the crashed thread (x86-64 names).
struct TContextRecord {
    std::uint64_t rax = 0, rbx = 0, rcx = 0, rdx = 0, rsi = 0, rdi = 0;
    std::uint64_t rip = 0, rsp = 0, rbp = 0;
    std::uint64_t r8 = 0, r9 = 0, r10 = 0, r11 = 0, r12 = 0, r13 = 0, r14 = 0, r15 = 0;
    std::uint64_t eflags = 0;
};

// An exception wrapped by the current one (std::nested_exception), outermost first.
struct TInnerException {
    WideString ExceptClass;
    WideString ExceptMessage;
    std::uintptr_t ExceptAddr = 0;
    std::optional<TContextRecord> Context;
    bool ExtException = false;
    bool VyrTermination = false;
    std::vector<std::uintptr_t> Frames; // at its throw, innermost first
};

// The throw hooks report here; nothing is recorded until the library is
// started. A throw record lives on the exception block itself, behind the
// object, for as long as the block: the allocation hook asks for
// ThrowRecordSpace(size) bytes more (0: no record for this block) and hands the
// block to AttachThrowRecord; the free hook detaches it before the block goes.
// None of them throws or lets a failure of its own reach the program: a record
// that cannot be made is left out.
std::size_t ThrowRecordSpace(std::size_t objectSize) noexcept;
void AttachThrowRecord(void* object, std::size_t objectSize) noexcept;
void DetachThrowRecord(const void* object) noexcept;
void NoteExceptionThrown(const void* object, std::uintptr_t address) noexcept;
void SetThrowRecording(bool on);

// The catch hooks report here: the object a catch block caught, and the end of
// that block. An object the program handled for good (its catch block ended
// without passing it on, and the library did not report it) goes to the
// hidden-exception handlers.
void NoteCatchBegin(const void* object);
void NoteCatchEnd();
// The library reports this object itself: its catch is no hidden exception.
void MarkExceptionReported(const void* object);
// Set by the handling part: receives the objects handled for good.
void SetHandledExceptionHook(void (*hook)(const std::exception_ptr& object, std::uintptr_t address));

// The thrown object behind an exception pointer.
const void* ExceptObjectAddress(const std::exception_ptr& object);
// The record of that object's first throw; false when none is known.
bool FindThrowRecord(const void* object, TThrowRecord& record);

// Takes a snapshot of the calling thread's stack, skipping `skip` frames.
void SnapshotStack(TStackSnapshot& stack, int skip);

// The calling thread's current exception (the last one thrown in it).
struct TThreadExceptState {
    const void* object = nullptr;
    std::uintptr_t address = 0;
};
TThreadExceptState& ThreadExceptState();
void ClearThreadExceptState();

// Fills what is still missing: the object from the thread's current
// exception, its throw address and stack from the throw record.
void CompleteExceptInfo(std::exception_ptr& object, std::uintptr_t& address,
                        TStackSnapshot& stack);
// The chain of exceptions nested in this one.
std::vector<TInnerException> InnerExceptions(const std::exception_ptr& object);

} // namespace krl
