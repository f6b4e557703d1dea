// The picture of a body's grid: beside the boundary conditions of its faces it
// shows the whole body, whatever was drawn or calculated before, and looking at
// faces changes nothing in the job; its direction arrows move it evenly.
#include "RoadSupport.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/NumberFormat.h"
#include "app/Settings.h"
#include "editors/CalidrexRandvoorwaarden.h"
#include "app/gui/ChildWindows.h"
#include "model3d/gui/CalidrexGeometrie3D.h"
#include "model3d/gui/CalidrexMateriaalCatg.h"
#include "views3d/gui/CalidrexGeometrie3Dim.h"
#include "views3d/gui/CalidrexZichtKnopen.h"
#include "TestEnvironment.h"
#include "controls/ERombBtn.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSize>
#include <QTableView>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <string>

namespace {

class FacesRoad : public RoadTest {
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(Features3DEnabled);
        for (const char* name : {"column.Calidrex3D", "other.Calidrex3D"})
            ASSERT_TRUE(QFile::copy(TestDataFolder() + QStringLiteral("/report/column.Calidrex3D"),
                                    dir.filePath(QString::fromLatin1(name))));
        WriteDimensionSetting(true);
    }

    void Open(const QString& name)
    {
        files.choices.push_back(dir.filePath(name));
        files.filters.push_back(2);
        Trigger(QStringLiteral("OpenItem"));
        ASSERT_EQ(JobFileName, dir.filePath(name));
    }

    QByteArray SaveAs(const QString& name)
    {
        files.choices.push_back(dir.filePath(name));
        files.filters.push_back(2);
        Trigger(QStringLiteral("BewaarAls1"));
        return FileBytes(dir.filePath(name));
    }

    // The faces editor as the main window's command opens it, with its picture drawn.
    TRandvoorwaarden* OpenFacesEditor()
    {
        Trigger(QStringLiteral("RandvoorwaardenLinkerzijde"));
        if (!WaitFor([] { return Randvoorwaarden && Randvoorwaarden->isVisible(); }))
            return nullptr;
        if (!WaitFor([] { return PlotGeometrie3D && PlotGeometrie3D->Opened(); }, 60000))
            return nullptr;
        Settle(); // the view fields take the first picture's view; the eye snapshots follow
        return Randvoorwaarden;
    }

    // What keeps the picture from showing the whole body; empty when it does.
    // Every node is drawn inside the picture area (right of the legend, below
    // the title band), and the nodes spread over a fair part of it.
    static QString WholeBodyFaults(TPlotGeometrie3D& picture)
    {
        Plotten3DUitvoeren();
        const QImage& shown = picture.Picture();
        const int W = shown.width(), H = shown.height();
        const QRect area(int(0.1 * W) + 2, int(0.082 * H) + 2, W - int(0.1 * W) - 8, H - int(0.082 * H) - 8);
        const auto& P = NodeValuePositions;
        const size_t nodes = size_t(Model3D.NX) * Model3D.NY * Model3D.NZ;
        if (nodes == 0 || P.X.size() < nodes || P.Y.size() < nodes)
            return QStringLiteral("no node positions");
        QRect spread;
        for (size_t n = 0; n < nodes; ++n) {
            const QPoint at(P.X[n], P.Y[n]);
            if (!area.contains(at))
                return QStringLiteral("node %1 at (%2, %3) outside the picture area").arg(n + 1).arg(at.x()).arg(at.y());
            spread |= QRect(at, QSize(1, 1));
        }
        if (spread.width() < area.width() / 8 && spread.height() < area.height() / 3)
            return QStringLiteral("the body is %1 x %2 pixels in a picture of %3 x %4")
                .arg(spread.width())
                .arg(spread.height())
                .arg(area.width())
                .arg(area.height());
        return {};
    }

    // The middle of the drawn nodes in the picture.
    static QPointF BodyCentre()
    {
        Plotten3DUitvoeren();
        const auto& P = NodeValuePositions;
        QPointF sum;
        int drawn = 0;
        for (size_t n = 0; n < P.X.size() && n < P.Y.size(); ++n)
            if (P.X[n] >= 0 && P.Y[n] >= 0) {
                sum += QPointF(P.X[n], P.Y[n]);
                ++drawn;
            }
        return drawn ? sum / drawn : QPointF(-1e9, -1e9);
    }

