// Speed of the report in the results editor.
//
//   ReadReport:    the example job's report (about 220 KB of RTF) into a QTextDocument.
//   WriteReport:   that document back to RTF.
//   CalculateRoad: the Calculate command on the example: save, report,
//                  calculation, results, editor open (the graph window is not
//                  part of the program yet).
//
// CALIDREX_BENCH_SMOKE=1 uses a small job instead of the example.

#include "BenchSupport.h"

#include "app/CalculationProgress.h"
#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/JobFile1D.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"
#include "report_editor/CalculationCommands.h"
#include "report_editor/CalidrexEditor.h"
#include "report/RunCalculation1D.h"
#include "solver1d/Solver1D.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>

#include <benchmark/benchmark.h>

namespace {

QTemporaryDir* Folder = nullptr;
QString Job;
QByteArray Report;

void LoadJob()
{
    InitializeJobData();
    Read1DJobFile(Job);
    JobFileName = Job;
    JobModified = false;
    SuppressAutoSave = false;
}

void Prepare()
{
    Folder = new QTemporaryDir;
    Job = Folder->filePath(QStringLiteral("Example.Calidrex"));
    QFile::copy(BenchSmoke() ? QStringLiteral(CALIDREX_SMALL_JOB) : QStringLiteral(CALIDREX_EXAMPLE_JOB), Job);
    LoadJob();
    RunCalculation1D();
    QFile f(Folder->filePath(QStringLiteral("Example.TMU")));
    f.open(QIODevice::ReadOnly);
    Report = f.readAll();
}

void ReadReport(benchmark::State& state)
{
    for (auto _ : state) {
        QTextDocument doc;
        ReadRtf(Report, doc);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * Report.size());
    state.counters["report_bytes"] = double(Report.size());
}
BENCHMARK(ReadReport)->Unit(benchmark::kMillisecond);

void WriteReport(benchmark::State& state)
{
    QTextDocument doc;
    ReadRtf(Report, doc);
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteRtf(doc).size());
}
BENCHMARK(WriteReport)->Unit(benchmark::kMillisecond);

void CalculateRoad(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        LoadJob();
        state.ResumeTiming();
        Berekening1Click();
        state.PauseTiming();
        delete EditForm;
        state.ResumeTiming();
    }
}
BENCHMARK(CalculateRoad)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitializeDeclarations();
    Prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete Folder;
    return 0;
}
