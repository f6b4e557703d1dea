// The input of an opened three-dimensional job: what the user types into the
// geometry window reaches the job, and the category generator takes no
// category of the job's nodes away unasked; its picture stays in front.
#include "RoadSupport.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/JobFile3D.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "app/gui/CalidrexBeschrijving.h"
#include "app/gui/ChildWindows.h"
#include "app/gui/SpinEdit.h"
#include "charts/Calidrexgrafisch.h"
#include "model3d/gui/CalidrexGeneratieCategorien.h"
#include "editors/CalidrexRandvoorwaarden.h"
#include "editors/LayerFormWidgets.h"
#include "model3d/gui/CalidrexGeometrie3D.h"
#include "model3d/gui/Europa3D.h"
#include "views3d/gui/CalidrexGeometrie3Dim.h"
#include "TestEnvironment.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeDatabase>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTreeView>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest/QTest>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

class Input3DRoad : public RoadTest {
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(Features3DEnabled);
        job = dir.filePath(QStringLiteral("column.Calidrex3D"));
        ASSERT_TRUE(QFile::copy(TestDataFolder() + QStringLiteral("/report/column.Calidrex3D"), job));
        QFile::setPermissions(job, QFile::permissions(job) | QFileDevice::WriteOwner);
    }

    // The column job (nodes 1, 2, 1, 2, ...; base material 2) with its geometry window open.
    TGeometrie3D* OpenGeometry()
    {
        Trigger(QStringLiteral("GroothedenLagen"));
        if (!WaitFor([] { return Geometrie3D != nullptr && Geometrie3D->isVisible(); }))
            return nullptr;
        Settle();
        return Geometrie3D;
    }

    // A left click through the window system; the click's window becomes active.
    static void Click(QWidget* w, QPoint at)
    {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
        if (QWindow* window = w->window()->windowHandle(); window && window != QGuiApplication::focusWindow())
            Activate(w->window());
        Settle();
    }

    // A left click through the window system at the middle of `w`, as the X
    // server hands it to the program: it lands on what stands there.
    static void SystemClick(QWidget* w)
    {
        QWindow* window = w->window()->windowHandle();
        ASSERT_TRUE(window);
        const QPoint global = w->mapToGlobal(w->rect().center());
        ASSERT_EQ(QApplication::widgetAt(global), w) << "another widget covers " << w->objectName().toStdString();
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, window->mapFromGlobal(global));
        Settle();
    }

    // Keys as the keyboard gives them, to the window that has the keyboard.
    static void TypeText(const QString& text)
    {
        for (QChar c : text) {
            QWindow* window = QGuiApplication::focusWindow();
            ASSERT_NE(window, nullptr) << "no window has the keyboard";
            QTest::keyClick(window, c.toLatin1());
            Settle();
        }
    }
    static void Type(Qt::Key key)
    {
        QWindow* window = QGuiApplication::focusWindow();
        ASSERT_NE(window, nullptr) << "no window has the keyboard";
        QTest::keyClick(window, key);
        Settle();
    }

    // Clicks a cell of the geometry window's block table and types a value into it.
    static void TypeIntoCell(TGeometrie3D* geometry, QAbstractItemView* table, const QModelIndex& cell,
                             const QString& text)
    {
        geometry->ScrollBox1->ensureWidgetVisible(table);
        table->scrollTo(cell);
        Settle();
        Click(table->viewport(), table->visualRect(cell).center());
        ASSERT_EQ(table->currentIndex(), cell);
        TypeText(text); // starts the editor with the first key, over the cell's text
        Type(Qt::Key_Return);
        Settle();
    }

    // The category generator, opened from the geometry window.
    static TGeneratieCategorien* OpenGenerator(TGeometrie3D* geometry)
    {
        geometry->ScrollBox1->ensureWidgetVisible(geometry->BitBtn7);
        geometry->BitBtn7->click();
        if (!WaitFor([] { return GeneratieCategorien != nullptr && GeneratieCategorien->isVisible(); }))
            return nullptr;
        Settle();
        return GeneratieCategorien;
    }

    // The window's workspace frame is the active one and stands in front.
    void ExpectInFront(QWidget* window, const char* what)
    {
        auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        ASSERT_TRUE(frame) << what << " is not a workspace window";
        EXPECT_EQ(form->Workspace->activeSubWindow(), frame) << "another window is active, not " << what;
        EXPECT_EQ(form->Workspace->subWindowList(QMdiArea::StackingOrder).constLast(), frame)
            << what << " is not in front";
    }

    QTemporaryDir dir;
    QString job;
};

} // namespace

