// The category generator and the category dialog of a picked node, driven by
// object name from the geometry window.

#include "Geometry3DTestSupport.h"

#include "app/MessageDlg.h"
#include "app/NumberFormat.h"
#include "app/gui/ChildWindows.h"
#include "app/gui/Picture3DHooks.h"
#include "model3d/Grid3D.h"
#include "model3d/gui/CalidrexGeneratieCategorien.h"
#include "model3d/gui/CalidrexMateriaalCatg.h"
#include "TestEnvironment.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableWidget>

#include <functional>

namespace {

// Five categories; X 0..1 in 10 intervals, Y and Z 0..0.2 in 2.
void SmallBody()
{
    // Most per-category tables hold six entries, one more than NCategorien, with entry 0 set to
    // zero. CategorieKleuren holds five entries.
    TData3D& m = Model3D;
    m.NCategorien = 5;
    m.LabdaN = {0, 1, 1, 1, 1, 1};
    m.SWN = m.LabdaN;
    m.Labda.assign(6, {{}, {20, 1.0}});
    m.SW.assign(6, {{}, {20, 900}});
    m.SM = {0, 2400, 2000, 500, 700, 900};
    m.StartTemp = {0, 20, 20, 20, 20, 20};
    m.CategorieBeschrijvingen.assign(6, LaagBeschrijving{});
    m.CategorieKleuren = {RGBColor(200, 200, 200), RGBColor(255, 0, 0), RGBColor(0, 160, 0), RGBColor(0, 0, 255),
                          RGBColor(255, 160, 0)};
    m.BasisMatCat = 1;
    m.AantalBlokkenXRichting = m.AantalBlokkenYRichting = m.AantalBlokkenZRichting = 1;
    m.BlokXCoord = {1.0};
    m.BlokYCoord = {0.2};
    m.BlokZCoord = {0.2};
    m.NXBlok = {10};
    m.NYBlok = {2};
    m.NZBlok = {2};
    // One block of 10 x 2 x 2 intervals gives 11 x 3 x 3 = 99 nodes, the "11 * 9" used below. X
    // nodes lie at 0, 0.1, ..., 1.0, and Y and Z nodes at 0, 0.1, 0.2.
    m.NX = 11;
    m.NY = m.NZ = 3;
    m.MaxXCoord = 1.0;
    m.MaxYCoord = m.MaxZCoord = 0.2;
}

int NodesOf(int category)
{
    // Counting starts at index 1 because the node numbers run from 1. Entry 0 is skipped.
    return int(std::count(Model3D.CategorieNummer.begin() + 1, Model3D.CategorieNummer.end(), category));
}

} // namespace

class CategoryGenerator3DTest : public Geometry3DTest {
protected:
    void SetUp() override
    {
        Geometry3DTest::SetUp();
        // Opening the 3D picture is replaced by a counter, so tests can check how often a command
        // would show it without opening a window.
        Picture3DHooks().Open = [this](QWidget*) { ++pictures; };
    }
    void TearDown() override
    {
        // The generator and the dialog close before the base teardown. ProcessEvents lets their
        // closing run, and the hooks are reset so no later test counts into this fixture.
        if (GeneratieCategorien)
            CloseByFrame(GeneratieCategorien);
        if (CalidrexMateriaalCategorie)
            CalidrexMateriaalCategorie->close();
        ProcessEvents();
        Picture3DHooks() = {};
        Geometry3DTest::TearDown();
    }

    // The geometry window with its grid generated, and the generator opened from it.
    TGeneratieCategorien& OpenGenerator()
    {
        SmallBody();
        TGeometrie3D& g = Open();
        UseFixedEnglishNumbers();
        // The grid is generated before the generator opens. Messages and the picture count are
        // then cleared so each test sees only what it causes itself.
        g.BitBtn4->click();
        ProcessEvents();
        g.BitBtn7->click();
        ProcessEvents();
        EXPECT_NE(GeneratieCategorien, nullptr);
        messages->Clear();
        pictures = 0;
        return *GeneratieCategorien;
    }

