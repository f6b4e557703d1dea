// The corner job (81 × 41 × 2 nodes at 2.5 mm, 2.5 mm and 5 mm; ISO fire with
// radiation on faces X min and Y min, the other faces virtual; conductivity
// and specific heat from the job's tables; 7200 steps of 1 s) as a plain C
// loop with the work of the explicit scheme and nothing else. Per node and
// step: both table lookups at the node's temperature (walking from the
// interval of the last step), the conductances of the node and each of its six
// neighbours in series, the heat transfer and radiation of its fired faces.
// No job file, no checks, no threads: the bound that method 5 is held to.

#include "PlainLoop3D.h"

#include <cmath>
#include <vector>

namespace {

constexpr int NX = 81, NY = 41, NZ = 2;
constexpr int SX = NY * NZ, SY = NZ, SZ = 1; // index steps along X, Y, Z
constexpr double HX = 0.2 / 80, HY = 0.1 / 40, HZ = 0.005;
constexpr double Dt = 1;
constexpr double Density = 2300, Start = 20, Alfa = 25, EpsSigma = 0.7 * 5.67051e-8, Kelvin = 273.15;

struct Point {
    double t, v;
};
const Point Lambda[] = {{20, 1.333028},   {120, 1.205008},  {220, 1.088388}, {320, 0.983168}, {420, 0.889348},
                        {520, 0.806928},  {620, 0.735908},  {720, 0.676288}, {820, 0.628068}, {920, 0.591248},
                        {1020, 0.565828}, {1120, 0.551808}, {1200, 0.5488}};
const Point Heat[] = {{20, 900},   {100, 900},  {101, 1470}, {115, 1470},
                      {200, 1000}, {400, 1100}, {1200, 1100}};

// A rising table with the slope and intercept of every interval.
struct Table {
    int n;
    const Point* p;
    std::vector<double> s, b;
    Table(const Point* points, int count) : n(count), p(points), s(size_t(count)), b(size_t(count))
    {
        for (int i = 0; i + 1 < n; ++i) {
            s[size_t(i)] = (p[i + 1].v - p[i].v) / (p[i + 1].t - p[i].t);
            b[size_t(i)] = p[i].v - s[size_t(i)] * p[i].t;
        }
    }
    // The value at t; `at` is the interval found last time.
    double At(double t, int& at) const
    {
        if (t <= p[0].t)
            return p[0].v;
        if (t >= p[n - 1].t)
            return p[n - 1].v;
        while (t > p[at + 1].t)
            ++at;
        while (t <= p[at].t)
            --at;
        return s[size_t(at)] * t + b[size_t(at)];
    }
};

inline double Conductance(double a, double b, double h)
{
    return 2 * a * b / ((a + b) * h);
}

inline double Surface(double gas, double t)
{
    const double g = gas + Kelvin, s = t + Kelvin;
    return Alfa * (gas - t) + EpsSigma * (g * g * g * g - s * s * s * s);
}

} // namespace

TPlainLoopResult RunPlainLoopCorner(int steps)
{
    const int N = NX * NY * NZ;
    const size_t nodes = size_t(N);
    const Table lambdaTable(Lambda, 13), heatTable(Heat, 7);
    std::vector<double> T(nodes, Start), next(nodes), lambda(nodes), capacity(nodes);
    std::vector<int> atLambda(nodes, 0), atHeat(nodes, 0);
    // 1 / cell width: the spacing inside, half of it at both ends.
    double wx[NX], wy[NY], wz[NZ];
    for (int i = 0; i < NX; ++i)
        wx[i] = i == 0 || i == NX - 1 ? 2 / HX : 1 / HX;
    for (int j = 0; j < NY; ++j)
        wy[j] = j == 0 || j == NY - 1 ? 2 / HY : 1 / HY;
    for (int k = 0; k < NZ; ++k)
        wz[k] = k == 0 || k == NZ - 1 ? 2 / HZ : 1 / HZ;

    TPlainLoopResult result;
    for (int step = 0; step < steps; ++step) {
        const double time = step * Dt;
        const double gas = Start + 149.8315963 * std::log(8 * time / 60 + 1);
        for (int n = 0; n < N; ++n) {
            lambda[size_t(n)] = lambdaTable.At(T[size_t(n)], atLambda[size_t(n)]);
            capacity[size_t(n)] = Density * heatTable.At(T[size_t(n)], atHeat[size_t(n)]);
        }
        const double* t0 = T.data();
        const double* l = lambda.data();
        for (int i = 0; i < NX; ++i)
            for (int j = 0; j < NY; ++j)
                for (int k = 0; k < NZ; ++k) {
                    const int n = (i * NY + j) * NZ + k;
                    const double t = t0[n], ln = l[n];
                    double qx = 0, qy = 0, qz = 0;
                    if (i > 0)
                        qx += Conductance(ln, l[n - SX], HX) * (t0[n - SX] - t);
                    if (i < NX - 1)
                        qx += Conductance(ln, l[n + SX], HX) * (t0[n + SX] - t);
                    if (j > 0)
                        qy += Conductance(ln, l[n - SY], HY) * (t0[n - SY] - t);
                    if (j < NY - 1)
                        qy += Conductance(ln, l[n + SY], HY) * (t0[n + SY] - t);
                    if (k > 0)
                        qz += Conductance(ln, l[n - SZ], HZ) * (t0[n - SZ] - t);
                    if (k < NZ - 1)
                        qz += Conductance(ln, l[n + SZ], HZ) * (t0[n + SZ] - t);
                    if (i == 0)
                        qx += Surface(gas, t);
                    if (j == 0)
                        qy += Surface(gas, t);
                    next[size_t(n)] = t + Dt * (qx * wx[i] + qy * wy[j] + qz * wz[k]) / capacity[size_t(n)];
                }
        T.swap(next);
        const int done = step + 1;
        for (int r = 0; r < 3; ++r)
            if (done == 1800 << r)
                result.Corner[r] = T[0];
    }
    return result;
}
