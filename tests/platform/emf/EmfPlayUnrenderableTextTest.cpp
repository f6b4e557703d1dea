// Text the font engine cannot render as glyph images (squeezed to a pixel or two
// and stretched hundreds of pixels long) plays as filled outlines, through the
// player's own glyph placing and through the layout with font fallback; the
// records after it play as well.

#include "EmfTestSupport.h"

#include "platform/emf/EmfFormat.h"
#include "platform/emf/EmfPlayer.h"

#include "TestEnvironment.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QRawFont>
#include <QTransform>

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <utility>

using namespace emftest;

namespace {

std::uint32_t FloatBits(float v)
{
    return std::bit_cast<std::uint32_t>(v);
}

// EMR_EXTCREATEFONTINDIRECTW operands: a LOGFONTW of em `height` pixels in `face`.
std::vector<std::uint32_t> FontOperands(std::uint32_t handle, std::int32_t height, const QString& face)
{
    std::vector<std::uint32_t> w = {handle, std::uint32_t(-height), 0, 0, 0, 400, 0, 0};
    for (int i = 0; i < 32; i += 2)
        w.push_back(std::uint32_t(i < face.size() ? face[i].unicode() : 0) |
                    (std::uint32_t(i + 1 < face.size() ? face[i + 1].unicode() : 0) << 16));
    return w;
}

// EMR_EXTTEXTOUTW operands: `text` at (0, 0), baseline-aligned by the caller, no advances.
std::vector<std::uint32_t> TextOperands(const QString& text)
{
    std::vector<std::uint32_t> w = {0,
                                    0,
                                    0xFFFFFFFF,
                                    0xFFFFFFFF,
                                    1,
                                    FloatBits(1),
                                    FloatBits(1),
                                    0,
                                    0,
                                    std::uint32_t(text.size()),
                                    60,
                                    0x100 /* no rectangle */,
                                    0};
    for (qsizetype i = 0; i < text.size(); i += 2)
        w.push_back(std::uint32_t(text[i].unicode()) |
                    (std::uint32_t(i + 1 < text.size() ? text[i + 1].unicode() : 0) << 16));
    return w;
}

// Columns of `image` with a dark pixel, first and last; (-1, -1) when none.
std::pair<int, int> InkColumns(const QImage& image)
{
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 160) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
    return {first, last};
}

} // namespace

// Text in a world transform 20 times wider and 20 times lower than it was
// laid out (glyph images some 800 pixels wide and 2 high), or also sheared
// flat, placed glyph by glyph or laid out with font fallback: the text is
// filled where it lies, over its stretched width, and the green square
// recorded after it is drawn.
TEST(EmfPlayUnrenderableText, StretchedTextPlaysAsOutlines)
{
    QFont liberation(QStringLiteral("Liberation Sans"));
    liberation.setPixelSize(40);
    const QRawFont raw = QRawFont::fromFont(liberation);
    if (!raw.isValid() || raw.familyName() != liberation.family())
        GTEST_SKIP() << "needs Liberation Sans";
    constexpr std::uint32_t SetWorldTransform = 35, ModifyWorldTransform = 36, SetTextAlign = 22,
                            SelectObject = 37, CreateBrush = 39, Rectangle = 43, NullPen = 0x80000008;
    constexpr std::uint32_t CreateFont = emf::EMR_EXTCREATEFONTINDIRECTW, TextOut = emf::EMR_EXTTEXTOUTW;
    const QString chinese = QStringLiteral("\u4E2D\u6587\u6E29\u5EA6");
    const bool fallback = !QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty();
    const struct {
        const char* name;
        QString text;
        float m11, m12, m21, m22;
    } cases[] = {
        {"Latin, sheared flat", QStringLiteral("Temperature"), 20, 0.01f, -12, 0.03f},
        {"Chinese, wide", chinese, 20, 0, 0, 0.05f},
        {"Chinese, sheared flat", chinese, 20, 0.01f, -12, 0.03f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.text == chinese && !fallback) {
            std::printf("skipped %s: no Chinese font installed\n", c.name);
            continue;
        }
        // Where Qt's metrics put the text, mapped as the world transform maps it.
        const QTransform world(c.m11, c.m12, c.m21, c.m22, 150, 40);
        const QRectF box = world.mapRect(QFontMetricsF(liberation).boundingRect(c.text));
        const int width = int(box.right()) + 100;
        RawEmf f(width, 80);
        f.add(CreateFont, FontOperands(1, 40, QStringLiteral("Liberation Sans")))
            .add(SelectObject, {1})
            .add(SetTextAlign, {24}) // baseline
            .add(SetWorldTransform, {FloatBits(c.m11), FloatBits(c.m12), FloatBits(c.m21), FloatBits(c.m22),
                                     FloatBits(150), FloatBits(40)})
            .add(TextOut, TextOperands(c.text))
            .add(ModifyWorldTransform, {0, 0, 0, 0, 0, 0, 1}) // identity
            .add(CreateBrush, {2, 0, 0x0000FF00, 0})
            .add(SelectObject, {2})
            .add(SelectObject, {NullPen})
            .add(Rectangle, {std::uint32_t(width - 30), 60, std::uint32_t(width - 10), 78});
        QImage image = WhiteImage(width, 80);
        {
            QPainter p(&image);
            QString error;
            EXPECT_TRUE(emf::PlayEmf(f.bytes(), p, QRectF(0, 0, width, 80), &error)) << error.toStdString();
        }
        const auto [first, last] = InkColumns(image.copy(0, 0, width - 40, 80));
        EXPECT_GE(first, box.left() - 3);
        EXPECT_LE(last, box.right() + 3);
        EXPECT_GT(last - first, 0.6 * box.width()) << "the text spans its stretched width";
        EXPECT_EQ(image.pixel(width - 20, 70), qRgb(0, 255, 0));
    }
}

// A picture the fuzz target made, whose last text (Chinese, laid out with font
// fallback) lands squeezed flat and stretched wide: it plays to its end.
TEST(EmfPlayUnrenderableText, FuzzedPicturePlays)
{
    QFile file(TestDataFolder() + QStringLiteral("/corpus/emf/unrenderable-glyph.emf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    for (const QSize size : {QSize(48, 64), QSize(480, 640)}) {
        QImage image = WhiteImage(size.width(), size.height());
        QPainter p(&image);
        QString error;
        EXPECT_TRUE(emf::PlayEmf(bytes, p, QRectF(QPointF(0, 0), QSizeF(size)), &error))
            << error.toStdString();
    }
}
