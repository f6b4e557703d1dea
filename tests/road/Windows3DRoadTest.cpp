// Every window of a three-dimensional job in both languages: the geometry
// window with its concrete window and the grid picture beside it, the category
// generator (also maximised), the faces editor, the plot options and a node's
// category; Return and Escape in the generator.
#include "Picture3DSupport.h"
#include "RecordingDevice.h"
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
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace {

// The frame texts of the picture (legend, title band, file name) that it cuts
// at their end, drawn afresh at the picture's size.
QStringList CutFrameTexts(const TPlotGeometrie3D& picture)
{
    const QSize size = picture.Picture().size();
    TRecordingDevice device(size.width(), size.height());
    {
        QPainter painter(&device);
        Draw3DPicture(painter, size.width(), size.height(), TPicture3DWindow{});
    }
    QStringList cut;
    for (const TRecordedText& t : device.Engine().Texts)
        if (t.Text.trimmed().endsWith(QChar(0x2026)))
            cut << t.Text;
    return cut;
}

QPushButton* PictureButton(QWidget* picture, const char* name)
{
    return picture->findChild<QPushButton*>(QString::fromLatin1(name));
}

} // namespace

TEST_F(WindowsRoad, ThreeDimensionalWindowsFitInBothLanguages)
{
    ASSERT_TRUE(Features3DEnabled);
    const QString column = dir.filePath(QStringLiteral("column.Calidrex3D"));
    ASSERT_TRUE(QFile::copy(TestDataFolder() + QStringLiteral("/report/column.Calidrex3D"), column));
    WriteDimensionSetting(true);
    StartProgram({column});
    ASSERT_EQ(JobFileName, column);
    for (const bool dutch : {false, true}) {
        Language(dutch);
        Trigger(QStringLiteral("GroothedenLagen"));
        ASSERT_TRUE(WaitFor([] { return Geometrie3D && Geometrie3D->isVisible(); }));
        TGeometrie3D* geometry = Geometrie3D;
        ExpectFits(geometry, {geometry->BitBtn1, geometry->BitBtn2}, QStringLiteral("windows-geometry"), true);
        geometry->BitBtn14->click();
        ASSERT_TRUE(WaitFor([] { return VolgensEurocode3D && VolgensEurocode3D->isVisible(); }));
        ExpectFits(VolgensEurocode3D, {VolgensEurocode3D->BitBtn1, VolgensEurocode3D->BitBtn2},
                   QStringLiteral("windows-concrete-3d"));
        VolgensEurocode3D->BitBtn2->click();
        ASSERT_TRUE(WaitFor([] { return VolgensEurocode3D == nullptr; }));

        // Generate grid: the picture beside the geometry window, both whole.
        geometry->BitBtn4->click();
        ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D && PlotGeometrie3D->Opened(); }, 60000));
        TPlotGeometrie3D* picture = PlotGeometrie3D;
        ExpectFits(picture, {PictureButton(picture, "BitBtn1"), PictureButton(picture, "BitBtn8")},
                   QStringLiteral("windows-grid-picture"), true);
        ExpectFits(geometry, {geometry->BitBtn1, geometry->BitBtn2}, QStringLiteral("windows-geometry-beside-picture"),
                   true);
        EXPECT_FALSE(picture->parentWidget()->geometry().intersects(geometry->parentWidget()->geometry()))
            << "the picture covers the geometry window";
        EXPECT_EQ(Joined(CutFrameTexts(*picture)), "") << "the picture is " << picture->Picture().width() << " wide";

        // The category generator, in its frame and maximised; Escape is its Cancel.
        geometry->ScrollBox1->ensureWidgetVisible(geometry->BitBtn7);
        geometry->BitBtn7->click();
        ASSERT_TRUE(WaitFor([] { return GeneratieCategorien && GeneratieCategorien->isVisible(); }));
        TGeneratieCategorien* generator = GeneratieCategorien;
        ExpectFits(generator, {generator->BitBtn1, generator->BitBtn2}, QStringLiteral("windows-generator"), true);
        auto* frame = qobject_cast<QMdiSubWindow*>(generator->parentWidget());
        ASSERT_TRUE(frame);
        frame->showMaximized();
        ASSERT_TRUE(WaitFor([frame] { return frame->isMaximized(); }));
        ExpectFits(generator, {generator->BitBtn1, generator->BitBtn2}, QStringLiteral("windows-generator-maximised"),
                   true);
        frame->showNormal();
        ASSERT_TRUE(WaitFor([generator] { return generator->isActiveWindow(); }));
        KeyToFocus(generator, Qt::Key_Escape);
        ASSERT_TRUE(WaitFor([] { return GeneratieCategorien == nullptr; })) << "Escape left the generator open";
        CloseInstance(PlotGeometrie3D);
        ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D == nullptr; }));
        geometry->BitBtn2->click();
        ASSERT_TRUE(WaitFor([] { return Geometrie3D == nullptr; }));

        // The faces editor with the grid beside it.
        Trigger(QStringLiteral("RandvoorwaardenLinkerzijde"));
        ASSERT_TRUE(WaitFor([] { return Randvoorwaarden && Randvoorwaarden->isVisible(); }));
        // On a scaled screen the workspace is too small for its panels side
        // by side: they scroll up and down, never sideways.
        TRandvoorwaarden* faces = Randvoorwaarden;
        const bool scaled = faces->devicePixelRatio() > 1;
        for (int face : {0, 2}) {
            ClickTab(faces->TabControl1, face);
            faces->parentWidget()->raise();
            ExpectFits(faces, {faces->BitBtn1, faces->BitBtn2}, QStringLiteral("windows-faces-%1").arg(face), scaled);
        }
        faces->BitBtn2->click();
        ASSERT_TRUE(WaitFor([] { return Randvoorwaarden == nullptr; }));
        CloseInstance(PlotGeometrie3D);
        ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D == nullptr; }));

        // The grid picture's plot options and the category of a picked node.
        Trigger(QStringLiteral("Grafischeweergaverooster1"));
        ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D && PlotGeometrie3D->Opened(); }, 60000));
        picture = PlotGeometrie3D;
        picture->SpeedButton7->click();
        ASSERT_TRUE(WaitFor([] { return CalidrexZichtBareKnopen && CalidrexZichtBareKnopen->isVisible(); }));
        TCalidrexZichtBareKnopen* options = CalidrexZichtBareKnopen;
        ExpectFits(options, {PictureButton(options, "BitBtn2")}, QStringLiteral("windows-plot-options"), true);
        PictureButton(options, "BitBtn2")->click();
        ASSERT_TRUE(WaitFor([] { return CalidrexZichtBareKnopen == nullptr; }));
        const int node = PickableNode(*picture);
        ASSERT_GE(node, 0);
        DoubleClick(picture->findChild<QLabel*>(QStringLiteral("Image1")),
                    QPoint(NodeValuePositions.X[size_t(node)], NodeValuePositions.Y[size_t(node)]));
        ASSERT_TRUE(WaitFor([] { return CalidrexMateriaalCategorie && CalidrexMateriaalCategorie->isVisible(); }));
        ExpectFits(CalidrexMateriaalCategorie, {CalidrexMateriaalCategorie->BitBtn1, CalidrexMateriaalCategorie->BitBtn2},
                   QStringLiteral("windows-node-category"));
        CalidrexMateriaalCategorie->BitBtn2->click();
        ASSERT_TRUE(WaitFor([] { return CalidrexMateriaalCategorie == nullptr; }));
        CloseInstance(PlotGeometrie3D);
        ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D == nullptr; }));
    }
    Language(false);
}

