// Throws of this test program go through the crash library's throw hooks. The
// program's operator new can be told to fail, so that the hooks meet an
// allocation failure of their own while the program throws.

#include "crash/KrlExceptState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

// Allocations through operator new that fail from now on.
std::atomic<long> FailingNews{0};

} // namespace

void* operator new(std::size_t size)
{
    long left = FailingNews.load();
    while (left > 0 && !FailingNews.compare_exchange_weak(left, left - 1)) {
    }
    if (left > 0)
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace krl;

struct TProgramError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class KrlThrowRecords : public ::testing::Test {
protected:
    void SetUp() override { SetThrowRecording(true); }
    void TearDown() override
    {
        FailingNews = 0;
        SetThrowRecording(false);
    }
};

// What the program catches when it throws its error while the library's
// allocations fail: `failing` of them, counted from the throw on.
const char* CaughtWhileNewFails(long failing)
{
    const TProgramError error("the program's own error"); // made before anything fails
    try {
        FailingNews = failing;
        throw error;
    } catch (const TProgramError&) {
        FailingNews = 0;
        return "program";
    } catch (const std::bad_alloc&) {
        FailingNews = 0;
        return "bad_alloc";
    }
}

} // namespace

TEST_F(KrlThrowRecords, AFailureInTheHookNeverReplacesTheProgramsException)
{
    for (const long failing : {1L, 3L, 1000000L})
        EXPECT_STREQ(CaughtWhileNewFails(failing), "program") << failing << " failing allocations";
    // The throw site is still recorded, with or without its stack.
    std::exception_ptr kept;
    try {
        FailingNews = 1000000;
        throw TProgramError("kept");
    } catch (...) {
        FailingNews = 0;
        kept = std::current_exception();
    }
    TThrowRecord record;
    ASSERT_TRUE(FindThrowRecord(ExceptObjectAddress(kept), record));
    EXPECT_NE(record.address, 0u);
}

// The very first recorded throw of a process, with every allocation of the
// library failing, still reaches the program's catch.
TEST(KrlThrowRecordsDeathTest, FirstRecordedThrowWhileMemoryIsExhausted)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SetThrowRecording(true);
            std::exit(std::strcmp(CaughtWhileNewFails(1000000), "program") == 0 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(KrlThrowRecords, AKeptExceptionKeepsItsThrowSiteWhateverIsThrownAfterIt)
{
    std::exception_ptr kept;
    try {
        throw TProgramError("kept for later");
    } catch (...) {
        kept = std::current_exception();
    }
    TThrowRecord first;
    ASSERT_TRUE(FindThrowRecord(ExceptObjectAddress(kept), first));
    EXPECT_FALSE(first.stack.items.empty());
    std::vector<std::exception_ptr> alive;
    for (int i = 0; i < 1000; ++i) {
        try {
            throw std::out_of_range("other");
        } catch (...) {
            if (i % 10 == 0)
                alive.push_back(std::current_exception());
        }
    }
    TThrowRecord later;
    ASSERT_TRUE(FindThrowRecord(ExceptObjectAddress(kept), later));
    EXPECT_EQ(later.address, first.address);
    EXPECT_EQ(later.stack.items, first.stack.items);
    for (const auto& other : alive) {
        TThrowRecord r;
        EXPECT_TRUE(FindThrowRecord(ExceptObjectAddress(other), r));
    }
    // A rethrow keeps the record of the first throw.
    try {
        std::rethrow_exception(kept);
    } catch (...) {
        TThrowRecord again;
        ASSERT_TRUE(FindThrowRecord(ExceptObjectAddress(std::current_exception()), again));
        EXPECT_EQ(again.address, first.address);
    }
}
