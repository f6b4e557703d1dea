/*
 * Computes plot and page rectangles with integer results, rounding halves to even through
 * RoundHalfEven. A ratio or aspect that is not positive and finite leaves the input unchanged.
 */
#include "charts/PageLayout.h"

#include "charts/PlotGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

int Rnd(double x)
{
    return static_cast<int>(RoundHalfEven(x));
}

} // namespace

void EnsureMinPlotSize(int& W, int& H)
{
    W = std::max(W, 1);
    H = std::max(H, 1);
    if (W >= 100 && H >= 75)
        return;
    // Example: 50 by 60 gives k = max(2, 1.25) = 2, so the result is 101 by 121.
    const double k = std::max(100.0 / W, 75.0 / H);
    W = static_cast<int>(std::trunc(W * k)) + 1;
    H = static_cast<int>(std::trunc(H * k)) + 1;
}

void FitAspect(int& W, int& H, double Ratio)
{
    if (!(Ratio > 0) || !std::isfinite(Ratio))
        return;
    // Equal sides keep the height: 300 by 300 at ratio 2 becomes 600 by 300.
    if (H < W)
        H = Rnd(W / Ratio);
    else
        W = Rnd(Ratio * H);
}

TIntRect FitRectInto(int W, int H, double Ratio)
{
    if (!(Ratio > 0) || !std::isfinite(Ratio))
        return {0, 0, W, H};
    const int h = Rnd(W / Ratio);
    // The full width is kept unless its fitted height overflows. 400 by 300 at ratio 2 gives {0,
    // 50, 400, 250}. At ratio 1 the fitted height of 400 overflows, giving {50, 0, 350, 300}.
    if (H < h) {
        const int w = Rnd(Ratio * H);
        return {(W - w) / 2, 0, (W - w) / 2 + w, H};
    }
    return {0, (H - h) / 2, W, (H - h) / 2 + h};
}

TIntRect MovedRect(const TIntRect& R, int dx, int dy, const TIntRect& Limit)
{
    TIntRect r{R.Left + dx, R.Top + dy, R.Right + dx, R.Bottom + dy};
    const int w = r.Width(), h = r.Height();
    // Top and left are clamped first, so for a rectangle larger than Limit the later bottom and
    // right clamps decide the result.
    if (r.Top < Limit.Top) {
        r.Top = Limit.Top;
        r.Bottom = r.Top + h;
    }
    if (r.Left < Limit.Left) {
        r.Left = Limit.Left;
        r.Right = r.Left + w;
    }
    if (r.Bottom > Limit.Bottom) {
        r.Bottom = Limit.Bottom;
        r.Top = r.Bottom - h;
    }
    if (r.Right > Limit.Right) {
        r.Right = Limit.Right;
        r.Left = r.Right - w;
    }
    return r;
}

TIntRect ResizedRect(const TIntRect& R, bool AlongWidth, int d, double Aspect, const TIntRect& Limit)
{
    if (!(Aspect > 0) || !std::isfinite(Aspect))
        return R;
    TIntRect r = R;
    if (AlongWidth) {
        r.Right = std::max(std::min(R.Right + d, Limit.Right), r.Left + 18);
        r.Bottom = r.Top + Rnd(r.Width() / Aspect);
        if (r.Bottom > Limit.Bottom) {
            r.Bottom = Limit.Bottom;
            r.Right = r.Left + Rnd((Limit.Bottom - r.Top) * Aspect);
        }
    } else {
        r.Bottom = std::max(std::min(R.Bottom + d, Limit.Bottom), r.Top + 14);
        r.Right = r.Left + Rnd(r.Height() * Aspect);
        if (r.Right > Limit.Right) {
            r.Right = Limit.Right;
            r.Bottom = r.Top + Rnd((Limit.Right - r.Left) / Aspect);
        }
    }
    if (r.Right > Limit.Right || r.Bottom > Limit.Bottom || r.Height() < 15 || r.Width() < 19)
        return R;
    return r;
}

TIntRect PrintTarget(int PW, int PH, const TIntRect& S, const TIntRect& I)
{
    const double sw = std::max(S.Width(), 1), sh = std::max(S.Height(), 1);
    const int dx = Rnd(PW * (I.Left - S.Left) / sw), dy = Rnd(PH * (I.Top - S.Top) / sh);
    return {dx, dy, dx + Rnd(PW * I.Width() / sw), dy + Rnd(PH * I.Height() / sh)};
}
