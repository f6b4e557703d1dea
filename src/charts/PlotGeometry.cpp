/*
 * Wraps the difference of two atan2 directions by whole turns into -pi..pi.
 */
#include "charts/PlotGeometry.h"

double SignedAngle(double X1, double Y1, double X2, double Y2)
{
    double d = std::atan2(Y2, X2) - std::atan2(Y1, X1);
    while (d > M_PI)
        d -= 2 * M_PI;
    while (d < -M_PI)
        d += 2 * M_PI;
    return d;
}
