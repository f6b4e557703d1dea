#pragma once
// The name of the job's file and of its report, owned here.
//
// The job carries one name, JobFileName. The report steps turn it into the
// report's name (ReportFileOf), so every road that reads or writes the job file
// again (calculation, echo, numerical output, graph, save, save as, the
// caption) takes the file's name from JobFileOf: a job read from
// "wall.calidrex" is written back to "wall.calidrex", never to a "wall.Calidrex"
// beside it, and a job read from "slab 0.3" stays "slab 0.3" (its report
// "slab 0.3.TMU"), never "slab 0.Calidrex".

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

// The name a job is saved under when the user chose `FileName`: the name as
// it is when it ends in the job extension (in any letter case), else the name
// with the job extension appended ("slab 0.3" gives "slab 0.3.Calidrex"; after
// a dot at its end without a second dot: "slab." gives "slab.Calidrex").
QString SaveNameOfJob(const QString& FileName);

// The report of the job that `FileName` names: the job file's name with its
// job extension replaced by ".TMU", or ".TMU" appended to a name without the
// job extension ("slab 0.3" gives "slab 0.3.TMU"). A name that already is a
// report's (it ends in ".TMU" and is not the job's own file) stays.
QString ReportFileOf(const QString& FileName);

// The job file that `FileName` names: the job's own file or, after a report
// step, its report. A name that carries the job extension (in any letter case)
// is kept; otherwise the file the job was read from or saved to (JobFileOnDisk),
// when that holds a job of the current dimension and `FileName` is that file
// or its report; otherwise the name with the job extension in place of a
// report's ".TMU" or the other dimension's job extension, or appended. An
// untitled job stays untitled.
QString JobFileOf(const QString& FileName);

// The job file's name without its job extension, the stem that files made
// beside the job take ("slab 0.3.Calidrex" and "slab 0.3" give "slab 0.3").
QString JobFileStem(const QString& FileName);
