#include "solver3d/FaceLoad3D.h"

#include "app/FacePolygon3D.h"
#include "charts/PlotGeometry.h"
#include "solver1d/BoundaryLoad.h"
#include "solver3d/Solver3D.h"
#include "solver3d/Texts3D.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The polygon of a partial face and the in-plane place of a node on it.
struct TFacePlane {
    std::array<VectorTyp2D, 4> polygon;
    VectorTyp2D point;
    double tolerance = 0; // m
};

// Body lengths along the face's two in-plane axes, from the last node of each axis.
TFacePlane FacePlane(const TData3D& m, int face, double x, double y, double z)
{
    const auto& rc = m.RasterCoordinaten;
    const double lx = rc[size_t(m.NX) - 1][0][0].x, ly = rc[0][size_t(m.NY) - 1][0].y,
                 lz = rc[0][0][size_t(m.NZ) - 1].z;
    const int axis = FaceAxis3D(face);
    const double A = axis == 0 ? ly : lx;
    const double B = axis == 2 ? ly : lz;
    TFacePlane f;
    for (int p = 1; p <= 4; ++p)
        f.polygon[size_t(p) - 1] = {m.α[size_t(p)][size_t(face)] * A, m.β[size_t(p)][size_t(face)] * B};
    f.point = axis == 2 ? VectorTyp2D{x, y} : axis == 0 ? VectorTyp2D{y, z} : VectorTyp2D{x, z};
    f.tolerance = kFaceFractionTolerance * std::max(std::fabs(A), std::fabs(B));
    return f;
}

// The distance from p to the segment a-b.
double SegmentDistance(const VectorTyp2D& a, const VectorTyp2D& b, const VectorTyp2D& p)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double s = 0;
    if (length2 > 0)
        s = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0);
    return std::hypot(p.x - (a.x + s * dx), p.y - (a.y + s * dy));
}

// True when the polygon covers some area: three of its points do not lie on
// one line (within rounding of the face's size).
bool HasArea(const TFacePlane& f)
{
    static constexpr int triples[4][3] = {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}};
    for (const auto& t : triples) {
        const VectorTyp2D& a = f.polygon[size_t(t[0])];
        const VectorTyp2D& b = f.polygon[size_t(t[1])];
        const VectorTyp2D& c = f.polygon[size_t(t[2])];
        const double cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        const double length = std::max({std::hypot(b.x - a.x, b.y - a.y), std::hypot(c.x - a.x, c.y - a.y),
                                         std::hypot(c.x - b.x, c.y - b.y)});
        if (std::fabs(cross) > f.tolerance * length)
            return true;
    }
    return false;
}

// Whether the node lies inside the polygon or on its boundary. A polygon
// without area (its points on one line or at one place) holds no node.
bool InFacePolygon(const TFacePlane& f)
{
    if (!HasArea(f))
        return false;
    for (size_t p = 0; p < 4; ++p)
        if (SegmentDistance(f.polygon[p], f.polygon[(p + 1) % 4], f.point) <= f.tolerance)
            return true;
    return PointInPolygon(f.polygon, 4, f.point);
}

bool GasLoad(const TTempRandvoorwaarden& bc)
{
    return bc.TypeRandvoorwaarde == BcGasOnly || bc.TypeRandvoorwaarde == BcGasAndRadiation;
}

} // namespace

void ComputeFaceLoad(int I, int J, int K, int Face, double Time, double& GasTemperature, bool& PartialFace,
                     bool& InsidePolygon)
{
    const TData3D& m = Model3D;
    PartialFace = false;
    InsidePolygon = false;
    if (PartialFace3D(m, Face)) {
        PartialFace = true;
        const VectorType& c = m.RasterCoordinaten[size_t(I) - 1][size_t(J) - 1][size_t(K) - 1];
        const TFacePlane f = FacePlane(m, Face, c.x, c.y, c.z);
        InsidePolygon = InFacePolygon(f);
    }
    const TTempRandvoorwaarden& bc = BoundaryConditions[size_t(Face)];
    if (!GasLoad(bc))
        return;
    if (PartialFace && !InsidePolygon) {
        if (m.RestVanDeRand[size_t(Face)] == 0)
            GasTemperature = m.TempLucht[size_t(Face)];
        else if (m.RestVanDeRand[size_t(Face)] == 1)
            GasTemperature = m.TempVast[size_t(Face)];
        return;
    }
    CurveGasTemperature(bc, RabtZtvTrain[size_t(Face)], Time, TimeStep3D, GasTemperature);
}

int FaceFault3D(const TData3D& m, const std::vector<TTempRandvoorwaarden>& conditions, int face)
{
    const TTempRandvoorwaarden& bc = conditions[size_t(face)];
    if (bc.VirtueleRand)
        return 0;
    if (!GasLoad(bc))
        return Text3D::RadiationOnlyFace;
    if (bc.TEMPVERLOOP < CurveBlock || bc.TEMPVERLOOP > CurveRabtZtv)
        return Text3D::NoGasCurve;
    if (!GasCurveTableUsable(bc))
        return LoadTablePointsText;
    const bool partial = PartialFace3D(m, face);
    if (partial && m.RestVanDeRand[size_t(face)] > 2)
        return Text3D::UnknownRestCode;
    const bool radiation = m.BrandInclBoltzMannStraling[size_t(face)];
    const double eps = m.EmissieOpp[size_t(face)];
    if (!bc.DirectOpgelegdeTemp || partial) {
        if (!(bc.Alfa >= 0) || !std::isfinite(bc.Alfa) || (radiation && !(eps >= 0 && eps <= 1)))
            return Text3D::BadTransfer;
    }
    if (partial && m.RestVanDeRand[size_t(face)] == 0 && !bc.DirectOpgelegdeTemp) {
        const double restAlpha = m.Alpha[size_t(face)];
        if (!(restAlpha >= 0) || !std::isfinite(restAlpha))
            return Text3D::BadTransfer;
    }
    return 0;
}

