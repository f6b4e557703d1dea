#pragma once
// Whether a file is read-only for this process. The mode bits decide, also for
// the superuser, whom access() lets write any file: a file without a write bit
// for this process (its owner's bits for a file of its own, the group's for a
// file of one of its groups, else the others') is read-only; access() still
// has its say (a read-only file system, an access list). Plain POSIX, so that
// every writer, with or without Qt, judges alike.

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

// True when the process is in the group, as its effective or a supplementary group.
inline bool ProcessInGroup(gid_t group)
{
    if (group == getegid())
        return true;
    const int n = getgroups(0, nullptr);
    if (n <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(n));
    const int got = getgroups(n, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[static_cast<std::size_t>(i)] == group)
            return true;
    return false;
}

// True when the write bit that applies to this process is not set.
inline bool ModeBitsReadOnly(const struct stat& st)
{
    if (st.st_uid == geteuid())
        return (st.st_mode & S_IWUSR) == 0;
    if (ProcessInGroup(st.st_gid))
        return (st.st_mode & S_IWGRP) == 0;
    return (st.st_mode & S_IWOTH) == 0;
}

// True when the file `path` (whose status is `st`) may not be written by this
// process; errno then tells why (EACCES for the mode bits).
inline bool FileIsReadOnly(const char* path, const struct stat& st)
{
    if (ModeBitsReadOnly(st)) {
        errno = EACCES;
        return true;
    }
    return ::access(path, W_OK) != 0;
}
