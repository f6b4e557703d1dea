// The layer form's page two, pictures, concrete tables, material files, and the
// numbers behind the display.
#include "LayerFormTestSupport.h"

#include "TestEnvironment.h"
#include "app/JobChecks.h"
#include "app/gui/ChildWindows.h"
#include "app/NumberFormat.h"
#include "app/Settings.h"
#include "editors/Europa.h"
#include "editors/EuropaTables.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

namespace {

using Points = std::vector<std::pair<double, double>>;

// Turns a computed table into the (temperature, value) pairs that JobPoints returns, so that the
// two can be compared with ==.
Points FromTable(const concrete::TTable& t)
{
    Points v;
    for (const concrete::TPoint& p : t)
        v.emplace_back(p.Temperature, p.Value);
    return v;
}

// Distinct points for a table: temperature 100k + seed, value seed + k / 8.
Points MadeUp(int count, double seed)
{
    // For example, MadeUp(3, 900) gives (1000, 900.125), (1100, 900.25) and (1200, 900.375). The
    // temperatures rise, and different seeds keep the tables of one test apart.
    Points v;
    for (int k = 1; k <= count; ++k)
        v.emplace_back(100.0 * k + seed, seed + k / 8.0);
    return v;
}

// Writes the count and the 1-based points of layer L. Points above the new count are not cleared,
// so readers must go through the count.
void SetJobPoints(TPropertyTable& table, LayerInts& counts, int L, const Points& points)
{
    counts[L] = int(points.size());
    for (int k = 1; k <= int(points.size()); ++k) {
        PropertyTemp(table, L, k) = points[k - 1].first;
        PropertyValue(table, L, k) = points[k - 1].second;
    }
}

struct TableRef {
    TPropertyTable* table;
    LayerInts* counts;
};
// The order gives the index used by LayerTable and the tests: conductivity 0, specific heat 1,
// E-modulus 2, expansion 3, compressive strength 4. The page-two grids HyperGrid3, HyperGrid6 and
// StringGrid1 are indexed as 2 to 4.
const TableRef AllTables[] = {{&ConductivityTable, &ConductivityPoints},
                              {&SpecificHeatTable, &SpecificHeatPoints},
                              {&EModulusTable, &EModulusPoints},
                              {&ExpansionTable, &ExpansionPoints},
                              {&CompressiveStrengthTable, &CompressiveStrengthPoints}};

// Reads back only as many points of layer L as that layer's count holds.
Points LayerTable(int index, int L)
{
    return JobPoints(*AllTables[index].table, (*AllTables[index].counts)[L], L);
}

} // namespace

// ---------------------------------------------------------------------------
// Concrete tables through the dialog

TEST_F(LayerFormTest, ConcreteButtonsFillTheShownLayersTablesExactly)
{
    // For each case: the form button to click, the Code the dialog must report, the aggregate
    // radio item, the text typed, whether CheckBox1 is ticked, and the AllTables index that must
    // be written.
    struct Case {
        const char* button;
        concrete::TProperty property;
        bool calcareous;
        const char* input; // moisture or fck, "" for none
        bool matchEN1992_1_1;
        int tableIndex;
    } cases[] = {
        {"BitBtn14", concrete::TProperty::Conductivity, false, "", false, 0},
        {"BitBtn14", concrete::TProperty::Conductivity, true, "", false, 0},
        {"BitBtn15", concrete::TProperty::SpecificHeat, false, "1.5", false, 1},
        {"BitBtn8", concrete::TProperty::EModulus, false, "45", true, 2},
        {"BitBtn8", concrete::TProperty::EModulus, true, "30", false, 2},
        {"BitBtn12", concrete::TProperty::Expansion, true, "", false, 3},
        {"BitBtn13", concrete::TProperty::CompressiveStrength, true, "30", false, 4},
    };
    for (const Case& c : cases) {
        // Each case starts from fresh job data and a fresh form, so a table written by an earlier
        // case cannot make a later one pass.
        InitializeJobData();
        TForm4& f = Open(2);
        ShowLayer(f, 2);
        // Layer 1 is captured before the click, so the test can show that only the layer shown,
        // layer 2, was written.
        const Points layer1 = LayerTable(c.tableIndex, 1);
        f.findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
        ProcessEvents();
        ASSERT_NE(VolgensEurocode, nullptr) << c.button;
        TVolgensEurocode& d = *VolgensEurocode;
        EXPECT_EQ(d.Code(), int(c.property));
        // Item 1 is calcareous and item 0 is siliceous, matching in.Aggregate below.
        d.RadioGroup1->Item(c.calcareous ? 1 : 0)->click();
        // Moisture goes into Edit1 only for specific heat. The other properties take their text in
        // ComboBox1, and an empty input leaves the combo as it opened.
        if (c.property == concrete::TProperty::SpecificHeat)
            d.Edit1->setText(QString::fromLatin1(c.input));
        else if (*c.input)
            d.ComboBox1->setCurrentText(QString::fromLatin1(c.input));
        if (c.matchEN1992_1_1)
            d.CheckBox1->click();
        d.BitBtn1->click();
        ProcessEvents();

        // The expected table is built through PropertyTable from the same inputs, so the dialog
        // must hand its fields over unchanged. When no text is given, 45 is used as fck in this
        // expected input.
        concrete::TInput in;
        in.Aggregate = c.calcareous ? concrete::TAggregate::Calcareous : concrete::TAggregate::Siliceous;
        in.MoisturePercent = c.property == concrete::TProperty::SpecificHeat ? StrToReal(QString::fromLatin1(c.input)) : 0;
        in.Fck = *c.input ? StrToReal(QString::fromLatin1(c.input)) : 45;
        in.MatchEN1992_1_1 = c.matchEN1992_1_1;
        const Points expected = FromTable(concrete::PropertyTable(c.property, in));
        EXPECT_EQ(LayerTable(c.tableIndex, 2), expected) << c.button << " " << c.input;
        EXPECT_EQ(LayerTable(c.tableIndex, 1), layer1) << "layer 1 untouched";
        // Applying gives layer 2 a two-line description, whose second line depends on the
        // aggregate.
        EXPECT_EQ(LayerDescriptions[2].Count, 2);
        EXPECT_EQ(LayerDescriptions[2].Lines[1], T(862));
        EXPECT_EQ(LayerDescriptions[2].Lines[2], T(c.calcareous ? 676 : 675));
        // Closes the dialog, cancels the form and drops it before the next case reopens one.
        d.BitBtn2->click();
        f.BitBtn2->click();
        form.reset();
        ProcessEvents();
    }
}

