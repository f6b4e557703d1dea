// The axis-limit and axis-property dialogs, driven through their controls.
#include "PlotTestSupport.h"

#include "charts/CalidrexAxisLmtsDlg.h"
#include "charts/CalidrexAxisPrptsDlg.h"

#include "MessageRecorder.h"

#include "app/CalidrexDecla.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/SpinEdit.h"
#include "controls/RealSpin.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Runs `act` on the dialog once it is shown modally.
template <class D>
void WhenShown(D* dlg, std::function<void(D*)> act)
{
    // A zero-delay timer fires once an event loop runs, here inside the modal dialog's own loop,
    // so act sees the dialog shown; dlg as context drops the call if the dialog is destroyed
    // first. ASSERT_TRUE in the lambda only leaves the lambda.
    QTimer::singleShot(0, dlg, [dlg, act] {
        ASSERT_TRUE(dlg->isVisible());
        act(dlg);
    });
}

class AxisDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 20000 gives English texts; DutchTexts uses 10000 for Dutch ones.
        LanguageOffset = 20000;
        plot = MakePlot(400, 300);
        // A minimum with more than three decimals, so its display is visibly rounded: 0.769375
        // shows as "0.769".
        plot->LeftAxis()->SetMinMax(0.769375, 10.225);
        plot->BottomAxis()->SetMinMax(0, 10);
    }
    void TearDown() override
    {
        // Deleting both global dialogs keeps one test's dialog state from reaching the next.
        delete FAxisLmtsDlg;
        delete FAxisPrptsDlg;
        // Tests change the separator; the next one starts with '.'.
        DecimalSeparator = QLatin1Char('.');
    }
    std::unique_ptr<Tsp_XYPlot> plot;
};

} // namespace

TEST_F(AxisDialogs, LimitsAreShownInFull)
{
    // Eight characters, three decimals, right-aligned: 0.75 gives "   0.750", 1234.5678 rounds to
    // "1234.568", filling all eight; the separator follows DecimalSeparator.
    struct {
        double v;
        QChar sep;
        const char* text;
    } const cases[] = {
        {10.225, '.', "  10.225"}, {0.75, '.', "   0.750"}, {-2.5, ',', "  -2,500"}, {1234.5678, '.', "1234.568"},
    };
    for (const auto& c : cases) {
        DecimalSeparator = c.sep;
        EXPECT_EQ(AxisLimitText(c.v), QLatin1String(c.text)) << c.v;
    }
    DecimalSeparator = QLatin1Char('.');
    // LoadFrom fills the fields from the plot's axes in that format.
    TFAxisLmtsDlg* d = AxisLimitsDialog();
    d->LoadFrom(plot.get());
    EXPECT_EQ(d->rseMaxY->text(), QStringLiteral("  10.225"));
    EXPECT_EQ(d->rseMinY->text(), QStringLiteral("   0.769"));
    EXPECT_EQ(d->rseMaxX->text(), QStringLiteral("  10.000"));
}

