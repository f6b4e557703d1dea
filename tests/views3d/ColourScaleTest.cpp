// The temperature colour scale against the table of legend colours.
#include "views3d/ColourScale3D.h"

#include <gtest/gtest.h>

#include <cmath>

// The eight step edges k/7 must give exactly the legend table's colours. The fraction 0.5 lies
// between 3/7 and 4/7 and gives (210, 255, 0).
TEST(ColourScale3D, LegendStepsAndMiddle)
{
    const struct {
        double fraction;
        int r, g, b;
    } cases[] = {
        {0, 131, 0, 181},       {1.0 / 7, 0, 54, 255}, {2.0 / 7, 0, 255, 210},
        {3.0 / 7, 134, 255, 0}, {0.5, 210, 255, 0},    {4.0 / 7, 255, 228, 0},
        {5.0 / 7, 255, 54, 0},  {6.0 / 7, 255, 0, 0},  {1, 200, 0, 0},
    };
    for (const auto& c : cases) {
        const TRGB3D rgb = TemperatureToRGB(c.fraction);
        EXPECT_EQ(rgb, (TRGB3D{std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b)})) << c.fraction;
    }
    // Red sits in the low byte and blue at bit 16, so (131, 0, 181) packs to 131 + 181·65536.
    EXPECT_EQ(MakeColor(TemperatureToRGB(0)), 131u + (181u << 16));
}

TEST(ColourScale3D, FractionsOutsideTheRange)
{
    EXPECT_EQ(TemperatureToRGB(1.7), TemperatureToRGB(1));
    // Fractions above 1 are clamped to 1, a negative fraction is mirrored (−0.25 behaves as 0.25),
    // and NaN behaves as 1.
    EXPECT_EQ(TemperatureToRGB(-0.25), TemperatureToRGB(0.25));
    EXPECT_EQ(TemperatureToRGB(std::nan("")), TemperatureToRGB(1));
}

TEST(ColourScale3D, WavelengthsAtTheRowEdges)
{
    // 379.6 rounds to 380: first row, red (440 - 379.6) / 60 and blue 1 at the
    // intensity 0.3 + 0.7 * (379.6 - 380) / 40 = 0.293.
    const TRGB3D violet = WavelengthToRGB(379.6);
    EXPECT_EQ(violet.R, std::lround(255 * std::pow(60.4 / 60 * 0.293, 0.8)));
    EXPECT_EQ(violet.G, 0);
    EXPECT_EQ(violet.B, std::lround(255 * std::pow(0.293, 0.8)));
    // 780.4 rounds to 780: still red, intensity 0.3 + 0.7 * (-0.4) / 80 = 0.2965.
    const TRGB3D red = WavelengthToRGB(780.4);
    // 255 · 0.2965^0.8 = 255 · 0.378 ≈ 96.4, which rounds to 96.
    EXPECT_EQ(red, (TRGB3D{96, 0, 0}));
    // Outside the visible rows: black.
    EXPECT_EQ(WavelengthToRGB(379.4), (TRGB3D{0, 0, 0}));
    EXPECT_EQ(WavelengthToRGB(781), (TRGB3D{0, 0, 0}));
}

TEST(ColourScale3D, PowerWithStatus)
{
    int status = -1;
    EXPECT_DOUBLE_EQ(PowerWithStatus(4, 0.5, status), 2);
    EXPECT_EQ(status, 0);
    // Status 2 marks a negative base with a fractional exponent, and the result is 0.
    EXPECT_EQ(PowerWithStatus(-1, 0.8, status), 0);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(PowerWithStatus(0, 0.8, status), 0);
    EXPECT_EQ(status, 0);
    // e is the natural log of the result: 1e40² = 1e80, whose log is about 184. Status 1 marks
    // overflow.
    EXPECT_EQ(PowerWithStatus(1e40, 2, status), 0); // e = 184 >= 70
    EXPECT_EQ(status, 1);
    // A result whose log is below −70 becomes 0 with status 0, not an error.
    EXPECT_EQ(PowerWithStatus(1e-40, 2, status), 0); // e < -70
    EXPECT_EQ(status, 0);
}
