// Takes the place of the C library's pthread_create so that every thread the
// program, the C++ runtime or Qt starts begins in the crash library's wrapper.
// Linked only into programs that start the crash library (and its tests).

#include "crash/KrlThreadHooks.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cstdlib>

namespace {

using TCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

TCreate RealCreate()
{
    static const auto real = reinterpret_cast<TCreate>(dlsym(RTLD_NEXT, "pthread_create"));
    if (!real)
        std::abort(); // the C library is always there
    return real;
}

} // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr,
                              void* (*routine)(void*), void* argument)
{
    void* start = krl::NewThreadStart(routine, argument, __builtin_return_address(0));
    if (!start)
        return RealCreate()(thread, attr, routine, argument);
    const int rc = RealCreate()(thread, attr, krl::KrlThreadStartWrapper, start);
    if (rc != 0)
        krl::FreeThreadStart(start);
    return rc;
}