// A category typed into the node table and a block typed into the block table
// are changes of the job: a new job asks first, and Save writes what the table
// shows, also when the keyboard is still in the table. Another window taking
// the keyboard stores the typed block; activating the geometry window again
// shows it, not the block the job had.
TEST_F(Input3DRoad, TypedCategoriesAndBlocksReachTheJob)
{
    StartProgram({job});
    ASSERT_TRUE(Mode3D);
    ASSERT_EQ(Model3D.CategorieNummer[5], 1);
    TGeometrie3D* geometry = OpenGeometry();
    ASSERT_TRUE(geometry);
    TypeIntoCell(geometry, geometry->StringGrid2, geometry->StringGrid2->model()->index(4, 2), QStringLiteral("2"));
    EXPECT_EQ(Model3D.CategorieNummer[5], 2);
    SaveShot(Screen(), QStringLiteral("input3d-node-category-typed"));
    geometry->BitBtn1->click();
    ASSERT_TRUE(WaitFor([] { return Geometrie3D == nullptr; }));
    messages->Clear();
    messages->Answer(mrNo); // keep the job
    Trigger(QStringLiteral("Nieuwprobleem1"));
    ASSERT_TRUE(messages->Has(1402)) << "the typed category was lost without a question";
    EXPECT_EQ(messages->Count(), 1);
    ASSERT_EQ(JobFileName, job);
    EXPECT_EQ(Model3D.CategorieNummer[5], 2);

    geometry = OpenGeometry();
    ASSERT_TRUE(geometry);
    QTableWidget* blocks = geometry->StringGrid1;
    ASSERT_DOUBLE_EQ(Model3D.BlokXCoord[0], 0.1);
    TypeIntoCell(geometry, blocks, blocks->model()->index(0, 1), QStringLiteral("0.2"));
    Trigger(QStringLiteral("Beschrijvingprobleem1"));
    ASSERT_TRUE(WaitFor([] { return Form3 != nullptr && Form3->isVisible(); }));
    Settle();
    EXPECT_DOUBLE_EQ(Model3D.BlokXCoord[0], 0.2) << "leaving the window did not store the block";
    // Back by a click on the geometry window's title bar.
    auto* frame = qobject_cast<QMdiSubWindow*>(geometry->parentWidget());
    ASSERT_TRUE(frame);
    Click(frame, QPoint(frame->width() / 2, frame->style()->pixelMetric(QStyle::PM_TitleBarHeight) / 2));
    Settle();
    EXPECT_EQ(form->Workspace->activeSubWindow(), frame);
    EXPECT_DOUBLE_EQ(StrToReal(blocks->item(0, 1)->text()), 0.2) << "the window shows another block than typed";
    SaveShot(Screen(), QStringLiteral("input3d-block-typed-window-activated"));

    // Typed, the keyboard still in the table: Save from the toolbar stores it first.
    TypeIntoCell(geometry, blocks, blocks->model()->index(0, 1), QStringLiteral("0.3"));
    ASSERT_TRUE(blocks->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == blocks);
    messages->Clear();
    Trigger(QStringLiteral("SaveItem"));
    Settle();
    EXPECT_EQ(messages->Count(), 0);
    ASSERT_TRUE(Read3DJobFile(job));
    EXPECT_DOUBLE_EQ(Model3D.BlokXCoord[0], 0.3) << "the saved file";
    EXPECT_DOUBLE_EQ(Model3D.MaxXCoord, 0.6) << "the saved file";
    EXPECT_EQ(Model3D.CategorieNummer[5], 2) << "the saved file";
}

