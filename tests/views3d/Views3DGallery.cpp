// Pictures of the renderer for a visual check, written to <build>/gallery/views3d:
// the grid, the material categories with their volumes, a temperature field
// with contour lines, a section, and the same field through a vector target.
#include "Model3DFixture.h"

#include "views3d/CalidrexTeken3D.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QPainter>
#include <QSvgGenerator>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <cmath>

namespace {

const QString Dir = QStringLiteral(CALIDREX_GALLERY_DIR);

void Save(const QString& Name, int W = 1000, int H = 800, int TimeIndex = 0, const QString& TimeText = {})
{
    QDir().mkpath(Dir);
    QImage img = WhiteImage3D(W, H);
    QPainter p(&img);
    TPicture3DWindow window;
    window.TimeIndex = TimeIndex;
    window.TimeText = TimeText;
    Draw3DPicture(p, W, H, window);
    p.end();
    ASSERT_TRUE(img.save(Dir + QLatin1Char('/') + Name));
}

// A wall 0.6 x 0.4 x 0.3 m heated from below (z = 0), hottest in the middle of x.
void FireFromBelow(int NX = 31, int NY = 21, int NZ = 16)
{
    MakeBoxModel3D(NX, NY, NZ, 0.6, 0.4, 0.3);
    SetTemperatures3D(3, [](double x, double y, double z, int row) {
        const double heat = 900.0 * row / 2 + 100;
        return 20 +
               heat * std::exp(-z / 0.06) * (0.6 + 0.4 * std::cos((x - 0.3) * 5)) * (0.9 + 0.1 * y / 0.4);
    });
    PlotTemperatures3D = true;
    Model3D.ContourLijnenTonen = true;
    Model3D.WaardenContLijnTonen = true;
    Model3D.WelkVlakKnopenZichtbaar = 7; // no node symbols on the faces
    JobFileName = QStringLiteral("/home/user/jobs/Wall fire test.Calidrex3D");
}

} // namespace

TEST(Views3DGallery, Pictures)
{
    UseFixedEnglishNumbers();
    PanX3D = CentredPanX3D;

    // Grid only: nodes and grid lines.
    MakeBoxModel3D(11, 11, 11, 1.0, 0.8, 0.6);
    Model3D.Rasterlijnen = true;
    JobFileName = QStringLiteral("/home/user/jobs/Column.Calidrex3D");
    Save(QStringLiteral("grid.png"));

    // Three categories in layers along z, a steel insert and a duct, with their volumes.
    MakeBoxModel3D(13, 9, 11, 1.2, 0.8, 1.0, 3);
    for (int i = 1; i <= 13; ++i)
        for (int j = 1; j <= 9; ++j)
            for (int k = 1; k <= 11; ++k)
                Model3D.CategorieNummer[size_t(NodeNumber3D(i, j, k))] =
                    std::uint8_t(k <= 3                                             ? 2
                                 : (i >= 5 && i <= 8 && j >= 3 && j <= 6 && k >= 6) ? 3
                                                                                    : 1);
    Model3D.KnoopnummersPlotten = false;
    Model3D.VolumeEntiteitenTonen = true;
    Model3D.AllesTegelijkGenereren = true;
    Model3D.NVolumesLagen = 1;
    Model3D.LagenVorm.Richting = {2};
    Model3D.LagenVorm.LaagsteWaarde = {0};
    Model3D.LagenVorm.HoogsteWaarde = {0.2};
    Model3D.LagenVormCategorie = {2};
    Model3D.NVolumes8Point = 1;
    Model3D.PrismaVorm = {{VectorType{0.4, 0.2, 0.5},
                           {0.4, 0.6, 0.5},
                           {0.7, 0.6, 0.5},
                           {0.7, 0.2, 0.5},
                           {0.4, 0.2, 1.0},
                           {0.4, 0.6, 1.0},
                           {0.7, 0.6, 1.0},
                           {0.7, 0.2, 1.0}}};
    Model3D.PrismaVormCategorie = {3};
    Model3D.NVolumesCilinder = 1;
    Model3D.CilinderVorm.Coordinaten = {{VectorType{0, 0.4, 0.4}, VectorType{1.2, 0.4, 0.4}}};
    Model3D.CilinderVorm.Straal = {0.1};
    Model3D.CilinderCategorie = {1};
    Save(QStringLiteral("categories.png"));
    Model3D.VolumeEntiteitenTonen = false;

    // Temperatures with contour lines after 60 minutes.
    FireFromBelow();
    Save(QStringLiteral("temperatures.png"), 1000, 800, 2, QStringLiteral("  60 min."));

    // A section x = 0.2 .. 0.4 m of the same field.
    FireFromBelow();
    Model3D.KeuzePlotVlak = 0;
    Model3D.MinXPlotVlak = 0.2;
    Model3D.MaxXPlotVlak = 0.4;
    Model3D.KnoopnummersIndicatie = false; // the model's outline instead of the node symbols
    Save(QStringLiteral("section.png"), 1000, 800, 2, QStringLiteral("  60 min."));

    // The temperature picture of a coarser grid through a vector target (SVG), shown as an image.
    FireFromBelow(13, 9, 11);
    QSvgGenerator svg;
    svg.setFileName(Dir + QStringLiteral("/temperatures.svg"));
    svg.setSize(QSize(1000, 800));
    svg.setViewBox(QRect(0, 0, 1000, 800));
    svg.setResolution(96);
    {
        QPainter p(&svg);
        TPicture3DWindow window;
        window.TimeIndex = 2;
        window.TimeText = QStringLiteral("  60 min.");
        Draw3DPicture(p, 1000, 800, window);
    }
    QSvgRenderer r(Dir + QStringLiteral("/temperatures.svg"));
    ASSERT_TRUE(r.isValid());
    QImage img = WhiteImage3D(1000, 800);
    QPainter p(&img);
    r.render(&p);
    p.end();
    ASSERT_TRUE(img.save(Dir + QStringLiteral("/temperatures-svg.png")));
}
