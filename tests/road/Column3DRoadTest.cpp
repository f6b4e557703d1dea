// A small three-dimensional job on the user's road: open, calculate, look at the picture.
#include "RoadSupport.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "report/CalidrexUitvoer.h"
#include "solver3d/Texts3D.h"
#include "TestEnvironment.h"
#include "views3d/gui/CalidrexGeometrie3Dim.h"

#include <QAbstractButton>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>

// The picture window of a calculated column opens at a size that shows its
// picture and controls, and the picture is drawn.
TEST_F(RoadTest, ColumnJobShowsItsTemperaturePicture)
{
    ASSERT_TRUE(Features3DEnabled);
    QTemporaryDir dir;
    const QString job = dir.filePath(QStringLiteral("column.Calidrex3D"));
    ASSERT_TRUE(QFile::copy(TestDataFolder() + QStringLiteral("/report/column.Calidrex3D"), job));
    WriteDimensionSetting(true);
    StartProgram();
    ASSERT_TRUE(Mode3D);
    files.choices.push_back(job);
    files.filters.push_back(2);
    Trigger(QStringLiteral("OpenItem"));
    ASSERT_EQ(JobFileName, job);
    Trigger(QStringLiteral("Berekening1"));
    ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D && PlotGeometrie3D->Opened(); }, 180000));
    Pump(500);
    SaveShot(Screen(), QStringLiteral("picture3d-window"));

    TPlotGeometrie3D* picture = PlotGeometrie3D;
    auto* frame = qobject_cast<QMdiSubWindow*>(picture->parentWidget());
    ASSERT_TRUE(frame);
    const QRect workspace = form->Workspace->viewport()->rect();
    EXPECT_GE(frame->height(), 400) << "the window opened as a strip";
    EXPECT_GE(frame->width(), 600);
    EXPECT_TRUE(workspace.contains(frame->geometry())) << "the window does not fit the workspace";
    auto* image = picture->findChild<QLabel*>(QStringLiteral("Image1"));
    ASSERT_TRUE(image);
    EXPECT_GE(image->height(), 200);

    const QImage shown = OnScreen(image);
    SaveShot(shown, QStringLiteral("picture3d"));
    QSet<QRgb> colours;
    for (int y = 0; y < shown.height(); y += 3)
        for (int x = 0; x < shown.width(); x += 3)
            colours.insert(shown.pixel(x, y));
    EXPECT_GT(colours.size(), 20) << "the picture is blank";

    // The visible-nodes dialog, opened with the picture: its texts are whole
    // and its rows stand apart.
    QWidget* dialog = Find<QWidget>(QStringLiteral("CalidrexZichtBareKnopen"));
    ASSERT_TRUE(dialog);
    dialog->parentWidget()->raise();
    Pump(300);
    SaveShot(OnScreen(dialog), QStringLiteral("visible-nodes-dialog"));
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(dialog) || !(qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)))
            continue;
        EXPECT_GE(w->width(), w->minimumSizeHint().width()) << w->objectName().toStdString() << " is cut";
        EXPECT_GE(w->height(), w->minimumSizeHint().height()) << w->objectName().toStdString() << " is cut";
    }
    for (QWidget* box : dialog->findChildren<QGroupBox*>())
        EXPECT_EQ(LayoutFaults(box).join(QStringLiteral("; ")).toStdString(), "");
    EXPECT_EQ(TreeLayoutFaults(dialog).join(QStringLiteral("; ")).toStdString(), "");
    auto* dialogFrame = qobject_cast<QMdiSubWindow*>(dialog->parentWidget());
    ASSERT_TRUE(dialogFrame);
    EXPECT_TRUE(workspace.contains(dialogFrame->geometry()));
    EXPECT_LE(dialog->geometry().right(), dialogFrame->width());

    // The picture window's panels in both languages, the second time opened
    // by the graph command from the results in memory.
    for (const bool dutch : {false, true}) {
        SCOPED_TRACE(dutch ? "Dutch" : "English");
        if (dutch) {
            Trigger(QStringLiteral("UitvoerNEDERLANDS1"));
            Trigger(QStringLiteral("GrafischeWeergaveRekenresultaten"));
            ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D && PlotGeometrie3D->Opened(); }, 60000));
            Pump(300);
        }
        picture = PlotGeometrie3D;
        picture->parentWidget()->raise();
        Pump(200);
        SaveShot(OnScreen(picture->parentWidget()), QStringLiteral("picture3d-window-panels") +
                                                         (dutch ? QStringLiteral("-nl") : QString()));
        EXPECT_TRUE(workspace.contains(picture->parentWidget()->geometry()));
        EXPECT_EQ(ClippedTexts(picture).join(QStringLiteral("; ")).toStdString(), "");
        EXPECT_EQ(UnreachableButtons(picture, {picture->findChild<QPushButton*>(QStringLiteral("BitBtn1")),
                                               picture->findChild<QPushButton*>(QStringLiteral("BitBtn8"))})
                      .join(QStringLiteral("; "))
                      .toStdString(),
                  "");
    }
    Trigger(QStringLiteral("UitvoerNEDERLANDS1"));
}

// The column calculated in one explicit step of an hour: the step is far
// beyond what the explicit method allows, so the run is refused with the
// message that asks for more time steps, and no temperature picture opens
// (before, the picture showed inner nodes at their start temperature and a
// face far below it).
TEST_F(RoadTest, ColumnInOneExplicitStepIsRefused)
{
    ASSERT_TRUE(Features3DEnabled);
    QTemporaryDir dir;
    const QString job = dir.filePath(QStringLiteral("column.Calidrex3D"));
    QByteArray bytes = FileBytes(TestDataFolder() + QStringLiteral("/report/column.Calidrex3D"));
    const QByteArray times = "&Times of output\r\n  Number of times\r\n7200 2\r\n  Time periods\r\n"
                             " 3.00000000000000E+0001  6.00000000000000E+0001 \r\n";
    const QByteArray method = "  Calculation method\r\n1\r\n";
    ASSERT_TRUE(bytes.contains(times) && bytes.contains(method));
    bytes.replace(times, "&Times of output\r\n  Number of times\r\n1 1\r\n  Time periods\r\n"
                         " 6.00000000000000E+0001 \r\n");
    bytes.replace(method, "  Calculation method\r\n5\r\n");
    QFile file(job);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    WriteDimensionSetting(true);
    StartProgram();
    files.choices.push_back(job);
    files.filters.push_back(2);
    Trigger(QStringLiteral("OpenItem"));
    ASSERT_EQ(JobFileName, job);
    Trigger(QStringLiteral("Berekening1"));
    ASSERT_TRUE(WaitFor([this] { return messages->Count() > 0; }, 120000));
    Pump(500);
    SaveShot(Screen(), QStringLiteral("column-one-explicit-step"));
    ASSERT_EQ(messages->Count(), 1);
    const QString& text = messages->messages[0].text;
    EXPECT_TRUE(text.startsWith(
        LoadUIText(Text3D::ExplicitStepTooLarge).arg(QStringLiteral("3600")).section(QLatin1Char('%'), 0, 0)))
        << text.toStdString();
    EXPECT_TRUE(messages->Has(Text3D::MoreTimeSteps)) << text.toStdString();
    EXPECT_EQ(PlotGeometrie3D, nullptr);
    EXPECT_FALSE(ResultsUpToDate);
    // The report says that the calculation was stopped.
    EXPECT_TRUE(
        FileBytes(dir.filePath(QStringLiteral("column.TMU"))).contains(ReportTextBytes(LoadUIText(1300))));
}
