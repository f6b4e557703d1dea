// The scale arithmetic: limit rule, decimal tick grid, mapping and labels.
#include "charts/sgr_def.h"

#include "app/CalidrexDecla.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Collects the tick values in order, from index 0 to TickCount() − 1, so a whole grid can be
// compared with one list.
std::vector<double> Ticks(const Tsp_Scale& s)
{
    std::vector<double> v;
    for (int i = 0; i < s.TickCount(); ++i)
        v.push_back(s.TickValue(i));
    return v;
}

// One grid case: the limits passed to ChangeMinMax, the tick count asked for, and the tick values
// the axis should produce.
struct TickCase {
    double min, max;
    int request;
    std::vector<double> expected;
};

} // namespace

TEST(Scale, DecimalTickGrid)
{
    // Values are compared within 1e-9 because decimal steps such as 0.2 or 1.7 are not exact in
    // binary floating point. The grid need not start at the minimum: on −2.5..102.5 the first tick
    // is 0, and on 0..1 six ticks come back although five were asked for.
    const TickCase cases[] = {
        {0, 10, 5, {0, 2.5, 5, 7.5, 10}},
        {0, 1, 5, {0, 0.2, 0.4, 0.6, 0.8, 1}},
        {0, 100, 5, {0, 25, 50, 75, 100}},
        {-2.5, 102.5, 5, {0, 20, 40, 60, 80, 100}},
        {0, 7, 5, {0, 1.7, 3.4, 5.1, 6.8}},
        {0.769375, 10.225, 11, {0.8, 1.7, 2.6, 3.5, 4.4, 5.3, 6.2, 7.1, 8.0, 8.9, 9.8}},
    };
    for (const TickCase& c : cases) {
        Tsp_Axis a(0);
        a.SetTicksCount(c.request);
        a.ChangeMinMax(c.min, c.max);
        const std::vector<double> got = Ticks(a);
        ASSERT_EQ(got.size(), c.expected.size()) << c.min << ".." << c.max;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1e-9) << c.min << ".." << c.max << " tick " << i;
    }
}

// 21 ticks asked on 0..3.9: the step grows until the ticks span the whole range.
TEST(Scale, TwentyOneTicksCoverTheWholeRange)
{
    Tsp_Axis a(0);
    a.SetTicksCount(21);
    a.ChangeMinMax(0, 3.9);
    const std::vector<double> t = Ticks(a);
    ASSERT_LE(t.size(), 21u);
    EXPECT_DOUBLE_EQ(t.front(), 0);
    // Equal spacing is measured against the first gap. If t.back() + step is above 3.9, one more
    // tick would pass the maximum, so the grid reaches the end of the range.
    const double step = t[1] - t[0];
    EXPECT_GT(t.back() + step, 3.9) << "the ticks stop at " << t.back();
    for (std::size_t i = 1; i < t.size(); ++i)
        EXPECT_NEAR(t[i] - t[i - 1], step, 1e-12);
}

