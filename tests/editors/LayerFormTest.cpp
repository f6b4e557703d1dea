// The layer form's page one, the layer count, cavities, OK and Cancel.
#include "LayerFormTestSupport.h"

#include "app/JobChecks.h"

#include "app/NumberFormat.h"
#include "app/JobFile1D.h"
#include "app/gui/FileCommands.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Builds a one-line description whose first line sits at Lines[1], the index the tests read first;
// whole descriptions are compared with ==, so Count must match as well as the text.
LaagBeschrijving Description(const QString& line)
{
    LaagBeschrijving d;
    d.Count = 1;
    d.Lines[1] = line;
    return d;
}

} // namespace

TEST_F(LayerFormTest, InputMenuAndToolButtonOpenOneForm)
{
    Open();
    // The pointer held before the click lets the test show that SpeedButton4 reuses the same form,
    // and the child count shows that no second TForm4 is made.
    TForm4* first = Form4;
    EXPECT_EQ(first->windowTitle(), T(258));
    form->SpeedButton4->click();
    ProcessEvents();
    ASSERT_NE(Form4, nullptr);
    EXPECT_EQ(Form4, first) << "the tool button replaces the open form";
    EXPECT_EQ(form->findChildren<TForm4*>().size(), 1);
}

// Leaving the spin edit commits 26, which is above the limit of 25; it is refused with a single
// message naming 25, and both LayerCount and the tab count stay at 3.
TEST_F(LayerFormTest, MoreThan25LayersIsRefusedWhenCommitted)
{
    TForm4& f = Open(3);
    TypeAndLeave(f.SpinEdit1, QStringLiteral("26"));
    EXPECT_EQ(LayerCount, 3);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, T(255) + QStringLiteral("25") + T(256));
    EXPECT_EQ(f.TabControl1->count(), 3);
}

TEST_F(LayerFormTest, LayerCountAppliesWhenCommittedAndKeepsDescriptions)
{
    // Descriptions are set for twelve layers before opening, so growing the count to 15 can be
    // shown to leave each of them unchanged.
    for (int L = 1; L <= 12; ++L)
        LayerDescriptions[L] = Description(QStringLiteral("layer %1").arg(L));
    TForm4& f = Open(12);
    // Focus comes first so that Leave later is a real focus change, which is what commits the
    // typed count.
    f.SpinEdit1->Edit()->setFocus();
    Type(f.SpinEdit1->Edit(), QStringLiteral("15"));
    EXPECT_EQ(LayerCount, 12) << "not applied while typing";
    // Leaving commits the count: LayerCount and the tab bars of both pages go from 12 to 15.
    Leave(f.SpinEdit1->Edit());
    EXPECT_EQ(LayerCount, 15);
    EXPECT_EQ(f.TabControl1->count(), 15);
    EXPECT_EQ(f.TabControl2->count(), 15);
    for (int L = 1; L <= 12; ++L)
        EXPECT_EQ(LayerDescriptions[L], Description(QStringLiteral("layer %1").arg(L))) << L;

    // Enter commits too; an empty count becomes one layer.
    Type(f.SpinEdit1->Edit(), QString());
    // The Return key is sent straight to the editor, so the empty text is committed without
    // leaving the field and counts as one layer.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(f.SpinEdit1->Edit(), &enter);
    EXPECT_EQ(LayerCount, 1);
    // Layer 12's description is still there after the count drops to 1.
    EXPECT_EQ(LayerDescriptions[12], Description(QStringLiteral("layer 12")));
}