TEST_F(LayerFormTest, SpecificHeatLimitsMoistureAndSetsTheDensityField)
{
    TForm4& f = Open(1);
    f.BitBtn15->click();
    ProcessEvents();
    ASSERT_NE(VolgensEurocode, nullptr);
    // A moisture of 4 lies above the allowed maximum. Apply warns, rewrites the field to 3 and
    // still applies, giving the 2020 peak that EuropaTables gives for 3 %.
    VolgensEurocode->Edit1->setText(QStringLiteral("4"));
    VolgensEurocode->BitBtn1->click();
    ASSERT_TRUE(messages->Has(668));
    EXPECT_EQ(StrToReal(VolgensEurocode->Edit1->text()), 3.0);
    ASSERT_EQ(SpecificHeatPoints[1], 15);
    EXPECT_EQ(PropertyValue(SpecificHeatTable, 1, 3), 2020);
    EXPECT_EQ(PropertyValue(SpecificHeatTable, 1, 4), 2020);
    EXPECT_EQ(f.MaskEdit3->Value(), 2400);
    // The density is set to 1000 first, so that the check after OK proves the field's 2400 was
    // stored.
    LayerDensity[1] = 1000;
    f.BitBtn1->click();
    ProcessEvents();
    EXPECT_EQ(LayerDensity[1], 2400) << "OK stores the density field";
}

// Return or Enter in the moisture field applies, as the default button does;
// Return on the Close button does not.
TEST_F(LayerFormTest, EnterInTheMoistureFieldApplies)
{
    TForm4& f = Open(1);
    f.BitBtn15->click();
    ProcessEvents();
    ASSERT_NE(VolgensEurocode, nullptr);
    TVolgensEurocode& d = *VolgensEurocode;
    // Sends a real key press to the widget after focusing it, as the keyboard would, and lets
    // queued events run.
    const auto press = [this](QWidget* w, int key) {
        w->setFocus();
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &event);
        ProcessEvents();
    };
    d.Edit1->setText(QStringLiteral("3"));
    // Return on the Close button must not apply, so the count must not reach the 15 rows of a
    // specific-heat table.
    press(d.BitBtn2, Qt::Key_Return);
    EXPECT_NE(SpecificHeatPoints[1], 15) << "Return on Close applied";
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        // The count is reset to 0 before each key, so that only this key's apply can bring it back
        // to 15.
        SpecificHeatPoints[1] = 0;
        press(d.Edit1, key);
        ASSERT_EQ(SpecificHeatPoints[1], 15) << key;
        EXPECT_EQ(PropertyValue(SpecificHeatTable, 1, 3), 2020);
    }
    d.BitBtn2->click();
    ProcessEvents();
}

