// Writing a document of text-only pages (about 4 KB of content each, deflated)
// with the direct streaming save.
#include "BenchSupport.h"

#include "pdf/PdfDocument.h"
#include "platform/fonts/FontLibrary.h"

#include <benchmark/benchmark.h>

namespace {
void BM_PdfTextPages(benchmark::State& state)
{
    // Smoke runs write 5 pages whatever the argument.
    const int pages = BenchSmoke() ? 5 : int(state.range(0));
    for (auto _ : state) {
        qpdf::TPdfMemoryStream out;
        // A new document is made in every iteration, with the same fixed arguments each time: a
        // function always returning 45000.0 and a random source seeded with 1.
        qpdf::TPdfDocument doc(false, 0, false, nullptr,
                               {[] { return 45000.0; }, qpdf::PdfSeededRandom(1), nullptr});
        // Calls come in this order: Begin, one page flush after each page's content, then End.
        doc.SaveToStreamDirectBegin(out);
        for (int p = 0; p < pages; ++p) {
            qpdf::TPdfWrite& w = doc.AddPage()->Contents()->Writer();
            // BT opens a PDF text object and /F1 10 Tf selects font resource F1 at size 10. ET
            // closes the object below.
            w.Add("BT\n/F1 10 Tf\n");
            for (int line = 0; line < 60; ++line) {
                // PDF puts operands before their operator, so both numbers are written ahead of
                // Td. The second operand drops by 12.5 per line.
                w.AddWithSpace(56.7).AddWithSpace(800.0 - line * 12.5).Add("Td (");
                w.AddEscapeText("Layer temperature after 30 minutes: ").Add(p * 60 + line).Add(") Tj\n");
            }
            w.Add("ET\n");
            doc.SaveToStreamDirectPageFlush();
        }
        doc.SaveToStreamDirectEnd();
        // Reading the output size keeps the whole save from being optimised away.
        benchmark::DoNotOptimize(out.Data().size());
    }
    // kIsRate divides pages × iterations by the elapsed time, giving pages per second.
    state.counters["pages/s"] = benchmark::Counter(double(pages) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PdfTextPages)->Arg(1000)->Unit(benchmark::kMillisecond);

// The same through the canvas: a TrueType face (an embedded subset), some Greek
// through its Unicode companion, and a standard font.
void BM_PdfCanvasTextPages(benchmark::State& state)
{
    const int pages = BenchSmoke() ? 2 : int(state.range(0));
    for (auto _ : state) {
        qpdf::TPdfMemoryStream out;
        qpdf::TPdfDocument doc(false, 0, false, nullptr,
                               {[] { return 45000.0; }, qpdf::PdfSeededRandom(1), nullptr});
        doc.SaveToStreamDirectBegin(out);
        for (int p = 0; p < pages; ++p) {
            doc.AddPage();
            qpdf::TPdfCanvas& c = *doc.Canvas();
            for (int line = 0; line < 60; ++line) {
                c.SetFont(line % 10 == 0 ? "Courier" : "Arial", 10, 0);
                // The text is UTF-16 and holds Δ and °, which are outside plain ASCII.
                c.TextOutW(56.7, 800.0 - line * 12.5, u"Layer temperature \u0394T after 30 minutes: 812.4 \u00B0C");
            }
            doc.SaveToStreamDirectPageFlush();
        }
        doc.SaveToStreamDirectEnd();
        benchmark::DoNotOptimize(out.Data().size());
    }
    state.counters["pages/s"] = benchmark::Counter(double(pages) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PdfCanvasTextPages)->Arg(200)->Unit(benchmark::kMillisecond);

// Subsetting DejaVu Sans (about 700 KB) to 80 characters and filtering its tables.
void BM_FontSubset(benchmark::State& state)
{
    const auto where = fonts::MatchFace("DejaVu Sans", false, false);
    const auto face = where ? fonts::TFontFace::Load(*where) : nullptr;
    // A face that is not found or fails to load skips the benchmark with a message instead of
    // failing it.
    if (!face) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    std::vector<char32_t> keep;
    // Keeps the 80 code points 32 to 111.
    for (char32_t c = 32; c < 112; ++c)
        keep.push_back(c);
    for (auto _ : state)
        benchmark::DoNotOptimize(fonts::FilterFontTables(fonts::SubsetFont(face->FileData(), 0, keep)).size());
}
BENCHMARK(BM_FontSubset)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
