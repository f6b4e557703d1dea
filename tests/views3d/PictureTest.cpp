// The 3D picture drawn headless: layout, projection, the plotted box, the face
// cells, the frame texts and the mended faults.
#include "FrameTextCheck.h"
#include "Model3DFixture.h"
#include "RecordingDevice.h"

#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "views3d/CalidrexTeken3D.h"
#include "views3d/Render3D.h"

#include "TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <vector>

namespace {

void Draw(QPaintDevice& Device, int W, int H, const TPicture3DWindow& Window = {})
{
    QPainter p(&Device);
    Draw3DPicture(p, W, H, Window);
}

std::vector<TGesorteerdeTriangles> CellsOf(int W = 800, int H = 600, int TimeIndex = 0)
{
    QImage img = WhiteImage3D(W, H);
    QPainter p(&img);
    TPicture3DWindow window;
    window.TimeIndex = TimeIndex;
    return TRender3D(p, W, H, window).Cells();
}

// A field that rises along x and z, so every face has a range of temperatures.
double Warm(double x, double y, double z, int row)
{
    return 20 + 100 * x + 300 * z * z + 10 * y + 50 * row;
}

struct Vec {
    double x, y, z;
};
Vec Minus(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double Dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec Cross(Vec a, Vec b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec Unit(Vec a)
{
    const double l = std::sqrt(Dot(a, a));
    return {a.x / l, a.y / l, a.z / l};
}

// The first recorded text that shows Text, or nullptr.
const TRecordedText* FindShown(TRecordingDevice& Device, const QString& Text)
{
    for (const TRecordedText& t : Device.Engine().Texts)
        if (ShownAs3D(t.Text, Text))
            return &t;
    return nullptr;
}

} // namespace

TEST(Picture3D, LayoutOfA1000By800Canvas)
{
    const TViewport3D v = Viewport3D(1000, 800);
    EXPECT_EQ(v.LeftMargin, 100);
    EXPECT_EQ(v.TopBand, 66);
    EXPECT_EQ(v.AreaLeft, -99);
    EXPECT_EQ(v.AreaRight, 899);
    EXPECT_EQ(v.AreaTop, 66);
    EXPECT_EQ(v.AreaBottom, 733);
    EXPECT_DOUBLE_EQ(v.CentreX, 400.0);
    EXPECT_DOUBLE_EQ(v.CentreY, 399.5);
    EXPECT_EQ(v.ProjectToScreen3D(-1, 1), QPoint(-99, 66));
    EXPECT_EQ(v.ProjectToScreen3D(1, -1), QPoint(899, 733));
}

TEST(Picture3D, CornersOfAUnitCubeWithTheAutomaticView)
{
    MakeBoxModel3D(2, 2, 2, 1, 1, 1);
    QImage img = WhiteImage3D(1000, 800);
    Draw(img, 1000, 800);

    // The automatic view worked out by hand: look at the middle (0.5, 0.5, 0.5)
    // from (87, 69.6, 87) (50 times the diagonal sqrt(3), rounded), up vector
    // (1, -1, 1), opening angle atan(sqrt(3) / (0.85 |eye - look-at|)).
    const Vec eye{87, 69.6, 87}, look{0.5, 0.5, 0.5}, up{1, -1, 1};
    const Vec dv = Minus(look, eye);
    const double angle = std::atan(std::sqrt(3.0) / (0.85 * std::sqrt(Dot(dv, dv))));
    const double scale = 1 / std::tan(angle / 2);
    const Vec w = Unit(dv), u = Unit(Cross(dv, up)), v = Unit(Cross(u, w));
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 2; ++j)
            for (int k = 1; k <= 2; ++k) {
                const Vec p = Minus({double(i - 1), double(j - 1), double(k - 1)}, eye);
                const double xn = scale * Dot(u, p) / Dot(w, p), yn = scale * Dot(v, p) / Dot(w, p);
                const double px = 499 * xn + 400, py = -333.5 * yn + 399.5;
                const size_t n = size_t(NodeNumber3D(i, j, k) - 1);
                EXPECT_NEAR(NodeValuePositions.X[n], px, 1.0) << i << j << k;
                EXPECT_NEAR(NodeValuePositions.Y[n], py, 1.0) << i << j << k;
            }
}

TEST(Picture3D, SectionCellsFitTheirList)
{
    // Temperature mode with reversed limits and limits beyond the model: the
    // cells are those of the box, whatever order the limits come in.
    const struct {
        double lo, hi;
        size_t cells;
    } cases[] = {
        {0.55, 0.2, 2 * (3 * 4 + 3 * 4 + 4 * 4)}, // i 3..6: nI = 3, nJ = nK = 4
        {0.2, 0.55, 2 * (3 * 4 + 3 * 4 + 4 * 4)},
        {2.0, 1.5, 2 * (4 * 4)}, // one plane: only the two faces across x
    };
    for (const auto& c : cases) {
        MakeBoxModel3D(11, 5, 5, 1.0, 0.4, 0.4);
        SetTemperatures3D(1, Warm);
        PlotTemperatures3D = true;
        Model3D.KeuzePlotVlak = 0;
        Model3D.MinXPlotVlak = c.lo;
        Model3D.MaxXPlotVlak = c.hi;
        EXPECT_EQ(CellsOf().size(), c.cells) << c.lo << " " << c.hi;
    }
}

TEST(Picture3D, CellCountOfA50CubedGrid)
{
    MakeBoxModel3D(50, 50, 50, 1, 1, 1);
    SetTemperatures3D(1, Warm);
    PlotTemperatures3D = true;
    const auto cells = CellsOf();
    EXPECT_EQ(cells.size(), 14406u);
    // Painter's order: farthest first.
    for (size_t i = 1; i < cells.size(); ++i)
        ASSERT_GE(cells[i - 1].AfstOogPt, cells[i].AfstOogPt);
}

TEST(Picture3D, UniformFieldPaintsNoCellsButNodesAndLegend)
{
    MakeBoxModel3D(4, 4, 4, 1, 1, 1);
    SetTemperatures3D(1, [](double, double, double, int) { return 20.0; });
    PlotTemperatures3D = true;
    UseFixedEnglishNumbers();
    EXPECT_TRUE(CellsOf().empty());
    TRecordingDevice dev(800, 600);
    Draw(dev, 800, 600);
    EXPECT_EQ(dev.FilledPolygons(), 0u);
    EXPECT_NE(dev.FindText(QStringLiteral("Temperature")), nullptr);
    // Nodes of face 0 (k = 1) are shown.
    EXPECT_GE(NodeValuePositions.X[size_t(NodeNumber3D(2, 3, 1) - 1)], 0);
    EXPECT_EQ(NodeValuePositions.X[size_t(NodeNumber3D(2, 3, 2) - 1)], -1);
}

TEST(Picture3D, OneOuterFaceOnly)
{
    MakeBoxModel3D(5, 6, 7, 1, 1, 1);
    SetTemperatures3D(1, Warm);
    PlotTemperatures3D = true;
    Model3D.VlakBuitenOmtrek = true;
    Model3D.VlakNrContourlijnen = 3;
    Model3D.ContourLijnenTonen = true;
    const auto cells = CellsOf();
    EXPECT_EQ(cells.size(), 4u * 6u); // x by z intervals
    for (const auto& c : cells) {
        EXPECT_EQ(c.VlakNummer, 3);
        EXPECT_DOUBLE_EQ(c.DerdeWaarde, 1.0); // y = MaxJCd
    }
}

TEST(Picture3D, CellOfAHiddenCornerOneIsNotPainted)
{
    // Node (2, 2, 2) in hidden category 2: it is corner 1 of the cells of faces
    // 1, 3 and 5, and another corner of the cells of faces 0, 2 and 4.
    MakeBoxModel3D(2, 2, 2, 1, 1, 1, 2);
    Model3D.CategorieNummer[size_t(NodeNumber3D(2, 2, 2))] = 2;
    Model3D.TekenenCategorie = {true, false};
    SetTemperatures3D(1, Warm);
    PlotTemperatures3D = true;
    Model3D.ContourLijnenTonen = true;
    const auto cells = CellsOf();
    ASSERT_EQ(cells.size(), 6u);
    for (const auto& c : cells)
        EXPECT_EQ(c.TekenenCategorie, c.VlakNummer % 2 == 0) << c.VlakNummer;
}

// The cells of a picture drawn on an image are shaded pixel by pixel, not in
// flat pieces: along a row, neighbouring pixels of the field differ by a step
// of the linear mix only.
TEST(Picture3D, CellsOnAnImageAreShadedSmoothly)
{
    MakeBoxModel3D(2, 2, 2, 1, 1, 1);
    Model3D.KnoopnummersIndicatie = false;
    SetTemperatures3D(1, [](double x, double, double, int) { return 100 * x; });
    PlotTemperatures3D = true;
    DrawAxes3D = false;
    QImage img = WhiteImage3D(800, 600);
    Draw(img, 800, 600);
    DrawAxes3D = true;
    const TViewport3D v = Viewport3D(800, 600);
    // White around the body, black along its edges; the legend's texts may
    // reach a little past the legend column.
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
    int pairs = 0, largest = 0;
    for (int y = v.TopBand + 1; y < 600 - 6; ++y)
        for (int x = 2 * v.LeftMargin; x < 800 - 6; ++x) {
            const QRgb a = img.pixel(x, y), b = img.pixel(x + 1, y);
            if (a == white || b == white || a == black || b == black)
                continue;
            ++pairs;
            largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                std::abs(qBlue(a) - qBlue(b))});
        }
    ASSERT_GT(pairs, 20000); // the body covers a good part of the picture
    EXPECT_LE(largest, 6);
}