// The concrete dialog's Apply, its Close, then Cancel of the layer form: the
// table, the layer description and the density are those the form opened with,
// although the form was activated again in between.
TEST_F(LayerFormTest, CancelAfterTheConcreteDialogRestoresTheLayer)
{
    // A known starting layer: density 2350, three made-up specific-heat points, one description
    // line and JobModified false. Cancel must restore all of them.
    LayerCount = 1;
    LayerDensity[1] = 2350;
    SetJobPoints(SpecificHeatTable, SpecificHeatPoints, 1, MadeUp(3, 900));
    LayerDescriptions.resize(MaxLayers + 1);
    LayerDescriptions[1].Count = 1;
    LayerDescriptions[1].Lines[1] = QStringLiteral("Concrete C30/37");
    const LaagBeschrijving description = LayerDescriptions[1];
    JobModified = false;

    TForm4& f = Open(1);
    auto* frame = qobject_cast<QMdiSubWindow*>(f.parentWidget());
    ASSERT_NE(frame, nullptr);
    f.BitBtn15->click();
    ProcessEvents();
    ASSERT_NE(VolgensEurocode, nullptr);
    VolgensEurocode->Edit1->setText(QStringLiteral("3"));
    VolgensEurocode->BitBtn1->click();
    ProcessEvents();
    ASSERT_EQ(SpecificHeatPoints[1], 15);
    ASSERT_NE(LayerDescriptions[1].Lines[1], description.Lines[1]);
    // The density field with the concrete's density loses the focus.
    Leave(f.MaskEdit3);
    // Leaving the density field already writes 2400 into the job, so Cancel has the density to
    // undo as well as the table and description.
    ASSERT_EQ(LayerDensity[1], 2400);
    VolgensEurocode->BitBtn2->click();
    ProcessEvents();
    // The layer form comes in front again.
    form->Workspace->setActiveSubWindow(frame);
    ProcessEvents();

    // Cancel closes the form, which sets Form4 to null. It must restore the state from when the
    // form opened, not the state when the frame was activated again.
    f.BitBtn2->click();
    ProcessEvents();
    EXPECT_EQ(Form4, nullptr);
    EXPECT_EQ(JobPoints(SpecificHeatTable, SpecificHeatPoints[1], 1), MadeUp(3, 900));
    EXPECT_EQ(LayerDensity[1], 2350);
    EXPECT_EQ(LayerDescriptions[1].Count, 1);
    EXPECT_EQ(LayerDescriptions[1].Lines[1], description.Lines[1]);
    EXPECT_FALSE(JobModified);
}

TEST_F(LayerFormTest, EModulusRefusesAStrengthOutsideTheClasses)
{
    TForm4& f = Open(1);
    f.TabbedNotebook1->setCurrentIndex(1);
    ProcessEvents();
    f.BitBtn8->click();
    ProcessEvents();
    ASSERT_NE(VolgensEurocode, nullptr);
    // With CheckBox1 ticked, each strength (the empty text included) is refused with a message,
    // and layer 1 keeps its single E-modulus point.
    VolgensEurocode->CheckBox1->click();
    for (const char* fck : {"0", "", "-9", "91"}) {
        messages->Clear();
        VolgensEurocode->ComboBox1->setCurrentText(QString::fromLatin1(fck));
        VolgensEurocode->BitBtn1->click();
        EXPECT_TRUE(messages->Has(1470)) << fck;
        EXPECT_EQ(EModulusPoints[1], 1) << fck;
    }
}

// A concrete-property dialog opened for one layer writes into the layer shown
// when Apply is pressed; a cavity gets no table, whether it became one after
// the dialog opened or was chosen since. Nor does it take a material file.
TEST_F(LayerFormTest, CavityGetsNoConcreteTableNorMaterialFile)
{
    // One name is queued, so that a material load would have a file to take. The request list
    // staying empty shows that no file was asked for.
    QueuedChooser chooser;
    chooser.names = {TestUserFolder() + QStringLiteral("/any.TempData")};
    TForm4& f = Open(3);
    f.BitBtn14->click(); // EC of the conductivity, layer 1
    ProcessEvents();
    ASSERT_NE(VolgensEurocode, nullptr);
    // Layers 3 and then 2 are shown after the dialog opened, and layer 2 becomes a cavity. Apply
    // must therefore target layer 2 and refuse it.
    ShowLayer(f, 3);
    ShowLayer(f, 2);
    f.CheckBox2->click();
    ASSERT_TRUE(LayerIsCavity[2]);
    // A snapshot of the whole job, compared again after the refused material load.
    const TJobData before = Job;
    const QString description = f.Memo1->toPlainText();
    messages->Clear();
    VolgensEurocode->BitBtn1->click();
    ProcessEvents();
    ASSERT_EQ(messages->Count(), 1);
    // The single message carries the number of the refused layer, 2.
    EXPECT_EQ(messages->messages[0].text, T(1471).arg(2));
    EXPECT_EQ(ConductivityPoints[2], before.ConductivityPoints[2]);
    // The grid keeps its old row count, the picture button stays disabled and the description is
    // unchanged, so the refusal touches neither the display nor the job.
    EXPECT_EQ(f.HyperGrid1->rowCount(), before.ConductivityPoints[2]);
    EXPECT_FALSE(f.BitBtn4->isEnabled());
    EXPECT_EQ(f.Memo1->toPlainText(), description);

    messages->Clear();
    // The material-load button is refused the same way, before any file dialog is asked for.
    f.BitBtn16->click();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, T(1471).arg(2));
    EXPECT_TRUE(chooser.requests.empty());
    EXPECT_TRUE(Job == before);

    // The dialog still serves a layer that is no cavity.
    messages->Clear();
    ShowLayer(f, 1);
    VolgensEurocode->BitBtn1->click();
    ProcessEvents();
    EXPECT_EQ(messages->Count(), 0);
    // 13 is the conductivity row count that EuropaTablesTest checks.
    EXPECT_EQ(ConductivityPoints[1], 13);
}

