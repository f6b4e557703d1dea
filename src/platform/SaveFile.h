#pragma once

#include <QSaveFile>

#include <cerrno>
#include <cstring>

// Commits a save file only when its buffered bytes reached the disk. commit()
// alone renames the file into place even when flushing the buffer failed, so a
// full disk would replace the old file with a truncated one. On failure the
// file's errorString() tells why; the temporary file goes with the object.
inline bool CommitSaveFile(QSaveFile& file)
{
    return file.flush() && file.commit();
}

// Replaces `path` by `bytes` through a temporary file beside it. On failure
// `reason` (when given) says why as the system does ("No space left on device"):
// a write cut short by a full disk sets no error on the file, so the system's
// error of the failing step comes first.
inline bool ReplaceFileBytes(const QString& path, const QByteArray& bytes, QString* reason = nullptr)
{
    QSaveFile file(path);
    errno = 0;
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && CommitSaveFile(file))
        return true;
    const int error = errno;
    if (reason)
        *reason = error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : file.errorString();
    file.cancelWriting();
    return false;
}
