#pragma once

#include <csignal>
#include <sys/resource.h>

// Files cannot grow while it lives: every write fails as on a full disk.
struct NoFileGrowth {
    // `size`: the most bytes a file may hold; a write beyond it is cut short.
    explicit NoFileGrowth(rlim_t size = 0)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit none = saved;
        none.rlim_cur = size;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~NoFileGrowth() { setrlimit(RLIMIT_FSIZE, &saved); }
    NoFileGrowth(const NoFileGrowth&) = delete;
    NoFileGrowth& operator=(const NoFileGrowth&) = delete;
    rlimit saved{};
};
