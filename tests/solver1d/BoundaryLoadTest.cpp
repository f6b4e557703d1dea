/*
 * Tests ComputeBoundaryLoad and SurfaceFlux against values worked out by hand. ComputeBoundaryLoad
 * writes a side's gas temperature and radiation at a time in seconds through its reference
 * arguments, so the helpers preset those with marker values and a test can see whether a value was
 * written at all. Cases set the job's global records (BoundaryConditions, the emission
 * coefficients, DoubleSineCurve) directly. GasTemperatureCurves resets them with InitializeJobData
 * before each case, while the other tests set only the fields they need and start from the globals
 * as they find them.
 */
#include "solver1d/BoundaryLoad.h"
#include "app/CalidrexDecla.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace {

// The default of -999 comes back unchanged when ComputeBoundaryLoad leaves the gas temperature
// alone, so callers pass their own marker to test that case.
double GasAt(int side, double seconds, double before = -999)
{
    double gas = before, radiation = -1;
    ComputeBoundaryLoad(side, gas, radiation, seconds);
    return gas;
}

// Radiation is preset to -1, and the gas to 0, so a radiation value that is never written shows as
// -1.
double RadiationAt(int side, double seconds)
{
    double gas = 0, radiation = -1;
    ComputeBoundaryLoad(side, gas, radiation, seconds);
    return radiation;
}

// Index 0 is the left side, the side 0 passed to ComputeBoundaryLoad throughout.
TTempRandvoorwaarden& Left()
{
    return BoundaryConditions[0];
}

// The hydrocarbon form with its peak `top` and tm in minutes: at tm = 30 the first exponential is
// about 0.0067 and the second is negligible, giving about 1077.7 for a top of 1080.
double Hydrocarbon(double top, double tm)
{
    return top * (1 - 0.325 * std::exp(-0.167 * tm) - 0.675 * std::exp(-2.5 * tm));
}

// One gas case: a setup run after the reset, the time in minutes and the expected temperature in
// °C.
struct GasCase {
    const char* name;
    std::function<void()> setup;
    double minutes;
    double expected;
};

