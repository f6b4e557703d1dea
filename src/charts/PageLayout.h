#pragma once
// Rectangle arithmetic of the plot print dialog, without Qt: the minimum plot
// size, fitting a proportion into a rectangle, and moving and resizing the plot
// picture on the page within a limit.

#include "charts/PlotGeometry.h"

// Raises a plot size below 100 by 75 in proportion: unchanged when W >= 100 and
// H >= 75; else k := max(100 / W, 75 / H) and both become trunc(x * k) + 1.
// Sizes below 1 count as 1.
void EnsureMinPlotSize(int& W, int& H);

// Brings W by H to the proportion Ratio (width / height), keeping the larger side.
void FitAspect(int& W, int& H, double Ratio);

// The largest rectangle of proportion Ratio centred in W by H.
TIntRect FitRectInto(int W, int H, double Ratio);

// The move and resize rules of the page-rectangle mover.
// A move by (dx, dy), pushed back inside Limit (top, left, bottom, right in that order).
TIntRect MovedRect(const TIntRect& R, int dx, int dy, const TIntRect& Limit);
// A resize along the width (AlongWidth) or the height by d, keeping the left and
// top edges and the proportion Aspect (width / height). Returns R unchanged when
// the result is refused (beyond the limit, narrower than 19 or lower than 15).
TIntRect ResizedRect(const TIntRect& R, bool AlongWidth, int d, double Aspect, const TIntRect& Limit);

// The printed target on a page of PW by PH for picture I on page shape S.
TIntRect PrintTarget(int PW, int PH, const TIntRect& S, const TIntRect& I);
