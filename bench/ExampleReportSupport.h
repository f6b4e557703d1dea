#pragma once
// The example job's report, calculated once into a private folder, for the
// benchmarks of what is done with a finished report (small job in smoke runs).

#include "BenchSupport.h"

#include "app/CalidrexDecla.h"
#include "app/JobFile1D.h"
#include "platform/richtext/RichTextFile.h"
#include "report/RunCalculation1D.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>

#include <benchmark/benchmark.h>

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

// The report of the running benchmarks (set while RunExampleReportBenchmarks runs).
inline TExampleReport*& ExampleReport()
{
    static TExampleReport* report = nullptr;
    return report;
}

// The program's main: offscreen Qt, the report calculated once, the benchmarks run.
inline int RunExampleReportBenchmarks(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitializeDeclarations();
    TExampleReport example;
    ExampleReport() = &example;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ExampleReport() = nullptr;
    return 0;
}
