// Gas temperatures of the faces and partial faces.

#include "Job3D.h"
#include "MessageRecorder.h"
#include "solver1d/BoundaryLoad.h"
#include "solver3d/FaceLoad3D.h"
#include "solver3d/Solver3D.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

void SmallGrid()
{
    NewJob3D();
    SetGridCoordinates3D(Spaced(1.0, 4), Spaced(2.0, 4), Spaced(0.5, 2));
}

double FaceGas(int face, double t, double start = -1)
{
    double g = start;
    bool partial = true, inside = true;
    ComputeFaceLoad(1, 1, 1, face, t, g, partial, inside);
    EXPECT_FALSE(partial);
    EXPECT_FALSE(inside);
    return g;
}

TEST(FaceLoad3D, IsoCurveStartsAtItsStartTemperature)
{
    SmallGrid();
    TTempRandvoorwaarden& bc = BoundaryConditions[0];
    bc.TypeRandvoorwaarde = BcGasOnly;
    bc.TEMPVERLOOP = CurveIso;
    bc.TEMPTNUL = 17.5;
    bc.IsoQDUUR = 60;
    TimeStep3D = 30;
    EXPECT_EQ(FaceGas(0, 0), 17.5);
    EXPECT_NEAR(FaceGas(0, 60), 17.5 + 345 * std::log10(9.0), 1e-6);
}

TEST(FaceLoad3D, BlockCurveHoldsOneStepPastItsDuration)
{
    SmallGrid();
    TTempRandvoorwaarden& bc = BoundaryConditions[3];
    bc.TypeRandvoorwaarde = BcGasAndRadiation;
    bc.TEMPVERLOOP = CurveBlock;
    bc.LUCHTTEMP = 800;
    bc.TEMPTNUL = 20;
    bc.BlokvormigTempVerloop.Qduur = 30;
    TimeStep3D = 60;
    EXPECT_EQ(FaceGas(3, 1800), 800);
    EXPECT_EQ(FaceGas(3, 1860), 800);
    EXPECT_EQ(FaceGas(3, 1860.5), 20);
}

TEST(FaceLoad3D, RadiationOnlyFaceGivesNoGasTemperature)
{
    SmallGrid();
    BoundaryConditions[1].TypeRandvoorwaarde = BcRadiationOnly;
    BoundaryConditions[1].TEMPVERLOOP = CurveConstant;
    BoundaryConditions[1].ConstanteTemp = 300;
    EXPECT_EQ(FaceGas(1, 100, 12.0), 12.0);
}

// The curves the one-dimensional solver computes, and values worked out by hand.
TEST(FaceLoad3D, FireCurvesAsTheOneDimensionalSolverGivesThem)
{
    struct Case {
        int curve;
        double minutes, expected; // expected < -999: no hand value
    };
    const double hc10 = 20 + 1080 * (1 - 0.325 * std::exp(-1.67) - 0.675 * std::exp(-25.0));
    const double hcm10 = 20 + 1280 * (1 - 0.325 * std::exp(-1.67) - 0.675 * std::exp(-25.0));
    const Case cases[] = {{CurveEurocodeHydrocarbon, 10, hc10},
                          {CurveHcm, 10, hcm10},
                          {CurveRabtZtv, 5, 1200},
                          {CurveRabtZtv, 2.5, 600},
                          {CurveRabtZtv, 100, -1000},
                          {CurveRws, 7, -1000},
                          {CurveEurocodeHydrocarbon, 55, -1000}};
    for (const Case& c : cases) {
        SmallGrid();
        for (int face : {4, 0}) {
            TTempRandvoorwaarden& bc = BoundaryConditions[size_t(face)];
            bc.TypeRandvoorwaarde = BcGasOnly;
            bc.TEMPVERLOOP = c.curve;
            bc.TEMPTNUL = 20;
            bc.EuroCodeDuur = bc.DuurGemodificeerdeKromme = 120;
            bc.RWSBrandkromme.QDuurTan = 120;
            RabtZtvTrain[size_t(face)] = true;
        }
        TimeStep3D = 10;
        double oneD = -1, radiation = 0;
        ComputeBoundaryLoad(0, oneD, radiation, c.minutes * 60);
        const double g = FaceGas(4, c.minutes * 60);
        EXPECT_EQ(g, oneD) << "curve " << c.curve << " at " << c.minutes;
        if (c.expected > -999) {
            EXPECT_NEAR(g, c.expected, 1e-9) << "curve " << c.curve << " at " << c.minutes;
        }
    }
}

