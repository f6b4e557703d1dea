#include "solver3d/ParallelFor3D.h"

#include "platform/ProcessLimits.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <climits>
#include <cstdio>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

std::function<void()>& WorkerErrorReporter()
{
    static std::function<void()> report;
    return report;
}

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
              std::atomic<std::uint32_t>::is_always_lock_free);

void FutexWait(std::atomic<std::uint32_t>& word, std::uint32_t expected)
{
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr,
            nullptr, 0);
}

void FutexWakeAll(std::atomic<std::uint32_t>& word)
{
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr,
            nullptr, 0);
}

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// How long a thread that waits for the others keeps checking before it
// sleeps: the gaps between the rounds of a step are mostly shorter.
constexpr std::chrono::microseconds SpinTime{200};

// Waits until `word` differs from `seen` and returns its new value: a short
// spin first, which yields the processor every few microseconds (on a busy
// machine the threads that still have work to do get it), then asleep on the
// word, counted in `sleepers` so that the one who changes the word knows to
// wake it.
std::uint32_t AwaitChange(std::atomic<std::uint32_t>& word, std::uint32_t seen, std::atomic<int>& sleepers)
{
    const auto until = std::chrono::steady_clock::now() + SpinTime;
    for (int spin = 1;; ++spin) {
        const std::uint32_t now = word.load(std::memory_order_acquire);
        if (now != seen)
            return now;
        CpuRelax();
        if (spin % 64 == 0) {
            if (std::chrono::steady_clock::now() >= until)
                break;
            sched_yield();
        }
    }
    for (;;) {
        sleepers.fetch_add(1); // before the last look at the word: the changer sees us or we see the change
        if (word.load() == seen)
            FutexWait(word, seen);
        sleepers.fetch_sub(1);
        const std::uint32_t now = word.load(std::memory_order_acquire);
        if (now != seen)
            return now;
    }
}

void ChangeAndWake(std::atomic<std::uint32_t>& word, std::uint32_t value, std::atomic<int>& sleepers)
{
    word.store(value, std::memory_order_seq_cst);
    if (sleepers.load() > 0)
        FutexWakeAll(word);
}

using TBlockBody = std::function<void(int lo, int hi, int slot)>;

// Rounds of work over the blocks of an index range. The calling thread and the
// workers claim the blocks of a round, each its own block first and then any
// left over, so that a round never waits for a thread that has not come yet;
// the calling thread returns when every block is done. The pool is rebuilt
// when the thread count changes.
class TPool {
public:
    static constexpr int MaxThreads = 32; // one bit per block in the claim word

    ~TPool() { Resize(1); }

    int Threads() const { return int(workers_.size()) + 1; }

    void Resize(int count)
    {
        if (!workers_.empty()) {
            quit_ = true;
            ChangeAndWake(round_, round_.load() + 1, roundSleepers_);
            for (std::thread& w : workers_)
                w.join();
            workers_.clear();
            quit_ = false;
        }
        const std::uint32_t start = round_.load();
        for (int t = 1; t < std::min(count, MaxThreads); ++t) {
            try {
                workers_.emplace_back([this, t, start] { Work(t, start); });
            } catch (const std::system_error& e) {
                // Out of threads or address space: the runs go on with fewer.
                std::fprintf(stderr, "3D solver: %d of %d threads started (%s)\n", t, count, e.what());
                break;
            }
        }
    }

    // Runs body(lo, hi, slot) over first..last in min(threads, count) blocks;
    // `slot` is the running thread's number (0 the calling thread).
    void Run(int first, int last, const TBlockBody& body)
    {
        const int blocks = std::min(Threads(), last - first + 1);
        if (blocks <= 1) {
            try {
                if (blocks == 1)
                    body(first, last, 0);
            } catch (...) {
                PassOn(std::current_exception());
            }
            return;
        }
        body_ = &body;
        first_ = first;
        last_ = last;
        blocks_ = blocks;
        done_.store(0, std::memory_order_relaxed);
        const std::uint32_t round = round_.load(std::memory_order_relaxed) + 1;
        // Blocks beyond the round's count are marked claimed from the start.
        const std::uint64_t unused = ~((std::uint64_t(1) << blocks) - 1) & 0xFFFFFFFFu;
        claims_.store(std::uint64_t(round) << 32 | unused, std::memory_order_release);
        ChangeAndWake(round_, round, roundSleepers_);
        ClaimBlocks(0, round);
        std::uint32_t done = done_.load(std::memory_order_acquire);
        while (done != std::uint32_t(blocks))
            done = AwaitChange(done_, done, doneSleepers_);
        std::exception_ptr error;
        {
            std::lock_guard lock(errorMutex_);
            std::swap(error, error_);
        }
        if (error)
            PassOn(error);
    }

private:
    // The exception of a worker goes on in the calling thread, reported there.
    static void PassOn(const std::exception_ptr& error)
    {
        try {
            std::rethrow_exception(error);
        } catch (...) {
            if (const std::function<void()>& report = WorkerErrorReporter())
                report();
            throw;
        }
    }