// Gas temperatures of the new-job curves of the left side (T0 = 10 °C).
TEST(BoundaryLoad, GasTemperatureCurves)
{
    const double T0 = 10;
    // Returns a setup that only picks the curve code, leaving every other setting as
    // InitializeJobData left it.
    const auto curve = [](int code) { return [code] { Left().TEMPVERLOOP = code; }; };
    const auto rwsCooling = [] {
        Left().TEMPVERLOOP = CurveRws;
        Left().RWSBrandkromme.InclAfkoelfase = true;
    };
    // SetRabtZtvTimes(0) runs after the train flag is set, so the phase times of side 0 follow
    // that flag.
    const auto rabt = [](bool train) {
        return [train] {
            Left().TEMPVERLOOP = CurveRabtZtv;
            RabtZtvTrain[0] = train;
            SetRabtZtvTimes(0);
        };
    };
    // The ISO value at 60 min is 149.8315963·ln(481) + 10, about 935.3 °C. The cooling cases
    // interpolate linearly: 125 min lies halfway from 1200 at 120 to 600 at 130, giving 900. The
    // RABT cooling value 607.5 is reached for the car at 85 min and for the train at 115 min, 30
    // min later.
    const GasCase cases[] = {
        {"ISO at start", curve(CurveIso), 0, T0},
        {"ISO at 60 min", curve(CurveIso), 60, 149.8315963 * std::log(481.0) + T0},
        {"ISO after its duration", curve(CurveIso), 120.5, T0},
        {"hydrocarbon at start", curve(CurveEurocodeHydrocarbon), 0, T0},
        {"hydrocarbon at 30 min", curve(CurveEurocodeHydrocarbon), 30, Hydrocarbon(1080, 30) + T0},
        {"HCM at 30 min", curve(CurveHcm), 30, Hydrocarbon(1280, 30) + T0},
        {"HCM after its duration", curve(CurveHcm), 121, T0},
        {"RWS at start", curve(CurveRws), 0, T0},
        {"RWS at 4 min", curve(CurveRws), 4, 1015},
        {"RWS at 60 min", curve(CurveRws), 60, 1350},
        {"RWS at its end", curve(CurveRws), 120, 1200},
        {"RWS after its end", curve(CurveRws), 120.5, T0},
        {"RWS with cooling at 125 min", rwsCooling, 125, 900}, // from 1200 at 120 to 600 at 130
        {"RWS with cooling at 140 min", rwsCooling, 140, 450},
        {"RWS with cooling at 210 min", rwsCooling, 210, 150},
        {"RWS with cooling after 210 min", rwsCooling, 210.5, T0},
        {"RABT car rising", rabt(false), 2.5, 600},
        {"RABT car holding", rabt(false), 5, 1200},
        {"RABT car holding to the end", rabt(false), 1799.0 / 60, 1200},
        {"RABT car cooling", rabt(false), 85, 607.5},
        {"RABT train holding", rabt(true), 59.9, 1200},
        {"RABT train cooling", rabt(true), 115, 607.5},
        {"RABT train, phase ends still those of the car",
         [] {
             // The times are computed for the car, and the train flag is set only afterwards. The
             // expected 1200 at 45 min shows that ComputeBoundaryLoad uses the stored phase times
             // and does not recompute them from the flag.
             Left().TEMPVERLOOP = CurveRabtZtv;
             RabtZtvTrain[0] = false;
             SetRabtZtvTimes(0);
             RabtZtvTrain[0] = true;
         },
         45, 1200},
        {"block at its end", curve(CurveBlock), 120, 1200},
        {"block after its end", curve(CurveBlock), 120.01, T0},
        {"table between points", curve(CurveTable), 62.5, 1100},
        {"table at its vertical step", curve(CurveTable), 120, T0},
        {"table just before the step", curve(CurveTable), 119.9, 1000 + 200 * 0.1 / 115},
        {"table after its last point", curve(CurveTable), 500, T0},
        {"table before its first point",
         [] {
             Left().TEMPVERLOOP = CurveTable;
             // Point 1 is moved to 2 min at 55 °C, so at 1 min, before that point, the expected
             // value is the point's own 55.
             Left().WillekeurigTempVerloop.XBRANDL[1] = 2;
             Left().WillekeurigTempVerloop.YBRANDL[1] = 55;
         },
         1, 55},
        {"constant",
         [] {
             Left().TEMPVERLOOP = CurveConstant;
             // Checked at 1e5 minutes: a constant curve has no end after which it falls back to
             // T0.
             Left().ConstanteTemp = 345;
         },
         1e5, 345},
        {"sine", curve(CurveSine), 3, 20 + 5 * std::sin(2 * std::numbers::pi * 180 / 720)},
        {"sine after its duration", curve(CurveSine), 121, 20},
        {"double sine, both curves", [] {
             Left().TEMPVERLOOP = CurveSine;
             // DoubleSineCurve is a global outside the side's record, so the loop clears it again
             // after these cases.
             DoubleSineCurve = true;
         },
         3, 20 + 5 * std::sin(std::numbers::pi / 2) + 0 + 5 * std::sin(std::numbers::pi / 2)},
        {"double sine, second curve alone", [] {
             Left().TEMPVERLOOP = CurveSine;
             DoubleSineCurve = true;
             // With TotDuurSinus = 1, the expected 5 at 3 min holds neither the base of 20 nor the
             // first curve's term.
             Left().SinusvormigTempVerloop.TotDuurSinus = 1;
         },
         3, 5},
    };
    for (const GasCase& c : cases) {
        SCOPED_TRACE(c.name);
        InitializeJobData();
        DoubleSineCurve = false;
        c.setup();
        // The tolerance is relative for large values: 1e-9 × 1350 = 1.35e-6 for RWS at 60 min, and
        // 1e-9 for values below 1.
        EXPECT_NEAR(GasAt(0, c.minutes * 60), c.expected, 1e-9 * std::max(1.0, std::abs(c.expected)));
    }
}

