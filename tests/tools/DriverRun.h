#pragma once
// What the test drivers calidrex_run1d and calidrex_run3d share around their
// run: the CSV file written as the program's saves are, and a memory failure
// said as such.

#include "app/JobChecks.h"
#include "app/ResourceLocalizer.h"
#include "platform/PathBytes.h"
#include "platform/SaveFile.h"
#include "platform/TerminationCleanup.h"
#include "solver1d/MaterialFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <new>

// Why `csvFile` may not take the CSV of the job `jobFile`, checked before the
// calculation: it is the job, one of the run's other outputs (`outputs`), or a
// path no save may go to (SaveTargetFault). Empty when it may, or for no file.
// The CSV's name is the program's output: a link there goes, never written through.
inline QString DriverCsvFault(const QString& jobFile, const QString& csvFile, const QStringList& outputs = {})
{
    if (csvFile.isEmpty())
        return {};
    for (const QString& output : outputs)
        if (SameFileOnDisk(csvFile, output, TSaveName::Made))
            return QStringLiteral("This is an output of the run itself: ") + output;
    const TProtectedFromSaves keepJob(jobFile);
    return SaveTargetFault(csvFile, TSaveName::Made);
}

// Says why the CSV cannot be written; the exit code 3.
inline int CsvRefused(const QString& csvFile, const QString& reason)
{
    std::fprintf(stderr, "cannot write %s: %s\n", PathToBytes(csvFile).constData(), qPrintable(reason));
    return 3;
}

// Writes `csvFile` row by row through `put` (which adds a line), never over the
// job itself; an old file stays until the new one is whole. 0, or 3 with the
// reason on stderr; an empty name writes nothing.
inline int WriteDriverCsv(const QString& jobFile, const QString& csvFile,
                          const std::function<void(const std::function<bool(const QByteArray&)>&)>& rows)
{
    if (csvFile.isEmpty())
        return 0;
    const TProtectedFromSaves keepJob(jobFile);
    TReplacementFile file;
    QString reason;
    if (file.Open(csvFile, TSaveName::Made, &reason)) {
        rows([&](const QByteArray& line) { return file.Write(line + '\n'); });
        if (file.Commit(&reason))
            return 0;
    }
    return CsvRefused(csvFile, reason);
}

// The arguments of a driver: file names keep their bytes (PathBytes.h).
inline QStringList DriverArguments(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << PathFromBytes(QByteArray(argv[i]));
    return args;
}

// Runs a driver: the growing report is removed on a termination signal, and a
// memory failure gives its message and exit code 1.
inline int RunDriver(const std::function<int()>& run)
{
    InstallTerminationCleanup();
    GuardMaterialFiles(); // no output over a material file

    try {
        return run();
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s\n", qPrintable(LoadUIText(JobText::OutOfMemory)));
        return 1;
    }
}
