#pragma once
// The example job's report, calculated once into a private folder, for the
// benchmarks of what is done with a finished report (small job in smoke runs).

#include "BenchSupport.h"

#include "app/CalidrexDecla.h"
#include "app/JobFile1D.h"
#include "platform/richtext/RichTextFile.h"
#include "report/RunCalculation1D.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>

struct TExampleReport {
    QTemporaryDir folder;
    QTextDocument document;

    TExampleReport()
    {
        qputenv("XDG_CONFIG_HOME", folder.filePath(QStringLiteral("config")).toUtf8());
        const QString job = folder.filePath(QStringLiteral("Example.Calidrex"));
        QFile::copy(BenchSmoke() ? QStringLiteral(CALIDREX_SMALL_JOB) : QStringLiteral(CALIDREX_EXAMPLE_JOB), job);
        InitializeJobData();
        Read1DJobFile(job);
        JobFileName = job;
        RunCalculation1D();
        LoadTextFile(folder.filePath(QStringLiteral("Example.TMU")), document);
    }
};