// Cancel must undo the count change, the edits made on the added layer 5, and the modified flag.
TEST_F(LayerFormTest, CancelRestoresLayersAndDescriptions)
{
    for (int L = 1; L <= 3; ++L)
        LayerDescriptions[L] = Description(QStringLiteral("wall %1").arg(L));
    // Page-two tables with a point each: showing them changes nothing (the
    // page gives a table without points the one point it shows).
    for (LayerInts* counts : {&EModulusPoints, &ExpansionPoints, &CompressiveStrengthPoints})
        for (int L = 1; L <= 5; ++L)
            (*counts)[L] = std::max((*counts)[L], 1);
    const TJobData before = Job;
    JobModified = false;
    TForm4& f = Open(3);
    // The main comparison is against the job as it stands once the form is open; layer 3's
    // description is also checked against the job from before opening.
    const TJobData opened = Job;
    // Each of these edits (count 5, memo, thickness 0.25, conductivity cell row 0 column 2)
    // reaches the job at once, which is why JobModified is already true before Cancel.
    TypeAndLeave(f.SpinEdit1, QStringLiteral("5"));
    ShowLayer(f, 5);
    f.Memo1->setPlainText(QStringLiteral("new"));
    TypeAndLeave(f.MaskEdit4, QStringLiteral("0.25"));
    EditCell(f.HyperGrid1, 0, 2, QStringLiteral("3.5"));
    ASSERT_EQ(LayerCount, 5);
    EXPECT_TRUE(JobModified);
    f.BitBtn2->click();
    ProcessEvents();
    // Once events are processed, Cancel has closed the form and cleared the global Form4.
    EXPECT_EQ(Form4, nullptr);
    EXPECT_EQ(LayerCount, 3);
    EXPECT_TRUE(Job == opened) << "everything the form edited is back";
    EXPECT_EQ(LayerDescriptions[3], before.LayerDescriptions[3]);
    // Cancel also puts JobModified back to false, the value it had before opening.
    EXPECT_FALSE(JobModified);
}

