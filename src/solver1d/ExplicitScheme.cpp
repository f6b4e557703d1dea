// Explicit scheme: new temperatures straight from the old ones.

#include "solver1d/BoundaryLoad.h"
#include "solver1d/Solver1DRun.h"

#include <algorithm>

using namespace solver1d;

namespace {

// Computes each new temperature from the old ones alone, so no system is solved.
class TExplicitScheme final : public IScheme {
public:
    // Reads old temperatures from NodeWork and writes new ones into NodeTemp, then copies them
    // back so the next step starts from them. Returns false when StartStep refuses.
    bool Step(TRun& run, bool store, int historyRow) override
    {
        const int N = run.N;
        const double* T = NodeWork.data(); // old temperatures
        double* Tn = NodeTemp.data();      // new temperatures
        if (!StartStep(run, T, false))
            return false;
        const double dt = TimeStep;

        for (int side = 0; side < 2; ++side) {
            // Each side's boundary load is updated before its surface node reads run.gas.
            ComputeBoundaryLoad(side, run.gas[side], run.radiation[side], CurrentTime);
            Surface(side, run, T, Tn);
        }

        const double* kOwn = run.kOwn.data();
        const double* cOwn = run.cOwn.data();
        for (int L = 1; L <= LayerCount; ++L) {
            const auto [ld, dtRho, inv, inv4, lo, hi, kBefore] = InteriorNodes(run, L, dt);
            double kLeft = kBefore;
            for (int i = lo; i <= hi; ++i) {
                const double R = dtRho / cOwn[i];
                const double lap = T[i - 1] - 2 * T[i] + T[i + 1];
                const double grad = (kOwn[i + 1] - kLeft) * inv4 * (T[i + 1] - T[i - 1]);
                Tn[i] = T[i] + R * (kOwn[i] * inv * lap + grad);
                // Node i becomes the left neighbour of the next node, starting from kBefore.
                kLeft = kOwn[i];
            }
            if (ld.max100)
                for (int i = lo; i <= hi; ++i)
                    if (Tn[i] > 100)
                        Tn[i] = 100;
            if (L < LayerCount) {
                const TLayerData& right = run.layer[L + 1];
                const int i = ld.last;
                const TFaceCell cell = run.FaceCell(L);
                const double Q = cell.cavity >= 0 ? cell.sign * run.cavities[size_t(cell.cavity)].qNow : 0.0;
                // Interface node from its cell energy balance, with the cavity flux of this step
                // only.
                Tn[i] = T[i] + cell.f * (cell.gLeft * (T[i - 1] - T[i]) + cell.gRight * (T[i + 1] - T[i]) + Q);
                if (right.max100 && Tn[i] > 100)
                    Tn[i] = 100;
                if (store)
                    RecordHistory(historyRow, L + 1, Tn[i]);
            }
        }
        // Unlike the implicit schemes, the history gets the new temperatures.
        if (store)
            RecordSurfaceHistory(historyRow, Tn, N);
        std::copy(Tn + 1, Tn + N + 1, NodeWork.data() + 1);
        return true;
    }

private:
    // Updates surface node 1 or N from a half cell that borders its inner neighbour.
    static void Surface(int side, const TRun& run, const double* T, double* Tn)
    {
        const int N = run.N;
        const int node = side == 0 ? 1 : N;
        const int inner = side == 0 ? 2 : N - 1;
        const TLayerData& ld = run.layer[side == 0 ? 1 : LayerCount];
        const TTempRandvoorwaarden& bc = BoundaryConditions[side];
        const double Tg = run.gas[side];
        if (bc.DirectOpgelegdeTemp) {
            Tn[node] = Tg;
            RecordHeatFlux(side, ConductionEstimate(side, run, T), 0);
            return;
        }
        const double Ts = T[node];
        const double q = SurfaceFlux(side, Ts, Tg, run.radiation[side]);
        const double k = run.kOwn[node];
        const double c = run.cOwn[node];
        const bool convection = bc.TypeRandvoorwaarde != BcRadiationOnly;
        const double flux = convection ? bc.Alfa * (Tg - Ts) + q : q;
        // Half cell: conduction to the inner node and the surface flux.
        // With the change of conductivity over the half cell, its link conducts
        // with the mean conductivity of its two ends, on either side.
        double dT = 2 * k * (T[inner] - Ts) / ld.dx2 + 2 * flux / ld.dx;
        // Adds (k_inner - k)·ΔT/dx², so that the total becomes (k + k_inner)·ΔT/dx², twice the
        // mean of the two conductivities.
        dT += (run.kOwn[inner] - k) * (T[inner] - Ts) / ld.dx2;
        Tn[node] = Ts + TimeStep / (ld.rho * c) * dT;
        // The convective part is reported with the new surface temperature, the flux q with the
        // old one.
        const double total = convection ? bc.Alfa * (Tg - Tn[node]) + q : q;
        RecordHeatFlux(side, total, q);
    }
};

} // namespace

void Calculate1DExplicit()
{
    // Lives only for this call; RunFrame drives the steps through it.
    TExplicitScheme scheme;
    RunFrame(TFrameOrder::Explicit, scheme);
}