TEST(Scale, LimitRule)
{
    // Each case passes a and b to ChangeMinMax and lists the resulting limits. Equal values are
    // widened (5, 5 gives 5..6; 100, 100 gives 99..110; 0, 0 gives 0..1), and reversed values are
    // swapped (10, 0 gives 0..10).
    struct {
        double a, b, min, max;
    } const cases[] = {
        {5, 5, 5, 6}, {100, 100, 99, 110}, {-100, -100, -99, -90}, {10, 0, 0, 10}, {0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        Tsp_Axis a(0);
        a.ChangeMinMax(c.a, c.b);
        EXPECT_DOUBLE_EQ(a.Min(), c.min) << c.a << ", " << c.b;
        EXPECT_DOUBLE_EQ(a.Max(), c.max) << c.a << ", " << c.b;
    }
}

TEST(Scale, NonNumbersLeaveTheLimits)
{
    Tsp_Axis a(0);
    a.ChangeMinMax(2, 4);
    // A NaN or infinite limit makes the whole call be ignored, its finite partner too, so 2..4
    // survives both calls.
    a.ChangeMinMax(std::nan(""), 7);
    a.ChangeMinMax(1, HUGE_VAL);
    EXPECT_DOUBLE_EQ(a.Min(), 2);
    EXPECT_DOUBLE_EQ(a.Max(), 4);
}

TEST(Scale, TicksCountStoresAtMost21AndReadsTheActualCount)
{
    Tsp_Axis a(0);
    a.ChangeMinMax(0, 100);
    // A request of 30 is stored as 21. TicksCount() reports the ticks the grid actually has, which
    // can differ from the request.
    a.SetTicksCount(30);
    EXPECT_EQ(a.RequestedTicksCount(), 21);
    // 0..100 with 21 requested: steps of 5.
    EXPECT_EQ(a.TicksCount(), 21);
    a.SetTicksCount(4);
    // 100 units / 3 = step 33: 0, 33, 66, 99 (4 ticks).
    EXPECT_EQ(a.TicksCount(), 4);
}

// Explicit limits are applied one after the other: Min 20 on 0..10 orders to 10..20.
TEST(Scale, MinThenMaxAppliesOneAfterTheOther)
{
    Tsp_Axis a(0);
    // SetMin is applied on its own against the default limits. Setting Max afterwards keeps the
    // reordered minimum 10, while SetMinMax sets both limits in one step.
    a.SetMin(20);
    a.SetMax(30);
    EXPECT_DOUBLE_EQ(a.Min(), 10);
    EXPECT_DOUBLE_EQ(a.Max(), 30);
    Tsp_Axis b(0);
    b.SetMinMax(20, 30);
    EXPECT_DOUBLE_EQ(b.Min(), 20);
    EXPECT_DOUBLE_EQ(b.Max(), 30);
}

TEST(Scale, ValueToPixelAndBack)
{
    Tsp_Axis h(0);
    // A horizontal axis starts at the first coordinate, 50, and spans 400 pixels, so 0..100 maps
    // at 4 pixels per unit: 25 lands at 50 + 100 = 150.
    h.SetLine(50, 300, 400);
    h.ChangeMinMax(0, 100);
    EXPECT_EQ(h.V2P(0), 50);
    EXPECT_EQ(h.V2P(100), 450);
    EXPECT_EQ(h.V2P(25), 150);
    EXPECT_DOUBLE_EQ(h.P2V(150), 25);
    // 0.5 pixel: halves to even (50 + 0.5 -> 50, 51 + 0.5 -> 52).
    EXPECT_EQ(h.V2P(0.125), 50);
    EXPECT_EQ(h.V2P(0.375), 52);
    // Values far off the line are clamped to ±PixelLimit.
    EXPECT_EQ(h.V2P(1e9), PixelLimit);
    EXPECT_EQ(h.V2P(-1e9), -PixelLimit);

    Tsp_Axis v(1 << sfVertical); // values grow upwards
    // A vertical axis starts at the second coordinate, 340, and runs upwards over 300 pixels, so 0
    // maps to 340 and 10 to 340 − 300 = 40.
    v.SetLine(40, 340, 300);
    v.ChangeMinMax(0, 10);
    EXPECT_EQ(v.V2P(0), 340);
    EXPECT_EQ(v.V2P(10), 40);
    v.SetInversed(true); // the maximum at the origin end
    EXPECT_EQ(v.V2P(10), 340);
    EXPECT_EQ(v.V2P(0), 40);
}

TEST(Scale, NoTicksLabelSpreadsTicksEvenly)
{
    Tsp_Axis a(0);
    a.SetLine(0, 0, 400);
    a.ChangeMinMax(0.3, 7.1);
    // With NoTicksLabel the values 0.3..7.1 play no part in placement: five ticks split the
    // 400-pixel line into four gaps of 100.
    a.SetNoTicksLabel(true);
    ASSERT_EQ(a.TicksCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a.TickPos(i), 100 * i);
}

TEST(Scale, ScrollKeepsIntervalAndAnchorsTheGrid)
{
    Tsp_Axis a(0);
    a.SetLine(0, 0, 500);
    a.ChangeMinMax(0, 100); // 5 pixels per unit, ticks every 25
    // At 5 pixels per unit, 50 pixels move both limits by 10 units and keep the 100-unit interval.
    // The ticks stay on multiples of 25 instead of restarting at the new minimum 10.
    a.ScrollBy(50);         // 10 units
    EXPECT_DOUBLE_EQ(a.Min(), 10);
    EXPECT_DOUBLE_EQ(a.Max(), 110);
    const std::vector<double> t = Ticks(a);
    const std::vector<double> expected{25, 50, 75, 100};
    ASSERT_EQ(t.size(), expected.size());
    for (std::size_t i = 0; i < t.size(); ++i)
        EXPECT_NEAR(t[i], expected[i], 1e-9);
    // More than the whole interval (200 units): ticks afresh from the new minimum.
    a.ScrollBy(-1000);
    // −1000 pixels is −200 units, so 10..110 becomes −190..−90. Tick 0 sits at the new minimum,
    // and tick 1 is one step of 25 above it.
    EXPECT_DOUBLE_EQ(a.Min(), -190);
    EXPECT_DOUBLE_EQ(a.Max(), -90);
    EXPECT_NEAR(a.TickValue(0), -190, 1e-9);
    EXPECT_NEAR(a.TickValue(1), -165, 1e-9);
}

TEST(Scale, LabelFormat)
{
    struct {
        double v;
        const char* point;
        const char* comma;
    } const cases[] = {
        {2.5, "2.5", "2,5"}, {10, "10", "10"}, {-0.2, "-0.2", "-0,2"}, {1234.567, "1234.57", "1234,57"},
        {0, "0", "0"},       {0.004, "0", "0"},
        // Up to 18 digits before the point in full; beyond, the value in
        // exponent form with at most 15 significant digits.
        {123456789012345678.0, "123456789012345680", "123456789012345680"},
        {1e18, "1E18", "1E18"}, {-2.5e20, "-2.5E20", "-2,5E20"}, {1.2e30, "1.2E30", "1,2E30"},
        {123456789012345678901.0, "1.23456789012346E20", "1,23456789012346E20"},
    };
    // Every case runs under both separators. DecimalSeparator is global, so it is set back to '.'
    // further down. "###0.##" keeps at most two decimals: 1234.567 gives 1234.57, and 0.004 rounds
    // to 0.
    for (const QChar sep : {QLatin1Char('.'), QLatin1Char(',')}) {
        DecimalSeparator = sep;
        for (const auto& c : cases)
            EXPECT_EQ(FormatTickLabel(QStringLiteral("###0.##"), c.v),
                      QString::fromLatin1(sep == QLatin1Char('.') ? c.point : c.comma))
                << c.v;
    }
    // The axis labels its ticks with it.
    DecimalSeparator = QLatin1Char(',');
    Tsp_Axis a(0);
    QString s;
    // On a fresh axis, tick 1 is expected at 2.5, printed with the comma set just before.
    a.GetTickLabel(1, s);
    EXPECT_EQ(s, QStringLiteral("2,5"));
    DecimalSeparator = QLatin1Char('.');

    // An axis near 1e30 labels its ticks short enough to read.
    a.ChangeMinMax(0, 2e30);
    ASSERT_GT(a.TickCount(), 2);
    for (int i = 0; i < a.TickCount(); ++i) {
        a.GetTickLabel(i, s);
        EXPECT_LE(s.size(), 16) << s.toStdString();
    }
    a.GetTickLabel(1, s);
    EXPECT_EQ(s, QStringLiteral("5E29"));
}