    QTemporaryDir dir;
};

// The first line in which two files differ, with both lines; empty when they are the same.
std::string FirstDifference(const QByteArray& a, const QByteArray& b)
{
    const QList<QByteArray> x = a.split('\n'), y = b.split('\n');
    for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
        const QByteArray u = i < x.size() ? x[i] : QByteArray("(end)"), v = i < y.size() ? y[i] : QByteArray("(end)");
        if (u != v)
            return "line " + std::to_string(i + 1) + ": " + u.trimmed().toStdString() + " | " + v.trimmed().toStdString();
    }
    return {};
}

} // namespace

// The picture beside the faces shows the grid of the whole body after Open:
// when nothing was drawn before, and after another job was calculated. The
// X-Z front view shows it as well.
TEST_F(FacesRoad, FacesEditorPictureShowsTheWholeBody)
{
    StartProgram();
    ASSERT_TRUE(Mode3D);
    for (const bool calculatedBefore : {false, true}) {
        SCOPED_TRACE(calculatedBefore ? "after a calculation of another job" : "nothing drawn before");
        if (calculatedBefore) {
            Open(QStringLiteral("column.Calidrex3D"));
            Trigger(QStringLiteral("Berekening1"));
            ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D && PlotGeometrie3D->Opened(); }, 180000));
            ASSERT_TRUE(PlotGeometrie3D->TemperaturesShown());
        }
        Open(QStringLiteral("other.Calidrex3D"));
        ASSERT_FALSE(ResultsUpToDate);
        TRandvoorwaarden* editor = OpenFacesEditor();
        ASSERT_TRUE(editor);
        TPlotGeometrie3D& picture = *PlotGeometrie3D;
        SaveShot(Screen(), calculatedBefore ? QStringLiteral("faces-picture-after-calculation")
                                            : QStringLiteral("faces-picture"));
        EXPECT_FALSE(picture.TemperaturesShown()) << "the job has no temperatures";
        const QString eye = picture.Edit[4]->text() + QLatin1Char(' ') + picture.Edit[5]->text() +
                            QLatin1Char(' ') + picture.Edit[6]->text();
        EXPECT_GT(std::abs(StrToReal(picture.Edit[4]->text())) + std::abs(StrToReal(picture.Edit[6]->text())), 1.0)
            << "eye point " << eye.toStdString();
        EXPECT_EQ(WholeBodyFaults(picture).toStdString(), "");

        picture.findChild<QPushButton*>(QStringLiteral("BitBtn5"))->click(); // X-Z plane
        Settle();
        SaveShot(OnScreen(&picture), calculatedBefore ? QStringLiteral("faces-picture-xz-after-calculation")
                                                      : QStringLiteral("faces-picture-xz"));
        EXPECT_EQ(WholeBodyFaults(picture).toStdString(), "") << "X-Z plane";

        editor->BitBtn2->click();
        ASSERT_TRUE(WaitFor([] { return Randvoorwaarden == nullptr && PlotGeometrie3D == nullptr; }));
    }
}

