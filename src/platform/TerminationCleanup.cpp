#include "platform/TerminationCleanup.h"

#include "platform/PathBytes.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <csignal>
#include <cstdint>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int CleanupSlots = 8;
constexpr std::size_t CleanupPathBytes = 4096;
// Every signal whose default ends the process and that the crash library leaves alone.
constexpr int TerminationSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU};

enum : int { SlotFree, SlotWriting, SlotReady };

// Read by the signal handler: plain bytes behind an atomic state.
struct TCleanupSlot {
    std::atomic<int> state{SlotFree};
    bool folder = false;
    char path[CleanupPathBytes];
};
static_assert(std::atomic<int>::is_always_lock_free, "read by the signal handler");

TCleanupSlot CleanupSlotTable[CleanupSlots];

// The head of a folder entry as the kernel lists them (getdents64); the
// entry's name follows it.
struct TFolderEntry {
    std::uint64_t inode;
    std::int64_t offset;
    unsigned short length;
    unsigned char type;
};
constexpr std::size_t FolderEntryName = 19;

// Removes the files in the folder `name` of `parent` and, `depth` levels
// down, in its folders, then the folder itself. Links are removed, never
// followed. True when the folder went. Async-signal-safe.
bool RemoveFolderAt(int parent, const char* name, int depth)
{
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        alignas(8) char entries[4096];
        // Again from the start while a round removes something.
        for (bool removed = true; removed && ::lseek(fd, 0, SEEK_SET) == 0;) {
            removed = false;
            for (;;) {
                const long got = ::syscall(SYS_getdents64, fd, entries, sizeof entries);
                if (got <= 0)
                    break;
                for (long at = 0; at < got;) {
                    const auto* e = reinterpret_cast<const TFolderEntry*>(entries + at);
                    const char* entry = entries + at + FolderEntryName;
                    const bool self = entry[0] == '.' && (entry[1] == 0 || (entry[1] == '.' && entry[2] == 0));
                    if (!self && e->type == DT_DIR && depth > 0) {
                        if (RemoveFolderAt(fd, entry, depth - 1))
                            removed = true;
                    } else if (!self && ::unlinkat(fd, entry, 0) == 0) {
                        removed = true;
                    }
                    at += e->length;
                }
            }
        }
        ::close(fd);
    }
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

// Async-signal-safe only.
void TerminationHandler(int signalNumber)
{
    const int saved = errno;
    for (TCleanupSlot& s : CleanupSlotTable) {
        if (s.state.load() != SlotReady)
            continue;
        if (s.folder)
            RemoveFolderAt(AT_FDCWD, s.path, 1);
        else
            ::unlink(s.path);
    }
    // Ends the process as the signal's default does (status "killed by").
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signalNumber);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signalNumber);
    errno = saved;
    ::_exit(128 + signalNumber);
}

} // namespace

void InstallTerminationCleanup()
{
    // A file grown past the size limit fails its write (EFBIG), as on a full disk.
    ::signal(SIGXFSZ, SIG_IGN);
    for (int signalNumber : TerminationSignals) {
        struct sigaction previous {};
        if (::sigaction(signalNumber, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = TerminationHandler;
        sigemptyset(&action.sa_mask);
        for (int other : TerminationSignals)
            sigaddset(&action.sa_mask, other);
        action.sa_flags = SA_RESTART;
        ::sigaction(signalNumber, &action, nullptr);
    }
}

void TRemovedOnTermination::Set(const QString& path)
{
    Name(path, false);
}

void TRemovedOnTermination::SetFolder(const QString& path)
{
    Name(path, true);
}

void TRemovedOnTermination::Name(const QString& path, bool folder)
{
    Clear();
    const QByteArray name = PathToBytes(path);
    if (name.isEmpty() || std::size_t(name.size()) >= CleanupPathBytes || name.contains('\0'))
        return;
    for (int i = 0; i < CleanupSlots; ++i) {
        int expected = SlotFree;
        if (!CleanupSlotTable[i].state.compare_exchange_strong(expected, SlotWriting))
            continue;
        std::memcpy(CleanupSlotTable[i].path, name.constData(), std::size_t(name.size()) + 1);
        CleanupSlotTable[i].folder = folder;
        CleanupSlotTable[i].state.store(SlotReady);
        slot_ = i;
        return;
    }
}

void TRemovedOnTermination::Clear()
{
    if (slot_ < 0)
        return;
    CleanupSlotTable[slot_].state.store(SlotFree);
    slot_ = -1;
}
