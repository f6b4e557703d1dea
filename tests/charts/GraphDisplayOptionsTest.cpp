// The display options of the graph window (points, lines, all lines black, the
// legend) are one state: whatever graph, tab or language is shown next, its
// series and the information line show the options in force.

#include "GraphTestSupport.h"

#include "app/ResourceLocalizer.h"
#include "controls/PushBtn.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QTabBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace {

void SwitchLanguage(TForm2& f, int offset)
{
    LanguageOffset = offset;
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&f, &change);
}

// Series of the plot shown that draw something, with points or lines against the options.
std::vector<std::string> AgainstTheOptions(TForm2& f, bool points, bool lines)
{
    std::vector<std::string> faults;
    Tsp_XYPlot* plot = f.VisiblePlot();
    for (int i = 0; i < plot->SeriesCount(); ++i) {
        auto* s = qobject_cast<Tsp_XYLine*>(plot->GetSeriesPtr(i));
        if (!s || s->Count() == 0)
            continue;
        const std::string name = s->objectName().toStdString();
        if (s->PointAttr().Visible() != points)
            faults.push_back(name + (points ? " without points" : " with points"));
        if (s->LineAttr().Visible() != lines)
            faults.push_back(name + (lines ? " without line" : " with a line"));
    }
    return faults;
}

QString Joined(std::initializer_list<int> texts)
{
    QStringList parts;
    for (int n : texts)
        parts << LoadUIText(n);
    return parts.join(QStringLiteral("; "));
}

// Lines off, then points off (lines come back): every graph shown after that,
// by the choice of result graph, a tab, the legend, all lines black or a
// language switch, draws no markers, and the line below says so.
TEST(GraphDisplayOptions, PointsOffHoldForEveryGraphShown)
{
    MakeResults({{0.1, 20}, {0.2, 20}}, {30, 60}, RisingTemperature);
    HeatFluxLeft.assign(HeatFluxLeft.size(), 1000.0f);
    HeatFluxRight.assign(HeatFluxRight.size(), -500.0f);
    AllLinesBlack = false;
    auto f = ShowResultGraph(1);
    f->findChild<QToolButton*>("SpeedButton7")->click();
    f->findChild<QToolButton*>("SpeedButton6")->click();
    ASSERT_FALSE(f->Toonpunten1->isChecked());
    ASSERT_TRUE(f->Toonlijnen1->isChecked());
    const auto choose = [&](int item) { f->RadioItems->button(item)->click(); };
    const auto lastTab = [&] { f->TabControl1->setCurrentIndex(f->TabControl1->count() - 1); };
    const struct {
        const char* Step;
        std::function<void()> Do;
        QString Line;
    } steps[] = {
        {"heat flux", [&] { choose(2); }, Joined({1221})},
        {"place graph", [&] { choose(1); }, Joined({1221})},
        {"all planes", lastTab, Joined({1221})},
        {"time graph", [&] { choose(0); }, Joined({1221})},
        {"all points in time", lastTab, Joined({1221})},
        {"second output time", [&] { f->TabControl1->setCurrentIndex(1); }, Joined({1221})},
        {"legend off", [&] { f->CheckBox1->click(); }, Joined({1221})},
        {"all lines black", [&] { f->findChild<QToolButton*>("SpeedButton1")->click(); },
         Joined({1220, 1221})},
        {"heat flux in black", [&] { choose(2); }, Joined({1220, 1221})},
        {"colours again", [&] { f->findChild<QToolButton*>("SpeedButton1")->click(); }, Joined({1221})},
        {"Dutch", [&] { SwitchLanguage(*f, 10000); }, LoadUITextById(11221)},
        {"English", [&] { SwitchLanguage(*f, 20000); }, Joined({1221})},
    };
    for (const auto& step : steps) {
        step.Do();
        const std::vector<std::string> faults = AgainstTheOptions(*f, false, true);
        EXPECT_TRUE(faults.empty()) << step.Step << ": " << testing::PrintToString(faults);
        EXPECT_EQ(f->Label16->text(), step.Line) << step.Step;
    }
    // The menu items change the same state, and the line follows them too.
    f->Toonlijnen1->trigger();
    EXPECT_TRUE(AgainstTheOptions(*f, false, false).empty());
    EXPECT_EQ(f->Label16->text(), Joined({1221, 1222}));
    f->Toonpunten1->trigger();
    choose(0);
    EXPECT_TRUE(AgainstTheOptions(*f, true, false).empty());
    EXPECT_EQ(f->Label16->text(), Joined({1222}));
    DrawLegend = true;
}