// Looking at the faces and cancelling changes nothing in the saved job, also
// when the picture was closed first; closing the picture brings the editor,
// with its OK and Cancel, to the front.
TEST_F(FacesRoad, CancelOfTheFacesEditorChangesNothingInTheJob)
{
    StartProgram();
    Open(QStringLiteral("column.Calidrex3D"));
    const QByteArray before = SaveAs(QStringLiteral("before.Calidrex3D"));
    ASSERT_FALSE(before.isEmpty());
    ASSERT_TRUE(before.contains("Showing plane perpendicular to which axis\r\n3\r\n"));
    // The report editor of an earlier look at the input stands behind.
    Trigger(QStringLiteral("Echoinvoergegevens1"));
    Settle();

    TRandvoorwaarden* editor = OpenFacesEditor();
    ASSERT_TRUE(editor);
    auto* pictureFrame = qobject_cast<QMdiSubWindow*>(PlotGeometrie3D->parentWidget());
    ASSERT_TRUE(pictureFrame);
    form->Workspace->setActiveSubWindow(pictureFrame);
    Settle();
    PlotGeometrie3D->findChild<QPushButton*>(QStringLiteral("BitBtn8"))->click(); // the picture's Cancel
    ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D == nullptr; }));
    Settle();
    SaveShot(Screen(), QStringLiteral("faces-after-picture-closed"));
    EXPECT_EQ(form->Workspace->activeSubWindow(), editor->parentWidget()) << "the editor is not in front";
    EXPECT_EQ(UnreachableButtons(editor, {editor->BitBtn1, editor->BitBtn2}).join(QStringLiteral("; ")).toStdString(),
              "");

    ClickTab(editor->findChild<QTabBar*>(QStringLiteral("TabControl1")), 3);
    editor->BitBtn2->click(); // Cancel
    ASSERT_TRUE(WaitFor([] { return Randvoorwaarden == nullptr; }));
    EXPECT_FALSE(JobModified);
    EXPECT_EQ(SaveAs(QStringLiteral("after.Calidrex3D")), before);
}

// The direction arrows: clicks one way and as many back bring the body back
// where it was, also after Rescale in between; each click of a row moves it
// one step further than the click before.
TEST_F(FacesRoad, DirectionArrowsStepEvenly)
{
    StartProgram();
    Open(QStringLiteral("column.Calidrex3D"));
    Trigger(QStringLiteral("Grafischeweergaverooster1"));
    ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D && PlotGeometrie3D->Opened(); }, 60000));
    Settle();
    TPlotGeometrie3D& picture = *PlotGeometrie3D;
    auto* arrows = picture.findChild<TEnhRombButtons*>(QStringLiteral("EnhRombButtons1"));
    ASSERT_TRUE(arrows);
    const QPoint left(8, arrows->height() / 2), right(arrows->width() - 8, arrows->height() / 2);
    auto click = [&](QPoint at, int times) {
        for (int i = 0; i < times; ++i) {
            QTest::mouseClick(arrows, Qt::LeftButton, Qt::NoModifier, at);
            Settle();
        }
    };
    const QPointF home = BodyCentre();
    ASSERT_GT(home.x(), 0);
    click(right, 1);
    const double step = BodyCentre().x() - home.x();
    EXPECT_GT(step, 5) << "a click to the right moves the body to the right";
    click(right, 1);
    EXPECT_GT(BodyCentre().x() - home.x(), 2 * step) << "the second click moves two steps";
    picture.findChild<QPushButton*>(QStringLiteral("BitBtn3"))->click(); // Rescale
    Settle();
    EXPECT_NEAR(BodyCentre().x(), home.x(), 2) << "Rescale brings the body back";
    for (const int times : {1, 3, 6}) {
        click(right, times);
        click(left, times);
        EXPECT_NEAR(BodyCentre().x(), home.x(), 2) << times << " clicks right and left";
        EXPECT_NEAR(BodyCentre().y(), home.y(), 2) << times << " clicks right and left";
    }
    SaveShot(OnScreen(&picture), QStringLiteral("picture3d-after-arrows"));
}

