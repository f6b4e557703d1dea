#pragma once
// The three-dimensional job file (".Calidrex3D"): ten sections, each opened by
// a line that begins with "&" and closed by "&End".

#include "app/JobFileCommon.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The largest grid a job file may describe (NX·NY·NZ nodes).
inline constexpr qint64 MaxGridNodes3D = 10'000'000;

// Writes the current three-dimensional job; a name without extension gets
// ".Calidrex3D". On failure (path too long, file in use or read-only, write
// failed, a value outside its range) shows the message, sets JobFailed and
// returns false; an existing file is then left as it was.
bool Write3DJobFile(const QString& FileName);

// The bytes Write3DJobFile writes for the current job.
QByteArray Compose3DJobFile();

// Replaces the current job by the file's. Returns true on success. A file that
// cannot be opened gives text 938 and JobFailed; a file that cannot be read
// gives text 654 followed by the line, the field and the reason, and sets
// JobReadFailed; in both cases the job stays as it was. Every value read is
// checked against its range (JobChecks.h).
// Without the three-dimensional side the file is refused (text 1411 with the
// name) and the program stays in one-dimensional mode.
// What the job took otherwise than the file says (a length, values that take
// their defaults because the file lacks them) is said in a warning, unless
// `tellNotes` is false (a read again of the job opened).
bool Read3DJobFile(const QString& FileName, bool tellNotes = true);

// The reading itself: replaces the fields of the current job, freshly
// initialised (InitializeJobData, three-dimensional), by those of the file's
// bytes; throws TJobFileFormatError where the file is no job of this kind.
// `notes` (when given) receives what the job took otherwise than the file says.
void Parse3DJobBytes(QByteArray bytes, QStringList* notes = nullptr);

// True when the name with its path has at most 255 characters; otherwise shows
// text 1006 and returns false.
bool CheckPathLength(const QString& FileName);
