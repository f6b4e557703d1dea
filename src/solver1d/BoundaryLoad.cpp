/*
 * Evaluates the time-dependent loads on both faces of a one-dimensional wall. ComputeBoundaryLoad
 * reads a side's entry in the shared BoundaryConditions and, depending on its type, calls
 * Radiation for the absorbed radiation and CurveGasTemperature for the gas temperature.
 * SurfaceFlux combines those values with the surface temperature into a net flux. Table curves go
 * through InterpolateLoadTable, whose X values are in minutes while its time argument is in
 * seconds, and table points are read from index 1 to n. TCurveLimit lets a caller read either side
 * of a jump.
 */
#include "solver1d/BoundaryLoad.h"

#include "app/CalidrexDecla.h"
#include "app/FireCurves.h"
#include "solver1d/Solver1D.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

double Fourth(double celsius)
{
    // Converts to kelvin with KelvinOffset, then squares twice instead of calling pow.
    const double k = celsius + KelvinOffset;
    const double k2 = k * k;
    return k2 * k2;
}

// Clamps a table's point count to what the table holds.
int UsablePoints(int n)
{
    // Negative counts become 0, which the callers' n < 1 tests reject. Counts above MaxTablePoints
    // are cut to what the arrays hold.
    return std::clamp(n, 0, MaxTablePoints);
}

double Radiation(int side, const TTempRandvoorwaarden& bc, double t)
{
    const double eps = side == 0 ? EmissionLeft : EmissionRight;
    switch (bc.VERLOOPSTRALING) {
    case RadiationBlock:
        // Durations are in minutes, so the factor 60 turns them into seconds. For example, Qduur
        // 30 keeps the radiation on up to and including t = 1800 s.
        return t <= bc.BlokvormigStralingsVerloop.Qduur * 60 ? eps * bc.BlokvormigStralingsVerloop.Q * 1000 : 0.0;
    case RadiationTable: {
        const auto& tab = bc.WillekeurigStralingVerloop;
        const int n = UsablePoints(tab.NPUNTENSTR);
        // Outside the table's time span the radiation is zero. The gas-temperature table instead
        // holds its end values there.
        if (n < 1 || t > tab.XBRANDSTR[n] * 60 || t < tab.XBRANDSTR[1] * 60)
            return 0.0;
        double v = 0;
        if (!InterpolateLoadTable(tab.XBRANDSTR.data(), tab.YBRANDSTR.data(), n, t, v))
            return 0.0;
        return v * eps * 1000;
    }
    case RadiationHalfSine: {
        const auto& hs = bc.HalfSinusStralingsverloop;
        if (t > hs.TotDUURSinusStraling * 60)
            return 0.0;
        // The half sine reaches StralingMaximum at half of DUURSinusStraling; for example, with 60
        // min, t = 1800 s gives sin(π/2) = 1. Past DUURSinusStraling but before
        // TotDUURSinusStraling the sine is negative and is clipped to zero below.
        const double r = std::sin(std::numbers::pi * t / (hs.DUURSinusStraling * 60)) * hs.StralingMaximum * 1000 * eps;
        return r < 0 ? 0.0 : r;
    }
    default:
        return 0.0;
    }
}

// Hydrocarbon curve shape scaled to `top`.
double Hydrocarbon(double top, double tm)
{
    // tm is in minutes. At tm = 0 the bracket is 1 − 0.325 − 0.675 = 0, so the curve starts at the
    // start temperature, and it tends to `top` above it.
    return top * (1 - 0.325 * std::exp(-0.167 * tm) - 0.675 * std::exp(-2.5 * tm));
}

} // namespace

bool GasCurveTableUsable(const TTempRandvoorwaarden& bc)
{
    const int points = bc.WillekeurigTempVerloop.NPUNTENL;
    // Only a table curve depends on its point count, so every other curve passes.
    return bc.TEMPVERLOOP != CurveTable || (points >= 1 && points <= MaxTablePoints);
}