    void Layers(TGeneratieCategorien& w, std::initializer_list<std::tuple<int, QString, QString, int>> layers)
    {
        // The layer count is set first so that many tabs exist. Each layer then picks its tab,
        // direction, category and limits. activated is emitted by hand because Qt emits it only
        // for user choices. Categories are 1-based while the box index is 0-based.
        w.SpinEdit3->SetText(QString::number(layers.size()));
        ProcessEvents();
        int tab = 0;
        for (const auto& [direction, low, high, category] : layers) {
            w.TabControl3->setCurrentIndex(tab++);
            w.RadioGroup1->Item(direction)->click();
            w.ComboBox4->setCurrentIndex(category - 1);
            w.ComboBox4->activated(category - 1);
            w.StringGrid3->item(0, 0)->setText(low);
            w.StringGrid3->item(0, 1)->setText(high);
        }
        w.TabControl3->setCurrentIndex(0);
        ProcessEvents();
    }

    void Cylinder(TGeneratieCategorien& w, const QString& radius, int category)
    {
        w.SpinEdit2->SetText(QStringLiteral("1"));
        ProcessEvents();
        // The cylinder axis runs from (0,0,0) to (0,0,0.2). Emitting editingFinished stores the
        // radius as if the user left the field.
        const QString cells[2][3] = {{"0", "0", "0"}, {"0", "0", "0.2"}};
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                w.StringGrid2->item(r, c)->setText(cells[r][c]);
        w.Edit2->setText(radius);
        w.ComboBox3->setCurrentIndex(category - 1);
        w.ComboBox3->activated(category - 1);
        w.Edit2->editingFinished();
        ProcessEvents();
    }

    // The generator of a job as it was opened: its nodes hold the categories
    // 1, 2, 1, 2, ... and no grid was generated since.
    TGeneratieCategorien& OpenGeneratorOfOpenedJob()
    {
        SmallBody();
        // The 99 nodes get categories 1, 2, 1, 2, ... by odd and even number: 50 of category 1 and
        // 49 of category 2. Clearing RasterCoordinaten means no grid is generated, and the
        // generator opens without the grid command.
        const size_t nodes = size_t(Model3D.NX) * Model3D.NY * Model3D.NZ;
        Model3D.CategorieNummer.assign(nodes + 1, 0);
        for (size_t n = 1; n <= nodes; ++n)
            Model3D.CategorieNummer[n] = std::uint8_t(n % 2 ? 1 : 2);
        Model3D.RasterCoordinaten.clear();
        TGeometrie3D& g = Open();
        UseFixedEnglishNumbers();
        g.BitBtn7->click();
        ProcessEvents();
        EXPECT_NE(GeneratieCategorien, nullptr);
        messages->Clear();
        pictures = 0;
        return *GeneratieCategorien;
    }

    int pictures = 0;
};

TEST_F(CategoryGenerator3DTest, ACountChangeKeepsTheShapesShownInTheOtherSections)
{
    TGeneratieCategorien& w = OpenGenerator();
    Layers(w, {{0, QStringLiteral("0.1"), QStringLiteral("0.3"), 2}, {0, QStringLiteral("0.5"), QStringLiteral("0.7"), 3}});
    w.TabControl3->setCurrentIndex(1);
    ProcessEvents();
    // Another section's count changes while the second layer is shown.
    w.SpinEdit2->SetText(QStringLiteral("2"));
    ProcessEvents();
    ASSERT_EQ(w.TabControl3->currentIndex(), 1);
    // StrToReal reads the text with the fixed English numbers set when the generator opened.
    EXPECT_EQ(StrToReal(w.StringGrid3->item(0, 0)->text()), 0.5) << "the grid still shows the second layer";
    w.StringGrid3->item(0, 1)->setText(QStringLiteral("0.8"));
    ProcessEvents();
    const TLagenVorm& v = Model3D.LagenVorm;
    EXPECT_DOUBLE_EQ(v.HoogsteWaarde[1], 0.8);
    EXPECT_DOUBLE_EQ(v.LaagsteWaarde[0], 0.1) << "the first layer is not overwritten";
    EXPECT_DOUBLE_EQ(v.HoogsteWaarde[0], 0.3);
    EXPECT_EQ(Model3D.LagenVormCategorie[0], 2);
}

