/*
 * Approximates an elliptic arc with cubic Bezier curves for drawing. BuildArcPath turns the box
 * size and the two rays into parametric angles, asks SegmentCount how many equal pieces keep each
 * one within the estimate of EstimateError, and emits those curves between leading and trailing
 * elements chosen by the arc kind: plain arc, arc-to, pie or chord. The element list is cleared
 * first and then filled in drawing order.
 */
#include "pdf/PdfArc.h"

#include <algorithm>
#include <cmath>

namespace qpdf {

namespace {

constexpr double kTwoPi = 6.283185307;
constexpr double kHalfPi = 1.570796326;
// The most error allowed per curve, in the units of the semi-axis a, since EstimateError scales by
// it.
constexpr double kThreshold = 0.5;

using TCoeffs = double[8][4];
// Error estimate of cubic approximations of elliptic arcs (L. Maisonobe).
constexpr TCoeffs kCoeffsLow = {
    {3.85268, -21.229, -0.330434, 0.0127842},       {-1.61486, 0.706564, 0.225945, 0.263682},
    {-0.910164, 0.388383, 0.00551445, 0.00671814},  {-0.630184, 0.192402, 0.0098871, 0.0102527},
    {-0.162211, 9.94329, 0.13723, 0.0124084},       {-0.253135, 0.00187735, 0.0230286, 0.01264},
    {-0.0695069, -0.0437594, 0.0120636, 0.0163087}, {-0.0328856, -0.00926032, -0.00173573, 0.00527385}};
constexpr TCoeffs kCoeffsHigh = {
    {0.0899116, -19.2349, -4.11711, 0.183362},     {0.138148, -1.45804, 1.32044, 1.38474},
    {0.230903, -0.450262, 0.219963, 0.414038},     {0.0590565, -0.101062, 0.0430592, 0.0204699},
    {0.0164649, 9.89394, 0.0919496, 0.00760802},   {0.0191603, -0.0322058, 0.0134667, -0.0825018},
    {0.0156192, -0.017535, 0.00326508, -0.228157}, {-0.0236752, 0.0405821, -0.0173086, 0.176187}};
constexpr double kSafety[4] = {0.001, 4.98, 0.207, 0.0067};

// Computes (c0·x² + c1·x + c2) / (x + c3).
double Rational(double x, const double* c)
{
    return (x * (x * c[0] + c[1]) + c[2]) / (x + c[3]);
}

// Needs a > 0. The ratio x = b / a picks the table (the low one below 0.25), and the estimate
// grows with a and, through the exponential, with the angle span.
double EstimateError(double a, double b, double etaA, double etaB)
{
    const double x = b / a;
    const TCoeffs& c = x < 0.25 ? kCoeffsLow : kCoeffsHigh;
    const double eta = (etaA + etaB) / 2;
    const double cos2 = std::cos(2 * eta), cos4 = std::cos(4 * eta), cos6 = std::cos(6 * eta);
    const double e0 =
        Rational(x, c[0]) + Rational(x, c[1]) * cos2 + Rational(x, c[2]) * cos4 + Rational(x, c[3]) * cos6;
    const double e1 =
        Rational(x, c[4]) + Rational(x, c[5]) * cos2 + Rational(x, c[6]) * cos4 + Rational(x, c[7]) * cos6;
    return Rational(x, kSafety) * a * std::exp(e0 + e1 * (etaB - etaA));
}

// Doubles n from 1 while any piece spans more than a quarter turn or exceeds kThreshold, and stops
// once n reaches 1024.
int SegmentCount(double a, double b, double eta1, double eta2)
{
    int n = 1;
    if (a <= 0 || b <= 0) { // a flat ellipse is a line: no error to estimate, quarters at most
        // Example: a full turn tries 1 and 2 pieces, then settles on 4 pieces of exactly a quarter
        // turn.
        while ((eta2 - eta1) / n > kHalfPi && n < 1024)
            n <<= 1;
        return n;
    }
    bool found = false;
    while (!found && n < 1024) {
        const double d = (eta2 - eta1) / n;
        if (d <= kHalfPi) {
            found = true;
            double etaB = eta1;
            for (int i = 0; found && i < n; ++i) {
                const double etaA = etaB;
                etaB += d;
                found = EstimateError(a, b, etaA, etaB) <= kThreshold;
            }
        }
        n <<= 1;
    }
    return n;
}

// Sets only the first point; used for moves, lines and positions.
teaDrawtype Element(tcaRes res, double x, double y)
{
    teaDrawtype e;
    e.res = res;
    e.pts[0] = {float(x), float(y)};
    return e;
}

} // namespace

bool BuildArcPath(int centerX, int centerY, int width, int height, int startX, int startY, int endX, int endY,
                  bool clockwise, TArcKind kind, teaDrawArray& elements)
{
    elements.clear();
    // A box one unit wide or high has a zero semi-axis: the arc is flat, but its
    // leading move and lines are still drawn.
    const double a = std::max(0.0, (double(width) - 1) / 2), b = std::max(0.0, (double(height) - 1) / 2);
    const double thetaS = std::atan2(double(startY) - centerY, double(startX) - centerX);
    const double thetaE = std::atan2(double(endY) - centerY, double(endX) - centerX);
    // The curves always run toward increasing eta, so counterclockwise arcs swap the rays to trace
    // the same sweep.
    const double lambda1 = clockwise ? thetaS : thetaE, lambda2 = clockwise ? thetaE : thetaS;
    // atan2(sin / b, cos / a) without the division, so a zero semi-axis is allowed
    const double eta1 = std::atan2(std::sin(lambda1) * a, std::cos(lambda1) * b);
    double eta2 = std::atan2(std::sin(lambda2) * a, std::cos(lambda2) * b);
    // Brings eta2 into (eta1, eta1 + 2π]: eta1 = 3 and eta2 = −3 give floor(−0.955) = −1, so eta2
    // becomes about 3.283.
    eta2 -= kTwoPi * std::floor((eta2 - eta1) / kTwoPi);
    // Equal angles mean a full ellipse, not an empty arc.
    if (std::fabs(eta2 - eta1) <= 1e-11)
        eta2 += kTwoPi;
    auto point = [&](double eta, double& x, double& y) {
        x = centerX + a * std::cos(eta);
        y = centerY + b * std::sin(eta);
    };
    double p1x, p1y, p2x, p2y;
    point(eta1, p1x, p1y);
    point(eta2, p2x, p2y);
    const int n = SegmentCount(a, b, eta1, eta2);
    const double dEta = (eta2 - eta1) / n;

    switch (kind) {
    case TArcKind::Arc:
        elements.push_back(Element(tcaRes::caMoveto, p1x, p1y));
        break;
    case TArcKind::ArcTo:
        // Draws a line to the arc's end on the start ray (p1 when clockwise, p2 otherwise), then
        // moves to where the curves begin.
        elements.push_back(Element(tcaRes::caLine, clockwise ? p1x : p2x, clockwise ? p1y : p2y));
        elements.push_back(Element(tcaRes::caMoveto, p1x, p1y));
        break;
    case TArcKind::Pie:
        elements.push_back(Element(tcaRes::caMoveto, centerX, centerY));
        elements.push_back(Element(tcaRes::caLine, p1x, p1y));
        break;
    case TArcKind::Chord:
        elements.push_back(Element(tcaRes::caMoveto, p1x, p1y));
        break;
    }
    const double t = std::tan(dEta / 2);
    // The control-point distance along the tangent: for a quarter turn, t = 1 and alpha = (√7 − 1)
    // / 3 ≈ 0.549.
    const double alpha = std::sin(dEta) * (std::sqrt(4 + 3 * t * t) - 1) / 3;
    double etaB = eta1;
    for (int i = 1; i <= n; ++i) {
        const double etaA = etaB;
        etaB = etaA + dEta;
        double ax, ay, bx, by;
        point(etaA, ax, ay);
        point(etaB, bx, by);
        teaDrawtype e;
        e.res = tcaRes::caCurve;
        // The control points are the piece's ends pushed along the ellipse's derivative (−a sin, b
        // cos): forward from the start, backward from the end.
        e.pts[0] = {float(ax - alpha * a * std::sin(etaA)), float(ay + alpha * b * std::cos(etaA))};
        e.pts[1] = {float(bx + alpha * a * std::sin(etaB)), float(by - alpha * b * std::cos(etaB))};
        e.pts[2] = {float(bx), float(by)};
        elements.push_back(e);
    }
    switch (kind) {
    case TArcKind::ArcTo:
        // Leaves the position at the arc's end on the end ray: p2 when clockwise, p1 otherwise.
        elements.push_back(Element(tcaRes::caPosition, clockwise ? p2x : p1x, clockwise ? p2y : p1y));
        break;
    case TArcKind::Pie:
        elements.push_back(Element(tcaRes::caLine, centerX, centerY));
        break;
    case TArcKind::Chord:
        // Closes the chord back to where the curves started.
        elements.push_back(Element(tcaRes::caLine, p1x, p1y));
        break;
    case TArcKind::Arc:
        break;
    }
    return elements.size() > 1;
}

} // namespace qpdf
