// A new three-dimensional job on the user's road: File > New, Calculate. Each
// refusal tells the user what to do next.
#include "RoadSupport.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/gui/ChildWindows.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "app/gui/CalidrexStuurgrootheden.h"
#include "app/gui/SpinEdit.h"
#include "editors/CalidrexRandvoorwaarden.h"
#include "report_editor/CalidrexEditor.h"
#include "model3d/gui/CalidrexGeometrie3D.h"
#include "views3d/gui/CalidrexGeometrie3Dim.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTemporaryDir>

namespace {

// The first message whose text starts with `start`; empty when none does.
QString MessageStartingWith(const MessageRecorder& messages, const QString& start)
{
    for (const RecordedMessage& m : messages.messages)
        if (m.text.startsWith(start))
            return m.text;
    return {};
}

} // namespace

// A new three-dimensional job.
class NewJob3DRoad : public RoadTest {};

// Without a grid the calculation says to generate it in the geometry window;
// with the grid and no fire curves, to choose a curve for every face.
TEST_F(NewJob3DRoad, NewThreeDimensionalJobSaysWhatToDoBeforeItCalculates)
{
    ASSERT_TRUE(Features3DEnabled);
    QTemporaryDir dir;
    const QString job = dir.filePath(QStringLiteral("new.Calidrex3D"));
    WriteDimensionSetting(true);
    StartProgram();
    ASSERT_TRUE(Mode3D);
    Trigger(QStringLiteral("Nieuwprobleem1"));
    messages->Clear();
    files.choices = {job};
    files.filters = {2};
    Trigger(QStringLiteral("Berekening1"));
    Settle();
    ASSERT_EQ(JobFileName, job);
    const QString noGrid = MessageStartingWith(
        *messages, LoadUIText(2852).arg(1).arg(Model3D.NCategorien).section(QLatin1Char('%'), 0, 0));
    EXPECT_FALSE(noGrid.isEmpty());
    // The menu item as the menu shows it for a 3D job, and the button that generates the grid.
    EXPECT_TRUE(noGrid.contains(QStringLiteral("Input/Checking > Input 3D- geometry, button \"Generate grid\"")))
        << noGrid.toStdString();
    EXPECT_EQ(EditForm, nullptr);

    // The grid, generated in the geometry window.
    Trigger(QStringLiteral("GroothedenLagen"));
    ASSERT_TRUE(WaitFor([] { return Geometrie3D != nullptr && Geometrie3D->isVisible(); }));
    Settle();
    Geometrie3D->BitBtn4->click();
    ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D && PlotGeometrie3D->Opened(); }, 60000));
    Settle();
    CloseWindow(PlotGeometrie3D);
    Geometrie3D->BitBtn1->click();
    ASSERT_TRUE(WaitFor([] { return Geometrie3D == nullptr; }));

    messages->Clear();
    files.choices = {job};
    files.filters = {2};
    Trigger(QStringLiteral("Berekening1"));
    Settle();
    SaveShot(Screen(), QStringLiteral("new-job-3d-calculated"));
    const QString noCurve = MessageStartingWith(*messages, LoadUIText(3702).section(QLatin1Char('%'), 0, 0));
    EXPECT_FALSE(noCurve.isEmpty()) << (messages->Count() ? messages->messages[0].text.toStdString() : "no message");
    // The menu item of the faces' boundary conditions as the menu shows it, and
    // the face by the caption of its tab: the first face has its RWS curve, the
    // second none.
    EXPECT_TRUE(noCurve.contains(QStringLiteral("(Input/Checking > Boundary conditions at the surface)")))
        << noCurve.toStdString();
    EXPECT_TRUE(noCurve.endsWith(QStringLiteral("for the face X-Y plane; Z=Zmax"))) << noCurve.toStdString();
    EXPECT_EQ(EditForm, nullptr);
}

