// Pictures of the graph window's kinds from the example job, for looking at:
// build-test/gallery/charts/graph-*.png.

#include "GraphTestSupport.h"

#include "app/JobFile1D.h"
#include "charts/Calidrexgrafisch.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Writes one gallery picture. A null image fails the test but returns from this helper only, so
// the remaining pictures are still tried.
void Save(const QImage& image, const QString& name)
{
    QDir().mkpath(CALIDREX_GALLERY_DIR);
    ASSERT_FALSE(image.isNull()) << qPrintable(name);
    EXPECT_TRUE(image.save(QDir(CALIDREX_GALLERY_DIR).filePath(name)));
}

TEST(GraphGallery, ExampleJobKinds)
{
    // Reads the example job and calculates it, so the result kinds below draw real results rather
    // than made-up ones.
    Mode3D = false;
    InitializeJobData();
    ASSERT_TRUE(Read1DJobFile(CALIDREX_EXAMPLE_JOB));
    JobFileName.clear();
    Calculate1D();
    ASSERT_FALSE(StopRequested);
    ResultsUpToDate = true;
    CurrentLayer = 1;
    GraphSide = 0;
    // The last argument picks the tab. Index 0 is the first output time, and index OutputTimeCount
    // is the tab after the last time, the one with all times. For example, with two output times,
    // index 2 is that tab.
    Save(RenderGraphImage(1, 640, 440, 0), "graph-kind1-first-time.png");
    Save(RenderGraphImage(1, 640, 440, OutputTimeCount), "graph-kind1-all-times.png");
    // For kind 2 the planes take indexes 0 to LayerCount, so LayerCount + 1 is the tab of all
    // planes.
    Save(RenderGraphImage(2, 640, 440, LayerCount + 1), "graph-kind2-all-planes.png");
    Save(RenderGraphImage(13, 640, 440), "graph-kind13.png");
    Save(RenderGraphImage(5, 640, 440), "graph-kind5.png");

    // The window itself, with the equivalent-load view when the job asks for it.
    {
        GraphKind = 1;
        GraphOfResults = true;
        TForm2 form;
        form.resize(820, 620);
        Save(form.grab().toImage(), "graph-window-kind1.png");
    }

    // Fills in side 0's parameters for every curve, so each curve code in the loop below has
    // values to draw.
    TTempRandvoorwaarden& bc = BoundaryConditions[0];
    bc.TypeRandvoorwaarde = BcGasAndRadiation;
    bc.TEMPTNUL = 20;
    bc.LUCHTTEMP = 800;
    bc.BlokvormigTempVerloop.Qduur = 45;
    bc.IsoQDUUR = bc.EuroCodeDuur = bc.DuurGemodificeerdeKromme = 90;
    bc.RWSBrandkromme.QDuurTan = 120;
    bc.RWSBrandkromme.InclAfkoelfase = true;
    bc.WillekeurigTempVerloop.NPUNTENL = 4;
    const double table[][2] = {{0, 20}, {10, 600}, {40, 900}, {60, 300}};
    // The curve arrays are 1-based, so table row k - 1 fills index k.
    for (int k = 1; k <= 4; ++k) {
        bc.WillekeurigTempVerloop.XBRANDL[size_t(k)] = table[k - 1][0];
        bc.WillekeurigTempVerloop.YBRANDL[size_t(k)] = table[k - 1][1];
    }
    bc.SinusvormigTempVerloop = {120, 40, 500, 200, 0, 0, 0, 0};
    DoubleSineCurve = false;
    for (int code : {CurveBlock, CurveIso, CurveRws, CurveTable, CurveSine, CurveEurocodeHydrocarbon, CurveHcm,
                     CurveRabtZtv}) {
        bc.TEMPVERLOOP = code;
        Save(RenderGraphImage(3, 640, 440), QStringLiteral("graph-kind3-curve%1.png").arg(code));
    }
    bc.VERLOOPSTRALING = 3;
    bc.HalfSinusStralingsverloop = {90, 60, 50};
    Save(RenderGraphImage(4, 640, 440), "graph-kind4-half-sine.png");
}

} // namespace
