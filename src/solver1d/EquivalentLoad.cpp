/*
 * For output k, turns the stored node temperatures into stresses of a fully restrained strip and
 * integrates them into restrained forces and stiffnesses; DeriveEquivalentRise then turns a result
 * into an equivalent mean rise and gradient. ComputeEquivalentTemperatureLoad sizes the shared
 * output arrays, maps every node to a layer and a place, refreshes the node minima through
 * NodeMinima, and then repeats the stress pass with stiffnesses from the temperature-dependent
 * E-moduli. TemperatureAtOutputs rows 1 .. k must hold temperatures before the call; missing rows
 * or entries are padded with zero.
 */
#include "solver1d/EquivalentLoad.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A count of zero or one above the table size is clamped, so no lookup indexes outside the table.
int Points(const LayerInts& counts, int layer)
{
    return std::clamp(counts[size_t(layer)], 1, MaxTablePoints);
}

// Expansion coefficient (1e-5/°C) at T: end values outside the table, linear
// inside, but 0 on an interval with a value of zero or less at either end.
double ExpansionAt(int layer, double T)
{
    // Example with points (20, 1.2) and (100, 1.4): T = 60 gives 1.2 + 0.2 · 40 / 80 = 1.3.
    const int n = Points(ExpansionPoints, layer);
    if (T <= PropertyTemp(ExpansionTable, layer, 1))
        return PropertyValue(ExpansionTable, layer, 1);
    if (T >= PropertyTemp(ExpansionTable, layer, n))
        return PropertyValue(ExpansionTable, layer, n);
    for (int j = 1; j < n; ++j) {
        const double ta = PropertyTemp(ExpansionTable, layer, j), tb = PropertyTemp(ExpansionTable, layer, j + 1);
        // The interval is open on the left; T equal to the first point was already answered above.
        if (!(ta < T && T <= tb))
            continue;
        const double ya = PropertyValue(ExpansionTable, layer, j), yb = PropertyValue(ExpansionTable, layer, j + 1);
        if (ya <= 0 || yb <= 0)
            return 0;
        return ya + (yb - ya) * (T - ta) / (tb - ta);
    }
    // Reached only when no interval holds T, as with table temperatures that do not rise.
    return PropertyValue(ExpansionTable, layer, 1);
}

// Tensile strength (N/mm²) from the first compressive strength c1.
double TensileStrength(double c1)
{
    // Example: c1 = 27 gives 0.3 · cbrt(729) = 0.3 · 9 = 2.7.
    if (c1 <= 60)
        return 0.3 * std::cbrt(c1 * c1);
    return 2.12 * std::log(1 + (c1 + 8) / 10);
}

// The symmetric inverse as c11, c12, c22; the all-zero default turns any force or moment into zero
// strain.
struct TCompliance {
    double c11 = 0, c12 = 0, c22 = 0;
};

// Inverse of the stiffness matrix [EA ES; ES EI]; zero when it is singular.
TCompliance Compliance(double EA, double ES, double EI)
{
    // Example: EA = 2, ES = 0, EI = 3 gives D = 6 and {0.5, 0, 1/3}.
    const double D = EA * EI - ES * ES;
    if (D == 0 || !std::isfinite(D))
        return {};
    return {EI / D, -ES / D, EA / D};
}

// Keeps `rows` rows of at least `width` entries, filling new entries with `fill`.
template <class Row>
void EnsureRows(std::vector<Row>& rows, size_t count, size_t width)
{
    // Never shrinks; existing rows and entries keep their values, and every row is widened, not
    // just the new ones.
    if (rows.size() < count)
        rows.resize(count);
    for (Row& r : rows)
        if (r.size() < width)
            r.resize(width, 0);
}

// The lowest E-modulus and compressive strength of every node over outputs
// 1 .. k, so that output k gets the same values in whatever order the outputs
// are asked for.
void NodeMinima(int k, int N, const std::vector<int>& layerOf)
{
    // 1e30 marks a node that has no minimum yet, so any table value replaces it.
    for (std::vector<double>* v : {&NodeMinEModulus, &NodeMinCompressiveStrength})
        if (v->size() < size_t(N) + 1)
            v->resize(size_t(N) + 1, 1e30);
    for (int i = 1; i <= N; ++i) {
        const int L = layerOf[size_t(i)];
        double minE = 1e30, minFc = 1e30;
        // Recomputed over all outputs up to k on each call, which needs TemperatureAtOutputs rows
        // 1 .. k; the caller sizes them first.
        for (int j = 1; j <= k; ++j) {
            const double T = TemperatureAtOutputs[size_t(j)][size_t(i)];
            minE = std::min(minE, InterpolateProperty(EModulusTable, L, EModulusPoints[size_t(L)], T));
            minFc = std::min(minFc,
                             InterpolateProperty(CompressiveStrengthTable, L, CompressiveStrengthPoints[size_t(L)], T));
        }
        NodeMinEModulus[size_t(i)] = minE;
        NodeMinCompressiveStrength[size_t(i)] = minFc;
    }
}

} // namespace

