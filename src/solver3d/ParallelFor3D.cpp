#include "solver3d/ParallelFor3D.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

std::function<void()>& WorkerErrorReporter()
{
    static std::function<void()> report;
    return report;
}

// Workers wait for a new round, each takes its block of the round and reports
// back; the pool is rebuilt when the thread count changes.
class TPool {
public:
    ~TPool() { Resize(1); }

    int Threads() const { return int(workers_.size()) + 1; }

    void Resize(int count)
    {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
            ++round_;
        }
        wake_.notify_all();
        for (std::thread& w : workers_)
            w.join();
        workers_.clear();
        quit_ = false;
        const unsigned long start = round_;
        for (int t = 1; t < count; ++t)
            workers_.emplace_back([this, t, start] { Work(t, start); });
    }

    void Run(int first, int last, const std::function<void(int)>& body)
    {
        const int threads = Threads();
        if (threads == 1 || last - first < 1) {
            try {
                for (int i = first; i <= last; ++i)
                    body(i);
            } catch (...) {
                PassOn(std::current_exception());
            }
            return;
        }
        {
            std::lock_guard lock(mutex_);
            body_ = &body;
            first_ = first;
            last_ = last;
            pending_ = threads - 1;
            ++round_;
        }
        wake_.notify_all();
        GuardedBlock(0, first, last, body);
        std::exception_ptr error;
        {
            std::unique_lock lock(mutex_);
            done_.wait(lock, [this] { return pending_ == 0; });
            body_ = nullptr;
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

    // The first exception of a round is kept for the calling thread.
    void GuardedBlock(int t, int first, int last, const std::function<void(int)>& body)
    {
        try {
            Block(t, first, last, body);
        } catch (...) {
            std::lock_guard lock(mutex_);
            if (!error_)
                error_ = std::current_exception();
        }
    }

    void Block(int t, int first, int last, const std::function<void(int)>& body) const
    {
        const int n = last - first + 1, threads = Threads();
        const int lo = first + int(std::int64_t(n) * t / threads);
        const int hi = first + int(std::int64_t(n) * (t + 1) / threads) - 1;
        for (int i = lo; i <= hi; ++i)
            body(i);
    }

    void Work(int t, unsigned long seen)
    {
        for (;;) {
            const std::function<void(int)>* body = nullptr;
            int first = 0, last = 0;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return round_ != seen; });
                seen = round_;
                if (quit_)
                    return;
                body = body_;
                first = first_;
                last = last_;
            }
            GuardedBlock(t, first, last, *body);
            {
                std::lock_guard lock(mutex_);
                if (--pending_ == 0)
                    done_.notify_one();
            }
        }
    }

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    unsigned long round_ = 0;
    bool quit_ = false;
    const std::function<void(int)>* body_ = nullptr;
    int first_ = 0, last_ = 0, pending_ = 0;
    std::exception_ptr error_;
};

int DefaultThreads()
{
    const unsigned n = std::thread::hardware_concurrency();
    return std::clamp(int(n), 1, 8);
}

TPool& Pool()
{
    static TPool pool;
    static const bool sized = (pool.Resize(DefaultThreads()), true);
    (void)sized;
    return pool;
}

} // namespace

void ParallelFor3D(int first, int last, const std::function<void(int)>& body)
{
    Pool().Run(first, last, body);
}

void ParallelForBlocks3D(int first, int last, const std::function<void(int, int, int)>& body)
{
    const int blocks = std::min(Pool().Threads(), std::max(last - first + 1, 1));
    Pool().Run(0, blocks - 1, [&](int b) {
        const int n = last - first + 1;
        const int lo = first + int(std::int64_t(n) * b / blocks);
        const int hi = first + int(std::int64_t(n) * (b + 1) / blocks) - 1;
        if (lo <= hi)
            body(lo, hi, b);
    });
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
    TPool& pool = Pool();
    const int n = std::clamp(count, 1, 64);
    if (n != pool.Threads())
        pool.Resize(n);
}

int SolverThreads3D()
{
    return Pool().Threads();
}