// 149.8315963 is 345 / ln 10, so the natural-log form above and 345·log10(8t + 1) + 10 agree. At
// 60 min both give 345·log10(481) + 10 ≈ 935.3.
TEST(BoundaryLoad, IsoCurveIsTheDecimalLogarithmForm)
{
    Left().TEMPVERLOOP = CurveIso;
    for (double tm : {1.0, 7.5, 60.0, 119.0})
        EXPECT_NEAR(GasAt(0, tm * 60), 345 * std::log10(8 * tm + 1) + 10, 1e-6);
}

// Curves that leave the gas temperature as it was.
TEST(BoundaryLoad, CurvesThatKeepTheGasTemperature)
{
    Left().TEMPVERLOOP = CurveRabtZtv;
    EXPECT_EQ(GasAt(0, 140 * 60, 16.5), 16.5); // after the cooling phase of the car tunnel
    // Curve code 0 also hands back the value passed in.
    Left().TEMPVERLOOP = 0;
    EXPECT_EQ(GasAt(0, 60, 123.0), 123.0);
    // A radiation-only side does not touch the gas temperature.
    Left().TEMPVERLOOP = CurveIso;
    Left().TypeRandvoorwaarde = BcRadiationOnly;
    EXPECT_EQ(GasAt(0, 600, 42.0), 42.0);
}

// The RWS table follows from the side's start temperature, duration and cooling
// flag; whatever table the record holds is not used.
TEST(BoundaryLoad, RwsCurveFollowsItsSettingsNotTheStoredTable)
{
    Left().TEMPVERLOOP = CurveRws;
    RWSBrandkrommeTyp& rws = Left().RWSBrandkromme;
    // The stored table is made inconsistent on purpose: its point 1 sits at 1 min and its point 2
    // at 5 °C. Results that match the expected values show that these entries are ignored.
    rws.XBRANDLTan[1] = 1; // a stale table that starts after time 0
    rws.YBRANDLTan[2] = 5;
    rws.QDuurTan = 45;
    // The start temperature of 25 °C replaces the curve's first value and is also the value after
    // the cut. So 1.5 min lies halfway from 25 at 0 to 890 at 3 min.
    Left().TEMPTNUL = 25;
    struct Case {
        double minutes, expected;
    };
    // Cut at 45 min: 1300 at 30 min, 1325 at 45 min, then the start temperature.
    for (const Case& c : {Case{0, 25}, Case{1.5, 25 + (890 - 25) / 2.0}, Case{37.5, 1312.5}, Case{45, 1325},
                          Case{45.5, 25}}) {
        SCOPED_TRACE(c.minutes);
        EXPECT_NEAR(GasAt(0, c.minutes * 60, 77.0), c.expected, 1e-9);
    }
    rws.InclAfkoelfase = true;
    // With cooling: 600 at 55 min, 300 at 75 min, 150 at 135 min.
    for (const Case& c : {Case{50, (1325 + 600) / 2.0}, Case{65, 450}, Case{105, 225}, Case{135.5, 25}}) {
        SCOPED_TRACE(c.minutes);
        EXPECT_NEAR(GasAt(0, c.minutes * 60, 77.0), c.expected, 1e-9);
    }
}

