// Gas temperatures of the faces and partial faces.

#include "Job3D.h"
#include "MessageRecorder.h"
#include "solver1d/BoundaryLoad.h"
#include "solver3d/FaceLoad3D.h"
#include "solver3d/Solver3D.h"

#include <gtest/gtest.h>

#include <cmath>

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

} // namespace
