// Drawing speed of the 3D picture: a 50 x 50 x 50 model in temperature mode with
// contour lines into a 1600 x 1000 image (argument 0), the grid picture of the
// same model (argument 1), and the temperature picture onto a vector target, a
// QPicture as for printing and copying (argument 2).
#include "BenchSupport.h"

#include "views3d/CalidrexTeken3D.h"

#include "app/CalidrexDecla.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPicture>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

namespace {

// Resets every global, then builds an n-by-n-by-n node grid spanning 1 by 0.8 by 0.6. It has one
// material category and a temperature field at output time 1.
void MakeModel(int n)
{
    ResetAll();
    TData3D& m = Model3D;
    m.NX = m.NY = m.NZ = n;
    m.RasterCoordinaten.assign(
        size_t(n), std::vector<std::vector<VectorType>>(size_t(n), std::vector<VectorType>(size_t(n))));
    // n must be at least 2. For n = 50 the spacing is 1/49.
    const double h = 1.0 / (n - 1);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k)
                m.RasterCoordinaten[size_t(i)][size_t(j)][size_t(k)] = {i * h, 0.8 * j * h, 0.6 * k * h};
    m.MaxXCoord = 1;
    m.MaxYCoord = 0.8;
    m.MaxZCoord = 0.6;
    m.NCategorien = 1;
    m.CategorieKleuren = {RGBColor(128, 0, 0)};
    m.TekenenCategorie = {true};
    const size_t nodes = size_t(n) * n * n;
    // Node arrays count from 1, so they have nodes + 1 entries, and entry 0 is unused.
    m.CategorieNummer.assign(nodes + 1, 1);
    m.DiameterKnopen = 1;
    m.KnoopnummersIndicatie = true;
    m.KeuzePlotVlak = -1;
    m.ContourLijnenTonen = true;
    m.WaardenContLijnTonen = true;
    m.WelkVlakKnopenZichtbaar = 0;
    OutputTimeCount = 1;
    // Two time rows, 0 and 1, both filled with 20. Row 1 is then filled node by node below.
    m.TN3D.assign(2, std::vector<double>(nodes + 1, 20));
    size_t node = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k)
                m.TN3D[1][++node] =
                    20 + 1000 * std::exp(-3.0 * k * h) * (0.7 + 0.3 * std::cos(4.0 * i * h)) + 50 * j * h;
    PanX3D = CentredPanX3D;
}

void DrawModel(benchmark::State& state)
{
    const bool smoke = BenchSmoke();
    // The smoke run uses 8 nodes per side, 512 nodes in all, instead of 125000.
    const int n = smoke ? 8 : 50;
    MakeModel(n);
    // Arguments 0 and 2 draw temperatures, and argument 1 draws the grid.
    PlotTemperatures3D = state.range(0) != 1;
    const bool vector = state.range(0) == 2;
    QImage img(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    // 3780 dots per metre is about 96 dots per inch.
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    TPicture3DWindow window;
    window.TimeIndex = 1;
    window.TimeText = QStringLiteral("  60 min.");
    for (auto _ : state) {
        if (vector) {
            // A new QPicture is made on each pass, so recordings do not pile up from one pass to
            // the next.
            QPicture picture;
            QPainter p(&picture);
            Draw3DPicture(p, img.width(), img.height(), window);
            // The painter is ended before the size is read, so the recording is complete.
            p.end();
            benchmark::DoNotOptimize(picture.size());
        } else {
            QPainter p(&img);
            Draw3DPicture(p, img.width(), img.height(), window);
            p.end();
            benchmark::DoNotOptimize(img.constBits());
        }
    }
    state.counters["nodes"] = double(n) * n * n;
}

} // namespace

BENCHMARK(DrawModel)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Without a display the program falls back to the offscreen platform. A platform that is
    // already set is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The application object is made before any benchmark runs, because the drawing needs Qt's
    // application to exist.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
