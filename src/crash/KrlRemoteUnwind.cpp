#include "crash/KrlRemoteUnwind.h"

// Only the remote interface of the unwinder, loaded at run time in the crash
// helper. Its libraries bring their own _Unwind_* entries; loaded after the C++
// runtime, they come later in the lookup order and never take its place.
#define UNW_REMOTE_ONLY
#include <libunwind-ptrace.h>

#include <dlfcn.h>
#include <sys/ptrace.h>
#include <sys/wait.h>

#include <cerrno>

namespace krl {

namespace {

struct TUnwinder {
    bool ok = false;
    void* (*create)(pid_t) = nullptr;
    void (*destroy)(void*) = nullptr;
    unw_accessors_t* accessors = nullptr;
    unw_addr_space_t (*createSpace)(unw_accessors_t*, int) = nullptr;
    void (*destroySpace)(unw_addr_space_t) = nullptr;
    int (*initRemote)(unw_cursor_t*, unw_addr_space_t, void*) = nullptr;
    int (*step)(unw_cursor_t*) = nullptr;
    int (*getReg)(unw_cursor_t*, int, unw_word_t*) = nullptr;
};

template <typename T>
bool Bind(void* lib, const char* name, T& fn)
{
    fn = reinterpret_cast<T>(dlsym(lib, name));
    return fn != nullptr;
}

const TUnwinder& Unwinder()
{
    static const TUnwinder u = [] {
        TUnwinder r;
        // The ptrace part names neither the generic part nor lzma as its needs.
        dlopen("liblzma.so.5", RTLD_NOW | RTLD_GLOBAL);
        void* generic = dlopen("libunwind-x86_64.so.8", RTLD_NOW | RTLD_GLOBAL);
        void* ptrace = dlopen("libunwind-ptrace.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!generic || !ptrace)
            return r;
        r.ok = Bind(ptrace, "_UPT_create", r.create) && Bind(ptrace, "_UPT_destroy", r.destroy) &&
            Bind(ptrace, "_UPT_accessors", r.accessors) &&
            Bind(generic, "_Ux86_64_create_addr_space", r.createSpace) &&
            Bind(generic, "_Ux86_64_destroy_addr_space", r.destroySpace) &&
            Bind(generic, "_Ux86_64_init_remote", r.initRemote) &&
            Bind(generic, "_Ux86_64_step", r.step) && Bind(generic, "_Ux86_64_get_reg", r.getReg);
        return r;
    }();
    return u;
}

// Stops the thread for the walk and lets it go on afterwards.
class TThreadStop {
public:
    explicit TThreadStop(int tid) : fTid(tid)
    {
        if (ptrace(PTRACE_SEIZE, tid, nullptr, nullptr) != 0)
            return;
        fAttached = true;
        if (ptrace(PTRACE_INTERRUPT, tid, nullptr, nullptr) != 0)
            return;
        int status = 0;
        pid_t r;
        do
            r = waitpid(tid, &status, __WALL);
        while (r < 0 && errno == EINTR);
        fStopped = r == tid && WIFSTOPPED(status);
    }
    ~TThreadStop()
    {
        if (fAttached)
            ptrace(PTRACE_DETACH, fTid, nullptr, nullptr);
    }
    TThreadStop(const TThreadStop&) = delete;
    TThreadStop& operator=(const TThreadStop&) = delete;
    bool Stopped() const { return fStopped; }

private:
    int fTid;
    bool fAttached = false;
    bool fStopped = false;
};

} // namespace

bool UnwindRemoteThread(int tid, std::vector<TAddress>& frames, std::size_t maxFrames)
{
    frames.clear();
    const TUnwinder& u = Unwinder();
    if (!u.ok)
        return false;
    TThreadStop stop(tid);
    if (!stop.Stopped())
        return false;
    unw_addr_space_t space = u.createSpace(u.accessors, 0);
    if (!space)
        return false;
    void* info = u.create(tid);
    bool ok = false;
    if (info) {
        unw_cursor_t cursor;
        if (u.initRemote(&cursor, space, info) == 0) {
            ok = true;
            do {
                unw_word_t ip = 0;
                if (u.getReg(&cursor, UNW_REG_IP, &ip) != 0 || ip == 0)
                    break;
                frames.push_back(TAddress(ip));
            } while (frames.size() < maxFrames && u.step(&cursor) > 0);
        }
        u.destroy(info);
    }
    u.destroySpace(space);
    return ok && !frames.empty();
}

} // namespace krl