// Rescale brings the automatic view back into the ten view fields, so the
// X-Z plane button after it builds its front view from that view: the whole
// body, not a close-up from its corner.
TEST_F(FacesRoad, RescaleShowsTheAutomaticViewInTheFields)
{
    StartProgram();
    Open(QStringLiteral("column.Calidrex3D"));
    Trigger(QStringLiteral("Grafischeweergaverooster1"));
    ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D && PlotGeometrie3D->Opened(); }, 60000));
    TPlotGeometrie3D& picture = *PlotGeometrie3D;
    ASSERT_TRUE(WaitFor([&] { return !picture.Edit[10]->text().isEmpty() && ViewFlags3D[12]; }));
    QStringList automatic;
    for (int f = 1; f <= 10; ++f)
        automatic << picture.Edit[f]->text();
    const auto fields = [&] {
        QStringList shown;
        for (int f = 1; f <= 10; ++f)
            shown << picture.Edit[f]->text();
        return shown;
    };
    const auto click = [&](const char* name) {
        auto* button = picture.findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    };
    click("BitBtn4"); // X-Y plane
    ASSERT_TRUE(WaitFor([&] { return picture.Edit[3]->text() == QStringLiteral("0.00001"); }));
    SaveShot(OnScreen(&picture), QStringLiteral("picture3d-xy-plane"));
    click("BitBtn3"); // Rescale
    ASSERT_TRUE(WaitFor([&] { return fields() == automatic; }))
        << fields().join(QLatin1Char(' ')).toStdString() << " | " << automatic.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(WholeBodyFaults(picture).toStdString(), "") << "after Rescale";
    click("BitBtn5"); // X-Z plane
    ASSERT_TRUE(WaitFor([&] { return picture.Edit[4]->text() == QStringLiteral("0.00001"); }));
    SaveShot(OnScreen(&picture), QStringLiteral("picture3d-xz-plane-after-rescale"));
    EXPECT_EQ(picture.Edit[5]->text(), automatic[4]) << "the eye's Y is not the automatic view's";
    EXPECT_EQ(picture.Edit[10]->text(), QString::number(StrToReal(automatic[9]) * 1.8, 'f', 3));
    EXPECT_EQ(WholeBodyFaults(picture).toStdString(), "") << "X-Z plane after Rescale";
}

