#pragma once
// Screen-height and DPI scaling of the windows, and keeping restored windows on
// the screen.
//
// Two regimes, chosen by ScreenInfo.HDPI_Aware:
// - DPI-aware (the normal case here): Qt's high-DPI scaling is in charge. It
//   scales widgets, icons and point-size fonts by the screen's device-pixel
//   ratio. CurrentScaleFactor holds the screen's logical DPI as Qt reports it,
//   that is the DPI Qt has not already turned into a device-pixel ratio; it is 96
//   under Qt 6 unless a font DPI is forced (QT_FONT_DPI, or high-DPI scaling
//   switched off), and only then are glyphs and tab fonts enlarged here.
// - Not DPI-aware: fixed-size windows are scaled by the screen height in use
//   (actual or chosen) over the design height of 1080 lines.
//
// The screen size is the primary screen's full geometry in device-independent
// pixels; tests may replace it with SetScreenSizeOverride.

#include <QSize>

class QAbstractButton;
class QMenuBar;
class QTabBar;
class QTabWidget;
class QWidget;

// Sets ScreenInfo from the primary screen: HDPI_Aware true, CurrentScaleFactor
// its logical DPI, DPIGewijzigd when that is above 96. Called by the main window
// at creation.
void ReadScreenDpiState();

// The screen size in use (the override when set); invalid when there is no screen.
QSize ScreenSize();
void SetScreenSizeOverride(const QSize& size); // an invalid size removes the override

// Scales a fixed-size window by the height in use over 1080 (not DPI-aware only).
void ScaleFormToScreen(QWidget* Form);
// Scales a window from its design size to the height in use (not DPI-aware
// only). The window remembers the height it is scaled for, so the factor is
// always taken from the design size and a repeated call changes nothing.
void ScaleFormFromDesign(QWidget* Form);
// Returns a window scaled by ScaleFormFromDesign to its design size.
void ScaleFormToDesign(QWidget* Form);
// Proportional scaling of a window and its controls by M / D: the window's size,
// the geometry of children not managed by a layout, and explicitly set fonts.
void ScaleBy(QWidget* Form, int M, int D);

// Enlarges button glyphs and tab fonts of all children (DPI-aware only, and only
// when CurrentScaleFactor is not 96 or DPIGewijzigd is set).
void ScaleControlsForDpi(QWidget* Control);
// Redraws a button's glyph strip at 16 * CurrentScaleFactor / 96 pixels per
// image. One of the two is nullptr. The number of images in the strip is the
// button's property "NumGlyphs" (default 1).
void ScaleButtonGlyph(QAbstractButton* SpeedButton, QAbstractButton* BitBtn);
// Tab font := round(CurrentScaleFactor / 96 * 9) points.
void ScaleTabFont(QTabWidget* Notebook);
void ScaleTabFont(QTabBar* Tabs);

// Scale factor for font sizes: CurrentScaleFactor / 96 when DPI-aware, else the
// height in use / 1080.
double GetScreenScaleFactor();

// Brings a restored window position back onto the screen.
void KeepFormOnScreen(int& Top, int& Left);
// The same for a window's position (for a form in a workspace, its sub-window's;
// for a separate window, its frame's).
void KeepFormOnScreen(QWidget* Form);

// Menu font by the height in use (not DPI-aware only). Asks for "Times New Roman"
// above 1080 lines, else "Segoe UI"; fontconfig renders them with its
// metric-compatible substitutes.
void AanpassenFontMenu(QMenuBar* MenuBar);
