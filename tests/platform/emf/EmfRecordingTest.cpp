// The recording device: files that follow the format's rules, and the records
// a QPainter scene turns into.

#include "EmfTestSupport.h"

#include "platform/emf/EmfPaintDevice.h"
#include "platform/emf/EmfPlayer.h"
#include "platform/emf/EmfReader.h"

#include <QPainterPath>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

using namespace emftest;

namespace {

// Record types, numbered as the format numbers them.
enum : std::uint32_t {
    Header = 1, Polygon = 3, Polyline = 4, PolylineTo = 6, SaveDC = 33, RestoreDC = 34, IntersectClipRect = 30,
    Ellipse = 42, Rectangle = 43, BeginPath = 59, EndPath = 60, FillPath = 62, StrokeAndFillPath = 63,
    StretchDIBits = 81, ExtTextOutW = 84, SetWorldTransform = 35, PolyBezierTo16 = 88, Polygon16 = 86, Polyline16 = 87, Eof = 14,
};

const QString SceneText = QStringLiteral("Temperature 1200 \u00b0C at 90 min");

QByteArray RecordScene()
{
    return emf::RecordEmfPage(QSize(4961, 7016), 600, [](QPainter& p) {
        p.setFont(QFont(QStringLiteral("Liberation Sans"), 12));
        p.drawText(QPointF(600, 600), SceneText);
        p.setPen(QPen(Qt::blue, 5));
        p.drawLine(QPointF(600, 800), QPointF(4000, 800));
        p.setBrush(Qt::yellow);
        p.drawRect(QRectF(600, 1000, 1000, 500));
        p.drawPolygon(QPolygonF({QPointF(2000, 1000), QPointF(3000, 1000), QPointF(2500, 1600)}));
        p.drawEllipse(QRectF(3200, 1000, 800, 600));
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        p.drawImage(QRectF(600, 2000, 400, 300), image);
        p.setClipRect(QRectF(500, 2500, 2000, 1000));
        QPainterPath curve(QPointF(600, 2600));
        curve.cubicTo(QPointF(1200, 2500), QPointF(1800, 3400), QPointF(2400, 2600));
        p.drawPath(curve);
    });
}

// Walks the file by its own record sizes, as any reader of the format would.
struct Walk {
    bool sizesValid = true;
    std::uint64_t total = 0;
    std::uint32_t count = 0;
    std::uint32_t lastType = 0;
    std::map<std::uint32_t, std::vector<qsizetype>> offsets;  // by type
};

Walk WalkRecords(const QByteArray& f)
{
    Walk w;
    qsizetype at = 0;
    while (at + 8 <= f.size()) {
        const std::uint32_t type = U32(f, at), size = U32(f, at + 4);
        if (size < 8 || size % 4 != 0 || at + qsizetype(size) > f.size()) {
            w.sizesValid = false;
            break;
        }
        w.offsets[type].push_back(at);
        w.total += size;
        ++w.count;
        w.lastType = type;
        at += size;
    }
    return w;
}

}  // namespace

TEST(EmfRecording, SceneGivesAWellFormedFile)
{
    const QByteArray f = RecordScene();
    ASSERT_GE(f.size(), 108);
    EXPECT_EQ(f.mid(40, 4), QByteArray(" EMF"));
    EXPECT_EQ(U32(f, 0), Header);
    Walk w = WalkRecords(f);
    EXPECT_TRUE(w.sizesValid);
    EXPECT_EQ(w.total, std::uint64_t(f.size()));
    EXPECT_EQ(U32(f, 48), std::uint32_t(f.size())) << "header byte count";
    EXPECT_EQ(U32(f, 52), w.count) << "header record count";
    EXPECT_EQ(w.lastType, Eof);
    // Every handle a record names lies in the header's handle table.
    const std::uint16_t handles = U16(f, 56);
    for (std::uint32_t create : {38u, 39u, 82u, 95u})
        for (qsizetype at : w.offsets[create])
            EXPECT_LT(U32(f, at + 8), handles) << "record type " << create;
}

