// Drawing page recordings through the image engine: the picture's size follows
// the scale, the full engine smooths edges and leaves flat areas alone, and the
// process-wide engine becomes a full one at the first smoothed drawing.

#include "pdf/GdiPlus.h"

#include "platform/emf/EmfPaintDevice.h"
#include "platform/emf/EmfReader.h"
#include "platform/emf/EmfWriter.h"

#include <QColor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QRawFont>

#include <gtest/gtest.h>

#include <climits>

using namespace qpdf;

namespace {

// A recording of `size` pixels: a black disc and a slanted black band on white.
QByteArray Scene(QSize size)
{
    return emf::RecordEmfPage(size, 96, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(QRectF(20, 20, 120, 100));
        p.drawPolygon(QPolygonF({QPointF(160, 10), QPointF(190, 10), QPointF(170, 140), QPointF(150, 140)}));
    });
}

bool Uniform(const QImage& image, int x, int y, int radius)
{
    const QRgb c = image.pixel(x, y);
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= image.width() || py >= image.height() || image.pixel(px, py) != c)
                return false;
        }
    return true;
}

bool Grey(QRgb c)
{
    return qGray(c) > 20 && qGray(c) < 235;
}

int DifferentPixels(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// One line of text in a 28-pixel font at (10, 20), its top left corner.
QByteArray TextPage(const QString& face, const QString& text)
{
    emf::EmfWriter w(QSize(300, 80), 96);
    emf::LogFont lf;
    lf.height = -28;
    lf.weight = 400;
    lf.faceName = face;
    const std::uint32_t font = w.newHandle();
    w.createFont(font, lf);
    w.selectObject(font);
    w.setValue(emf::EMR_SETBKMODE, emf::TRANSPARENT);
    w.text(QPoint(10, 20), text, {}, QRect(0, 0, 300, 80), emf::GM_COMPATIBLE);
    return w.finish();
}

QImage DrawnSmoothed(const QByteArray& page, bool fontFallback)
{
    const emf::EmfReader file(page);
    QImage image(300, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawMetafileAntiAliased(painter, file, image.rect(), true, fontFallback);
    return image;
}

} // namespace

// Scale 50 gives half the recording's size, rounded down; 100 its own size.
TEST(GdiPlusDraw, PictureSizeFollowsTheScale)
{
    const struct {
        QSize page;
        int scaleX, scaleY;
        QSize expected;
    } cases[] = {
        {{200, 150}, 50, 50, {100, 75}},
        {{201, 151}, 50, 50, {100, 75}},
        {{200, 150}, 100, 100, {200, 150}},
        {{200, 150}, 25, 100, {50, 150}},
    };
    const TGDIPlusFull engine;
    for (const auto& c : cases) {
        const QImage image = engine.DrawAntiAliased(Scene(c.page), c.scaleX, c.scaleY);
        EXPECT_EQ(image.size(), c.expected) << c.page.width() << "x" << c.page.height() << " at " << c.scaleX;
        EXPECT_EQ(image.format(), QImage::Format_RGB888);
    }
    EXPECT_TRUE(engine.DrawAntiAliased(QByteArray("not a recording"), 50, 50).isNull());
    // a size beyond any bitmap, or beyond 32 bits, is none
    EXPECT_TRUE(engine.DrawAntiAliased(Scene({200, 150}), INT_MAX, INT_MAX).isNull());
    EXPECT_TRUE(engine.DrawAntiAliased(Scene({200, 150}), 1000000, 100).isNull());
}

// Against the plain drawing, the smoothed one has grey pixels along the edges
// and the same pixels wherever the plain one is flat.
TEST(GdiPlusDraw, SmoothedDrawingDiffersOnlyAlongEdges)
{
    const QByteArray page = Scene(QSize(200, 150));
    const QImage plain = TGDIPlus().DrawAntiAliased(page, 50, 50).convertToFormat(QImage::Format_RGB32);
    const QImage smooth = TGDIPlusFull().DrawAntiAliased(page, 50, 50).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(plain.size(), smooth.size());
    int greyPlain = 0, greySmooth = 0, flat = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            greyPlain += Grey(plain.pixel(x, y));
            greySmooth += Grey(smooth.pixel(x, y));
            if (Uniform(plain, x, y, 2)) {
                ++flat;
                EXPECT_EQ(smooth.pixel(x, y), plain.pixel(x, y)) << "flat area at " << x << "," << y;
            }
        }
    EXPECT_EQ(greyPlain, 0) << "the plain drawing has only black and white";
    EXPECT_GT(greySmooth, 40) << "the smoothed edges have grey steps";
    EXPECT_GT(flat, plain.width() * plain.height() / 2);
    EXPECT_EQ(smooth.pixel(40, 35), qRgb(0, 0, 0)) << "inside the disc";
    EXPECT_EQ(smooth.pixel(3, 70), qRgb(255, 255, 255)) << "the page";
}