// The category generator on the opened column job: refused input leaves every
// category of the job as it was.
TEST_F(Input3DRoad, RefusedGeneratorInputKeepsTheCategoriesOfTheOpenedJob)
{
    StartProgram({job});
    const std::vector<std::uint8_t> stored = Model3D.CategorieNummer;
    ASSERT_EQ(stored.size(), 463u);
    TGeometrie3D* geometry = OpenGeometry();
    ASSERT_TRUE(geometry);
    TGeneratieCategorien* generator = OpenGenerator(geometry);
    ASSERT_TRUE(generator);

    // A node above the 462 there are.
    messages->Clear();
    generator->Edit1->setText(QStringLiteral("1,463"));
    generator->BitBtn4->click();
    Settle();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_TRUE(messages->Has(793));
    EXPECT_TRUE(messages->messages[0].text.endsWith(QStringLiteral("<= 462")));
    EXPECT_EQ(Model3D.CategorieNummer, stored) << "refused input changed categories";
    EXPECT_EQ(geometry->StringGrid2->model()->index(0, 2).data().toString(), QStringLiteral("1"));

    // A layer 0.2 m above the bottom along Z (one grid distance there), not generated.
    messages->Clear();
    messages->Answer(mrNo);
    generator->SpinEdit3->SetText(QStringLiteral("1"));
    Settle();
    generator->RadioGroup1->Item(2)->click();
    generator->StringGrid3->item(0, 0)->setText(QStringLiteral("0.2"));
    generator->StringGrid3->item(0, 1)->setText(QStringLiteral("0.6"));
    generator->BitBtn10->click();
    Settle();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_TRUE(messages->Has(1167));
    EXPECT_EQ(Model3D.CategorieNummer, stored) << "refused layer changed categories";
    EXPECT_EQ(PlotGeometrie3D, nullptr);
    SaveShot(Screen(), QStringLiteral("input3d-generator-refused-layer"));
}

// A generation on the opened column job asks before it gives the nodes the
// base material, and No lays the node list over the job's categories. The new
// picture comes to the front each time, also the first time after the picture
// of "Generate grid".
TEST_F(Input3DRoad, GeneratorAsksBeforeTheOpenedJobsCategoriesGoAndShowsItsPicture)
{
    StartProgram({job});
    const std::vector<std::uint8_t> stored = Model3D.CategorieNummer;
    TGeometrie3D* geometry = OpenGeometry();
    ASSERT_TRUE(geometry);
    TGeneratieCategorien* generator = OpenGenerator(geometry);
    ASSERT_TRUE(generator);

    // The grid, the categories kept; its picture opens.
    messages->Clear();
    messages->Answer(mrNo);
    geometry->ScrollBox1->ensureWidgetVisible(geometry->BitBtn4);
    Click(geometry->BitBtn4, geometry->BitBtn4->rect().center());
    ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D != nullptr && PlotGeometrie3D->Opened(); }, 60000));
    Settle();
    ASSERT_EQ(Model3D.CategorieNummer, stored);
    const TPlotGeometrie3D* gridPicture = PlotGeometrie3D;

    // A node list of category 1 on nodes of category 2 of the job.
    messages->Clear();
    messages->Answer(mrNo);
    generator->Edit1->setText(QStringLiteral("6-3,10"));
    generator->ComboBox2->setCurrentIndex(0);
    Click(generator->BitBtn4, generator->BitBtn4->rect().center());
    ASSERT_TRUE(WaitFor([gridPicture] { return PlotGeometrie3D != nullptr && PlotGeometrie3D != gridPicture &&
                                                PlotGeometrie3D->Opened(); },
                        60000));
    Settle();
    ASSERT_LE(messages->Count(), 1);
    EXPECT_EQ(messages->Count() ? messages->messages[0].text : QStringLiteral("no question"),
              LoadUIText(2854).arg(231).arg(2).arg(generator->BitBtn4->text().remove(QLatin1Char('&'))));
    std::vector<std::uint8_t> expected = stored;
    for (int n : {3, 4, 5, 6, 10})
        expected[size_t(n)] = 1;
    EXPECT_EQ(Model3D.CategorieNummer, expected) << "No gave the job's nodes the base material";
    SaveShot(Screen(), QStringLiteral("input3d-generator-first-node-list"));
    ExpectInFront(PlotGeometrie3D, "the picture of the first node list");

    // The categories the generator gave go without a question; the picture is in front again.
    messages->Clear();
    const TPlotGeometrie3D* firstPicture = PlotGeometrie3D;
    generator->Edit1->setText(QStringLiteral("7"));
    Click(generator->BitBtn4, generator->BitBtn4->rect().center());
    ASSERT_TRUE(WaitFor([firstPicture] { return PlotGeometrie3D != nullptr && PlotGeometrie3D != firstPicture &&
                                                 PlotGeometrie3D->Opened(); },
                        60000));
    Settle();
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_EQ(std::count(Model3D.CategorieNummer.begin() + 1, Model3D.CategorieNummer.end(), 2), 461);
    EXPECT_EQ(Model3D.CategorieNummer[7], 1);
    SaveShot(Screen(), QStringLiteral("input3d-generator-second-node-list"));
    ExpectInFront(PlotGeometrie3D, "the picture of the second node list");
}

