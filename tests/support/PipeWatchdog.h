#pragma once
// A named pipe in place of a file, for tests of readers that must refuse one.
// Opening a pipe for reading waits for a writer; a reader that does so would
// hang its test for ever. The watchdog ends such a wait after a while by
// opening the pipe's other end (the reader then sees an empty file) and
// notes that it had to, so the test fails instead of hanging.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class PipeWatchdog {
public:
    // Makes the pipe at `path` (which must not exist yet).
    explicit PipeWatchdog(const QString& path, std::chrono::milliseconds patience = std::chrono::seconds(5))
        : path_(QFile::encodeName(path))
        , made_(::mkfifo(path_.constData(), 0600) == 0)
        , thread_([this, patience] { Watch(patience); })
    {
    }
    ~PipeWatchdog()
    {
        stop_ = true;
        thread_.join();
    }
    PipeWatchdog(const PipeWatchdog&) = delete;
    PipeWatchdog& operator=(const PipeWatchdog&) = delete;

    bool Made() const { return made_; }
    // A reader waited on the pipe for longer than the patience.
    bool Fired() const { return fired_; }

private:
    void Watch(std::chrono::milliseconds patience)
    {
        const auto until = std::chrono::steady_clock::now() + patience;
        while (!stop_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (std::chrono::steady_clock::now() < until)
                continue;
            // Succeeds only while a reader waits in its open.
            const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                fired_ = true;
                ::close(fd);
            }
        }
    }

    QByteArray path_;
    bool made_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> fired_{false};
    std::thread thread_;
};