// Face 1 (Z max, 1 × 2 m) loaded on x 0.1..0.6, y 0.2..1.2: the nodes inside
// the polygon heat in the first step, the rest (a virtual continuation)
// keeps exactly its start temperature.
TEST(FaceLoad3D, PartialFaceHeatsOnlyTheNodesInsideItsPolygon)
{
    SmallGrid();
    SetGasFace(1, 500, 25);
    TData3D& m = Model3D;
    const double alpha[5] = {0, 0.1, 0.1, 0.6, 0.6}, beta[5] = {0, 0.1, 0.6, 0.6, 0.1};
    for (int p = 1; p <= 4; ++p) {
        m.α[size_t(p)][1] = alpha[p];
        m.β[size_t(p)][1] = beta[p];
    }
    m.RestVanDeRand[1] = 2;
    SetTimes({1}, 1);
    MessageRecorder messages;
    Calculate3D(m.TN3D);
    ASSERT_FALSE(StopRequested);
    for (int I = 1; I <= 5; ++I) {
        for (int J = 1; J <= 5; ++J) {
            const bool inside = (I == 2 || I == 3) && (J == 2 || J == 3);
            if (inside) {
                EXPECT_GT(Result3D(1, I, J, 3), 20.0) << I << "," << J;
            } else {
                EXPECT_EQ(Result3D(1, I, J, 3), 20.0) << I << "," << J;
            }
            EXPECT_EQ(Result3D(1, I, J, 1), 20.0);
        }
    }
    bool partial = false, in = false;
    double g = 0;
    ComputeFaceLoad(5, 5, 3, 1, 0, g, partial, in);
    EXPECT_TRUE(partial);
    EXPECT_FALSE(in);
    ComputeFaceLoad(2, 2, 3, 1, 0, g, partial, in);
    EXPECT_TRUE(in);
    EXPECT_EQ(g, 500);
}

// The rest of a partial face with air (code 0) exchanges with TempLucht; with
// code 1 it takes TempVast.
TEST(FaceLoad3D, RestOfPartialFaceTakesAirOrFixedTemperature)
{
    for (int code : {0, 1}) {
        SmallGrid();
        SetGasFace(2, 20, 25);
        TData3D& m = Model3D;
        m.α[3][2] = m.α[4][2] = 0.5; // the polygon covers y up to 1 m
        m.RestVanDeRand[2] = std::uint8_t(code);
        m.TempLucht[2] = 300;
        m.TempVast[2] = 150;
        SetTimes({1}, 1);
        Calculate3D(m.TN3D);
        ASSERT_FALSE(StopRequested);
        EXPECT_EQ(Result3D(1, 1, 2, 2), 20.0);
        if (code == 1) {
            EXPECT_EQ(Result3D(1, 1, 5, 2), 150.0);
        } else {
            EXPECT_GT(Result3D(1, 1, 5, 2), 20.0);
        }
    }
}


// Face 1 (Z max, 1 × 2 m) with the polygon α, β (points 1..4) and a rest
// that stays at its start temperature (a virtual continuation).
void SetFacePolygon(const std::array<double, 4>& alpha, const std::array<double, 4>& beta)
{
    for (int p = 1; p <= 4; ++p) {
        Model3D.α[size_t(p)][1] = alpha[size_t(p - 1)];
        Model3D.β[size_t(p)][1] = beta[size_t(p - 1)];
    }
    Model3D.RestVanDeRand[1] = 2;
}

// The field after one minute of a 500 °C gas on face 1 with the polygon given.
std::vector<double> FirePolygonRun(const std::array<double, 4>& alpha, const std::array<double, 4>& beta)
{
    SmallGrid();
    SetGasFace(1, 500, 25);
    SetFacePolygon(alpha, beta);
    SetTimes({1}, 1);
    Calculate3D(Model3D.TN3D);
    EXPECT_FALSE(StopRequested);
    return Model3D.TN3D.at(1);
}

// A polygon through the face's four corners, in any order that goes round
// the face and within rounding of them, is the whole face: every node of it
// takes the fire, exactly as with the default polygon. Orders that cross
// over, a corner left out, or a strip of a millionth are partial faces.
TEST(FaceLoad3D, PolygonOfTheWholeFaceInAnyCornerOrderIsTheWholeFace)
{
    const std::vector<double> whole = FirePolygonRun({0, 0, 1, 1}, {0, 1, 1, 0});
    struct Case {
        const char* name;
        std::array<double, 4> alpha, beta;
        bool partial;
    };
    const double e = 1e-14;
    const Case cases[] = {
        {"default", {0, 0, 1, 1}, {0, 1, 1, 0}, false},
        {"the other way round", {0, 1, 1, 0}, {0, 0, 1, 1}, false},
        {"from the far corner", {1, 1, 0, 0}, {1, 0, 0, 1}, false},
        {"from the corner (1, 0), the other way", {1, 0, 0, 1}, {0, 0, 1, 1}, false},
        {"a rounding off the corners", {e, -e, 1 - e, 1 + e}, {-e, 1 - e, 1 + e, e}, false},
        {"crossing over", {0, 1, 0, 1}, {0, 1, 1, 0}, true},
        {"a corner twice", {0, 0, 1, 0}, {0, 1, 1, 0}, true},
        {"short of the side by a millionth", {0, 0, 0.999999, 0.999999}, {0, 1, 1, 0}, true},
    };
    for (const Case& c : cases) {
        SmallGrid();
        SetFacePolygon(c.alpha, c.beta);
        EXPECT_EQ(PartialFace3D(Model3D, 1), c.partial) << c.name;
        bool partial = !c.partial, inside = true;
        double g = 0;
        ComputeFaceLoad(5, 5, 3, 1, 0, g, partial, inside);
        EXPECT_EQ(partial, c.partial) << c.name;
        if (!c.partial) {
            EXPECT_EQ(FirePolygonRun(c.alpha, c.beta), whole) << c.name;
        }
    }
    // The fire reaches every node of the face, its edges and corners too.
    for (int I = 1; I <= 5; ++I)
        for (int J = 1; J <= 5; ++J)
            EXPECT_GT(whole[size_t(((I - 1) * 5 + J - 1) * 3 + 3)], 20.0) << I << "," << J;
}