TEST(EmfRecording, SceneRecordsCarryItsPrimitives)
{
    const QByteArray f = RecordScene();
    Walk w = WalkRecords(f);
    for (std::uint32_t type : {Polyline16, Rectangle, Polygon16, Ellipse, StretchDIBits, SaveDC, IntersectClipRect,
                               BeginPath, PolyBezierTo16, EndPath, ExtTextOutW})
        EXPECT_FALSE(w.offsets[type].empty()) << "no record of type " << type;

    // The text run: every character with its advance; the advances add up to
    // the run's width at 600 dpi (12 pt Liberation Sans).
    ASSERT_EQ(w.offsets[ExtTextOutW].size(), 1u);
    const qsizetype t = w.offsets[ExtTextOutW][0];
    const std::uint32_t nChars = U32(f, t + 44), offString = U32(f, t + 48), offDx = U32(f, t + 72);
    ASSERT_EQ(nChars, std::uint32_t(SceneText.size()));
    QString text;
    for (std::uint32_t i = 0; i < nChars; ++i)
        text.append(QChar(U16(f, t + offString + 2 * i)));
    EXPECT_EQ(text, SceneText);
    ASSERT_NE(offDx, 0u);
    std::int64_t sum = 0;
    for (std::uint32_t i = 0; i < nChars; ++i)
        sum += I32(f, t + offDx + 4 * i);
    // Logical units of the text: the world transform in force (a uniform scale).
    ASSERT_FALSE(w.offsets[SetWorldTransform].empty());
    const qsizetype x = w.offsets[SetWorldTransform][0];
    ASSERT_LT(x, t);
    float scale;
    const std::uint32_t bits = U32(f, x + 8);
    std::memcpy(&scale, &bits, sizeof scale);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(100);  // 12 pt at 600 dpi
    EXPECT_NEAR(sum * scale, QFontMetricsF(font).horizontalAdvance(SceneText), 0.01 * sum * scale);
    EXPECT_NEAR(I32(f, t + 36) * scale, 600, 0.5) << "reference x";
    EXPECT_NEAR(I32(f, t + 40) * scale, 600, 0.5) << "reference y";

    // The picture: 40 x 30 pixels of 24 bits into 400 x 300 device pixels at (600, 2000).
    const qsizetype d = w.offsets[StretchDIBits][0];
    EXPECT_EQ(I32(f, d + 24), 600);
    EXPECT_EQ(I32(f, d + 28), 2000);
    EXPECT_EQ(I32(f, d + 72), 400);
    EXPECT_EQ(I32(f, d + 76), 300);
    const std::uint32_t offBmi = U32(f, d + 48);
    EXPECT_EQ(I32(f, d + offBmi + 4), 40);
    EXPECT_EQ(I32(f, d + offBmi + 8), 30);
    EXPECT_EQ(U16(f, d + offBmi + 14), 24);
    const std::uint32_t offBits = U32(f, d + 56);
    EXPECT_EQ(QByteArray(f.constData() + d + offBits, 3), QByteArray("\x00\x00\xff", 3)) << "first pixel red, BGR";

    // The clip: the rectangle of setClipRect in device pixels.
    const qsizetype c = w.offsets[IntersectClipRect][0];
    EXPECT_EQ(I32(f, c + 8), 500);
    EXPECT_EQ(I32(f, c + 12), 2500);
    EXPECT_EQ(I32(f, c + 16), 2500);
    EXPECT_EQ(I32(f, c + 20), 3500);
}

// The header's frame and reference device give back the page size the way the
// format defines it: frame (0.01 mm) x device pixels / (device mm x 100).
TEST(EmfRecording, HeaderRoundTripsThePageSize)
{
    struct Case {
        int w, h, dpi;
    };
    const Case cases[] = {{4961, 7016, 600}, {2480, 3508, 300}, {5100, 6600, 600}, {1587, 1123, 96},
                          {1, 1, 72},         {12345, 54321, 1200}, {9921, 14032, 1200}};
    for (const Case& c : cases) {
        const QByteArray f = emf::RecordEmfPage(QSize(c.w, c.h), c.dpi, [](QPainter&) {});
        const double frameW = I32(f, 32) - I32(f, 24), frameH = I32(f, 36) - I32(f, 28);
        const double devW = I32(f, 72), devH = I32(f, 76), mmW = I32(f, 80), mmH = I32(f, 84);
        const double umW = I32(f, 100), umH = I32(f, 104);
        EXPECT_EQ(std::lround(frameW * devW / (mmW * 100)), c.w) << c.w << "x" << c.h << " at " << c.dpi;
        EXPECT_EQ(std::lround(frameH * devH / (mmH * 100)), c.h) << c.w << "x" << c.h << " at " << c.dpi;
        EXPECT_EQ(std::lround(frameW * devW * 10 / umW), c.w);
        EXPECT_EQ(std::lround(frameH * devH * 10 / umH), c.h);
        EXPECT_DOUBLE_EQ(devW * 25.4 / mmW, c.dpi);
        const emf::EmfReader reader(f);
        ASSERT_TRUE(reader.ok()) << reader.error().toStdString();
        EXPECT_EQ(reader.header().pageSize(), QSize(c.w, c.h));
    }
}

// Pages with many pens and brushes keep the handle table small: objects no
// longer selected are deleted, and the page still plays in its colours.
TEST(EmfRecording, ManyObjectsReuseTheHandleTable)
{
    constexpr int Squares = 3000;
    const auto colour = [](int i) { return QColor(i % 256, (i / 256) * 16, 100); };
    const QByteArray f = emf::RecordEmfPage(QSize(600, 600), 96, [&](QPainter& p) {
        p.setClipRect(0, 0, 590, 590);
        for (int i = 0; i < Squares; ++i) {
            p.setPen(QPen(colour(i).darker(), 1 + i % 3));
            p.setBrush(colour(i));
            p.drawRect(QRectF((i % 60) * 10, (i / 60) * 10, 8, 8));
        }
    });
    const emf::EmfReader reader(f);
    ASSERT_TRUE(reader.ok()) << reader.error().toStdString();
    EXPECT_LT(reader.header().handles, Squares);
    QImage image = WhiteImage(600, 600);
    {
        QPainter p(&image);
        ASSERT_TRUE(emf::PlayEmf(f, p, QRectF(0, 0, 600, 600)));
    }
    for (int i : {0, 1, 777, Squares - 2})  // the last square lies outside the clip
        EXPECT_EQ(image.pixelColor((i % 60) * 10 + 4, (i / 60) * 10 + 4), colour(i)) << "square " << i;
}
