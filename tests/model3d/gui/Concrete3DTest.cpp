// The concrete window fills the shown category's conductivity or specific heat.

#include "Geometry3DTestSupport.h"

#include "app/MessageDlg.h"
#include "model3d/gui/Europa3D.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

using TPoints = std::vector<std::pair<double, double>>;

// Collects category `c`'s points as (temperature, value) pairs. The tables are indexed from 1, so
// point p of category c sits at table[c][p] and counts[c] gives how many points are read. For
// example, LabdaN[1] = 13 yields the 13 pairs checked below.
TPoints CategoryPoints(const TCategorieEigenschappen& table, const std::vector<std::uint8_t>& counts, int c)
{
    TPoints v;
    for (int p = 1; p <= counts[size_t(c)]; ++p)
        v.emplace_back(table[size_t(c)][size_t(p)].Temp, table[size_t(c)][size_t(p)].Waarde);
    return v;
}

// The sizes are asserted first, so a short table ends this helper before any element is read.
// Temperatures must match exactly. Values may differ by at most 1e-12, and each failure is tagged
// with its index or its temperature.
void ExpectPoints(const TPoints& actual, const TPoints& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].first, expected[i].first) << i;
        EXPECT_NEAR(actual[i].second, expected[i].second, 1e-12) << "at " << expected[i].first;
    }
}

} // namespace

class Concrete3DTest : public Geometry3DTest {
protected:
    // Opens the concrete window from the geometry window's EC button of `code`.
    TVolgensEurocode3D& OpenConcrete(TGeometrie3D& g, int code)
    {
        (code == 1 ? g.BitBtn14 : g.BitBtn15)->click();
        // The click's queued work runs before the global window pointer is read.
        ProcessEvents();
        EXPECT_NE(VolgensEurocode3D, nullptr);
        return *VolgensEurocode3D;
    }
};

// Each pass opens the conductivity window (code 1), picks one aggregate and applies it. It then
// checks that category 1 holds the 13 points of that formula, that its density is kept, and that
// the description names the aggregate.
TEST_F(Concrete3DTest, ConductivityOfBothAggregates)
{
    // λ = 2 − 0.2451 t + 0.0107 t² and 1.36 − 0.136 t + 0.0057 t², t = θ/100.
    const TPoints siliceous = {{20, 1.951408}, {100, 1.7656}, {200, 1.5526}, {300, 1.3610}, {400, 1.1908},
                               {500, 1.0420}, {600, 0.9146}, {700, 0.8086}, {800, 0.7240}, {900, 0.6608},
                               {1000, 0.6190}, {1100, 0.5986}, {1200, 0.5996}};
    // At 20 °C, t = 0.2 gives 1.36 − 0.0272 + 0.000228 = 1.333028. The siliceous line likewise
    // gives 2 − 0.04902 + 0.000428 = 1.951408.
    const TPoints calcareous = {{20, 1.333028}, {100, 1.2297}, {200, 1.1108}, {300, 1.0033}, {400, 0.9072},
                                {500, 0.8225}, {600, 0.7492}, {700, 0.6873}, {800, 0.6368}, {900, 0.5977},
                                {1000, 0.5700}, {1100, 0.5537}, {1200, 0.5488}};
    TGeometrie3D& g = Open();
    // The density is taken before any apply, so the check below can show that conductivity never
    // writes it.
    const double density = Model3D.SM[1];
    for (int aggregate : {0, 1}) {
        TVolgensEurocode3D& e = OpenConcrete(g, 1);
        // The conductivity window hides the moisture panel. The specific heat window shows it.
        EXPECT_FALSE(e.Panel1->isVisibleTo(&e));
        EXPECT_EQ(e.windowTitle(), QStringLiteral("VolgensEurocode3D"));
        EXPECT_EQ(e.BitBtn1->text(), QStringLiteral("Pastoe"));
        // Radio item 0 picks the siliceous table and item 1 the calcareous one. These match the
        // `siliceous` and `calcareous` lists and the description texts 675 and 676.
        e.RadioGroup1->Item(aggregate)->click();
        e.BitBtn1->click();
        ProcessEvents();
        ExpectPoints(CategoryPoints(Model3D.Labda, Model3D.LabdaN, 1), aggregate == 0 ? siliceous : calcareous);
        // The shown table takes one row per point written: 13.
        EXPECT_EQ(g.HyperGrid1->rowCount(), 13);
        EXPECT_EQ(Model3D.SM[1], density); // conductivity leaves the density alone
        EXPECT_EQ(g.Memo1->toPlainText(), T(862) + QLatin1Char('\n') + T(aggregate == 0 ? 675 : 676));
        // The second pass still counts two lines. The aggregate line is replaced, not added to the
        // one the first pass wrote.
        EXPECT_EQ(Model3D.CategorieBeschrijvingen[1].Count, 2);
        EXPECT_EQ(Model3D.CategorieBeschrijvingen[1].Lines[2], T(aggregate == 0 ? 675 : 676));
    }
}

