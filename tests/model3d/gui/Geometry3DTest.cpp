// The geometry window: blocks, categories, the node table, the grid command and
// the material files.

#include "Geometry3DTestSupport.h"

#include "app/JobChecks.h"

#include "app/MessageDlg.h"
#include "app/gui/ChildWindows.h"
#include "app/NumberFormat.h"
#include "controls/LBLEFFCT.h"
#include "model3d/Grid3D.h"
#include "model3d/gui/NodeTables3D.h"
#include "solver1d/MaterialFile.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QList>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPoint>
#include <QPushButton>
#include <QRect>
#include <QTableView>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

// Three categories of valid properties; every node of category 3.
void ThreeCategories()
{
    // The node vector is sized from the current NX, NY and NZ plus 1 (nodes count from 1), and
    // every node is put in category 3.
    TData3D& m = Model3D;
    m.NCategorien = 3;
    m.LabdaN = {0, 1, 1, 1};
    m.SWN = {0, 1, 1, 1};
    m.Labda = {{}, {{}, {20, 1.5}}, {{}, {20, 0.8}}, {{}, {20, 0.2}}};
    m.SW = {{}, {{}, {20, 900}}, {{}, {20, 1000}}, {{}, {20, 1100}}};
    m.SM = {0, 2400, 2000, 500};
    m.StartTemp = {0, 20, 20, 20};
    m.CategorieBeschrijvingen.assign(4, LaagBeschrijving{});
    m.BasisMatCat = 1;
    m.CategorieNummer.assign(size_t(m.NX) * m.NY * m.NZ + 1, 3);
}

