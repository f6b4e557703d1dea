/*
 * Validates a one-dimensional job held in the shared globals, then starts one time-stepping
 * scheme. JobFault runs its checks in a fixed order: layer, step and output counts, output times,
 * each layer's thickness, cavity placement, table sizes and values, the equivalent-load tables,
 * and finally both sides' boundary conditions. It returns the localized message of the first check
 * that fails. CheckJob1D shows that message and sets StopRequested, and clears it on success.
 */
#include "solver1d/Solver1D.h"

#include "app/CalculationProgress.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"
#include "solver1d/BoundaryLoad.h"

namespace {

QString Num(int n)
{
    return QString::number(n);
}

bool InRange(int n, int lo, int hi)
{
    return n >= lo && n <= hi;
}

// All values of points first..n of a layer's table are positive.
bool ValuesPositive(const TPropertyTable& table, int layer, int first, int n)
{
    // Written as !(x > 0) so that a NaN value also fails.
    for (int p = first; p <= n; ++p)
        if (!(PropertyValue(table, layer, p) > 0))
            return false;
    return true;
}

// The first fault of the job, as the message to show; empty when there is none.
QString JobFault()
{
    if (!InRange(LayerCount, 1, MaxLayers))
        return LoadUIText(1174);
    if (!InRange(TimeStepCount, 1, 25000000))
        return LoadUIText(1175);
    if (!InRange(OutputTimeCount, 1, MaxOutputTimes))
        return LoadUIText(1176);
    for (int k = 1; k <= OutputTimeCount; ++k)
        if (!(OutputTimes[k] > (k == 1 ? 0.0 : OutputTimes[k - 1])))
            return LoadUIText(1119);

    const QString layerNo = LoadUIText(238);
    for (int L = 1; L <= LayerCount; ++L) {
        if (!(LayerThickness[L] > 0))
            return layerNo + Num(L) + QStringLiteral(": ") + LoadUIText(310);
        if (LayerIsCavity[L]) {
            // A cavity must be neither the first nor the last layer, and it must not be followed
            // by another cavity. Because the last layer is refused first, L + 1 stays within the
            // layers.
            if (L == 1 || L == LayerCount)
                return LoadUIText(1122);
            if (LayerIsCavity[L + 1])
                return LoadUIText(250) + Num(L + 1) + LoadUIText(251);
        }
        if (!InRange(ConductivityPoints[L], 1, MaxTablePoints) || !InRange(SpecificHeatPoints[L], 1, MaxTablePoints))
            return LoadUIText(1177) + Num(L) + LoadUIText(1195);
        // A cavity gets the air values at its first points; a radiation-only
        // cavity uses none of its own.
        if (LayerIsCavity[L] && CavityRadiationOnly[L])
            continue;
        // For a cavity, point 1 of its tables is skipped, and positivity is checked from point 2.
        const int first = LayerIsCavity[L] ? 2 : 1;
        if (!LayerIsCavity[L] && !(LayerDensity[L] > 0))
            return layerNo + Num(L) + QStringLiteral(": ") + LoadUIText(309);
        if (!ValuesPositive(ConductivityTable, L, first, ConductivityPoints[L]))
            return LoadUIText(1128) + Num(L) + LoadUIText(1130);
        if (!ValuesPositive(SpecificHeatTable, L, first, SpecificHeatPoints[L]))
            return LoadUIText(1129) + Num(L) + LoadUIText(1130);
    }
    if (EquivalentLoadRequested) {
        for (int L = 1; L <= LayerCount; ++L) {
            // Compressive strength needs at least one point, while the E-modulus and expansion
            // tables may be empty.
            if (CompressiveStrengthPoints[L] < 1)
                return LoadUIText(252) + Num(L) + LoadUIText(1127);
            if (CompressiveStrengthPoints[L] > MaxTablePoints || !InRange(EModulusPoints[L], 0, MaxTablePoints)
                || !InRange(ExpansionPoints[L], 0, MaxTablePoints))
                return LoadUIText(1177) + Num(L) + LoadUIText(1195);
        }
    }

    for (int side = 0; side < 2; ++side) {
        // Both sides exist because CheckJob1D refuses fewer than two entries before JobFault runs.
        const TTempRandvoorwaarden& bc = BoundaryConditions[size_t(side)];
        const QString sideNo = Num(side + 1);
        const int type = bc.TypeRandvoorwaarde;
        if (!InRange(type, BcGasOnly, BcGasAndRadiation))
            return LoadUIText(1117) + sideNo;
        // Once the type is in range, the combined type counts as both gas and radiation.
        const bool gas = type != BcRadiationOnly;
        const bool radiation = type != BcGasOnly;
        if (gas) {
            if (!InRange(bc.TEMPVERLOOP, 0, CurveRabtZtv))
                return LoadUIText(1117) + sideNo;
            if (!GasCurveTableUsable(bc))
                return LoadUIText(LoadTablePointsText) + sideNo;
            // A prescribed surface temperature needs no heat transfer coefficient; otherwise Alfa
            // must be positive.
            if (!bc.DirectOpgelegdeTemp && !(bc.Alfa > 0))
                return LoadUIText(1112) + sideNo;
        }
        if (radiation && bc.VERLOOPSTRALING == RadiationTable
            && !InRange(bc.WillekeurigStralingVerloop.NPUNTENSTR, 1, MaxTablePoints))
            return LoadUIText(LoadTablePointsText) + sideNo;
    }
    return QString();
}

} // namespace

bool CheckJob1D()
{
    // Stops without a message, since JobFault reads both sides.
    if (BoundaryConditions.size() < 2) {
        StopRequested = true;
        return false;
    }
    const QString fault = JobFault();
    if (fault.isEmpty()) {
        StopRequested = false;
        return true;
    }
    LocalizedMessageDlg(fault, mtError, mbOK);
    StopRequested = true;
    return false;
}

void Calculate1D()
{
    // The window messages pumped during the run reach the main window's commands.
    const TCalculationRunning running;
    // Each scheme checks the job first.
    if (Explicit1D)
        Calculate1DExplicit();
    else if (CrankNicolson1D)
        Calculate1DCrankNicolson();
    else
        Calculate1DImplicit();
}
