#pragma once
// Colours, point shapes, axis captions and plane labels of the graph window.

#include "charts/sgr_data.h"

#include <QColor>
#include <QString>

struct TPaletteEntry {
    QColor Colour;
    TPointKind Shape = ptRectangle;
};

// Entry e (1-based) of the palette of result lines (kind 1) and of plane lines
// (kind 2); entries 15..20 repeat 1..6, others are black rectangles.
TPaletteEntry ResultPalette(int e);
TPaletteEntry PlanePalette(int e);

// Line and point colour (black with `AllBlack`) and shape; point border and
// fill in the line colour.
void ApplyPalette(Tsp_XYLine& Line, const TPaletteEntry& Entry, bool AllBlack);

QString LeftAxisCaption(int Kind);
QString BottomAxisCaption(int Kind);

// "Plane no. " + v in two characters + " (X=" + X + ")".
QString PlaneLabel(int Plane, double X);