// Lets the program run for `ms` milliseconds (its timers fire).
void Wait(int ms)
{
    // A local event loop runs until a single-shot timer quits it, so the program's own timers fire
    // meanwhile.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

// The first block is 1.0 long with 2 intervals and the second 2.0 long with 4, so both steps are
// 0.5. The running totals are 1.000 and 3.000, and NX = 2 + 4 + 1 = 7.
TEST_F(Geometry3DTest, TypedBlocksGiveStepsAndTotals)
{
    TGeometrie3D& g = Open();
    UseFixedEnglishNumbers();
    TypeBlocks(g, {{QStringLiteral("1.0"), QStringLiteral("2")}, {QStringLiteral("2.0"), QStringLiteral("4")}});
    ASSERT_EQ(g.StringGrid1->rowCount(), 2);
    // Column 0 shows the block's label followed by its number, starting at 1.
    EXPECT_EQ(g.StringGrid1->item(0, 0)->text(), T(962) + QStringLiteral("1"));
    EXPECT_EQ(g.StringGrid1->item(0, 3)->text(), QStringLiteral("0.50000"));
    EXPECT_EQ(g.StringGrid1->item(1, 3)->text(), QStringLiteral("0.50000"));
    EXPECT_EQ(g.StringGrid1->item(0, 4)->text(), QStringLiteral("1.000"));
    EXPECT_EQ(g.StringGrid1->item(1, 4)->text(), QStringLiteral("3.000"));
    // Columns 3 and 4 cannot be typed into.
    EXPECT_FALSE(g.StringGrid1->item(0, 3)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(g.StringGrid1->item(1, 4)->flags() & Qt::ItemIsEditable);
    // A step that is not above 0 shows "-".
    EditCell(g.StringGrid1, 1, 1, QStringLiteral("0"));
    EXPECT_EQ(g.StringGrid1->item(1, 3)->text(), QStringLiteral("-"));
    // Letters typed into a length are dropped, so "2x.0" stands as "2.0".
    EditCell(g.StringGrid1, 1, 1, QStringLiteral("2x.0"));
    EXPECT_EQ(g.StringGrid1->item(1, 1)->text(), QStringLiteral("2.0")); // letters are dropped

    g.BitBtn1->click();
    ProcessEvents();
    EXPECT_EQ(Geometrie3D, nullptr);
    EXPECT_TRUE(messages->messages.empty());
    EXPECT_EQ(Model3D.NX, 7);
    EXPECT_DOUBLE_EQ(Model3D.MaxXCoord, 3.0);
    EXPECT_EQ(Model3D.NXBlok, (std::vector<int>{2, 4}));
    EXPECT_EQ(Model3D.BlokXCoord, (std::vector<double>{1.0, 2.0}));
    EXPECT_FALSE(ResultsUpToDate);
    EXPECT_TRUE(JobModified);
}

// The number of blocks passing through a lower one while it is typed (0 when
// the field is cleared) takes no block away.
TEST_F(Geometry3DTest, ACountPassingThroughZeroKeepsTheBlocks)
{
    // Typing a count first empties the field, which gives a count of 0 on the way. The rows typed
    // earlier must come back when the count rises again.
    TGeometrie3D& g = Open();
    UseFixedEnglishNumbers();
    TypeBlocks(g, {{QStringLiteral("1.0"), QStringLiteral("2")}, {QStringLiteral("2.0"), QStringLiteral("4")}});
    const auto rows = [&g] {
        QStringList shown;
        for (int r = 0; r < g.StringGrid1->rowCount(); ++r)
            shown << g.StringGrid1->item(r, 1)->text() + QLatin1Char('/') + g.StringGrid1->item(r, 2)->text();
        return shown.join(QLatin1Char(' ')).toStdString();
    };
    // A third block appears empty, shown as 0.000/0.
    Type(g.Edit1, QStringLiteral("3")); // the field is emptied first
    EXPECT_EQ(rows(), "1.000/2 2.000/4 0.000/0");
    Type(g.Edit1, QStringLiteral("0"));
    EXPECT_EQ(g.StringGrid1->rowCount(), 0);
    Type(g.Edit1, QStringLiteral("2"));
    EXPECT_EQ(rows(), "1.000/2 2.000/4");
    g.BitBtn1->click();
    ProcessEvents();
    EXPECT_TRUE(messages->messages.empty()) << Messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Model3D.BlokXCoord, (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(Model3D.NXBlok, (std::vector<int>{2, 4}));
    EXPECT_EQ(Model3D.NX, 7);
}

// A point count passing through 1 while it is typed (the field emptied)
// takes no point of the table away.
TEST_F(Geometry3DTest, APointCountPassingThroughOneKeepsThePoints)
{
    // The three points are 20/1.5, 120/1.25 and 220/1.0.
    ThreeCategories();
    TGeometrie3D& g = Open();
    UseFixedEnglishNumbers();
    Type(g.SpinEdit2->Edit(), QStringLiteral("3"));
    ProcessEvents();
    ASSERT_EQ(g.HyperGrid1->rowCount(), 3);
    for (int r = 0; r < 3; ++r) {
        EditCell(g.HyperGrid1, r, 1, QString::number(20 + 100 * r));
        EditCell(g.HyperGrid1, r, 2, QString::number(1.5 - 0.25 * r));
    }
    const int c = g.ShownCategory();
    const auto points = [c](int count) {
        std::vector<std::pair<double, double>> shown;
        for (int p = 1; p <= count; ++p)
            shown.emplace_back(Model3D.Labda[size_t(c)][size_t(p)].Temp, Model3D.Labda[size_t(c)][size_t(p)].Waarde);
        return shown;
    };
    const auto three = points(3);
    ASSERT_EQ(three[2], std::make_pair(220.0, 1.0));
    // Emptying the field passes through a count of 1 on the way to 2. The first two points must
    // stay as they were.
    Type(g.SpinEdit2->Edit(), QStringLiteral("2")); // emptied first: a count of 1
    ProcessEvents();
    EXPECT_EQ(g.HyperGrid1->rowCount(), 2);
    EXPECT_EQ(Model3D.LabdaN[size_t(c)], 2);
    const std::vector<std::pair<double, double>> firstTwo(three.begin(), three.begin() + 2);
    EXPECT_EQ(points(2), firstTwo);
    // The third point returns with its earlier values, not as zeros.
    Type(g.SpinEdit2->Edit(), QStringLiteral("3"));
    ProcessEvents();
    EXPECT_EQ(points(3), three) << "the third point came back as 0";
    EXPECT_EQ(StrToReal(g.HyperGrid1->item(2, 1)->text()), 220.0);
}

// Typed blocks are stored and checked when the table or the window is left,
// and before a command reads the job; until then the window never shows the
// stored blocks over them.
TEST_F(Geometry3DTest, TypedBlocksAreStoredWhenTheTableIsLeft)
{
    // A single stored X block of 1.0 with 2 intervals gives NX = 3.
    TData3D& m = Model3D;
    m.AantalBlokkenXRichting = 1;
    m.BlokXCoord = {1.0};
    m.NXBlok = {2};
    m.NX = 3;
    TGeometrie3D& h = Open();
    UseFixedEnglishNumbers();
    EXPECT_EQ(h.Label21->text(), T(948) + QStringLiteral("X-") + T(770)) << "the opened window shows no axis";
    h.StringGrid1->setFocus();
    ProcessEvents();
    ASSERT_EQ(QApplication::focusWidget(), h.StringGrid1);
    EditCell(h.StringGrid1, 0, 1, QStringLiteral("0.2"));
    // Activating the window again does not refresh the table from the stored blocks while typed
    // values are pending.
    h.FormActivate(); // the window activated again
    EXPECT_EQ(h.StringGrid1->item(0, 1)->text(), QStringLiteral("0.2")) << "the stored block is shown over the typed one";

    // Moving the focus out of the table stores the typed length.
    h.Memo1->setFocus();
    ProcessEvents();
    EXPECT_EQ(Model3D.BlokXCoord, (std::vector<double>{0.2})) << "the table was left";
    EXPECT_TRUE(messages->messages.empty());

    // Refused when left: the message, and the keyboard back in the table.
    h.StringGrid1->setFocus();
    // A block of 1 interval is refused. The message names axis X and block 1, and the focus goes
    // back into the table.
    EditCell(h.StringGrid1, 0, 2, QStringLiteral("1"));
    h.Memo1->setFocus();
    ProcessEvents();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, T(951) + QStringLiteral(" X") + T(952) + QStringLiteral("1") + T(953));
    EXPECT_TRUE(h.StringGrid1->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == h.StringGrid1);

    // Typed and not left: a command that reads the job stores them first.
    messages->Clear();
    // JobChangesConfirmed stores the pending blocks before a command reads the job. 5 intervals
    // give NX = 6.
    EditCell(h.StringGrid1, 0, 2, QStringLiteral("5"));
    EXPECT_TRUE(JobChangesConfirmed());
    EXPECT_EQ(Model3D.NXBlok, (std::vector<int>{5}));
    EXPECT_EQ(Model3D.NX, 6);
    // A negative length is refused, and JobChangesConfirmed reports false with one message.
    EditCell(h.StringGrid1, 0, 1, QStringLiteral("-1"));
    EXPECT_FALSE(JobChangesConfirmed()) << "refused blocks";
    EXPECT_EQ(messages->Count(), 1);
}

// A disabled generator button looks disabled: it does not blink.
TEST_F(Geometry3DTest, DisabledGeneratorButtonDoesNotBlink)
{
    // With all nodes in category 3 the generator button is enabled and blinks. Going down to one
    // category disables it, after which no grab may show saturated colour.
    ThreeCategories();
    TGeometrie3D& g = Open();
    ASSERT_TRUE(g.BitBtn7->isEnabled());
    Wait(1200); // blinking
    TypeAndLeave(g.SpinEdit1, QStringLiteral("1"));
    ASSERT_FALSE(g.BitBtn7->isEnabled());
    for (int tick = 0; tick < 3; ++tick) {
        Wait(260);
        const QImage shown = g.BitBtn7->grab().toImage();
        int coloured = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                // A pixel counts as coloured when its largest and smallest channels differ by more
                // than 90. Pure blue (0, 0, 255) gives 255 and counts; grey (128, 128, 128) gives
                // 0 and does not.
                coloured += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 90;
            }
        EXPECT_EQ(coloured, 0) << "tick " << tick << ": the disabled button shows blue or red text";
    }
}

// The second Y block has length 0 and so no usable step. Its step cell stays empty until a cell is
// selected, then shows "-".
TEST_F(Geometry3DTest, StoredBlockWithoutStepShowsNoStepUntilACellIsSelected)
{
    TData3D& m = Model3D;
    m.AantalBlokkenYRichting = 2;
    // The totals are 1.0 and then 1.0 + 0.0, so the second total shows 1.000.
    m.BlokYCoord = {1.0, 0.0};
    m.NYBlok = {2, 4};
    TGeometrie3D& g = Open();
    UseFixedEnglishNumbers();
    g.TabControl2->setCurrentIndex(1);
    ProcessEvents();
    ASSERT_EQ(g.StringGrid1->rowCount(), 2);
    EXPECT_EQ(g.StringGrid1->item(0, 3)->text(), QStringLiteral("0.50000"));
    EXPECT_EQ(g.StringGrid1->item(1, 3)->text(), QString()) << "shown axis: an unusable step is left empty";
    EXPECT_EQ(g.StringGrid1->item(1, 4)->text(), QStringLiteral("1.000"));
    g.StringGrid1->setCurrentCell(1, 1);
    ProcessEvents();
    EXPECT_EQ(g.StringGrid1->item(1, 3)->text(), QStringLiteral("-")) << "after a cell was selected";
}

TEST_F(Geometry3DTest, UnusableBlocksAreNamed)
{
    struct Case {
        int axis;
        QString length, intervals;
        QString message;
    };
    // Lengths of 0 or below give the 954 message. One interval, or intervals that are not a
    // number, give the 951 message. Each message names the axis letter and block 2.
    const Case cases[] = {
        {0, QStringLiteral("0.5"), QStringLiteral("1"), T(951) + QStringLiteral(" X") + T(952) + QStringLiteral("2") + T(953)},
        {1, QStringLiteral("0"), QStringLiteral("4"), T(954) + QStringLiteral("Y") + T(955) + QStringLiteral("2") + T(956)},
        {2, QStringLiteral("-1"), QStringLiteral("4"), T(954) + QStringLiteral("Z") + T(955) + QStringLiteral("2") + T(956)},
        {2, QStringLiteral("1"), QStringLiteral("x"), T(951) + QStringLiteral(" Z") + T(952) + QStringLiteral("2") + T(953)},
    };
    TGeometrie3D& g = Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        messages->Clear();
        g.TabControl2->setCurrentIndex(c.axis);
        ProcessEvents();
        // Each case types two blocks on its own axis, the second of them unusable.
        TypeBlocks(g, {{QStringLiteral("1.0"), QStringLiteral("2")}, {c.length, c.intervals}});
        g.BitBtn1->click();
        ProcessEvents();
        ASSERT_NE(Geometrie3D, nullptr) << "the window stays open";
        ASSERT_EQ(messages->Count(), 1);
        EXPECT_EQ(messages->messages[0].text, c.message);
        EXPECT_EQ(messages->messages[0].type, mtError);
        // Put it right for the next case.
        EditCell(g.StringGrid1, 1, 1, QStringLiteral("1"));
        EditCell(g.StringGrid1, 1, 2, QStringLiteral("2"));
    }
    messages->Clear();
    // The last case left the Z axis shown. A block count of 0 there makes the grid command refuse
    // with the 949 message for Z.
    Type(g.Edit1, QStringLiteral("0"));
    g.BitBtn4->click();
    ProcessEvents();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, T(949) + QStringLiteral(" Z") + T(950));
}