// The first smoothed drawing replaces a plain engine by a full one, which then
// stays and keeps the flags of the last request.
TEST(GdiPlusDraw, FirstSmoothedDrawingMakesTheEngineFull)
{
    ReplaceGdiPlusEngine(std::make_unique<TGDIPlus>());
    EXPECT_EQ(dynamic_cast<TGDIPlusFull*>(GdiPlusEngine()), nullptr);
    const emf::EmfReader file(Scene(QSize(200, 150)));
    QImage image(100, 75, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        DrawMetafileAntiAliased(painter, file, image.rect(), true, false);
    }
    auto* full = dynamic_cast<TGDIPlusFull*>(GdiPlusEngine());
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(full->ForceInternalConvertToEmfPlus());
    EXPECT_FALSE(full->NativeConvertToEmfPlus());
    EnsureFullGdiPlus(false, true);
    EXPECT_EQ(GdiPlusEngine(), full) << "a full engine is kept";
    EXPECT_TRUE(full->ForceUseDrawString());
    EXPECT_EQ(image.pixel(40, 35), qRgb(0, 0, 0));
    ReplaceGdiPlusEngine(nullptr);
}

// With font fallback, text that the selected font cannot show (Arabic in
// Liberation Sans) is drawn as QPainter draws it, the missing characters taken
// from another font; without it, from the selected font alone. Latin text is
// the same either way.
TEST(GdiPlusDraw, FontFallbackDrawsCharactersTheFontLacks)
{
    const QString face = QStringLiteral("Liberation Sans");
    const QString arabic = QString::fromUtf8("\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85");
    QFont font(face);
    font.setPixelSize(28);
    font.setWeight(QFont::Normal);
    const QRawFont raw = QRawFont::fromFont(font);
    bool covered = false;
    for (const QString& family : QFontDatabase::families(QFontDatabase::Arabic))
        covered = covered || QRawFont::fromFont(QFont(family)).supportsCharacter(arabic[0]);
    if (!raw.isValid() || raw.familyName() != face || raw.supportsCharacter(arabic[0]) || !covered)
        GTEST_SKIP() << "needs Liberation Sans without Arabic and a font with it";

    QImage reference(300, 80, QImage::Format_RGB32);
    reference.fill(Qt::white);
    {
        QPainter painter(&reference);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font);
        painter.drawText(QPointF(10, 20 + raw.ascent()), arabic);
    }
    const QByteArray page = TextPage(face, arabic);
    const QImage withFallback = DrawnSmoothed(page, true);
    const QImage without = DrawnSmoothed(page, false);
    EXPECT_EQ(DifferentPixels(withFallback, reference), 0);
    EXPECT_GT(DifferentPixels(without, reference), 100);

    const QByteArray latin = TextPage(face, QStringLiteral("Ab cd"));
    EXPECT_EQ(DifferentPixels(DrawnSmoothed(latin, true), DrawnSmoothed(latin, false)), 0);
    ReplaceGdiPlusEngine(nullptr);
}