void ComputeEquivalentTemperatureLoad(int k, double& d, double& Pn, double& Me, double& am, double& EaA,
                                      double& Nr, double& Mr, double& N0, double& M0, double& EA, double& ES,
                                      double& EI, double& r13, double& r14)
{
    SinglePassEquivalentLoad = true;
    Me = ExternalMoment;
    // The external normal force enters with the opposite sign.
    Pn = -ExternalNormalForce;
    r13 = r14 = 0;

    const int N = std::clamp(NodeCount, 0, MaxNodes1D);
    const int layers = std::clamp(LayerCount, 1, MaxLayers);
    k = std::max(k, 0);
    const size_t width = size_t(N) + 1;
    // Stress rows cover every output time as well as k, whichever is larger.
    EnsureRows(StressAtOutputs, size_t(std::max(OutputTimeCount, k)) + 1, width);
    EnsureRows(TemperatureAtOutputs, size_t(k) + 1, width);

    d = 0;
    double thicknessAlpha = 0;
    for (int L = 1; L <= layers; ++L) {
        d += LayerThickness[L];
        thicknessAlpha += LayerThickness[L] * PropertyValue(ExpansionTable, L, 1);
    }
    // Example: two 0.1 m layers with first coefficients 1.0 and 2.0 give 0.3 / 0.2 · 1e-5 = 1.5e-5
    // per °C.
    am = d != 0 ? thicknessAlpha / d * 1e-5 : 0;

    // Layer and place of every node; an interface node belongs to the layer on its left.
    std::vector<int> layerOf(width, 1);
    std::vector<double> xOf(width, 0.0);
    {
        int layer = 1;
        int nextInterface = LayerElementCount[1] + 1;
        // Starting one element to the left puts node 1 at x = 0.
        double x = -LayerElementSize[1];
        for (int i = 1; i <= N; ++i) {
            // With 4 elements in layer 1, nextInterface is 5: nodes 1 .. 5 stay in layer 1 at 0 ..
            // 4·dx1, and node 6 moves to layer 2 at 4·dx1 + dx2.
            if (nextInterface < i && layer < layers) {
                ++layer;
                nextInterface += LayerElementCount[size_t(layer)];
            }
            x += LayerElementSize[size_t(layer)];
            layerOf[size_t(i)] = layer;
            xOf[size_t(i)] = x;
        }
    }
    const double xr = ReferencePoint;
    NodeMinima(k, N, layerOf);

    // Stiffness with the first E-modulus of every layer.
    EA = ES = EI = 0;
    for (int i = 1; i <= N; ++i) {
        const int L = layerOf[size_t(i)];
        const double dx = LayerElementSize[size_t(L)], e = xOf[size_t(i)] - xr;
        const double E = PropertyValue(EModulusTable, L, 1);
        EA += 1000 * E * dx;
        ES += 1000 * E * dx * e;
        // The dx³/12 term is each element's own bending stiffness about its centre, added to the
        // e²·dx term about the reference point.
        EI += 1000 * E * (e * e * dx + dx * dx * dx / 12);
    }
    TCompliance c = Compliance(EA, ES, EI);
    // Strain and curvature from the external loads alone, with the first E-moduli.
    double eps0 = c.c11 * Pn + c.c12 * Me;
    double kappa0 = c.c12 * Pn + c.c22 * Me;

    const std::vector<float>& Tk = TemperatureAtOutputs[size_t(k)];
    // Output 1 has no earlier output, so it is never treated as cooling.
    const std::vector<float>* Tprev = k > 1 ? &TemperatureAtOutputs[size_t(k - 1)] : nullptr;
    std::vector<double>& stress = StressAtOutputs[size_t(k)];

    double dEpsPrev = 0, dKappaPrev = 0;
    // Each pass redoes the stresses with the strain from the last compliance. The first pass
    // always gets a second, later passes go on while either change is still relative 1e-5 or more,
    // and pass 11 is the last.
    for (int passes = 1;; ++passes) {
        EaA = Nr = Mr = N0 = M0 = EA = ES = EI = 0;
        for (int i = 1; i <= N; ++i) {
            const int L = layerOf[size_t(i)];
            const double dx = LayerElementSize[size_t(L)], e = xOf[size_t(i)] - xr;
            const double T = Tk[size_t(i)];
            // A node that is colder than at the previous output takes its minima over outputs 1 ..
            // k for E and fc.
            const bool cooling = Tprev && double((*Tprev)[size_t(i)]) > T;

            const double alpha = ExpansionAt(L, T);
            double fc = InterpolateProperty(CompressiveStrengthTable, L, CompressiveStrengthPoints[size_t(L)], T);
            if (cooling)
                fc = NodeMinCompressiveStrength[size_t(i)];
            const double c1 = PropertyValue(CompressiveStrengthTable, L, 1);
            const double fct = TensileStrength(c1);
            double E = InterpolateProperty(EModulusTable, L, EModulusPoints[size_t(L)], T);
            if (cooling)
                E = NodeMinEModulus[size_t(i)];

            const double epsT = 1e-5 * alpha * (T - LayerStartTemperature[size_t(L)]);
            const double eps = eps0 + kappa0 * e + epsT;
            // Capped from above by fc only; negative stresses are not limited here.
            double sigma = E * eps;
            if (sigma > fc)
                sigma = fc;
            stress[size_t(i)] = sigma;

            const double E1 = PropertyValue(EModulusTable, L, 1);
            // With the first E-modulus, kept within [-fct, c1]; c1 = 27 gives the range [-2.7,
            // 27].
            double sigma0 = E1 * eps;
            if (sigma0 > 0 && sigma0 >= c1)
                sigma0 = c1;
            if (sigma0 < 0 && sigma0 < -fct)
                sigma0 = -fct;

            // Built from first table values only, so it is the same on every pass.
            EaA += 1000 * E1 * PropertyValue(ExpansionTable, L, 1) * 1e-5 * dx;
            Nr += 1000 * sigma * dx;
            Mr += 1000 * sigma * dx * e;
            N0 += 1000 * sigma0 * dx;
            M0 += 1000 * sigma0 * dx * e;
            EA += 1000 * E * dx;
            ES += 1000 * E * dx * e;
            EI += 1000 * E * (e * e * dx + dx * dx * dx / 12);
        }

        c = Compliance(EA, ES, EI);
        const double dEps = c.c11 * (Nr - Pn) + c.c12 * (Mr - Me);
        const double dKappa = c.c12 * (Nr - Pn) + c.c22 * (Mr - Me);
        eps0 = c.c11 * Pn + c.c12 * Me;
        kappa0 = c.c12 * Pn + c.c22 * Me;
        const bool changing = std::abs(dEps - dEpsPrev) >= std::abs(1e-5 * dEps)
                              || std::abs(dKappa - dKappaPrev) >= std::abs(1e-5 * dKappa);
        dEpsPrev = dEps;
        dKappaPrev = dKappa;
        if (!((changing || passes == 1) && passes <= 10))
            break;
    }
}