TEST_F(LayerFormTest, MoisturePeakRowsSurviveTheAutomaticFormat)
{
    // With this number format, after Apply with moisture 0 and OK, the first four points must
    // still read back exactly as the dry curve's 900, 900, 901 and 915.
    NumberFormatCode = 2;
    TForm4& f = Open(1);
    f.BitBtn15->click();
    ProcessEvents();
    VolgensEurocode->Edit1->setText(QStringLiteral("0"));
    VolgensEurocode->BitBtn1->click();
    ProcessEvents();
    // Leave the layer's fields, then OK.
    f.BitBtn1->click();
    ProcessEvents();
    EXPECT_EQ(JobPoints(SpecificHeatTable, 4, 1), (Points{{20, 900}, {100, 900}, {101, 901}, {115, 915}}));
}

TEST_F(LayerFormTest, ValueShownRoundedKeepsItsNumber)
{
    NumberFormatCode = 0;
    TForm4& f = Open(1);
    // 1125 goes into point 1's temperature, and the count is raised to 2 so that a second point
    // can be edited.
    EditCell(f.HyperGrid1, 0, 1, QStringLiteral("1125"));
    TypeAndLeave(f.SpinEdit2, QStringLiteral("2"));
    ASSERT_EQ(f.HyperGrid1->rowCount(), 2);
    // Page two and back: the grid is shown again in the output format.
    f.TabbedNotebook1->setCurrentIndex(1);
    ProcessEvents();
    f.TabbedNotebook1->setCurrentIndex(0);
    ProcessEvents();
    const QString shown = f.HyperGrid1->item(0, 1)->text();
    // After the page round trip, the cell text holds a rounded number rather than 1125.
    EXPECT_NE(StrToReal(shown), 1125.0) << "the display rounds: " << qPrintable(shown);
    EditCell(f.HyperGrid1, 1, 1, QStringLiteral("1200")); // above point 1: a table may not fall
    EditCell(f.HyperGrid1, 1, 2, QStringLiteral("0.5"));
    // OK must store 1125 for the untouched cell. The rounded text on display must not be read back
    // over the stored number.
    f.BitBtn1->click();
    ProcessEvents();
    EXPECT_EQ(Form4, nullptr);
    EXPECT_EQ(PropertyTemp(ConductivityTable, 1, 1), 1125);
    EXPECT_EQ(PropertyValue(ConductivityTable, 1, 2), 0.5);
}

// ---------------------------------------------------------------------------
// Pictures

TEST_F(LayerFormTest, PictureButtonsOpenTheGraphOfTheirTable)
{
    // The three hooks stand in for the graph window. Open records the GraphKind requested and the
    // layer shown at that moment.
    std::vector<std::pair<int, int>> opened; // (GraphKind, CurrentLayer)
    bool open = false;
    GraphWindowHooks().Open = [&](QWidget*) {
        opened.emplace_back(GraphKind, CurrentLayer);
        open = true;
    };
    GraphWindowHooks().Close = [&] { open = false; };
    GraphWindowHooks().IsOpen = [&] { return open; };
    // Two points in every table of layer 2 enable all five picture buttons.
    for (TableRef t : AllTables)
        SetJobPoints(*t.table, *t.counts, 2, MadeUp(2, 1));
    TForm4& f = Open(2);
    ShowLayer(f, 2);
    // Each picture button paired with the GraphKind it must open.
    const std::pair<const char*, int> buttons[] = {
        {"BitBtn4", 5}, {"BitBtn5", 6}, {"BitBtn6", 7}, {"BitBtn9", 10}, {"BitBtn7", 11}};
    for (auto [name, kind] : buttons) {
        auto* b = f.findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(b->isEnabled()) << name;
        b->click();
        ASSERT_FALSE(opened.empty());
        EXPECT_EQ(opened.back(), std::make_pair(kind, 2)) << name;
    }
    // Layer 1 has one point per table: no picture; showing it closes the graph.
    ShowLayer(f, 1);
    // Layer 1 keeps a single point, so showing it closes the open graph and disables the button.
    EXPECT_FALSE(open);
    EXPECT_FALSE(f.BitBtn4->isEnabled());
}