TEST_F(Geometry3DTest, ZeroConductivityKeepsTheWindowOpen)
{
    ThreeCategories();
    // Category 2 gets a conductivity of 0, and OK refuses it with the 913 message.
    Model3D.Labda[2][1].Waarde = 0.0;
    TGeometrie3D& g = Open();
    g.BitBtn1->click();
    ProcessEvents();
    ASSERT_NE(Geometrie3D, nullptr);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, T(913));

    // A density of 0 warns when the field is left and is refused at OK.
    messages->Clear();
    Model3D.Labda[2][1].Waarde = 0.5;
    // Tab index 2 shows category 3.
    g.TabControl1->setCurrentIndex(2);
    ProcessEvents();
    ASSERT_EQ(g.ShownCategory(), 3);
    // A density of 0 warns, unlocalized, when the field is left, and OK then refuses it with 915.
    TypeAndLeave(g.MaskEdit3, QStringLiteral("0"));
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, T(789));
    EXPECT_FALSE(messages->messages[0].localized);
    g.BitBtn1->click();
    ProcessEvents();
    ASSERT_NE(Geometrie3D, nullptr);
    EXPECT_EQ(messages->messages.back().text, T(915));
}

// OK refuses a category table whose temperatures fall, showing the category
// and the row and naming them; equal neighbours (a step) are taken.
TEST_F(Geometry3DTest, OkRefusesACategoryTableWhoseTemperaturesFall)
{
    const struct {
        const char* what;
        int table;         // 1 conductivity, 2 specific heat
        // Points 1 and 2 of category 2 are at 20 and 400 °C, and the other table's third point is
        // at 600. Only the case's own table gets the tested third temperature.
        double third;      // the temperature of point 3 of category 2 (points 20, 400)
        bool refused;
    } cases[] = {
        {"conductivity 20, 400, 300", 1, 300, true},
        {"specific heat 20, 400, 100", 2, 100, true},
        {"conductivity 20, 400, 400 (a step)", 1, 400, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The model is rebuilt each case, because the previous case changed category 2's tables.
        ThreeCategories();
        TData3D& m = Model3D;
        m.LabdaN[2] = m.SWN[2] = 3;
        m.Labda[2] = {{}, {20, 0.8}, {400, 0.7}, {c.table == 1 ? c.third : 600, 0.6}};
        m.SW[2] = {{}, {20, 1000}, {400, 1100}, {c.table == 2 ? c.third : 600, 1200}};
        messages->Clear();
        TGeometrie3D& g = Open();
        g.BitBtn1->click();
        ProcessEvents();
        if (!c.refused) {
            EXPECT_EQ(messages->Count(), 0) << Messages().join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(Geometrie3D, nullptr);
            continue;
        }
        ASSERT_NE(Geometrie3D, nullptr) << "the window stays open";
        // The expected fault names category 2, the temperature field of the case's table and point
        // 3. Its text gets the falling temperature first and then the 400 before it.
        const TJobFault fault{CategoryField(2, c.table == 1 ? JobText::ConductivityTemp : JobText::HeatTemp, 3),
                              LoadUIText(JobText::TemperatureFalls).arg(c.third).arg(400)};
        EXPECT_EQ(Messages(), QStringList{fault.Text()});
        EXPECT_EQ(g.ShownCategory(), 2) << "the category at fault is shown";
        // Row 2, counted from 0, is point 3.
        EXPECT_EQ((c.table == 1 ? g.HyperGrid1 : g.HyperGrid2)->currentRow(), 2) << "and its row";
        // The window is closed, so the next case opens it fresh on the new model.
        CloseByFrame(Geometrie3D);
        ProcessEvents();
    }
}

TEST_F(Geometry3DTest, FewerCategoriesLeaveNoNodeAbove)
{
    // The base material is category 2, node 5 is in category 1, the other nodes are in 3, and a
    // layer volume uses category 3.
    ThreeCategories();
    TData3D& m = Model3D;
    m.BasisMatCat = 2;
    m.CategorieNummer[5] = 1;
    m.NVolumesLagen = 1;
    m.LagenVorm = {{0}, {0.0}, {0.05}};
    m.LagenVormCategorie = {3};
    TGeometrie3D& g = Open();
    // Dropping category 3 moves its nodes and volumes to the base material 2 and gives the 2850
    // notice. Node 5 keeps category 1.
    TypeAndLeave(g.SpinEdit1, QStringLiteral("2"));
    EXPECT_EQ(m.NCategorien, 2);
    EXPECT_EQ(FirstInvalidNodeCategory3D(), 0u);
    EXPECT_EQ(m.CategorieNummer[5], 1);
    EXPECT_EQ(m.CategorieNummer[6], 2); // category 3 became the base material
    EXPECT_EQ(m.LagenVormCategorie[0], 2);
    EXPECT_EQ(g.TabControl1->count(), 2);
    EXPECT_TRUE(Messages().contains(T(2850)));

    // One category: every node in it, the generator and copy panel off.
    messages->Clear();
    // Going down to one category puts every node in it, removes the layer volumes, and disables
    // the base material choice and the generator.
    TypeAndLeave(g.SpinEdit1, QStringLiteral("1"));
    EXPECT_EQ(m.NCategorien, 1);
    for (size_t n = 1; n < m.CategorieNummer.size(); ++n)
        ASSERT_EQ(m.CategorieNummer[n], 1) << n;
    EXPECT_EQ(m.NVolumesLagen, 0);
    EXPECT_FALSE(g.BitBtn7->isEnabled());
    EXPECT_FALSE(g.Panel6->isVisibleTo(&g));
    EXPECT_FALSE(g.Button1->isVisibleTo(&g));
    EXPECT_EQ(g.ComboBox1->count(), 1);
    EXPECT_FALSE(g.ComboBox1->isEnabled());
}

TEST_F(Geometry3DTest, TypedNodeCategoriesStayInRange)
{
    ThreeCategories();
    TGeometrie3D& g = Open();
    QAbstractItemModel* nodes = g.StringGrid2->model();
    JobModified = false;
    ResultsUpToDate = true;
    // Row 9 of the node table is node 10. Typing the category it already has (3) does not count as
    // a change.
    ASSERT_TRUE(nodes->setData(nodes->index(9, 2), QStringLiteral("3"), Qt::EditRole));
    EXPECT_FALSE(JobModified) << "the category the node has";
    struct Case {
        const char* typed;
        int stored;
    };
    // A typed category is clamped into 1..3: 20 gives 3, while 0 and non-numbers give 1.
    for (const Case& c : {Case{"20", 3}, Case{"0", 1}, Case{"2", 2}, Case{"x", 1}}) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(nodes->setData(nodes->index(9, 2), QString::fromLatin1(c.typed), Qt::EditRole));
        EXPECT_EQ(Model3D.CategorieNummer[10], c.stored);
        EXPECT_EQ(nodes->index(9, 2).data().toString(), QString::number(c.stored));
    }
    EXPECT_TRUE(JobModified) << "a typed category is a change of the job";
    EXPECT_FALSE(ResultsUpToDate);
    // ^Equal^ gives every node the category of node 1.
    Model3D.CategorieNummer[1] = 2;
    // Button1 copies node 1's category to every node.
    g.Button1->click();
    for (size_t n = 1; n < Model3D.CategorieNummer.size(); ++n)
        ASSERT_EQ(Model3D.CategorieNummer[n], 2) << n;
}