// Escape in the picture window is its Cancel: the picture closes, the window
// that opened it stays.
TEST_F(FacesRoad, EscapeInThePictureWindowIsItsCancel)
{
    StartProgram();
    Open(QStringLiteral("column.Calidrex3D"));
    ASSERT_NE(OpenFacesEditor(), nullptr);
    const QPointer<TPlotGeometrie3D> picture = PlotGeometrie3D;
    ASSERT_TRUE(picture);
    auto* frame = qobject_cast<QMdiSubWindow*>(picture->parentWidget());
    ASSERT_TRUE(frame);
    form->Workspace->setActiveSubWindow(frame);
    ASSERT_TRUE(WaitFor([&picture] {
        QWidget* focus = QApplication::focusWidget();
        return focus && (focus == picture || picture->isAncestorOf(focus));
    }));
    Settle();
    SaveShot(Screen(), QStringLiteral("picture3d-before-escape"));
    Key(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(WaitFor([&picture] { return !picture || !picture->isVisible(); }))
        << "Escape left the picture window open";
    Settle();
    SaveShot(Screen(), QStringLiteral("picture3d-after-escape"));
    EXPECT_TRUE(Randvoorwaarden && Randvoorwaarden->isVisible());
}

// The picture of a calculated body keeps its controls apart and can be
// maximised; the geometry window shows its three columns without scrolling
// sideways on a wide workspace, with the coordinates of the nodes whole.
TEST_F(FacesRoad, GeometryAndPictureWindowsShowTheirControls)
{
    StartProgram();
    Open(QStringLiteral("column.Calidrex3D"));
    const QRect workspace = form->Workspace->viewport()->rect();
    ASSERT_GE(workspace.width(), 1400);

    // Maximised at once (a double click on its title), before its first picture, it stays so.
    Trigger(QStringLiteral("Berekening1"));
    ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D != nullptr; }, 180000));
    TPlotGeometrie3D* picture = PlotGeometrie3D;
    auto* frame = qobject_cast<QMdiSubWindow*>(picture->parentWidget());
    ASSERT_TRUE(frame);
    form->Workspace->setActiveSubWindow(frame);
    const QPoint title(frame->width() / 2, picture->y() / 2);
    QTest::mouseMove(frame, title);
    QMouseEvent hover(QEvent::MouseMove, QPointF(title), frame->mapToGlobal(QPointF(title)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame, &hover);
    QTest::mouseDClick(frame, Qt::LeftButton, Qt::NoModifier, title);
    ASSERT_TRUE(WaitFor([picture] { return picture->Opened(); }));
    Settle();
    SaveShot(Screen(), QStringLiteral("picture3d-maximised"));
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_EQ(frame->size(), workspace.size()) << "the picture window is not maximised";
    for (const bool maximised : {true, false}) {
        SCOPED_TRACE(maximised ? "maximised" : "normal");
        if (!maximised) {
            frame->showNormal();
            Settle();
        }
        EXPECT_EQ(LayoutFaults(picture).join(QStringLiteral("; ")).toStdString(), "");
        EXPECT_EQ(UnreachableButtons(picture, {picture->findChild<QPushButton*>(QStringLiteral("BitBtn1")),
                                               picture->findChild<QPushButton*>(QStringLiteral("BitBtn8"))})
                      .join(QStringLiteral("; "))
                      .toStdString(),
                  "");
    }
    CloseWindow(picture);
    ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D == nullptr; }));

    Trigger(QStringLiteral("GroothedenLagen"));
    ASSERT_TRUE(WaitFor([] { return Geometrie3D && Geometrie3D->isVisible(); }));
    Settle();
    TGeometrie3D* geometry = Geometrie3D;
    geometry->BitBtn4->click(); // generate the grid and show it
    ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D && PlotGeometrie3D->Opened(); }, 60000));
    // The plot options opened from the picture and closed again leave the picture in front.
    auto* pictureFrame = qobject_cast<QMdiSubWindow*>(PlotGeometrie3D->parentWidget());
    ASSERT_TRUE(pictureFrame);
    form->Workspace->setActiveSubWindow(pictureFrame);
    Settle();
    auto* visibility = PlotGeometrie3D->findChild<QToolButton*>(QStringLiteral("SpeedButton7"));
    ASSERT_TRUE(visibility);
    QTest::mouseClick(visibility, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([] { return CalidrexZichtBareKnopen && CalidrexZichtBareKnopen->isVisible(); }, 60000));
    Settle();
    auto* closeOptions = CalidrexZichtBareKnopen->findChild<QPushButton*>(QStringLiteral("BitBtn2"));
    ASSERT_TRUE(closeOptions);
    closeOptions->click();
    // Closed, not only hidden: the window and its frame are gone.
    ASSERT_TRUE(WaitFor([] { return CalidrexZichtBareKnopen == nullptr; }));
    Settle();
    EXPECT_EQ(form->Workspace->activeSubWindow(), pictureFrame) << "the picture is not in front after the plot options";
    CloseWindow(PlotGeometrie3D);
    ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D == nullptr; }));
    form->Workspace->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(geometry->parentWidget()));
    Settle();
    SaveShot(OnScreen(geometry->parentWidget()), QStringLiteral("geometry-3d-columns"));
    EXPECT_TRUE(workspace.contains(geometry->parentWidget()->geometry()));
    EXPECT_FALSE(geometry->ScrollBox1->horizontalScrollBar()->isVisible()) << "the columns scroll sideways";
    auto* nodes = geometry->findChild<QTableView*>(QStringLiteral("StringGrid2"));
    ASSERT_TRUE(nodes);
    for (int row = 0; row < 3; ++row) {
        const QString coordinates = nodes->model()->index(row, 1).data().toString();
        ASSERT_FALSE(coordinates.isEmpty());
        EXPECT_GE(nodes->columnWidth(1), nodes->fontMetrics().horizontalAdvance(coordinates) + 6)
            << coordinates.toStdString() << " is cut";
    }
    geometry->BitBtn2->click();
    ASSERT_TRUE(WaitFor([] { return Geometrie3D == nullptr; }));
}

