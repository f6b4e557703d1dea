// The test program's operator new, which fails where TFailingAllocation says.

#include "FailingAllocations.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Counts down by one on each allocation through Allocate. The allocation that takes it from 1 to 0
// fails. Being thread-local, it neither counts nor fails other threads' allocations.
thread_local long AllocationsToFailure = 0;  // 0: none fails
thread_local bool AllocationFailed = false;
thread_local bool FailureLasts = false;

void* Allocate(std::size_t size) noexcept
{
    // Example: n = 2 lets the next allocation succeed (2 to 1) and fails the one after (1 to 0).
    // With FailureLasts the counter goes back to 1, so each later allocation fails too.
    if (AllocationsToFailure > 0 && --AllocationsToFailure == 0) {
        AllocationFailed = true;
        if (FailureLasts)
            AllocationsToFailure = 1;
        return nullptr;
    }
    // A zero-byte request asks malloc for one byte. malloc(0) may return null, and operator new
    // would turn that into std::bad_alloc.
    return std::malloc(size == 0 ? 1 : size);
}

} // namespace

namespace utiltest {

TFailingAllocation::TFailingAllocation(long n, bool lasting)
{
    AllocationFailed = false;
    FailureLasts = lasting;
    AllocationsToFailure = n;
}

TFailingAllocation::~TFailingAllocation()
{
    // Disarms failures; Failed() keeps reporting what happened during the object's life.
    AllocationsToFailure = 0;
    FailureLasts = false;
}

bool TFailingAllocation::Failed() const { return AllocationFailed; }

} // namespace utiltest

void* operator new(std::size_t size)
{
    if (void* p = Allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
