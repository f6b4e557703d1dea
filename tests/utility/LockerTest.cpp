// The re-entrant locker and its guarded values.

#include "utility/Locker.h"

#include <gtest/gtest.h>

#include <thread>

using namespace qul;

TEST(Locker, GuardedValues)
{
    TQulLocker locker;
    // Storing at index 7 while the locker holds no values adds none.
    locker.StoreValue(7, TVariant::Integer(1));
    EXPECT_EQ(locker.ValueCount(), 0);
    // Storing at index 3 makes four slots, and the ones not written stay empty.
    locker.StoreValue(3, TVariant::Integer(12));
    EXPECT_EQ(locker.ValueCount(), 4);
    EXPECT_EQ(locker.Value(0).VType(), varEmpty);
    EXPECT_EQ(locker.ReadInt64(3), 12);
    // Only the ordinal and boolean kinds read as integers. Double, currency, text and null all
    // read 0.
    const std::pair<TVariant, int64_t> reads[] = {
        {TVariant::Ordinal(varByte, 12), 12}, {TVariant::Boolean(true), 1}, {TVariant::Double(12), 0},
        {TVariant::Currency(120000), 0},      {TVariant::UTF8("12"), 0},    {TVariant::Null(), 0}};
    for (const auto& [value, expected] : reads) {
        locker.StoreValue(1, value);
        EXPECT_EQ(locker.ReadInt64(1), expected) << value.VType();
    }
    // An index past the four slots reads 0.
    EXPECT_EQ(locker.ReadInt64(6), 0);
}

TEST(Locker, ReentrantAndExclusive)
{
    TQulLocker locker;
    // Locking nests: the count goes to 2 and back to 0.
    locker.Lock();
    locker.Lock();
    EXPECT_EQ(locker.LockCount(), 2);
    locker.UnLock();
    locker.UnLock();
    EXPECT_EQ(locker.LockCount(), 0);
    int64_t total = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                // Each read-then-store is done under the lock, so the four threads' increments
                // never interleave and the total comes to 4 × 1000.
                std::lock_guard guard(locker);
                locker.StoreInt64(0, locker.ReadInt64(0) + 1);
            }
        });
    for (auto& t : threads)
        t.join();
    total = locker.ReadInt64(0);
    EXPECT_EQ(total, 4000);
}