TEST_F(CategoryGenerator3DTest, OpeningTakesTheShownCylindersCategoryCutToTheCount)
{
    TData3D& m = Model3D;
    // The first cylinder is the shown one. Its category 9 lies above the five of the body, so
    // opening must lower it to 5 and make 5 the active category.
    m.NVolumesCilinder = 2;
    m.CilinderVorm.Coordinaten = {{VectorType{0, 0, 0}, VectorType{0, 0, 0.2}}, {VectorType{1, 0, 0}, VectorType{1, 0, 0.2}}};
    m.CilinderVorm.Straal = {0.1, 0.1};
    m.CilinderCategorie = {9, 2}; // above the five categories of the body
    TGeneratieCategorien& w = OpenGenerator();
    EXPECT_EQ(m.CilinderCategorie[0], 5);
    EXPECT_EQ(m.KeuzeCatagorie, 5);
    EXPECT_EQ(w.ComboBox3->currentText(), QStringLiteral("5"));
}

// A cell typed into changes its own coordinate; the other cells of the shape,
// shown with four decimals, keep every digit, also after OK.
TEST_F(CategoryGenerator3DTest, ShapesKeepTheDigitsOfCellsNotTypedInto)
{
    TData3D& m = Model3D;
    m.NVolumes8Point = 1;
    TPrismaVorm8 corners;
    for (std::size_t p = 0; p < corners.size(); ++p)
        corners[p] = VectorType{0.1234567 + p / 64.0, 0.0765432, p < 4 ? 0.0123456 : 0.1876543};
    m.PrismaVorm = {corners};
    m.PrismaVormCategorie = {3};
    m.NVolumesCilinder = 1;
    m.CilinderVorm.Coordinaten = {{VectorType{0.3456789, 0.0987654, 0}, VectorType{0.3456789, 0.0987654, 0.1987654}}};
    m.CilinderVorm.Straal = {0.0234567};
    m.CilinderCategorie = {2};
    m.NVolumesLagen = 1;
    m.LagenVorm.Richting = {0};
    m.LagenVorm.LaagsteWaarde = {0.1234567};
    m.LagenVorm.HoogsteWaarde = {0.6543219};
    m.LagenVormCategorie = {4};
    TGeneratieCategorien& w = OpenGenerator();
    ASSERT_EQ(w.StringGrid1->item(0, 1)->text().trimmed(), QStringLiteral("0.0765"));

    // These copies receive the same edits as the typed cells and become the expected model, both
    // before and after OK.
    std::vector<TPrismaVorm8> volumes = m.PrismaVorm;
    TCilinderVorm cylinders = m.CilinderVorm;
    TLagenVorm layers = m.LagenVorm;
    w.StringGrid1->item(0, 0)->setText(QStringLiteral("0.5"));
    volumes[0][0].x = 0.5;
    w.StringGrid2->item(1, 2)->setText(QStringLiteral("0.2"));
    cylinders.Coordinaten[0][1].z = 0.2;
    w.StringGrid3->item(0, 1)->setText(QStringLiteral("0.7"));
    layers.HoogsteWaarde[0] = 0.7;
    ProcessEvents();
    EXPECT_TRUE(m.PrismaVorm == volumes);
    EXPECT_TRUE(m.CilinderVorm == cylinders);
    EXPECT_TRUE(m.LagenVorm == layers);
    w.BitBtn1->click();
    ProcessEvents();
    EXPECT_EQ(GeneratieCategorien, nullptr);
    EXPECT_TRUE(m.PrismaVorm == volumes);
    EXPECT_TRUE(m.CilinderVorm == cylinders);
    EXPECT_TRUE(m.LagenVorm == layers);
}