// The overload with rectangles draws a part of the smoothed picture, adjusted
// by the attributes.
TEST(GdiPlusDraw, PartOfThePictureWithAttributes)
{
    const emf::EmfReader file(Scene(QSize(200, 150)));
    TColorMatrix toRed{};
    toRed[3][3] = 1;
    toRed[4][0] = 1;  // red added to every colour: black becomes red
    TImageAttributes attributes;
    ASSERT_EQ(attributes.SetColorMatrix(toRed), TGdipStatus::stOk);
    const auto drawn = [&](const TGDIPlusFull& engine, const TImageAttributes* a) {
        QImage image(200, 150, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        engine.DrawAntiAliased(file, painter, QRect(0, 0, 200, 150), QRect(0, 0, 100, 75), a, TUnit::uPixel);
        return image;
    };
    TGDIPlusFull engine;
    const QImage adjusted = drawn(engine, &attributes);
    // The top left quarter doubled: the disc's middle (80, 70) lands at (160, 140).
    EXPECT_EQ(adjusted.pixel(160, 140), qRgb(255, 0, 0));
    EXPECT_EQ(adjusted.pixel(10, 10), qRgb(255, 255, 255)) << "outside the shapes stays as it was";
    const QImage plain = drawn(engine, nullptr);
    EXPECT_EQ(plain.pixel(160, 140), qRgb(0, 0, 0));
    EXPECT_EQ(plain.pixel(10, 10), qRgb(255, 255, 255));
}

// A brush of the system's window colour fills with the palette's window colour,
// as the PDF of the same recording does.
TEST(GdiPlusDraw, SystemColourBrushTakesThePaletteColour)
{
    emf::EmfWriter w(QSize(100, 60), 96);
    w.selectObject(emf::StockObject | emf::NULL_PEN);
    const std::uint32_t brush = w.newHandle();
    w.createBrush(brush, emf::BS_SOLID, 0x80000005u); // the window colour
    w.selectObject(brush);
    w.box(emf::EMR_RECTANGLE, QRect(10, 10, 80, 40));
    const emf::EmfReader file(w.finish());
    QImage image(100, 60, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter painter(&image);
    DrawMetafileAntiAliased(painter, file, image.rect(), true, false);
    painter.end();
    const QColor window = QGuiApplication::palette().color(QPalette::Active, QPalette::Base);
    ASSERT_NE(window.rgb(), QColor(Qt::black).rgb());
    EXPECT_EQ(QColor(image.pixel(50, 30)).name(), window.name());
    EXPECT_EQ(QColor(image.pixel(2, 2)).name(), QColor(Qt::red).name());
}

// A background colour without a background mode leaves the text box unfilled.
TEST(GdiPlusDraw, BackgroundColourAloneFillsNoTextBox)
{
    emf::EmfWriter w(QSize(300, 80), 96);
    emf::LogFont lf;
    lf.height = -28;
    lf.weight = 400;
    lf.faceName = QStringLiteral("Liberation Sans");
    const std::uint32_t font = w.newHandle();
    w.createFont(font, lf);
    w.selectObject(font);
    w.setValue(emf::EMR_SETBKCOLOR, emf::ColorRef(255, 0, 0));
    w.text(QPoint(10, 20), QStringLiteral("Text"), {}, QRect(0, 0, 300, 80), emf::GM_COMPATIBLE);
    const QImage image = DrawnSmoothed(w.finish(), false);
    int red = 0, dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c(image.pixel(x, y));
            red += c.red() > 200 && c.green() < 80 && c.blue() < 80;
            dark += qGray(c.rgb()) < 100;
        }
    EXPECT_GT(dark, 50); // the text itself is drawn
    EXPECT_EQ(red, 0);
}
