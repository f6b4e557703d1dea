// Reading a temperature off the result graph: every place from the left face
// to the right one and every time to the end of the run reads its value; where
// the curve shown has none, the field is hidden or its value empty, never 0.

#include "GraphTestSupport.h"

#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "controls/PushBtn.h"

#include <QAction>
#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

void Type(QLineEdit* field, const QString& text)
{
    field->clear();
    QTest::keyClicks(field, text);
}

// Empties the field as a user does: all selected, then deleted.
void Empty(QLineEdit* field)
{
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
}

// The value shown, as the program writes it; empty for none.
std::string Shown(std::optional<double> v)
{
    return v ? RealToStr(8, 8, 3, *v).trimmed().toStdString() : std::string();
}

std::string ValueOf(const QLabel* label)
{
    return label->text().trimmed().toStdString();
}

// The read-off point on the curve, when the legend names one; it is drawn
// then too (a marker of its own).
std::optional<std::pair<double, double>> ReadOffPoint(const TForm2& f)
{
    if (f.sp_XYLine2->Legend() != LoadUIText(1137) || f.sp_XYLine2->Count() != 1)
        return std::nullopt;
    EXPECT_TRUE(f.sp_XYLine2->PointAttr().Visible()) << "the legend names a point that is not drawn";
    return std::pair{f.sp_XYLine2->GetX(0), f.sp_XYLine2->GetY(0)};
}

// Pixels of the read-off point's red within its size around (x, y) of the plot shown.
int RedPixelsAt(TForm2& f, double x, double y)
{
    Tsp_XYPlot* plot = f.XYPlot;
    const QImage shown = plot->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint at(plot->BottomAxis()->V2P(x), plot->LeftAxis()->V2P(y));
    int red = 0;
    for (int py = at.y() - 6; py <= at.y() + 6; ++py)
        for (int px = at.x() - 6; px <= at.x() + 6; ++px)
            red += shown.valid(px, py) && shown.pixel(px, py) == QColor(Qt::red).rgb() ? 1 : 0;
    return red;
}

// Grids whose element sizes do not add up to the thicknesses exactly (the last
// node a rounding short of the total, or the total a rounding short of what is
// typed): both faces and the interfaces read their temperatures.
TEST(GraphReadOff, EveryPlaceOfTheThicknessReadsItsValue)
{
    const struct {
        std::vector<TLayerGrid> Layers;
        const char* Typed;
        std::optional<double> Value;
    } rows[] = {
        {{{0.1, 10}}, "0.1", 30}, // element sizes add up to 0.09999999999999999
        {{{0.1, 10}}, "0", 20},
        {{{0.1, 10}}, "0.05", 25},
        {{{0.7, 70}, {0.1, 10}}, "0.8", 100}, // the thicknesses add up to 0.7999999999999999
        {{{0.7, 70}, {0.1, 10}}, "0.7", 90},
        {{{0.7, 70}, {0.1, 10}}, "0.8001", std::nullopt},
        {{{0.35, 97}, {0.05, 5}}, "0.4", 60},
        {{{0.35, 97}, {0.05, 5}}, "0.35", 55},
        {{{0.4999, 4999}}, "0.4999", 69.99}, // as many nodes as a grid may have
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Typed);
        MakeResults(r.Layers, {30, 60}, RisingTemperature);
        double total = 0;
        for (const TLayerGrid& layer : r.Layers)
            total += layer.Thickness;
        auto f = ShowResultGraph(1);
        // The curve ends at the right face, where the plane is drawn.
        const auto curve = PointsOf(f->sp_XYLine1);
        ASSERT_FALSE(curve.empty());
        EXPECT_EQ(curve.back().first, total);
        Type(f->MaskEdit1, QString::fromLatin1(r.Typed));
        EXPECT_EQ(ValueOf(f->Label10), Shown(r.Value));
        const auto point = ReadOffPoint(*f);
        ASSERT_EQ(point.has_value(), r.Value.has_value());
        if (point)
            EXPECT_NEAR(point->second, *r.Value, 1e-4);
    }
}

