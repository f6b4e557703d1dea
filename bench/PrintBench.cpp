// Speed of printing the report.
//
//   PaginateAndRecord: the example job's report (about 125 pages) laid out for
//                      A4 at 600 dpi and every page recorded as a metafile.
//   Preview:           the whole print preview: header and footer rows, frame
//                      lines, the pages recorded and stored as compressed page
//                      files, the preview window on the first page.
//
// CALIDREX_BENCH_SMOKE=1 uses a small job instead of the example.

#include "ExampleReportSupport.h"

#include "app/CalidrexDecla.h"
#include "platform/emf/EmfPaintDevice.h"
#include "platform/richtext/RichTextPaginator.h"
#include "report_editor/RichPreview.h"
#include "report_editor/RichPrint.h"

#include <QFile>

#include <benchmark/benchmark.h>

namespace {

void PaginateAndRecord(benchmark::State& state)
{
    const QSize page(4961, 7016); // A4 at 600 dpi
    const QSizeF rect(4015, 5931);
    int pages = 0;
    for (auto _ : state) {
        emf::EmfPaintDevice measure(page, 600);
        TRichTextPaginator paginator(ExampleReport()->document, &measure, rect);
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
        TRichPreviewForm* preview = printer.PrintRichEditPreview(ExampleReport()->document);
        pages = preview ? preview->PageCount() : 0;
        delete preview;
    }
    state.counters["pages"] = pages;
}
BENCHMARK(Preview)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunExampleReportBenchmarks(argc, argv);
}
