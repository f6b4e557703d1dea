// Rendering recorded report pages of text into PDF: 100 pages of 50 lines,
// recorded once with the page-recordings writer, rendered and saved per run.
#include "BenchSupport.h"

#include "pdf/PdfDocument.h"
#include "pdf/PdfRenderEmf.h"
#include "platform/emf/EmfPaintDevice.h"
#include "platform/emf/EmfReader.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

std::vector<QByteArray> RecordPages(int pages)
{
    std::vector<QByteArray> out;
    QFont font(QStringLiteral("Liberation Sans"));
    // A 40-pixel font on a 600-dpi page.
    font.setPixelSize(40);
    for (int p = 0; p < pages; ++p)
        out.push_back(emf::RecordEmfPage(QSize(4961, 7016), 600, [&](QPainter& painter) {
            painter.setFont(font);
            for (int line = 0; line < 50; ++line)
                painter.drawText(300, 400 + line * 120,
                                 QStringLiteral("Layer %1: temperature after %2 minutes is %3 degrees")
                                     .arg(line % 25 + 1)
                                     .arg(p * 30)
                                     .arg(20 + line * 7.5));
            painter.drawLine(300, 6800, 4600, 6800);
        }));
    return out;
}

void BM_PdfRenderRecordedPages(benchmark::State& state)
{
    const int pages = BenchSmoke() ? 2 : int(state.range(0));
    // Recording and reader construction happen before the timed loop, so each run measures only
    // rendering and saving.
    const std::vector<QByteArray> recorded = RecordPages(pages);
    std::vector<emf::EmfReader> readers;
    for (const QByteArray& page : recorded)
        readers.emplace_back(page);
    qpdf::TPdfRenderOptions options;
    // The scale 96/600 = 0.16 maps recording coordinates down; the page width 4961 becomes about
    // 793.8.
    options.ScaleX = options.ScaleY = 96.0f / 600.0f;
    for (auto _ : state) {
        qpdf::TPdfMemoryStream out;
        qpdf::TPdfDocument doc(false, 0, false, nullptr,
                               {[] { return 45000.0; }, qpdf::PdfSeededRandom(1), nullptr});
        doc.SaveToStreamDirectBegin(out);
        for (const emf::EmfReader& reader : readers) {
            doc.AddPage();
            // Renders onto the canvas of the page just added, then the page is flushed.
            qpdf::RenderMetaFile(*doc.Canvas(), reader, options);
            doc.SaveToStreamDirectPageFlush();
        }
        doc.SaveToStreamDirectEnd();
        benchmark::DoNotOptimize(out.Data().size());
    }
    state.counters["pages/s"] = benchmark::Counter(double(pages) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PdfRenderRecordedPages)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
