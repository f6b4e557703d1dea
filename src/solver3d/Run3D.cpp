#include "solver3d/Run3D.h"

void TRun3D::Prepare(const TData3D& model)
{
    const std::int64_t N = Grid.NodeCount;
    const size_t size = size_t(N) + 2;
    Category.assign(size, 0);
    for (std::int64_t n = 1; n <= N; ++n)
        Category[size_t(n)] = model.CategorieNummer[size_t(n)];
    Temperature.assign(size, 0.0);
    Conductivity.assign(size, 0.0);
    SpecificHeat.assign(size, 0.0);
    StepPerCapacity.assign(size, 0.0);
    HintLambda.assign(size, 0);
    HintHeat.assign(size, 0);

    const int categories = model.NCategorien;
    LambdaTable.assign(size_t(categories) + 1, TCategoryTable3D{});
    HeatTable.assign(size_t(categories) + 1, TCategoryTable3D{});
    Density.assign(size_t(categories) + 1, 0.0);
    for (int c = 1; c <= categories; ++c) {
        LambdaTable[size_t(c)].Build(model.Labda, c, model.LabdaN[size_t(c)]);
        HeatTable[size_t(c)].Build(model.SW, c, model.SWN[size_t(c)]);
        Density[size_t(c)] = model.SM[size_t(c)];
    }
    StepOverDensity.assign(size, 0.0);
    for (std::int64_t n = 1; n <= N; ++n)
        StepOverDensity[size_t(n)] = TimeStep / Density[Category[size_t(n)]];
    for (std::int64_t n = 1; n <= N; ++n)
        Temperature[size_t(n)] = model.StartTemp[Category[size_t(n)]];
}

namespace {

// The outputs as parameters: so the compiler knows that they overlap no input.
void NodeProperties(const TCategoryTable3D* lambdaTable, const TCategoryTable3D* heatTable,
                    const std::uint8_t* category, const double* T, const double* stepOverDensity,
                    std::uint8_t* __restrict hintLambda, std::uint8_t* __restrict hintHeat,
                    double* __restrict lambda, double* __restrict heat, double* __restrict rate,
                    std::int64_t first, std::int64_t last)
{
    for (std::int64_t n = first; n <= last; ++n) {
        const int c = category[n];
        const double t = T[n];
        lambda[n] = lambdaTable[c].Eval(t, hintLambda[n]);
        const double h = heatTable[c].Eval(t, hintHeat[n]);
        heat[n] = h;
        rate[n] = stepOverDensity[n] / h;
    }
}

} // namespace

void TRun3D::EvaluateProperties(std::int64_t first, std::int64_t last)
{
    NodeProperties(LambdaTable.data(), HeatTable.data(), Category.data(), Temperature.data(),
                   StepOverDensity.data(), HintLambda.data(), HintHeat.data(), Conductivity.data(),
                   SpecificHeat.data(), StepPerCapacity.data(), first, last);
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
    temperature = sum / count;
    return true;
}

void NodeFourierNumbers3D(const TRun3D& run, int I, int J, int K, double& Rx, double& Ry, double& Rz)
{
    const std::int64_t n = run.Grid.Node(I, J, K);
    const double f = run.StepOverCapacity(n) * run.Conductivity[size_t(n)];
    const int idx[3] = {I, J, K};
    double r[3];
    for (int a = 0; a < 3; ++a) {
        const TAxis3D& axis = run.Grid.Axis[size_t(a)];
        const double h = 0.5 * (axis.HMinus[size_t(idx[a])] + axis.HPlus[size_t(idx[a])]);
        r[a] = f / (h * h);
    }
    Rx = r[0];
    Ry = r[1];
    Rz = r[2];
}
