#pragma once
// Shaded triangles and quadrilaterals: the colour of each pixel interpolated
// linearly between the corner colours. On an image of 32 bits per pixel the
// pixels are written directly (edges shared by two triangles are painted once,
// so neighbouring cells leave no gaps), within the painter's clip rectangle; on
// any other target (printer, SVG, PDF, a clip that is not one pixel rectangle)
// each triangle is cut into small flat-coloured triangles.

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QRgb>

// One shaded triangle straight into Image (pixel coordinates of the image).
// Pixels outside the image, or outside Clip when given, are skipped.
void FillTriangleGouraud(QImage& Image, const QPoint (&P)[3], const QRgb (&C)[3]);
void FillTriangleGouraud(QImage& Image, const QPoint (&P)[3], const QRgb (&C)[3], const QRect& Clip);

// The same through a painter, as small flat triangles.
void FillTriangleFlatSubdivided(QPainter& Painter, const QPoint (&P)[3], const QRgb (&C)[3]);

// True when the painter draws straight onto the pixels of a 32-bit image with
// at most a translation, and clips (if at all) to one rectangle of whole pixels.
bool PainterWritesImagePixels(const QPainter& Painter);

// Quadrilateral P0..P3 split along the diagonal P0-P2: triangles (0, 1, 2) and
// (0, 3, 2); on an image when the painter allows it, else subdivided.
void FillQuadGouraud(QPainter& Painter, const QPoint (&P)[4], const QRgb (&C)[4]);