TEST_F(Concrete3DTest, SpecificHeatWithMoisture)
{
    // Each case gives the typed moisture, the expected specific heat at the 101 and 115 °C points,
    // and whether a warning is due.
    struct Case {
        const char* moisture;
        double peak101, peak115;
        bool warned;
    };
    // The peaks rise linearly from 1.5 to 3: 2.25 lies halfway, so 1470 + (2020 − 1470) × 0.75 /
    // 1.5 = 1745. A moisture above 3 gives the same values as 3 and warns. Text that is not a
    // number gives the dry values of "0".
    const Case cases[] = {
        {"0", 901, 915, false},
        {"1", 1280, 1280, false},
        {"1.5", 1470, 1470, false},
        {"2.25", 1745, 1745, false},
        {"3", 2020, 2020, false},
        {"4", 2020, 2020, true},
        {"nat", 901, 915, false}, // not a number: dry concrete
    };
    TGeometrie3D& g = Open();
    // The number format is fixed, so "1.5" is read with a dot and the clamped value shows as
    // "3.00".
    UseFixedEnglishNumbers();
    // Three old lines are put in the description. The checks that follow only find two, so apply
    // replaces the description rather than adding to it.
    g.Memo1->setPlainText(QStringLiteral("old\nlines\nthree"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moisture);
        // Cleared for each case, so a warning is counted against the case that caused it.
        messages->Clear();
        TVolgensEurocode3D& e = OpenConcrete(g, 2);
        EXPECT_TRUE(e.Panel1->isVisibleTo(&e));
        // Each opening starts the moisture field at "0", whatever the previous case typed.
        EXPECT_EQ(e.Edit1->text(), QStringLiteral("0"));
        e.Edit1->setText(QString::fromLatin1(c.moisture));
        e.BitBtn1->click();
        ProcessEvents();
        // Only the two peak points depend on moisture. The other 13 points of the 15-point table
        // are fixed.
        const TPoints expected = {{20, 900},   {100, 900},   {101, c.peak101}, {115, c.peak115}, {200, 1000},
                                  {300, 1050}, {400, 1100},  {500, 1100},      {600, 1100},      {700, 1100},
                                  {800, 1100}, {900, 1100},  {1000, 1100},     {1100, 1100},     {1200, 1100}};
        ExpectPoints(CategoryPoints(Model3D.SW, Model3D.SWN, 1), expected);
        // The specific heat window also sets the density, to 2400.
        EXPECT_EQ(Model3D.SM[1], 2400.0);
        EXPECT_EQ(Model3D.CategorieBeschrijvingen[1].Count, 2); // replaced, not appended
        if (c.warned) {
            // Too much moisture gives one unlocalized warning, and the field shows the clamped
            // 3.00.
            ASSERT_EQ(messages->Count(), 1);
            EXPECT_EQ(messages->messages[0].text, T(668));
            EXPECT_EQ(messages->messages[0].type, mtWarning);
            EXPECT_FALSE(messages->messages[0].localized);
            EXPECT_EQ(e.Edit1->text(), QStringLiteral("3.00"));
        } else {
            EXPECT_TRUE(messages->messages.empty());
        }
    }
}

