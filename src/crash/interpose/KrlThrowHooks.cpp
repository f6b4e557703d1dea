// Takes the place of the C++ runtime's exception allocation, throw and catch so
// that every thrown object gets its throw site recorded and the end of the catch
// block that handles it is seen. Linked only into programs
// that start the crash library (and its tests).

#include "crash/KrlExceptState.h"

#include <dlfcn.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <typeinfo>

// GCC says that the address sanitizer is on by __SANITIZE_ADDRESS__, clang by
// __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define KRL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KRL_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(KRL_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

namespace {

using TAllocate = void* (*)(std::size_t);
using TFree = void (*)(void*);
using TThrow = void (*)(void*, void*, void (*)(void*));
using TBeginCatch = void* (*)(void*);
using TEndCatch = void (*)();

// The C++ runtime's own routine. Looked up on first use without a guarded
// static, so that nothing here can throw or wait on a throw in progress.
template <typename T>
T NextSymbol(std::atomic<void*>& cache, const char* name)
{
    void* p = cache.load(std::memory_order_acquire);
    if (!p) {
        p = dlsym(RTLD_NEXT, name);
        if (!p)
            std::abort(); // the C++ runtime is always there
        cache.store(p, std::memory_order_release);
    }
    return reinterpret_cast<T>(p);
}

std::atomic<void*> RealAllocate{nullptr};
std::atomic<void*> RealFree{nullptr};
std::atomic<void*> RealThrow{nullptr};
std::atomic<void*> RealBeginCatch{nullptr};
std::atomic<void*> RealEndCatch{nullptr};

} // namespace

extern "C" {

// Each block gets room for its throw record behind the object.
void* __cxa_allocate_exception(std::size_t size) noexcept
{
    const auto real = NextSymbol<TAllocate>(RealAllocate, "__cxa_allocate_exception");
    const std::size_t extra = krl::ThrowRecordSpace(size);
    void* object = real(size + extra);
    if (extra != 0)
        krl::AttachThrowRecord(object, size);
    return object;
}

void __cxa_free_exception(void* object) noexcept
{
    const auto real = NextSymbol<TFree>(RealFree, "__cxa_free_exception");
    krl::DetachThrowRecord(object);
    real(object);
}

// The type is declared as the compiler declares it implicitly for a throw
// expression (void*), so that headers using throw do not conflict.
[[noreturn]] void __cxa_throw(void* object, void* type, void (*destroy)(void*))
{
    const auto real = NextSymbol<TThrow>(RealThrow, "__cxa_throw");
    // The return address lies after the call; one byte back is inside it.
    const auto address = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)) - 1;
    krl::NoteExceptionThrown(object, address);
#if defined(KRL_ADDRESS_SANITIZER)
    __asan_handle_no_return();
#endif
    real(object, type, destroy);
    std::abort();
}

// A catch block begins and ends: what it caught and whether it handled it.
void* __cxa_begin_catch(void* header) noexcept
{
    const auto real = NextSymbol<TBeginCatch>(RealBeginCatch, "__cxa_begin_catch");
    void* object = real(header);
    krl::NoteCatchBegin(object);
    return object;
}

void __cxa_end_catch()
{
    const auto real = NextSymbol<TEndCatch>(RealEndCatch, "__cxa_end_catch");
    krl::NoteCatchEnd();
    real();
}

} // extern "C"