// An open graph of a table shows the table's values after a cell edit and after
// a concrete table is applied; an edit of another table leaves it alone.
TEST_F(LayerFormTest, OpenTableGraphFollowsItsTable)
{
    std::vector<double> drawn; // the table's second value at each opening
    bool open = false;
    GraphWindowHooks().Open = [&](QWidget*) {
        drawn.push_back(PropertyValue(EModulusTable, CurrentLayer, 2));
        open = true;
    };
    GraphWindowHooks().Close = [&] { open = false; };
    GraphWindowHooks().IsOpen = [&] { return open; };
    // Two points per table give the E-modulus table a point 2 for the hook to read.
    for (TableRef t : AllTables)
        SetJobPoints(*t.table, *t.counts, 2, MadeUp(2, 1));
    TForm4& f = Open(2);
    ShowLayer(f, 2);
    f.TabbedNotebook1->setCurrentIndex(1);
    f.BitBtn6->click();
    ASSERT_EQ(drawn.size(), 1u);
    // An edit in the E-modulus grid reopens its graph, which then reads the new 1234.
    EditCell(f.HyperGrid3, 1, 2, QStringLiteral("1234"));
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn.back(), 1234.0);
    // An edit in the expansion grid must not redraw the E-modulus graph, so the count of openings
    // stays 2.
    EditCell(f.HyperGrid6, 1, 2, QStringLiteral("0.5"));
    EXPECT_EQ(drawn.size(), 2u);
    // Applying a concrete table redraws the graph, and the applied second value 0.25 now sits at
    // point 2 of the E-modulus table.
    f.ApplyConcreteTable(3, {{20, 1.0}, {500, 0.25}}, QStringLiteral("siliceous"));
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn.back(), 0.25);
    EXPECT_TRUE(open);
}

// A graph rebuilt for a cell edit leaves the keyboard in the table.
TEST_F(LayerFormTest, RebuiltTableGraphLeavesTheKeyboardInTheTable)
{
    QPointer<QMdiSubWindow> graph;
    // The hook creates a real subwindow and makes it active, as a graph window would, taking the
    // focus away from the form.
    GraphWindowHooks().Open = [&](QWidget*) {
        graph = form->Workspace->addSubWindow(new QWidget);
        graph->show();
        form->Workspace->setActiveSubWindow(graph);
    };
    GraphWindowHooks().Close = [&] { delete graph; };
    GraphWindowHooks().IsOpen = [&] { return !graph.isNull(); };
    SetJobPoints(ConductivityTable, ConductivityPoints, 1, MadeUp(2, 1));
    TForm4& f = Open(1);
    f.BitBtn4->click();
    ProcessEvents();
    ASSERT_TRUE(graph);
    BringToFront(&f);
    f.HyperGrid1->setFocus();
    ProcessEvents();
    ASSERT_EQ(QApplication::focusWidget(), f.HyperGrid1);
    EditCell(f.HyperGrid1, 0, 2, QStringLiteral("2.5"));
    ProcessEvents();
    // After the edit rebuilds the graph, both the keyboard focus and the active subwindow must be
    // back with the form.
    EXPECT_EQ(QApplication::focusWidget(), f.HyperGrid1);
    EXPECT_EQ(form->Workspace->activeSubWindow(), f.parentWidget());
}

// A result graph open beside the form does not follow the layer shown: it is
// left alone, not opened again as an empty graph of old results.
TEST_F(LayerFormTest, ResultGraphDoesNotFollowTheLayerShown)
{
    // For each GraphKind, open starts true, so the graph counts as already shown beside the form.
    for (int kind : {1, 2, 13}) {
        SCOPED_TRACE(kind);
        std::vector<int> opened;
        bool open = true;
        GraphWindowHooks().Open = [&](QWidget*) {
            opened.push_back(GraphKind);
            open = true;
        };
        GraphWindowHooks().Close = [&] { open = false; };
        GraphWindowHooks().IsOpen = [&] { return open; };
        GraphKind = kind;
        TForm4& f = Open(3);
        // Typing in MaskEdit4 and changing the layer shown must not reopen this graph or change
        // GraphKind.
        TypeAndLeave(f.MaskEdit4, QStringLiteral("0.3"));
        ShowLayer(f, 2);
        ShowLayer(f, 3);
        EXPECT_TRUE(opened.empty());
        EXPECT_TRUE(open);
        EXPECT_EQ(GraphKind, kind);
        f.BitBtn2->click();
        form.reset();
        ProcessEvents();
    }
}

