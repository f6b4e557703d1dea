#pragma once
// Ends the test program with a message when a step does not return in time,
// for steps that would otherwise hang their test for ever (a loop that never
// ends in the GUI thread cannot be stopped from within).

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

class HangWatch {
public:
    explicit HangWatch(std::string what, std::chrono::seconds patience = std::chrono::seconds(40))
        : what_(std::move(what)), thread_([this, patience] { Watch(patience); })
    {
    }
    ~HangWatch()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    HangWatch(const HangWatch&) = delete;
    HangWatch& operator=(const HangWatch&) = delete;

private:
    void Watch(std::chrono::seconds patience)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (wake_.wait_for(lock, patience, [this] { return done_; }))
            return;
        std::fprintf(stderr, "FAILED: %s did not end within %lld s\n", what_.c_str(),
                     static_cast<long long>(patience.count()));
        std::fflush(stderr);
        std::_Exit(3);
    }

    std::string what_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};
