// Crank-Nicolson scheme: weight ½ on the old and new time level in the interior
// and at the left surface; the right surface row is the implicit one.

#include "solver1d/BoundaryLoad.h"
#include "solver1d/Solver1DRun.h"

#include <algorithm>

using namespace solver1d;

namespace {

// Builds one tridiagonal system per step, with half the conduction at the old level on the
// right-hand side and half at the new level in the matrix.
class TCrankNicolsonScheme final : public IScheme {
public:
    // NodeTemp holds the start-of-step temperatures and NodeWork becomes the right-hand side;
    // after the solve the new temperatures are copied into NodeWork as well. Returns false when
    // StartStep refuses the step.
    bool Step(TRun& run, bool store, int historyRow) override
    {
        const int N = run.N;
        double* T = NodeTemp.data();
        double* d = NodeWork.data();
        if (!StartStep(run, T, true))
            return false;
        TAMatRow* A = CoefficientMatrix.data();
        const double dt = TimeStep;

        LeftSurface(run, T, A, d);
        // The right surface row is the implicit one.
        PutImplicitSurfaceRow(1, run, T, A, d);
        if (store)
            RecordSurfaceHistory(historyRow, T, N);

        const double* kOwn = run.kOwn.data();
        const double* cOwn = run.cOwn.data();
        for (int L = 1; L <= LayerCount; ++L) {
            const auto [ld, dtRho, inv, inv4, lo, hi, kBefore] = InteriorNodes(run, L, dt);
            double kLeft = kBefore;
            for (int i = lo; i <= hi; ++i) {
                const double R = dtRho / cOwn[i];
                const double K = kOwn[i] * inv;
                const double G = (kOwn[i + 1] - kLeft) * inv4;
                // For a row, (1 + R·K)·Tnew_i - lower·Tnew_{i-1} - upper·Tnew_{i+1} equals
                // lower·T_{i-1} + (1 - R·K)·T_i + upper·T_{i+1}, so each level carries half of
                // R·(K·(T_{i-1} - 2T_i + T_{i+1}) + G·(T_{i+1} - T_{i-1})).
                const double lower = 0.5 * R * (K - G), upper = 0.5 * R * (K + G);
                A[i] = {-lower, 1 + R * K, -upper};
                d[i] = lower * T[i - 1] - (R * K - 1) * T[i] + upper * T[i + 1];
                // Node i becomes the left neighbour of the next node; the first node of the layer
                // takes kBefore.
                kLeft = kOwn[i];
            }
            // Applied after the layer's rows are built, so it overrides them.
            if (ld.max100)
                HoldRowsAt100(lo, hi, T, A, d);
            if (L < LayerCount)
                InterfaceRow(run, L, T, A, d, store, historyRow);
        }
        // Runs after all interface rows have read qPrev; on the first step hasPrev is false and
        // the average is qNow alone.
        for (TCavity& cav : run.cavities) {
            cav.qPrev = cav.qNow;
            cav.hasPrev = true;
        }

        SolveTridiagonal(CoefficientMatrix, N, d, T);
        // Keeps NodeWork equal to the solution, because the next step reads it as its start.
        std::copy(T + 1, T + N + 1, d + 1);
        return true;
    }

private:
    static void LeftSurface(TRun& run, const double* T, TAMatRow* A, double* d)
    {
        const TLayerData& ld = run.layer[1];
        const TTempRandvoorwaarden& bc = BoundaryConditions[0];
        // The gas temperature before ComputeBoundaryLoad moves it to the new time, for the old
        // half of the convection term.
        const double Tgp = run.gas[0];
        ComputeBoundaryLoad(0, run.gas[0], run.radiation[0], CurrentTime);
        const double Tg = run.gas[0];
        if (bc.DirectOpgelegdeTemp) {
            A[1] = {0, 1, 0};
            d[1] = Tg;
            RecordHeatFlux(0, ConductionEstimate(0, run, T), 0);
            return;
        }
        const double T1 = T[1], T2 = T[2];
        const double q = SurfaceFlux(0, T1, Tg, run.radiation[0]);
        // On the first step the old flux is taken as the new one, so the average is q.
        const double qp = run.hasFluxPrev[0] ? run.fluxPrev[0] : q;
        run.fluxPrev[0] = q;
        run.hasFluxPrev[0] = true;
        const double k = run.kOwn[1], c = run.cOwn[1];
        const double F = k * TimeStep / (ld.rho * c * ld.dx2);
        const double B2 = 2 * ld.dx / k;
        if (bc.TypeRandvoorwaarde == BcRadiationOnly) {
            A[1] = {0, 1 + F, -F};
            // Old-level half: the surface flux over the half cell plus conduction to node 2, with
            // the new-level half of the conduction kept in A[1].
            d[1] = T1 + 0.5 * F * ((q + qp) * B2 + 2 * T2 - 2 * T1);
            RecordHeatFlux(0, q, q);
        } else {
            const double alpha = bc.Alfa;
            const double B = 2 * alpha * ld.dx / k;
            A[1] = {0, 1 + F + 0.5 * F * B, -F};
            // Convection to the new gas temperature is half in A[1] and half on this side; the
            // other half uses the old gas and surface temperatures.
            d[1] = T1 + 0.5 * F * (B * Tg + 2 * T2 - 2 * T1 + B * (Tgp - T1)) + 0.5 * F * B2 * (q + qp);
            // Recorded with the start-of-step surface temperature.
            RecordHeatFlux(0, alpha * (Tg - T1) + q, q);
        }
    }

    static void InterfaceRow(const TRun& run, int L, const double* T, TAMatRow* A, double* d, bool store,
                             int historyRow)
    {
        const TLayerData& left = run.layer[L];
        const TLayerData& right = run.layer[L + 1];
        const int i = left.last;
        if (store)
            RecordHistory(historyRow, L + 1, T[i]);
        // Energy balance of the cell around the node, averaged over the step.
        const TFaceCell cell = run.FaceCell(L);
        double Qavg = 0;
        if (cell.cavity >= 0) {
            const TCavity& cav = run.cavities[size_t(cell.cavity)];
            Qavg = 0.5 * cell.sign * (cav.qNow + (cav.hasPrev ? cav.qPrev : cav.qNow));
        }
        // Half of each link's conductance sits at each time level.
        const double hl = 0.5 * cell.f * cell.gLeft, hr = 0.5 * cell.f * cell.gRight;
        A[i] = {-hl, 1 + hl + hr, -hr};
        d[i] = T[i] + hl * (T[i - 1] - T[i]) + hr * (T[i + 1] - T[i]) + cell.f * Qavg;
        // No 100° hold next to a radiation-only cavity.
        if ((left.radiationOnly && left.cavity) || (right.radiationOnly && right.cavity))
            return;
        if (right.max100)
            HoldRowsAt100(i, i, T, A, d);
    }
};

} // namespace

void Calculate1DCrankNicolson()
{
    // Lives only for this call; RunFrame drives the steps through it.
    TCrankNicolsonScheme scheme;
    RunFrame(TFrameOrder::CrankNicolson, scheme);
}