TEST(Picture3D, GridModeTitleAndCategoryLegend)
{
    MakeBoxModel3D(11, 11, 11, 1, 1, 1, 3);
    UseFixedEnglishNumbers();
    TRecordingDevice dev(1000, 800);
    Draw(dev, 1000, 800);
    const TRecordedText* title = dev.FindText(QStringLiteral("Graphical depiction of grid points"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->Baseline.x(), 120); // round(1.2 * 100)
    EXPECT_EQ(title->Font.family(), QStringLiteral("Times New Roman"));
    EXPECT_EQ(title->Font.pointSize(), 12); // font size 11 + 1
    EXPECT_EQ(title->Colour, QColor(Qt::red));
    EXPECT_NE(dev.FindText(QStringLiteral("(number of grid points: 1331)")), nullptr);
    EXPECT_NE(dev.FindText(QStringLiteral("Material")), nullptr);
    EXPECT_NE(dev.FindText(QStringLiteral("Legend")), nullptr);
    for (int c = 1; c <= 3; ++c) {
        const TRecordedText* t = dev.FindText(QStringLiteral("Category  %1").arg(c));
        ASSERT_NE(t, nullptr) << c;
        EXPECT_EQ(t->Colour, ToQColor(Model3D.CategorieKleuren[size_t(c - 1)]));
        EXPECT_EQ(t->Baseline.x(), 2);
    }
    // No temperature texts in grid mode.
    EXPECT_EQ(dev.FindText(QStringLiteral("Temp. scale:")), nullptr);
}

TEST(Picture3D, IconBitmapBesideTheProgramFillsTheCorner)
{
    const QString file = PlotIconFile3D();
    if (QFileInfo::exists(file))
        GTEST_SKIP() << "an icon bitmap lies beside the test program already: " << file.toStdString();
    MakeBoxModel3D(3, 3, 3, 1, 1, 1);
    // The corner box of an 800 x 600 picture: (2, 2) to (78, 48).
    const auto cornerOf = [] {
        QImage img = WhiteImage3D(800, 600);
        Draw(img, 800, 600);
        return std::array<QRgb, 3>{img.pixel(3, 3), img.pixel(40, 25), img.pixel(77, 47)};
    };
    QImage bitmap(16, 16, QImage::Format_RGB32);
    bitmap.fill(QColor(10, 200, 30));
    ASSERT_TRUE(bitmap.save(file, "BMP"));
    const auto withBitmap = cornerOf();
    QFile::remove(file);
    for (QRgb p : withBitmap)
        EXPECT_EQ(QColor(p), QColor(10, 200, 30));
    // Without the file the built-in icon stands there.
    const auto builtIn = cornerOf();
    EXPECT_NE(QColor(builtIn[1]), QColor(10, 200, 30));
    EXPECT_NE(QColor(builtIn[1]), QColor(Qt::white));
    // A file that is no picture leaves the built-in icon as well.
    {
        QFile junk(file);
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("not a bitmap");
    }
    const auto unreadable = cornerOf();
    QFile::remove(file);
    EXPECT_EQ(unreadable, builtIn);
}

TEST(Picture3D, TemperatureLegendWithEightBars)
{
    MakeBoxModel3D(5, 5, 5, 1, 1, 1);
    // 20 .. 720 over the model: labels 20, 120, ..., 720.
    SetTemperatures3D(2, [](double x, double, double z, int) { return 20 + 350 * x + 350 * z; });
    PlotTemperatures3D = true;
    Model3D.ContourLijnenTonen = true;
    Model3D.WaardenContLijnTonen = true;
    FigureFontSize = 11;
    ZoomFactor3D = 1.25;
    UseFixedEnglishNumbers();
    TRecordingDevice dev(1000, 800);
    TPicture3DWindow window;
    window.TimeIndex = 1;
    window.TimeText = QStringLiteral("  60 min.");
    Draw(dev, 1000, 800, window);
    for (const char* t : {"Temperature", "Distribution", "Point in time: ", "  60 min.",
                          "Temp. scale:", "Graphical depiction of temperature distribution"})
        EXPECT_NE(dev.FindText(QString::fromUtf8(t)), nullptr) << t;
    EXPECT_EQ(
        dev.FindText(QStringLiteral("Graphical depiction of temperature distribution"))->Font.pointSize(),
        15); // round(12 * 1.25)
    const char* labels[] = {"   20.00°C", "  120.00°C", "  220.00°C", "  320.00°C",
                            "  420.00°C", "  520.00°C", "  620.00°C", "  720.00°C"};
    const QColor colours[] = {{131, 0, 181}, {0, 54, 255}, {0, 255, 210}, {134, 255, 0},
                              {255, 228, 0}, {255, 54, 0}, {255, 0, 0},   {200, 0, 0}};
    double lastY = 0;
    for (int i = 0; i < 8; ++i) {
        const TRecordedText* t = dev.FindText(QString::fromUtf8(labels[i]));
        ASSERT_NE(t, nullptr) << labels[i];
        EXPECT_EQ(t->Colour, colours[i]) << labels[i];
        EXPECT_GT(t->Baseline.y(), lastY);
        lastY = t->Baseline.y();
    }
    const TRecordedText* min = dev.FindText(QStringLiteral("   20.00 °C"));
    ASSERT_NE(min, nullptr);
    EXPECT_EQ(min->Colour, colours[0]);
    EXPECT_EQ(min->Baseline.x(), 550);
    EXPECT_NE(dev.FindText(QStringLiteral("Min. temperature")), nullptr);
    EXPECT_NE(dev.FindText(QStringLiteral("Max. temperature")), nullptr);
    // Cells drawn as flat pieces on a vector target, contour lines in black with labels.
    EXPECT_GT(dev.FilledPolygons(), 0u);
    EXPECT_NE(dev.FindText(QStringLiteral("  120.00")), nullptr);
}

TEST(Picture3D, ScaleOverAllOutputTimes)
{
    MakeBoxModel3D(3, 3, 3, 1, 1, 1);
    SetTemperatures3D(3, Warm);
    PlotTemperatures3D = true;
    UseFixedEnglishNumbers();
    const auto labelsAt = [](int row) {
        TRecordingDevice dev(800, 600);
        TPicture3DWindow window;
        window.TimeIndex = row;
        Draw(dev, 800, 600, window);
        QStringList texts;
        for (const auto& t : dev.Engine().Texts)
            if (t.Text.endsWith(QStringLiteral("°C")))
                texts << t.Text;
        return texts;
    };
    Model3D.OverallesSchalen = true;
    EXPECT_EQ(labelsAt(0), labelsAt(2));
    Model3D.OverallesSchalen = false;
    EXPECT_NE(labelsAt(0), labelsAt(2));
}

TEST(Picture3D, SmallModelsStartInsideThePicture)
{
    const struct {
        int nx, ny, nz;
        double lx, ly, lz;
        int w, h;
    } cases[] = {
        {5, 3, 3, 0.2, 0.1, 0.1, 1000, 800},     {3, 3, 3, 0.03, 0.03, 0.03, 1000, 800},
        {3, 3, 3, 0.03, 0.03, 0.03, 1600, 1000}, {5, 3, 3, 0.2, 0.1, 0.1, 640, 480},
        {11, 6, 21, 20, 10, 40, 1000, 800},
    };
    for (const auto& c : cases) {
        MakeBoxModel3D(c.nx, c.ny, c.nz, c.lx, c.ly, c.lz);
        PanX3D = CentredPanX3D;
        QImage img = WhiteImage3D(c.w, c.h);
        Draw(img, c.w, c.h);
        const TViewport3D v = Viewport3D(c.w, c.h);
        for (size_t n = 0; n < NodeValuePositions.X.size(); ++n) {
            EXPECT_GT(NodeValuePositions.X[n], v.LeftMargin) << c.lx << " node " << n + 1;
            EXPECT_LT(NodeValuePositions.X[n], c.w - 4) << c.lx << " node " << n + 1;
            EXPECT_GT(NodeValuePositions.Y[n], v.TopBand) << c.lx << " node " << n + 1;
            EXPECT_LT(NodeValuePositions.Y[n], c.h - 4) << c.lx << " node " << n + 1;
        }
    }
}

namespace {
int WarningCount = 0;
void CountWarnings(QtMsgType Type, const QMessageLogContext&, const QString& Message)
{
    if (Type == QtWarningMsg && Message.contains(QStringLiteral("category")))
        ++WarningCount;
}
} // namespace

TEST(Picture3D, NodesOfUnknownCategoriesAreLeftOutAndReportedOnce)
{
    MakeBoxModel3D(3, 3, 3, 1, 1, 1, 2);
    Model3D.CategorieNummer[5] = 0;
    Model3D.CategorieNummer[7] = 9;
    Model3D.CategorieNummer[27] = 3; // corner 1 of a cell of face 1
    SetTemperatures3D(1, Warm);
    WarningCount = 0;
    const QtMessageHandler old = qInstallMessageHandler(CountWarnings);
    for (bool temperatures : {false, true, false}) {
        PlotTemperatures3D = temperatures;
        Model3D.KnoopnummersPlotten = true;
        QImage img = WhiteImage3D(600, 400);
        Draw(img, 600, 400);
    }
    qInstallMessageHandler(old);
    EXPECT_EQ(WarningCount, 1);
    EXPECT_EQ(NodeValuePositions.X[4], -1);
    EXPECT_EQ(NodeValuePositions.X[6], -1);
    EXPECT_EQ(NodeValuePositions.X[26], -1);
    EXPECT_GE(NodeValuePositions.X[5], 0);
}

TEST(Picture3D, DraggingShowsFrameAndAxesOnly)
{
    MakeBoxModel3D(3, 3, 3, 1, 1, 1);
    SetTemperatures3D(1, Warm);
    PlotTemperatures3D = true;
    UseFixedEnglishNumbers();
    Dragging3D = true;
    TRecordingDevice dev(800, 600);
    Draw(dev, 800, 600);
    EXPECT_NE(dev.FindText(QStringLiteral("x-axis")), nullptr);
    EXPECT_NE(dev.FindText(QStringLiteral("z-axis")), nullptr);
    EXPECT_EQ(dev.FindText(QStringLiteral("Temperature")), nullptr);
    EXPECT_EQ(dev.FindText(QStringLiteral("Graphical depiction of temperature distribution")), nullptr);
    EXPECT_EQ(dev.FilledPolygons(), 0u);

    Dragging3D = false;
    DrawAxes3D = false;
    TRecordingDevice noAxes(800, 600);
    Draw(noAxes, 800, 600);
    EXPECT_EQ(noAxes.FindText(QStringLiteral("x-axis")), nullptr);
    EXPECT_NE(noAxes.FindText(QStringLiteral("Temperature")), nullptr);
}

TEST(Picture3D, ViewWrittenBackIntoTheWindow)
{
    MakeBoxModel3D(2, 2, 2, 1, 1, 1);
    ViewFlags3D[11] = true;
    std::array<QString, 10> shown;
    TPicture3DWindow window;
    window.ShowView = [&](const std::array<QString, 10>& t) { shown = t; };
    QImage img = WhiteImage3D(400, 300);
    Draw(img, 400, 300, window);
    EXPECT_FALSE(ViewFlags3D[11]);
    const double degrees =
        std::atan(std::sqrt(3.0) / (0.85 * std::sqrt(2 * 86.5 * 86.5 + 69.1 * 69.1))) * 180 / M_PI;
    const std::array<QString, 10> expected = {
        QStringLiteral("   0.500"), QStringLiteral("   0.500"),
        QStringLiteral("   0.500"), QStringLiteral("  87.000"),
        QStringLiteral("  69.600"), QStringLiteral("  87.000"),
        QStringLiteral("   1.000"), QStringLiteral("  -1.000"),
        QStringLiteral("   1.000"), QString::number(degrees, 'f', 3).rightJustified(7)};
    EXPECT_EQ(shown, expected);
    EXPECT_DOUBLE_EQ(SavedEyePoint3D.x, 87);
    EXPECT_DOUBLE_EQ(SavedEyePoint3D.y, 69.6);
    EXPECT_DOUBLE_EQ(SavedEyePoint3D.z, 87);
    EXPECT_EQ(SavedLookAtPoint3D, (VectorType{0.5, 0.5, 0.5}));
}

TEST(Picture3D, EmptyModelDrawsOnlyTheFrame)
{
    Model3D = TData3D{};
    PlotTemperatures3D = true;
    QImage img = WhiteImage3D(300, 200);
    Draw(img, 300, 200);
    EXPECT_TRUE(NodeValuePositions.X.empty());
}

TEST(Picture3D, TransitionSymbolsAndPrinterSizes)
{
    // Categories A A A B B B A A A along x: the numbering flags nodes 4 and 6.
    const struct {
        bool printing, transitions;
        double small, large; // ellipse widths of ordinary and transition symbols
        int largeCount;
    } cases[] = {
        {false, true, 2, 6, 2},
        {true, true, 20, 60, 2},
        {false, false, 2, 0, 0}, // transition symbols off: all ordinary
    };
    for (const auto& c : cases) {
        MakeBoxModel3D(9, 1, 1, 0.8, 0, 0, 2);
        for (int i = 4; i <= 6; ++i)
            Model3D.CategorieNummer[size_t(i)] = 2;
        Model3D.DiameterKnopen = 2;
        Model3D.OvergangSymbolenTonen = c.transitions;
        Method3D = 1;
        DrawAxes3D = false;
        TRecordingDevice dev(800, 600);
        TPicture3DWindow window;
        window.Printing = c.printing;
        Draw(dev, 800, 600, window);
        int small = 0, large = 0;
        for (const QRectF& e : dev.Engine().Ellipses) {
            // CanvasCircle draws a diameter d into a d - 1 wide rectangle.
            if (std::fabs(e.width() + 1 - c.small) < 0.5)
                ++small;
            else if (std::fabs(e.width() + 1 - c.large) < 0.5)
                ++large;
        }
        EXPECT_EQ(large, c.largeCount) << c.printing << c.transitions;
        EXPECT_EQ(small, 9 - c.largeCount) << c.printing << c.transitions;
    }
}

TEST(Picture3D, VolumeOutlines)
{
    MakeBoxModel3D(3, 3, 3, 1, 1, 1, 3);
    Model3D.KnoopnummersIndicatie = false;
    DrawAxes3D = false;
    Model3D.VolumeEntiteitenTonen = true;
    Model3D.AllesTegelijkGenereren = true;
    Model3D.CategorieKleuren = {RGBColor(0, 0, 0), RGBColor(0, 200, 0), RGBColor(0, 0, 200)};
    // A layer volume across z (two rectangles) in category 2.
    Model3D.NVolumesLagen = 1;
    Model3D.LagenVorm = {{2}, {0.2}, {0.4}};
    Model3D.LagenVormCategorie = {2};
    // A cylinder whose axis passes through the origin (category 3): no radial
    // directions, every piece lies on its axis.
    Model3D.NVolumesCilinder = 1;
    Model3D.CilinderVorm.Coordinaten = {{VectorType{0, 0, 0}, VectorType{1, 1, 1}}};
    Model3D.CilinderVorm.Straal = {0.3};
    Model3D.CilinderCategorie = {3};
    TRecordingDevice dev(800, 600);
    Draw(dev, 800, 600);
    int green = 0, blue = 0;
    QLineF axis;
    for (const auto& l : dev.Engine().Lines)
        if (l.Colour == QColor(0, 0, 200)) {
            axis = l.Line.length() > axis.length() ? l.Line : axis;
        }
    for (const auto& l : dev.Engine().Lines) {
        if (l.Colour == QColor(0, 200, 0)) {
            ++green;
            EXPECT_EQ(l.Width, 2);
        } else if (l.Colour == QColor(0, 0, 200)) {
            ++blue;
            // Both ends on the line of the axis.
            for (const QPointF& p : {l.Line.p1(), l.Line.p2()}) {
                const QPointF d = axis.p2() - axis.p1(), e = p - axis.p1();
                EXPECT_LT(std::fabs(d.x() * e.y() - d.y() * e.x()) / axis.length(), 1.5);
            }
        }
    }
    EXPECT_EQ(green, 8);
    // Of the cylinder's 37 pieces only the axis segments have a length: the arcs
    // at its ends shrink to points, and a line of length zero paints nothing.
    EXPECT_EQ(blue, 37);
}

// A model turned or zoomed into the title band and the legend column is cut
// at their edges: both look as they do with the model out of sight.
TEST(Picture3D, ModelStaysOutOfTheTitleBandAndTheLegend)
{
    MakeBoxModel3D(5, 5, 5, 1, 1, 1);
    SetTemperatures3D(1, Warm);
    PlotTemperatures3D = true;
    const int W = 800, H = 600;
    const auto picture = [&] {
        QImage img = WhiteImage3D(W, H);
        Draw(img, W, H);
        return img;
    };
    PanX3D = 100; // the model far to the side
    const QImage away = picture();
    // The same view from closer by: the model covers the whole canvas.
    ViewFlags3D[12] = true;
    ViewAngle3D /= 6;
    PanX3D = CentredPanX3D;
    const QImage over = picture();
    const TViewport3D v = Viewport3D(W, H);
    const QRect band(0, 0, W, v.TopBand), legend(0, 0, v.LeftMargin, H);
    const QRect picture3d(v.LeftMargin + 10, v.TopBand + 10, 100, 100);
    ASSERT_NE(over.copy(picture3d), away.copy(picture3d)) << "the model does not cover the picture";
    EXPECT_EQ(over.copy(band), away.copy(band)) << "the model is drawn over the title band";
    EXPECT_EQ(over.copy(legend), away.copy(legend)) << "the model is drawn over the legend";
}

// The texts of the frame and the axis captions keep a readable size when the
// figure font of a small window or a large model is tiny; above that floor
// they follow the figure font.
TEST(Picture3D, FrameTextsStayReadableWithATinyFigureFont)
{
    MakeBoxModel3D(22, 22, 22, 1, 1, 1);
    UseFixedEnglishNumbers();
    const int figureFont = FigureFontSize;
    const bool axes = DrawAxes3D;
    DrawAxes3D = true;
    JobFileName = QStringLiteral("/tmp/Untitled.Calidrex3D");
    struct Case {
        int figureFont, subtitle, fileName;
    } cases[] = {{5, MinimumTextPoints3D, MinimumTextPoints3D},
                 {2, MinimumTextPoints3D, MinimumTextPoints3D},
                 {std::numeric_limits<int>::min(), MinimumTextPoints3D, MinimumTextPoints3D}, // damaged settings
                 {14, 11, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.figureFont);
        FigureFontSize = c.figureFont;
        TRecordingDevice dev(1000, 800);
        Draw(dev, 1000, 800);
        const TRecordedText* subtitle = dev.FindText(QStringLiteral("(number of grid points: 10648)"));
        ASSERT_NE(subtitle, nullptr);
        EXPECT_EQ(subtitle->Font.pointSize(), c.subtitle);
        for (const char* t : {"File name:", "Untitled.Calidrex3D"}) {
            const TRecordedText* text = dev.FindText(QString::fromLatin1(t));
            ASSERT_NE(text, nullptr) << t;
            EXPECT_EQ(text->Font.pointSize(), c.fileName) << t;
        }
        for (const char* axis : {"x-axis", "y-axis", "z-axis"}) {
            if (const TRecordedText* text = dev.FindText(QString::fromLatin1(axis))) {
                EXPECT_GE(text->Font.pointSize(), MinimumTextPoints3D) << axis;
            }
        }
    }
    JobFileName.clear();
    FigureFontSize = figureFont;
    DrawAxes3D = axes;
}

// A figure font taken from a large picture (a window maximised and restored)
// on a small one: the title stays clear of what stands to its right, the
// temperature range of a temperature picture or the file name of a grid picture.
TEST(Picture3D, TitleKeepsClearOfTheTextsBesideIt)
{
    MakeBoxModel3D(5, 5, 5, 1, 1, 1);
    SetTemperatures3D(2, [](double x, double, double z, int) { return 20 + 350 * x + 350 * z; });
    UseFixedEnglishNumbers();
    const int figureFont = FigureFontSize;
    JobFileName = QStringLiteral("/tmp/Wall.Calidrex3D");
    struct Case {
        bool temperatures;
        int width, height, figureFont;
        const char *title, *beside;
    } cases[] = {
        {true, 600, 450, 13, "Graphical depiction of temperature distribution", "Min. temperature"},
        {true, 1400, 900, 13, "Graphical depiction of temperature distribution", "Min. temperature"},
        {false, 500, 400, 13, "Graphical depiction of grid points", "File name:"},
        {true, 400, 300, 20, "Graphical depiction of temperature distribution", "Min. temperature"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        PlotTemperatures3D = c.temperatures;
        FigureFontSize = c.figureFont;
        TRecordingDevice dev(c.width, c.height);
        TPicture3DWindow window;
        window.TimeIndex = 1;
        Draw(dev, c.width, c.height, window);
        const TRecordedText* title = dev.FindText(QString::fromLatin1(c.title));
        const TRecordedText* beside = FindShown(dev, QString::fromLatin1(c.beside));
        ASSERT_NE(title, nullptr);
        ASSERT_NE(beside, nullptr);
        const double right = title->Baseline.x() + QFontMetricsF(title->Font).horizontalAdvance(title->Text);
        EXPECT_LT(right, beside->Baseline.x()) << "title " << title->Font.pointSize() << " pt";
        EXPECT_GE(title->Font.pointSize(), MinimumTextPoints3D);
    }
    // Where there is room the title keeps the figure font's size.
    PlotTemperatures3D = true;
    FigureFontSize = 11;
    TRecordingDevice dev(1400, 900);
    TPicture3DWindow window;
    window.TimeIndex = 1;
    Draw(dev, 1400, 900, window);
    const TRecordedText* title = dev.FindText(QStringLiteral("Graphical depiction of temperature distribution"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->Font.pointSize(), 12);
    JobFileName.clear();
    FigureFontSize = figureFont;
    PlotTemperatures3D = false;
}

// Every text of the frame keeps apart from the others and inside its box, at
// the window's first size, on a screen scaled to 150 %, in the smallest picture
// the window allows and in an even narrower one, in both languages and both
// kinds of picture; from a picture 420 pixels wide on, the bar labels keep every
// digit of their numbers.
TEST(Picture3D, FrameTextsKeepApartAndInsideTheirBoxes)
{
    MakeBoxModel3D(5, 5, 5, 1, 1, 1, 12);
    // 16 .. 820 degrees, as a calculated column shows them.
    SetTemperatures3D(2, [](double x, double, double z, int) { return 16 + 402 * x + 402 * z; });
    UseFixedEnglishNumbers();
    const int figureFont = FigureFontSize, language = LanguageOffset, format = NumberFormatCode;
    const QString align = AlignPrefix;
    const bool axes = DrawAxes3D;
    DrawAxes3D = false;
    JobFileName = QStringLiteral("/tmp/jobs/column.Calidrex3D");
    struct Case {
        int language;
        bool temperatures;
        int width, height;
        int numbers; // 0 scientific, 1 fixed
    } cases[] = {
        {20000, true, 630, 441, 1},  {10000, true, 630, 441, 1},  {10000, true, 540, 380, 1},
        {20000, false, 630, 441, 1}, {10000, false, 540, 380, 1}, {10000, true, 1000, 800, 1},
        {20000, true, 515, 560, 0},  {10000, true, 515, 560, 0},  // the window's first size
        {10000, false, 760, 470, 0}, {20000, false, 760, 470, 0}, // a screen scaled to 150 %
        {20000, true, 420, 330, 0},  {10000, true, 420, 330, 1},  {10000, false, 420, 330, 0},
        {20000, true, 240, 330, 0},  {10000, true, 240, 330, 1},  // the smallest window
        {10000, false, 240, 330, 0}, {20000, false, 240, 330, 0},
        {20000, true, 190, 580, 0},  {10000, true, 190, 580, 0},  {10000, false, 190, 580, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.language << (c.temperatures ? " temperatures " : " grid ")
                                        << c.width << "x" << c.height);
        LanguageOffset = c.language;
        PlotTemperatures3D = c.temperatures;
        NumberFormatCode = c.numbers;
        AlignPrefix = c.numbers == 0 ? QStringLiteral("-") : QString();
        FigureFontSize = int(std::lround((c.width + c.height) / 300.0)) + 5; // as the window sets it
        TRecordingDevice dev(c.width, c.height);
        TPicture3DWindow window;
        window.TimeIndex = 1;
        window.TimeText = QStringLiteral("  60 min.");
        Draw(dev, c.width, c.height, window);
        TFrameTexts3D expected;
        expected.TimeText = window.TimeText;
        expected.Min = 16;
        expected.Max = 820;
        expected.FileName = QStringLiteral("column.Calidrex3D");
        expected.NumbersWhole = c.width >= 420;
        const std::vector<std::string> faults = FrameTextFaults3D(dev, c.width, c.height, expected);
        std::string all;
        for (const std::string& f : faults)
            all += "\n  " + f;
        EXPECT_TRUE(faults.empty()) << all;
    }
    JobFileName.clear();
    LanguageOffset = language;
    NumberFormatCode = format;
    AlignPrefix = align;
    FigureFontSize = figureFont;
    DrawAxes3D = axes;
    PlotTemperatures3D = false;
}

// Cells behind the eye, or reaching past it, are not painted (they would be
// projected through the eye, mirrored), as lines and node symbols there are
// clipped: with the model behind the eye the picture area shows no cell and no
// axis, and with the eye inside the model only cells wholly in front of it remain.
TEST(Picture3D, CellsBehindTheEyeAreNotPainted)
{
    MakeBoxModel3D(5, 5, 5, 1, 1, 1);
    SetTemperatures3D(1, Warm);
    const int W = 800, H = 600;
    const TViewport3D v = Viewport3D(W, H);
    const QRect area(v.LeftMargin, v.TopBand, W - v.LeftMargin, H - v.TopBand);
    const auto picture = [&](bool temperatures) {
        PlotTemperatures3D = temperatures;
        QImage img = WhiteImage3D(W, H);
        Draw(img, W, H);
        return img.copy(area);
    };
    picture(true); // the automatic view first: the axes take its box
    ViewFlags3D[12] = true;
    ViewAngle3D = 0.5;
    LookAtPoint3D = {0.1, 0.1, -10};
    EyePoint3D = {0.1, 0.1, -3};
    PlotTemperatures3D = true;
    EXPECT_TRUE(CellsOf().empty());
    EXPECT_EQ(picture(true), picture(false)) << "cells behind the eye are painted";
    const bool axes = DrawAxes3D;
    DrawAxes3D = true;
    TRecordingDevice dev(W, H);
    Draw(dev, W, H);
    EXPECT_EQ(dev.FindText(QStringLiteral("x-axis")), nullptr) << "an axis behind the eye is drawn";
    DrawAxes3D = axes;

    EyePoint3D = {0.5, 0.5, 0.5};
    LookAtPoint3D = {0.5, 0.5, -10};
    PlotTemperatures3D = true;
    const std::vector<TGesorteerdeTriangles> cells = CellsOf();
    EXPECT_FALSE(cells.empty());
    for (const TGesorteerdeTriangles& c : cells)
        for (const VectorType& p : c.Corner)
            EXPECT_GT(p.z, 0);
}

// An axis whose end reaches into the legend column keeps its caption whole,
// right of the column, whichever way the picture is shifted.
TEST(Picture3D, AxisCaptionStaysRightOfTheLegendColumn)
{
    MakeBoxModel3D(3, 3, 3, 1, 1, 1);
    const bool axes = DrawAxes3D;
    DrawAxes3D = true;
    const int W = 800, H = 600;
    const int left = Viewport3D(W, H).LeftMargin;
    int seen = 0;
    for (double pan : {0.0, -0.1, -0.2, -0.3, -0.4, -0.5}) {
        PanX3D = pan;
        TRecordingDevice dev(W, H);
        Draw(dev, W, H);
        if (const TRecordedText* text = dev.FindText(QStringLiteral("x-axis"))) {
            ++seen;
            EXPECT_GE(text->Baseline.x(), left) << "pan " << pan;
        }
    }
    EXPECT_GT(seen, 0);
    DrawAxes3D = axes;
}
