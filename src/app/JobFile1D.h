#pragma once
// The one-dimensional job file (".Calidrex").

#include "app/JobFileCommon.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Writes the current job in the two-sided layout. On failure (file in use or
// read-only, or the write itself fails) shows text 80, sets JobFailed and
// returns false; an existing file is then left as it was. A job with a value
// outside its range, which could not be read again, is not written (the
// message names the field).
bool Write1DJobFile(const QString& FileName);

// Replaces the current job by the file's (two-sided layout, or the older
// one-sided layout that starts "Windowsversie"). Returns true on success. A file
// that cannot be opened gives text 938 and JobFailed; a file that cannot be read
// gives text 654 followed by the line, the field and the reason, and sets
// JobReadFailed; in both cases the job stays as it was. Every value read is
// checked against its range (JobChecks.h). Values that take their defaults
// because the file ends before them (a job of an older version) are said in a
// warning, unless `tellNotes` is false (a read again of the job opened).
bool Read1DJobFile(const QString& FileName, bool tellNotes = true);

// The reading itself: replaces the fields of the current job, freshly
// initialised (InitializeJobData, one-dimensional), by those of the file's
// bytes; throws TJobFileFormatError where the file is no job of this kind.
// `notes` (when given) receives the values that took their defaults.
void Parse1DJobBytes(QByteArray bytes, QStringList* notes = nullptr);

// File types of the main window's open and save dialogs.
struct TJobFileDialogSetup {
    QString Filter;           // "Description|pattern|Description|pattern"
    QString DefaultExtension; // without the dot
    // The same filter as Qt's file dialogs take it: "Description (pattern)".
    QStringList NameFilters() const;
};
extern TJobFileDialogSetup OpenDialogSetup, SaveDialogSetup;

// Gives both dialogs the job-file filter and the default extension "Calidrex".
void SetJobFileFilters();
