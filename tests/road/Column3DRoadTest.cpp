// A small three-dimensional job on the user's road: open, calculate, look at the picture.
#include "RoadSupport.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "report/CalidrexUitvoer.h"
#include "solver3d/Texts3D.h"
#include "TestEnvironment.h"
#include "model3d/gui/CalidrexGeometrie3D.h"
#include "report_editor/CalidrexEditor.h"
#include "views3d/gui/CalidrexGeometrie3Dim.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLineF>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QStringList>
#include <QTableView>
#include <QTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cstdint>
#include <vector>

// The column jobs through the real main window.
class Column3DRoad : public RoadTest {
protected:
    // No text of the picture window is cut, and its buttons can be reached.
    static void ExpectWholeControls(const TPlotGeometrie3D* picture)
    {
        EXPECT_EQ(ClippedTexts(picture).join(QStringLiteral("; ")).toStdString(), "");
        EXPECT_EQ(UnreachableButtons(picture, {picture->findChild<QPushButton*>(QStringLiteral("BitBtn1")),
                                               picture->findChild<QPushButton*>(QStringLiteral("BitBtn8"))})
                      .join(QStringLiteral("; "))
                      .toStdString(),
                  "");
    }
};

// The picture window of a calculated column opens at a size that shows its
// picture and controls, and the picture is drawn.
TEST_F(Column3DRoad, ColumnJobShowsItsTemperaturePicture)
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
    // The Input menu names the 3D job's items before anything is calculated.
    EXPECT_EQ(Action(QStringLiteral("GroothedenLagen"))->text(), LoadUIText(740));
    EXPECT_EQ(Action(QStringLiteral("RandvoorwaardenLinkerzijde"))->text(), LoadUIText(917));
    Trigger(QStringLiteral("Berekening1"));
    ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D && PlotGeometrie3D->Opened(); }, 180000));
    Settle();
    SaveShot(Screen(), QStringLiteral("picture3d-window"));

    // The report says where the temperatures are and holds no empty tables of
    // a one-dimensional calculation.
    ASSERT_TRUE(EditForm);
    const QString report = EditForm->RichEdit1->toPlainText();
    EXPECT_TRUE(report.contains(LoadUIText(2856).arg(QStringLiteral("Output > Graphical depiction calculation results"))))
        << report.toStdString();
    for (const int table : {71, 75, 141})
        EXPECT_FALSE(report.contains(LoadUIText(table).trimmed())) << "text " << table;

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

    // Views typed into the view fields. The body behind the eye paints
    // nothing (it was painted mirrored); an eye angle of a whole turn or more
    // leaves the picture upright instead of turning it over or filling it.
    {
        const auto type = [&](int field, const QString& text) {
            QLineEdit* edit = picture->Edit[field];
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, text);
            QTest::keyClick(edit, Qt::Key_Tab);
            Settle();
        };
        const auto painted = [&] {
            const QImage& p = picture->Picture();
            const QRect area(int(0.1 * p.width()) + 2, int(0.082 * p.height()) + 2,
                             p.width() - int(0.1 * p.width()) - 8, p.height() - int(0.082 * p.height()) - 8);
            int n = 0, all = 0;
            for (int y = area.top(); y <= area.bottom(); y += 2)
                for (int x = area.left(); x <= area.right(); x += 2, ++all)
                    n += p.pixel(x, y) != qRgb(255, 255, 255);
            return double(n) / all;
        };
        // From the first node to the last.
        const auto firstNodes = [] {
            const size_t last = size_t(Model3D.NX) * Model3D.NY * Model3D.NZ - 1;
            return QLineF(NodeValuePositions.X.at(0), NodeValuePositions.Y.at(0), NodeValuePositions.X.at(last),
                          NodeValuePositions.Y.at(last));
        };
        type(10, QStringLiteral("30"));
        const QLineF upright = firstNodes();
        for (const char* angle : {"359", "360"}) {
            type(10, QString::fromLatin1(angle));
            const QLineF shown = firstNodes();
            // Nearly a half turn draws the body a few pixels small: it may shrink to a point, never turn over.
            EXPECT_GE(shown.dx() * upright.dx() + shown.dy() * upright.dy(), 0) << "turned over at " << angle;
            EXPECT_LT(painted(), 0.5) << "filled at " << angle;
        }
        type(10, QStringLiteral("30"));
        type(3, QStringLiteral("-10"));
        type(4, QStringLiteral("0.2"));
        type(5, QStringLiteral("0.1"));
        type(6, QStringLiteral("-3"));
        SaveShot(OnScreen(image), QStringLiteral("picture3d-body-behind-the-eye"));
        EXPECT_LT(painted(), 0.01) << "the body behind the eye is painted";
        picture->findChild<QPushButton*>(QStringLiteral("BitBtn3"))->click(); // Rescale
        Settle();
    }

    // The visible-nodes dialog, opened with the picture: its texts are whole
    // and its rows stand apart.
    QWidget* dialog = Find<QWidget>(QStringLiteral("CalidrexZichtBareKnopen"));
    ASSERT_TRUE(dialog);
    dialog->parentWidget()->raise();
    Settle();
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
            Settle();
        }
        picture = PlotGeometrie3D;
        picture->parentWidget()->raise();
        Settle();
        SaveShot(OnScreen(picture->parentWidget()), QStringLiteral("picture3d-window-panels") +
                                                         (dutch ? QStringLiteral("-nl") : QString()));
        EXPECT_TRUE(workspace.contains(picture->parentWidget()->geometry()));
        ExpectWholeControls(picture);
    }
    Trigger(QStringLiteral("UitvoerNEDERLANDS1"));

    // Dragged by its corner to its smallest, the window keeps its picture and
    // its controls whole.
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is missing";
    picture = PlotGeometrie3D;
    frame = qobject_cast<QMdiSubWindow*>(picture->parentWidget());
    ASSERT_TRUE(frame);
    frame->raise();
    Settle();
    const int widthBefore = frame->width();
    // The X server counts device pixels.
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    const QPoint corner = frame->mapToGlobal(QPoint(frame->width() - 2, frame->height() - 2)) * ratio;
    const QPoint origin = frame->mapToGlobal(QPoint(20, 20)) * ratio;
    const auto mouse = [](QStringList arguments) {
        EXPECT_TRUE(Xdotool(arguments)) << arguments.join(QLatin1Char(' ')).toStdString();
        Settle();
    };
    mouse({QStringLiteral("mousemove"), QString::number(corner.x()), QString::number(corner.y())});
    mouse({QStringLiteral("mousedown"), QStringLiteral("1")});
    // The X server's events come in their own time, in order: the press has
    // arrived before the moves, the release after them.
    ASSERT_TRUE(WaitFor([] { return QGuiApplication::mouseButtons() == Qt::LeftButton; }, 30000))
        << "the press did not arrive";
    for (int k = 1; k <= 8; ++k) {
        const QPoint at = corner + (origin - corner) * k / 8;
        mouse({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    }
    mouse({QStringLiteral("mouseup"), QStringLiteral("1")});
    ASSERT_TRUE(WaitFor([] { return QGuiApplication::mouseButtons() == Qt::NoButton; }, 30000))
        << "the release did not arrive";
    Settle();
    EXPECT_LT(frame->width(), widthBefore) << "the drag did not reach the window";
    SaveShot(OnScreen(frame), QStringLiteral("picture3d-window-smallest"));
    image = picture->findChild<QLabel*>(QStringLiteral("Image1"));
    ASSERT_TRUE(image);
    EXPECT_GE(image->width(), 200) << "the picture is a strip";
    ExpectWholeControls(picture);
}

// The column calculated in one explicit step of an hour: the step is far
// beyond what the explicit method allows, so the run is refused with the
// message that asks for more time steps, and no temperature picture opens
// (before, the picture showed inner nodes at their start temperature and a
// face far below it).
TEST_F(Column3DRoad, ColumnInOneExplicitStepIsRefused)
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
    Settle();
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

// The column job opened with its geometry window: the node table shows the
// job's nodes with their coordinates and categories (1, 2, 1, 2, ...). Generate
// grid asks before it gives every node the base material (2); No (the default)
// keeps the categories, Yes gives the base material as asked.
TEST_F(Column3DRoad, GenerateGridAsksBeforeTheNodeCategoriesGo)
{
    ASSERT_TRUE(Features3DEnabled);
    QTemporaryDir dir;
    const QString job = dir.filePath(QStringLiteral("column.Calidrex3D"));
    ASSERT_TRUE(QFile::copy(TestDataFolder() + QStringLiteral("/report/column.Calidrex3D"), job));
    StartProgram({job});
    ASSERT_TRUE(Mode3D);
    const std::vector<std::uint8_t> stored = Model3D.CategorieNummer;
    ASSERT_EQ(stored.size(), 7u * 6 * 11 + 1);
    ASSERT_EQ(stored[1], 1);
    ASSERT_EQ(stored[2], 2);
    ASSERT_EQ(Model3D.BasisMatCat, 2);
    Trigger(QStringLiteral("GroothedenLagen"));
    ASSERT_TRUE(WaitFor([] { return Geometrie3D != nullptr && Geometrie3D->isVisible(); }));
    Settle();
    TGeometrie3D* geometry = Geometrie3D;
    const QAbstractItemModel* nodes = geometry->StringGrid2->model();
    ASSERT_EQ(nodes->rowCount(), 462);
    const auto shownNodes = [nodes] {
        QStringList rows;
        for (int r = 0; r < nodes->rowCount(); ++r)
            rows << nodes->index(r, 1).data().toString() + QLatin1Char(' ') + nodes->index(r, 2).data().toString();
        return rows;
    };
    const QStringList opened = shownNodes();
    EXPECT_FALSE(opened[0].startsWith(LoadUIText(1103))) << "the job's grid is not shown";
    EXPECT_EQ(opened[1].count(QLatin1Char(',')), 2) << opened[1].toStdString();
    EXPECT_TRUE(opened[1].endsWith(QStringLiteral(" 2"))) << opened[1].toStdString();
    SaveShot(Screen(), QStringLiteral("geometry3d-opened-job"));

    messages->Clear();
    messages->Answer(mrNo);
    geometry->BitBtn4->click();
    ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D != nullptr; }, 60000));
    Settle();
    ASSERT_EQ(messages->Count(), 1);
    const RecordedMessage& question = messages->messages[0];
    EXPECT_EQ(question.text.toStdString(), LoadUIText(2854).arg(231).arg(2).arg(LoadUIText(771)).toStdString());
    EXPECT_EQ(question.defaultButton, unsigned(mbNo));
    EXPECT_EQ(Model3D.CategorieNummer, stored) << "No gave the nodes the base material";
    EXPECT_TRUE(geometry->Label26->isVisible());
    EXPECT_EQ(shownNodes(), opened) << "the generated grid differs from the one shown for the opened job";

    messages->Clear();
    messages->Answer(mrYes);
    geometry->BitBtn4->click();
    Settle();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(std::count(Model3D.CategorieNummer.begin() + 1, Model3D.CategorieNummer.end(), 2), 462)
        << "Yes left other categories than the base material";
}

