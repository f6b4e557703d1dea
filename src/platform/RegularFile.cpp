/*
 * Opens files for reading only when they are regular, without ever blocking: the name is checked
 * with stat, probed by a non-blocking open and fstat, then opened through QFile. The device and
 * inode of that final open must match the probe, or it is refused. Refusal texts come from a hook
 * set by SetNotRegularFileTexts, or else from English defaults.
 */
#include "platform/RegularFile.h"

#include "platform/PathBytes.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Set by SetNotRegularFileTexts; while null, NotRegularFileText gives its English texts.
QString (*KindTexts)(TFileKind) = nullptr;

TFileKind KindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return TFileKind::Regular;
    if (S_ISDIR(mode))
        return TFileKind::Folder;
    if (S_ISFIFO(mode))
        return TFileKind::Pipe;
    if (S_ISSOCK(mode))
        return TFileKind::Socket;
    // Every mode that is not regular, folder, pipe or socket (character or block device, link-free
    // others) is reported as Device.
    return TFileKind::Device;
}

} // namespace

TFileKind FileKindAt(const QString& path)
{
    const QByteArray name = PathToBytes(path);
    struct stat st;
    // An empty byte form of the name is treated as Missing without calling stat.
    if (name.isEmpty() || ::stat(name.constData(), &st) != 0)
        return TFileKind::Missing;
    return KindOfMode(st.st_mode);
}

bool IsNonRegularFile(const QString& path)
{
    const TFileKind kind = FileKindAt(path);
    return kind != TFileKind::Missing && kind != TFileKind::Regular;
}

bool OpenRegularFile(QFile& file, QString* reason)
{
    const auto fail = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    const QByteArray name = PathToBytes(file.fileName());
    struct stat st;
    if (name.isEmpty() || ::stat(name.constData(), &st) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(name.isEmpty() ? ENOENT : errno)));
    // Opening a device may already do something: it is not even opened.
    if (!S_ISREG(st.st_mode))
        return fail(NotRegularFileText(KindOfMode(st.st_mode)));
    // A first open that cannot wait makes sure of what is there now...
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // errno is saved before close, which may change it, so a failed fstat keeps its own error.
    const int error = errno;
    ::close(fd);
    if (!regular)
        return fail(S_ISREG(st.st_mode) ? QString::fromLocal8Bit(std::strerror(error))
                                        : NotRegularFileText(KindOfMode(st.st_mode)));
    // ...and the file itself is opened by name, which it keeps.
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    struct stat opened;
    // The name may have been replaced between the probe and QFile's open; a different device or
    // inode means another file, refused as ESTALE.
    if (::fstat(file.handle(), &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
        file.close();
        return fail(QString::fromLocal8Bit(std::strerror(ESTALE)));
    }
    return true;
}

QString NotRegularFileText(TFileKind kind)
{
    // No refusal text for these two kinds, also when a text hook is set.
    if (kind == TFileKind::Missing || kind == TFileKind::Regular)
        return {};
    if (KindTexts)
        return KindTexts(kind);
    switch (kind) {
    case TFileKind::Folder:
        return QStringLiteral("This is a folder, not a file.");
    case TFileKind::Pipe:
        return QStringLiteral("This is a pipe, not a file.");
    case TFileKind::Socket:
        return QStringLiteral("This is a socket, not a file.");
    default:
        return QStringLiteral("This is a device, not a file.");
    }
}

void SetNotRegularFileTexts(QString (*text)(TFileKind))
{
    KindTexts = text;
}
