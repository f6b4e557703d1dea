#pragma once
// Every thread the program or Qt starts passes through ThreadStartWrapper (the
// program's pthread_create forwards to the real one with it): the thread is
// registered with its creator (the first caller outside the C++ runtime and
// Qt Core), gets its own alternate signal stack, and what escapes its routine
// is reported while the program goes on. QThread subclasses derive from
// TKrlThread to have their Execute guarded the same way; work for a thread
// pool is wrapped by KrlPoolWork.

#include <QThread>

#include <cstdint>
#include <functional>

namespace krl {

// The start record of a new thread, made in the creating thread; null when it
// cannot be made (the thread then starts unwrapped).
void* NewThreadStart(void* (*routine)(void*), void* argument, void* returnAddress);
void FreeThreadStart(void* start);
extern "C" void* KrlThreadStartWrapper(void* start);

// The creator of a thread started from returnAddress: the call site itself, or
// when that lies in the C++ runtime, Qt Core or the C library, the first call
// further out that does not.
std::uintptr_t CreatorAddress(void* returnAddress);

class TKrlThread : public QThread {
public:
    using QThread::QThread;

protected:
    // The thread's work; an exception escaping it is reported with this
    // thread as related object, and the thread ends normally.
    virtual void Execute() = 0;

private:
    void run() final;
};

// Work for a thread pool whose escaping exception is reported.
std::function<void()> KrlPoolWork(std::function<void()> work);

} // namespace krl