// Grid lines asked for in the grid picture's options: the temperature picture
// after the calculation shows none, on the screen and on paper: the picture
// printed to a file is the same with the option on as with it off.
TEST_F(Column3DRoad, PrintedTemperaturePictureHasNoGridLines)
{
    ASSERT_TRUE(Features3DEnabled);
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    QTemporaryDir dir;
    const QString job = dir.filePath(QStringLiteral("column.Calidrex3D"));
    ASSERT_TRUE(QFile::copy(TestDataFolder() + QStringLiteral("/report/column.Calidrex3D"), job));
    WriteDimensionSetting(true);
    StartProgram({job});
    ASSERT_TRUE(Mode3D);
    Trigger(QStringLiteral("Grafischeweergaverooster1"));
    ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D && PlotGeometrie3D->Opened(); }, 60000));
    Settle();
    // The visibility button opens the plot options.
    PlotGeometrie3D->SpeedButton7->click();
    ASSERT_TRUE(WaitFor([] { return Find<QWidget>(QStringLiteral("CalidrexZichtBareKnopen")) != nullptr; }));
    auto* options = Find<QWidget>(QStringLiteral("CalidrexZichtBareKnopen"));
    auto* gridLines = options->findChild<QCheckBox*>(QStringLiteral("CheckBox4"));
    ASSERT_TRUE(gridLines && gridLines->isEnabled());
    if (!gridLines->isChecked())
        gridLines->click();
    Settle();
    ASSERT_TRUE(Model3D.Rasterlijnen);
    SaveShot(OnScreen(PlotGeometrie3D->findChild<QLabel*>(QStringLiteral("Image1"))),
             QStringLiteral("grid-picture-with-grid-lines"));

    Trigger(QStringLiteral("Berekening1"));
    ASSERT_TRUE(WaitFor(
        [] { return PlotGeometrie3D && PlotGeometrie3D->Opened() && PlotGeometrie3D->TemperaturesShown(); },
        180000));
    Settle();
    TPlotGeometrie3D* picture = PlotGeometrie3D;
    ASSERT_TRUE(Model3D.Rasterlijnen) << "the grid lines asked for were lost";
    auto* print = picture->findChild<QToolButton*>(QStringLiteral("SpeedButton12"));
    auto* rescale = picture->findChild<QPushButton*>(QStringLiteral("BitBtn3"));
    ASSERT_TRUE(print && rescale);
    rescale->click(); // the view a printout leaves behind
    picture->parentWidget()->raise();
    Settle();
    SaveShot(OnScreen(picture->findChild<QLabel*>(QStringLiteral("Image1"))), QStringLiteral("temperature-picture"));
    const auto printed = [&](const QString& name) {
        const QString pdf = dir.filePath(name + QStringLiteral(".pdf"));
        picture->RunPrintDialog = [pdf](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
        print->click();
        Settle();
        QProcess p;
        p.start(pdftoppm, {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"),
                           QStringLiteral("-singlefile"), pdf, dir.filePath(name)});
        EXPECT_TRUE(p.waitForFinished(30000));
        return QImage(dir.filePath(name + QStringLiteral(".png")));
    };
    const QImage asked = printed(QStringLiteral("grid-lines-asked"));
    ASSERT_FALSE(asked.isNull());
    SaveShot(asked, QStringLiteral("temperature-picture-printed"));
    EXPECT_GT(InkPixels(asked, asked.rect()), 1000) << "the printed page is blank";
    EXPECT_TRUE(Model3D.Rasterlijnen) << "printing changed the option";
    // Off is not offered over temperatures: the option is put off directly.
    Model3D.Rasterlijnen = false;
    const QImage without = printed(QStringLiteral("grid-lines-off"));
    ASSERT_EQ(asked.size(), without.size());
    int differing = 0;
    for (int y = 0; y < asked.height(); ++y)
        for (int x = 0; x < asked.width(); ++x)
            differing += asked.pixel(x, y) != without.pixel(x, y);
    EXPECT_EQ(differing, 0) << "grid lines were printed over the temperatures";
}
