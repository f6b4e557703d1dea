#pragma once
// A re-entrant lock with seven guarded value slots, for the thread-safe
// containers.

#include "utility/Variant.h"

#include <array>
#include <atomic>
#include <mutex>

namespace qul {

class TQulLocker {
public:
    static constexpr int MaxValues = 7;

    void Lock()
    {
        fSection.lock();
        ++fLockCount;
    }
    void UnLock()
    {
        --fLockCount;
        fSection.unlock();
    }
    // Held while some thread owns the lock; above 1 when re-entered.
    int LockCount() const { return fLockCount; }
    int ValueCount() const { return fValueCount; }

    // Nothing for an index above 6.
    void StoreValue(int index, const TVariant& value)
    {
        if (unsigned(index) >= unsigned(MaxValues))
            return;
        std::lock_guard guard(*this);
        if (index >= fValueCount)
            fValueCount = index + 1;
        fValues[size_t(index)] = value;
    }
    void StoreInt64(int index, int64_t value) { StoreValue(index, TVariant::Int64(value)); }
    // Empty, null, booleans and the integer kinds convert; anything else gives 0.
    int64_t ReadInt64(int index)
    {
        if (unsigned(index) >= unsigned(fValueCount))
            return 0;
        std::lock_guard guard(*this);
        int64_t value = 0;
        return VariantToInt64(fValues[size_t(index)], value) ? value : 0;
    }
    TVariant Value(int index)
    {
        std::lock_guard guard(*this);
        return unsigned(index) < unsigned(fValueCount) ? fValues[size_t(index)] : TVariant();
    }

    // For std::lock_guard.
    void lock() { Lock(); }
    void unlock() { UnLock(); }

private:
    std::recursive_mutex fSection;
    std::atomic<int> fLockCount = 0;
    std::atomic<int> fValueCount = 0;
    std::array<TVariant, MaxValues> fValues;
};

} // namespace qul