TEST_F(CategoryGenerator3DTest, RefusedShapesChangeNothing)
{
    TGeneratieCategorien& w = OpenGenerator();
    // Node 5 is given category 3 so that a refused command which regenerated the base category
    // would change `before` and show up.
    Model3D.CategorieNummer[5] = 3;
    const auto before = Model3D.CategorieNummer;

    // The second layer, 0.2..0.4, lies below the first, 0.5..0.8. The message names both layer
    // numbers between texts 971 and 987.
    Layers(w, {{0, "0.5", "0.8", 2}, {0, "0.2", "0.4", 3}});
    w.BitBtn10->click();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, T(971) + "2" + T(987) + "1");
    EXPECT_EQ(Model3D.CategorieNummer, before);

    messages->Clear();
    Cylinder(w, "0", 4);
    w.BitBtn8->click();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, QStringLiteral("Straal van cylinder nr. 1 moet groter dan nul zijn"));
    EXPECT_EQ(Model3D.CategorieNummer, before);

    messages->Clear();
    // The space in "1, 3" makes the node list refuse with 791 before any node changes.
    w.Edit1->setText(QStringLiteral("1, 3"));
    w.BitBtn4->click();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, T(791));
    EXPECT_EQ(Model3D.CategorieNummer, before);
    EXPECT_EQ(pictures, 0);
}

// Input refused on a job as it was opened changes none of its categories: the
// grid the shapes need is made without giving its nodes the base category.
TEST_F(CategoryGenerator3DTest, RefusedShapesKeepTheCategoriesOfAnOpenedJob)
{
    TGeneratieCategorien& w = OpenGeneratorOfOpenedJob();
    const auto stored = Model3D.CategorieNummer;
    const struct {
        const char* what;
        std::function<void()> enter;
        QPushButton* command;
        int message;
    } cases[] = {
        {"a node above the count", [&] { w.Edit1->setText(QStringLiteral("1,100")); }, w.BitBtn4, 793},
        {"a node 0", [&] { w.Edit1->setText(QStringLiteral("0,5")); }, w.BitBtn4, 792},
        {"layers out of order", [&] { Layers(w, {{0, "0.5", "0.8", 2}, {0, "0.2", "0.4", 3}}); }, w.BitBtn10, 987},
        {"a layer too close to the surface, not generated",
         [&] {
             messages->Answer(mrNo);
             Layers(w, {{0, "0.2", "0.4", 2}});
         },
         w.BitBtn10, 1167},
        {"a cylinder without radius", [&] { Cylinder(w, "0", 4); }, w.BitBtn8, 0},
        {"all kinds, one refused", [&] { Layers(w, {{0, "0.5", "0.8", 2}, {0, "0.2", "0.4", 3}}); }, w.BitBtn12, 987},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages->Clear();
        c.enter();
        c.command->click();
        ProcessEvents();
        // Each refusal must give exactly one message. On failure, every recorded text is printed.
        ASSERT_EQ(messages->Count(), 1) << Messages().join(QLatin1Char('\n')).toStdString();
        if (c.message) {
            EXPECT_TRUE(messages->messages[0].text.contains(T(c.message))) << messages->messages[0].text.toStdString();
        }
        EXPECT_EQ(Model3D.CategorieNummer, stored);
        EXPECT_EQ(pictures, 0);
    }
}

