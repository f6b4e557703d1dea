// A new three-dimensional job on the user's road: File > New, Calculate. Each
// refusal tells the user what to do next.
#include "RoadSupport.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/gui/ChildWindows.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "model3d/gui/CalidrexGeometrie3D.h"
#include "views3d/gui/CalidrexGeometrie3Dim.h"

#include <QPushButton>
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

// Without a grid the calculation says to generate it in the geometry window;
// with the grid and no fire curves, to choose a curve for every face.
TEST_F(RoadTest, NewThreeDimensionalJobSaysWhatToDoBeforeItCalculates)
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
    Pump(300);
    ASSERT_EQ(JobFileName, job);
    const QString noGrid = MessageStartingWith(*messages, LoadUIText(2852).arg(1).arg(Model3D.NCategorien));
    EXPECT_FALSE(noGrid.isEmpty());
    for (int text : {15, 740, 771}) // the menu, its item and the button that generate the grid
        EXPECT_TRUE(noGrid.contains(LoadUIText(text).remove(QLatin1Char('&')))) << noGrid.toStdString();
    EXPECT_EQ(EditForm, nullptr);

    // The grid, generated in the geometry window.
    Trigger(QStringLiteral("GroothedenLagen"));
    ASSERT_TRUE(WaitFor([] { return Geometrie3D != nullptr && Geometrie3D->isVisible(); }));
    Pump(300);
    Geometrie3D->BitBtn4->click();
    ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D && PlotGeometrie3D->Opened(); }, 60000));
    Pump(300);
    CloseWindow(PlotGeometrie3D);
    Geometrie3D->BitBtn1->click();
    ASSERT_TRUE(WaitFor([] { return Geometrie3D == nullptr; }));

    messages->Clear();
    files.choices = {job};
    files.filters = {2};
    Trigger(QStringLiteral("Berekening1"));
    Pump(300);
    SaveShot(Screen(), QStringLiteral("new-job-3d-calculated"));
    const QString noCurve = MessageStartingWith(*messages, LoadUIText(3702));
    EXPECT_FALSE(noCurve.isEmpty()) << (messages->Count() ? messages->messages[0].text.toStdString() : "no message");
    for (int text : {15, 917}) // the menu and the item of the faces' boundary conditions
        EXPECT_TRUE(noCurve.contains(LoadUIText(text).remove(QLatin1Char('&')))) << noCurve.toStdString();
    EXPECT_EQ(EditForm, nullptr);
}