TEST(BoundaryLoad, RadiationCurves)
{
    struct Case {
        const char* name;
        int kind;
        double minutes;
        // The curve value in kW per square metre. The expected value in W is this times the side's
        // emission coefficient times 1000: a block of 25 on the left gives 25 × 0.8 × 1000 =
        // 20000.
        double kW; // before the emission coefficient
    };
    const Case cases[] = {
        {"block", RadiationBlock, 120, 25},
        {"block after its end", RadiationBlock, 120.01, 0},
        {"table at its first instant", RadiationTable, 0, 25},
        {"table between points", RadiationTable, 60, 30},
        {"table at its last instant", RadiationTable, 120, 0},
        {"table after its points", RadiationTable, 121, 0},
        {"half sine at its top", RadiationHalfSine, 6, 25},
        {"half sine in the second half period", RadiationHalfSine, 18, 0},
        {"half sine after its duration", RadiationHalfSine, 121, 0},
        {"unknown kind", 7, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int side : {0, 1}) {
            // Both sides get the same kind, so one case checks that each side scales by its own
            // emission coefficient.
            BoundaryConditions[size_t(side)].TypeRandvoorwaarde = BcRadiationOnly;
            BoundaryConditions[size_t(side)].VERLOOPSTRALING = c.kind;
        }
        EmissionLeft = 0.8;
        EmissionRight = 0.5;
        EXPECT_NEAR(RadiationAt(0, c.minutes * 60), c.kW * 0.8 * 1000, 1e-9);
        EXPECT_NEAR(RadiationAt(1, c.minutes * 60), c.kW * 0.5 * 1000, 1e-9);
    }
    // A table that starts later gives 0 before its first point.
    Left().VERLOOPSTRALING = RadiationTable;
    // Points 1 and 2 both move to 5 min, so at 1 min the time lies before the table and the
    // radiation is 0.
    Left().WillekeurigStralingVerloop.XBRANDSTR[1] = 5;
    Left().WillekeurigStralingVerloop.XBRANDSTR[2] = 5;
    EXPECT_EQ(RadiationAt(0, 60), 0.0);
}

TEST(BoundaryLoad, GasOnlySideGetsNoRadiationValue)
{
    Left().TypeRandvoorwaarde = BcGasOnly;
    double gas = 0, radiation = -7;
    // The -7 marker must survive: a gas-only side writes no radiation.
    ComputeBoundaryLoad(0, gas, radiation, 60);
    EXPECT_EQ(radiation, -7);
}

TEST(BoundaryLoad, SurfaceFlux)
{
    // The fourth power of the absolute temperature, from °C: K4(900) = 1173.15⁴.
    const auto K4 = [](double t) { return std::pow(t + 273.15, 4); };
    const double sigma = 5.67051e-8;
    EmissionLeft = 0.7;
    FlameEmissionLeft = 0.9;

    Left().TypeRandvoorwaarde = BcGasOnly;
    RadiationFlameLeft = true;
    // The arguments are the side, the surface at 200, the gas at 900 and the incoming radiation. A
    // gas-only side with flame radiation gets emission × flame emission × σ × (K4(gas) −
    // K4(surface)) and ignores the radiation passed in.
    EXPECT_NEAR(SurfaceFlux(0, 200, 900, 0), 0.7 * 0.9 * sigma * (K4(900) - K4(200)), 1e-9);
    RadiationFlameLeft = false;
    // Without flame radiation, a gas-only side gets no flux, even with 5000 passed in.
    EXPECT_EQ(SurfaceFlux(0, 200, 900, 5000), 0.0);

    Left().TypeRandvoorwaarde = BcGasAndRadiation;
    BackRadiation = false;
    // Without back radiation, the incoming radiation passes through unchanged.
    EXPECT_EQ(SurfaceFlux(0, 200, 900, 5000), 5000.0);
    BackRadiation = true;
    BackRadiationTemperature = 20;
    // Back radiation subtracts what the surface radiates to BackRadiationTemperature, with the
    // side's emission coefficient but without the flame coefficient.
    EXPECT_NEAR(SurfaceFlux(0, 200, 900, 5000), 5000 - 0.7 * sigma * (K4(200) - K4(20)), 1e-9);

    // The right side uses its own coefficients.
    BoundaryConditions[1].TypeRandvoorwaarde = BcGasOnly;
    RadiationFlameRight = true;
    EmissionRight = 0.5;
    FlameEmissionRight = 0.4;
    EXPECT_NEAR(SurfaceFlux(1, 200, 900, 0), 0.5 * 0.4 * sigma * (K4(900) - K4(200)), 1e-9);
}

} // namespace