// A generation would give every node the base material first: categories the
// nodes have from elsewhere (the opened job, the node table) go only when the
// user says so, No laying the shapes over them. Categories that generation
// gave go without the question.
TEST_F(CategoryGenerator3DTest, GenerationAsksBeforeCategoriesItDidNotGiveGo)
{
    TGeneratieCategorien& w = OpenGeneratorOfOpenedJob();
    auto expected = Model3D.CategorieNummer;
    w.Edit1->setText(QStringLiteral("1-3"));
    w.ComboBox2->setCurrentIndex(2);
    messages->Answer(mrNo);
    w.BitBtn4->click();
    ProcessEvents();
    ASSERT_EQ(messages->Count(), 1);
    // The 49 matches the nodes of category 2, the ones not in base category 1. No is the default
    // button.
    EXPECT_EQ(messages->messages[0].text, LoadUIText(2854).arg(49).arg(1).arg(T(827)));
    EXPECT_EQ(messages->messages[0].defaultButton, unsigned(mbNo));
    // After No, the list 1-3 is laid over the stored categories, so only nodes 1 to 3 change, to
    // 3.
    expected[1] = expected[2] = expected[3] = 3;
    EXPECT_EQ(Model3D.CategorieNummer, expected) << "No took the categories of the opened job away";
    EXPECT_EQ(pictures, 1);

    // What the generator gave goes without a question: the next command starts from the base.
    messages->Clear();
    w.Edit1->setText(QStringLiteral("4"));
    w.ComboBox2->setCurrentIndex(3);
    w.BitBtn4->click();
    ProcessEvents();
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_EQ(NodesOf(4), 1);
    // Categories given by the generator go without a question. Every node except node 4 is back in
    // base 1, which makes 99 - 1 = 98.
    EXPECT_EQ(NodesOf(1), 11 * 9 - 1);

    // A category typed in the node table is the user's again.
    QAbstractItemModel* nodes = Geometrie3D->StringGrid2->model();
    // Editing the node table makes that category the user's again, so the next generation asks
    // once more. Yes then resets every other node to the base.
    ASSERT_TRUE(nodes->setData(nodes->index(9, 2), QStringLiteral("2"), Qt::EditRole));
    messages->Answer(mrYes);
    w.Edit1->setText(QStringLiteral("5"));
    w.BitBtn4->click();
    ProcessEvents();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, LoadUIText(2854).arg(2).arg(1).arg(T(827)));
    EXPECT_EQ(NodesOf(4), 1) << "node 5";
    EXPECT_EQ(Model3D.CategorieNummer[5], 4);
    EXPECT_EQ(NodesOf(1), 11 * 9 - 1) << "Yes gives the other nodes the base material";
}

// A radius typed and not left yet reaches the job before a command reads it
// (Save from the toolbar, a calculation).
TEST_F(CategoryGenerator3DTest, TypedRadiusIsStoredBeforeACommandReadsTheJob)
{
    TGeneratieCategorien& w = OpenGenerator();
    Cylinder(w, "0.15", 4);
    ASSERT_DOUBLE_EQ(Model3D.CilinderVorm.Straal[0], 0.15);
    // JobChangesConfirmed commits any pending typed radius. With nothing typed, it must leave
    // JobModified false.
    JobModified = false;
    ASSERT_TRUE(JobChangesConfirmed());
    EXPECT_FALSE(JobModified) << "nothing typed, nothing changed";
    w.Edit2->setFocus();
    // Typing without leaving the field leaves the job at 0.15 until a command asks for the job's
    // changes.
    Type(w.Edit2, QStringLiteral("0.25"));
    EXPECT_DOUBLE_EQ(Model3D.CilinderVorm.Straal[0], 0.15);
    EXPECT_TRUE(JobChangesConfirmed());
    EXPECT_DOUBLE_EQ(Model3D.CilinderVorm.Straal[0], 0.25);
    EXPECT_TRUE(JobModified);
}

