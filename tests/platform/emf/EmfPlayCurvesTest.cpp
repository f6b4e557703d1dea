// Curves and pens of the player on hand-made records: poly-Bézier records are
// cubic Bézier segments (the curve passes its end points, not its control
// points), and a created pen draws only once it is selected.

#include "EmfTestSupport.h"

#include "platform/emf/EmfFormat.h"
#include "platform/emf/EmfPlayer.h"

#include <gtest/gtest.h>

using namespace emftest;

namespace {

std::uint32_t Pack16(int x, int y)
{
    return std::uint32_t(std::uint16_t(x)) | (std::uint32_t(std::uint16_t(y)) << 16);
}

QImage Play(const RawEmf& f, int w, int h)
{
    QImage image = WhiteImage(w, h);
    QPainter p(&image);
    QString error;
    EXPECT_TRUE(emf::PlayEmf(f.bytes(), p, QRectF(0, 0, w, h), &error)) << error.toStdString();
    return image;
}

bool Dark(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

} // namespace

// The Bézier from (10,110) over (10,10) and (110,10) to (110,110) passes
// (60,35) at its middle and keeps clear of its control points; a spline through
// all four points would run along y = 10 between them.
TEST(EmfPlayCurves, PolyBezierRecordsAreCubicBeziers)
{
    struct Case {
        const char* name;
        std::uint32_t type;
        std::vector<std::uint32_t> points;
    };
    const Case cases[] = {
        {"32-bit points", emf::EMR_POLYBEZIER, {10, 110, 10, 10, 110, 10, 110, 110}},
        {"16-bit points", emf::EMR_POLYBEZIER16, {Pack16(10, 110), Pack16(10, 10), Pack16(110, 10), Pack16(110, 110)}},
    };
    for (const Case& c : cases) {
        RawEmf f(120, 120);
        f.add(emf::EMR_CREATEPEN, {1, 0, 5, 0, 0x000000}).add(emf::EMR_SELECTOBJECT, {1});
        std::vector<std::uint32_t> operands = {10, 10, 110, 110, 4};
        operands.insert(operands.end(), c.points.begin(), c.points.end());
        f.add(c.type, operands);
        const QImage image = Play(f, 120, 120);
        EXPECT_TRUE(Dark(image, 60, 35)) << c.name << ": the curve's middle";
        EXPECT_TRUE(Dark(image, 10, 108)) << c.name << ": the start point";
        EXPECT_TRUE(Dark(image, 110, 108)) << c.name << ": the end point";
        for (const QPoint p : {QPoint(60, 10), QPoint(12, 12), QPoint(108, 12)})
            EXPECT_FALSE(Dark(image, p.x(), p.y())) << c.name << ": no ink at " << p.x() << "," << p.y();
    }
}

// A red pen 7 wide is created before the first rectangle but selected only
// before the second: the first keeps the thin black default pen.
TEST(EmfPlayCurves, CreatedPenDrawsOnlyOnceSelected)
{
    RawEmf f(240, 120);
    f.add(emf::EMR_CREATEPEN, {1, 0, 7, 0, 0x0000FF})
        .add(emf::EMR_RECTANGLE, {20, 20, 100, 100})
        .add(emf::EMR_SELECTOBJECT, {1})
        .add(emf::EMR_RECTANGLE, {140, 20, 220, 100});
    const QImage image = Play(f, 240, 120);
    const QRgb first = image.pixel(20, 60), firstInside = image.pixel(22, 60);
    EXPECT_LT(qRed(first), 100) << "the first outline is black";
    EXPECT_EQ(firstInside, qRgb(255, 255, 255)) << "the first outline is one pixel";
    for (const QPoint p : {QPoint(140, 60), QPoint(142, 60), QPoint(180, 98)}) {
        const QRgb c = image.pixel(p);
        EXPECT_TRUE(qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60)
            << "the second outline is red and wide at " << p.x() << "," << p.y();
    }
}
