#pragma once
// Small 3D models for the picture tests, filled directly into Model3D.

#include "app/CalidrexDecla.h"

#include <QImage>

#include <functional>

// A fresh model: a box of NX x NY x NZ nodes evenly spread over LX x LY x LZ metres from the
// origin, every node in category 1 of Categories, all categories shown, node
// symbols on.
void MakeBoxModel3D(int NX, int NY, int NZ, double LX, double LY, double LZ, int Categories = 1);

// Temperatures of output times 0..Rows-1 from T(x, y, z, row); OutputTimeCount := Rows - 1.
void SetTemperatures3D(int Rows, const std::function<double(double, double, double, int)>& T);

// Node number of the 1-based indices.
int NodeNumber3D(int i, int j, int k);

// A white image at 96 dots per inch (as a screen), ARGB32 premultiplied.
QImage WhiteImage3D(int Width, int Height);
