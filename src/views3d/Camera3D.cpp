/*
 * Vector arithmetic on VectorType, the bounding box of the node points, the automatic view derived
 * from that box, the look-at camera and the clipping of segments to its view pyramid. The box
 * feeds the automatic look-at point, eye point and view angle. These, with an up vector, give the
 * camera, whose ToCamera puts the eye at the origin and scales x and y so that the visible region
 * becomes |X|, |Y| ≤ Z. RegionCode3D and ClipToViewPyramid3D then work in those camera
 * coordinates.
 */
#include "views3d/Camera3D.h"

#include "charts/PlotGeometry.h"

#include <algorithm>
#include <cmath>

double Dot3D(const VectorType& A, const VectorType& B)
{
    return A.x * B.x + A.y * B.y + A.z * B.z;
}
double Length3D(const VectorType& A)
{
    return std::sqrt(Dot3D(A, A));
}
VectorType Difference3D(const VectorType& A, const VectorType& B)
{
    return {A.x - B.x, A.y - B.y, A.z - B.z};
}
VectorType Sum3D(const VectorType& A, const VectorType& B)
{
    return {A.x + B.x, A.y + B.y, A.z + B.z};
}
VectorType Scaled3D(const VectorType& A, double F)
{
    return {A.x * F, A.y * F, A.z * F};
}

VectorType Cross3D(const VectorType& A, const VectorType& B)
{
    return {A.y * B.z - A.z * B.y, A.z * B.x - A.x * B.z, A.x * B.y - A.y * B.x};
}

VectorType Divided3D(const VectorType& A, double D)
{
    // A zero divisor leaves A as it is, so a zero vector normalises to itself instead of to NaN.
    if (D == 0)
        return A;
    return {A.x / D, A.y / D, A.z / D};
}

VectorType Normalised3D(const VectorType& A)
{
    return Divided3D(A, Length3D(A));
}

void TBox3D::Add(const VectorType& P)
{
    // The empty box has its minima above its maxima, so the first point sets both ends of every
    // axis.
    MinX = std::min(MinX, P.x);
    MaxX = std::max(MaxX, P.x);
    MinY = std::min(MinY, P.y);
    MaxY = std::max(MaxY, P.y);
    MinZ = std::min(MinZ, P.z);
    MaxZ = std::max(MaxZ, P.z);
}

double TBox3D::Diagonal() const
{
    return Length3D({MaxX - MinX, MaxY - MinY, MaxZ - MinZ});
}

VectorType AutomaticLookAtPoint3D(const TBox3D& Box, bool FullScreen)
{
    // Example, box 0..10, 0..4, 0..1: the middle is (5, 2, 0.5); without FullScreen all three axes
    // get the mean 2.5.
    const VectorType middle{(Box.MinX + Box.MaxX) / 2, (Box.MinY + Box.MaxY) / 2, (Box.MinZ + Box.MaxZ) / 2};
    if (FullScreen)
        return middle;
    const double m = (middle.x + middle.y + middle.z) / 3;
    return {m, m, m};
}

VectorType AutomaticEyePoint3D(const TBox3D& Box, bool FullScreen)
{
    // An empty box has a diagonal near 3.5e32, held here at 1e10. Example: a diagonal of 3 gives x
    // 150 and the eye (150, 120, 150), or (175, 140, 140) without FullScreen.
    double x = 50 * Box.Diagonal();
    if (std::fabs(x) > 1e10)
        x = 1e10;
    if (x > 1)
        x = double(RoundHalfEven(x));
    VectorType eye{x, 0.8 * x, x};
    if (!FullScreen) {
        const double m = (eye.x + eye.y + eye.z) / 3;
        eye = {1.25 * m, m, m};
    }
    return eye;
}

double AutomaticViewAngle3D(const TBox3D& Box, const VectorType& Eye, const VectorType& LookAt)
{
    double g = 0.85 * Length3D(Difference3D(Eye, LookAt));
    // With the eye on the look-at point the divisor is 1 instead of 0.
    if (g == 0)
        g = 1;
    return std::atan(Box.Diagonal() / g);
}

