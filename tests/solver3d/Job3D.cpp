/*
 * Builds three-dimensional test jobs in code by writing straight into the shared Model3D and
 * BoundaryConditions, reads results back from Model3D.TN3D, and gives a series solution to compare
 * with. NewJob3D must come first, since it resets the job and turns every face virtual.
 * SetGridCoordinates3D must come before SetNodeCategory3D, because it sizes the category array
 * that the node index runs over. SetNodeCategory3D and Result3D share one node numbering: 1-based,
 * with K running fastest.
 */
#include "Job3D.h"
#include "solver3d/ParallelFor3D.h"
#include "solver3d/Solver3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

void NewJob3D()
{
    Mode3D = true;
    InitializeJobData();
    SetDefaultBoundaryConditions(true);
    Method3D = 5;
    Model3D.NCategorien = 1;
    Model3D.AantalBlokkenXRichting = Model3D.AantalBlokkenYRichting = Model3D.AantalBlokkenZRichting = 1;
    for (int f = 0; f < FaceCount3D; ++f) {
        // Polygon corners 1 to 4 are set to (0,0), (0,1), (1,1), (1,0), which is the whole unit
        // face; the face-part tests narrow these same corners to a middle quarter.
        Model3D.α[1][size_t(f)] = 0, Model3D.β[1][size_t(f)] = 0;
        Model3D.α[2][size_t(f)] = 0, Model3D.β[2][size_t(f)] = 1;
        Model3D.α[3][size_t(f)] = 1, Model3D.β[3][size_t(f)] = 1;
        Model3D.α[4][size_t(f)] = 1, Model3D.β[4][size_t(f)] = 0;
        Model3D.BrandInclBoltzMannStraling[size_t(f)] = false;
        SetVirtualFace(f);
    }
    SetCategory3D(1, 1.0, 1000.0, 1000.0, 20.0);
}

std::vector<double> Spaced(double length, int n)
{
    std::vector<double> v;
    // Gives n + 1 points: Spaced(0.2, 5) is 0, 0.04, 0.08, 0.12, 0.16, 0.2.
    for (int i = 0; i <= n; ++i)
        v.push_back(length * i / n);
    return v;
}

void SetGridCoordinates3D(const std::vector<double>& x, const std::vector<double>& y,
                          const std::vector<double>& z)
{
    TData3D& m = Model3D;
    m.NX = int(x.size());
    m.NY = int(y.size());
    m.NZ = int(z.size());
    m.RasterCoordinaten.assign(
        x.size(), std::vector<std::vector<VectorType>>(y.size(), std::vector<VectorType>(z.size())));
    for (size_t i = 0; i < x.size(); ++i)
        for (size_t j = 0; j < y.size(); ++j)
            for (size_t k = 0; k < z.size(); ++k)
                m.RasterCoordinaten[i][j][k] = {x[i], y[j], z[k]};
    // Slot 0 is unused so that the 1-based node index fits; every node starts in category 1.
    m.CategorieNummer.assign(x.size() * y.size() * z.size() + 1, 1);
    m.CategorieNummer[0] = 0;
}

void SetCategory3D(int c, double lambda, double rho, double heat, double start)
{
    TData3D& m = Model3D;
    // Arrays only grow: they keep room for every category already set, and slot 0 stays unused.
    const size_t n = size_t(std::max(c, m.NCategorien)) + 1;
    m.NCategorien = int(n) - 1;
    m.Labda.resize(n);
    m.SW.resize(n);
    m.LabdaN.resize(n);
    m.SWN.resize(n);
    m.SM.resize(n);
    m.StartTemp.resize(n);
    // A one-point table at 20 °C (count 1 below) makes the property constant; entry 0 is the
    // unused slot, as in the longer tables the tests write.
    m.Labda[size_t(c)] = {{0, 0}, {20, lambda}};
    m.SW[size_t(c)] = {{0, 0}, {20, heat}};
    m.LabdaN[size_t(c)] = m.SWN[size_t(c)] = 1;
    m.SM[size_t(c)] = rho;
    m.StartTemp[size_t(c)] = start;
}