// The place field belongs to the temperature curve of one output time (the
// plain view's and the equivalent load's): hidden on the tab of all points in
// time and in the stress view, and no temperature point is drawn there; back
// on a temperature curve it reads the value of the tab shown.
TEST(GraphReadOff, PlaceFieldOnlyWhereATemperatureCurveIsShown)
{
    MakeResults({{0.2, 100}}, {30, 60}, RisingTemperature);
    UniformLayerProperties();
    auto f = ShowResultGraph(1);
    const int all = f->TabControl1->count() - 1;
    const auto placeField = [&] { return f->Panel3->isVisible(); };

    Type(f->MaskEdit1, QStringLiteral("0.1"));
    ASSERT_EQ(ValueOf(f->Label10), Shown(30));

    // Restrained stresses, another output time: no temperature point on the stress axis.
    ClickLamp(f->PushBtn2);
    ASSERT_TRUE(GraphPerOutputTime);
    EXPECT_FALSE(placeField());
    f->TabControl1->setCurrentIndex(1);
    EXPECT_FALSE(ReadOffPoint(*f));
    EXPECT_TRUE(f->Label10->text().isEmpty());
    // Released on that tab: the field reads the time shown.
    ClickLamp(f->PushBtn2);
    ASSERT_FALSE(GraphPerOutputTime);
    EXPECT_TRUE(placeField());
    EXPECT_EQ(ValueOf(f->Label10), Shown(40));
    ASSERT_TRUE(ReadOffPoint(*f));
    EXPECT_NEAR(ReadOffPoint(*f)->second, 40, 1e-4);

    // Released on the tab of all points in time: no field, no value.
    ClickLamp(f->PushBtn2);
    f->TabControl1->setCurrentIndex(all);
    ClickLamp(f->PushBtn2);
    ASSERT_FALSE(GraphPerOutputTime);
    ASSERT_EQ(f->TabControl1->currentIndex(), all);
    EXPECT_FALSE(placeField());
    Type(f->MaskEdit1, QStringLiteral("0.01"));
    EXPECT_TRUE(f->Label10->text().isEmpty());
    EXPECT_FALSE(ReadOffPoint(*f));

    // The equivalent load draws the temperature curve of the time shown: the
    // field stays and reads it, its point on that curve, on every tab.
    f->TabControl1->setCurrentIndex(0);
    Type(f->MaskEdit1, QStringLiteral("0.1"));
    ASSERT_TRUE(ReadOffPoint(*f));
    ClickLamp(f->PushBtn1);
    ASSERT_TRUE(f->EquivalentLoadView);
    ASSERT_EQ(f->TabControl1->currentIndex(), 0);
    EXPECT_TRUE(placeField());
    EXPECT_EQ(ValueOf(f->Label10), Shown(30));
    ASSERT_TRUE(ReadOffPoint(*f));
    EXPECT_NEAR(ReadOffPoint(*f)->second, 30, 1e-4);
    f->TabControl1->setCurrentIndex(1);
    EXPECT_TRUE(placeField());
    EXPECT_EQ(ValueOf(f->Label10), Shown(40));
    ASSERT_TRUE(ReadOffPoint(*f));
    EXPECT_NEAR(ReadOffPoint(*f)->second, 40, 1e-4);
    // Emptied, the transition planes come back in the point's place.
    Empty(f->MaskEdit1);
    EXPECT_FALSE(ReadOffPoint(*f));
    EXPECT_EQ(f->sp_XYLine2->Legend(), LoadUIText(174));
    EXPECT_GT(f->sp_XYLine2->Count(), 1) << "the transition planes";
    Type(f->MaskEdit1, QStringLiteral("0.15"));
    EXPECT_EQ(ValueOf(f->Label10), Shown(50));
    // The stresses from there: no field; released, the equivalent load's tab reads again.
    ClickLamp(f->PushBtn2);
    ASSERT_FALSE(f->EquivalentLoadView);
    EXPECT_FALSE(placeField());
    EXPECT_FALSE(ReadOffPoint(*f));
    ClickLamp(f->PushBtn2);
    EXPECT_TRUE(placeField());
    EXPECT_EQ(ValueOf(f->Label10), Shown(35));
    EquivalentLoadRequested = false;
}