// Looking through the form (every layer, both pages) does not mark the job
// changed nor its results old, though the form shows a description without
// lines with one line and a page-two table without points with one point.
// Cancel and OK leave the job as it was; OK marks it modified.
TEST_F(LayerFormTest, LookingChangesNothing)
{
    // Layer 2 as a job file may hold it: no description, no mechanical tables.
    static const auto ThreeLayersSecondBare = [] {
        // Three layers, with all three page-two point counts of layer 2 at zero; the case checks
        // below also require layer 2's description to be empty.
        LayerCount = 3;
        EModulusPoints[2] = ExpansionPoints[2] = CompressiveStrengthPoints[2] = 0;
    };
    // Loads the example job named by the CALIDREX_EXAMPLE_JOB macro; its layer 2 is not expected
    // to be bare.
    static const auto Example = [] { ASSERT_TRUE(Read1DJobFile(QStringLiteral(CALIDREX_EXAMPLE_JOB))); };
    // The three ways the form is closed: the Cancel button, the frame's close box, and the OK
    // button.
    enum class Close { Cancel, CloseBox, Ok };
    struct Case {
        const char* name;
        std::function<void()> job;
        Close close;
        bool emptyLayer2; // layer 2 without description lines and page-two points
    };
    const Case cases[] = {
        {"new job, three layers", ThreeLayersSecondBare, Close::Cancel, true},
        {"new job, close box", ThreeLayersSecondBare, Close::CloseBox, true},
        {"new job, OK", ThreeLayersSecondBare, Close::Ok, true},
        {"example job", Example, Close::Cancel, false},
        {"example job, OK", Example, Close::Ok, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from fresh job data and an empty message list, so no case sees what an
        // earlier one changed.
        InitializeJobData();
        messages->Clear();
        c.job();
        if (c.emptyLayer2) {
            ASSERT_EQ(LayerDescriptions[2].Count, 0);
            ASSERT_EQ(EModulusPoints[2], 0);
        }
        JobModified = false;
        ResultsUpToDate = true;
        const TJobData before = Job;
        const int layers = LayerCount;
        TForm4& f = Open(layers);
        // Every layer is shown on page one, then page two is opened and its tabs are visited from
        // the last layer to the first, then page one is shown again.
        for (int L = 1; L <= layers; ++L)
            ShowLayer(f, L);
        f.TabbedNotebook1->setCurrentWidget(f.Page2);
        ProcessEvents();
        for (int L = layers; L >= 1; --L)
            f.TabControl2->setCurrentIndex(L - 1);
        f.TabbedNotebook1->setCurrentWidget(f.Page1);
        ProcessEvents();
        // Merely displaying the bare layer 2 with one line and one point must not set the modified
        // flag, make the results old, or change the job.
        EXPECT_FALSE(JobModified);
        EXPECT_TRUE(ResultsUpToDate);
        EXPECT_TRUE(Job == before) << "while the form is open";
        switch (c.close) {
        case Close::CloseBox:
            // The close box asks one question; answering yes lets the close go ahead, and that
            // question is the only message expected in this case.
            messages->Answer(mrYes); // the question of every close by the close box
            CloseByFrame(&f);
            break;
        case Close::Cancel:
            f.BitBtn2->click();
            break;
        case Close::Ok:
            f.BitBtn1->click();
            break;
        }
        ProcessEvents();
        EXPECT_EQ(Form4, nullptr);
        EXPECT_EQ(messages->Count(), c.close == Close::CloseBox ? 1 : 0);
        // The job is compared only after OK or Cancel; a close-box close keeps stored edits, as
        // the forced-close test shows.
        if (c.close != Close::CloseBox) {
            EXPECT_TRUE(Job == before) << "after OK or Cancel";
        }
        // Only OK marks the job modified and its results old, even though its data equals the data
        // from before opening.
        EXPECT_EQ(JobModified, c.close == Close::Ok);
        EXPECT_EQ(ResultsUpToDate, c.close != Close::Ok);
        // The fixture's form is released between cases, and pending events are processed before
        // the next case opens a form.
        form.reset();
        ProcessEvents();
    }
}

// An edit stored before a close-box close survives it: the start temperature is stored on leaving
// MaskEdit5, question 689 is answered yes, and the job keeps 35 and is marked modified.
TEST_F(LayerFormTest, ForcedCloseKeepsStoredEditsAndMarksTheJobModified)
{
    JobModified = false;
    TForm4& f = Open(2);
    TypeAndLeave(f.MaskEdit5, QStringLiteral("35"));
    // The value is in the job as soon as the field is left, before any close happens.
    EXPECT_EQ(LayerStartTemperature[1], 35);
    messages->Answer(mrYes);
    CloseByFrame(&f);
    ProcessEvents();
    EXPECT_EQ(Form4, nullptr);
    ASSERT_TRUE(messages->Has(689));
    EXPECT_EQ(LayerStartTemperature[1], 35);
    EXPECT_TRUE(JobModified);
}

TEST_F(LayerFormTest, DescriptionKeepsTenLines)
{
    TForm4& f = Open();
    QStringList lines;
    for (int k = 1; k <= 12; ++k)
        lines << QStringLiteral("line %1").arg(k);
    f.Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    EXPECT_EQ(LayerDescriptions[1].Count, 10);
    EXPECT_EQ(LayerDescriptions[1].Lines[10], QStringLiteral("line 10"));
    EXPECT_EQ(LayerDescriptions[1].Lines[1], QStringLiteral("line 1"));
}

TEST_F(LayerFormTest, DescriptionTakesNoCharacterAJobFileCannotHold)
{
    TForm4& f = Open();
    f.Memo1->setFocus();
    // The key code is 0, so only the event's text carries the character to the memo.
    for (QChar c : QStringLiteral("C30/37 \u03C9 \u00E9")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(f.Memo1, &press);
    }
    // The omega is refused and the e with acute is taken; both spaces that surrounded the refused
    // character stay, giving two spaces in a row.
    EXPECT_EQ(LayerDescriptions[1].Lines[1], QStringLiteral("C30/37  \u00E9"));
    ASSERT_EQ(messages->Count(), 1);
    // The single message names the refused character with its code point.
    EXPECT_TRUE(messages->messages[0].text.contains(QStringLiteral("\u03C9 (U+03C9)")));
}

TEST_F(LayerFormTest, FieldChecksKeepTheOldValue)
{
    // Each case gives a field, the layer shown, the typed text, the message expected and where the
    // value is stored. For a refused entry the expected value is the fresh one: density 0 leaves
    // 2400, while 1800 is stored.
    struct Case {
        const char* field;
        int layer;
        const char* typed;
        int text; // 0: accepted; -1: refused with the range in the message
        double* stored;
        double expected;
    };
    // Fresh values per case: density 2400, thickness 0.1, start 10 °C, emissions
    // 0.7. The ranges are those a job file's values have to meet.
    const Case cases[] = {
        {"MaskEdit3", 1, "0", 309, &LayerDensity[1], 2400},
        {"MaskEdit3", 1, "1800", 0, &LayerDensity[1], 1800},
        {"MaskEdit4", 1, "-0.2", 310, &LayerThickness[1], 0.1},
        {"MaskEdit4", 1, "1000000", -1, &LayerThickness[1], 0.1},
        {"MaskEdit5", 1, "-300", -1, &LayerStartTemperature[1], 10},
        {"MaskEdit5", 1, "-273.15", 0, &LayerStartTemperature[1], -273.15},
        {"MaskEdit1", 1, "1", 0, &EmissionLeft, 1},
        {"MaskEdit1", 1, "1.01", 249, &EmissionLeft, 0.7},
        {"MaskEdit1", 1, "-0.5", 3732, &EmissionLeft, 0.7},
        {"MaskEdit1", 1, "0", 0, &EmissionLeft, 0},
        {"MaskEdit2", 2, "0.95", 0, &EmissionRight, 0.95},
        {"MaskEdit2", 2, "1.2", 308, &EmissionRight, 0.7},
    };
    for (const Case& c : cases) {
        InitializeJobData();
        // Both emissions are set to 0.7 per case, the value the refused emission entries must
        // leave in place.
        EmissionLeft = EmissionRight = 0.7;
        messages->Clear();
        TForm4& f = Open(2);
        // The left emission is tried with layer 1 shown and the right one with layer 2, the last
        // of two.
        ShowLayer(f, c.layer);
        // The field is looked up by its object name, so the names in the table must match the
        // form's fields.
        TypeAndLeave(f.findChild<QLineEdit*>(QString::fromLatin1(c.field)), QString::fromLatin1(c.typed));
        EXPECT_EQ(*c.stored, c.expected) << c.field << " " << c.typed;
        if (c.text < 0) {
            ASSERT_EQ(messages->Count(), 1) << c.field << " " << c.typed;
            EXPECT_TRUE(messages->messages[0].text.contains(QStringLiteral(" lies outside the allowed range ")))
                << messages->messages[0].text.toStdString();
        } else {
            // A positive number must be among the shown messages; 0 requires that no message was
            // shown at all.
            EXPECT_EQ(c.text == 0 ? messages->Count() == 0 : messages->Has(c.text), true) << c.field << " " << c.typed;
        }
        f.BitBtn2->click();
        form.reset();
        ProcessEvents();
    }
}

TEST_F(LayerFormTest, OneLayerStoresBothSurfaceEmissions)
{
    // With one layer, that layer is both first and last, so both emission fields are visible at
    // once and each stores its own side.
    EmissionLeft = EmissionRight = 0.7;
    TForm4& f = Open(1);
    ASSERT_TRUE(f.MaskEdit1->isVisible());
    ASSERT_TRUE(f.MaskEdit2->isVisible());
    TypeAndLeave(f.MaskEdit1, QStringLiteral("0.8"));
    TypeAndLeave(f.MaskEdit2, QStringLiteral("0.9"));
    EXPECT_EQ(EmissionLeft, 0.8);
    EXPECT_EQ(EmissionRight, 0.9);
}

TEST_F(LayerFormTest, CavityNextToACavityNamesTheNeighbour)
{
    struct Case {
        std::vector<int> cavities;
        int checked, named;
    } cases[] = {{{4}, 3, 4}, {{2}, 3, 2}, {{2, 4}, 3, 2}, {{}, 3, 0}};
    for (const Case& c : cases) {
        InitializeJobData();
        // Every cavity flag is cleared, so only the case's own cavities are set.
        LayerIsCavity.fill(false);
        for (int L : c.cavities)
            LayerIsCavity[L] = true;
        messages->Clear();
        TForm4& f = Open(5);
        ShowLayer(f, c.checked);
        ASSERT_TRUE(f.CheckBox2->isVisible());
        f.CheckBox2->click();
        if (c.named) {
            ASSERT_EQ(messages->Count(), 1);
            EXPECT_EQ(messages->messages[0].text, T(250) + QString::number(c.named) + T(251));
            EXPECT_FALSE(LayerIsCavity[c.checked]);
            EXPECT_FALSE(f.CheckBox2->isChecked());
        } else {
            EXPECT_EQ(messages->Count(), 0);
            EXPECT_TRUE(LayerIsCavity[c.checked]);
            // A new cavity disables CheckBox1 and the density field MaskEdit3.
            EXPECT_FALSE(f.CheckBox1->isEnabled());
            EXPECT_FALSE(f.MaskEdit3->isEnabled());
        }
        f.BitBtn2->click();
        form.reset();
        ProcessEvents();
    }
}

TEST_F(LayerFormTest, ConductingCavityGetsTheValuesOfAir)
{
    // Layer 2 starts as a radiation-only cavity, so its conductivity grid is disabled.
    LayerIsCavity[2] = true;
    CavityRadiationOnly[2] = true;
    LayerSpareFlag[2] = false;
    TForm4& f = Open(3);
    ShowLayer(f, 2);
    EXPECT_FALSE(f.HyperGrid1->isEnabled()) << "radiation only: no thermal input";
    // Switching the cavity to conducting gives it single points (20, 0.024) and (20, 1000),
    // density 1.29, and sets LayerSpareFlag[2].
    f.CheckBox3->click(); // unticks "radiation transport only"
    EXPECT_FALSE(CavityRadiationOnly[2]);
    EXPECT_EQ(ConductivityPoints[2], 1);
    EXPECT_EQ(SpecificHeatPoints[2], 1);
    EXPECT_EQ(JobPoints(ConductivityTable, 1, 2), (std::vector<std::pair<double, double>>{{20, 0.024}}));
    EXPECT_EQ(JobPoints(SpecificHeatTable, 1, 2), (std::vector<std::pair<double, double>>{{20, 1000}}));
    EXPECT_EQ(LayerDensity[2], 1.29);
    EXPECT_TRUE(LayerSpareFlag[2]);
    EXPECT_TRUE(f.HyperGrid1->isEnabled());
}

TEST_F(LayerFormTest, CopyTakesThePageOnePropertiesOfAnotherLayer)
{
    LayerThickness[1] = 0.3;
    LayerDensity[1] = 1900;
    ConductivityPoints[1] = 2;
    // PropertyTemp and PropertyValue are indexed by table, layer and point, so this sets point 2
    // of layer 1 to 500 and 1.1.
    PropertyTemp(ConductivityTable, 1, 2) = 500;
    PropertyValue(ConductivityTable, 1, 2) = 1.1;
    LayerDescriptions[1] = Description(QStringLiteral("brick"));
    TForm4& f = Open(3);
    ShowLayer(f, 3);
    // Copying into layer 3 from the layer number typed in MaskEdit6 takes thickness, density, both
    // points of the conductivity table and the description, and the grid then shows two rows.
    f.MaskEdit6->setText(QStringLiteral("1"));
    f.Button2->click();
    EXPECT_EQ(LayerThickness[3], 0.3);
    EXPECT_EQ(LayerDensity[3], 1900);
    EXPECT_EQ(JobPoints(ConductivityTable, 2, 3), JobPoints(ConductivityTable, 2, 1));
    EXPECT_EQ(LayerDescriptions[3], LayerDescriptions[1]);
    EXPECT_EQ(f.HyperGrid1->rowCount(), 2);
    // Sources 0 and 4 lie outside layers 1 to 3, and each is refused with message 241.
    for (const char* source : {"0", "4"}) {
        messages->Clear();
        f.MaskEdit6->setText(QString::fromLatin1(source));
        f.Button2->click();
        EXPECT_TRUE(messages->Has(241)) << source;
    }
}

TEST_F(LayerFormTest, OkRefusesZeroThermalValuesInSolidLayers)
{
    // A zero conductivity on layer 2 and a zero specific heat on layer 3 make OK give one message
    // per layer, in layer order.
    PropertyValue(ConductivityTable, 2, 1) = 0;
    PropertyValue(SpecificHeatTable, 3, 1) = 0;
    TForm4& f = Open(3);
    f.BitBtn1->click();
    ProcessEvents();
    ASSERT_NE(Form4, nullptr) << "the form stays open";
    EXPECT_EQ(Messages(), (QStringList{T(1128) + QStringLiteral("2") + T(1130), T(1129) + QStringLiteral("3") + T(1130)}));
    // Tab index 2 is layer 3, the last failing layer.
    EXPECT_EQ(f.TabControl1->currentIndex(), 2) << "the last failing layer is shown";

    // Corrected on layer 3; the zero in a cavity passes.
    EditCell(f.HyperGrid2, 0, 2, QStringLiteral("900"));
    // With layer 2 now a cavity, its zero conductivity no longer blocks OK.
    LayerIsCavity[2] = true;
    messages->Clear();
    f.BitBtn1->click();
    ProcessEvents();
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_EQ(Form4, nullptr);
}

// OK refuses a table whose temperatures fall, showing the layer and the row
// and naming them; equal neighbours (a step) are taken.
TEST_F(LayerFormTest, OkRefusesATableWhoseTemperaturesFall)
{
    const struct {
        const char* what;
        int table; // 1 conductivity, 2 specific heat
        const char* typed; // the temperature of row 3 of layer 2
        // Refused is true when the typed temperature is below its predecessor, 400.
        bool refused;
    } cases[] = {
        {"conductivity 20, 400, 300", 1, "300", true},
        {"specific heat 20, 400, 100", 2, "100", true},
        {"conductivity 20, 400, 400 (a step)", 1, "400", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both tables of layer 2 get three points at 20, 400 and 600, so only the edited row can
        // break the order: 300 after 400 falls, while 400 after 400 is a step and passes.
        for (TPropertyTable* t : {&ConductivityTable, &SpecificHeatTable}) {
            LayerCount = 2;
            (t == &ConductivityTable ? ConductivityPoints : SpecificHeatPoints)[2] = 3;
            for (int k = 1; k <= 3; ++k) {
                PropertyTemp(*t, 2, k) = k == 1 ? 20 : k == 2 ? 400 : 600;
                PropertyValue(*t, 2, k) = t == &ConductivityTable ? 1.0 : 900;
            }
        }
        messages->Clear();
        TForm4& f = Open(2);
        ShowLayer(f, 2);
        ProcessEvents();
        QTableWidget* grid = c.table == 1 ? f.HyperGrid1 : f.HyperGrid2;
        // Row 2 is the third point and column 1 its temperature.
        EditCell(grid, 2, 1, QString::fromLatin1(c.typed));
        // Showing layer 1 proves that the refusal itself switches to layer 2.
        ShowLayer(f, 1); // the layer shown is not the one at fault
        ProcessEvents();
        f.BitBtn1->click();
        ProcessEvents();
        if (!c.refused) {
            EXPECT_EQ(messages->Count(), 0) << Messages().join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(Form4, nullptr);
            continue;
        }
        ASSERT_NE(Form4, nullptr) << "the form stays open";
        const TJobField field =
            LayerField(2, c.table == 1 ? JobText::ConductivityTemp : JobText::HeatTemp, 3);
        // The expected text is built the way a fault is: the field for layer 2's temperature at
        // point 3, and the TemperatureFalls text filled with the typed value and the previous 400.
        const TJobFault fault{field, LoadUIText(JobText::TemperatureFalls).arg(QString::fromLatin1(c.typed)).arg(400)};
        EXPECT_EQ(Messages(), QStringList{fault.Text()});
        // Tab index 1 is layer 2, and grid row 2 is the point at fault.
        EXPECT_EQ(f.TabControl1->currentIndex(), 1) << "the layer at fault is shown";
        EXPECT_EQ(grid->currentRow(), 2) << "and its row";
        f.BitBtn2->click();
        ProcessEvents();
    }
}

TEST_F(LayerFormTest, EquivalentLoadNeedsEModulusAndExpansionPoints)
{
    // When an equivalent load is requested, each layer needs both E-modulus and expansion points.
    // Layer 2 lacks E-modulus points and layer 3 lacks expansion points, giving one message each,
    // and the form stays open.
    EquivalentLoadRequested = true;
    EModulusPoints[2] = 0;
    ExpansionPoints[3] = 0;
    TForm4& f = Open(3);
    f.BitBtn1->click();
    ProcessEvents();
    ASSERT_NE(Form4, nullptr);
    EXPECT_EQ(Messages(), (QStringList{T(252) + QStringLiteral("2") + T(253), T(252) + QStringLiteral("3") + T(254)}));
}

TEST_F(LayerFormTest, PageTwoIsClosedWhileACavityExists)
{
    // Any cavity sends the notebook back to page one when page two is chosen, with a single
    // message.
    LayerIsCavity[2] = true;
    TForm4& f = Open(3);
    f.TabbedNotebook1->setCurrentIndex(1);
    ProcessEvents();
    EXPECT_EQ(f.TabbedNotebook1->currentIndex(), 0);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, T(734));
}

TEST_F(LayerFormTest, PointCountsStayWithinFiftyAndPageTwoKeepsOnePoint)
{
    struct Case {
        const char* spin;
        const char* typed;
        int message; // 0: none
        LayerInts* counts;
        // whileTyped is the count after typing with focus kept, and afterLeaving is the count
        // after focus leaves. For example, "51" passes through 5, is refused with a message naming
        // 50, and 5 stays.
        int whileTyped, afterLeaving;
    };
    const Case cases[] = {
        // Counts apply at every keystroke: "51" passes through 5.
        {"SpinEdit2", "51", 257, &ConductivityPoints, 5, 5},
        {"SpinEdit2", "3", 0, &ConductivityPoints, 3, 3},
        {"SpinEdit4", "51", 311, &EModulusPoints, 5, 5},
        {"SpinEdit4", "0", 0, &EModulusPoints, 0, 1},
        {"SpinEdit5", "0", 0, &CompressiveStrengthPoints, 1, 1},
        {"SpinEdit7", "50", 0, &ExpansionPoints, 50, 50},
    };
    for (const Case& c : cases) {
        InitializeJobData();
        // Layer 1 starts with one compressive-strength point, which typing 0 into SpinEdit5 does
        // not lower.
        CompressiveStrengthPoints[1] = 1;
        messages->Clear();
        TForm4& f = Open(1);
        auto* spin = f.findChild<TSpinEdit*>(QString::fromLatin1(c.spin));
        // The page holding the spin edit is made current, so the edit can take focus and receive
        // typing.
        f.TabbedNotebook1->setCurrentWidget(f.Page1->isAncestorOf(spin) ? f.Page1 : f.Page2);
        ProcessEvents();
        spin->Edit()->setFocus();
        Type(spin->Edit(), QString::fromLatin1(c.typed));
        ProcessEvents(); // a refused count is told once the typing has settled
        EXPECT_EQ((*c.counts)[1], c.whileTyped) << c.spin << " " << c.typed;
        if (c.message) {
            ASSERT_FALSE(messages->messages.empty()) << c.spin;
            // back() is used because more than one message may have been shown; the last one must
            // name 50.
            EXPECT_EQ(messages->messages.back().text, T(c.message) + QStringLiteral("50") + T(256)) << c.spin;
        } else {
            EXPECT_EQ(messages->Count(), 0) << c.spin << " " << c.typed;
        }
        Leave(spin->Edit());
        // An E-modulus count of 0 is kept while typing but becomes 1 on leaving, so page two keeps
        // at least one point.
        EXPECT_EQ((*c.counts)[1], c.afterLeaving) << c.spin << " " << c.typed;
        f.BitBtn2->click();
        form.reset();
        ProcessEvents();
    }
}

TEST_F(LayerFormTest, PageTwoCopyTakesTheThreeMechanicalTables)
{
    // Layer 1 gets a two-point E-modulus table and a compressive strength of 35; layer 2 gets one
    // strength point to be overwritten.
    EModulusPoints[1] = 2;
    PropertyTemp(EModulusTable, 1, 2) = 600;
    PropertyValue(EModulusTable, 1, 2) = 9000;
    CompressiveStrengthPoints[1] = CompressiveStrengthPoints[2] = 1;
    PropertyValue(CompressiveStrengthTable, 1, 1) = 35;
    TForm4& f = Open(2);
    f.TabbedNotebook1->setCurrentIndex(1);
    ProcessEvents();
    f.TabControl2->setCurrentIndex(1);
    // With layer 2 shown on page two, the copy source already reads 1.
    EXPECT_EQ(f.MaskEdit7->text(), QStringLiteral("1"));
    f.Button1->click();
    EXPECT_EQ(JobPoints(EModulusTable, EModulusPoints[2], 2), JobPoints(EModulusTable, 2, 1));
    EXPECT_EQ(JobPoints(CompressiveStrengthTable, CompressiveStrengthPoints[2], 2), JobPoints(CompressiveStrengthTable, 1, 1));
    EXPECT_EQ(f.HyperGrid3->rowCount(), 2);
    // Source 3 is beyond two layers and is refused with message 312.
    f.MaskEdit7->setText(QStringLiteral("3"));
    f.Button1->click();
    EXPECT_TRUE(messages->Has(312));
}

// File > New replaces the job: the open layer form of the old job closes without
// its question, and nothing of the old job (its descriptions) stays.
TEST_F(LayerFormTest, NewJobClosesTheFormOfTheOldJob)
{
    // Layer 1 gets a description and a thickness edit that the new job must not keep.
    LayerDescriptions[1] = Description(QStringLiteral("Concrete C35/45, 0 - 10 mm"));
    TForm4& f = Open(3);
    // A QPointer becomes null when its object is destroyed, so it shows the form was deleted
    // without touching the reference f.
    const QPointer<TForm4> open(&f);
    TypeAndLeave(f.MaskEdit4, QStringLiteral("0.3"));
    // Nieuwprobleem1Click replaces the job; the form closes without question 689, message 81 is
    // shown, and the fresh job has one layer, thickness 0.1 and no description lines.
    Nieuwprobleem1Click();
    ProcessEvents();
    EXPECT_TRUE(open.isNull()) << "the layer form of the old job is still open";
    EXPECT_EQ(Form4, nullptr);
    EXPECT_FALSE(messages->Has(689)) << "closing for a new job asks nothing";
    EXPECT_TRUE(messages->Has(81));
    EXPECT_EQ(LayerCount, 1);
    EXPECT_DOUBLE_EQ(LayerThickness[1], 0.1);
    EXPECT_EQ(LayerDescriptions[1].Count, 0);
}

// Every header of the five tables shows its text whole, in both languages: each
// line of a header fits its column ("Compr. strength" breaks between its words
// rather than losing its end).
TEST_F(LayerFormTest, TableHeadersShowTheirTextsWhole)
{
    // The language setting is saved here and restored at the end, so later tests keep the language
    // they started with.
    const int languageBefore = LanguageOffset;
    for (const bool dutch : {false, true}) {
        LanguageOffset = dutch ? 10000 : 20000;
        InitializeJobData();
        TForm4& f = Open(2);
        // Each page is shown before its grids are measured, so their headers are laid out.
        for (int page : {0, 1}) {
            f.TabbedNotebook1->setCurrentIndex(page);
            ProcessEvents();
            for (TPropertyGrid* grid : page == 0 ? std::vector<TPropertyGrid*>{f.HyperGrid1, f.HyperGrid2}
                                                 : std::vector<TPropertyGrid*>{f.HyperGrid3, f.HyperGrid6, f.StringGrid1}) {
                const QHeaderView* header = grid->horizontalHeader();
                const QFontMetrics fm(header->font());
                // The header margin is counted twice, once for each side of a section's text.
                const int margin = 2 * grid->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
                for (int column = 0; column < 3; ++column) {
                    const QString text = grid->horizontalHeaderItem(column)->text();
                    EXPECT_FALSE(text.trimmed().isEmpty()) << grid->objectName().toStdString() << " " << column;
                    // Each line of a multi-line header must fit on its own; the check is the line
                    // width plus both margins against the section width.
                    for (const QString& line : text.split(QLatin1Char('\n')))
                        EXPECT_LE(fm.horizontalAdvance(line) + margin, header->sectionSize(column))
                            << grid->objectName().toStdString() << " " << line.toStdString() << (dutch ? " (nl)" : "");
                }
            }
        }
        f.BitBtn2->click();
        form.reset();
        ProcessEvents();
    }
    LanguageOffset = languageBefore;
}
