#pragma once
// Only the job writer writes a job file. Every other writer of the program
// (the editor's saves, exports, prints to a file, pictures, material files,
// bug reports, the reports of a run) is refused a job's file: the common save
// check (SaveTargetFault) asks JobFileWriteFault for them.

#include <QString>

// True when `path` is the file the open job was read from or saved to
// (JobFileOnDisk): the same file, also through a link, or its name in another
// letter case, which a file system that ignores case takes for one.
bool IsOpenJobFile(const QString& path);

// Why a writer other than the job writer may not write `path`: it is the open
// job's file (IsOpenJobFile), or an existing file that holds a job of either
// dimension (its first lines say so). The reason names the job; empty when
// the path may be written.
QString JobFileWriteFault(const QString& path);