void CurveGasTemperature(const TTempRandvoorwaarden& bc, bool rabtTrain, double t, double holdExtra,
                         double& tg, TCurveLimit limit)
{
    const double t0 = bc.TEMPTNUL;
    // The closed-form curves take minutes, while the durations are converted to seconds for the
    // comparisons.
    const double tm = t / 60;
    // Whether a part of the curve that ends at `end` (s) still holds.
    const bool after = limit == TCurveLimit::JustAfter;
    // With JustAfter, the end moment itself already lies past the fire, so t equal to the end
    // gives the value after the jump.
    const auto within = [&](double end) { return after ? t < end : t <= end; };
    const bool earlierWins = limit == TCurveLimit::JustBefore;
    switch (bc.TEMPVERLOOP) {
    case CurveBlock:
        tg = within(bc.BlokvormigTempVerloop.Qduur * 60 + holdExtra) ? bc.LUCHTTEMP : t0;
        break;
    case CurveIso:
        // At tm = 0 this gives t0, and it grows with the logarithm of the time.
        tg = within(bc.IsoQDUUR * 60 + holdExtra) ? 149.8315963 * std::log(8 * tm + 1) + t0 : t0;
        break;
    case CurveRws: {
        // The table follows from the start temperature, duration and cooling flag.
        const RWSBrandkrommeTyp& rws = bc.RWSBrandkromme;
        const TRwsTable table = RwsTableOf(bc);
        const int n = table.Count;
        // With the cooling phase the curve runs 90 minutes past QDuurTan; for example, 120 min
        // gives 210 min, which is 12600 s.
        const double duration = (rws.InclAfkoelfase ? rws.QDuurTan + 90 : rws.QDuurTan) * 60;
        // The curve is bounded by both the table's last point and the duration, and past either
        // one the gas falls back to t0. A failed interpolation leaves tg as it was.
        if (within(table.X[n] * 60) && within(duration)) {
            double v = 0;
            if (InterpolateLoadTable(table.X.data(), table.Y.data(), n, t, v, earlierWins))
                tg = v;
        } else {
            tg = t0;
        }
        break;
    }
    case CurveTable: {
        const auto& tab = bc.WillekeurigTempVerloop;
        const int n = UsablePoints(tab.NPUNTENL);
        if (n < 1)
            break;
        // Outside its span the table holds its first or its last value, rather than t0.
        if (t > tab.XBRANDL[n] * 60) {
            tg = tab.YBRANDL[n];
        } else if (t < tab.XBRANDL[1] * 60) {
            tg = tab.YBRANDL[1];
        } else {
            double v = 0;
            if (InterpolateLoadTable(tab.XBRANDL.data(), tab.YBRANDL.data(), n, t, v, earlierWins))
                tg = v;
        }
        break;
    }
    case CurveSine: {
        const auto& s = bc.SinusvormigTempVerloop;
        const double w1 = 2 * std::numbers::pi / (s.DUURSinus * 60);
        // Without the global DoubleSineCurve a single sine runs until TotDuurSinus, and after that
        // the gas stays at its mean.
        if (!DoubleSineCurve) {
            tg = within(s.TotDuurSinus * 60) ? s.TempGemSinus + 0.5 * s.TempAmplSinus * std::sin(w1 * t)
                                             : s.TempGemSinus;
            break;
        }
        // Past both durations only the first mean remains. While only the second sine holds, v
        // starts from 0, so the first mean is not added.
        if (!within(s.TotDuurSinus * 60) && !within(s.TotDuurSinus2 * 60)) {
            tg = s.TempGemSinus;
            break;
        }
        const double w2 = 2 * std::numbers::pi / (s.DUURSinus2 * 60);
        double v = 0;
        if (within(s.TotDuurSinus * 60))
            v = s.TempGemSinus + 0.5 * s.TempAmplSinus * std::sin(w1 * t);
        if (within(s.TotDuurSinus2 * 60))
            v += s.TempGemSinus2 + 0.5 * s.TempAmplSinus2 * std::sin(w2 * t);
        tg = v;
        break;
    }
    case CurveEurocodeHydrocarbon:
        tg = within(bc.EuroCodeDuur * 60 + holdExtra) ? Hydrocarbon(1080, tm) + t0 : t0;
        break;
    case CurveHcm:
        tg = within(bc.DuurGemodificeerdeKromme * 60 + holdExtra) ? Hydrocarbon(1280, tm) + t0 : t0;
        break;
    case CurveConstant:
        tg = bc.ConstanteTemp;
        break;
    case CurveRabtZtv: {
        // After the cooling the gas keeps its last temperature.
        const double coolEnd = RabtZtvTimes(rabtTrain).CoolEnd * 60;
        // At exactly coolEnd only JustBefore still evaluates the curve. Later times leave tg
        // untouched, so the caller's previous value persists.
        if (t < coolEnd || (earlierWins && t == coolEnd))
            tg = RabtZtvGasTemperature(rabtTrain, tm);
        break;
    }
    default:
        break;
    }
}

