// Concrete properties to EN 1992-1-2 against values worked out by hand from the
// standard's formulas and table 3.1.
#include "editors/EuropaTables.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace concrete;

namespace {

// Tolerance for table values that are computed from the same formulas as the expected numbers, so
// only floating-point rounding may separate them.
constexpr double Exact = 1e-9;

// One kind of table: the TInput passed to PropertyTable (its aggregate is set on each run), the
// expected row count, and the first and last temperatures.
struct RowCase {
    const char* name;
    TProperty property;
    TInput input;
    std::size_t rows;
    double firstTemperature, lastTemperature;
};

// The value at a temperature of a table; NaN when the table has no such row.
double At(const TTable& t, double theta)
{
    // Temperatures are compared exactly, so an expected temperature must match a stored row. If no
    // row matches, the NaN returned makes any EXPECT_NEAR against it fail.
    for (const TPoint& p : t)
        if (p.Temperature == theta)
            return p.Value;
    return std::nan("");
}

} // namespace

TEST(EuropaTables, RowCountsAndTemperatureRanges)
{
    // The default TInput {} is used for every kind. Each case runs for both aggregates, so the row
    // counts and temperature ranges must not depend on the aggregate.
    const RowCase cases[] = {
        {"conductivity", TProperty::Conductivity, {}, 13, 20, 1200},
        {"specific heat", TProperty::SpecificHeat, {}, 15, 20, 1200},
        {"E-modulus", TProperty::EModulus, {}, 12, 20, 1100},
        {"expansion", TProperty::Expansion, {}, 13, 20, 1200},
        {"strength", TProperty::CompressiveStrength, {}, 12, 20, 1100},
    };
    for (const RowCase& c : cases) {
        for (TAggregate a : {TAggregate::Siliceous, TAggregate::Calcareous}) {
            TInput input = c.input;
            input.Aggregate = a;
            const TTable t = PropertyTable(c.property, input);
            ASSERT_EQ(t.size(), c.rows) << c.name;
            EXPECT_EQ(t.front().Temperature, c.firstTemperature) << c.name;
            EXPECT_EQ(t.back().Temperature, c.lastTemperature) << c.name;
            // Temperatures must rise strictly, so two rows at the same temperature fail here.
            for (std::size_t i = 1; i < t.size(); ++i)
                EXPECT_LT(t[i - 1].Temperature, t[i].Temperature) << c.name << " row " << i;
        }
    }
}

TEST(EuropaTables, ConductivityUpperAndLowerLimit)
{
    struct Case {
        TAggregate aggregate;
        double theta, value;
    } cases[] = {
        {TAggregate::Siliceous, 20, 1.951408},   {TAggregate::Siliceous, 100, 1.7656},
        {TAggregate::Siliceous, 1200, 0.5996},   {TAggregate::Calcareous, 20, 1.333028},
        {TAggregate::Calcareous, 100, 1.2297},   {TAggregate::Calcareous, 1200, 0.5488},
        {TAggregate::Siliceous, 500, 1.04200},   {TAggregate::Calcareous, 500, 0.8225},
    };
    // Each value is the table's row at exactly that temperature. A temperature the table lacks
    // gives NaN and fails.
    for (const Case& c : cases)
        EXPECT_NEAR(At(Conductivity(c.aggregate), c.theta), c.value, Exact) << c.theta;
}

TEST(EuropaTables, SpecificHeatWithMoisturePeak)
{
    // Rows 101 and 115 °C carry the peak; the rest is the dry curve.
    const double dry[] = {900, 900, 901, 915, 1000, 1050, 1100, 1100, 1100, 1100, 1100, 1100, 1100, 1100, 1100};
    // The expected peak at rows 2 and 3 for each moisture percentage. For example, 2.25 lies
    // halfway between 1.5 and 3 and gets 1745, halfway between 1470 and 2020. A moisture of 4
    // gives the same 2020 as 3. A moisture of 0 gives no peak.
    struct Case {
        double moisture, peak;
    } cases[] = {{0, 0}, {1.0, 1280}, {1.5, 1470}, {2.25, 1745}, {3, 2020}, {4, 2020}};
    for (const Case& c : cases) {
        const TTable t = SpecificHeat(c.moisture);
        ASSERT_EQ(t.size(), std::size(dry));
        for (std::size_t i = 0; i < t.size(); ++i) {
            // Rows 2 and 3 are the 101 and 115 °C rows checked below. With zero moisture they keep
            // the dry values 901 and 915.
            const bool peakRow = c.moisture > 0 && (i == 2 || i == 3);
            EXPECT_NEAR(t[i].Value, peakRow ? c.peak : dry[i], Exact) << "u " << c.moisture << " row " << i;
        }
        EXPECT_EQ(t[2].Temperature, 101);
        EXPECT_EQ(t[3].Temperature, 115);
    }
}

