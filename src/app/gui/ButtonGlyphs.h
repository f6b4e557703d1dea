#pragma once
// The pictures of the main window's buttons, drawn in code.

#include <QIcon>
#include <QImage>

enum class TMainGlyph {
    Exit, Open, Save, Description, Layers, BoundaryConditions, ControlQuantities, Calculation,
    NumericalOutput, Grid3D, Graphs, Help, Keyboard
};

// The glyph drawn at `size` by `size` pixels on a transparent background.
QImage DrawMainGlyph(TMainGlyph glyph, int size);
// The glyph at 24 and 48 pixels.
QIcon MainGlyphIcon(TMainGlyph glyph);
