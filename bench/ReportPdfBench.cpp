// Speed of the report's PDF export: the example job's report (about 130 pages)
// cut into A4 pages at the screen resolution, recorded and rendered into a PDF
// file with embedded font subsets. CALIDREX_BENCH_KEEP=<path> keeps a copy of
// the file for a look; CALIDREX_BENCH_SMOKE=1 uses a small job instead.

#include "ExampleReportSupport.h"

#include "app/CalidrexDecla.h"
#include "pdf/ReportPages.h"

#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

namespace {

void ExportPdf(benchmark::State& state)
{
    const QString file = ExampleReport()->folder.filePath(QStringLiteral("Example.pdf"));
    for (auto _ : state) {
        const qpdf::TReportExportResult result = qpdf::ExportReportDocument(ExampleReport()->document, {}, file);
        if (!result.Written)
            state.SkipWithError(qPrintable(result.Error));
    }
    state.counters["pages"] = double(qpdf::ReportPageStarts(ExampleReport()->document, {}).size());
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
    return RunExampleReportBenchmarks(argc, argv);
}