// All lines black outlives the window: the next one says so from the start,
// and its equivalent-load view draws the gradient line in black too. The black
// command keeps the view it was given in (the equivalent load with its tabs).
TEST(GraphDisplayOptions, AllLinesBlackIsShownAndKeepsTheView)
{
    MakeResults({{0.2, 100}}, {30, 60}, RisingTemperature);
    UniformLayerProperties();
    AllLinesBlack = true;
    auto f = ShowResultGraph(1);
    EXPECT_EQ(f->Label16->text(), LoadUIText(1220));
    ClickLamp(f->PushBtn1);
    ASSERT_TRUE(f->EquivalentLoadView);
    for (Tsp_XYLine* s : {f->sp_XYLine1, f->sp_XYLine2, f->sp_XYLine4, f->sp_XYLine5})
        EXPECT_EQ(s->LineAttr().Color(), QColor(Qt::black)) << s->objectName().toStdString();

    f->TabControl1->setCurrentIndex(1);
    f->findChild<QToolButton*>("SpeedButton1")->click();
    EXPECT_FALSE(AllLinesBlack);
    EXPECT_TRUE(f->PushBtn1->State());
    EXPECT_TRUE(f->EquivalentLoadView);
    EXPECT_EQ(f->TabControl1->count(), 2) << "the equivalent load has no tab of all points in time";
    EXPECT_EQ(f->TabControl1->currentIndex(), 1);
    EXPECT_TRUE(f->Title().startsWith(LoadUIText(156))) << f->Title().toStdString();
    EXPECT_EQ(f->sp_XYLine5->LineAttr().Color(), QColor(Qt::blue));
    EXPECT_EQ(f->sp_XYLine4->Count(), 2);
    EXPECT_TRUE(f->Label16->text().isEmpty());

    // Another graph and back: the set-up leaves the equivalent load, and the button says so.
    f->RadioItems->button(1)->click();
    f->RadioItems->button(0)->click();
    EXPECT_FALSE(f->PushBtn1->State());
    EXPECT_FALSE(GraphPerOutputTime);
    EXPECT_TRUE(f->Title().startsWith(LoadUIText(177))) << f->Title().toStdString();
    EquivalentLoadRequested = false;
}

// A zoom (and limits from the axis dialog) stay across a language switch:
// only the texts change, and Shift+click still gives the whole graph back.
TEST(GraphDisplayOptions, ZoomStaysAcrossALanguageSwitch)
{
    MakeResults({{0.1, 20}, {0.2, 20}}, {30, 60}, RisingTemperature);
    auto f = ShowResultGraph(1);
    f->resize(820, 620);
    Tsp_XYPlot* plot = f->XYPlot;
    plot->ArrangeNow();
    const auto limits = [&] {
        return std::vector<double>{plot->BottomAxis()->Min(), plot->BottomAxis()->Max(),
                                   plot->LeftAxis()->Min(), plot->LeftAxis()->Max()};
    };
    const std::vector<double> whole = limits();
    const QRect field = plot->FieldRect();
    plot->ZoomToRect({field.left() + field.width() / 4, field.top() + field.height() / 4,
                      field.right() - field.width() / 4, field.bottom() - field.height() / 4},
                     zpdBoth);
    const std::vector<double> zoomed = limits();
    ASSERT_NE(zoomed, whole);
    const QString caption = plot->LeftAxis()->Caption();
    SwitchLanguage(*f, 10000);
    EXPECT_NE(plot->LeftAxis()->Caption(), caption);
    EXPECT_EQ(limits(), zoomed);
    plot->RestoreAxesLimits();
    EXPECT_EQ(limits(), whole);
    SwitchLanguage(*f, 20000);
}

// Points turned off leave nothing of the markers on the plot: not the part of
// a marker on the field's top edge that reaches above it either.
TEST(GraphDisplayOptions, PointsOffLeaveNoMarkerPartShown)
{
    // The hottest node is the first, on the top edge of the field.
    MakeResults({{0.1, 10}, {0.3, 30}}, {30}, [](int, double x) { return 1100 * std::exp(-30 * x) + 15; });
    auto f = ShowResultGraph(1);
    f->resize(760, 520);
    Tsp_XYPlot* plot = f->XYPlot;
    plot->grab(); // drawn once with the markers
    f->Toonpunten1->trigger();
    ASSERT_FALSE(f->sp_XYLine1->PointAttr().Visible());
    // No pixel of the curve's colour above the field (its markers were drawn there).
    const QImage shown = plot->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb curve = f->sp_XYLine1->PointAttr().Color().rgb();
    int left = 0;
    for (int y = 0; y < plot->FieldRect().top() - 1; ++y)
        for (int x = 0; x < shown.width(); ++x)
            left += shown.pixel(x, y) == curve ? 1 : 0;
    EXPECT_EQ(left, 0);
}

} // namespace
