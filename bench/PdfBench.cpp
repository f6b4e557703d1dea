// Writing a document of text-only pages (about 4 KB of content each, deflated)
// with the direct streaming save.
#include "pdf/PdfDocument.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {
void BM_PdfTextPages(benchmark::State& state)
{
    const int pages = std::getenv("CALIDREX_BENCH_SMOKE") ? 5 : int(state.range(0));
    for (auto _ : state) {
        qpdf::TPdfMemoryStream out;
        qpdf::TPdfDocument doc(false, 0, false, nullptr,
                               {[] { return 45000.0; }, qpdf::PdfSeededRandom(1), nullptr});
        doc.SaveToStreamDirectBegin(out);
        for (int p = 0; p < pages; ++p) {
            qpdf::TPdfWrite& w = doc.AddPage()->Contents()->Writer();
            w.Add("BT\n/F1 10 Tf\n");
            for (int line = 0; line < 60; ++line) {
                w.AddWithSpace(56.7).AddWithSpace(800.0 - line * 12.5).Add("Td (");
                w.AddEscapeText("Layer temperature after 30 minutes: ").Add(p * 60 + line).Add(") Tj\n");
            }
            w.Add("ET\n");
            doc.SaveToStreamDirectPageFlush();
        }
        doc.SaveToStreamDirectEnd();
        benchmark::DoNotOptimize(out.Data().size());
    }
    state.counters["pages/s"] = benchmark::Counter(double(pages) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PdfTextPages)->Arg(1000)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