// A click that activates the geometry window acts on the category page the
// user saw: with the description window in front, "EC" above the specific heat
// of category 1 opens the concrete window for category 1, and "Pastoe" fills
// category 1, not the base material's category 2. Activation by the title bar
// brings up the base material's page under its tab.
TEST_F(Input3DRoad, ClickThatActivatesTheGeometryWindowActsOnTheCategoryShown)
{
    StartProgram({job});
    ASSERT_EQ(Model3D.BasisMatCat, 2);
    ASSERT_GE(Model3D.NCategorien, 2);
    const TData3D before = Model3D;
    TGeometrie3D* geometry = OpenGeometry();
    ASSERT_TRUE(geometry);
    ASSERT_EQ(geometry->TabControl1->currentIndex(), 1) << "the geometry window opens on the base material";
    ClickTab(geometry->TabControl1, 0);
    Settle();
    ASSERT_EQ(geometry->TabControl1->currentIndex(), 0);
    ASSERT_TRUE(geometry->Label6->text().endsWith(QStringLiteral("1")));

    Trigger(QStringLiteral("Beschrijvingprobleem1"));
    ASSERT_TRUE(WaitFor([] { return Form3 != nullptr && Form3->isVisible(); }));
    auto* description = qobject_cast<QMdiSubWindow*>(Form3->parentWidget());
    ASSERT_TRUE(description);
    auto* frame = qobject_cast<QMdiSubWindow*>(geometry->parentWidget());
    ASSERT_TRUE(frame);
    Settle();
    ASSERT_NE(form->Workspace->activeSubWindow(), frame);
    // The description window away from the button.
    geometry->ScrollBox1->ensureWidgetVisible(geometry->BitBtn15);
    Settle();
    const QRect button(geometry->BitBtn15->mapTo(form->Workspace->viewport(), QPoint(0, 0)), geometry->BitBtn15->size());
    if (description->geometry().intersects(button))
        description->move(button.right() + 20, description->y());
    Settle();

    SystemClick(geometry->BitBtn15);
    ASSERT_TRUE(WaitFor([] { return VolgensEurocode3D != nullptr && VolgensEurocode3D->isVisible(); }));
    Settle();
    EXPECT_EQ(geometry->TabControl1->currentIndex(), 0) << "the click flipped the category";
    EXPECT_TRUE(geometry->Label6->text().endsWith(QStringLiteral("1")));
    SaveShot(Screen(), QStringLiteral("input3d-ec-clicked-on-category-1"));
    VolgensEurocode3D->BitBtn1->click(); // Pastoe
    Settle();
    EXPECT_DOUBLE_EQ(Model3D.SM[1], 2400.0);
    EXPECT_EQ(Model3D.SWN[1], 15);
    EXPECT_DOUBLE_EQ(Model3D.SM[2], before.SM[2]) << "the base material's density was replaced";
    EXPECT_EQ(Model3D.SWN[2], before.SWN[2]) << "the base material's specific heat was replaced";
    EXPECT_EQ(Model3D.SW[2], before.SW[2]);
    EXPECT_EQ(Model3D.CategorieBeschrijvingen[2].Count, before.CategorieBeschrijvingen[2].Count);
    EXPECT_EQ(Model3D.CategorieBeschrijvingen[2].Lines, before.CategorieBeschrijvingen[2].Lines);

    // A click on the title bar activates the window with the base material's
    // page under its tab; the node table keeps its current cell.
    const QModelIndex node = geometry->StringGrid2->model()->index(19, 2);
    geometry->StringGrid2->setCurrentIndex(node);
    Trigger(QStringLiteral("Beschrijvingprobleem1"));
    ASSERT_TRUE(WaitFor([] { return Form3 != nullptr && Form3->isVisible(); }));
    Settle();
    ASSERT_NE(form->Workspace->activeSubWindow(), frame);
    frame->raise();
    Settle();
    const int titleHeight = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frame);
    QWindow* window = form->windowHandle();
    const QPoint title = frame->mapToGlobal(QPoint(frame->width() / 3, titleHeight / 2));
    ASSERT_EQ(QApplication::widgetAt(title), frame);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, window->mapFromGlobal(title));
    Settle();
    EXPECT_EQ(form->Workspace->activeSubWindow(), frame);
    EXPECT_EQ(geometry->TabControl1->currentIndex(), 1);
    EXPECT_TRUE(geometry->Label6->text().endsWith(QStringLiteral("2"))) << "the page is not the tab's";
    EXPECT_EQ(StrToReal(geometry->MaskEdit3->text()), before.SM[2]);
    EXPECT_EQ(geometry->StringGrid2->currentIndex(), node) << "the activation moved the node table's current cell";
    SaveShot(Screen(), QStringLiteral("input3d-title-bar-activation"));
}