TEST_F(Geometry3DTest, CopyFromAMissingCategoryIsRefused)
{
    ThreeCategories();
    TGeometrie3D& g = Open();
    // A source of 0, one above the three categories, or nothing typed is refused with the 241
    // message.
    for (const char* from : {"0", "4", ""}) {
        messages->Clear();
        g.MaskEdit6->setText(QString::fromLatin1(from));
        g.Button2->click();
        ASSERT_EQ(messages->Count(), 1) << from;
        EXPECT_EQ(messages->messages[0].text, T(241));
    }
    messages->Clear();
    g.TabControl1->setCurrentIndex(1);
    // Copying category 3 into the shown category 2 copies its density and both tables.
    g.MaskEdit6->setText(QStringLiteral("3"));
    g.Button2->click();
    EXPECT_TRUE(messages->messages.empty());
    EXPECT_EQ(Model3D.SM[2], 500.0);
    EXPECT_EQ(Model3D.SW[2], Model3D.SW[3]);
    EXPECT_EQ(Model3D.Labda[2][1].Waarde, 0.2);
}

TEST_F(Geometry3DTest, GridCommandGivesEveryNodeTheBaseMaterial)
{
    ThreeCategories();
    TGeometrie3D& g = Open();
    UseFixedEnglishNumbers();
    int pictures = 0;
    // The picture hook counts openings instead of showing a picture.
    Geometry3DHooks().OpenPicture = [&] { ++pictures; };
    // Choosing base material 2 also shows its tab (index 1). activated is emitted by hand, as
    // setCurrentIndex does not emit it.
    g.ComboBox1->setCurrentIndex(1);
    g.ComboBox1->activated(1);
    ProcessEvents();
    EXPECT_EQ(g.ShownCategory(), 2);
    EXPECT_EQ(g.TabControl1->currentIndex(), 1);
    // One X block of 0.2 with 4 intervals gives NX = 5. With 22 nodes along Y and Z that makes 5 ×
    // 22 × 22 = 2420 nodes, all put in the base material.
    TypeBlocks(g, {{QStringLiteral("0.2"), QStringLiteral("4")}});
    g.BitBtn4->click();
    ProcessEvents();
    EXPECT_EQ(pictures, 1);
    EXPECT_EQ(Model3D.NX, 5);
    const size_t nodes = size_t(5) * 22 * 22;
    ASSERT_EQ(Model3D.CategorieNummer.size(), nodes + 1);
    for (size_t n = 1; n <= nodes; ++n)
        ASSERT_EQ(Model3D.CategorieNummer[n], 2) << n;
    EXPECT_TRUE(g.Label26->isVisibleTo(&g));
    EXPECT_EQ(g.Label26->text(), T(778) + QString::number(nodes));
    // Both counts follow a switch of language with their numbers.
    const QString shownCount = g.Label5->text();
    ASSERT_TRUE(shownCount.startsWith(T(778)));
    const QString shownNumber = shownCount.mid(T(778).size());
    ASSERT_FALSE(shownNumber.isEmpty());
    const int language = LanguageOffset;
    // The language offset switches between 10000 and 20000. Both labels must change their text and
    // keep their numbers, and the old offset is restored afterwards.
    LanguageOffset = language == 10000 ? 20000 : 10000;
    g.RetranslateTexts();
    EXPECT_EQ(g.Label26->text(), T(778) + QString::number(nodes));
    ASSERT_NE(T(778), shownCount.left(shownCount.size() - shownNumber.size()));
    EXPECT_EQ(g.Label5->text(), T(778) + shownNumber);
    LanguageOffset = language;
    g.RetranslateTexts();
    EXPECT_EQ(g.Label5->text(), shownCount);
    // X node index 4, counted from 0, is the last one, at the block's end of 0.2.
    EXPECT_DOUBLE_EQ(Model3D.RasterCoordinaten[4][0][0].x, 0.2);
    EXPECT_EQ(g.StringGrid2->model()->rowCount(), int(nodes));
    EXPECT_EQ(g.StringGrid2->model()->index(0, 1).data().toString(), QStringLiteral("0.000,0.0,0.0"));
    EXPECT_EQ(Model3D.TekenenKnopen.size(), nodes);
}