// In Dutch, whose captions make the geometry window and the faces editor
// wider: where the workspace is wide enough, the grid picture still stands
// beside each of them, leaving their controls ("Genereer rooster", the block
// and material columns, OK and Cancel) free.
TEST_F(NewJob3DRoad, GridPictureStandsBesideTheDutchInputWindows)
{
    ASSERT_TRUE(Features3DEnabled);
    WriteDimensionSetting(true);
    WriteLanguageSetting(true);
    StartProgram();
    ASSERT_TRUE(Mode3D);
    ASSERT_EQ(LanguageOffset, 10000);
    Trigger(QStringLiteral("Nieuwprobleem1"));
    Trigger(QStringLiteral("GroothedenLagen"));
    ASSERT_TRUE(WaitFor([] { return Geometrie3D != nullptr && Geometrie3D->isVisible(); }));
    Settle();
    Geometrie3D->BitBtn4->click(); // generate the grid
    ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D && PlotGeometrie3D->Opened(); }, 60000));
    Settle();
    SaveShot(Screen(), QStringLiteral("new-job-3d-grid-picture-nl"));
    // Side by side where the workspace holds both; a narrower one keeps OK and Cancel free.
    const bool wide = form->Workspace->viewport()->width() >= 1400;
    if (wide) {
        EXPECT_FALSE(Geometrie3D->parentWidget()->geometry().intersects(PlotGeometrie3D->parentWidget()->geometry()))
            << "the picture covers the geometry window";
        EXPECT_EQ(UnreachableButtons(Geometrie3D, {Geometrie3D->BitBtn4}).join(QStringLiteral("; ")).toStdString(), "");
    }
    EXPECT_EQ(UnreachableButtons(Geometrie3D, {Geometrie3D->BitBtn1, Geometrie3D->BitBtn2})
                  .join(QStringLiteral("; ")).toStdString(), "");
    CloseWindow(PlotGeometrie3D);
    Geometrie3D->BitBtn1->click();
    ASSERT_TRUE(WaitFor([] { return Geometrie3D == nullptr; }));

    Trigger(QStringLiteral("RandvoorwaardenLinkerzijde"));
    ASSERT_TRUE(WaitFor([] { return Randvoorwaarden && Randvoorwaarden->isVisible(); }));
    ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D && PlotGeometrie3D->Opened(); }, 60000));
    Settle();
    TRandvoorwaarden* editor = Randvoorwaarden;
    SaveShot(Screen(), QStringLiteral("new-job-3d-faces-editor-nl"));
    if (wide) {
        EXPECT_FALSE(editor->parentWidget()->geometry().intersects(PlotGeometrie3D->parentWidget()->geometry()))
            << "the picture covers the faces editor";
    }
    EXPECT_EQ(UnreachableButtons(editor, {editor->BitBtn1, editor->BitBtn2}).join(QStringLiteral("; ")).toStdString(),
              "");
}

