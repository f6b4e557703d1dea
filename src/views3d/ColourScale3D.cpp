/*
 * Turns a temperature fraction into an RGB colour through a wavelength in the visible spectrum,
 * with a gamma of 0.8 and a dimming near both ends of the spectrum.
 */
#include "views3d/ColourScale3D.h"

#include "charts/PlotGeometry.h"

#include <cmath>

namespace {
constexpr double Gamma = 0.8;
constexpr double FullChannel = 255;
} // namespace

double PowerWithStatus(double Base, double Exponent, int& Status)
{
    Status = 0;
    if (Base < 0) {
        Status = 2;
        return 0;
    }
    if (Base == 0)
        return 0;
    // Computed as exp(Exponent·ln Base): at 70 or above the result is 0 with Status 1; below -70
    // it underflows to 0 with Status 0.
    const double e = Exponent * std::log(Base);
    if (e >= 70) {
        Status = 1;
        return 0;
    }
    if (e < -70)
        return 0;
    return std::exp(e);
}

std::uint8_t GammaChannel(double Factor, double Channel)
{
    if (Channel == 0)
        return 0;
    int status = 0;
    const double v = FullChannel * PowerWithStatus(Channel * Factor, Gamma, status);
    if (v > FullChannel)
        return 255;
    return std::uint8_t(RoundHalfEven(v));
}

TRGB3D WavelengthToRGB(double Wavelength)
{
    const double l = Wavelength;
    const long long w = std::isfinite(l) ? RoundHalfEven(l) : 0;
    double r = 0, g = 0, b = 0;
    // The band is chosen by the rounded wavelength and the ramp by the exact one; outside 380..780
    // all channels stay 0.
    if (w >= 380 && w <= 439) {
        r = (440 - l) / 60;
        b = 1;
    } else if (w >= 440 && w <= 489) {
        g = (l - 440) / 50;
        b = 1;
    } else if (w >= 490 && w <= 509) {
        g = 1;
        b = (510 - l) / 20;
    } else if (w >= 510 && w <= 579) {
        r = (l - 510) / 70;
        g = 1;
    } else if (w >= 580 && w <= 644) {
        r = 1;
        g = (645 - l) / 65;
    } else if (w >= 645 && w <= 780) {
        r = 1;
    }
    // f dims the channels towards both ends of the visible range.
    double f = 0;
    if (w >= 380 && w <= 419)
        f = 0.3 + 0.7 * (l - 380) / 40;
    else if (w >= 420 && w <= 700)
        f = 1;
    else if (w >= 701 && w <= 780)
        f = 0.3 + 0.7 * (780 - l) / 80;
    return {GammaChannel(f, r), GammaChannel(f, g), GammaChannel(f, b)};
}

TRGB3D TemperatureToRGB(double Fraction)
{
    double a = std::fabs(Fraction);
    if (!(a <= 1)) // also NaN
        a = 1;
    // Example: fraction 0.5 gives 565 nm, so r 0.786, g 1, b 0 and f 1, hence (210, 255, 0); -0.5
    // gives the same colour as 0.5.
    double l = ShortestWavelength3D + (LongestWavelength3D - ShortestWavelength3D) * a;
    if (l < ShortestWavelength3D)
        l = ShortestWavelength3D;
    if (l > LongestWavelength3D)
        l = LongestWavelength3D;
    return WavelengthToRGB(l);
}