// Nodes on the boundary of a partial face's polygon, its corners included,
// lie inside it and take the fire; a node a rounding outside a side too.
TEST(FaceLoad3D, NodesOnThePolygonsBoundaryAreInside)
{
    // x 0..0.5 of 1 m and y 0.5..2 of 2 m (nodes every 0.25 and 0.5 m),
    // given from the corner (0.5, 0.5) clockwise and a rounding short of x = 0.5.
    const double e = 1e-14;
    const std::array<double, 4> alpha = {0.5 - e, 0, 0, 0.5 - e}, beta = {0.25, 0.25, 1, 1};
    const std::vector<double> field = FirePolygonRun(alpha, beta);
    for (int I = 1; I <= 5; ++I) {
        for (int J = 1; J <= 5; ++J) {
            const bool inside = I <= 3 && J >= 2;
            const double T = field[size_t(((I - 1) * 5 + J - 1) * 3 + 3)];
            if (inside) {
                EXPECT_GT(T, 20.0) << I << "," << J;
            } else {
                EXPECT_EQ(T, 20.0) << I << "," << J;
            }
            bool partial = false, in = !inside;
            double g = 0;
            ComputeFaceLoad(I, J, 3, 1, 0, g, partial, in);
            EXPECT_TRUE(partial);
            EXPECT_EQ(in, inside) << I << "," << J;
        }
    }
}


// A polygon without area, at one place or along a line of nodes, loads no
// node: the whole face keeps its start temperature.
TEST(FaceLoad3D, PolygonWithoutAreaLoadsNoNode)
{
    struct Case {
        const char* name;
        std::array<double, 4> alpha, beta;
    };
    const Case cases[] = {
        {"all points at the corner (0, 0)", {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"along the side x = 0", {0, 0, 0, 0}, {0, 1, 1, 0}},
        {"along the middle line y = 1 m", {0, 0.5, 1, 0.25}, {0.5, 0.5, 0.5, 0.5}},
    };
    for (const Case& c : cases) {
        const std::vector<double> field = FirePolygonRun(c.alpha, c.beta);
        for (int I = 1; I <= 5; ++I)
            for (int J = 1; J <= 5; ++J)
                EXPECT_EQ(field[size_t(((I - 1) * 5 + J - 1) * 3 + 3)], 20.0) << c.name << ": " << I << "," << J;
    }
}

} // namespace

// A column along X whose face at X = 0 is all rest (its polygon holds no
// node): the rest exchanges with its air through its own coefficient, not
// through the face's, in every method. With the rest's α the column is the
// series solution of a slab heated on one side; with α = 0 it stays as it was.
TEST(FaceLoad3D, RestOfPartialFaceUsesItsOwnTransferCoefficient)
{
    const double L = 0.1, lambda = 1.0, rho = 1000, c = 1000, Tg = 100, T0 = 0;
    const double minutes = 3000.0 / 60;
    for (int method : {1, 2, 5}) {
        for (double restAlpha : {50.0, 0.0}) {
            NewJob3D();
            Method3D = method;
            SetGridCoordinates3D(Spaced(L, 20), {0, 0.01}, {0, 0.01});
            SetCategory3D(1, lambda, rho, c, T0);
            SetGasFace(2, 1000, 500); // the polygon's fire, which loads no node
            TData3D& m = Model3D;
            for (int p = 1; p <= 4; ++p)
                m.α[size_t(p)][2] = m.β[size_t(p)][2] = 0;
            m.RestVanDeRand[2] = 0;
            m.TempLucht[2] = Tg;
            m.Alpha[2] = restAlpha;
            SetTimes({minutes}, 1000);
            Calculate3D(m.TN3D);
            ASSERT_FALSE(StopRequested) << "method " << method;
            const double fourier = lambda / (rho * c) * minutes * 60 / (L * L);
            for (int I = 1; I <= 21; ++I) {
                const double x = L * (I - 1) / 20;
                const double exact = restAlpha == 0
                                         ? T0
                                         : Tg + (T0 - Tg) * SlabRatio(restAlpha * L / lambda, (L - x) / L, fourier);
                // h = L/20 and 1000 steps: well within 0.1 K of the 100 K rise.
                EXPECT_NEAR(Result3D(1, I, 2, 2), exact, 0.1)
                    << "method " << method << " rest α " << restAlpha << " x " << x;
            }
        }
    }
}
