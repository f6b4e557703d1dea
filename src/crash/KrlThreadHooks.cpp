/*
 * Wraps thread entry points so each new thread records its creator's code address and thread id,
 * gets its own alternate signal stack, and hands escaping exceptions to the crash handling.
 * NewThreadStart runs on the creating thread and packs the routine, its argument and the creator
 * into a heap TThreadStart. KrlThreadStartWrapper, on the new thread, takes that block over and
 * deletes it, while FreeThreadStart deletes one that never reached a wrapper; doing both would
 * free it twice. To find the creator address, frames in the runtime libraries and in std::thread
 * or std::jthread constructors are skipped, and those constructors are read from each module's
 * symbol table once and cached. TKrlThread::run and KrlPoolWork apply the same exception routing
 * to Qt threads and pool work.
 */
#include "crash/KrlThreadHooks.h"

#include "crash/KrlExceptInfo.h"
#include "crash/KrlHandling.h"
#include "crash/KrlHandlers.h"
#include "crash/KrlThreads.h"

#include <gnu/libc-version.h>
#include <QAbstractEventDispatcher>
#include <QtGlobal>

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <unistd.h>
#include <signal.h>
#include <sys/mman.h>

#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <vector>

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
    // A function-local static, so the three bases are looked up once, on the first call, and that
    // initialisation is thread-safe under C++.
    static const void* const runtimes[] = {
        ModuleBase(reinterpret_cast<const void*>(&std::terminate)),
        ModuleBase(reinterpret_cast<const void*>(&qVersion)),
        // Not a function a sanitizer linked into the program intercepts.
        ModuleBase(reinterpret_cast<const void*>(&gnu_get_libc_version)),
    };
    const void* base = ModuleBase(reinterpret_cast<const void*>(address));
    if (!base)
        return false;
    for (const void* r : runtimes)
        if (r == base)
            return true;
    return false;
}

// Where the C++ runtime's thread start is reached from: the constructors of
// std::thread and std::jthread, instantiated in the caller's module (unless
// inlined). Read once per module from its symbol table.
struct TCodeRange {
    std::uintptr_t low = 0, high = 0;
};

std::vector<TCodeRange> ReadThreadConstructors(const char* path, std::uintptr_t base)
{
    std::vector<TCodeRange> ranges;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return ranges;
    elf_version(EV_CURRENT);
    if (Elf* elf = elf_begin(fd, ELF_C_READ, nullptr)) {
        GElf_Ehdr header;
        // Symbol values in a position-independent (ET_DYN) module are relative to its load base,
        // so base is added; in a fixed-address executable they are already absolute.
        const std::uintptr_t bias = gelf_getehdr(elf, &header) && header.e_type == ET_DYN ? base : 0;
        for (Elf_Scn* scn = elf_nextscn(elf, nullptr); scn; scn = elf_nextscn(elf, scn)) {
            GElf_Shdr sh;
            if (!gelf_getshdr(scn, &sh) || sh.sh_type != SHT_SYMTAB || sh.sh_entsize == 0)
                continue;
            Elf_Data* data = elf_getdata(scn, nullptr);
            const std::size_t count = data ? sh.sh_size / sh.sh_entsize : 0;
            for (std::size_t i = 0; i < count; ++i) {
                GElf_Sym sym;
                if (!gelf_getsym(data, int(i), &sym) || GELF_ST_TYPE(sym.st_info) != STT_FUNC)
                    continue;
                const char* name = elf_strptr(elf, sh.sh_link, sym.st_name);
                // These are the mangled prefixes of std::thread and std::jthread constructors.
                if (name && (std::strncmp(name, "_ZNSt6threadC", 13) == 0 ||
                             std::strncmp(name, "_ZNSt7jthreadC", 14) == 0))
                    ranges.push_back({bias + sym.st_value, bias + sym.st_value + sym.st_size});
            }
        }
        elf_end(elf);
    }
    close(fd);
    return ranges;
}

bool InThreadConstructor(std::uintptr_t address)
{
    static std::mutex lock;
    // Keyed by module base and guarded by lock; a module is scanned once even when it has no
    // matching symbols, because its empty vector is cached too.
    static std::map<const void*, std::vector<TCodeRange>> modules;
    Dl_info info{};
    if (!dladdr(reinterpret_cast<const void*>(address), &info) || !info.dli_fbase)
        return false;
    std::lock_guard guard(lock);
    auto it = modules.find(info.dli_fbase);
    if (it == modules.end()) {
        // The program itself is named by the system (its own name may be relative or empty).
        char path[4096] = {};
        const char* file = info.dli_fname ? info.dli_fname : "";
        if (ModuleBase(reinterpret_cast<const void*>(&InThreadConstructor)) == info.dli_fbase &&
            readlink("/proc/self/exe", path, sizeof path - 1) > 0)
            file = path;
        it = modules.emplace(info.dli_fbase, ReadThreadConstructors(file, std::uintptr_t(info.dli_fbase)))
                 .first;
    }
    for (const TCodeRange& r : it->second)
        if (address >= r.low && address < r.high)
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
            // With no previous stack, restoring must carry SS_DISABLE instead of trying to install
            // a null stack.
            if (previous.ss_sp == nullptr)
                previous.ss_flags = SS_DISABLE;
            sigaltstack(&previous, nullptr);
        }
        // Unmapping only after the old stack is back keeps the kernel from being left with an
        // installed stack whose memory is gone.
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
    // One is subtracted so the address falls inside the call instruction rather than just after
    // it.
    if (!InRuntimeModule(first))
        return first - 1;
    // In the backtrace, only frames after the one matching the return address count; the first of
    // them outside the runtime and outside a thread constructor is the creator, and with none
    // found the return address itself is used.
    void* frames[32];
    const int n = backtrace(frames, 32);
    bool seen = false;
    for (int i = 0; i < n; ++i) {
        const auto address = reinterpret_cast<std::uintptr_t>(frames[i]);
        if (address == first)
            seen = true;
        else if (seen && !InRuntimeModule(address) && !InThreadConstructor(address - 1))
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
    // Copied before the delete, so the block is freed before the routine runs and nothing later
    // touches it.
    const TThreadStart start = *static_cast<TThreadStart*>(p);
    delete static_cast<TThreadStart*>(p);
    const TThreadId self = CurrentThreadId();
    StoreThreadInfo(self, -1, {}, {}, start.creatorAddr, start.creatorTid);
    // Clears the registration on normal return and during any unwinding; being declared before
    // altStack, it runs after the alternate stack has been removed.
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
        // A reported exception ends the thread with the value -1 instead of letting it escape.
        return reinterpret_cast<void*>(-1);
    }
}

void TKrlThread::run()
{
    const TThreadId self = CurrentThreadId();
    std::uintptr_t creator = 0;
    TThreadId creatorTid = 0;
    // Thread details are stored again with the dynamic class name only when a creator is known.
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
    // work is moved into the closure; a reported exception ends the work normally, while an
    // unreported one goes on to the pool.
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