TEST_F(Geometry3DTest, NodeCoordinatesStandWholeInANarrowWindow)
{
    TGeometrie3D& g = Open();
    Geometry3DHooks().OpenPicture = [] {};
    // Both number formats are tried, because the coordinate texts differ in width between them.
    for (int format : {0, 1}) {
        NumberFormatCode = format; // scientific, then fixed
        TypeBlocks(g, {{QStringLiteral("2.5"), QStringLiteral("4")}});
        g.BitBtn4->click();
        ProcessEvents();
        // The frame as small as the workspace lets it be: the columns scroll,
        // the coordinates column keeps the room its texts need.
        if (auto* frame = qobject_cast<QMdiSubWindow*>(g.parentWidget()))
            frame->resize(300, 300);
        ProcessEvents();
        QAbstractItemModel* nodes = g.StringGrid2->model();
        const QFontMetrics metrics(g.StringGrid2->font());
        int widest = 0;
        // Only the first two rows and the last are measured.
        for (int row : {0, 1, nodes->rowCount() - 1})
            widest = std::max(widest, metrics.horizontalAdvance(nodes->index(row, 1).data().toString()));
        EXPECT_GE(g.StringGrid2->columnWidth(1), widest + 6) << "format " << format;
        // sizeHintForColumn is public on QAbstractItemView but protected on QTableView, so it is
        // called through the base.
        const QAbstractItemView* view = g.StringGrid2;
        EXPECT_GE(g.StringGrid2->columnWidth(1), view->sizeHintForColumn(1)) << "format " << format;
    }
}

