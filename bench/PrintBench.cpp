// Speed of printing the report.
//
//   PaginateAndRecord: the example job's report (about 125 pages) laid out for
//                      A4 at 600 dpi and every page recorded as a metafile.
//   Preview:           the whole print preview: header and footer rows, frame
//                      lines, the pages recorded and stored as compressed page
//                      files, the preview window on the first page.
//
// CALIDREX_BENCH_SMOKE=1 uses a small job instead of the example.

#include "app/CalidrexDecla.h"
#include "app/JobFile1D.h"
#include "platform/emf/EmfPaintDevice.h"
#include "platform/richtext/RichTextFile.h"
#include "platform/richtext/RichTextPaginator.h"
#include "report/RunCalculation1D.h"
#include "report_editor/RichPreview.h"
#include "report_editor/RichPrint.h"

#include <QApplication>
#include <QFile>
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

void PaginateAndRecord(benchmark::State& state)
{
    const QSize page(4961, 7016); // A4 at 600 dpi
    const QSizeF rect(4015, 5931);
    int pages = 0;
    for (auto _ : state) {
        emf::EmfPaintDevice measure(page, 600);
        TRichTextPaginator paginator(*Report, &measure, rect);
        int next = 0;
        pages = 0;
        do {
            const int from = next;
            const QByteArray bytes = emf::RecordEmfPage(page, 600, [&](QPainter& p) {
                next = paginator.formatRange(from, &p, QPointF(449, 567));
            });
            benchmark::DoNotOptimize(bytes.size());
            ++pages;
        } while (next < paginator.textLength());
    }
    state.counters["pages"] = pages;
}
BENCHMARK(PaginateAndRecord)->Unit(benchmark::kMillisecond);

void Preview(benchmark::State& state)
{
    SetSystemPrinter(nullptr); // A4 at 600 dpi
    TRichPrinter printer;
    printer.ShowProgress = false;
    printer.PageBorders = pbTop | pbBottom | pbLeft | pbRight;
    int pages = 0;
    for (auto _ : state) {
        TRichPreviewForm* preview = printer.PrintRichEditPreview(*Report);
        pages = preview ? preview->PageCount() : 0;
        delete preview;
    }
    state.counters["pages"] = pages;
}
BENCHMARK(Preview)->Unit(benchmark::kMillisecond);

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
