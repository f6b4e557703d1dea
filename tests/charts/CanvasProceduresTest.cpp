// The one-call canvas procedures on an image: what they paint and the state
// they leave.
#include "charts/CalidrexPlotProcedures.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPicture>

#include <gtest/gtest.h>

#include <functional>

namespace {

QImage White(int w = 40, int h = 30)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    return img;
}

// Bounding box of the pixels that are not white.
QRect Ink(const QImage& img)
{
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) != QColor(Qt::white))
                box |= QRect(x, y, 1, 1);
    return box;
}

// The colour a pixel of an image of this format keeps of the given colour.
QColor Stored(QImage::Format format, const QColor& colour)
{
    QImage one(1, 1, format);
    one.fill(colour);
    return one.pixelColor(0, 0);
}

} // namespace

TEST(CanvasProcedures, CircleRectangleAndLine)
{
    struct {
        const char* what;
        std::function<void(TCanvas&)> draw;
        QRect ink;
    } const cases[] = {
        // Diameter 5: radius 2 (2.5 to even), the ellipse in (8, 8, 13, 13).
        {"circle", [](TCanvas& c) { CanvasCircle(c, 10, 10, 5); }, QRect(QPoint(8, 8), QPoint(12, 12))},
        {"rectangle", [](TCanvas& c) { CanvasRectangle(c, 3, 4, 9, 7); }, QRect(QPoint(3, 4), QPoint(8, 6))},
        {"line", [](TCanvas& c) { CanvasLine(c, 2, 5, 12, 5); }, QRect(QPoint(2, 5), QPoint(11, 5))},
        {"diagonal line", [](TCanvas& c) { CanvasLine(c, 5, 5, 15, 15); },
         QRect(QPoint(5, 5), QPoint(14, 14))},
        // Without its end point a line of length zero paints nothing.
        {"zero-length line", [](TCanvas& c) { CanvasLine(c, 20, 5, 20, 5); }, QRect()},
        // Boxes one pixel wide or high keep their pixels.
        {"one-pixel rectangle", [](TCanvas& c) { CanvasRectangle(c, 3, 4, 4, 5); }, QRect(3, 4, 1, 1)},
        {"rectangle one pixel wide", [](TCanvas& c) { CanvasRectangle(c, 3, 4, 4, 9); }, QRect(3, 4, 1, 5)},
        {"circle of diameter 1", [](TCanvas& c) { CanvasCircle(c, 10, 10, 1); }, QRect(10, 10, 1, 1)},
    };
    for (const auto& c : cases) {
        QImage img = White();
        {
            QPainter p(&img);
            TCanvas cv{p};
            CanvasPen(cv, Qt::black, Qt::SolidLine, pmCopy, 1);
            c.draw(cv);
        }
        EXPECT_EQ(Ink(img), c.ink) << c.what;
    }
}

TEST(CanvasProcedures, FillInsideAnOutlineAndLeaveTheBrushClear)
{
    for (const TFillStyle style : {fsBorder, fsSurface}) {
        QImage img = White();
        QPainter p(&img);
        TCanvas cv{p};
        CanvasPen(cv, Qt::black, Qt::SolidLine, pmCopy, 1);
        CanvasBrush(cv, Qt::NoBrush, Qt::white);
        CanvasRectangle(cv, 5, 5, 20, 15); // outline 5..19 x 5..14
        if (style == fsBorder)
            CanvasFill(cv, 10, 10, Qt::black, fsBorder, Qt::red, Qt::SolidPattern);
        else
            CanvasFill(cv, 10, 10, Qt::white, fsSurface, Qt::red, Qt::SolidPattern);
        EXPECT_EQ(p.brush().style(), Qt::NoBrush);
        EXPECT_EQ(p.brush().color(), QColor(Qt::white));
        p.end();
        EXPECT_EQ(img.pixelColor(6, 6), QColor(Qt::red)) << style;
        EXPECT_EQ(img.pixelColor(18, 13), QColor(Qt::red)) << style;
        EXPECT_EQ(img.pixelColor(5, 10), QColor(Qt::black)) << style;
        EXPECT_EQ(img.pixelColor(4, 10), QColor(Qt::white)) << style;
        EXPECT_EQ(img.pixelColor(25, 25), QColor(Qt::white)) << style;
    }
}

// The fill works on any image a painter may be open on: the image keeps its
// format and the painter goes on drawing after the fill.
TEST(CanvasProcedures, FillOnEveryImageFormatUnderAnOpenPainter)
{
    const QImage::Format formats[] = {
        QImage::Format_RGB16,
        QImage::Format_RGB888,
        QImage::Format_RGB32,
        QImage::Format_ARGB32,
        QImage::Format_ARGB32_Premultiplied,
        QImage::Format_RGBA8888,
        QImage::Format_BGR30,
        QImage::Format_RGBA64_Premultiplied,
        QImage::Format_Grayscale8,
    };
    for (const QImage::Format format : formats) {
        QImage img(40, 40, format);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            TCanvas cv{p};
            CanvasPen(cv, Qt::black, Qt::SolidLine, pmCopy, 1);
            CanvasRectangle(cv, 5, 5, 30, 30); // outline 5..29
            CanvasFill(cv, 10, 10, Qt::black, fsBorder, Qt::red, Qt::SolidPattern);
            CanvasLine(cv, 0, 35, 40, 35);
        }
        EXPECT_EQ(img.format(), format);
        EXPECT_EQ(img.pixelColor(10, 10), Stored(format, Qt::red)) << format;
        EXPECT_EQ(img.pixelColor(28, 28), Stored(format, Qt::red)) << format;
        EXPECT_EQ(img.pixelColor(5, 10), Stored(format, Qt::black)) << format;
        EXPECT_EQ(img.pixelColor(2, 2), Stored(format, Qt::white)) << format;
        EXPECT_EQ(img.pixelColor(20, 35), Stored(format, Qt::black)) << format;
    }
}

