#pragma once
// What the test drivers calidrex_run1d and calidrex_run3d share around their
// run: the CSV file written as the program's saves are, and a memory failure
// said as such.

#include "app/JobChecks.h"
#include "app/ResourceLocalizer.h"
#include "platform/SaveFile.h"
#include "platform/TerminationCleanup.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <new>

// Writes `csvFile` row by row through `put` (which adds a line), never over the
// job itself; an old file stays until the new one is whole. 0, or 3 with the
// reason on stderr; an empty name writes nothing.
inline int WriteDriverCsv(const QString& jobFile, const QString& csvFile,
                          const std::function<void(const std::function<bool(const QByteArray&)>&)>& rows)
{
    if (csvFile.isEmpty())
        return 0;
    const TProtectedFromSaves keepJob(jobFile);
    QSaveFile file(csvFile);
    QString reason;
    if (OpenSaveFile(file, &reason)) {
        errno = 0;
        bool ok = true;
        rows([&](const QByteArray& line) { return ok = ok && file.write(line + '\n') == line.size() + 1; });
        if (ok && CommitSaveFile(file))
            return 0;
        reason = SaveFailureReason(file, errno);
        file.cancelWriting();
    }
    std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(csvFile), qPrintable(reason));
    return 3;
}

// Runs a driver: the growing report is removed on a termination signal, and a
// memory failure gives its message and exit code 1.
inline int RunDriver(const std::function<int()>& run)
{
    InstallTerminationCleanup();
    try {
        return run();
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s\n", qPrintable(LoadUIText(JobText::OutOfMemory)));
        return 1;
    }
}
