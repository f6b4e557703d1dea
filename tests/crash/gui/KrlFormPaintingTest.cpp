// The drawn parts of the assistant forms, checked pixel by pixel against the
// geometry the forms are drawn with: the step indicator boxes the current step
// 19 pixels per step from the right edge, the background frames the items.
#include "crash/gui/KrlFormPainting.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <cstdlib>

using namespace krl;

namespace {

QPalette TestPalette()
{
    QPalette pal;
    pal.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::Button, QColor(0xE0, 0xE0, 0xE0));
    return pal;
}

QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

// True when some pixel of the area has all three channels below `limit`.
bool HasDark(const QImage& image, const QRect& area, int limit)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() < limit && c.green() < limit && c.blue() < limit)
                return true;
        }
    return false;
}

} // namespace

TEST(KrlFormPainting, StepIndicator)
{
    QImage image(200, 30, QImage::Format_RGB32);
    image.fill(QColor(0, 0xFF, 0));
    {
        QPainter p(&image);
        PaintStepIndicator(p, 200, 3, 2, TestPalette());
    }
    QDir().mkpath(QStringLiteral(CALIDREX_GALLERY_DIR));
    image.scaled(800, 120).save(QStringLiteral(CALIDREX_GALLERY_DIR "/step-indicator.png"));
    const int b = 200 - (3 - 2) * 19 - 29; // 152: the box of step 2
    struct Pixel {
        int x, y;
        QRgb colour;
    } pixels[] = {
        {b, 2, 0x808080},       {b + 20, 22, 0x808080},   {b + 1, 12, 0x808080}, {b + 19, 12, 0x808080},
        {b + 10, 21, 0x808080}, {b - 1, 12, 0x00FF00},    {b + 21, 12, 0x00FF00}, {b + 10, 1, 0x00FF00},
        {b + 10, 23, 0x00FF00}, {b + 3, 5, 0xFFFFFF},     {b + 3, 8, 0xFDFDFD},  {b + 3, 20, 0xE7E7E7},
        {b + 17, 14, 0xF1F1F1}, // row 14: white less 7 x 0x020202
    };
    for (const Pixel& px : pixels)
        EXPECT_EQ(At(image, px.x, px.y), px.colour) << px.x << "," << px.y;
    // Digit 2 in black inside the box; digits 1 and 3 in the shadow grey outside it.
    EXPECT_TRUE(HasDark(image, QRect(b + 3, 4, 15, 16), 0x40));
    EXPECT_FALSE(HasDark(image, QRect(200 - 3 * 19 - 3, 0, 12, 30), 0x60));
    EXPECT_FALSE(HasDark(image, QRect(b + 21, 0, 200 - b - 21, 30), 0x60));
    bool grey = false;
    for (int y = 4; y < 22; ++y)
        for (int x = 200 - 3 * 19 - 3; x < b - 1; ++x)
            grey |= At(image, x, y) == 0x808080;
    EXPECT_TRUE(grey) << "digit 1";

    QImage single(200, 30, QImage::Format_RGB32);
    single.fill(QColor(0, 0xFF, 0));
    {
        QPainter p(&single);
        PaintStepIndicator(p, 200, 1, 1, TestPalette());
    }
    EXPECT_EQ(single.pixel(190, 10) & 0xFFFFFF, 0x00FF00u) << "one form has no indicator";
}

TEST(KrlFormPainting, Background)
{
    QImage image(315, 200, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter p(&image);
        PaintFormBackground(p, 315, 200, 160, TestPalette());
    }
    EXPECT_EQ(At(image, 2, 2), 0xE8E8E8u);     // the face lighter by 8
    EXPECT_EQ(At(image, 314, 199), 0xE8E8E8u);
    EXPECT_EQ(At(image, 20, 40), 0xE0E0E0u);   // the face inside the frame
    EXPECT_EQ(At(image, 20, 24), 0xE8E8E8u);   // above the frame (y 25)
    EXPECT_EQ(At(image, 20, 151), 0xE8E8E8u);  // below it (buttons top - 10)
    EXPECT_EQ(At(image, 7, 80), 0xE8E8E8u);
    EXPECT_EQ(At(image, 307, 80), 0xE8E8E8u);  // right of it (width - 9)
    // Two dotted lines along the inside: dots darker by 16 on the face.
    for (int x : {8, 9, 305, 306}) {
        int dots = 0, face = 0;
        for (int y = 30; y < 140; ++y) {
            dots += At(image, x, y) == 0xD0D0D0;
            face += At(image, x, y) == 0xE0E0E0;
        }
        EXPECT_GT(dots, 20) << x;
        EXPECT_GT(face, 20) << x;
        EXPECT_EQ(dots + face, 110) << x;
    }
}

TEST(KrlFormPainting, MainButtonCaptionReadableInEveryState)
{
    struct Case {
        const char* state;
        bool enabled, focused;
    };
    for (const Case c : {Case{"disabled", false, false}, Case{"normal", true, false}, Case{"focused", true, true}}) {
        SCOPED_TRACE(c.state);
        QImage image(120, 32, QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            QPainter p(&image);
            PaintMainButton(p, 120, 32, 0, c.enabled, c.focused, QStringLiteral("Continue"), TestPalette());
        }
        // The caption's pixels differ clearly from the button's own colour behind them.
        const QColor behind = image.pixelColor(8, 16);
        int contrasting = 0;
        for (int y = 6; y < 26; ++y)
            for (int x = 20; x < 100; ++x) {
                const QColor px = image.pixelColor(x, y);
                contrasting += std::abs(px.red() - behind.red()) + std::abs(px.green() - behind.green()) +
                                   std::abs(px.blue() - behind.blue()) >
                               3 * 64;
            }
        EXPECT_GT(contrasting, 20);
    }
    // The disabled look keeps its light face and white relief around the caption.
    QImage image(120, 32, QImage::Format_RGB32);
    {
        QPainter p(&image);
        PaintMainButton(p, 120, 32, 0, false, false, QStringLiteral("Continue"), TestPalette());
    }
    EXPECT_EQ(At(image, 4, 4), 0xF0F0F0u); // the face lighter by 16
    bool white = false;
    for (int y = 6; y < 26 && !white; ++y)
        for (int x = 20; x < 100 && !white; ++x)
            white = At(image, x, y) == 0xFFFFFFu;
    EXPECT_TRUE(white);
}