// Each single generate command starts again from the base category: only the
// kind generated last remains. Reset asks first and keeps the shapes.
TEST_F(CategoryGenerator3DTest, EachGenerateCommandStartsFromTheBaseAndResetKeepsTheShapes)
{
    TGeneratieCategorien& w = OpenGenerator();
    Layers(w, {{0, "0", "0.45", 2}});   // x = 0 .. 0.4: 5 x 9 nodes
    Cylinder(w, "0.15", 4);             // (0,0), (0.1,0), (0,0.1), (0.1,0.1) in x, y (0.141 < 0.15): times 3 in z
    w.Edit1->setText(QStringLiteral("50-60"));
    w.ComboBox2->setCurrentIndex(4);
    // The steps show that each command starts again from base 1. The node list "50-60" holds 11
    // nodes, the cylinder 4 x 3 = 12 nodes and the layer 45 nodes. The base count is always 99
    // minus the nodes of the step's own kind.
    const int all = 11 * 9;
    const struct {
        const char* command;
        QPushButton* button;
        int category, nodes;
        bool layers, cylinders;
    } steps[] = {
        {"layers", w.BitBtn10, 2, 45, true, false},
        {"node list after the layers", w.BitBtn4, 5, 11, false, false},
        {"cylinders after the node list", w.BitBtn8, 4, 12, false, true},
        {"layers after the cylinders", w.BitBtn10, 2, 45, true, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command);
        pictures = 0;
        step.button->click();
        EXPECT_EQ(messages->Count(), 0);
        EXPECT_EQ(NodesOf(step.category), step.nodes);
        EXPECT_EQ(NodesOf(1), all - step.nodes) << "a kind generated before is left";
        EXPECT_EQ(pictures, 1);
        EXPECT_EQ(Model3D.LagenGeneren, step.layers);
        EXPECT_EQ(Model3D.CilinderGeneren, step.cylinders);
        EXPECT_FALSE(Model3D.Volume8PuntenGeneren);
    }

    // With No, reset changes nothing. With Yes, every node goes back to base 1, while the layer
    // and cylinder counts stay at one and LagenGeneren is cleared.
    messages->Answer(mrNo);
    w.BitBtn11->click();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, T(824));
    EXPECT_EQ(NodesOf(2), 45) << "No keeps every category";

    messages->Clear();
    messages->Answer(mrYes);
    w.BitBtn11->click();
    EXPECT_EQ(NodesOf(1), all);
    EXPECT_EQ(Model3D.NVolumesLagen, 1);
    EXPECT_EQ(Model3D.NVolumesCilinder, 1);
    EXPECT_FALSE(Model3D.LagenGeneren);
}

// The active category follows the box chosen or entered last and the shape shown.
TEST_F(CategoryGenerator3DTest, ActiveCategoryFollowsTheBoxAndTheShapeShown)
{
    TGeneratieCategorien& w = OpenGenerator();
    Layers(w, {{0, "0", "0.2", 2}, {0, "0.5", "0.7", 3}});
    // Label5 shows the active category, which follows the shape tab shown and the box chosen last.
    const auto active = [&w] { return w.Label5->text(); };
    EXPECT_EQ(active(), QStringLiteral("2")) << "the first layer is shown";
    w.TabControl3->setCurrentIndex(1);
    EXPECT_EQ(active(), QStringLiteral("3")) << "the second layer's tab";
    w.ComboBox3->setCurrentIndex(3);
    w.ComboBox3->activated(3);
    EXPECT_EQ(active(), QStringLiteral("4")) << "the cylinder's box chosen";
    w.TabControl3->setCurrentIndex(0);
    EXPECT_EQ(active(), QStringLiteral("2")) << "the first layer's tab again";
    w.ComboBox2->setCurrentIndex(4);
    // A focus-in event is sent because entering the node list's box, not choosing in it, makes its
    // category active and sets KeuzeCatagorie.
    QFocusEvent entered(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(w.ComboBox2, &entered);
    EXPECT_EQ(active(), QStringLiteral("5")) << "the node list's box entered";
    EXPECT_EQ(Model3D.KeuzeCatagorie, 5);
}

TEST_F(CategoryGenerator3DTest, GenerateAllAppliesEveryKindOrSaysNoneIsChosen)
{
    TGeneratieCategorien& w = OpenGenerator();
    // With no kind chosen, the command shows 921 and opens no picture.
    w.BitBtn12->click();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, T(921));
    EXPECT_EQ(pictures, 0);

    messages->Clear();
    Layers(w, {{0, "0", "0.45", 2}});
    Cylinder(w, "0.15", 4);
    w.Edit1->setText(QStringLiteral("1-3,99"));
    w.ComboBox2->setCurrentIndex(4);
    w.BitBtn12->click();
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_EQ(pictures, 1);
    // Node 1 lies both in the cylinder and in the list and ends in category 4, while node 99, only
    // in the list, gets 5. TekenenCategorie is indexed by category minus one, so the used
    // categories 2, 4 and 5 are true.
    EXPECT_EQ(Model3D.CategorieNummer[1], 4); // the cylinder wins over the list
    EXPECT_EQ(Model3D.CategorieNummer[99], 5);
    EXPECT_EQ(NodesOf(4), 12);
    EXPECT_TRUE(Model3D.AllesTegelijkGenereren);
    EXPECT_EQ(Model3D.TekenenCategorie, std::vector<bool>({false, true, false, true, true}));
}

