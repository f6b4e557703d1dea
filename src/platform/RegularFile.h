#pragma once
// Reading files that a user may have replaced by anything: only a regular file
// is opened, and at once. A named pipe (whose open waits for a writer, for
// ever when none comes), a device, a socket or a folder in its place is
// refused with its reason, so no read of the program waits on one.

#include <QString>

class QFile;

enum class TFileKind { Missing, Regular, Folder, Pipe, Socket, Device };

// What is at `path`, links followed; Missing also when it cannot be looked at.
TFileKind FileKindAt(const QString& path);

// True when `path` exists and is no regular file (the file would be refused).
bool IsNonRegularFile(const QString& path);

// Opens `file` (its name set) for reading when it is a regular file; the open
// never waits. On failure `reason` (when given) says why.
bool OpenRegularFile(QFile& file, QString* reason = nullptr);

// Why a file of this kind is not read; empty for Missing and Regular. In the
// user's language once the program's texts are set.
QString NotRegularFileText(TFileKind kind);
void SetNotRegularFileTexts(QString (*text)(TFileKind));