TEST(EuropaTables, EModulusWithAndWithoutEN1992_1_1Scaling)
{
    // For the first row, k = 1 and ε = 0.0025 give 3·45/(2.001·0.0025) = 135/0.0050025 ≈
    // 26986.5067. The last row, with k = 0.01 and ε = 0.025, gives 26.9865.
    const double fck = 45;
    // 3·0.1·k·fck / (2.001 · 0.1·εc1) for each row of table 3.1 (siliceous).
    const double eps[] = {0.0025, 0.0040, 0.0055, 0.0070, 0.0100, 0.0150, 0.025, 0.025, 0.025, 0.025, 0.025, 0.025};
    const double k[] = {1.00, 1.00, 0.95, 0.85, 0.75, 0.60, 0.45, 0.30, 0.15, 0.08, 0.04, 0.01};
    const TTable plain = EModulus(TAggregate::Siliceous, fck, false);
    const TTable scaled = EModulus(TAggregate::Siliceous, fck, true);
    ASSERT_EQ(plain.size(), std::size(eps));
    ASSERT_EQ(scaled.size(), std::size(eps));
    EXPECT_NEAR(plain[0].Value, 26986.5067, 1e-3);
    EXPECT_NEAR(plain[11].Value, 26.9865, 1e-4);
    EXPECT_NEAR(scaled[0].Value, 36283.2, 0.1);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_NEAR(plain[i].Value, 3.0 * k[i] * fck / (2.001 * eps[i]), 1e-9 * plain[i].Value) << i;
        // The scaling multiplies every row by the same factor, so 26986.5067·1.344494 gives the ≈
        // 36283.2 checked for row 0.
        EXPECT_NEAR(scaled[i].Value / plain[i].Value, 1.344494, 1e-6) << i;
    }
    // Calcareous differs by its reduction factors only.
    EXPECT_NEAR(At(EModulus(TAggregate::Calcareous, fck, false), 600) / At(plain, 600), 0.60 / 0.45, 1e-12);
}

TEST(EuropaTables, ExpansionIsTheSecantFrom20Degrees)
{
    struct Case {
        TAggregate aggregate;
        double theta, value;
    } cases[] = {
        {TAggregate::Siliceous, 20, 0.9122452},  // εth(22)·1e5/2
        {TAggregate::Siliceous, 700, 2.0601471}, // (-1.8e-4 + 6.3e-3 + 7.889e-3)/680
        {TAggregate::Siliceous, 800, 1.7948718}, // 0.014/780
        {TAggregate::Calcareous, 20, 0.6074536},
        {TAggregate::Calcareous, 800, 1.5189744},  // (-1.2e-4 + 4.8e-3 + 7.168e-3)/780
        {TAggregate::Calcareous, 1200, 1.0169492}, // 0.012/1180
    };
    for (const Case& c : cases)
        EXPECT_NEAR(At(Expansion(c.aggregate), c.theta), c.value, 1e-7) << c.theta;
}

TEST(EuropaTables, CompressiveStrengthFollowsTheReductionFactors)
{
    // Each expected value is 30 times a calcareous reduction factor, for example 29.1 = 30·0.97
    // and 0.6 = 30·0.02.
    const double calcareous30[] = {30, 30, 29.1, 27.3, 25.5, 22.2, 18, 12.9, 8.1, 4.5, 1.8, 0.6};
    const TTable t = CompressiveStrength(TAggregate::Calcareous, 30);
    ASSERT_EQ(t.size(), std::size(calcareous30));
    for (std::size_t i = 0; i < t.size(); ++i)
        EXPECT_NEAR(t[i].Value, calcareous30[i], Exact) << i;
}

TEST(EuropaTables, FckOutsideTheStrengthClassesGivesNoTable)
{
    // Both limits, 12 and 90, are accepted, as the second loop shows. Values just beyond them,
    // zero, negatives and NaN must all give an empty table for both the E-modulus and the
    // strength.
    for (double fck : {0.0, -9.0, 11.99, 90.01, std::nan("")}) {
        EXPECT_FALSE(FckInRange(fck)) << fck;
        EXPECT_TRUE(EModulus(TAggregate::Siliceous, fck, true).empty()) << fck;
        EXPECT_TRUE(CompressiveStrength(TAggregate::Siliceous, fck).empty()) << fck;
    }
    for (double fck : {12.0, 90.0})
        EXPECT_EQ(EModulus(TAggregate::Calcareous, fck, true).size(), 12u) << fck;
}