void SetNodeCategory3D(int I, int J, int K, int c)
{
    const TData3D& m = Model3D;
    // With NY = 4 and NZ = 5, node (2, 1, 1) maps to 1·20 + 0 + 1 = 21.
    Model3D.CategorieNummer[size_t((I - 1) * m.NY * m.NZ + (J - 1) * m.NZ + K)] = std::uint8_t(c);
}

void SetVirtualFace(int face)
{
    TTempRandvoorwaarden& bc = BoundaryConditions[size_t(face)];
    bc.VirtueleRand = true;
    bc.DirectOpgelegdeTemp = false;
}

void SetGasFace(int face, double gas, double alpha, bool radiation, double eps)
{
    TTempRandvoorwaarden& bc = BoundaryConditions[size_t(face)];
    bc.VirtueleRand = false;
    bc.DirectOpgelegdeTemp = false;
    bc.TypeRandvoorwaarde = radiation ? BcGasAndRadiation : BcGasOnly;
    bc.TEMPVERLOOP = CurveConstant;
    bc.ConstanteTemp = gas;
    // The start temperature of the curve is also the gas value, so a constant face stays at that
    // value from time zero.
    bc.TEMPTNUL = gas;
    bc.Alfa = alpha;
    Model3D.BrandInclBoltzMannStraling[size_t(face)] = radiation;
    Model3D.EmissieOpp[size_t(face)] = eps;
}

void SetPrescribedFace(int face, double temperature)
{
    // The face keeps the gas setup with α 0, and only the direct flag makes its temperature
    // prescribed.
    SetGasFace(face, temperature, 0.0);
    BoundaryConditions[size_t(face)].DirectOpgelegdeTemp = true;
}

double Result3D(int row, int I, int J, int K)
{
    const TData3D& m = Model3D;
    // at() throws on a row or node outside the results, rather than reading past them.
    return m.TN3D.at(size_t(row)).at(size_t((I - 1) * m.NY * m.NZ + (J - 1) * m.NZ + K));
}

double SlabRatio(double biot, double xi, double fourier)
{
    double sum = 0;
    for (int n = 0; n < 200; ++n) {
        // Root of ζ·tan ζ = Bi in (nπ, nπ + π/2), by bisection.
        double lo = n * std::numbers::pi + 1e-12, hi = n * std::numbers::pi + std::numbers::pi / 2 - 1e-12;
        for (int it = 0; it < 200; ++it) {
            const double mid = 0.5 * (lo + hi);
            (mid * std::tan(mid) < biot ? lo : hi) = mid;
        }
        const double z = 0.5 * (lo + hi);
        const double c = 4 * std::sin(z) / (2 * z + std::sin(2 * z));
        sum += c * std::exp(-z * z * fourier) * std::cos(z * xi);
    }
    return sum;
}

TPlotTempArray RunMixedModel3D(int method, int steps, int threads)
{
    NewJob3D();
    Method3D = method;
    SetGridCoordinates3D(Spaced(0.3, 13), {0, 0.02, 0.05, 0.1, 0.12, 0.2, 0.3}, Spaced(0.2, 9));
    SetCategory3D(2, 45, 7850, 600, 20);
    Model3D.Labda[1] = {{0, 0}, {20, 1.6}, {400, 1.1}, {1200, 0.6}};
    Model3D.LabdaN[1] = 3;
    Model3D.SW[1] = {{0, 0}, {20, 900}, {100, 1200}, {200, 1000}};
    Model3D.SWN[1] = 3;
    for (int I = 4; I <= 9; ++I)
        for (int J = 2; J <= 5; ++J)
            SetNodeCategory3D(I, J, 5, 2);
    SetGasFace(0, 900, 25, true, 0.7);
    SetGasFace(2, 20, 4);
    SetPrescribedFace(5, 300);
    SetGasFace(1, 600, 10);
    // Moving corners 3 and 4 to α 0.5 limits the heat transfer to half of face 1; the rest of that
    // face is air at 50 °C.
    Model3D.α[3][1] = Model3D.α[4][1] = 0.5;
    Model3D.RestVanDeRand[1] = 0;
    Model3D.TempLucht[1] = 50;
    SetTimes({5, 10}, steps);
    SetSolverThreads3D(threads);
    Calculate3D(Model3D.TN3D);
    // Resets the thread count so later jobs in the same process run with the default.
    SetSolverThreads3D(0);
    EXPECT_FALSE(StopRequested);
    return Model3D.TN3D;
}
