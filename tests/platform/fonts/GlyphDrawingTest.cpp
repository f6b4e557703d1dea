// Text drawn through the glyph-drawing rules: as QPainter draws it at ordinary
// sizes and transforms, as outlines where FreeType cannot render the glyph
// images Qt would ask of it, and not at all where nothing can be drawn.
#include "platform/fonts/GlyphDrawing.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTransform>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

QImage BlankImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

QImage Drawn(QSize size, const QFont& font, const QTransform& t, const QString& text, bool own)
{
    QImage image = BlankImage(size.width(), size.height());
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    p.setTransform(t);
    if (own)
        p.drawText(QPointF(0, 0), text);
    else
        fonts::DrawText(p, QPointF(0, 0), text);
    return image;
}

// The smallest rectangle of pixels not white (text a fraction of a pixel high
// leaves a light trace); empty when none.
QRect InkBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 240)
                box |= QRect(x, y, 1, 1);
    return box;
}

QFont Liberation(int pixels)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixels);
    return font;
}

bool HaveLiberation()
{
    const QRawFont raw = QRawFont::fromFont(Liberation(12));
    return raw.isValid() && raw.familyName() == QStringLiteral("Liberation Sans");
}

} // namespace

// Sizes and transforms of everyday text give exactly QPainter's own drawing.
TEST(GlyphDrawing, OrdinaryTextIsDrawnAsQPainterDrawsIt)
{
    const struct {
        const char* name;
        int pixels;
        QTransform t;
    } cases[] = {
        {"upright", 12, QTransform::fromTranslate(10, 40)},
        {"large", 90, QTransform::fromTranslate(10, 100)},
        {"scaled", 16, QTransform(2, 0, 0, 1.5, 10, 60)},
        {"turned", 20, QTransform().translate(40, 100).rotate(-30)},
        {"mirrored", 14, QTransform(1, 0, 0, -1, 10, 40)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QFont font = Liberation(c.pixels);
        const QString text = QStringLiteral("Temperature 1200 \u00b0C");
        const QImage own = Drawn(QSize(500, 140), font, c.t, text, true);
        EXPECT_FALSE(InkBox(own).isEmpty());
        EXPECT_EQ(Drawn(QSize(500, 140), font, c.t, text, false), own);
    }
}

// Glyph images several hundred pixels wide but only a few pixels in area,
// which Qt asks FreeType to render and then copies from a bitmap FreeType did
// not make, are filled as outlines where the text lies.
TEST(GlyphDrawing, TextStretchedBeyondGlyphImagesIsFilledAsOutlines)
{
    if (!HaveLiberation())
        GTEST_SKIP() << "needs Liberation Sans";
    const struct {
        const char* name;
        int pixels;
        QTransform t;
        QSize image;
    } cases[] = {
        {"wide and low", 12, QTransform(64, 0, 0, 1.0 / 64, 20, 40), QSize(6000, 60)},
        {"wide and low, mirrored", 40, QTransform(-20, 0, 0, 0.05, 5000, 40), QSize(5200, 60)},
        {"sheared flat", 672, QTransform(1.29904, 0.000582751, -0.75, 0.00100935, 500, 40), QSize(7000, 60)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QFont font = Liberation(c.pixels);
        const QString text = QStringLiteral("Temperature");
        const QRect ink = InkBox(Drawn(c.image, font, c.t, text, false));
        ASSERT_FALSE(ink.isEmpty());
        const QRectF box =
            c.t.mapRect(QFontMetricsF(font).boundingRect(text)) & QRectF(QPointF(0, 0), c.image);
        EXPECT_TRUE(box.adjusted(-3, -3, 3, 3).contains(QRectF(ink))) << "ink outside the text's place";
        EXPECT_GT(std::max(ink.width() / box.width(), ink.height() / box.height()), 0.8) << "text missing";
    }
}

// Text whose size or transform is not finite, or which the transform flattens
// to a line or shrinks under half a pixel, leaves the image as it was.
TEST(GlyphDrawing, TextThatCannotBeDrawnLeavesNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        QTransform t;
    } cases[] = {
        {"not a number", QTransform(nan, 0, 0, 1, 10, 40)},
        {"infinite shift", QTransform(1, 0, 0, 1, inf, 40)},
        {"infinite scale", QTransform(inf, 0, 0, inf, 10, 40)},
        {"flattened", QTransform(1, 0.5, 2, 1, 10, 40)},
        {"collapsed", QTransform(0, 0, 0, 0, 10, 40)},
        {"tiny", QTransform(0.02, 0, 0, 0.02, 10, 40)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Drawn(QSize(200, 60), Liberation(20), c.t, QStringLiteral("Temperature"), false),
                  BlankImage(200, 60));
    }
}
