#pragma once

#include <QSaveFile>

// Commits a save file only when its buffered bytes reached the disk. commit()
// alone renames the file into place even when flushing the buffer failed, so a
// full disk would replace the old file with a truncated one. On failure the
// file's errorString() tells why; the temporary file goes with the object.
inline bool CommitSaveFile(QSaveFile& file)
{
    return file.flush() && file.commit();
}
