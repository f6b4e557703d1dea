#pragma once
// Loads of the six faces of the body: the gas temperature of every face node,
// the partial-face polygons, and the one classification of a face node's
// boundary that all three schemes use.

#include "app/FacePolygon3D.h"
#include "solver1d/BoundaryLoad.h"
#include "solver1d/Solver1D.h"
#include "solver3d/SolverGrid3D.h"

#include <array>
#include <cstdint>
#include <vector>

// Faces: 0 Z minimum, 1 Z maximum, 2 X minimum, 3 X maximum, 4 Y minimum, 5 Y maximum.
inline constexpr int FaceAxis3D(int face)
{
    return face < 2 ? 2 : face < 4 ? 0 : 1;
}
inline constexpr bool FaceIsHigh3D(int face)
{
    return face % 2 == 1;
}
inline constexpr int FaceOf3D(int axis, bool high)
{
    return (axis == 2 ? 0 : axis == 0 ? 2 : 4) + (high ? 1 : 0);
}

// The in-plane node indices (P, Q) of a node on `face`: (I, J) on faces 0 and
// 1, (J, K) on 2 and 3, (I, K) on 4 and 5.
inline void FacePlaneIndices3D(int face, int I, int J, int K, int& P, int& Q)
{
    const int axis = FaceAxis3D(face);
    P = axis == 0 ? J : I;
    Q = axis == 2 ? J : K;
}

// The gas temperature in front of node (I, J, K) on `Face` at `Time` (s), and
// whether the face is loaded partially and the node lies inside its polygon
// (a node on the polygon's boundary, within rounding, lies inside).
// The block, ISO and hydrocarbon curves hold one time step (TimeStep3D) past
// their durations. GasTemperature is written only for gas loads (kinds 1 and
// 3) and only where the curve or the rest of the face gives a value.
void ComputeFaceLoad(int I, int J, int K, int Face, double Time, double& GasTemperature, bool& PartialFace,
                     bool& InsidePolygon);

// The boundary a face node sees along the face normal: a mirror (virtual face,
// or the rest of a partial face that continues virtually), heat transfer to
// a gas (convection α·(Tg − T) plus, where the face exchanges radiation,
// εσ((Tg+273.15)⁴ − (T+273.15)⁴)), or a prescribed temperature.
enum class TBoundaryKind3D : std::uint8_t { Mirror, Convective, Prescribed };

struct TFaceCondition3D {
    TBoundaryKind3D Kind = TBoundaryKind3D::Mirror;
    double GasTemperature = 0; // °C: the gas of a convective face, the value of a prescribed one
    double Alfa = 0;           // W/m²°C
    double EpsSigma = 0;       // ε·σ, 0 without radiation
};

// Heat flux (W/m², into the body) from the gas to a surface at Ts.
inline double SurfaceInflow3D(const TFaceCondition3D& c, double Ts)
{
    double q = c.Alfa * (c.GasTemperature - Ts);
    if (c.EpsSigma != 0) {
        const double g = c.GasTemperature + KelvinOffset, s = Ts + KelvinOffset;
        q += c.EpsSigma * ((g * g) * (g * g) - (s * s) * (s * s));
    }
    return q;
}

// SurfaceInflow3D as h·(Tg − Ts): the transfer coefficient h = α + εσ(g² + s²)(g + s)
// (g, s in kelvin), not negative while both temperatures lie above absolute zero.
inline double SurfaceTransfer3D(const TFaceCondition3D& c, double Ts)
{
    const double g = c.GasTemperature + KelvinOffset, s = Ts + KelvinOffset;
    return c.Alfa + c.EpsSigma * (g * g + s * s) * (g + s);
}

// Derivative of SurfaceInflow3D by Ts (for implicit rows): −α − 4εσ(Ts+273.15)³.
inline double SurfaceInflowSlope3D(const TFaceCondition3D& c, double Ts)
{
    const double s = Ts + KelvinOffset;
    return -c.Alfa - 4 * c.EpsSigma * s * s * s;
}

// The conditions of all face nodes of one run. Prepare once per run (it
// tests every face node against its face's polygon), Update at the start of
// every step.
class TFaceBoundaries3D {
public:
    void Prepare(const TData3D& model, const std::vector<TTempRandvoorwaarden>& conditions,
                 const TSolverGrid3D& grid);
    // Gas temperatures of every face for the step from `time` (s) to
    // `time` + `timeStep`: at its start for heat transfer, at its end for a
    // prescribed face (the field after the step belongs to that time). Where
    // a curve gives no value the face keeps its last one (first: TEMPTNUL).
    void Update(double time, double timeStep);
    // Gas temperatures of every face at the end of that step (the implicit
    // half of a step).
    void UpdateToEnd(double time, double timeStep);
    // Gas temperatures of every face, of either kind, at `time` (s): just
    // after it at the start of a part of a step, just before it at its end.
    void UpdateAt(double time, TCurveLimit limit);
    // Widens [low, high] to the temperatures that the faces give the nodes and
    // the gases in the step from `time` to `time` + `timeStep` (s): their
    // values at its start and at its end, and with `middle` in its middle.
    // Virtual faces give none.
    void ExtendRange(double time, double timeStep, double& low, double& high, bool middle = false) const;
    // The condition of node (I, J, K) on `face`.
    const TFaceCondition3D& Condition(int face, int I, int J, int K) const
    {
        const Face& f = faces_[size_t(face)];
        if (!f.partial)
            return f.inside;
        int P = 0, Q = 0;
        FacePlaneIndices3D(face, I, J, K, P, Q);
        return f.mask[size_t(P - 1) * size_t(f.countQ) + size_t(Q - 1)] ? f.inside : f.rest;
    }
    // True when some node of `face` takes a prescribed temperature.
    bool HasPrescribed(int face) const
    {
        const Face& f = faces_[size_t(face)];
        return f.inside.Kind == TBoundaryKind3D::Prescribed ||
               (f.partial && f.rest.Kind == TBoundaryKind3D::Prescribed);
    }
    // True when some node of `face` exchanges heat with a gas.
    bool HasConvective(int face) const
    {
        const Face& f = faces_[size_t(face)];
        return f.inside.Kind == TBoundaryKind3D::Convective ||
               (f.partial && f.rest.Kind == TBoundaryKind3D::Convective);
    }
    // True when every node of `face` is a mirror.
    bool AllMirror(int face) const
    {
        const Face& f = faces_[size_t(face)];
        return f.inside.Kind == TBoundaryKind3D::Mirror &&
               (!f.partial || f.rest.Kind == TBoundaryKind3D::Mirror);
    }

private:
    struct Face {
        bool partial = false;
        int countQ = 0;
        std::vector<std::uint8_t> mask; // [(P-1)·countQ + Q-1]: inside the polygon
        TFaceCondition3D inside, rest;  // the whole face or the polygon; the rest of a partial face
        TTempRandvoorwaarden bc;
        bool rabtTrain = false;
        bool curve = false; // the polygon part follows the face's curve
    };
    // Faces with heat transfer at `transfer` (s), prescribed faces at `prescribed`.
    void Evaluate(double transfer, TCurveLimit transferLimit, double prescribed, TCurveLimit prescribedLimit);
    std::array<Face, FaceCount3D> faces_;
};

// Why a face cannot be calculated, or 0: the text number of the fault.
int FaceFault3D(const TData3D& model, const std::vector<TTempRandvoorwaarden>& conditions, int face);
