/*
 * Interpolates material properties linearly in temperature from a category's points. It does this
 * directly, or through a segment table built once, in which Find walks from a remembered segment
 * to the one holding a temperature. Below the first point and from the last point on, the end
 * values hold. It also sets the node spacings and Fourier numbers held in Model3D.
 */
#include "solver3d/Properties3D.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The usable points of a category's table: 0 when the category is not in it.
int UsablePoints(const TCategorieEigenschappen& table, int category, int points)
{
    if (category < 0 || size_t(category) >= table.size())
        return 0;
    // A category of 5 entries gives at most 4 points. A larger PointCount is cut to that, and a
    // negative one to 0.
    const int held = int(table[size_t(category)].size()) - 1; // pair 0 is not used
    return std::clamp(points, 0, std::max(held, 0));
}

} // namespace

void InterpolateProperty(const TCategorieEigenschappen& Table, int Category, int PointCount, double T,
                         double& Value)
{
    const int n = UsablePoints(Table, Category, PointCount);
    if (n < 1) {
        Value = 0;
        return;
    }
    const auto& p = Table[size_t(Category)];
    Value = p[1].Waarde;
    if (T <= p[1].Temp)
        return;
    if (T >= p[size_t(n)].Temp) {
        Value = p[size_t(n)].Waarde;
        return;
    }
    for (int i = 1; i < n; ++i) {
        const TEigenschapPunt& a = p[size_t(i)];
        const TEigenschapPunt& b = p[size_t(i) + 1];
        if (a.Temp <= T && T <= b.Temp) {
            if (b.Temp == a.Temp) {
                Value = a.Waarde;
                return;
            }
            const double s = (b.Waarde - a.Waarde) / (b.Temp - a.Temp);
            // Equals a + s(T − a.Temp), in the slope-and-intercept form that Build stores. For
            // points (20, 50) and (120, 30): s = −0.2, and T = 70 gives 40.
            Value = s * T + (a.Waarde - s * a.Temp);
            return;
        }
    }
}

void TCategoryTable3D::Build(const TCategorieEigenschappen& table, int category, int points)
{
    const int n = std::min(UsablePoints(table, category, points), MaxTablePoints);
    *this = TCategoryTable3D{};
    constexpr double inf = std::numeric_limits<double>::infinity();
    if (n < 1) {
        // A category with no points gives 0 everywhere, as InterpolateProperty does.
        segment_[0] = {-inf, inf, 0, 0};
        return;
    }
    count_ = n;
    for (int i = 1; i <= n; ++i)
        point_[size_t(i)] = table[size_t(category)][size_t(i)];
    const double first = point_[1].Temp, last = point_[size_t(n)].Temp;
    if (n == 1) {
        segment_[0] = {-inf, inf, 0, point_[1].Waarde};
        return;
    }
    // Segments as InterpolateProperty chooses them: the first value up to and
    // including the first temperature, the first bracketing pair inside, the
    // last value from the last temperature on.
    segment_[0] = {-inf, first, 0, point_[1].Waarde};
    for (int i = 1; i < n; ++i) {
        const TEigenschapPunt& a = point_[size_t(i)];
        const TEigenschapPunt& b = point_[size_t(i) + 1];
        // Cleared at the first neighbouring pair whose temperatures do not strictly rise.
        ascending_ = ascending_ && a.Temp < b.Temp;
        const double s = b.Temp != a.Temp ? (b.Waarde - a.Waarde) / (b.Temp - a.Temp) : 0.0;
        // The last inner segment stops one representable number below the last temperature. That
        // temperature then falls in segment n and takes the last value, as InterpolateProperty
        // gives for T >= last.
        const double hi = i + 1 == n ? std::nextafter(last, -inf) : b.Temp;
        segment_[size_t(i)] = {a.Temp, hi, s, a.Waarde - s * a.Temp};
    }
    segment_[size_t(n)] = {std::nextafter(last, -inf), inf, 0, point_[size_t(n)].Waarde};
}

std::uint8_t TCategoryTable3D::Find(double t, int from) const
{
    // NaN compares false with every bound, so it is sent to segment 0.
    if (std::isnan(t))
        return 0;
    // The segments cover the numbers without gap: segment 0 from minus
    // infinity, the last one (0 for a table of one point) to infinity.
    const int last = count_ >= 2 ? count_ : 0;
    // Bounds are lo < t <= hi. For points 20, 120, 220, starting from segment 3 with t = 100: 3
    // has lo just below 220 and 2 has lo 120, so the walk steps down to segment 1, where 20 < 100.
    int i = std::clamp(from, 0, last);
    while (i < last && t > segment_[size_t(i)].hi)
        ++i;
    while (i > 0 && !(segment_[size_t(i)].lo < t))
        --i;
    return std::uint8_t(i);
}

double TCategoryTable3D::Slow(double t) const
{
    const TEigenschapPunt* p = point_.data();
    if (t <= p[1].Temp)
        return p[1].Waarde;
    if (t >= p[count_].Temp)
        return p[count_].Waarde;
    for (int i = 1; i < count_; ++i) {
        if (p[i].Temp <= t && t <= p[i + 1].Temp) {
            if (p[i + 1].Temp == p[i].Temp)
                return p[i].Waarde;
            const double s = (p[i + 1].Waarde - p[i].Waarde) / (p[i + 1].Temp - p[i].Temp);
            return s * t + (p[i].Waarde - s * p[i].Temp);
        }
    }
    return p[1].Waarde;
}

void ComputeNodeSpacing(int I, int J, int K)
{
    TData3D& m = Model3D;
    const auto& rc = m.RasterCoordinaten;
    auto at = [&](int i, int j, int k) -> const VectorType& {
        return rc[size_t(i) - 1][size_t(j) - 1][size_t(k) - 1];
    };
    auto pair = [](double self, double below, double above, bool first, bool last, double& minus,
                   double& plus) {
        // An end node has a neighbour on one side only, so both of its spacings take the distance
        // to that neighbour.
        minus = first ? std::fabs(above - self) : std::fabs(self - below);
        plus = last ? std::fabs(self - below) : std::fabs(above - self);
    };
    const VectorType& c = at(I, J, K);
    pair(c.x, I > 1 ? at(I - 1, J, K).x : 0, I < m.NX ? at(I + 1, J, K).x : 0, I == 1, I == m.NX, m.DeltaX_1,
         m.DeltaX);
    pair(c.y, J > 1 ? at(I, J - 1, K).y : 0, J < m.NY ? at(I, J + 1, K).y : 0, J == 1, J == m.NY, m.DeltaY_1,
         m.DeltaY);
    pair(c.z, K > 1 ? at(I, J, K - 1).z : 0, K < m.NZ ? at(I, J, K + 1).z : 0, K == 1, K == m.NZ, m.DeltaZ_1,
         m.DeltaZ);
}

void ComputeFourierNumbers(double timeStep, double lambda, double rho, double c, double& Rx, double& Ry,
                           double& Rz)
{
    // Reads the plus spacings that ComputeNodeSpacing leaves in Model3D, so that call must come
    // first for the node. dt = 10 s, λ = 1, ρc = 2·10⁶ and Δ = 0.01 m give f = 5·10⁻⁶ and R =
    // 0.05.
    const double f = timeStep * lambda / (rho * c);
    Rx = f / (Model3D.DeltaX * Model3D.DeltaX);
    Ry = f / (Model3D.DeltaY * Model3D.DeltaY);
    Rz = f / (Model3D.DeltaZ * Model3D.DeltaZ);
}
