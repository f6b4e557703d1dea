// Reading a temperature off the result graph: every place from the left face
// to the right one and every time to the end of the run reads its value; where
// the curve shown has none, the field is hidden or its value empty, never 0.

#include "GraphTestSupport.h"

#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "controls/PushBtn.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

void Type(QLineEdit* field, const QString& text)
{
    field->clear();
    QTest::keyClicks(field, text);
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

// The read-off point on the curve, when one is drawn.
std::optional<std::pair<double, double>> ReadOffPoint(const TForm2& f)
{
    if (f.sp_XYLine2->Legend() != LoadUIText(1137) || f.sp_XYLine2->Count() != 1)
        return std::nullopt;
    return std::pair{f.sp_XYLine2->GetX(0), f.sp_XYLine2->GetY(0)};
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

// The place field belongs to the temperature curve of one output time: hidden
// on the tab of all points in time and in the stress and equivalent-load
// views, and no temperature point is drawn there; back on a temperature curve
// it reads the value of the tab shown.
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

    // The equivalent load: temperatures, but the field belongs to the plain view.
    f->TabControl1->setCurrentIndex(0);
    Type(f->MaskEdit1, QStringLiteral("0.1"));
    ASSERT_TRUE(ReadOffPoint(*f));
    ClickLamp(f->PushBtn1);
    ASSERT_TRUE(f->EquivalentLoadView);
    EXPECT_FALSE(placeField());
    EXPECT_FALSE(ReadOffPoint(*f));
    EXPECT_EQ(f->sp_XYLine2->Legend(), LoadUIText(174));
    EXPECT_GT(f->sp_XYLine2->Count(), 1) << "the transition planes";
    ClickLamp(f->PushBtn1);
    EXPECT_TRUE(placeField());
    EXPECT_EQ(ValueOf(f->Label10), Shown(30));
    EquivalentLoadRequested = false;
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