// Pixels inside the border that already have the fill colour do not stop the fill.
TEST(CanvasProcedures, BorderFillCrossesPixelsOfTheFillColour)
{
    QImage img = White(40, 40);
    QPainter p(&img);
    TCanvas cv{p};
    CanvasPen(cv, Qt::black, Qt::SolidLine, pmCopy, 1);
    CanvasRectangle(cv, 5, 5, 30, 30);
    CanvasPen(cv, Qt::red, Qt::SolidLine, pmCopy, 1);
    CanvasLine(cv, 6, 17, 29, 17);
    CanvasFill(cv, 10, 10, Qt::black, fsBorder, Qt::red, Qt::SolidPattern);
    p.end();
    EXPECT_EQ(img.pixelColor(10, 25), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(28, 28), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(2, 2), QColor(Qt::white));
}

// On an image of device pixel ratio 2 the fill starts at the device pixel of the
// point it is given.
TEST(CanvasProcedures, FillOnAScaledImage)
{
    QImage img(80, 80, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(2);
    img.fill(Qt::white);
    QPainter p(&img);
    TCanvas cv{p};
    CanvasPen(cv, Qt::black, Qt::SolidLine, pmCopy, 1);
    CanvasRectangle(cv, 5, 5, 30, 30);
    CanvasFill(cv, 10, 10, Qt::black, fsBorder, Qt::red, Qt::SolidPattern);
    p.end();
    EXPECT_EQ(img.pixelColor(20, 20), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(50, 50), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(4, 4), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(70, 70), QColor(Qt::white));
}

TEST(CanvasProcedures, FillOnAVectorTargetFillsTheOutline)
{
    QImage img = White();
    QPicture pic;
    {
        QPainter p(&pic);
        TCanvas cv{p};
        const QPolygon outline(QRect(5, 5, 10, 10));
        CanvasFill(cv, 8, 8, Qt::black, fsBorder, Qt::blue, Qt::SolidPattern, &outline);
    }
    QPainter p(&img);
    p.drawPicture(0, 0, pic);
    p.end();
    EXPECT_EQ(img.pixelColor(10, 10), QColor(Qt::blue));
    EXPECT_EQ(img.pixelColor(20, 20), QColor(Qt::white));
}

TEST(CanvasProcedures, TextInTheFontColourKeepsThePen)
{
    QImage img = White(80, 30);
    QPainter p(&img);
    TCanvas cv{p};
    CanvasPen(cv, Qt::green, Qt::SolidLine, pmCopy, 3);
    CanvasFont(cv, QStringLiteral("DejaVu Sans"), 12, Qt::blue, true);
    CanvasText(cv, 4, 2, QStringLiteral("MM"));
    EXPECT_EQ(p.pen().color(), QColor(Qt::green));
    EXPECT_EQ(p.pen().width(), 3);
    EXPECT_TRUE(p.font().bold());
    p.end();
    const QRect ink = Ink(img);
    EXPECT_GE(ink.top(), 2); // the top-left corner of the text
    EXPECT_GE(ink.left(), 4);
    bool blue = false;
    for (int y = ink.top(); y <= ink.bottom(); ++y)
        for (int x = ink.left(); x <= ink.right(); ++x)
            blue = blue || img.pixelColor(x, y) == QColor(Qt::blue);
    EXPECT_TRUE(blue);
}

// A brush that is not clear lies under the text's cell, as wide as the text and
// as high as the font.
TEST(CanvasProcedures, TextIsWrittenOnTheBrushUnlessItIsClear)
{
    for (const Qt::BrushStyle style : {Qt::SolidPattern, Qt::NoBrush}) {
        QImage img = White(80, 30);
        QPainter p(&img);
        TCanvas cv{p};
        CanvasFont(cv, QStringLiteral("DejaVu Sans"), 12, Qt::blue, false);
        CanvasBrush(cv, style, Qt::yellow);
        const QFontMetrics metrics = p.fontMetrics();
        const int w = metrics.horizontalAdvance(QStringLiteral("Xy")), h = metrics.height();
        CanvasText(cv, 4, 2, QStringLiteral("Xy"));
        EXPECT_EQ(p.brush().style(), style);
        EXPECT_EQ(p.brush().color(), QColor(Qt::yellow));
        p.end();
        const QColor background = style == Qt::NoBrush ? QColor(Qt::white) : QColor(Qt::yellow);
        EXPECT_EQ(img.pixelColor(4, 2), background) << style;
        EXPECT_EQ(img.pixelColor(4 + w - 1, 2), background) << style;
        EXPECT_EQ(img.pixelColor(4, 2 + h - 1), background) << style;
        EXPECT_EQ(img.pixelColor(4 + w + 1, 2), QColor(Qt::white)) << style;
        EXPECT_EQ(img.pixelColor(4, 2 + h + 1), QColor(Qt::white)) << style;
        EXPECT_EQ(img.pixelColor(3, 2), QColor(Qt::white)) << style;
    }
}