// The row below the columns (base material, grid command with its count, OK,
// Cancel, Help) wraps in a narrow window, so the window may become narrower
// than that row: every control stays whole, apart from the others and inside.
TEST_F(Geometry3DTest, BottomRowWrapsInANarrowWindow)
{
    TGeometrie3D& g = Open();
    Geometry3DHooks().OpenPicture = [] {};
    g.BitBtn4->click();
    ProcessEvents();
    auto* frame = qobject_cast<QMdiSubWindow*>(g.parentWidget());
    ASSERT_NE(frame, nullptr);
    const QList<QWidget*> row = {g.LabelEffect4, g.Label14, g.ComboBox1, g.Label24, g.Shape2,
                                 g.BitBtn4,      g.Label26, g.BitBtn1,   g.BitBtn2, g.BitBtn3};
    // oneRow is the width the bottom row needs when nothing wraps.
    int oneRow = 0;
    for (QWidget* w : row)
        oneRow += w->sizeHint().width();
    const int narrowest = frame->minimumSizeHint().width();
    EXPECT_LT(narrowest, oneRow) << "the window is as wide as its row below the columns";
    // The three widths are the narrowest the frame allows, a middle width, and one wide enough for
    // a single row.
    for (const int width : {narrowest, (narrowest + oneRow) / 2, oneRow + 200}) {
        SCOPED_TRACE(width);
        frame->resize(width, 600);
        ProcessEvents();
        QList<QRect> places;
        for (QWidget* w : row) {
            ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
            // The place is in window coordinates, so it can be checked against the window's own
            // rect and against the places of earlier controls.
            const QRect place(w->mapTo(&g, QPoint(0, 0)), w->size());
            EXPECT_TRUE(g.rect().contains(place)) << w->objectName().toStdString() << " outside the window";
            EXPECT_GE(w->width(), w->minimumSizeHint().width())
                << w->objectName().toStdString() << " squeezed";
            for (int other = 0; other < places.size(); ++other)
                EXPECT_FALSE(place.intersects(places[other]))
                    << w->objectName().toStdString() << " over " << row[other]->objectName().toStdString();
            places << place;
        }
    }
    // Wide enough, all of it stands in one row.
    const auto middle = [&g](const QWidget* w) { return w->mapTo(&g, w->rect().center()).y(); };
    for (const QWidget* w : row)
        EXPECT_NEAR(middle(w), middle(g.BitBtn1), 3) << w->objectName().toStdString();
}

