// A stand-in for the memory-check library: it notes every call in a log that
// the test reads through StandInLog. Built once per interface version
// (KRL_STANDIN_VERSION); with KRL_STANDIN_OLD_NAME it exports ThisIsNoLeak in
// place of HideLeakPtr. Loading it sets the rounding mode upwards, as a
// library's start-up may.

#include "crash/KrlMemCheck.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cfenv>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

std::string& Log()
{
    static std::string log;
    return log;
}

void Note(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Note(const char* format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    Log() += line;
    Log() += '\n';
}

// The memory manager works: a block from it, grown and given back.
bool ManagerWorks(const krl::TKrlMemoryManagerEx* m, const krl::TKrlMemoryManager* m3)
{
    if (!m || !m3 || !m->allocMem || !m3->getMem)
        return false;
    auto* zeroed = static_cast<unsigned char*>(m->allocMem(16));
    const bool zero = zeroed && zeroed[15] == 0;
    void* grown = m3->reallocMem(zeroed, 64);
    m3->freeMem(grown);
    return zero && grown;
}

// Whether `p` is a block of the heap: the sanitizer's allocator says so when
// there is one; else it must at least not lie on the calling thread's stack.
bool HeapBlock(const void* p)
{
    if (!p)
        return false;
    using TOwnership = int (*)(const volatile void*);
    if (const auto owned = reinterpret_cast<TOwnership>(dlsym(RTLD_DEFAULT, "__sanitizer_get_ownership")))
        return owned(p) != 0;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return false;
    void* base = nullptr;
    std::size_t size = 0;
    pthread_attr_getstack(&attr, &base, &size);
    pthread_attr_destroy(&attr);
    const auto at = reinterpret_cast<std::uintptr_t>(p), from = reinterpret_cast<std::uintptr_t>(base);
    return at < from || at >= from + size;
}

__attribute__((constructor)) void ChangeRounding()
{
    std::fesetround(FE_UPWARD);
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) const char* StandInLog()
{
    return Log().c_str();
}

__attribute__((visibility("default"))) int GetApiVersion()
{
    Note("GetApiVersion");
    return KRL_STANDIN_VERSION;
}

__attribute__((visibility("default"))) void StartLeakChecking(krl::KrlModule module, int flag,
                                                              const krl::TKrlMemoryManagerEx* m,
                                                              const krl::TKrlMemoryManager* m3, int version)
{
    Note("StartLeakChecking %lx %d %s %d", static_cast<unsigned long>(module), flag,
         ManagerWorks(m, m3) ? "manager" : "no manager", version);
}

__attribute__((visibility("default"))) void
CalibrateLeakChecking(krl::KrlModule module, const void* array, const void* arrayCopy, const void* wideAlloc,
                      const void* ansiAlloc, const void* wide, const void* ansi)
{
    const auto* a = static_cast<const int*>(array);
    const auto* w = static_cast<const char16_t*>(wide);
    const auto* s = static_cast<const char*>(ansi);
    Note("CalibrateLeakChecking %lx array %d copy %s allocators %s strings %s %s",
         static_cast<unsigned long>(module), a ? a[0] : -1,
         arrayCopy && arrayCopy != array ? "apart" : "same", wideAlloc || ansiAlloc ? "given" : "none",
         w && s && std::u16string(w, 4) == u"xxxx" && std::string(s, 4) == "xxxx" ? "4" : "?",
         HeapBlock(array) && HeapBlock(arrayCopy) && HeapBlock(wide) && HeapBlock(ansi) ? "heap" : "not heap");
}

__attribute__((visibility("default"))) void UnloadLeakModule(krl::KrlModule module)
{
    Note("UnloadLeakModule %lx", static_cast<unsigned long>(module));
}

#ifdef KRL_STANDIN_OLD_NAME
__attribute__((visibility("default"))) int ThisIsNoLeak(const void* block)
{
    Note("ThisIsNoLeak %p", block);
    return 1;
}
#else
__attribute__((visibility("default"))) int HideLeakPtr(const void* block)
{
    Note("HideLeakPtr %p", block);
    return 1;
}
#endif

__attribute__((visibility("default"))) void StartDebugMm(krl::KrlModule module,
                                                         const krl::TKrlMemoryManagerEx* m,
                                                         const krl::TKrlMemoryManager* m3, int checkOverruns,
                                                         int guard, int alignment, int reserved)
{
    Note("StartDebugMm %lx %s %d %d %d %d", static_cast<unsigned long>(module),
         ManagerWorks(m, m3) ? "manager" : "no manager", checkOverruns, guard, alignment, reserved);
}

__attribute__((visibility("default"))) void NotifyFinalizeUnits()
{
    Note("NotifyFinalizeUnits");
}
}