// Min 20 and Max 30 on an axis from 0 to 10 give 20 to 30.
TEST_F(AxisDialogs, TypedLimitsApplyTogether)
{
    TFAxisLmtsDlg* d = AxisLimitsDialog();
    // Queued before EditAxisLimits, which blocks in the modal loop until the dialog closes.
    WhenShown<TFAxisLmtsDlg>(d, [](TFAxisLmtsDlg* d) {
        d->rseMinX->setText(QStringLiteral("20"));
        d->rseMaxX->setText(QStringLiteral("30"));
        d->rseMinY->setText(QStringLiteral("-1,5")); // either separator
        d->findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
    });
    EditAxisLimits(plot.get());
    // Both X limits apply as a pair, so a minimum of 20 above the old maximum of 10 is accepted;
    // the untouched Y maximum keeps 10.225.
    EXPECT_DOUBLE_EQ(plot->BottomAxis()->Min(), 20);
    EXPECT_DOUBLE_EQ(plot->BottomAxis()->Max(), 30);
    EXPECT_DOUBLE_EQ(plot->LeftAxis()->Min(), -1.5);
    EXPECT_DOUBLE_EQ(plot->LeftAxis()->Max(), 10.225);
    // Painting does not re-range: the typed limits stick, also with data present.
    auto line = MakeDiagonal(plot.get(), Qt::red);
    plot->show();
    // grab and RenderImage paint the plot both ways, and neither may change the typed limits.
    plot->grab();
    plot->RenderImage();
    EXPECT_DOUBLE_EQ(plot->BottomAxis()->Min(), 20);
    EXPECT_DOUBLE_EQ(plot->BottomAxis()->Max(), 30);

    // Cancel must discard the typed -50.
    WhenShown<TFAxisLmtsDlg>(d, [](TFAxisLmtsDlg* d) {
        d->rseMinX->setText(QStringLiteral("-50"));
        d->findChild<QPushButton*>(QStringLiteral("CancelBtn"))->click();
    });
    EditAxisLimits(plot.get());
    EXPECT_DOUBLE_EQ(plot->BottomAxis()->Min(), 20);
}

// A limit that cannot be taken as typed is refused with a message that names
// the field; the dialog stays open, and Cancel leaves the axes as they were.
TEST_F(AxisDialogs, UnusableLimitsAreRefused)
{
    // The trailing space joins the axis name to "Min: " or "Max: " in the message.
    const QString y = QStringLiteral("Y Axis "), x = QStringLiteral("X Axis ");
    const struct {
        const char* min;
        const char* max;
        QString message;
    } cases[] = {
        {"0", "abc", y + QStringLiteral("Max: ") + LoadUIText(3721).arg(QStringLiteral("abc"))},
        {" ", "10", y + QStringLiteral("Min: ") + LoadUIText(3721).arg(QString())},
        {"1e400", "10", y + QStringLiteral("Min: ") + LoadUIText(3723).arg(QStringLiteral("1e400"))},
        {"1e-30", "10", y + QStringLiteral("Min: ") + LoadUIText(3872).arg(QStringLiteral("1e-30"))},
        {"1,5.2", "10", y + QStringLiteral("Min: ") + LoadUIText(3721).arg(QStringLiteral("1,5.2"))},
        {"-1.7e308", "1.7e308",
         LoadUIText(4941).arg(QStringLiteral("Y Axis"), QStringLiteral("-1.7e308"),
                              QStringLiteral("1.7e308"))},
    };
    TFAxisLmtsDlg* d = AxisLimitsDialog();
    for (const auto& c : cases) {
        // A fresh recorder per case, so Count() covers only that case.
        MessageRecorder messages;
        bool stayedOpen = false;
        WhenShown<TFAxisLmtsDlg>(d, [&](TFAxisLmtsDlg* d) {
            d->rseMinY->setText(QString::fromLatin1(c.min));
            d->rseMaxY->setText(QString::fromLatin1(c.max));
            d->OKBtn->click();
            // Read before Cancel closes the dialog: a refused OK must leave it visible.
            stayedOpen = d->isVisible();
            d->CancelBtn->click();
        });
        EditAxisLimits(plot.get());
        ASSERT_EQ(messages.Count(), 1) << c.min << " " << c.max;
        EXPECT_EQ(messages.messages[0].text, c.message);
        EXPECT_TRUE(stayedOpen);
        // After Cancel the left axis keeps its SetUp range.
        EXPECT_DOUBLE_EQ(plot->LeftAxis()->Min(), 0.769375);
        EXPECT_DOUBLE_EQ(plot->LeftAxis()->Max(), 10.225);
    }
    // The X axis is named as well; 0, a tiny value in range and large limits close together pass.
    MessageRecorder messages;
    // The first OK fails on X Min alone, giving the one message; the second passes after the fix.
    // 2e-28 passes where 1e-30 failed, and 1e300 to 2e300 is within range.
    WhenShown<TFAxisLmtsDlg>(d, [&](TFAxisLmtsDlg* d) {
        d->rseMinY->setText(QStringLiteral("0"));
        d->rseMaxY->setText(QStringLiteral("2e-28"));
        d->rseMinX->setText(QStringLiteral("x"));
        d->OKBtn->click();
        d->rseMinX->setText(QStringLiteral("1e300"));
        d->rseMaxX->setText(QStringLiteral("2e300"));
        d->OKBtn->click();
    });
    EditAxisLimits(plot.get());
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.messages[0].text,
              x + QStringLiteral("Min: ") + LoadUIText(3721).arg(QStringLiteral("x")));
    EXPECT_DOUBLE_EQ(plot->LeftAxis()->Max(), 2e-28);
    EXPECT_DOUBLE_EQ(plot->BottomAxis()->Min(), 1e300);
    EXPECT_DOUBLE_EQ(plot->BottomAxis()->Max(), 2e300);
}