// ---------------------------------------------------------------------------
// Material files

TEST_F(LayerFormTest, SavedMaterialLoadsIntoAnotherLayerWithAllFiveTables)
{
    // Different counts and seeds make the five tables distinct, so two tables swapped on loading
    // would be caught.
    const Points saved[] = {MadeUp(3, 1), MadeUp(4, 2), MadeUp(2, 3), MadeUp(5, 4), MadeUp(3, 5)};
    for (int i = 0; i < 5; ++i)
        SetJobPoints(*AllTables[i].table, *AllTables[i].counts, 1, saved[i]);
    LayerDescriptions[1].Count = 2;
    LayerDescriptions[1].Lines[1] = QStringLiteral("Lightweight concrete");
    LayerDescriptions[1].Lines[2] = QStringLiteral("1125 kg/m3");
    // A fractional density checks that the value passes through the file and back exactly.
    LayerDensity[1] = 1125.125;
    QueuedChooser chooser;
    const QString typed = TestUserFolder() + QStringLiteral("/x.txt");
    const QString written = TestUserFolder() + QStringLiteral("/x.TempData");
    // The first name answers the save dialog and the second the load dialog. The typed .txt name
    // is saved under the material extension instead.
    chooser.names = {typed, written};
    TForm4& f = Open(2);
    f.BitBtn17->click();
    ASSERT_FALSE(QFile::exists(typed));
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readLine(), QByteArray("Calidrex material properties for a certain material\r\n"));
    // The folder of the save is remembered, and the load dialog starts in it.
    EXPECT_EQ(ReadMaterialDataFolder(QString()), TestUserFolder() + QLatin1Char('/'));

    ShowLayer(f, 2);
    f.BitBtn16->click();
    ASSERT_EQ(chooser.requests.size(), 2u);
    EXPECT_EQ(chooser.requests[1].Folder, TestUserFolder() + QLatin1Char('/'));
    EXPECT_EQ(messages->Count(), 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(LayerTable(i, 2), saved[i]) << "table " << i;
    EXPECT_EQ(LayerDescriptions[2], LayerDescriptions[1]);
    EXPECT_TRUE(f.windowTitle().endsWith(written));
    f.BitBtn1->click();
    ProcessEvents();
    EXPECT_EQ(LayerDensity[2], 1125.125);
}

TEST_F(LayerFormTest, MaterialLoadedIntoOneLayerKeepsAllFiveTablesAfterOk)
{
    const QString name = TestUserFolder() + QStringLiteral("/brick.TempData");
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The layout: a header line, the material name, the density after its label, then each
        // table as a heading followed by temperature-value rows.
        file.write("Calidrex material properties for a certain material\r\nBrick\r\nSpecific mass\r\n"
                   " 1.85000000000000E+0003\r\n"
                   "Temperature   Heat conduction coefficients\r\n 2.0E+0001  0.9\r\n 8.0E+0002 0.7\r\n"
                   "Temperature   Specific heat\r\n 2.0E+0001 840\r\n"
                   "E-modulus\r\n 2.0E+0001 12000\r\n 5.0E+0002 6000\r\n"
                   "Expansion coefficient\r\n 2.0E+0001 0.6\r\n"
                   "Compression strength\r\n 2.0E+0001 20\r\n 6.0E+0002 9.5\r\n");
    }
    QueuedChooser chooser;
    chooser.names = {name};
    TForm4& f = Open(1);
    // BitBtn18 loads the file into layer 1. After OK, all five tables must hold, along with the
    // density 1.85E+0003 = 1850 and the name as the first description line.
    f.BitBtn18->click();
    f.BitBtn1->click();
    ProcessEvents();
    EXPECT_EQ(Form4, nullptr);
    const Points expected[] = {{{20, 0.9}, {800, 0.7}}, {{20, 840}}, {{20, 12000}, {500, 6000}}, {{20, 0.6}},
                               {{20, 20}, {600, 9.5}}};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(LayerTable(i, 1), expected[i]) << "table " << i;
    EXPECT_EQ(LayerDensity[1], 1850);
    EXPECT_EQ(LayerDescriptions[1].Lines[1], QStringLiteral("Brick"));
}