// The read-off point is the read-off, not a marker of the curve: with the
// curves' points off it is still drawn wherever its legend names it, whatever
// the points and lines are turned to next; the planes that come back when the
// field is emptied follow the options again.
TEST(GraphReadOff, ReadOffPointIsDrawnWithThePointsOff)
{
    MakeResults({{0.2, 100}}, {30, 60}, RisingTemperature);
    AllLinesBlack = false;
    auto f = ShowResultGraph(1);
    f->resize(760, 520);
    QToolButton* points = f->findChild<QToolButton*>(QStringLiteral("SpeedButton6"));
    QToolButton* lines = f->findChild<QToolButton*>(QStringLiteral("SpeedButton7"));
    points->click();
    ASSERT_FALSE(f->Toonpunten1->isChecked());
    Type(f->MaskEdit1, QStringLiteral("0.1"));
    ASSERT_EQ(ValueOf(f->Label10), Shown(30));
    ASSERT_TRUE(ReadOffPoint(*f));
    EXPECT_GT(RedPixelsAt(*f, 0.1, 30), 50) << "no point drawn";
    const struct {
        const char* Step;
        std::function<void()> Do;
    } steps[] = {
        {"points on", [&] { points->click(); }},
        {"lines off", [&] { lines->click(); }},
        {"points off, lines back", [&] { points->click(); }},
        {"points off by the menu, lines too", [&] { f->Toonlijnen1->trigger(); }},
        {"another tab", [&] { f->TabControl1->setCurrentIndex(1); }},
    };
    for (const auto& step : steps) {
        step.Do();
        ASSERT_TRUE(ReadOffPoint(*f)) << step.Step;
        const double value = f->TabControl1->currentIndex() == 1 ? 40 : 30;
        EXPECT_NEAR(ReadOffPoint(*f)->second, value, 1e-4) << step.Step;
        EXPECT_GT(RedPixelsAt(*f, 0.1, value), 50) << step.Step;
    }
    f->Toonlijnen1->trigger();
    ASSERT_FALSE(f->Toonpunten1->isChecked());
    Empty(f->MaskEdit1);
    EXPECT_EQ(f->sp_XYLine2->Legend(), LoadUIText(174));
    EXPECT_FALSE(f->sp_XYLine2->PointAttr().Visible()) << "the planes with markers while points are off";
}

// A language switch changes the texts only: the place typed keeps its value
// and its point on the curve.
TEST(GraphReadOff, ReadOffStaysAcrossALanguageSwitch)
{
    MakeResults({{0.2, 100}}, {30, 60}, RisingTemperature);
    auto f = ShowResultGraph(1);
    Type(f->MaskEdit1, QStringLiteral("0.1"));
    ASSERT_TRUE(ReadOffPoint(*f));
    for (int offset : {10000, 20000}) {
        LanguageOffset = offset;
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(f.get(), &change);
        EXPECT_EQ(ValueOf(f->Label10), Shown(30)) << offset;
        ASSERT_TRUE(ReadOffPoint(*f)) << offset;
        EXPECT_NEAR(ReadOffPoint(*f)->second, 30, 1e-4);
    }
}

// Times from 0 to the last output time read the plane's history between the
// stored rows around them, the last stretch too: a run whose step count is no
// multiple of the storing interval keeps the state after its last step in a
// row of its own.
TEST(GraphReadOff, EveryTimeOfTheRunReadsItsValue)
{
    MakeResults({{0.2, 20}}, {10}, RisingTemperature, 10, 60);
    // Rows every third step: steps 1, 4, 7, 10 start at 0, 3, 6 and 9 min; the
    // state after step 10 (10 min) follows. Every plane warms by 1 °C a minute.
    StoreInterval = 3;
    StoredRowCount = 10;
    InterfaceHistory.assign(7, std::vector<float>(3, 0.0f));
    const double rowTimes[] = {0, 0, 3, 6, 9, 10};
    for (int r = 1; r <= 5; ++r)
        for (int v = 1; v <= 2; ++v)
            InterfaceHistory[size_t(r)][size_t(v)] = float(20 + rowTimes[r]);
    RecordResultDimensions();
    auto f = ShowResultGraph(2);
    ASSERT_TRUE(f->Panel4->isVisible());
    const struct {
        const char* Typed;
        std::optional<double> Value;
    } rows[] = {{"0", 20}, {"4.5", 24.5}, {"9", 29}, {"9.5", 29.5}, {"10", 30}, {"10.5", std::nullopt}};
    for (const auto& r : rows) {
        Type(f->MaskEdit2, QString::fromLatin1(r.Typed));
        EXPECT_EQ(ValueOf(f->Label15), Shown(r.Value)) << r.Typed;
    }
    // The tab of all planes reads nothing.
    f->TabControl1->setCurrentIndex(f->TabControl1->count() - 1);
    EXPECT_FALSE(f->Panel4->isVisible());
    EXPECT_TRUE(f->Label15->text().isEmpty());
}

} // namespace