TEST_F(AxisDialogs, FitToDataOnce)
{
    TFAxisLmtsDlg* d = AxisLimitsDialog();
    // Checking Y auto disables the Y fields and SpinButton1 while the X fields stay usable.
    const auto fit = [](TFAxisLmtsDlg* d) {
        d->cbAutoY->click();
        EXPECT_FALSE(d->rseMinY->isEnabled());
        EXPECT_FALSE(d->SpinButton1->isEnabled());
        EXPECT_TRUE(d->rseMinX->isEnabled());
        d->OKBtn->click();
    };
    // No series: the limits stay.
    WhenShown<TFAxisLmtsDlg>(d, fit);
    // Without any series, fitting leaves the limits as they were.
    EditAxisLimits(plot.get());
    EXPECT_DOUBLE_EQ(plot->LeftAxis()->Min(), 0.769375);

    auto line = MakeDiagonal(plot.get(), Qt::red);
    WhenShown<TFAxisLmtsDlg>(d, [](TFAxisLmtsDlg* d) { d->OKBtn->click(); }); // the box stays checked
    EditAxisLimits(plot.get());
    // The fit sets fixed limits and turns AutoMin and AutoMax off, which is why the point added
    // below doesn't move them.
    EXPECT_DOUBLE_EQ(plot->LeftAxis()->Min(), -2.5);
    EXPECT_DOUBLE_EQ(plot->LeftAxis()->Max(), 102.5);
    EXPECT_FALSE(plot->LeftAxis()->AutoMin());
    EXPECT_FALSE(plot->LeftAxis()->AutoMax());
    line->AddXY(200, 200); // later data do not re-range
    EXPECT_DOUBLE_EQ(plot->LeftAxis()->Max(), 102.5);
}

TEST_F(AxisDialogs, SpinButtonsStepTheTypedNumber)
{
    TFAxisLmtsDlg* d = AxisLimitsDialog();
    d->rseMaxY->setText(QStringLiteral("no number"));
    // Text that isn't a number counts as 0 and a step is 1: 0 + 1 shows as "   1.000", and 2.25 −
    // 1 − 1 as "   0.250".
    d->SpinButton1->UpButton()->Click();
    EXPECT_EQ(d->rseMaxY->text(), QStringLiteral("   1.000"));
    d->rseMinX->setText(QStringLiteral("2.25"));
    d->SpinButton4->DownButton()->Click();
    d->SpinButton4->DownButton()->Click();
    EXPECT_EQ(d->rseMinX->text(), QStringLiteral("   0.250"));
}