    // Claims and runs blocks of `round` until none is left: block `slot`
    // first, then the next free ones after it. A thread that comes late
    // finds the round's word changed and claims nothing.
    void ClaimBlocks(int slot, std::uint32_t round)
    {
        std::uint64_t word = claims_.load(std::memory_order_acquire);
        for (;;) {
            if (std::uint32_t(word >> 32) != round)
                return;
            const std::uint32_t free = ~std::uint32_t(word);
            if (free == 0)
                return;
            // The first free block at or after `slot`, else the first one.
            const std::uint32_t from = free & ~((std::uint32_t(1) << slot) - 1);
            const int b = std::countr_zero(from != 0 ? from : free);
            if (!claims_.compare_exchange_weak(word, word | std::uint64_t(1) << b, std::memory_order_acq_rel,
                                               std::memory_order_acquire))
                continue;
            // The round cannot end before this block: its data stay valid until
            // the block is counted done.
            const std::uint32_t blocks = std::uint32_t(blocks_);
            GuardedBlock(b, slot);
            if (done_.fetch_add(1) + 1 == blocks && doneSleepers_.load() > 0)
                FutexWakeAll(done_);
            word = claims_.load(std::memory_order_acquire);
        }
    }

    // Block b of the round; the first exception of a round is kept for the calling thread.
    void GuardedBlock(int b, int slot)
    {
        const std::int64_t n = last_ - first_ + 1;
        const int lo = first_ + int(n * b / blocks_);
        const int hi = first_ + int(n * (b + 1) / blocks_) - 1;
        try {
            (*body_)(lo, hi, slot);
        } catch (...) {
            std::lock_guard lock(errorMutex_);
            if (!error_)
                error_ = std::current_exception();
        }
    }

    void Work(int slot, std::uint32_t seen)
    {
        for (;;) {
            seen = AwaitChange(round_, seen, roundSleepers_);
            if (quit_)
                return;
            ClaimBlocks(slot, seen);
        }
    }

    std::vector<std::thread> workers_;
    // The round's data, written by the calling thread before it starts the
    // round and read only by a thread that has claimed one of its blocks.
    const TBlockBody* body_ = nullptr;
    int first_ = 0, last_ = 0, blocks_ = 0;
    bool quit_ = false;
    // Counted up to start a round; workers wait for it to change.
    alignas(64) std::atomic<std::uint32_t> round_{0};
    std::atomic<int> roundSleepers_{0};
    // The round (high half) and one bit per claimed block (low half).
    alignas(64) std::atomic<std::uint64_t> claims_{0};
    // Blocks finished in the round; the calling thread waits for all.
    alignas(64) std::atomic<std::uint32_t> done_{0};
    std::atomic<int> doneSleepers_{0};
    alignas(64) std::mutex errorMutex_;
    std::exception_ptr error_;
};

int g_fixedThreads = 0; // 0: chosen per run

TPool& Pool()
{
    static TPool pool;
    return pool;
}

void UseThreads(int count)
{
    TPool& pool = Pool();
    const int n = std::clamp(count, 1, TPool::MaxThreads);
    if (n != pool.Threads())
        pool.Resize(n);
}

} // namespace

void ParallelFor3D(int first, int last, const std::function<void(int)>& body)
{
    Pool().Run(first, last, [&](int lo, int hi, int) {
        for (int i = lo; i <= hi; ++i)
            body(i);
    });
}

void ParallelForBlocks3D(int first, int last, const std::function<void(int, int, int)>& body)
{
    Pool().Run(first, last, body);
}

void SetWorkerErrorReporter3D(std::function<void()> report)
{
    WorkerErrorReporter() = std::move(report);
}

int BlockCount3D()
{
    return Pool().Threads();
}

void SetSolverThreads3D(int count)
{
    g_fixedThreads = std::clamp(count, 0, TPool::MaxThreads);
    if (g_fixedThreads > 0)
        UseThreads(g_fixedThreads);
}

int SolverThreads3D()
{
    return g_fixedThreads;
}

void PrepareSolverThreads3D(std::int64_t nodes)
{
    UseThreads(g_fixedThreads > 0 ? g_fixedThreads : SolverThreadsFor3D(UsableProcessorCount(), nodes));
}

int SolverThreadsFor3D(int processors, std::int64_t nodes)
{
    const std::int64_t byNodes = nodes / MinNodesPerThread3D;
    return int(std::max<std::int64_t>(1, std::min<std::int64_t>({processors, 8, byNodes})));
}
