#pragma once
// Vectors, the automatic view, the look-at camera and the clipping of the 3D
// picture. Plain arithmetic on the model's VectorType, no drawing.

#include "app/CalidrexDecla.h"

#include <array>

double Dot3D(const VectorType& A, const VectorType& B);
double Length3D(const VectorType& A);
VectorType Difference3D(const VectorType& A, const VectorType& B); // A - B
VectorType Cross3D(const VectorType& A, const VectorType& B);
VectorType Sum3D(const VectorType& A, const VectorType& B);
VectorType Scaled3D(const VectorType& A, double F);
// A / D; A unchanged when D is 0.
VectorType Divided3D(const VectorType& A, double D);
// A / |A|; A unchanged when its length is 0.
VectorType Normalised3D(const VectorType& A);

// Bounding box of node points; empty: minima +1e32, maxima -1e32.
struct TBox3D {
    double MinX = 1e32, MaxX = -1e32, MinY = 1e32, MaxY = -1e32, MinZ = 1e32, MaxZ = -1e32;
    void Add(const VectorType& P);
    double Diagonal() const;
};

// The automatic view: look-at point in the middle of the box (per axis with
// FullScreen, else the mean of the three middles on every axis).
VectorType AutomaticLookAtPoint3D(const TBox3D& Box, bool FullScreen);
// Eye point in absolute world coordinates (50 times the diagonal).
VectorType AutomaticEyePoint3D(const TBox3D& Box, bool FullScreen);
// Opening angle that shows the box from Eye looking at LookAt.
double AutomaticViewAngle3D(const TBox3D& Box, const VectorType& Eye, const VectorType& LookAt);

// A look-at camera with a perspective scale.
struct TCamera3D {
    double Scale = 1;
    VectorType U, V, W;
    double TU = 0, TV = 0, TW = 0;
    // Camera coordinates: x and y multiplied by the scale, z the depth.
    VectorType ToCamera(const VectorType& P) const
    {
        return {Scale * (Dot3D(U, P) + TU), Scale * (Dot3D(V, P) + TV), Dot3D(W, P) + TW};
    }
};

// The view angle given to a camera whose angle is 0 [rad].
inline constexpr double MinimumViewAngle3D = 0.087;

// Sets up the camera. A view angle below 1e-10 in size becomes 0.087, a negative
// one its size, one of π - 0.087 or more π - 0.087 (written back). PreviousW is
// the viewing direction kept when eye and look-at point coincide.
TCamera3D SetUpCamera3D(const VectorType& Eye, const VectorType& LookAt, const VectorType& Up,
                        double& ViewAngle, const VectorType& PreviousW);

// Region code of a camera point against the view pyramid -Z <= X, Y <= Z:
// 1 left, 2 right, 4 below, 8 above.
int RegionCode3D(double X, double Y, double Z);
// Cuts the segment to the view pyramid; false when nothing of it is inside.
bool ClipToViewPyramid3D(VectorType& P1, VectorType& P2);
// Perspective divide: (X / Z, Y / Z), or (X, Y) at depth 0.
inline void PerspectiveDivide3D(const VectorType& P, double& XN, double& YN)
{
    if (P.z != 0) {
        XN = P.x / P.z;
        YN = P.y / P.z;
    } else {
        XN = P.x;
        YN = P.y;
    }
}
