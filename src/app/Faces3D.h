#pragma once
// The names of the six faces of a body, as the tabs of their boundary
// conditions show them.

#include <QString>

// "X-Y plane; Z=0", "X-Y plane; Z=Zmax", "Y-Z plane; X=0", "Y-Z plane; X=Xmax",
// "X-Z plane; Y=0", "X-Z plane; Y=Ymax" for faces 0 to 5, in the current language.
QString FaceCaption3D(int face);