// Return or Enter in the moisture field applies, as the default button does;
// Return on the close button does not.
TEST_F(Concrete3DTest, EnterInTheMoistureFieldApplies)
{
    TGeometrie3D& g = Open();
    UseFixedEnglishNumbers();
    TVolgensEurocode3D& e = OpenConcrete(g, 2);
    // Focus moves to the widget first, and the key press is sent straight to it. Events are then
    // processed so anything the key queued runs before the checks.
    const auto press = [this](QWidget* w, int key) {
        w->setFocus();
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &event);
        ProcessEvents();
    };
    e.Edit1->setText(QStringLiteral("3"));
    // The close button has focus here, so Return must not apply. Applying would have written 15
    // points.
    press(e.BitBtn2, Qt::Key_Return);
    EXPECT_NE(Model3D.SWN[1], 15) << "Return on the close button applied";
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        // The count is reset before each key so that an apply by that key alone gives 15 again.
        Model3D.SWN[1] = 0;
        press(e.Edit1, key);
        ASSERT_EQ(Model3D.SWN[1], 15) << key;
        // Point 3 is the 101 °C peak, which is 2020 for a moisture of 3.
        EXPECT_EQ(Model3D.SW[1][3].Waarde, 2020);
    }
}

TEST_F(Concrete3DTest, ClosesWithTheGeometryWindow)
{
    TGeometrie3D& g = Open();
    OpenConcrete(g, 2);
    // Closing the geometry window by its frame also closes the concrete window, and both globals
    // go back to null.
    ASSERT_TRUE(CloseByFrame(&g));
    ProcessEvents();
    EXPECT_EQ(Geometrie3D, nullptr);
    EXPECT_EQ(VolgensEurocode3D, nullptr);
}

// The values go into the category whose tab is shown, and closing the window
// that put them there leaves that tab shown: what is typed next goes there too.
// Coming from another window that stays open shows the base material's tab.
TEST_F(Concrete3DTest, ClosingItKeepsTheCategoryShown)
{
    TGeometrie3D& g = Open();
    UseFixedEnglishNumbers();
    // With two categories there are two tabs, and tab index 1 shows category 2.
    TypeAndLeave(g.SpinEdit1, QStringLiteral("2"));
    ASSERT_EQ(g.TabControl1->count(), 2);
    g.TabControl1->setCurrentIndex(1);
    ProcessEvents();
    ASSERT_EQ(g.ShownCategory(), 2);
    // Category 1's specific heat is kept so the check below can show that the apply left it alone.
    const TPoints first = CategoryPoints(Model3D.SW, Model3D.SWN, 1);

    TVolgensEurocode3D& e = OpenConcrete(g, 2);
    // The concrete window opens as the active subwindow.
    ASSERT_EQ(form->Workspace->activeSubWindow(), e.parentWidget());
    e.BitBtn1->click(); // apply
    e.BitBtn2->click(); // close
    ProcessEvents();
    ASSERT_EQ(VolgensEurocode3D, nullptr);
    // Closing the concrete window makes the geometry window active again, still on the tab it was
    // showing.
    ASSERT_EQ(form->Workspace->activeSubWindow(), g.parentWidget());
    EXPECT_EQ(g.ShownCategory(), 2);
    EXPECT_EQ(g.TabControl1->currentIndex(), 1);
    EXPECT_EQ(Model3D.SWN[2], 15);
    ExpectPoints(CategoryPoints(Model3D.SW, Model3D.SWN, 1), first);
    // A start temperature typed after the close lands in category 2, not category 1.
    TypeAndLeave(g.MaskEdit5, QStringLiteral("33"));
    EXPECT_EQ(Model3D.StartTemp[2], 33.0);
    EXPECT_NE(Model3D.StartTemp[1], 33.0);

    // From the concrete window, open beside it, to the geometry window.
    OpenConcrete(g, 1);
    // Activating the geometry window while the concrete window stays open moves it to the base
    // material's tab: category 1 at tab index 0.
    form->Workspace->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(g.parentWidget()));
    ProcessEvents();
    EXPECT_EQ(g.ShownCategory(), 1);
    EXPECT_EQ(g.TabControl1->currentIndex(), 0);
}