// A material whose file ends before its mechanical points gives those tables
// one point (0, 0): nothing of the layer's previous material stays.
TEST_F(LayerFormTest, MaterialWithoutMechanicalPointsLeavesNothingOfThePreviousOne)
{
    const QString name = TestUserFolder() + QStringLiteral("/window.TempData");
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file stops right after the E-modulus heading, so the E-modulus, expansion and
        // strength tables get no points.
        file.write("Calidrex material properties for a certain material\r\nIsolatie\r\nSpecific mass\r\n"
                   " 1.50000000000000E+0002\r\n"
                   "Temperature   Heat conduction coefficients\r\n 2.0E+0001  0.04\r\n"
                   "Temperature   Specific heat\r\n 2.0E+0001 840\r\n"
                   "E-modulus\r\n");
    }
    // Twelve made-up points in each of layer 1's last three tables: none of them may survive the
    // load.
    for (int index : {2, 3, 4})
        SetJobPoints(*AllTables[index].table, *AllTables[index].counts, 1, MadeUp(12, index));
    QueuedChooser chooser;
    chooser.names = {name};
    TForm4& f = Open(1);
    f.TabbedNotebook1->setCurrentIndex(1);
    ProcessEvents();
    f.BitBtn18->click();
    const TPropertyGrid* grids[] = {f.HyperGrid3, f.HyperGrid6, f.StringGrid1};
    for (int index : {2, 3, 4}) {
        SCOPED_TRACE(index);
        // Each page-two grid shows the single point (0, 0), and the job's point 1 is zeroed to
        // match.
        EXPECT_EQ(grids[index - 2]->Points(), (Points{{0, 0}}));
        EXPECT_EQ(PropertyTemp(*AllTables[index].table, 1, 1), 0);
        EXPECT_EQ(PropertyValue(*AllTables[index].table, 1, 1), 0);
    }
    // The conductivity table takes the one point the file gives.
    EXPECT_EQ(LayerTable(0, 1), (Points{{20, 0.04}}));
}

TEST_F(LayerFormTest, UnreadableMaterialFileChangesNothing)
{
    const QString name = TestUserFolder() + QStringLiteral("/empty.TempData");
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file ends after the name, before any density, so reading it fails with a message.
        file.write("Calidrex material properties for a certain material\r\nno density\r\n");
    }
    QueuedChooser chooser;
    chooser.names = {name};
    const TJobData before = Job;
    TForm4& f = Open(1);
    f.BitBtn16->click();
    EXPECT_TRUE(messages->Has(1305));
    f.BitBtn1->click();
    ProcessEvents();
    // After OK, the table and the density are still those from before the load attempt.
    EXPECT_EQ(LayerTable(0, 1), JobPoints(before.ConductivityTable, before.ConductivityPoints[1], 1));
    EXPECT_EQ(LayerDensity[1], before.LayerDensity[1]);
}

// The dialog asked about the name typed ("keep.txt"); the file written has the
// material extension, and a file of that name is not replaced unasked: No
// keeps it, Yes replaces it.
TEST_F(LayerFormTest, SavingUnderTheMaterialExtensionAsksBeforeReplacingAFile)
{
    const QString typed = TestUserFolder() + QStringLiteral("/keep.txt");
    const QString other = TestUserFolder() + QStringLiteral("/keep.TempData");
    {
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("USER DATA\n");
    }
    QueuedChooser chooser;
    // Two saves, each answering the save dialog with the same typed name.
    chooser.names = {typed, typed};
    TForm4& f = Open(1);
    // The first question is answered No: the existing file keeps its content, and the .txt name is
    // never written.
    messages->Answer(mrNo);
    f.BitBtn17->click();
    ASSERT_EQ(messages->Count(), 1);
    // The question names the file that would be replaced and has No as its default button.
    EXPECT_EQ(messages->messages[0].text, T(1592).arg(other));
    EXPECT_EQ(messages->messages[0].defaultButton, unsigned(mbNo));
    QFile kept(other);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("USER DATA\n"));
    kept.close();

    // With Yes, the second save replaces the file with material data.
    messages->Answer(mrYes);
    f.BitBtn17->click();
    EXPECT_EQ(messages->Count(), 2);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().startsWith("Calidrex material properties"));
    EXPECT_FALSE(QFile::exists(typed));
}

// ---------------------------------------------------------------------------
// The ranges of the equivalent load