// A new job with two categories: the concrete window fills the category whose
// tab is shown, and closing it leaves that tab shown, so what is typed next goes
// there too. The category generator and a property graph, opened and closed
// again, leave the tab as well.
TEST_F(Input3DRoad, ClosingAWindowTheGeometryWindowOpenedKeepsTheCategoryShown)
{
    WriteDimensionSetting(true);
    StartProgram();
    ASSERT_TRUE(Mode3D);
    Trigger(QStringLiteral("Nieuwprobleem1"));
    TGeometrie3D* geometry = OpenGeometry();
    ASSERT_TRUE(geometry);
    TypeKeys(geometry->SpinEdit1->Edit(), QStringLiteral("2"));
    Key(geometry->SpinEdit1->Edit(), Qt::Key_Tab);
    ASSERT_TRUE(WaitFor([geometry] { return Model3D.NCategorien == 2 && geometry->TabControl1->count() == 2; }));
    geometry->ScrollBox1->ensureWidgetVisible(geometry->BitBtn4);
    SystemClick(geometry->BitBtn4); // generate the grid
    ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D && PlotGeometrie3D->Opened(); }, 60000));
    auto* frame = qobject_cast<QMdiSubWindow*>(geometry->parentWidget());
    ASSERT_TRUE(frame);
    const TData3D before = Model3D;

    ClickTab(geometry->TabControl1, 1);
    ASSERT_TRUE(WaitFor([geometry] { return geometry->ShownCategory() == 2; }));
    geometry->ScrollBox1->ensureWidgetVisible(geometry->BitBtn15);
    SystemClick(geometry->BitBtn15); // "EC" above the specific heat
    ASSERT_TRUE(WaitFor([] { return VolgensEurocode3D != nullptr && VolgensEurocode3D->isVisible(); }));
    SystemClick(VolgensEurocode3D->RadioGroup1->Item(0)); // siliceous
    SystemClick(VolgensEurocode3D->BitBtn1);             // "Pastoe"
    ASSERT_TRUE(WaitFor([] { return Model3D.SWN[2] == 15; }));
    SystemClick(VolgensEurocode3D->BitBtn2); // close
    ASSERT_TRUE(WaitFor([&] { return VolgensEurocode3D == nullptr && form->Workspace->activeSubWindow() == frame; }));
    SaveShot(Screen(), QStringLiteral("input3d-concrete-closed-category-2"));
    EXPECT_EQ(geometry->TabControl1->currentIndex(), 1);
    EXPECT_TRUE(geometry->Label6->text().endsWith(QStringLiteral("2"))) << geometry->Label6->text().toStdString();
    EXPECT_EQ(Model3D.SWN[1], before.SWN[1]);
    EXPECT_EQ(Model3D.SW[1], before.SW[1]);
    EXPECT_DOUBLE_EQ(Model3D.SM[2], 2400.0);
    TypeKeys(geometry->MaskEdit5, QStringLiteral("35"));
    Key(geometry->MaskEdit5, Qt::Key_Tab);
    EXPECT_EQ(Model3D.StartTemp[2], 35.0) << "typed after the close, not into category 2";
    EXPECT_EQ(Model3D.StartTemp[1], before.StartTemp[1]);

    // The generator and the graph of the specific heat, each opened and closed.
    TGeneratieCategorien* generator = OpenGenerator(geometry);
    ASSERT_TRUE(generator);
    SystemClick(generator->BitBtn2); // Cancel
    ASSERT_TRUE(WaitFor([&] { return GeneratieCategorien == nullptr && form->Workspace->activeSubWindow() == frame; }));
    EXPECT_EQ(geometry->ShownCategory(), 2) << "after the generator";
    geometry->ScrollBox1->ensureWidgetVisible(geometry->BitBtn5);
    SystemClick(geometry->BitBtn5);
    ASSERT_TRUE(WaitFor([] { return Form2 != nullptr && Form2->isVisible(); }));
    CloseWindow(Form2);
    ASSERT_TRUE(WaitFor([&] { return Form2 == nullptr && form->Workspace->activeSubWindow() == frame; }));
    EXPECT_EQ(geometry->ShownCategory(), 2) << "after the graph";
    EXPECT_EQ(geometry->TabControl1->currentIndex(), 1);
    SaveShot(Screen(), QStringLiteral("input3d-graph-closed-category-2"));
}

