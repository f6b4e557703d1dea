#pragma once

#include <QSaveFile>
#include <QString>

#include <cerrno>
#include <cstring>

// Why a save may not go to a path. A save goes only over a regular file that
// may be written, or to a new path; never over a folder, a device, a pipe or a
// socket, a read-only file, or the file protected for the run (the job being
// calculated). Every save of the program checks its target here first.
enum class TSaveRefusal { None, NotRegular, ReadOnly, ProtectedFile };

TSaveRefusal SaveTargetRefusal(const QString& path);
// The reason for a refusal, in the user's language once the texts are set.
QString SaveRefusalText(TSaveRefusal refusal);
// Sets where the reasons come from (the program's text tables).
void SetSaveRefusalTexts(QString (*text)(TSaveRefusal));
// The reason a save to `path` is refused; empty when it is allowed.
QString SaveTargetFault(const QString& path);

// No save goes over `path` (followed through links) while the guard lives.
// One file at a time: a guard replaces the file of an outer one until it ends.
class TProtectedFromSaves {
public:
    explicit TProtectedFromSaves(const QString& path);
    ~TProtectedFromSaves();
    TProtectedFromSaves(const TProtectedFromSaves&) = delete;
    TProtectedFromSaves& operator=(const TProtectedFromSaves&) = delete;

private:
    QString previous_;
};

// Opens `file` for writing when its target allows a save. On failure `reason`
// (when given) says why.
bool OpenSaveFile(QSaveFile& file, QString* reason = nullptr);

// Commits a save file only when its buffered bytes reached the disk. commit()
// alone renames the file into place even when flushing the buffer failed, so a
// full disk would replace the old file with a truncated one. On failure the
// file's errorString() tells why; the temporary file goes with the object.
inline bool CommitSaveFile(QSaveFile& file)
{
    return file.flush() && file.commit();
}

// The reason of a failed write: a write cut short by a full disk sets no error
// on the file, so the system's error of the failing step comes first.
inline QString SaveFailureReason(const QSaveFile& file, int error)
{
    return error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : file.errorString();
}

// Replaces `path` by `bytes` through a temporary file beside it. On failure
// `reason` (when given) says why as the system does ("No space left on device").
inline bool ReplaceFileBytes(const QString& path, const QByteArray& bytes, QString* reason = nullptr)
{
    QSaveFile file(path);
    if (!OpenSaveFile(file, reason))
        return false;
    errno = 0;
    if (file.write(bytes) == bytes.size() && CommitSaveFile(file))
        return true;
    const int error = errno;
    if (reason)
        *reason = SaveFailureReason(file, error);
    file.cancelWriting();
    return false;
}
