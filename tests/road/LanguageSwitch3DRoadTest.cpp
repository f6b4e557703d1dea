// The windows of a three-dimensional job open while the language is switched:
// every text as a fresh opening of the window shows it in the new language.
#include "Picture3DSupport.h"
#include "WindowsRoad.h"

#include "TestEnvironment.h"
#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/Settings.h"
#include "app/gui/ChildWindows.h"
#include "editors/CalidrexRandvoorwaarden.h"
#include "model3d/gui/CalidrexGeneratieCategorien.h"
#include "model3d/gui/CalidrexGeometrie3D.h"
#include "model3d/gui/CalidrexMateriaalCatg.h"
#include "model3d/gui/Europa3D.h"
#include "views3d/CalidrexTeken3D.h"
#include "views3d/gui/CalidrexGeometrie3Dim.h"
#include "views3d/gui/CalidrexZichtKnopen.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace {

template <typename T> TOpenedWindow Window3D(const char* name, T*& instance, std::function<void()> open)
{
    return {QString::fromLatin1(name), std::move(open),
            [&instance] { return static_cast<QWidget*>(instance); },
            [&instance] { CloseInstance(instance); }};
}

// The grid picture once it is drawn.
QWidget* DrawnPicture()
{
    return PlotGeometrie3D && PlotGeometrie3D->Opened() ? PlotGeometrie3D : nullptr;
}

TOpenedWindow GridPicture(std::function<void()> open)
{
    return {QStringLiteral("grid picture"), std::move(open), DrawnPicture,
            [] { CloseInstance(PlotGeometrie3D); }};
}

} // namespace

// The geometry window with its concrete window, grid picture and category
// generator; the faces editor with the picture it opens; the picture of the
// menu with its plot options and the category of a picked node.
TEST_F(WindowsRoad, OpenThreeDimensionalWindowsFollowALanguageSwitch)
{
    ASSERT_TRUE(Features3DEnabled);
    const QString column = dir.filePath(QStringLiteral("column.Calidrex3D"));
    ASSERT_TRUE(QFile::copy(TestDataFolder() + QStringLiteral("/report/column.Calidrex3D"), column));
    WriteDimensionSetting(true);
    StartProgram({column});
    ASSERT_EQ(JobFileName, column);
    const auto menu = [this](const char* command) {
        return [this, command] { Trigger(QString::fromLatin1(command)); };
    };
    ExpectSwitchedAsFresh({
        Window3D("geometry", Geometrie3D, menu("GroothedenLagen")),
        Window3D("concrete", VolgensEurocode3D, [] { Geometrie3D->BitBtn14->click(); }),
        GridPicture([] { Geometrie3D->BitBtn4->click(); }),
        Window3D("category generator", GeneratieCategorien,
                 [] {
                     Geometrie3D->ScrollBox1->ensureWidgetVisible(Geometrie3D->BitBtn7);
                     Geometrie3D->BitBtn7->click();
                 }),
    });
    ExpectSwitchedAsFresh(
        {Window3D("faces", Randvoorwaarden, menu("RandvoorwaardenLinkerzijde")), GridPicture([] {})}, true);
    ExpectSwitchedAsFresh({
        GridPicture(menu("Grafischeweergaverooster1")),
        Window3D("plot options", CalidrexZichtBareKnopen, [] { PlotGeometrie3D->SpeedButton7->click(); }),
        Window3D("node category", CalidrexMateriaalCategorie,
                 [] {
                     const int node = PickableNode(*PlotGeometrie3D);
                     ASSERT_GE(node, 0);
                     DoubleClick(
                         PlotGeometrie3D->findChild<QLabel*>(QStringLiteral("Image1")),
                         QPoint(NodeValuePositions.X[size_t(node)], NodeValuePositions.Y[size_t(node)]));
                 }),
    });
    Language(false);
}
