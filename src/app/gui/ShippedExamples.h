#pragma once
// The example jobs shipped with the program stay as they were shipped: a job
// opened from their folder is opened from a copy in the user's data folder,
// so that its report, and a Save, go where the user may write.

#include <QString>

// True when `folder` is a folder of shipped example jobs: the installed one
// (ExampleFolder) or the source tree's.
bool IsShippedExamplesFolder(const QString& folder);

// The job file to open for `path`: `path` itself, unless it lies in a folder of
// shipped examples; then its copy in "examples" under the user's data folder
// (made when missing; a copy there that differs from the shipped file is the
// user's and stays, the new copy taking a free name beside it, as it does
// beside a link of that name, wherever it leads). `path` itself
// when no copy can be made.
QString UserCopyOfShippedJob(const QString& path);
