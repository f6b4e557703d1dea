#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// A folder that takes no new file while this lives: its mode loses the write
// bits, and where the mode does not bind (root) the folder is made immutable
// when the file system and the process's rights allow it. Closed() tells
// whether it took; the folder is opened again at the end.
class ClosedFolder {
public:
    explicit ClosedFolder(const QString& folder)
        : path_(QFile::encodeName(folder))
    {
        ::chmod(path_.constData(), 0555);
        if (!TakesNoFile())
            immutable_ = SetImmutable(true);
        closed_ = TakesNoFile();
    }
    ~ClosedFolder()
    {
        if (immutable_)
            SetImmutable(false);
        ::chmod(path_.constData(), 0755);
    }
    ClosedFolder(const ClosedFolder&) = delete;
    ClosedFolder& operator=(const ClosedFolder&) = delete;

    bool Closed() const { return closed_; }

private:
    bool TakesNoFile() const
    {
        const QByteArray probe = path_ + "/.closed-folder-probe";
        const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return true;
        ::close(fd);
        ::unlink(probe.constData());
        return false;
    }

    bool SetImmutable(bool on) const
    {
        const int fd = ::open(path_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QByteArray path_;
    bool immutable_ = false;
    bool closed_ = false;
};