// The generator confirmed from the keyboard: Return is its OK.
TEST_F(WindowsRoad, ReturnConfirmsTheCategoryGenerator)
{
    ASSERT_TRUE(Features3DEnabled);
    const QString column = dir.filePath(QStringLiteral("column.Calidrex3D"));
    ASSERT_TRUE(QFile::copy(TestDataFolder() + QStringLiteral("/report/column.Calidrex3D"), column));
    WriteDimensionSetting(true);
    StartProgram({column});
    Trigger(QStringLiteral("GroothedenLagen"));
    ASSERT_TRUE(WaitFor([] { return Geometrie3D && Geometrie3D->isVisible(); }));
    TGeometrie3D* geometry = Geometrie3D;
    geometry->ScrollBox1->ensureWidgetVisible(geometry->BitBtn7);
    geometry->BitBtn7->click();
    ASSERT_TRUE(WaitFor([] { return GeneratieCategorien && GeneratieCategorien->isActiveWindow(); }));
    ResultsUpToDate = true;
    const QWidget* focus = GeneratieCategorien->focusWidget();
    const std::string focusName = focus ? focus->metaObject()->className() + std::string(" ") + focus->objectName().toStdString() : "none";
    KeyToFocus(GeneratieCategorien, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([] { return GeneratieCategorien == nullptr; })) << "Return left the generator open; focus " << focusName;
    EXPECT_FALSE(ResultsUpToDate) << "closed without its OK";
    geometry->BitBtn2->click();
    ASSERT_TRUE(WaitFor([] { return Geometrie3D == nullptr; }));
}

// The faces editor opens the grid picture beside it, both whole in both
// languages: on a scaled screen, too narrow for the editor's columns side by
// side and the picture, the editor stacks its columns rather than being covered,
// and the picture keeps its frame texts (the legend's heading) whole.
TEST_F(WindowsRoad, FacesEditorAndItsPictureFitSideBySide)
{
    ASSERT_TRUE(Features3DEnabled);
    const QString column = dir.filePath(QStringLiteral("column.Calidrex3D"));
    ASSERT_TRUE(QFile::copy(TestDataFolder() + QStringLiteral("/report/column.Calidrex3D"), column));
    WriteDimensionSetting(true);
    StartProgram({column});
    for (const bool dutch : {false, true}) {
        Language(dutch);
        Trigger(QStringLiteral("RandvoorwaardenLinkerzijde"));
        ASSERT_TRUE(WaitFor([] { return Randvoorwaarden && Randvoorwaarden->isVisible(); }));
        ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D && PlotGeometrie3D->Opened(); }, 60000));
        TRandvoorwaarden* faces = Randvoorwaarden;
        TPlotGeometrie3D* picture = PlotGeometrie3D;
        const QWidget* facesFrame = faces->parentWidget();
        const QWidget* pictureFrame = picture->parentWidget();
        const auto apart = [&] { return !facesFrame->geometry().intersects(pictureFrame->geometry()); };
        // The editor takes its new width once the picture has its place.
        WaitFor(apart, 5000);
        const bool scaled = faces->devicePixelRatio() > 1;
        ExpectFits(faces, {faces->BitBtn1, faces->BitBtn2}, QStringLiteral("windows-faces-beside-picture"), scaled);
        EXPECT_TRUE(apart()) << "the picture " << pictureFrame->geometry().x() << "," << pictureFrame->geometry().width()
                             << " covers the faces editor " << facesFrame->geometry().x() << ","
                             << facesFrame->geometry().width();
        EXPECT_EQ(Joined(CutFrameTexts(*picture)), "") << "the picture is " << picture->Picture().width() << " wide";
        faces->BitBtn2->click();
        ASSERT_TRUE(WaitFor([] { return Randvoorwaarden == nullptr; }));
        CloseInstance(PlotGeometrie3D);
        ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D == nullptr; }));
    }
    Language(false);
}
