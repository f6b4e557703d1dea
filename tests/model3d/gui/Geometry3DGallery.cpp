// Pictures of the geometry window and the concrete window for a visual check,
// written to <build>/gallery/model3d.

#include "Geometry3DTestSupport.h"

#include "model3d/gui/Europa3D.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>

// Builds a small two-category job with two X blocks (4 + 6 intervals, so NX = 11). It then saves
// pictures of the window after the grid command and the conductivity apply, of the specific heat
// window, and of the second category's tab.
TEST_F(Geometry3DTest, GalleryOfTheGeometryWindows)
{
    // The output folder comes from a build-time macro. mkpath succeeds when the folder already
    // exists.
    const QString dir = QStringLiteral(CALIDREX_GALLERY_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    // Every table is indexed from 1: index 0 of each vector, and each table's first point row, are
    // left empty.
    TData3D& m = Model3D;
    m.NCategorien = 2;
    m.LabdaN = {0, 1, 1};
    m.SWN = {0, 1, 1};
    m.Labda = {{}, {{}, {10, 0.2}}, {{}, {20, 1.6}}};
    m.SW = {{}, {{}, {10, 1000}}, {{}, {20, 900}}};
    m.SM = {0, 2400, 2300};
    m.StartTemp = {0, 10, 20};
    m.CategorieBeschrijvingen.assign(3, LaagBeschrijving{});
    m.AantalBlokkenXRichting = 2;
    m.BlokXCoord = {0.2, 0.3};
    m.NXBlok = {4, 6};
    m.NX = 11;
    TGeometrie3D& g = Open();
    UseFixedEnglishNumbers();
    // The frame gets a fixed size, so pictures from one run to the next can be compared.
    Framed(&g)->resize(1280, 760);
    // The grid command fills the node table before the first picture is taken.
    g.BitBtn4->click();
    ProcessEvents();
    // This opens the conductivity window and applies it to the shown category 1.
    g.BitBtn14->click();
    ProcessEvents();
    ASSERT_NE(VolgensEurocode3D, nullptr);
    VolgensEurocode3D->BitBtn1->click();
    ProcessEvents();
    EXPECT_TRUE(Framed(&g)->grab().save(dir + QStringLiteral("/geometry3d.png")));
    g.BitBtn15->click();
    ProcessEvents();
    ASSERT_NE(VolgensEurocode3D, nullptr);
    // The specific heat window is pictured before its apply, with its moisture field at the start
    // value.
    EXPECT_TRUE(Framed(VolgensEurocode3D)->grab().save(dir + QStringLiteral("/concrete3d-specific-heat.png")));
    VolgensEurocode3D->BitBtn1->click();
    ProcessEvents();
    // Tab index 1 shows category 2 for the last picture.
    g.TabControl1->setCurrentIndex(1);
    ProcessEvents();
    EXPECT_TRUE(Framed(&g)->grab().save(dir + QStringLiteral("/geometry3d-category2.png")));
}
