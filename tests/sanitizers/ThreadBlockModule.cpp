// A library with a thread-local block of its own. Loaded with dlopen, its block is
// dynamic thread-local storage: the C library allocates it with malloc on first use.
#include "ThreadBlockModule.h"

namespace {
thread_local char moduleBlock[kThreadBlockSize];
}

extern "C" void* TouchThreadBlock()
{
    moduleBlock[0] = 1;
    return moduleBlock;
}
