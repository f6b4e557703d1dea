#pragma once
// Temperature-dependent properties of normal-weight concrete after EN 1992-1-2:
// thermal conductivity, specific heat with the moisture peak, E-modulus from the
// stress-strain relation, thermal expansion coefficient and compressive
// strength, as tables of (temperature, value) points. Plain C++, no Qt.

#include <vector>

namespace concrete {

enum class TAggregate { Siliceous, Calcareous };

// The five tables, numbered as the layer form's concrete buttons number them.
enum class TProperty : int {
    Conductivity = 1,        // W/(m°C)
    SpecificHeat = 2,        // J/(kg°C)
    EModulus = 3,            // N/mm²
    Expansion = 4,           // 1e-5 per °C
    CompressiveStrength = 5, // N/mm²
};

struct TPoint {
    double Temperature = 0; // °C
    double Value = 0;
    bool operator==(const TPoint&) const = default;
};
using TTable = std::vector<TPoint>;

struct TInput {
    TAggregate Aggregate = TAggregate::Siliceous;
    double MoisturePercent = 0; // weight %, specific heat only; above MaxMoisturePercent counts as that
    double Fck = 45;            // N/mm², E-modulus and strength only; MinFck..MaxFck
    bool MatchEN1992_1_1 = false; // E-modulus only: scale the table so that 20 °C gives Ecm
};

inline constexpr double MaxMoisturePercent = 3.0;
inline constexpr double MinFck = 12.0, MaxFck = 90.0;
// The density the specific-heat table goes with, kg/m³.
inline constexpr double Density = 2400.0;

// True when fck lies in MinFck..MaxFck (not a NaN).
bool FckInRange(double fck);

// λ: upper limit (siliceous) or lower limit (calcareous), 20 to 1200 °C.
TTable Conductivity(TAggregate aggregate);
// cp of the dry concrete with the moisture peak between 101 and 115 °C.
TTable SpecificHeat(double moisturePercent);
// Secant modulus at a tenth of the strain at peak stress, 20 to 1100 °C; with
// matchEN1992_1_1 every row scaled so that 20 °C gives the EN 1992-1-1 mean
// modulus. Empty when fck is out of range.
TTable EModulus(TAggregate aggregate, double fck, bool matchEN1992_1_1);
// Secant expansion coefficient from 20 °C, 20 to 1200 °C.
TTable Expansion(TAggregate aggregate);
// fc,θ = kθ·fck, 20 to 1100 °C. Empty when fck is out of range.
TTable CompressiveStrength(TAggregate aggregate, double fck);

// The table of one property.
TTable PropertyTable(TProperty property, const TInput& input);

// The EN 1992-1-1 mean modulus for fck (fcm = fck + 8), N/mm².
double MeanModulusEN1992_1_1(double fck);

} // namespace concrete
