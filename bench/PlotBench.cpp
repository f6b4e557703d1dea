// Drawing speed of the XY plot: 20 series of 25,000 points into a 1600 x 1000 image.
#include "BenchSupport.h"

#include "charts/sgr_data.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Temperature histories: smooth curves with some noise, x the time. Argument 0:
// solid one-pixel lines; 1: dashed lines, which are drawn segment by segment.
void DrawPlotOfHistories(benchmark::State& state)
{
    const bool dashed = state.range(0) == 1;
    const bool smoke = BenchSmoke();
    // Smoke runs draw 2 series of 1000 points instead of 20 of 25,000.
    const int series = smoke ? 2 : 20, points = smoke ? 1000 : 25000;
    Tsp_XYPlot plot;
    plot.resize(1600, 1000);
    // All four axis limits are automatic, so the plot fits its ranges to the data.
    plot.LeftAxis()->SetAutoMin(true);
    plot.LeftAxis()->SetAutoMax(true);
    plot.BottomAxis()->SetAutoMin(true);
    plot.BottomAxis()->SetAutoMax(true);
    std::vector<std::unique_ptr<Tsp_XYLine>> lines;
    std::vector<double> x(static_cast<std::size_t>(points)), y(static_cast<std::size_t>(points));
    for (int s = 0; s < series; ++s) {
        for (int i = 0; i < points; ++i) {
            // t runs from 0 to just under 120; the last point is 120·(points − 1)/points.
            const double t = 120.0 * i / points;
            x[std::size_t(i)] = t;
            // Series s rises from 20 toward 1120 − 40·s with time constant 10 + 3·s, plus sine
            // noise of ±15. Series 0 approaches 1120.
            y[std::size_t(i)] = 20 + (1100 - 40 * s) * (1 - std::exp(-t / (10 + 3 * s))) + 15 * std::sin(i * 0.7 + s);
        }
        auto l = std::make_unique<Tsp_XYLine>();
        // Hue 17·s gives 20 different hues, up to 323.
        l->LineAttr().SetColor(QColor::fromHsv(s * 17 % 360, 200, 180));
        if (dashed)
            l->LineAttr().SetStyle(Qt::DashLine);
        l->AddXYArrays(x.data(), y.data(), points);
        // lines is declared after plot, so the lines are destroyed before the plot.
        l->SetPlot(&plot);
        lines.push_back(std::move(l));
    }
    QImage img(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&img);
        plot.DrawPlot(&p, img.width(), img.height());
        // The painter is ended before the image bits are read.
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
    state.counters["points"] = double(series) * points;
}

} // namespace

BENCHMARK(DrawPlotOfHistories)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Offscreen is used only when no platform is set already.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