TEST_F(Geometry3DTest, CategoryDescriptionTakesNoCharacterAJobFileCannotHold)
{
    ThreeCategories();
    TGeometrie3D& g = Open();
    g.TabControl1->setCurrentIndex(1);
    ProcessEvents();
    g.Memo1->setPlainText(QString());
    g.Memo1->setFocus();
    messages->Clear();
    // Each character is sent as its own key press carrying that text, as typing does.
    for (QChar c : QStringLiteral("C30/37 \u03C9 \u00E9")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(g.Memo1, &press);
    }
    const LaagBeschrijving& d = Model3D.CategorieBeschrijvingen[2]; // the second tab
    // The ω is dropped, which leaves its two neighbouring spaces side by side, and the é is kept.
    // One message names the dropped character with its code point.
    EXPECT_EQ(d.Lines[1], QStringLiteral("C30/37  \u00E9"));
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_TRUE(messages->messages[0].text.contains(QStringLiteral("\u03C9 (U+03C9)")));
}

TEST_F(Geometry3DTest, MaterialFileRoundTrip)
{
    ThreeCategories();
    TGeometrie3D& g = Open();
    UseFixedEnglishNumbers();
    g.TabControl1->setCurrentIndex(1);
    ProcessEvents();
    g.Memo1->setPlainText(QStringLiteral("Beton C30/37\nkalksteen"));
    TypeAndLeave(g.MaskEdit3, QStringLiteral("2350"));
    g.SpinEdit2->SetValue(2);
    EditCell(g.HyperGrid1, 0, 1, QStringLiteral("20"));
    EditCell(g.HyperGrid1, 0, 2, QStringLiteral("1.25"));
    EditCell(g.HyperGrid1, 1, 1, QStringLiteral("600"));
    EditCell(g.HyperGrid1, 1, 2, QStringLiteral("0.75"));
    EditCell(g.HyperGrid2, 0, 2, QStringLiteral("880"));

    // The chooser hands the queued names to the file dialogs in turn.
    QueuedChooser chooser;
    const QString name = QDir(TestUserFolder()).filePath(QStringLiteral("beton.txt"));
    chooser.names.push_back(name);
    g.BitBtn17->click();
    ProcessEvents();
    // The name was given as beton.txt, and the file is written with the .TempData extension.
    const QString written = QDir(TestUserFolder()).filePath(QStringLiteral("beton.TempData"));
    QFile f(written);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Lines end in CR LF. Each number has a 15-digit mantissa and a four-digit exponent, and the
    // file ends with an E-modulus line.
    EXPECT_EQ(f.readAll(), QByteArray("Calidrex material properties for a certain material\r\n"
                                      "Beton C30/37\r\n"
                                      "kalksteen\r\n"
                                      "Specific mass\r\n"
                                      " 2.35000000000000E+0003\r\n"
                                      "Temperature   Heat conduction coefficients\r\n"
                                      " 2.00000000000000E+0001  1.25000000000000E+0000\r\n"
                                      " 6.00000000000000E+0002  7.50000000000000E-0001\r\n"
                                      "Temperature   Specific heat\r\n"
                                      " 2.00000000000000E+0001  8.80000000000000E+0002\r\n"
                                      "E-modulus\r\n"));
    f.close();

    // Another category reads it back.
    const auto before2 = std::make_tuple(Model3D.Labda[2], Model3D.SW[2], Model3D.SM[2],
                                         Model3D.CategorieBeschrijvingen[2]);
    g.TabControl1->setCurrentIndex(2);
    ProcessEvents();
    chooser.names.push_back(written);
    g.BitBtn16->click();
    ProcessEvents();
    EXPECT_TRUE(messages->messages.empty());
    EXPECT_EQ(std::make_tuple(Model3D.Labda[3], Model3D.SW[3], Model3D.SM[3], Model3D.CategorieBeschrijvingen[3]),
              before2);
    EXPECT_EQ(Model3D.LabdaN[3], 2);
    EXPECT_EQ(Model3D.SWN[3], 1);
    // After a successful read the caption names the file read.
    EXPECT_EQ(g.windowTitle(), T(59) + written);
}

