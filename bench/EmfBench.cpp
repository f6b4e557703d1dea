// Speed of page recordings: a full report page of text (60 lines of 90
// characters, laid out beforehand) recorded at 600 dpi, and the recorded page
// read and played onto a 96-dpi A4 image.

#include "platform/emf/EmfPaintDevice.h"
#include "platform/emf/EmfPlayer.h"
#include "platform/emf/EmfReader.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Each page has 60 single-line layouts, and each line is cut to at most 90 characters.
constexpr int Lines = 60;
constexpr int Columns = 90;
const QSize A4At600(4961, 7016);
const QSize A4At96(794, 1123);

// The lines of the page, laid out for the 600-dpi page.
std::vector<std::unique_ptr<QTextLayout>> PageLines(const QPaintDevice& device)
{
    const QString words = QStringLiteral("Temperature 1006.3 degrees at 90 min in layer 3 of concrete, "
                                         "conductivity 1.33 W/mK; density 2300 kg/m3, ");
    std::vector<std::unique_ptr<QTextLayout>> lines;
    const QFont font(QStringLiteral("Liberation Mono"), 9);
    for (int i = 0; i < Lines; ++i) {
        QString text = words + words;
        text = text.mid(i % 20, Columns);
        // The layout is built on the 600-dpi device so its metrics match the page. The cache keeps
        // the laid-out glyphs, so the timed loop only draws them.
        auto layout = std::make_unique<QTextLayout>(text, font, &device);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        layout->createLine();
        layout->endLayout();
        lines.push_back(std::move(layout));
    }
    return lines;
}

QByteArray RecordPage(const std::vector<std::unique_ptr<QTextLayout>>& lines)
{
    emf::EmfPaintDevice device(A4At600, 600);
    {
        // The painter lives in its own block, so painting has ended before finish() takes the
        // recording.
        QPainter p(&device);
        for (int i = 0; i < Lines; ++i)
            lines[std::size_t(i)]->draw(&p, QPointF(600, 600 + 100 * i));
    }
    return device.finish();
}

void BM_RecordTextPage(benchmark::State& state)
{
    // The reference device only supplies metrics for the layouts. Nothing is painted on it.
    const emf::EmfPaintDevice reference(A4At600, 600);
    const auto lines = PageLines(reference);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray page = RecordPage(lines);
        // Holds the size of the last recording, reported afterwards as the "bytes" counter.
        bytes = std::size_t(page.size());
        benchmark::DoNotOptimize(page.constData());
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_RecordTextPage)->Unit(benchmark::kMillisecond);

void BM_PlayTextPage(benchmark::State& state)
{
    const emf::EmfPaintDevice reference(A4At600, 600);
    // The page is recorded once, before the timed loop. Only reading and playback are measured.
    const QByteArray page = RecordPage(PageLines(reference));
    QImage image(A4At96, QImage::Format_RGB32);
    for (auto _ : state) {
        // Each playback starts from the same white image.
        image.fill(Qt::white);
        QPainter p(&image);
        // The reader is built inside the loop, so parsing the recording counts toward every run.
        const emf::EmfReader file(page);
        emf::EmfPlayer player;
        // The target is the whole 794 × 1123 image, so the 600-dpi page is scaled down onto it.
        benchmark::DoNotOptimize(player.play(file, p, QRectF(QPointF(0, 0), QSizeF(A4At96))));
    }
}
BENCHMARK(BM_PlayTextPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Overwrite flag 0 keeps a platform the caller already set; otherwise offscreen is used. The
    // GUI application must exist before any font or layout is made.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