TCamera3D SetUpCamera3D(const VectorType& Eye, const VectorType& LookAt, const VectorType& Up,
                        double& ViewAngle, const VectorType& PreviousW)
{
    // An opening of 0 becomes 0.087 rad; one of π or more would turn the
    // picture over (a negative one likewise), so the angle stays within
    // 0.087 of π and is taken by its size.
    if (!(std::fabs(ViewAngle) >= 1e-10) || !std::isfinite(ViewAngle))
        ViewAngle = MinimumViewAngle3D;
    ViewAngle = std::min(std::fabs(ViewAngle), M_PI - MinimumViewAngle3D);
    TCamera3D c;
    // Scale is the cotangent of half the opening: a right angle gives 1, and a narrower angle
    // enlarges x and y so that the pyramid |X|, |Y| ≤ Z matches the opening.
    c.Scale = std::cos(ViewAngle / 2) / std::sin(ViewAngle / 2);
    const VectorType dv = Difference3D(LookAt, Eye);
    const double len = Length3D(dv);
    // With eye and look-at point together no direction can be formed, so the previous W is kept.
    c.W = len == 0 ? PreviousW : Divided3D(dv, len);
    // U lies across the view and V completes the frame; the translations TU, TV and TW move the
    // eye to the origin.
    c.U = Normalised3D(Cross3D(dv, Up));
    c.V = Normalised3D(Cross3D(c.U, c.W));
    c.TU = -Dot3D(c.U, Eye);
    c.TV = -Dot3D(c.V, Eye);
    c.TW = -Dot3D(c.W, Eye);
    return c;
}

int RegionCode3D(double X, double Y, double Z)
{
    int code = 0;
    // A point may carry two bits, one horizontal and one vertical; 0 means inside.
    if (X < -Z)
        code |= 1;
    if (X > Z)
        code |= 2;
    if (Y < -Z)
        code |= 4;
    if (Y > Z)
        code |= 8;
    return code;
}

bool ClipToViewPyramid3D(VectorType& P1, VectorType& P2)
{
    int c1 = RegionCode3D(P1.x, P1.y, P1.z);
    int c2 = RegionCode3D(P2.x, P2.y, P2.z);
    // Each pass puts one end on a boundary it was outside of; a few passes suffice.
    for (int pass = 0; pass < 16; ++pass) {
        // Both ends inside: accept; both outside the same boundary: reject.
        if ((c1 | c2) == 0)
            return true;
        if (c1 & c2)
            return false;
        const bool first = c1 != 0;
        const int code = first ? c1 : c2;
        const double x1 = P1.x, y1 = P1.y, z1 = P1.z, x2 = P2.x, y2 = P2.y, z2 = P2.z;
        double t = 0;
        VectorType n;
        if (code & 1) {
            // t solves x(t) = -z(t) along the segment; the new point is then put exactly on the
            // plane (x = -z), so rounding does not leave it outside.
            t = (z1 + x1) / ((x1 - x2) - (z2 - z1));
            n.z = z1 + (z2 - z1) * t;
            n.x = -n.z;
            n.y = y1 + (y2 - y1) * t;
        } else if (code & 2) {
            t = (z1 - x1) / ((x2 - x1) - (z2 - z1));
            n.z = z1 + (z2 - z1) * t;
            n.x = n.z;
            n.y = y1 + (y2 - y1) * t;
        } else if (code & 4) {
            t = (z1 + y1) / ((y1 - y2) - (z2 - z1));
            n.z = z1 + (z2 - z1) * t;
            n.x = x1 + (x2 - x1) * t;
            n.y = -n.z;
        } else {
            t = (z1 - y1) / ((y2 - y1) - (z2 - z1));
            n.z = z1 + (z2 - z1) * t;
            n.x = x1 + (x2 - x1) * t;
            n.y = n.z;
        }
        // A segment parallel to the plane divides by zero, and the non-finite point rejects it.
        if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z))
            return false;
        if (first) {
            P1 = n;
            c1 = RegionCode3D(n.x, n.y, n.z);
        } else {
            P2 = n;
            c2 = RegionCode3D(n.x, n.y, n.z);
        }
    }
    // A segment not settled within 16 passes is treated as invisible.
    return false;
}