TEquivalentLoad ComputeEquivalentTemperatureLoad(int k)
{
    TEquivalentLoad r;
    // Feeds the fourteen reference results straight into the fields of one value.
    ComputeEquivalentTemperatureLoad(k, r.d, r.Pn, r.Me, r.am, r.EaA, r.Nr, r.Mr, r.N0, r.M0, r.EA, r.ES, r.EI,
                                     r.r13, r.r14);
    return r;
}

TEquivalentRise DeriveEquivalentRise(const TEquivalentLoad& r)
{
    TEquivalentRise out;
    if (r.EaA != 0 && std::isfinite(r.EaA)) {
        // Divides the restrained normal force by the thermal stiffness.
        out.MeanRise = (r.Nr - r.r13) / r.EaA;
        out.RiseComputable = std::isfinite(out.MeanRise);
    }
    const double D = r.EA * r.EI - r.ES * r.ES;
    if (D != 0 && std::isfinite(D) && r.am != 0 && std::isfinite(r.am)) {
        // Second row of the stiffness inverse, c12 = -ES/D and c22 = EA/D, applied to the
        // out-of-balance force and moment.
        const double kappa = ((r.Nr - r.Pn - r.r13) * -r.ES + (r.Mr - r.Me - r.r14) * r.EA) / D;
        out.Gradient = -kappa / r.am;
        out.GradientComputable = std::isfinite(out.Gradient);
    }
    // A result that was not computable is reported as 0, not as a leftover value.
    if (!out.RiseComputable)
        out.MeanRise = 0;
    if (!out.GradientComputable)
        out.Gradient = 0;
    return out;
}