TEST_F(AxisDialogs, PropertiesApplyAtOnce)
{
    TFAxisPrptsDlg* d = AxisPropertiesDialog();
    // Callbacks that fill in a value and return true take the place of the colour and font
    // dialogs.
    d->ChooseColor = [](QColor& c) {
        c = QColor(0xC0, 0xE0, 0xFF);
        return true;
    };
    d->ChooseFont = [](QFont& f) {
        f.setPointSize(14);
        return true;
    };
    plot->BottomAxis()->SetTicksCount(4); // 0..10: steps of 3.3, 4 ticks
    // Captures this to compare the dialog's axis with the plot's axes.
    WhenShown<TFAxisPrptsDlg>(d, [this](TFAxisPrptsDlg* d) {
        EXPECT_EQ(d->Axis, plot->BottomAxis());
        EXPECT_EQ(d->AIndex->currentText(), QStringLiteral("Bottom Axis"));
        d->ACaption->setText(QStringLiteral("Time [min]"));
        // Each change applies to the axis at once; there is no OK, and CloseBtn only closes.
        d->TCount->SetText(QStringLiteral("30"));
        d->Mrgn->SetText(QStringLiteral("12"));
        d->GShow->click();
        d->Invrs->click();
        // These two change the plot itself: its colour and its font.
        d->BGCBtn->click();
        d->FontBtn->click();
        // Switching the combo retargets d->Axis to the left axis, so TShow acts there while the
        // bottom axis keeps its changes.
        d->AIndex->setCurrentIndex(1);
        EXPECT_EQ(d->Axis, plot->LeftAxis());
        d->TShow->click();
        d->CloseBtn->click();
    });
    EditAxisProperties(plot.get());
    Tsp_Axis* b = plot->BottomAxis();
    EXPECT_EQ(b->Caption(), QStringLiteral("Time [min]"));
    EXPECT_EQ(b->RequestedTicksCount(), 21);
    EXPECT_EQ(b->Margin(), 12);
    EXPECT_FALSE(b->GridAttr().Visible());
    EXPECT_TRUE(b->Inversed());
    EXPECT_FALSE(plot->LeftAxis()->TicksLines());
    EXPECT_TRUE(plot->LeftAxis()->GridAttr().Visible());
    EXPECT_EQ(plot->Color(), QColor(0xC0, 0xE0, 0xFF));
    EXPECT_EQ(plot->font().pointSize(), 14);
}

// Without tick labels the ticks are evenly spread: the count field shows their number.
TEST_F(AxisDialogs, HidingTickLabelsShowsTheSpreadCount)
{
    TFAxisPrptsDlg* d = AxisPropertiesDialog();
    plot->BottomAxis()->SetMinMax(0, 1);
    // Plot set directly and AIndexChange called, so the dialog binds to the bottom axis without
    // being shown.
    d->Plot = plot.get();
    d->AIndexChange();
    d->TCount->SetText(QStringLiteral("9"));
    EXPECT_EQ(plot->BottomAxis()->TicksCount(), 11); // 0, 0.1, ..., 1 on the decimal grid
    // With labels hidden the count is no longer snapped to the decimal grid: exactly 9 ticks, and
    // the field reads 9.
    d->TLShow->click();
    EXPECT_TRUE(plot->BottomAxis()->NoTicksLabel());
    EXPECT_EQ(plot->BottomAxis()->TicksCount(), 9);
    EXPECT_EQ(d->TCount->Value(), 9);
}

TEST_F(AxisDialogs, DutchTexts)
{
    // FormActivate reloads the texts under the Dutch offset.
    LanguageOffset = 10000;
    TFAxisPrptsDlg* p = AxisPropertiesDialog();
    p->FormActivate();
    EXPECT_EQ(p->AIndex->itemText(0), QStringLiteral("Onderste As"));
    EXPECT_EQ(p->windowTitle(), QStringLiteral("Instellen eigenschappen assen"));
    TFAxisLmtsDlg* l = AxisLimitsDialog();
    l->FormActivate();
    EXPECT_EQ(l->cbAutoX->text(), QStringLiteral("Passend"));
    EXPECT_EQ(l->OKBtn->text(), QStringLiteral("&Oké"));
    // Puts the English offset back before TearDown.
    LanguageOffset = 20000;
}
