// Speed of the report's PDF export: the example job's report (about 130 pages)
// cut into A4 pages at the screen resolution, recorded and rendered into a PDF
// file with embedded font subsets. CALIDREX_BENCH_KEEP=<path> keeps a copy of
// the file for a look; CALIDREX_BENCH_SMOKE=1 uses a small job instead.

#include "app/CalidrexDecla.h"
#include "app/JobFile1D.h"
#include "pdf/ReportPages.h"
#include "platform/richtext/RichTextFile.h"
#include "report/RunCalculation1D.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

QTemporaryDir* Folder = nullptr;
QTextDocument* Report = nullptr;

bool Smoke()
{
    const char* s = std::getenv("CALIDREX_BENCH_SMOKE");
    return s && *s == '1';
}

void Prepare()
{
    Folder = new QTemporaryDir;
    qputenv("XDG_CONFIG_HOME", Folder->filePath(QStringLiteral("config")).toUtf8());
    const QString job = Folder->filePath(QStringLiteral("Example.Calidrex"));
    QFile::copy(Smoke() ? QStringLiteral(CALIDREX_SMALL_JOB) : QStringLiteral(CALIDREX_EXAMPLE_JOB), job);
    InitializeJobData();
    Read1DJobFile(job);
    JobFileName = job;
    RunCalculation1D();
    Report = new QTextDocument;
    LoadTextFile(Folder->filePath(QStringLiteral("Example.TMU")), *Report);
}

void ExportPdf(benchmark::State& state)
{
    const QString file = Folder->filePath(QStringLiteral("Example.pdf"));
    for (auto _ : state) {
        const qpdf::TReportExportResult result = qpdf::ExportReportDocument(*Report, {}, file);
        if (!result.Written)
            state.SkipWithError(qPrintable(result.Error));
    }
    state.counters["pages"] = double(qpdf::ReportPageStarts(*Report, {}).size());
    state.counters["bytes"] = double(QFileInfo(file).size());
    const QByteArray keep = qgetenv("CALIDREX_BENCH_KEEP");
    if (!keep.isEmpty()) {
        QFile::remove(QString::fromLocal8Bit(keep));
        QFile::copy(file, QString::fromLocal8Bit(keep));
    }
}
BENCHMARK(ExportPdf)->Unit(benchmark::kMillisecond);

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
    delete Report;
    delete Folder;
    return 0;
}
