#pragma once
// Files a run leaves only while it works (the report that is still growing)
// go when the process is told to end (SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1,
// SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU): the handler removes them, then the
// signal ends the process as it would have without the handler. A file-size
// limit (SIGXFSZ) is ignored, so that the write fails as on a full disk and is
// reported as such. Fatal signals are the crash library's.

#include <QString>

// Installs the handler; a signal the process ignores (as under nohup) stays ignored.
void InstallTerminationCleanup();

// Names a file for removal on those signals while the object lives (or until
// Clear). A few files at a time; a path too long for the handler's fixed room
// is not named.
class TRemovedOnTermination {
public:
    TRemovedOnTermination() = default;
    explicit TRemovedOnTermination(const QString& path) { Set(path); }
    ~TRemovedOnTermination() { Clear(); }
    TRemovedOnTermination(const TRemovedOnTermination&) = delete;
    TRemovedOnTermination& operator=(const TRemovedOnTermination&) = delete;

    void Set(const QString& path);
    // A folder of the program's own: the files in it and in its folders go,
    // then those folders and the folder.
    void SetFolder(const QString& path);
    void Clear();

private:
    void Name(const QString& path, bool folder);
    int slot_ = -1;
};
