#pragma once
// The program's own files have one writer each. A job's file is written only
// by the job writer; the open job's report only by the report writer and the
// editor's save of that report; the settings files (the graph size files with
// them) only by the settings store; a material-property file only by the
// material writers. Every other writer of the program (the editor's saves,
// exports, prints to a file, pictures, the drivers' CSV, bug reports) is
// refused them: the common save check (SaveTargetFault) asks JobFileWriteFault.

#include <QString>

// True when `path` is `file`: the same file, also through a link or as
// another name of it, or its name in another letter case, which a file system
// that ignores case takes for one.
bool IsSameFile(const QString& path, const QString& file);

// True when `path` is the file the open job was read from or saved to
// (JobFileOnDisk), as IsSameFile compares.
bool IsOpenJobFile(const QString& path);

// True when `path` is the open job's report (ReportFileOf the job's file,
// JobFileOnDisk), as IsSameFile compares.
bool IsOpenJobReport(const QString& path);

// What the job readers make of the file, the open job, its results, the
// session and the settings left exactly as they are: 1 the
// one-dimensional reader reads it as a job, 3 the three-dimensional one, 0
// neither (also a file that cannot be read, or not as a regular file). The
// readers fill the job's fields, which belong to the main thread: on any
// other thread -1 (not known).
int JobKindByReaders(const QString& FileName);

// The material-file reader: true when the bytes hold material properties (also
// a damaged file that begins as a material file does). Set by the unit of the
// material files, which lies above this one.
void SetMaterialFileReader(bool (*reads)(const QByteArray& bytes));

// True when something of the name ".TempData" (in any letter case) is at
// `path`, or when `path` is an existing file that the material reader takes
// for material properties (without a reader only the name tells).
bool IsMaterialFile(const QString& path);

// Why a writer may not write `path`, naming the file; empty when it may. A
// writer other than the job writer (SavingOwnFile) is refused the open job's
// file (IsOpenJobFile) and an existing file that holds a job of either
// dimension: one that a job reader reads (JobKindByReaders; off the main
// thread only the first lines tell), or one whose first lines say it is a job
// (JobKindByContent), also when its reading goes wrong. A writer other than
// the report's writers is refused the open job's report; one other than the
// settings store the settings files (TRegistryIni::OwnFiles); one other than
// the material writers a file that holds material properties (IsMaterialFile).
QString JobFileWriteFault(const QString& path);
