/*
 * Paints the main window's button pictures in code rather than loading image files. Each glyph is
 * one switch case drawn in 24 by 24 units. DrawMainGlyph makes a transparent, antialiased image of
 * any size and scales the painter so those units fill it. MainGlyphIcon bundles two such images
 * into one icon.
 */
#include "app/gui/ButtonGlyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Everything is drawn on a 24 by 24 grid.
void Draw(QPainter& p, TMainGlyph glyph)
{
    // Every case starts from this dark, 1.2-unit, round-jointed pen. Pen or brush changes made
    // inside a case last only for that call, because the pen is set again at the start of each
    // call.
    const QColor outline(40, 40, 40);
    QPen pen(outline, 1.2);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);

    // There is no default case, so a glyph value without a case leaves the image transparent.
    switch (glyph) {
    case TMainGlyph::Exit: {
        p.setBrush(QColor(150, 95, 45));
        p.drawRect(QRectF(4, 3, 10, 18));
        p.setBrush(QColor(230, 190, 60));
        p.drawEllipse(QPointF(11.5, 12.5), 1.0, 1.0);
        // A seven-point outline: a 3-unit-high shaft from x 12 to 17, then a head from y 7.5 to
        // 16.5 ending at the tip (22, 12).
        QPainterPath arrow;
        arrow.moveTo(12, 10.5);
        arrow.lineTo(17, 10.5);
        arrow.lineTo(17, 7.5);
        arrow.lineTo(22, 12);
        arrow.lineTo(17, 16.5);
        arrow.lineTo(17, 13.5);
        arrow.lineTo(12, 13.5);
        arrow.closeSubpath();
        p.setBrush(QColor(40, 170, 60));
        p.drawPath(arrow);
        break;
    }
    case TMainGlyph::Open: {
        p.setBrush(QColor(220, 170, 50));
        // The folder's back with its tab, then the lighter open front slanting over it.
        p.drawPolygon(QPolygonF({{2, 6}, {9, 6}, {11, 8}, {20, 8}, {20, 19}, {2, 19}}));
        p.setBrush(QColor(250, 215, 100));
        p.drawPolygon(QPolygonF({{5, 11}, {23, 11}, {20, 19}, {2, 19}}));
        break;
    }
    case TMainGlyph::Save: {
        p.setBrush(QColor(50, 90, 170));
        p.drawRoundedRect(QRectF(3, 3, 18, 18), 1.5, 1.5);
        p.setBrush(QColor(235, 235, 235));
        // A pale strip across the top with a darker slot inside it, then a white area across the
        // lower part.
        p.drawRect(QRectF(6.5, 3, 11, 7));
        p.setBrush(QColor(50, 90, 170));
        p.drawRect(QRectF(13.5, 4.5, 2.5, 4));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6, 13, 12, 8));
        break;
    }
    case TMainGlyph::Description: {
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({{5, 2}, {15, 2}, {20, 7}, {20, 22}, {5, 22}}));
        // The fold line of the cut corner.
        p.drawPolyline(QPolygonF({{15, 2}, {15, 7}, {20, 7}}));
        p.setPen(QPen(QColor(70, 110, 200), 1.4));
        for (double y : {10.0, 13.0, 16.0, 19.0})
            p.drawLine(QPointF(8, y), QPointF(y == 19.0 ? 13 : 17, y));
        break;
    }
    case TMainGlyph::Layers: {
        const QColor colours[] = {QColor(170, 170, 170), QColor(230, 130, 60), QColor(120, 120, 120),
                                  QColor(220, 200, 140)};
        for (int i = 0; i < 4; ++i) {
            p.setBrush(colours[i]);
            // Four 4.5-unit strips side by side at x 3, 7.5, 12 and 16.5; the last ends at 21.
            p.drawRect(QRectF(3 + 4.5 * i, 3, 4.5, 18));
        }
        break;
    }
    case TMainGlyph::BoundaryConditions: {
        p.setBrush(QColor(165, 165, 165));
        p.drawRect(QRectF(14, 2, 7, 20));
        QPainterPath flame;
        // A flame of five Bézier segments beside the grey wall at x 14 to 21. The pen is switched
        // off before its yellow core is drawn, so the core has no outline.
        flame.moveTo(7, 21);
        flame.cubicTo(1, 19, 2, 12, 6, 8);
        flame.cubicTo(6, 11, 8, 12, 8, 12);
        flame.cubicTo(8, 8, 10, 5, 9, 2);
        flame.cubicTo(14, 6, 14, 15, 11, 19);
        flame.cubicTo(10, 20, 9, 21, 7, 21);
        p.setBrush(QColor(235, 80, 30));
        p.drawPath(flame);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 210, 60));
        p.drawEllipse(QPointF(8, 17), 2.2, 3);
        break;
    }
    case TMainGlyph::ControlQuantities: {
        p.setBrush(QColor(200, 200, 200));
        // A small cap on top, then a round face centred at (12, 13.5) with two red hands from its
        // centre.
        p.drawRect(QRectF(10.5, 1.5, 3, 2.5));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(12, 13.5), 8.5, 8.5);
        p.setPen(QPen(QColor(200, 40, 40), 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 13.5), QPointF(12, 7.5));
        p.drawLine(QPointF(12, 13.5), QPointF(16, 15.5));
        break;
    }
    case TMainGlyph::Calculation: {
        p.setBrush(QColor(40, 170, 60));
        p.drawPolygon(QPolygonF({{6, 3}, {20, 12}, {6, 21}}));
        break;
    }
    case TMainGlyph::NumericalOutput: {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3, 3, 18, 18));
        p.setPen(QPen(QColor(120, 120, 120), 0.8));
        // Table rules: rows at y 8, 12.5 and 17 and one column split at x 10. The text rectangles
        // below use the same cell bounds.
        for (double y : {8.0, 12.5, 17.0})
            p.drawLine(QPointF(3, y), QPointF(21, y));
        p.drawLine(QPointF(10, 3), QPointF(10, 21));
        p.setPen(QPen(QColor(30, 60, 160), 1.3));
        QFont f(QStringLiteral("DejaVu Sans"));
        // Pixel size is in grid units, so it grows with the scale: 5 units become 10 pixels at
        // size 48.
        f.setPixelSize(5);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(3, 3, 7, 5), Qt::AlignCenter, QStringLiteral("t"));
        p.drawText(QRectF(10, 3, 11, 5), Qt::AlignCenter, QStringLiteral("T"));
        p.drawText(QRectF(3, 8, 7, 4.5), Qt::AlignCenter, QStringLiteral("0"));
        p.drawText(QRectF(10, 8, 11, 4.5), Qt::AlignCenter, QStringLiteral("20"));
        p.drawText(QRectF(3, 12.5, 7, 4.5), Qt::AlignCenter, QStringLiteral("5"));
        p.drawText(QRectF(10, 12.5, 11, 4.5), Qt::AlignCenter, QStringLiteral("890"));
        break;
    }
    case TMainGlyph::Grid3D: {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(60, 60, 140), 1.0));
        // Front face a-b-c-d. Adding dx = (6, -5) to its top and right edges gives the top face
        // and the right face in oblique view.
        const QPointF a(3, 8), b(15, 8), c(15, 21), d(3, 21), dx(6, -5);
        p.drawPolygon(QPolygonF({a, b, c, d}));
        p.drawPolygon(QPolygonF({a, a + dx, b + dx, b}));
        p.drawPolygon(QPolygonF({b, b + dx, c + dx, c}));
        p.setPen(QPen(QColor(60, 60, 140), 0.6));
        // At one and two thirds along the edges: lines across the front face both ways, then lines
        // running back across the top and right faces.
        for (double t : {1.0 / 3, 2.0 / 3}) {
            p.drawLine(a + (b - a) * t, d + (c - d) * t);
            p.drawLine(a + (d - a) * t, b + (c - b) * t);
            p.drawLine(a + (b - a) * t, a + (b - a) * t + dx);
            p.drawLine(b + (c - b) * t, b + (c - b) * t + dx);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(220, 50, 50));
        // The red dot sits at a + (4, 0) + (0, 13/3), about (7, 12.3), which is the first inner
        // crossing on the front face.
        p.drawEllipse(a + (b - a) / 3.0 + (d - a) / 3.0, 1.4, 1.4);
        break;
    }
    case TMainGlyph::Graphs: {
        p.drawLine(QPointF(4, 2), QPointF(4, 20));
        p.drawLine(QPointF(4, 20), QPointF(22, 20));
        QPainterPath curve;
        curve.moveTo(4, 19);
        // Two curves start from the axes' corner near (4, 19): a red one that rises steeply and
        // levels off, and a blue one that rises gently.
        curve.cubicTo(6, 6, 9, 5, 13, 6);
        curve.cubicTo(17, 7, 19, 10, 22, 12);
        p.setPen(QPen(QColor(220, 40, 40), 1.8, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(curve);
        QPainterPath inner;
        inner.moveTo(4, 19.5);
        inner.cubicTo(9, 17, 14, 14, 22, 15);
        p.setPen(QPen(QColor(40, 90, 200), 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(inner);
        break;
    }
    case TMainGlyph::Help: {
        p.setBrush(QColor(40, 100, 210));
        p.drawEllipse(QPointF(12, 12), 10, 10);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(15);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        // The text rectangle is the 20-unit square around the circle, so the mark is centred in
        // it.
        p.drawText(QRectF(2, 2, 20, 20), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    case TMainGlyph::Keyboard: {
        p.setBrush(QColor(235, 235, 235));
        p.drawRoundedRect(QRectF(1.5, 6, 21, 12), 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(80, 80, 80));
        for (int row = 0; row < 2; ++row)
            for (int k = 0; k < 6; ++k)
                p.drawRect(QRectF(3.5 + 3 * k, 8 + 3 * row, 2, 2));
        p.drawRect(QRectF(6.5, 14, 11, 2));
        break;
    }
    }
}

} // namespace

QImage DrawMainGlyph(TMainGlyph glyph, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so this fill is what makes the background transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Maps the 24-unit grid onto the image: size 48 gives a factor of 2, and size 16 gives 2/3.
    p.scale(size / 24.0, size / 24.0);
    Draw(p, glyph);
    return image;
}

QIcon MainGlyphIcon(TMainGlyph glyph)
{
    QIcon icon;
    // QIcon chooses the stored pixmap nearest the size asked for, so both small and large buttons
    // scale from a close size.
    for (int size : {24, 48})
        icon.addPixmap(QPixmap::fromImage(DrawMainGlyph(glyph, size)));
    return icon;
}
