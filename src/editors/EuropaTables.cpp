/*
 * Computes the five EN 1992-1-2 concrete property tables from small helpers. Temperatures gives
 * the rows 20, 100, 200, … °C. The fixed arrays hold the table 3.1 columns, indexed by those rows,
 * and per-temperature formulas give conductivity, dry specific heat and thermal strain.
 * PropertyTable dispatches on the property to one builder, and each builder returns a new vector
 * without keeping state between calls. The two fck-based tables return empty for an fck outside
 * MinFck..MaxFck.
 */
#include "editors/EuropaTables.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace concrete {

namespace {

// 20, 100, 200, ... up to `last` °C.
std::vector<double> Temperatures(int last)
{
    // With last 1100 this gives 20, 100, …, 1100: twelve values, the length of the arrays below.
    // With last 1200 it gives thirteen.
    std::vector<double> t{20.0};
    for (int theta = 100; theta <= last; theta += 100)
        t.push_back(theta);
    return t;
}

// Strain at peak stress and strength reduction of EN 1992-1-2 table 3.1,
// 20, 100, 200, ..., 1100 °C.
constexpr std::array<double, 12> StrainAtPeak{0.0025, 0.0040, 0.0055, 0.0070, 0.0100, 0.0150,
                                              0.0250, 0.0250, 0.0250, 0.0250, 0.0250, 0.0250};
// Index i belongs to Temperatures(1100)[i], so index 0 is 20 °C and index 5 is 500 °C.
constexpr std::array<double, 12> ReductionSiliceous{1.00, 1.00, 0.95, 0.85, 0.75, 0.60,
                                                    0.45, 0.30, 0.15, 0.08, 0.04, 0.01};
constexpr std::array<double, 12> ReductionCalcareous{1.00, 1.00, 0.97, 0.91, 0.85, 0.74,
                                                     0.60, 0.43, 0.27, 0.15, 0.06, 0.02};

const std::array<double, 12>& Reduction(TAggregate aggregate)
{
    return aggregate == TAggregate::Siliceous ? ReductionSiliceous : ReductionCalcareous;
}

double ConductivityAt(TAggregate aggregate, double theta)
{
    // c is θ/100 after clamping θ to 20..1200. At θ = 20, c = 0.2, so siliceous λ = 2 − 0.049 +
    // 0.0004 ≈ 1.951 and calcareous λ ≈ 1.333.
    const double c = std::clamp(theta, 20.0, 1200.0) / 100.0;
    if (aggregate == TAggregate::Siliceous)
        return 2.0 - 0.2451 * c + 0.0107 * c * c;
    return 1.36 - 0.136 * c + 0.0057 * c * c;
}

double DrySpecificHeat(double theta)
{
    // The curve is 900 up to 100 °C, rises linearly to 1000 at 200 °C and to 1100 at 400 °C, then
    // stays at 1100. For example, 150 °C gives 950.
    if (theta <= 100)
        return 900;
    if (theta <= 200)
        return theta + 800;
    if (theta <= 400)
        return 1000 + (theta - 200) / 2;
    return 1100;
}

double ThermalStrain(TAggregate aggregate, double theta)
{
    // Returns the total thermal strain, which stays constant above 700 °C (siliceous) or 805 °C
    // (calcareous). For siliceous concrete at 20 °C: −1.8e-4 + 1.8e-4 + 1.84e-7 ≈ 1.84e-7.
    if (aggregate == TAggregate::Siliceous)
        return theta <= 700 ? -1.8e-4 + 9e-6 * theta + 2.3e-11 * theta * theta * theta : 0.014;
    return theta <= 805 ? -1.2e-4 + 6e-6 * theta + 1.4e-11 * theta * theta * theta : 0.012;
}

} // namespace

bool FckInRange(double fck)
{
    return fck >= MinFck && fck <= MaxFck;
}

TTable Conductivity(TAggregate aggregate)
{
    TTable t;
    for (double theta : Temperatures(1200))
        t.push_back({theta, ConductivityAt(aggregate, theta)});
    return t;
}

