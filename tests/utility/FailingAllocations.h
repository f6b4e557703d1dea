#pragma once
// Allocation failures on demand: the test program's operator new throws
// std::bad_alloc at a chosen allocation of the calling thread.

namespace utiltest {

// While it lives, the n-th allocation of this thread (1 = the next one) fails;
// later ones succeed again, or with `lasting` fail as well.
class TFailingAllocation {
public:
    explicit TFailingAllocation(long n, bool lasting = false);
    ~TFailingAllocation();
    TFailingAllocation(const TFailingAllocation&) = delete;
    TFailingAllocation& operator=(const TFailingAllocation&) = delete;
    // True once the chosen allocation has failed.
    bool Failed() const;
};

} // namespace utiltest