// The reference point is checked when its field is left, the external loads and
// the table values at OK: a value out of its range is refused with the field
// and the range named, the window stays open and the stored value is kept.
TEST_F(LayerFormTest, EquivalentLoadValuesOutsideTheirRangesAreRefused)
{
    // Point 2 of layer 1's E-modulus table holds -5, the table value that OK must refuse.
    EquivalentLoadRequested = true;
    SetJobPoints(EModulusTable, EModulusPoints, 1, {{20, 30000}, {600, -5}});
    SetJobPoints(ExpansionTable, ExpansionPoints, 1, {{20, 1.2}});
    TForm4& f = Open(1);
    f.TabbedNotebook1->setCurrentIndex(1);
    ProcessEvents();
    // The box is clicked only when unticked, so the load fields are in use whatever state the job
    // started in.
    if (!f.CheckBox5->isChecked())
        f.CheckBox5->click();
    ASSERT_TRUE(f.CheckBox5->isChecked());
    const QString outside = QStringLiteral(" lies outside the allowed range ");

    // 1e308 for the reference point is refused when the field is left. The stored value stays 0,
    // and the message starts with the field's name.
    TypeAndLeave(f.Edit1, QStringLiteral("1e308"));
    EXPECT_EQ(ReferencePoint, 0.0);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_TRUE(messages->messages[0].text.startsWith(CapitalizedJobText(JobField(JobText::ReferencePointField).Name())));
    EXPECT_TRUE(messages->messages[0].text.contains(outside));
    TypeAndLeave(f.Edit1, QStringLiteral("-0.25"));
    EXPECT_EQ(ReferencePoint, -0.25);

    // Each case types a force and a moment and presses OK. The message names the refused value:
    // first the force 2e7, then the moment -1e308, and, once both are in range, point 2 of layer
    // 1's E-modulus table.
    const struct {
        const char* force;
        const char* moment;
        TJobField field;
    } cases[] = {
        {"2e7", "10", JobField(JobText::NormalForce)},
        {"-500", "-1e308", JobField(JobText::Moment)},
        {"-500", "20", LayerField(1, JobText::EModulusValue, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.force);
        messages->Clear();
        Type(f.Edit2, QLatin1String(c.force));
        Type(f.Edit3, QLatin1String(c.moment));
        f.BitBtn1->click();
        ProcessEvents();
        ASSERT_NE(Form4, nullptr) << "the window closed";
        ASSERT_EQ(messages->Count(), 1);
        EXPECT_TRUE(messages->messages[0].text.startsWith(CapitalizedJobText(c.field.Name())))
            << messages->messages[0].text.toStdString();
        EXPECT_TRUE(messages->messages[0].text.contains(outside));
    }
    // The last case's force and moment are held in the job, although OK refused the E-modulus
    // value.
    EXPECT_EQ(ExternalNormalForce, -500.0);
    EXPECT_EQ(ExternalMoment, 20.0);

    // With the E-modulus in its range OK closes the window.
    EditCell(f.HyperGrid3, 1, 2, QStringLiteral("0"));
    messages->Clear();
    f.BitBtn1->click();
    ProcessEvents();
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_EQ(Form4, nullptr);
}

// A page-two count of 0 (an old job; the example job's compressive strengths)
// is shown as one point, and the job keeps its 0 through looking, layer
// changes and OK; a value typed into the point shown makes it the table's point.
TEST_F(LayerFormTest, PageTwoCountOfZeroIsShownAsOnePointAndKeptUntilEdited)
{
    // Every page-two count of all three layers is set to 0, while point 1 of layer 1's strength
    // table still holds (20, 45) to be shown.
    for (int L = 1; L <= 3; ++L)
        for (int index : {2, 3, 4})
            (*AllTables[index].counts)[L] = 0;
    PropertyTemp(CompressiveStrengthTable, 1, 1) = 20;
    PropertyValue(CompressiveStrengthTable, 1, 1) = 45;
    JobModified = false;
    TForm4& f = Open(3);
    f.TabbedNotebook1->setCurrentIndex(1);
    ProcessEvents();
    TPropertyGrid* grids[] = {f.HyperGrid3, f.HyperGrid6, f.StringGrid1};
    for (int index : {2, 3, 4}) {
        SCOPED_TRACE(index);
        // With a count of 0, each grid shows the table's first stored point, and showing it does
        // not raise the count.
        EXPECT_EQ(grids[index - 2]->Points(), JobPoints(*AllTables[index].table, 1, 1));
        EXPECT_EQ((*AllTables[index].counts)[1], 0);
    }
    EXPECT_EQ(f.StringGrid1->Points(), (Points{{20, 45}}));
    ShowLayer(f, 2);
    ShowLayer(f, 1);
    ProcessEvents();
    f.BitBtn1->click();
    ProcessEvents();
    ASSERT_EQ(Form4, nullptr);
    // Showing another layer and pressing OK leave every one of these counts at 0.
    for (int L = 1; L <= 3; ++L)
        for (int index : {2, 3, 4})
            EXPECT_EQ((*AllTables[index].counts)[L], 0) << L << " " << index;

    TForm4& g = Open(3);
    g.TabbedNotebook1->setCurrentIndex(1);
    ProcessEvents();
    // Typing a value into the point shown makes it the strength table's single point.
    EditCell(g.StringGrid1, 0, 2, QStringLiteral("50"));
    EXPECT_EQ(LayerTable(4, 1), (Points{{20, 50}}));
    // Only the edited table gets a count; the E-modulus count stays 0.
    EXPECT_EQ(EModulusPoints[1], 0);
    g.BitBtn2->click();
    ProcessEvents();
    // Cancel brings the strength count back to the 0 the form opened with.
    EXPECT_EQ(CompressiveStrengthPoints[1], 0);
}