// A new job, its grid generated, calculated through the faces editor: a face
// without a curve shows none chosen, the picture beside the editor leaves its
// OK and Cancel in sight, and once every face has a curve the job calculates,
// its picture, plot options and report side by side.
TEST_F(NewJob3DRoad, NewThreeDimensionalJobCalculatesThroughTheFacesEditor)
{
    ASSERT_TRUE(Features3DEnabled);
    QTemporaryDir dir;
    const QString job = dir.filePath(QStringLiteral("faces.Calidrex3D"));
    WriteDimensionSetting(true);
    StartProgram();
    ASSERT_TRUE(Mode3D);
    Trigger(QStringLiteral("Nieuwprobleem1"));
    Trigger(QStringLiteral("GroothedenLagen"));
    ASSERT_TRUE(WaitFor([] { return Geometrie3D != nullptr && Geometrie3D->isVisible(); }));
    Settle();
    Geometrie3D->BitBtn4->click(); // generate the grid
    ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D && PlotGeometrie3D->Opened(); }, 60000));
    Settle();
    SaveShot(Screen(), QStringLiteral("new-job-3d-grid-picture"));
    EXPECT_EQ(UnreachableButtons(Geometrie3D, {Geometrie3D->BitBtn1, Geometrie3D->BitBtn2}).join(QStringLiteral("; ")).toStdString(),
              "") << "the picture covers the geometry window's OK or Cancel";
    CloseWindow(PlotGeometrie3D);
    Geometrie3D->BitBtn1->click();
    ASSERT_TRUE(WaitFor([] { return Geometrie3D == nullptr; }));

    Trigger(QStringLiteral("RandvoorwaardenLinkerzijde"));
    ASSERT_TRUE(WaitFor([] { return Randvoorwaarden && Randvoorwaarden->isVisible(); }));
    ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D && PlotGeometrie3D->Opened(); }, 60000));
    Settle();
    TRandvoorwaarden* editor = Randvoorwaarden;
    SaveShot(Screen(), QStringLiteral("new-job-3d-faces-editor"));
    const QWidget* editorFrame = editor->parentWidget();
    const QWidget* pictureFrame = PlotGeometrie3D->parentWidget();
    if (form->Workspace->viewport()->width() >= 1400) {
        EXPECT_FALSE(editorFrame->geometry().intersects(pictureFrame->geometry()))
            << "the picture does not stand beside the editor";
    }
    EXPECT_EQ(UnreachableButtons(editor, {editor->BitBtn1, editor->BitBtn2}).join(QStringLiteral("; ")).toStdString(),
              "");

    // The first face has the RWS curve of a new job; the others have none and
    // show none chosen until the user chooses one.
    const QList<QRadioButton*> curves = {editor->RadioButton1, editor->RadioButton2,  editor->RadioButton3,
                                         editor->RadioButton4, editor->RadioButton5,  editor->RadioButton11,
                                         editor->RadioButton12, editor->RadioButton14, editor->RadioButton15};
    auto checkedCurves = [&curves] {
        QStringList names;
        for (const QRadioButton* b : curves)
            if (b->isChecked())
                names << b->objectName();
        return names.join(QStringLiteral(", ")).toStdString();
    };
    EXPECT_EQ(checkedCurves(), "RadioButton3");
    auto* faces = editor->findChild<QTabBar*>(QStringLiteral("TabControl1"));
    ASSERT_TRUE(faces);
    for (int face = 1; face < FaceCount3D; ++face) {
        SCOPED_TRACE(face);
        ClickTab(faces, face);
        Settle();
        ASSERT_EQ(faces->currentIndex(), face);
        EXPECT_EQ(checkedCurves(), "") << "a face without a curve shows one chosen";
        EXPECT_EQ(BoundaryConditions[size_t(face)].TEMPVERLOOP, 0) << "looking chose a curve";
        if (face == 1)
            SaveShot(OnScreen(editor), QStringLiteral("new-job-3d-face-without-curve"));
        editor->RadioButton2->click(); // the ISO fire curve
        EXPECT_EQ(checkedCurves(), "RadioButton2");
    }
    editor->BitBtn1->click(); // OK
    ASSERT_TRUE(WaitFor([] { return Randvoorwaarden == nullptr; }));
    for (int face = 1; face < FaceCount3D; ++face)
        EXPECT_EQ(BoundaryConditions[size_t(face)].TEMPVERLOOP, int(CurveIso)) << face;

    // The fewest time steps the control quantities take, for a short run.
    Trigger(QStringLiteral("Stuurgrootheden1"));
    auto* quantities = Find<TStuurgrootheden>();
    ASSERT_NE(quantities, nullptr);
    TypeKeys(quantities->SpinEdit2->Edit(), QStringLiteral("1000"));
    Key(quantities->SpinEdit2->Edit(), Qt::Key_Tab);
    quantities->OKButton->click();
    ASSERT_TRUE(WaitFor([] { return Stuurgrootheden == nullptr; }));
    ASSERT_EQ(TimeStepCount, 1000);

    messages->Clear();
    files.choices = {job};
    files.filters = {2};
    Trigger(QStringLiteral("Berekening1"));
    ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D && PlotGeometrie3D->Opened(); }, 600000))
        << (messages->Count() ? messages->messages[0].text.toStdString() : "no message");
    Settle();
    SaveShot(Screen(), QStringLiteral("new-job-3d-calculated-through-faces"));
    EXPECT_EQ(messages->Count(), 0) << messages->messages[0].text.toStdString();
    EXPECT_TRUE(PlotGeometrie3D->TemperaturesShown());
    EXPECT_TRUE(ResultsUpToDate);
    ASSERT_NE(EditForm, nullptr);
    QWidget* options = Find<QWidget>(QStringLiteral("CalidrexZichtBareKnopen"));
    ASSERT_TRUE(options);
    // Side by side on a workspace of 1600 x 1000: none covers another (a
    // smaller workspace, a scaled screen, has no room for that).
    if (form->Workspace->viewport()->width() < 1400)
        return;
    const QList<const QWidget*> windows = {PlotGeometrie3D->parentWidget(), options->parentWidget(),
                                           EditForm->parentWidget()};
    const char* names[] = {"the picture", "the plot options", "the report"};
    for (int a = 0; a < windows.size(); ++a)
        for (int b = a + 1; b < windows.size(); ++b)
            EXPECT_FALSE(windows[a]->geometry().intersects(windows[b]->geometry())) << names[a] << " and " << names[b];
}
