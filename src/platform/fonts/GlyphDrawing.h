#pragma once
// How text of a font size goes to a device under a transform. Qt has FreeType
// render a glyph image whenever the glyph covers a small area on the device
// (QPainter's glyph cache), however long and thin the image gets; FreeType's
// rasterizer gives up on an image some 700 pixels wide or thousands tall
// ("render glyph failed"), and Qt then copies from the missing bitmap and
// crashes. Drawing through these functions keeps glyph images to sizes the
// rasterizer takes, fills larger or stretched glyphs as outlines, and leaves out
// text whose size or transform is not finite and invertible, or is under half a
// pixel.

class QBrush;
class QPainter;
class QPainterPath;
class QPointF;
class QString;
class QTransform;

namespace fonts {

enum class TGlyphDrawing {
    None,     // nothing to see, or nothing that can be drawn
    Images,   // as QPainter draws glyphs, its glyph cache included
    Outlines, // filled as paths
};

// The way for glyphs of `pixelSize` (the em in logical units) drawn with the
// transform `toDevice` from logical units to device pixels.
TGlyphDrawing GlyphDrawing(double pixelSize, const QTransform& toDevice);

// Fills glyph outlines smoothed as QPainter smooths text (its text
// antialiasing hint and the font's style strategy).
void FillGlyphOutlines(QPainter& painter, const QPainterPath& outlines, const QBrush& brush);

// QPainter::drawText(at, text) with the painter's font and pen, as outlines or
// not at all where GlyphDrawing says so.
void DrawText(QPainter& painter, const QPointF& at, const QString& text);

} // namespace fonts
