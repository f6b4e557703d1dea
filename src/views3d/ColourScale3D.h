#pragma once
// The temperature colour scale of the 3D picture: a fraction of the temperature
// range becomes a wavelength between 400 and 730 nm, and the wavelength a colour
// of the visible spectrum (violet for the lowest temperature, deep red for the
// highest). Plain arithmetic, no Qt.

#include <cstdint>

struct TRGB3D {
    std::uint8_t R = 0, G = 0, B = 0;
    bool operator==(const TRGB3D&) const = default;
};

inline constexpr int ShortestWavelength3D = 400;
inline constexpr int LongestWavelength3D = 730;

// Base raised to Exponent; Status 0, 1 (overflow, result 0) or 2 (negative base, result 0).
double PowerWithStatus(double Base, double Exponent, int& Status);
// One channel byte: 0 for Channel 0, else (Channel * Factor)^0.8 scaled to 0..255.
std::uint8_t GammaChannel(double Factor, double Channel);
TRGB3D WavelengthToRGB(double Wavelength);
// |Fraction| limited to 1, mapped linearly onto 400..730 nm.
TRGB3D TemperatureToRGB(double Fraction);
// The framework colour R + G shl 8 + B shl 16.
inline std::uint32_t MakeColor(std::uint8_t R, std::uint8_t G, std::uint8_t B)
{
    return std::uint32_t(R) | (std::uint32_t(G) << 8) | (std::uint32_t(B) << 16);
}
inline std::uint32_t MakeColor(const TRGB3D& c)
{
    return MakeColor(c.R, c.G, c.B);
}