void TFaceBoundaries3D::Prepare(const TData3D& m, const std::vector<TTempRandvoorwaarden>& conditions,
                                const TSolverGrid3D& grid)
{
    for (int face = 0; face < FaceCount3D; ++face) {
        Face& f = faces_[size_t(face)];
        f = Face{};
        f.bc = conditions[size_t(face)];
        f.rabtTrain = RabtZtvTrain[size_t(face)];
        const TTempRandvoorwaarden& bc = f.bc;
        const double epsSigma =
            m.BrandInclBoltzMannStraling[size_t(face)] ? m.EmissieOpp[size_t(face)] * StefanBoltzmann : 0.0;
        f.inside = {TBoundaryKind3D::Mirror, bc.TEMPTNUL, bc.Alfa, epsSigma};
        if (bc.VirtueleRand)
            continue;
        f.curve = true;
        f.inside.Kind = bc.DirectOpgelegdeTemp ? TBoundaryKind3D::Prescribed : TBoundaryKind3D::Convective;
        f.partial = PartialFace3D(m, face);
        if (!f.partial)
            continue;
        // The rest: air through its own transfer coefficient (or prescribed on
        // a prescribed face), a fixed temperature, or a virtual continuation.
        switch (m.RestVanDeRand[size_t(face)]) {
        case 0:
            f.rest = {f.inside.Kind, m.TempLucht[size_t(face)], m.Alpha[size_t(face)], epsSigma};
            break;
        case 1:
            f.rest = {TBoundaryKind3D::Prescribed, m.TempVast[size_t(face)], 0, 0};
            break;
        default:
            f.rest = {TBoundaryKind3D::Mirror, 0, 0, 0};
            break;
        }
        const int axis = FaceAxis3D(face);
        const int axisP = axis == 0 ? 1 : 0, axisQ = axis == 2 ? 1 : 2;
        const int nP = grid.Axis[size_t(axisP)].Count, nQ = grid.Axis[size_t(axisQ)].Count;
        f.countQ = nQ;
        f.mask.assign(size_t(nP) * size_t(nQ), 0);
        for (int P = 1; P <= nP; ++P) {
            for (int Q = 1; Q <= nQ; ++Q) {
                double c[3] = {0, 0, 0};
                c[axisP] = grid.Axis[size_t(axisP)].Coord[size_t(P)];
                c[axisQ] = grid.Axis[size_t(axisQ)].Coord[size_t(Q)];
                const TFacePlane plane = FacePlane(m, face, c[0], c[1], c[2]);
                f.mask[size_t(P - 1) * size_t(nQ) + size_t(Q - 1)] = InFacePolygon(plane);
            }
        }
    }
}

// A step reads a curve just inside its bounds: at its start the value just
// after that time, at its end the value just before. A jump that falls on a
// step boundary (the end of a timed fire, a vertical table segment) then
// belongs to the step it closes and not to the next, so a fire given as a
// block or as a table burns exactly as long, in every scheme and at any step.
void TFaceBoundaries3D::Evaluate(double transfer, TCurveLimit transferLimit, double prescribed,
                                 TCurveLimit prescribedLimit)
{
    for (Face& f : faces_) {
        if (!f.curve)
            continue;
        if (f.inside.Kind == TBoundaryKind3D::Prescribed)
            CurveGasTemperature(f.bc, f.rabtTrain, prescribed, 0.0, f.inside.GasTemperature, prescribedLimit);
        else
            CurveGasTemperature(f.bc, f.rabtTrain, transfer, 0.0, f.inside.GasTemperature, transferLimit);
    }
}

void TFaceBoundaries3D::Update(double time, double timeStep)
{
    // A prescribed face gives the node its value at the end of the step,
    // which the field after the step belongs to.
    Evaluate(time, TCurveLimit::JustAfter, time + timeStep, TCurveLimit::JustBefore);
}

void TFaceBoundaries3D::UpdateToEnd(double time, double timeStep)
{
    Evaluate(time + timeStep, TCurveLimit::JustBefore, time + timeStep, TCurveLimit::JustBefore);
}

void TFaceBoundaries3D::UpdateAt(double time, TCurveLimit limit)
{
    Evaluate(time, limit, time, limit);
}

void TFaceBoundaries3D::ExtendRange(double time, double timeStep, double& low, double& high,
                                    bool middle) const
{
    const auto extend = [&](double value) {
        low = std::min(low, value);
        high = std::max(high, value);
    };
    for (const Face& f : faces_) {
        if (f.partial && f.rest.Kind != TBoundaryKind3D::Mirror)
            extend(f.rest.GasTemperature);
        if (!f.curve)
            continue;
        // Where the curve gives no value the face keeps its last one.
        const double half = time + 0.5 * timeStep;
        const std::pair<double, TCurveLimit> moments[] = {{time, TCurveLimit::JustAfter},
                                                          {time + timeStep, TCurveLimit::JustBefore},
                                                          {half, TCurveLimit::JustBefore},
                                                          {half, TCurveLimit::JustAfter}};
        for (size_t m = 0; m < (middle ? 4u : 2u); ++m) {
            double value = f.inside.GasTemperature;
            CurveGasTemperature(f.bc, f.rabtTrain, moments[m].first, 0.0, value, moments[m].second);
            extend(value);
        }
    }
}
