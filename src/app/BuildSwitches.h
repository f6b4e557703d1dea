#pragma once

// Switches of the build. Their values come from the CMake options
// CALIDREX_FEATURES_3D and CALIDREX_METHOD_CHOICE; a test program may set other
// values once, before anything reads them (calidrex_switches_on / _off).
extern const bool& Features3DEnabled;   // the three-dimensional side is offered
extern const bool& MethodChoiceEnabled; // the user may choose the calculation method
void SetBuildSwitches(bool features3D, bool methodChoice);

// Constants that never change.
inline constexpr bool HtmlHelpPreload = true;
inline constexpr bool ComputeHeatFlux = true;
inline constexpr bool ConductivityGradientTerm = true;
inline constexpr int RecentFilesMaxIndex = 9;
inline constexpr double MaxFireDuration = 2628000.0;
inline constexpr int DesignScreenHeight = 1080;
