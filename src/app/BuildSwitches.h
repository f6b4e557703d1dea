#pragma once

// Constants of the build. Their values come from the switches library the
// executable links (CMake options CALIDREX_FEATURES_3D, CALIDREX_METHOD_CHOICE).
extern const bool Features3DEnabled;   // the three-dimensional side is offered
extern const bool MethodChoiceEnabled; // the user may choose the calculation method

// Constants that never change.
inline constexpr bool HtmlHelpPreload = true;
inline constexpr bool ComputeHeatFlux = true;
inline constexpr bool ConductivityGradientTerm = true;
inline constexpr int RecentFilesMaxIndex = 9;
inline constexpr double MaxFireDuration = 2628000.0;
inline constexpr int DesignScreenHeight = 1080;
