#include "crash/KrlThreadHooks.h"

#include "crash/KrlExceptInfo.h"
#include "crash/KrlHandling.h"
#include "crash/KrlHandlers.h"
#include "crash/KrlThreads.h"

#include <QAbstractEventDispatcher>
#include <QtGlobal>

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <signal.h>
#include <sys/mman.h>

#include <exception>
#include <new>

namespace krl {

namespace {

constexpr std::size_t ThreadAltStackSize = 64 * 1024;

struct TThreadStart {
    void* (*routine)(void*) = nullptr;
    void* argument = nullptr;
    std::uintptr_t creatorAddr = 0;
    TThreadId creatorTid = 0;
};

const void* ModuleBase(const void* address)
{
    Dl_info info{};
    return dladdr(address, &info) ? info.dli_fbase : nullptr;
}

// The C++ runtime, Qt Core and the C library: their thread starts are not the creator.
bool InRuntimeModule(std::uintptr_t address)
{
    static const void* const runtimes[] = {
        ModuleBase(reinterpret_cast<const void*>(&std::terminate)),
        ModuleBase(reinterpret_cast<const void*>(&qVersion)),
        ModuleBase(reinterpret_cast<const void*>(&sigaltstack)),
    };
    const void* base = ModuleBase(reinterpret_cast<const void*>(address));
    if (!base)
        return false;
    for (const void* r : runtimes)
        if (r == base)
            return true;
    return false;
}

// Its own alternate signal stack, so that a stack overflow in it can be reported.
struct TAltStack {
    void* memory = MAP_FAILED;
    stack_t previous{};
    bool installed = false;
    TAltStack()
    {
        memory = mmap(nullptr, ThreadAltStackSize, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return;
        stack_t ss{};
        ss.ss_sp = memory;
        ss.ss_size = ThreadAltStackSize;
        installed = sigaltstack(&ss, &previous) == 0;
    }
    ~TAltStack()
    {
        if (installed) {
            if (previous.ss_sp == nullptr)
                previous.ss_flags = SS_DISABLE;
            sigaltstack(&previous, nullptr);
        }
        if (memory != MAP_FAILED)
            munmap(memory, ThreadAltStackSize);
    }
};

// True when the escaping exception was handed to the handling; false when no
// handling runs (the caller lets it go on its way).
bool ReportEscaped(TExceptSource source, const void* related)
{
    if (HandlingThreadId() == 0)
        return false;
    ReportCurrentException(source, related);
    return true;
}

} // namespace

std::uintptr_t CreatorAddress(void* returnAddress)
{
    const auto first = reinterpret_cast<std::uintptr_t>(returnAddress);
    if (!InRuntimeModule(first))
        return first - 1;
    void* frames[32];
    const int n = backtrace(frames, 32);
    bool seen = false;
    for (int i = 0; i < n; ++i) {
        const auto address = reinterpret_cast<std::uintptr_t>(frames[i]);
        if (address == first)
            seen = true;
        else if (seen && !InRuntimeModule(address))
            return address - 1;
    }
    return first - 1;
}

void* NewThreadStart(void* (*routine)(void*), void* argument, void* returnAddress)
{
    auto* start = new (std::nothrow) TThreadStart;
    if (!start)
        return nullptr;
    start->routine = routine;
    start->argument = argument;
    start->creatorTid = CurrentThreadId();
    start->creatorAddr = CreatorAddress(returnAddress);
    return start;
}

void FreeThreadStart(void* start) { delete static_cast<TThreadStart*>(start); }

extern "C" void* KrlThreadStartWrapper(void* p)
{
    const TThreadStart start = *static_cast<TThreadStart*>(p);
    delete static_cast<TThreadStart*>(p);
    const TThreadId self = CurrentThreadId();
    StoreThreadInfo(self, -1, {}, {}, start.creatorAddr, start.creatorTid);
    struct TUnregister {
        TThreadId id;
        ~TUnregister() { StoreThreadInfo(id, -1, {}, {}, 0, 0); }
    } unregister{self};
    TAltStack altStack;
    try {
        return start.routine(start.argument);
    } catch (abi::__forced_unwind&) {
        throw; // thread cancellation and pthread_exit go their way
    } catch (...) {
        if (!ReportEscaped(TExceptSource::esThreadFrame, nullptr))
            throw;
        return reinterpret_cast<void*>(-1);
    }
}

void TKrlThread::run()
{
    const TThreadId self = CurrentThreadId();
    std::uintptr_t creator = 0;
    TThreadId creatorTid = 0;
    DescribeThread(self, true, &creator, &creatorTid);
    if (creator != 0)
        StoreThreadInfo(self, -1, {}, Utf8ToWideStr(DemangledClassName(typeid(*this))), creator,
                        creatorTid);
    // A paused thread stops when its event loop next wakes up.
    if (QAbstractEventDispatcher* dispatcher = eventDispatcher())
        connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, [] { WaitWhilePaused(); },
                Qt::DirectConnection);
    try {
        Execute();
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        if (!ReportEscaped(TExceptSource::esTThreadExecute, this))
            throw;
    }
}

std::function<void()> KrlPoolWork(std::function<void()> work)
{
    return [work = std::move(work)] {
        try {
            work();
        } catch (abi::__forced_unwind&) {
            throw;
        } catch (...) {
            if (!ReportEscaped(TExceptSource::esThreadFrame, nullptr))
                throw;
        }
    };
}

} // namespace krl