// Looking is no change: a job saved after its calculation (the picture and
// its plot options open), after closing the plot options, and after OK in the
// faces editor without a change, is the file it was read from, byte for byte.
TEST_F(FacesRoad, JobSavedAfterCalculationAndOkWithoutChangeIsTheSameFile)
{
    StartProgram();
    Open(QStringLiteral("column.Calidrex3D"));
    const QByteArray read = FileBytes(dir.filePath(QStringLiteral("column.Calidrex3D")));
    ASSERT_TRUE(read.contains("Showing plane perpendicular to which axis\r\n3\r\n"));

    Trigger(QStringLiteral("Berekening1"));
    ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D && PlotGeometrie3D->Opened(); }, 180000));
    QWidget* options = Find<QWidget>(QStringLiteral("CalidrexZichtBareKnopen"));
    ASSERT_TRUE(options);
    Settle();
    SaveShot(Screen(), QStringLiteral("calculated-3d-windows"));
    EXPECT_FALSE(JobModified);
    EXPECT_EQ(FirstDifference(SaveAs(QStringLiteral("calculated.Calidrex3D")), read), "");

    CloseWindow(options);
    ASSERT_TRUE(WaitFor([] { return Find<QWidget>(QStringLiteral("CalidrexZichtBareKnopen")) == nullptr; }));
    EXPECT_FALSE(JobModified) << "closing the plot options changed the job";
    EXPECT_EQ(FirstDifference(SaveAs(QStringLiteral("options-closed.Calidrex3D")), read), "");

    TRandvoorwaarden* editor = OpenFacesEditor();
    ASSERT_TRUE(editor);
    for (int face : {1, 4, 0})
        ClickTab(editor->findChild<QTabBar*>(QStringLiteral("TabControl1")), face);
    editor->BitBtn1->click(); // OK
    ASSERT_TRUE(WaitFor([] { return Randvoorwaarden == nullptr; }));
    EXPECT_EQ(FirstDifference(SaveAs(QStringLiteral("faces-ok.Calidrex3D")), read), "");
}

// The geometry window's picture of one category shows that category and says
// so; the next calculation's picture shows every category again, and the job
// keeps the categories it shows.
TEST_F(FacesRoad, CategoryChosenForOnePictureIsNotKeptForTheNext)
{
    StartProgram();
    Open(QStringLiteral("column.Calidrex3D"));
    ASSERT_EQ(Model3D.NCategorien, 2);
    const QByteArray read = FileBytes(dir.filePath(QStringLiteral("column.Calidrex3D")));
    Trigger(QStringLiteral("GroothedenLagen"));
    ASSERT_TRUE(WaitFor([] { return Geometrie3D && Geometrie3D->isVisible(); }));
    Settle();
    Geometrie3D->ComboBox2->setCurrentIndex(0); // category 1
    Geometrie3D->SpeedButton10->click();
    ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D && PlotGeometrie3D->Opened(); }, 60000));
    Settle();
    EXPECT_EQ(Model3D.TekenenCategorie, (std::vector<bool>{true, false}));
    auto* shown = PlotGeometrie3D->findChild<QLabel*>(QStringLiteral("LabelCategories"));
    ASSERT_TRUE(shown);
    SaveShot(OnScreen(PlotGeometrie3D->parentWidget()), QStringLiteral("picture3d-one-category"));
    EXPECT_TRUE(shown->isVisible()) << "nothing says that category 2 is left out";
    EXPECT_TRUE(shown->text().endsWith(QStringLiteral(" 1"))) << shown->text().toStdString();
    EXPECT_EQ(UnreachableButtons(PlotGeometrie3D, {shown}).join(QStringLiteral("; ")).toStdString(), "");
    // The notice is read whole, also in a narrow window: on a row of its own.
    auto* frame = qobject_cast<QMdiSubWindow*>(PlotGeometrie3D->parentWidget());
    ASSERT_TRUE(frame);
    for (int narrower : {0, 360}) {
        if (narrower)
            frame->resize(frame->width() - narrower, frame->height());
        Settle();
        const QWidget* bar = shown->parentWidget();
        EXPECT_TRUE(bar->rect().contains(shown->geometry())) << "the tool bar cuts the notice";
        EXPECT_TRUE(PlotGeometrie3D->rect().contains(QRect(shown->mapTo(PlotGeometrie3D, QPoint(0, 0)), shown->size())));
        const int advance = shown->fontMetrics().horizontalAdvance(shown->text());
        EXPECT_TRUE(shown->width() >= advance || shown->height() >= shown->heightForWidth(shown->width()))
            << shown->width() << " x " << shown->height() << " for " << advance;
        EXPECT_EQ(ClippedTexts(PlotGeometrie3D).filter(QStringLiteral("LabelCategories")).join(QStringLiteral("; ")).toStdString(), "");
    }
    SaveShot(OnScreen(PlotGeometrie3D->parentWidget()), QStringLiteral("picture3d-one-category-narrow"));
    Geometrie3D->BitBtn2->click(); // Cancel: the geometry window closes with its picture
    ASSERT_TRUE(WaitFor([] { return Geometrie3D == nullptr && PlotGeometrie3D == nullptr; }));

    Trigger(QStringLiteral("Berekening1"));
    ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D && PlotGeometrie3D->TemperaturesShown() && PlotGeometrie3D->Opened(); },
                        180000));
    Settle();
    SaveShot(OnScreen(PlotGeometrie3D->parentWidget()), QStringLiteral("picture3d-after-one-category"));
    EXPECT_EQ(Model3D.TekenenCategorie, (std::vector<bool>{true, true})) << "the temperature picture leaves a category out";
    shown = PlotGeometrie3D->findChild<QLabel*>(QStringLiteral("LabelCategories"));
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->isVisible());
    EXPECT_EQ(FirstDifference(SaveAs(QStringLiteral("after.Calidrex3D")), read), "");
}

