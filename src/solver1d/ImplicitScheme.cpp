// Fully implicit scheme: one tridiagonal solve per step, properties at the
// start-of-step temperatures.

#include "solver1d/Solver1DRun.h"

#include <algorithm>

using namespace solver1d;

namespace {

class TImplicitScheme final : public IScheme {
public:
    bool Step(TRun& run, bool store, int historyRow) override
    {
        const int N = run.N;
        double* T = NodeTemp.data(); // start-of-step temperatures, then the solution
        double* d = NodeWork.data(); // right-hand side; holds T at the start of the step
        if (!StartStep(run, T, true))
            return false;
        TAMatRow* A = CoefficientMatrix.data();
        const double dt = TimeStep;

        for (int side = 0; side < 2; ++side)
            PutImplicitSurfaceRow(side, run, T, A, d);
        if (store)
            RecordSurfaceHistory(historyRow, T, N);

        const double* kOwn = run.kOwn.data();
        const double* cOwn = run.cOwn.data();
        for (int L = 1; L <= LayerCount; ++L) {
            const auto [ld, dtRho, inv, inv4, lo, hi, kBefore] = InteriorNodes(run, L, dt);
            double kLeft = kBefore;
            // Next to an interface or the right surface the gradient term uses
            // that node's conductivity in this layer's table, as inside the layer.
            for (int i = lo; i <= hi; ++i) {
                const double R = dtRho / cOwn[i];
                const double K = kOwn[i] * inv;
                const double G = (kOwn[i + 1] - kLeft) * inv4;
                A[i] = {-R * (K - G), 1 + 2 * R * K, -R * (K + G)};
                kLeft = kOwn[i];
            }
            if (ld.max100)
                HoldRowsAt100(lo, hi, T, A, d);
            if (L < LayerCount)
                InterfaceRow(run, L, T, A, d, store, historyRow);
        }

        SolveTridiagonal(CoefficientMatrix, N, d, T);
        std::copy(T + 1, T + N + 1, d + 1);
        return true;
    }

private:
    static void InterfaceRow(const TRun& run, int L, const double* T, TAMatRow* A, double* d, bool store,
                             int historyRow)
    {
        const TLayerData& left = run.layer[L];
        const TLayerData& right = run.layer[L + 1];
        const int i = left.last;
        if (store)
            RecordHistory(historyRow, L + 1, T[i]);
        // Energy balance of the cell around the node, at the new time level.
        const TFaceCell cell = run.FaceCell(L);
        const double Q = cell.cavity >= 0 ? cell.sign * run.cavities[size_t(cell.cavity)].qNow : 0.0;
        A[i] = {-cell.f * cell.gLeft, 1 + cell.f * (cell.gLeft + cell.gRight), -cell.f * cell.gRight};
        d[i] = T[i] + cell.f * Q;
        if ((left.radiationOnly && left.cavity) || (right.radiationOnly && right.cavity))
            return;
        if (right.max100)
            HoldRowsAt100(i, i, T, A, d);
    }
};

} // namespace

void Calculate1DImplicit()
{
    TImplicitScheme scheme;
    RunFrame(TFrameOrder::Implicit, scheme);
}
