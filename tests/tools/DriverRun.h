#pragma once
// What the test drivers calidrex_run1d and calidrex_run3d share around their
// run: the CSV file written as the program's saves are, and a memory failure
// said as such.

#include "app/JobChecks.h"
#include "app/JobFileCommon.h"
#include "app/ResourceLocalizer.h"
#include "platform/PathBytes.h"
#include "platform/SaveFile.h"
#include "platform/TerminationCleanup.h"
#include "solver1d/MaterialFile.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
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

// Says why the CSV cannot be written (a folder that takes no new file says
// that another folder is needed); the exit code 3.
inline int CsvRefused(const QString& csvFile, const QString& reason)
{
    if (const QString folder = FolderRefusesFileText(csvFile); !folder.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(folder));
    else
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

// A driver's command line: the job file, the options given and their values.
struct TDriverCommandLine {
    QString jobFile;
    QHash<QString, QString> values; // option -> value, for the options that take one
    QSet<QString> given;            // every option given
};

// Reads a driver's command line: JOBFILE, the options of `valued` (each takes
// the next argument as its value) and of `flags` (none). An option given twice,
// an empty value (also an empty JOBFILE) or a missing one is refused: the usage
// line and the reason on stderr, exit code 64, as for anything else that does not
// fit (an unknown option, a second job file, no job file). Exit code 2 stays the
// job file's own: it could not be read.
// Returns 0 when the line is good.
inline int ReadDriverCommandLine(const QStringList& args, const QStringList& valued, const QStringList& flags,
                                 const char* usage, TDriverCommandLine& line)
{
    const auto refuse = [usage](int code, const QString& why) {
        if (!why.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(why));
        std::fprintf(stderr, "usage: %s\n", usage);
        return code;
    };
    bool jobGiven = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (valued.contains(a) || flags.contains(a)) {
            if (line.given.contains(a))
                return refuse(64, QStringLiteral("%1 is given more than once").arg(a));
            line.given.insert(a);
            if (flags.contains(a))
                continue;
            if (i + 1 >= args.size())
                return refuse(64, QStringLiteral("%1 needs a value").arg(a));
            const QString& value = args[++i];
            if (value.isEmpty())
                return refuse(64, QStringLiteral("%1 is given an empty value").arg(a));
            line.values.insert(a, value);
        } else if (!jobGiven && !a.startsWith(QLatin1String("--"))) {
            if (a.isEmpty())
                return refuse(64, QStringLiteral("the job file's name is empty"));
            jobGiven = true;
            line.jobFile = a;
        } else {
            return refuse(64, {});
        }
    }
    return jobGiven ? 0 : refuse(64, {});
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