// The loaded part of a face: the quadrilateral page, the polygon page and the
// sketches show the stored fractions at every moment, and OK keeps them.
TEST_F(Input3DRoad, BothPagesOfAFaceShowTheStoredFractions)
{
    StartProgram({job});
    const auto openEditor = [this] {
        Trigger(QStringLiteral("RandvoorwaardenLinkerzijde"));
        EXPECT_TRUE(WaitFor([] { return Randvoorwaarden != nullptr && Randvoorwaarden->isVisible(); }));
        Settle();
        return Randvoorwaarden;
    };
    TRandvoorwaarden* editor = openEditor();
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->TabControl1->currentIndex(), 0);
    QTabBar* pages = editor->PageControl1->tabBar();
    ClickTab(pages, 0);
    QLineEdit* alpha1 = editor->LabeledEdit3to10[0];
    QTableWidget* points = editor->StringGrid1;

    TypeKeys(alpha1, QStringLiteral("0.4"));
    Settle();
    EXPECT_DOUBLE_EQ(Model3D.α[1][0], 0.4);
    const QImage typedSketch = editor->Image7->pixmap().toImage();
    ClickTab(pages, 1);
    Settle();
    ASSERT_EQ(editor->PageControl1->currentIndex(), 1);
    EXPECT_DOUBLE_EQ(StrToReal(points->item(0, 1)->text()), 0.4) << "the polygon page shows another α1";
    EXPECT_EQ(editor->Image8->pixmap().toImage(), typedSketch) << "the polygon page's sketch";
    EXPECT_EQ(editor->Label49->text(), LoadUIText(2906));
    EXPECT_EQ(editor->Label48->text(), LoadUIText(1208));
    EXPECT_LT(editor->Label48->geometry().bottom(), editor->Image8->geometry().top() + 1)
        << "the caption stands above its picture";

    // α1 of point 1 typed on the polygon page.
    points->scrollToTop();
    Click(points->viewport(), points->visualRect(points->model()->index(0, 1)).center());
    TypeText(QStringLiteral("0.6"));
    Type(Qt::Key_Return);
    Settle();
    EXPECT_DOUBLE_EQ(Model3D.α[1][0], 0.6);
    EXPECT_DOUBLE_EQ(StrToReal(alpha1->text()), 0.6) << "the quadrilateral page shows another α1";
    const QImage polygonSketch = editor->Image8->pixmap().toImage();
    EXPECT_NE(polygonSketch, typedSketch) << "the sketch still shows the old α1";
    EXPECT_EQ(editor->Image7->pixmap().toImage(), polygonSketch);
    SaveShot(Screen(), QStringLiteral("input3d-face-polygon-page-typed"));

    editor->BitBtn1->click();
    ASSERT_TRUE(WaitFor([] { return Randvoorwaarden == nullptr; }));
    EXPECT_DOUBLE_EQ(Model3D.α[1][0], 0.6);
    editor = openEditor();
    ASSERT_TRUE(editor);
    EXPECT_DOUBLE_EQ(StrToReal(editor->LabeledEdit3to10[0]->text()), 0.6);
    EXPECT_DOUBLE_EQ(StrToReal(editor->StringGrid1->item(0, 1)->text()), 0.6);
    editor->BitBtn2->click();
    ASSERT_TRUE(WaitFor([] { return Randvoorwaarden == nullptr; }));
}