TEST_F(CategoryGenerator3DTest, PointGridsShowEveryRowAndHeaderWhole)
{
    TGeneratieCategorien& w = OpenGenerator();
    w.SpinEdit1->SetText(QStringLiteral("1"));
    w.SpinEdit2->SetText(QStringLiteral("1"));
    w.SpinEdit3->SetText(QStringLiteral("1"));
    ProcessEvents();
    // For each point grid, every column must be at least as wide as its header hint, and the
    // bottom of the last row must lie within the viewport.
    for (QTableWidget* grid : {w.StringGrid1, w.StringGrid2, w.StringGrid3}) {
        const QHeaderView* header = grid->horizontalHeader();
        for (int c = 0; c < grid->columnCount(); ++c)
            EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c))
                << grid->objectName().toStdString() << " column " << c << ": "
                << grid->horizontalHeaderItem(c)->text().toStdString();
        const int lastRow = grid->rowCount() - 1;
        EXPECT_LE(grid->rowViewportPosition(lastRow) + grid->rowHeight(lastRow), grid->viewport()->height())
            << grid->objectName().toStdString();
    }
}

TEST_F(CategoryGenerator3DTest, GalleryOfTheGenerator)
{
    // The gallery folder comes from a build macro, and mkpath creates it if missing.
    const QString dir = QStringLiteral(CALIDREX_GALLERY_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    TGeneratieCategorien& w = OpenGenerator();
    Layers(w, {{0, "0.2", "0.4", 2}, {0, "0.6", "0.9", 3}});
    w.SpinEdit1->SetText(QStringLiteral("1"));
    Cylinder(w, "0.15", 4);
    w.Edit1->setText(QStringLiteral("1,3-6"));
    ProcessEvents();
    // The frame is resized, and events are processed, before the grab so the picture shows the
    // final layout.
    Framed(&w)->resize(1250, 700);
    ProcessEvents();
    EXPECT_TRUE(Framed(&w)->grab().save(dir + QStringLiteral("/category-generator.png")));
}

// ---------------------------------------------------------------------------
// The category of a picked node

class NodeCategoryDialogTest : public CategoryGenerator3DTest {
protected:
    void SetUp() override
    {
        CategoryGenerator3DTest::SetUp();
        SmallBody();
        bool failed = true;
        // A generated grid gives every node a category. Node 8 set to 3 makes any change beyond
        // picked node 7 detectable.
        GenerateGrid3D(1, failed);
        Model3D.CategorieNummer[8] = 3;
        picture = new QWidget;
        // IsOpen returns `open`, so a test can report the picture closed while the dialog stays
        // up. Redraws are counted.
        Picture3DHooks().IsOpen = [this] { return open; };
        Picture3DHooks().Redraw = [this] { ++redraws; };
        StartShown();
    }
    void TearDown() override
    {
        delete picture;
        CategoryGenerator3DTest::TearDown();
    }
    TCalidrexMateriaalCategorie& Pick()
    {
        // The dialog for node 7 is parented to the picture widget and given the node's current
        // category.
        TCalidrexMateriaalCategorie* d = OpenMaterialCategoryDialog(picture, 7, Model3D.CategorieNummer[7]);
        ProcessEvents();
        return *d;
    }
    QWidget* picture = nullptr;
    bool open = true;
    int redraws = 0;
};

TEST_F(NodeCategoryDialogTest, ChoicesOutsideTheRangeAreRefused)
{
    const auto before = Model3D.CategorieNummer;
    TCalidrexMateriaalCategorie& d = Pick();
    // Label2 shows the picked node's current category, 1.
    EXPECT_EQ(d.Label2->text(), T(941) + "1");
    // 0 and 6 fall outside 1..5, and text and empty input are no number. All four must give 943
    // and keep the dialog open.
    for (const char* typed : {"0", "6", "two", ""}) {
        messages->Clear();
        d.ComboBox1->setEditText(QString::fromLatin1(typed));
        d.BitBtn1->click();
        ProcessEvents();
        ASSERT_EQ(messages->Count(), 1) << typed;
        EXPECT_EQ(messages->messages[0].text, T(943));
        EXPECT_EQ(messages->messages[0].type, mtError);
        EXPECT_EQ(CalidrexMateriaalCategorie, &d) << "the dialog stays open";
    }
    EXPECT_EQ(Model3D.CategorieNummer, before);
    EXPECT_EQ(redraws, 0);
}

TEST_F(NodeCategoryDialogTest, AValidChoiceChangesOnlyThePickedNode)
{
    auto expected = Model3D.CategorieNummer;
    expected[7] = 4;
    TCalidrexMateriaalCategorie& d = Pick();
    // Index 3 is category 4, so only entry 7 of the category table changes, and the picture
    // redraws once.
    d.ComboBox1->setCurrentIndex(3);
    d.BitBtn1->click();
    ProcessEvents();
    EXPECT_EQ(Model3D.CategorieNummer, expected);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(CalidrexMateriaalCategorie, nullptr);
}

TEST_F(NodeCategoryDialogTest, ThePictureGoneMeanwhileChangesNothing)
{
    const auto before = Model3D.CategorieNummer;
    TCalidrexMateriaalCategorie& d = Pick();
    // The picture is reported closed before OK, so the dialog closes without changing any node.
    open = false;
    d.ComboBox1->setCurrentIndex(3);
    d.BitBtn1->click();
    ProcessEvents();
    EXPECT_EQ(Model3D.CategorieNummer, before);
    EXPECT_EQ(CalidrexMateriaalCategorie, nullptr);

    Pick();
    ASSERT_NE(CalidrexMateriaalCategorie, nullptr);
    // Deleting the picture widget also deletes its child dialog, and CalidrexMateriaalCategorie
    // must then be cleared.
    delete picture; // the picture window closes: its dialog goes with it
    picture = nullptr;
    ProcessEvents();
    EXPECT_EQ(CalidrexMateriaalCategorie, nullptr);
    EXPECT_EQ(Model3D.CategorieNummer, before);
}

TEST_F(NodeCategoryDialogTest, GalleryOfTheDialog)
{
    const QString dir = QStringLiteral(CALIDREX_GALLERY_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    Model3D.CategorieNummer[7] = 2;
    TCalidrexMateriaalCategorie& d = Pick();
    d.ComboBox1->setCurrentIndex(2);
    ProcessEvents();
    EXPECT_TRUE(Framed(&d)->grab().save(dir + QStringLiteral("/node-category.png")));
}
