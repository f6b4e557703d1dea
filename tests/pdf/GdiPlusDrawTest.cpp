// Drawing page recordings through the image engine: the picture's size follows
// the scale, the full engine smooths edges and leaves flat areas alone, and the
// process-wide engine becomes a full one at the first smoothed drawing.

#include "pdf/GdiPlus.h"

#include "platform/emf/EmfPaintDevice.h"
#include "platform/emf/EmfReader.h"

#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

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