// A double click on a node of the small grid picture beside the faces opens the
// dialog of the node's category, as large as its contents; the picture's legend
// tells the categories apart by their numbers.
TEST_F(FacesRoad, NodeCategoryDialogIsAsLargeAsItsContents)
{
    StartProgram();
    Open(QStringLiteral("column.Calidrex3D"));
    TRandvoorwaarden* editor = OpenFacesEditor();
    ASSERT_TRUE(editor);
    TPlotGeometrie3D& picture = *PlotGeometrie3D;
    ASSERT_FALSE(picture.TemperaturesShown());
    SaveShot(OnScreen(&picture), QStringLiteral("faces-picture-legend"));
    const auto& P = NodeValuePositions;
    int node = -1;
    for (size_t k = 0; k < P.X.size() && node < 0; ++k) {
        if (k >= Model3D.TekenenKnopen.size() || !Model3D.TekenenKnopen[k] || P.X[k] < 0.15 * picture.Picture().width())
            continue;
        picture.PickAt(P.X[k], P.Y[k]);
        if (picture.NodeFound() && picture.KnoopNr == k)
            node = int(k);
    }
    ASSERT_GE(node, 0) << "no node to pick";
    auto* image = picture.findChild<QLabel*>(QStringLiteral("Image1"));
    ASSERT_TRUE(image);
    QTest::mouseDClick(image, Qt::LeftButton, Qt::NoModifier, QPoint(P.X[size_t(node)], P.Y[size_t(node)]));
    ASSERT_TRUE(WaitFor([] { return CalidrexMateriaalCategorie && CalidrexMateriaalCategorie->isVisible(); }));
    Settle();
    TCalidrexMateriaalCategorie& dialog = *CalidrexMateriaalCategorie;
    SaveShot(Screen(), QStringLiteral("node-category-dialog"));
    // As large as its contents, or as wide as its caption needs, no larger.
    const QSize size = dialog.size(), wanted = dialog.sizeHint().expandedTo(dialog.minimumSize());
    EXPECT_LE(size.width(), wanted.width() + 8) << size.width() << " x " << size.height();
    EXPECT_LE(size.height(), wanted.height() + 8) << size.width() << " x " << size.height();
    EXPECT_TRUE(ClippedTexts(&dialog).isEmpty()) << ClippedTexts(&dialog).join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(UnreachableButtons(&dialog, {dialog.BitBtn1, dialog.BitBtn2, dialog.BitBtn3}).isEmpty());
    dialog.BitBtn2->click(); // Cancel
    ASSERT_TRUE(WaitFor([] { return CalidrexMateriaalCategorie == nullptr; }));
    editor->BitBtn2->click();
    ASSERT_TRUE(WaitFor([] { return Randvoorwaarden == nullptr && PlotGeometrie3D == nullptr; }));
}
