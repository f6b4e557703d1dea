#pragma once
// The name of the job's file, owned here.
//
// The job carries one name, JobFileName. The report steps turn it into the
// report's name (".TMU"), so every road that reads or writes the job file again
// (calculation, echo, numerical output, graph, save, save as, the caption)
// takes the file's name from JobFileOf: a job read from "wall.calidrex" is
// written back to "wall.calidrex", never to a "wall.Calidrex" beside it.

#include <QString>

// The extension of a job file of the current dimension: ".Calidrex3D" or ".Calidrex".
QString JobExtension();

// `FileName` without its extension (from the last "." of its last part).
QString WithoutExtension(const QString& FileName);

// The file name with its extension (from the last "." of the name) replaced by
// `Extension`, which includes the dot.
QString ChangeFileExt(const QString& FileName, const QString& Extension);

// True when the name ends in `Extension` (with its dot), in any letter case.
bool HasExtension(const QString& FileName, const QString& Extension);

// The job file that `FileName` names: the job's own file or, after a report
// step, its report. A name that carries the job extension (in any letter case)
// is kept; otherwise the file the job was read from or saved to
// (JobFileOnDisk) when it is the same name with the job extension; otherwise
// the name with the job extension. An untitled job stays untitled.
QString JobFileOf(const QString& FileName);
