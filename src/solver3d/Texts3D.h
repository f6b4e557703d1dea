#pragma once
// Numbers of the texts of the three-dimensional calculation.

namespace Text3D {
inline constexpr int TemperatureBelowZero = 990; // "A temperature < -273 °C has been calculated; ..."
inline constexpr int TemperatureTooHigh = 991;   // "The calculation temperatures are extremely high"
inline constexpr int Unstable = 992;             // "The calculation process is unstable most probably."
inline constexpr int MoreTimeSteps = 1008;       // "Enlarging the number of time steps will help perhaps ..."
inline constexpr int RadiationOnlyFace = 3701;   // + face number
inline constexpr int NoGasCurve = 3702;          // + face number
inline constexpr int UnknownRestCode = 3703;     // + face number
inline constexpr int UnknownCategory = 3704;     // + node number
inline constexpr int BadCategoryTable = 3705;    // + category
inline constexpr int UnknownMethod = 3706;       // + method code
inline constexpr int ResultsTooLarge = 3707;
inline constexpr int AlreadyRunning = 3708;
inline constexpr int NoGrid = 3709;
inline constexpr int BadTimes = 3710;
inline constexpr int BadTransfer = 3711; // + face number
// %1 temperature, %2 node, %3 time (min), %4 and %5 the lowest and highest allowed
inline constexpr int TemperatureOutOfRange = 3712;
// %1 time step (s), %2 node, %3 time (min), %4 the largest stable step (s), %5 the steps needed
inline constexpr int ExplicitStepTooLarge = 3713;
} // namespace Text3D