TTable SpecificHeat(double moisturePercent)
{
    // Moisture above the maximum counts as the maximum. The peak rises linearly from 900 to 1470
    // for u in 0..1.5 (u = 1.5 gives 900 + 570 = 1470), then to 2020 at u = 3. Any u of 0 or less
    // leaves no peak.
    const double u = std::min(moisturePercent, MaxMoisturePercent);
    double peak = 0;
    if (u > 1.5)
        peak = 1470 + (2020 - 1470) * (u - 1.5) / 1.5;
    else if (u > 0)
        peak = 900 + 380 * u;
    // The rows are 20 and 100, then the peak rows 101 and 115, then 200..1200: fifteen points in
    // all. Without moisture, the 101 and 115 rows hold the dry values 901 and 915.
    TTable t{{20, DrySpecificHeat(20)}, {100, DrySpecificHeat(100)}};
    for (double theta : {101.0, 115.0})
        t.push_back({theta, u > 0 ? peak : DrySpecificHeat(theta)});
    for (int theta = 200; theta <= 1200; theta += 100)
        t.push_back({double(theta), DrySpecificHeat(theta)});
    return t;
}

double MeanModulusEN1992_1_1(double fck)
{
    return 22.0 * std::pow((fck + 8.0) / 10.0, 0.3) * 1000.0;
}

TTable EModulus(TAggregate aggregate, double fck, bool matchEN1992_1_1)
{
    if (!FckInRange(fck))
        return {};
    const std::vector<double> temperatures = Temperatures(1100);
    TTable t;
    // i runs over the twelve temperatures, the same length as the table 3.1 arrays it indexes.
    for (std::size_t i = 0; i < temperatures.size(); ++i) {
        const double peakStrain = StrainAtPeak[i];
        // At a tenth of εc1 the ratio is 0.1, so σ/ε reduces to E = 3·k·fck / (εc1·2.001). At 20
        // °C with fck 45 this gives 135 / 0.0050025 ≈ 26987 N/mm².
        const double strain = 0.1 * peakStrain;
        const double ratio = strain / peakStrain;
        const double stress = 3.0 * strain * Reduction(aggregate)[i] * fck / (peakStrain * (2.0 + ratio * ratio * ratio));
        t.push_back({temperatures[i], stress / strain});
    }
    if (matchEN1992_1_1) {
        // The factor is taken from the 20 °C row and applied to every row, so the shape of the
        // curve is kept. For fck 45, Ecm = 22·5.3^0.3·1000 ≈ 36300, which gives a factor of about
        // 1.34.
        const double factor = MeanModulusEN1992_1_1(fck) / t.front().Value;
        for (TPoint& p : t)
            p.Value *= factor;
    }
    return t;
}

TTable Expansion(TAggregate aggregate)
{
    TTable t;
    for (double theta : Temperatures(1200)) {
        // The 20 °C row cannot divide by θ − 20, so it uses the strain at 22 °C over a 2 °C step.
        // The factor 1e5 gives the 1e-5 per °C unit. For siliceous concrete at 100 °C: strain
        // 7.43e-4, so 74.3 / 80 ≈ 0.929.
        const double value = theta == 20.0 ? ThermalStrain(aggregate, 22.0) * 1e5 / 2.0
                                           : ThermalStrain(aggregate, theta) * 1e5 / (theta - 20.0);
        t.push_back({theta, value});
    }
    return t;
}

TTable CompressiveStrength(TAggregate aggregate, double fck)
{
    if (!FckInRange(fck))
        return {};
    const std::vector<double> temperatures = Temperatures(1100);
    TTable t;
    for (std::size_t i = 0; i < temperatures.size(); ++i)
        t.push_back({temperatures[i], Reduction(aggregate)[i] * fck});
    return t;
}

TTable PropertyTable(TProperty property, const TInput& input)
{
    switch (property) {
    case TProperty::Conductivity:
        return Conductivity(input.Aggregate);
    case TProperty::SpecificHeat:
        return SpecificHeat(input.MoisturePercent);
    case TProperty::EModulus:
        return EModulus(input.Aggregate, input.Fck, input.MatchEN1992_1_1);
    case TProperty::Expansion:
        return Expansion(input.Aggregate);
    case TProperty::CompressiveStrength:
        return CompressiveStrength(input.Aggregate, input.Fck);
    }
    // Reached only for a value outside the five enumerators, for example an int cast to TProperty.
    // The result is an empty table.
    return {};
}

} // namespace concrete
