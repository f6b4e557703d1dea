/*
 * Sets up the per-node state of a run and answers property and boundary questions about nodes.
 * Prepare copies each node's category, builds the λ and heat tables of each category and sets the
 * start temperatures; it needs TimeStep set beforehand. PropertiesOf then evaluates λ and dt/(ρc)
 * over a range of nodes from the current Temperature, through the anonymous NodeProperties loop.
 * PrescribedTemperature3D looks only at the faces a node lies on.
 */
#include "solver3d/Run3D.h"

void TRun3D::Prepare(const TData3D& model)
{
    const std::int64_t N = Grid.NodeCount;
    // Two extra entries so that node numbers 1..N index directly; entries 0 and N + 1 stay 0.
    const size_t size = size_t(N) + 2;
    Category.assign(size, 0);
    for (std::int64_t n = 1; n <= N; ++n)
        Category[size_t(n)] = model.CategorieNummer[size_t(n)];
    Temperature.assign(size, 0.0);
    StepPerCapacity.assign(size, 0.0);
    HintLambda.assign(size, 0);
    HintHeat.assign(size, 0);

    const int categories = model.NCategorien;
    LambdaTable.assign(size_t(categories) + 1, TCategoryTable3D{});
    HeatTable.assign(size_t(categories) + 1, TCategoryTable3D{});
    StepOverDensity.assign(size_t(categories) + 1, 0.0);
    for (int c = 1; c <= categories; ++c) {
        LambdaTable[size_t(c)].Build(model.Labda, c, model.LabdaN[size_t(c)]);
        HeatTable[size_t(c)].Build(model.SW, c, model.SWN[size_t(c)]);
        // The division by ρ is done once per category so that a node only divides by its c: with
        // dt 10 s and ρ 2000 this gives 0.005, and c 1000 then gives a rate of 5e-6.
        StepOverDensity[size_t(c)] = TimeStep / model.SM[size_t(c)];
    }
    for (std::int64_t n = 1; n <= N; ++n)
        Temperature[size_t(n)] = model.StartTemp[Category[size_t(n)]];
}

namespace {

// λ and dt/(ρc) of `count` nodes. (The outputs are parameters: so the compiler
// knows that they overlap no input.)
template <bool Keep>
void NodeProperties(const TRun3D& run, std::int64_t first, std::size_t count,
                    std::uint8_t* __restrict hintLambda, std::uint8_t* __restrict hintHeat,
                    double* __restrict lambda, double* __restrict rate)
{
    const TCategoryTable3D* lambdaTable = run.LambdaTable.data();
    const TCategoryTable3D* heatTable = run.HeatTable.data();
    const double* stepOverDensity = run.StepOverDensity.data();
    const std::uint8_t* category = run.Category.data() + first;
    const double* T = run.Temperature.data() + first;
    for (std::size_t m = 0; m < count; ++m) {
        const int c = category[m];
        // Without Keep the walk starts at segment 0 each time, and the null hint pointers are
        // never touched.
        std::uint8_t hl = Keep ? hintLambda[m] : 0, hh = Keep ? hintHeat[m] : 0;
        lambda[m] = lambdaTable[c].Eval(T[m], hl);
        rate[m] = stepOverDensity[c] / heatTable[c].Eval(T[m], hh);
        if constexpr (Keep) {
            hintLambda[m] = hl;
            hintHeat[m] = hh;
        }
    }
}

} // namespace

void TRun3D::PropertiesOf(std::int64_t first, std::int64_t last, double* lambda, double* rate,
                          bool keepSegments)
{
    if (last < first)
        return;
    // The range is inclusive: first 5 and last 8 give 4 nodes.
    const std::size_t count = std::size_t(last - first + 1);
    if (keepSegments)
        NodeProperties<true>(*this, first, count, HintLambda.data() + first, HintHeat.data() + first, lambda,
                             rate);
    else
        NodeProperties<false>(*this, first, count, nullptr, nullptr, lambda, rate);
}

bool PrescribedTemperature3D(const TRun3D& run, int I, int J, int K, double& temperature)
{
    return PrescribedTemperature3D(run.Grid, run.Faces, I, J, K, temperature);
}

bool PrescribedTemperature3D(const TSolverGrid3D& grid, const TFaceBoundaries3D& faces, int I, int J, int K,
                             double& temperature)
{
    const int idx[3] = {I, J, K};
    double sum = 0;
    int count = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const int last = grid.Axis[size_t(axis)].Count;
        for (bool high : {false, true}) {
            // A node at index 1 lies on the low face and at Count on the high face. Because an
            // axis has at least two nodes, each axis adds at most one face.
            if (idx[axis] != (high ? last : 1))
                continue;
            const TFaceCondition3D& c = faces.Condition(FaceOf3D(axis, high), I, J, K);
            if (c.Kind == TBoundaryKind3D::Prescribed) {
                sum += c.GasTemperature;
                ++count;
            }
        }
    }
    if (count == 0)
        return false;
    // A corner between prescribed faces at 20 and 100 gives 60.
    temperature = sum / count;
    return true;
}