// A layer of the generator shown again with four decimals: a cell typed into
// changes only its own bound, and OK keeps the other bound whole.
TEST_F(Input3DRoad, GeneratorCellsNotTypedIntoKeepTheirDigits)
{
    StartProgram({job});
    TGeometrie3D* geometry = OpenGeometry();
    ASSERT_TRUE(geometry);
    TGeneratieCategorien* generator = OpenGenerator(geometry);
    ASSERT_TRUE(generator);
    const auto typeInCell = [](QTableWidget* grid, int row, int column, const QString& text) {
        grid->scrollToTop();
        Click(grid->viewport(), grid->visualRect(grid->model()->index(row, column)).center());
        TypeText(text);
        Type(Qt::Key_Return);
        Settle();
    };
    generator->SpinEdit3->SetText(QStringLiteral("1"));
    Settle();
    generator->RadioGroup1->Item(2)->click();
    typeInCell(generator->StringGrid3, 0, 0, QStringLiteral("0.123456"));
    typeInCell(generator->StringGrid3, 0, 1, QStringLiteral("0.654321"));
    generator->BitBtn1->click();
    ASSERT_TRUE(WaitFor([] { return GeneratieCategorien == nullptr; }));
    ASSERT_DOUBLE_EQ(Model3D.LagenVorm.LaagsteWaarde[0], 0.123456);

    generator = OpenGenerator(geometry);
    ASSERT_TRUE(generator);
    ASSERT_NE(StrToReal(generator->StringGrid3->item(0, 0)->text()), 0.123456) << "the cell shows every digit";
    typeInCell(generator->StringGrid3, 0, 1, QStringLiteral("0.7"));
    SaveShot(Screen(), QStringLiteral("input3d-generator-layer-typed"));
    EXPECT_EQ(Model3D.LagenVorm.LaagsteWaarde[0], 0.123456);
    EXPECT_EQ(Model3D.LagenVorm.HoogsteWaarde[0], 0.7);
    generator->BitBtn1->click();
    ASSERT_TRUE(WaitFor([] { return GeneratieCategorien == nullptr; }));
    EXPECT_EQ(Model3D.LagenVorm.LaagsteWaarde[0], 0.123456);
    EXPECT_EQ(Model3D.LagenVorm.HoogsteWaarde[0], 0.7);
}