bool InterpolateLoadTable(const double* X, const double* Y, int n, double time, double& value,
                          bool earlierWins)
{
    bool found = false;
    // Every interval is tested in seconds, and without earlierWins a later match overwrites an
    // earlier one. For example, with X = 0, 10, 10, 20 min and Y = 20, 20, 800, 800 at t = 600 s,
    // the default gives 800, while earlierWins stops at the first interval with 20.
    for (int j = 1; j < n; ++j) {
        const double xa = X[j] * 60, xb = X[j + 1] * 60;
        if (!(xa <= time && time <= xb))
            continue;
        if (X[j + 1] == X[j]) {
            value = earlierWins ? Y[j] : Y[j + 1];
        } else {
            const double s = (Y[j + 1] - Y[j]) / (X[j + 1] - X[j]);
            // Equals Y[j] + s·(time/60 − X[j]): the slope is per minute, so it is divided by 60 to
            // apply to seconds.
            value = s / 60 * time + (Y[j] - s * X[j]);
        }
        found = true;
        if (earlierWins)
            break;
    }
    return found;
}

void ComputeBoundaryLoad(int side, double& gasTemperature, double& radiation, double time)
{
    const TTempRandvoorwaarden& bc = BoundaryConditions[side];
    const int type = bc.TypeRandvoorwaarde;
    if (type == BcRadiationOnly || type == BcGasAndRadiation) {
        radiation = 0;
        radiation = Radiation(side, bc, time);
    }
    if (type == BcGasOnly || type == BcGasAndRadiation)
        CurveGasTemperature(bc, RabtZtvTrain[side], time, 0.0, gasTemperature);
}

double SurfaceFlux(int side, double Ts, double Tg, double R)
{
    const TTempRandvoorwaarden& bc = BoundaryConditions[side];
    if (bc.TypeRandvoorwaarde == BcRadiationOnly || bc.TypeRandvoorwaarde == BcGasAndRadiation) {
        // Without back radiation, the absorbed radiation is the whole flux.
        if (!BackRadiation)
            return R;
        const double eps = side == 0 ? EmissionLeft : EmissionRight;
        // Subtracts the loss eps·σ·(Ts⁴ − Tb⁴) to the surroundings at BackRadiationTemperature.
        return R - eps * StefanBoltzmann * (Fourth(Ts) - Fourth(BackRadiationTemperature));
    }
    const bool flames = side == 0 ? RadiationFlameLeft : RadiationFlameRight;
    // Only gas-only sides with flame radiation exchange radiation with the gas. Every other case
    // yields 0 from this function.
    if (bc.TypeRandvoorwaarde == BcGasOnly && flames) {
        const double eps = side == 0 ? EmissionLeft : EmissionRight;
        const double epsFlame = side == 0 ? FlameEmissionLeft : FlameEmissionRight;
        return eps * epsFlame * StefanBoltzmann * (Fourth(Tg) - Fourth(Ts));
    }
    return 0.0;
}