TEST_F(Geometry3DTest, FailedWriteIsReported)
{
    TGeometrie3D& g = Open();
    QueuedChooser chooser;
    // The folder does not exist, so the write fails and is reported with the 1304 message.
    chooser.names.push_back(QDir(TestUserFolder()).filePath(QStringLiteral("missing/folder/x.TempData")));
    g.BitBtn17->click();
    ProcessEvents();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_TRUE(messages->messages[0].text.startsWith(T(1304)));
}

TEST_F(Geometry3DTest, LongTablesAreCutWithANotice)
{
    QByteArray bytes = "Calidrex material properties for a certain material\r\nlang\r\nSpecific mass\r\n2000\r\n"
                       "Temperature   Heat conduction coefficients\r\n";
    // The file lists 30 conductivity points, at 10 to 300 °C with values 1.01 to 1.30. The read
    // keeps 25 of them, up to 250 °C, and warns with the 2851 message.
    for (int p = 1; p <= 30; ++p)
        bytes += QByteArray::number(p * 10) + ' ' + QByteArray::number(1.0 + p / 100.0) + "\r\n";
    bytes += "Temperature   Specific heat\r\n20 900\r\nE-modulus\r\n";
    const QString name = QDir(TestUserFolder()).filePath(QStringLiteral("lang.TempData"));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();

    TGeometrie3D& g = Open();
    QueuedChooser chooser;
    chooser.names.push_back(name);
    g.BitBtn16->click();
    ProcessEvents();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, T(2851) + name);
    EXPECT_EQ(messages->messages[0].type, mtWarning);
    const int c = g.ShownCategory();
    EXPECT_EQ(Model3D.LabdaN[c], 25);
    EXPECT_EQ(Model3D.Labda[c][25].Temp, 250.0);
    EXPECT_EQ(Model3D.SM[c], 2000.0);
}

TEST_F(Geometry3DTest, FailedReadKeepsThePageAndTheCaption)
{
    const QString name = QDir(TestUserFolder()).filePath(QStringLiteral("geen.TempData"));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("just some text\r\n");
    f.close();
    TGeometrie3D& g = Open();
    const QString caption = g.windowTitle();
    // The whole model is copied, so one comparison shows that a failed read changes nothing.
    const TData3D before = Model3D;
    QueuedChooser chooser;
    // One file is not a material file and the other does not exist. Both give an error ending in
    // the file name.
    for (const QString& file : {name, QDir(TestUserFolder()).filePath(QStringLiteral("missing.TempData"))}) {
        messages->Clear();
        chooser.names.push_back(file);
        g.BitBtn16->click();
        ProcessEvents();
        ASSERT_EQ(messages->Count(), 1);
        EXPECT_TRUE(messages->messages[0].text.endsWith(file));
        EXPECT_EQ(messages->messages[0].type, mtError);
        EXPECT_EQ(g.windowTitle(), caption);
        EXPECT_TRUE(Model3D == before);
    }
}

TEST_F(Geometry3DTest, GridIsNotChangedWhileACalculationRuns)
{
    ThreeCategories();
    TGeometrie3D& g = Open();
    UseFixedEnglishNumbers();
    int pictures = 0;
    Geometry3DHooks().OpenPicture = [&] { ++pictures; };
    bool running = true;
    // While the hook reports a running calculation, the grid command, the copy of node 1's
    // category and OK each leave the model unchanged, and the window stays open.
    Geometry3DHooks().CalculationRunning = [&] { return running; };
    const int nx = Model3D.NX;
    const auto categories = Model3D.CategorieNummer;
    TypeBlocks(g, {{QStringLiteral("0.2"), QStringLiteral("4")}});
    g.BitBtn4->click(); // the grid command
    g.Button1->click(); // every node the category of the first
    g.BitBtn1->click(); // OK stores the blocks
    ProcessEvents();
    EXPECT_EQ(pictures, 0);
    EXPECT_EQ(Model3D.NX, nx);
    EXPECT_EQ(Model3D.CategorieNummer, categories);
    EXPECT_EQ(Geometrie3D, &g);
    // Once the run has ended the grid command works again.
    running = false;
    g.BitBtn4->click();
    ProcessEvents();
    EXPECT_EQ(pictures, 1);
    EXPECT_EQ(Model3D.NX, 5);
    // The hook is cleared so no later code sees a calculation running.
    Geometry3DHooks().CalculationRunning = nullptr;
}