// The category generator keeps the state the user gave it: maximised, "Generate
// all" shows the picture over it and leaves it maximised, round after round;
// its texts are spelt right ("Active material category no.:").
TEST_F(Input3DRoad, GeneratorMaximisedStaysMaximisedAfterGenerateAll)
{
    StartProgram({job});
    if (DutchTexts)
        Trigger(QStringLiteral("UitvoerNEDERLANDS1"));
    TGeometrie3D* geometry = OpenGeometry();
    ASSERT_TRUE(geometry);
    TGeneratieCategorien* generator = OpenGenerator(geometry);
    ASSERT_TRUE(generator);
    EXPECT_EQ(generator->Label4->text().toStdString(), "Active material category no.:");
    auto* frame = qobject_cast<QMdiSubWindow*>(generator->parentWidget());
    ASSERT_TRUE(frame);
    frame->showMaximized();
    ASSERT_TRUE(WaitFor([frame] { return frame->isMaximized(); }));
    Settle();

    messages->Answer(mrNo);
    generator->Edit1->setText(QStringLiteral("7"));
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const TPlotGeometrie3D* before = PlotGeometrie3D;
        Click(generator->BitBtn12, generator->BitBtn12->rect().center());
        ASSERT_TRUE(WaitFor([before] { return PlotGeometrie3D != nullptr && PlotGeometrie3D != before &&
                                              PlotGeometrie3D->Opened(); },
                            60000));
        Settle();
        SaveShot(Screen(), QStringLiteral("input3d-generator-maximised-generate-all-%1").arg(round));
        ASSERT_EQ(GeneratieCategorien, generator);
        EXPECT_TRUE(frame->isMaximized()) << "the generator came back at " << frame->x() << ", " << frame->y() << ", "
                                          << frame->width() << " x " << frame->height();
        ExpectInFront(PlotGeometrie3D, "the picture");
        auto* picture = qobject_cast<QMdiSubWindow*>(PlotGeometrie3D->parentWidget());
        ASSERT_TRUE(picture);
        EXPECT_FALSE(picture->isMaximized()) << "the picture hides the generator wholly";
    }
}

namespace {

// The description of a file's type in Dutch from the shared MIME database.
QString DutchFileType(const QString& file)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Dutch, QLocale::Netherlands));
    const QString comment = QMimeDatabase().mimeTypeForFile(file).comment();
    QLocale::setDefault(before);
    return comment;
}

} // namespace

// In Dutch, the file dialog of the 3D picture's print to a file (the print
// dialog's file button) lists the types of the files in Dutch.
TEST_F(Input3DRoad, PicturePrintToFileDialogShowsFileTypesInDutch)
{
    const QString notes = dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    StartProgram({job});
    if (!DutchTexts)
        Trigger(QStringLiteral("UitvoerNEDERLANDS1"));
    TGeometrie3D* geometry = OpenGeometry();
    ASSERT_TRUE(geometry);
    messages->Answer(mrNo);
    geometry->ScrollBox1->ensureWidgetVisible(geometry->BitBtn4);
    Click(geometry->BitBtn4, geometry->BitBtn4->rect().center());
    ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D != nullptr && PlotGeometrie3D->Opened(); }, 60000));
    Settle();

    QString shown;
    OnNextModal([&](QWidget* print) {
        auto* printers = print->findChild<QComboBox*>(QStringLiteral("printers"));
        auto* browse = print->findChild<QAbstractButton*>(QStringLiteral("fileBrowser"));
        if (printers && browse) {
            for (int i = 0; i < printers->count(); ++i)
                if (printers->itemText(i).contains(QStringLiteral("PDF")))
                    printers->setCurrentIndex(i);
            Settle();
            OnNextModal([&](QWidget* chooser) {
                auto* dialog = qobject_cast<QFileDialog*>(chooser);
                if (!dialog)
                    return;
                dialog->setDirectory(dir.path());
                dialog->setViewMode(QFileDialog::Detail);
                const auto type = [dialog] {
                    const auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
                    const QAbstractItemModel* model = view ? view->model() : nullptr;
                    if (!model)
                        return QString();
                    for (int r = 0; r < model->rowCount(view->rootIndex()); ++r)
                        if (model->index(r, 0, view->rootIndex()).data().toString() == QLatin1String("notes.txt"))
                            return model->index(r, 2, view->rootIndex()).data().toString();
                    return QString();
                };
                WaitFor([&] { return !type().isEmpty(); }, 10000);
                shown = type();
                SaveShot(Screen(), QStringLiteral("file-dialog-nl-3d-picture-print"));
                dialog->reject();
            });
            browse->click();
        }
        static_cast<QDialog*>(print)->reject();
    });
    PlotGeometrie3D->PrintClick();
    ASSERT_TRUE(WaitForNoModal());
    EXPECT_EQ(shown.toStdString(), DutchFileType(notes).toStdString());
}
