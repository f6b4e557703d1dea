#pragma once
// Plane geometry of the charts and the 3D side, header only and without Qt (the
// 3D solver includes it without linking the charts): rounding with halves to
// even, the signed angle between two vectors and the point-in-polygon test.

#include <cmath>
#include <cstddef>

// Rectangle (Left, Top, Right, Bottom): covers Left..Right-1 and Top..Bottom-1.
struct TIntRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TIntRect&) const = default;
};

// x rounded to the nearest integer, halves to the even neighbour (the
// floating-point default rounding mode, which the program never changes).
inline long long RoundHalfEven(double x)
{
    return static_cast<long long>(std::nearbyint(x));
}

// The angle in radians, in -pi..pi, from the direction of (X1, Y1) to that of
// (X2, Y2); exactly +-pi stays as it is.
inline double SignedAngle(double X1, double Y1, double X2, double Y2)
{
    double d = std::atan2(Y2, X2) - std::atan2(Y1, X1);
    while (d > M_PI)
        d -= 2 * M_PI;
    while (d < -M_PI)
        d += 2 * M_PI;
    return d;
}

// True when P lies inside the polygon of the first Count vertices (either
// orientation). TVertex is any point type with members x and y. A Count above
// the number of vertices given is cut to that number.
template <class TVertex>
bool PointInPolygon(const TVertex* Vertices, std::size_t Size, int Count, const TVertex& P)
{
    std::size_t n = Count <= 0 ? 0 : static_cast<std::size_t>(Count);
    if (n > Size)
        n = Size;
    double s = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const TVertex& a = Vertices[i];
        const TVertex& b = Vertices[(i + 1) % n];
        s += SignedAngle(a.x - P.x, a.y - P.y, b.x - P.x, b.y - P.y);
    }
    return std::fabs(s) >= M_PI;
}

// The same for a container with data() and size() (std::vector, std::array, ...).
template <class TContainer, class TVertex>
bool PointInPolygon(const TContainer& Vertices, int Count, const TVertex& P)
{
    return PointInPolygon<TVertex>(Vertices.data(), Vertices.size(), Count, P);
}

// The rectangle of a circle of the given diameter around (X, Y): the radius is
// half the diameter rounded with halves to even, the size is the diameter.
inline TIntRect CircleRect(int X, int Y, int Diameter)
{
    const int R = static_cast<int>(RoundHalfEven(Diameter * 0.5));
    return {X - R, Y - R, X - R + Diameter, Y - R + Diameter};
}
