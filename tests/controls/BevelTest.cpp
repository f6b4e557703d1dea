/*
 * Tests for the multi-bevel control: the colour blending arithmetic, how transparency, colour
 * density and shadow density depend on each other, and relief colours derived from a fixed colour.
 * They also cover the pixels drawn for each shape, shadow and shadow style, and the caption
 * rectangle. TBevelProbe exposes the protected caption rectangle RectNE. The pixel tests put the
 * control on a THost, grab it, and expect HostColor wherever nothing is drawn.
 */
#include "ControlTestSupport.h"
#include "controls/ktMBevel.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

class TBevelProbe : public TktMultiBevel {
public:
    using TktMultiBevel::TktMultiBevel;
    // Returns RectNE so the caption test can check it after painting.
    QRect CaptionRect() const { return RectNE; }
};

struct BlendCase {
    QColor c1, c2;
    int d;
    QColor expected;
};

} // namespace

TEST(Bevel, BlendColorsRoundsHalvesToEvenAndLimits)
{
    // In these cases BlendColors takes d percent of c1 and the rest from c2, rounds halves to even
    // and clamps to 0..255. Red over white at 33: green is 0.67 × 255 = 170.85, giving 171. Red
    // over black at 66: 0.66 × 255 = 168.3, giving 168. At 150 the weights become 1.5 and −0.5:
    // red is 300 − 127.5 = 172.5, rounded to 172, and green is −127.5, clamped to 0.
    const BlendCase cases[] = {
        {Qt::red, Qt::white, 33, QColor(255, 171, 171)},
        {Qt::red, Qt::black, 66, QColor(168, 0, 0)},
        {QColor(1, 3, 5), Qt::black, 50, QColor(0, 2, 2)}, // 0.5, 1.5, 2.5
        {QColor(10, 20, 30), QColor(200, 100, 0), 0, QColor(200, 100, 0)},
        {QColor(10, 20, 30), QColor(200, 100, 0), 100, QColor(10, 20, 30)},
        {QColor(200, 0, 0), Qt::white, 150, QColor(172, 0, 0)}, // 172.5 and below zero
        {QColor(), Qt::white, 50, QColor(0, 0, 0)},
    };
    for (const BlendCase& c : cases)
        EXPECT_EQ(BlendColors(c.c1, c.c2, c.d), c.expected) << c.d;
}

TEST(Bevel, SemiTransparencyRemembersItsDensity)
{
    TktMultiBevel b;
    EXPECT_EQ(b.ColorDensity(), 100);
    // The first switch to semi-transparency sets density 50. trNone forces 100, and a later return
    // to trSemi restores the 40 set in between.
    b.SetTransparence(trSemi);
    EXPECT_EQ(b.ColorDensity(), 50);
    b.SetColorDensity(40);
    b.SetTransparence(trNone);
    EXPECT_EQ(b.ColorDensity(), 100);
    b.SetTransparence(trSemi);
    EXPECT_EQ(b.ColorDensity(), 40);
}

TEST(Bevel, ShadowDensityFollowsColorDensityWhileDepended)
{
    TktMultiBevel b;
    // While depended, the shadow density is 60 % of the colour density: 50 gives 30, and later 45
    // gives 27. An explicit shadow density holds only while dependence is off.
    b.SetColorDensity(50);
    EXPECT_EQ(b.ShadowDensity(), 30);
    b.SetShadowDensity(80); // ignored while depended
    EXPECT_EQ(b.ShadowDensity(), 30);
    b.SetDensityDepended(false);
    b.SetShadowDensity(80);
    b.SetColorDensity(45);
    EXPECT_EQ(b.ShadowDensity(), 80);
    b.SetDensityDepended(true);
    EXPECT_EQ(b.ShadowDensity(), 27);
}

TEST(Bevel, TransparentControlCannotBeShadowed)
{
    TktMultiBevel b;
    b.SetShadowed(true);
    // Transparent sets colour density 0 and clears Shadowed, and a later SetShadowed(true) is
    // refused as well.
    b.SetTransparence(trTransparent);
    EXPECT_FALSE(b.Shadowed());
    EXPECT_EQ(b.ColorDensity(), 0);
    b.SetShadowed(true);
    EXPECT_FALSE(b.Shadowed());
}

TEST(Bevel, FixedColorDerivesReliefColors)
{
    TktMultiBevel b;
    // A fixed colour derives its highlight as BlendColors(color, white, 33) and its shadow as
    // BlendColors(color, black, 66), the same values as the first two blend cases. An explicit
    // highlight is ignored while the colour is fixed.
    b.SetColor(Qt::red);
    EXPECT_EQ(b.ColorHighlight(), QColor(255, 171, 171));
    EXPECT_EQ(b.ColorShadow(), QColor(168, 0, 0));
    b.SetColorHighlight(Qt::green);
    EXPECT_EQ(b.ColorHighlight(), QColor(255, 171, 171));

    b.SetColorFixed(false);
    b.SetColorHighlight(Qt::green);
    EXPECT_EQ(b.ColorHighlight(), QColor(Qt::green));
    b.SetColorFixed(true);
    EXPECT_EQ(b.ColorHighlight(), QColor(255, 171, 171));

    // For the palette's Button colour, the palette's Light and Dark are used instead of the
    // blends.
    b.SetColor(b.palette().color(QPalette::Button));
    EXPECT_EQ(b.ColorHighlight(), b.palette().color(QPalette::Light));
    EXPECT_EQ(b.ColorShadow(), b.palette().color(QPalette::Dark));
}

TEST(Bevel, NarrowSeparatorShowsRaisedAndLoweredRing)
{
    THost host;
    TktMultiBevel b(&host);
    // In a control two pixels wide, column 10 carries the highlight and column 11 the shadow over
    // rows 11..35, and column 12 outside shows the host.
    b.setGeometry(10, 10, 2, 28);
    b.SetColor(Qt::red);
    b.show();
    const QImage img = Grab(&host);
    for (int y = 11; y < 36; ++y) {
        EXPECT_EQ(PixelAt(img, 10, y), QColor(255, 171, 171)) << y;
        EXPECT_EQ(PixelAt(img, 11, y), QColor(168, 0, 0)) << y;
    }
    EXPECT_EQ(PixelAt(img, 12, 20), HostColor);
}

TEST(Bevel, ShapesDrawTheirRelief)
{
    // Initial bevels (raised outer, one pixel) on a 40 by 30 control.
    struct Case {
        TBevelShape shape;
        QPoint highlight, shadow, background;
    } const cases[] = {
        {bspTopLine, {20, 0}, {20, 1}, {20, 2}},
        {bspBottomLine, {20, 28}, {20, 29}, {20, 27}},
        {bspLeftLine, {0, 15}, {1, 15}, {2, 15}},
        {bspRightLine, {38, 15}, {39, 15}, {37, 15}},
        {bspPortrait, {15, 0}, {15, 29}, {0, 0}}, // corners cut at the edge size
        {bspPortrait, {0, 14}, {39, 14}, {39, 29}},
    };
    for (const Case& c : cases) {
        THost host;
        TktMultiBevel b(&host);
        b.setGeometry(0, 0, 40, 30);
        // Lines use edge 15 and the portrait uses 10. Each case checks one highlight, one shadow
        // and one untouched pixel; for the bottom line these are rows 28, 29 and 27 of the
        // 30-pixel height.
        b.SetEdgeSize(c.shape == bspPortrait ? 10 : 15);
        b.SetColor(Qt::red);
        b.SetShape(c.shape);
        const QImage img = Grab(&host);
        EXPECT_EQ(PixelAt(img, c.highlight.x(), c.highlight.y()), b.ColorHighlight()) << c.shape;
        EXPECT_EQ(PixelAt(img, c.shadow.x(), c.shadow.y()), b.ColorShadow()) << c.shape;
        EXPECT_EQ(PixelAt(img, c.background.x(), c.background.y()), HostColor) << c.shape;
    }
}

TEST(Bevel, ShadowLiesUnderTheShiftedBody)
{
    THost host;
    TktMultiBevel b(&host);
    b.setGeometry(0, 0, 40, 30);
    b.SetColor(Qt::red);
    // ssCopy with black paints the shadow plain black, so it stands apart from the red body's
    // relief colours.
    b.SetShadowStyle(ssCopy);
    b.SetShadowColor(Qt::black);
    b.SetShadowed(true);
    b.show();
    const QImage img = Grab(&host);
    EXPECT_EQ(PixelAt(img, 0, 0), b.ColorHighlight());  // body from (0, 0)
    EXPECT_EQ(PixelAt(img, 36, 26), b.ColorShadow());   // to (W - 3, H - 3)
    EXPECT_EQ(PixelAt(img, 39, 29), QColor(Qt::black)); // shadow to (W, H)
    EXPECT_EQ(PixelAt(img, 38, 10), QColor(Qt::black)); // two rings wide
    EXPECT_EQ(PixelAt(img, 37, 10), HostColor);
    EXPECT_EQ(PixelAt(img, 2, 28), HostColor);
}

TEST(Bevel, ExtremeOffsetsAndEdgeDrawWithoutOverflow)
{
    struct Case {
        TBevelShape shape;
        int offset;
        int edge;
    };
    // Offsets and edge sizes at INT_MAX and INT_MIN only have to let painting finish, with the
    // grab keeping the host's size.
    for (const Case c : {Case{bspRect, INT_MAX, 0}, Case{bspRect, INT_MIN, 0}, Case{bspTopLine, INT_MAX, 0},
                         Case{bspPortrait, -3, INT_MAX}, Case{bspPortrait, 3, INT_MIN}}) {
        SCOPED_TRACE(testing::Message() << c.shape << " " << c.offset << " " << c.edge);
        THost host;
        TktMultiBevel b(&host);
        b.setGeometry(0, 0, 40, 30);
        b.SetShape(c.shape);
        b.SetShadowed(true);
        b.SetShadowOffsetX(c.offset);
        b.SetShadowOffsetY(c.offset);
        b.SetEdgeSize(c.edge);
        b.show();
        const QImage img = Grab(&host);
        EXPECT_EQ(img.size(), host.size());
    }
}

TEST(Bevel, ShadowStylesCombineWithTheBackground)
{
    const QColor sc(0x30, 0xF0, 0x0F);
    // Masking with 0xFFFFFF drops the alpha byte, so the expectations compare RGB only. Each style
    // combines the shadow colour s with the background bg bitwise, for example ssXOR gives bg ^ s
    // and ssMask gives bg & s.
    const QRgb bg = HostColor.rgb() & 0xFFFFFF;
    const QRgb s = sc.rgb() & 0xFFFFFF;
    struct Case {
        TShadowStyle style;
        QRgb expected;
    } const cases[] = {
        {ssBlack, 0x000000},      {ssWhite, 0xFFFFFF},          {ssCopy, s},
        {ssTransparent, bg},      {ssXOR, bg ^ s},              {ssNot, ~bg & 0xFFFFFF},
        {ssMask, bg & s},         {ssMerge, bg | s},            {ssNotCopy, ~s & 0xFFFFFF},
        {ssMaskNotPen, ~s & bg},  {ssNotAND, s & ~bg & 0xFFFFFF}, {ssNotXOR, ~(bg ^ s) & 0xFFFFFF},
        {ssNotOR, (s | ~bg) & 0xFFFFFF}, {ssNotMask, ~(bg & s) & 0xFFFFFF},
        {ssNotMerge, ~(bg | s) & 0xFFFFFF}, {ssMergeNotPen, (~s | bg) & 0xFFFFFF},
    };
    for (const Case& c : cases) {
        THost host;
        TktMultiBevel b(&host);
        b.setGeometry(0, 0, 40, 30);
        b.SetShadowColor(sc);
        b.SetShadowStyle(c.style);
        b.SetShadowed(true);
        b.show();
        const QImage img = Grab(&host);
        // Pixel (39, 29) lies in the shadow alone, beyond the shifted body.
        EXPECT_EQ(PixelAt(img, 39, 29), QColor(c.expected)) << c.style;
    }
}

TEST(Bevel, DitheredShadowBlendsWithTheBackground)
{
    THost host;
    TktMultiBevel b(&host);
    b.setGeometry(0, 0, 40, 30);
    b.SetShadowed(true);
    b.show();
    const QImage img = Grab(&host);
    // With no style set, the corner shadow pixel is expected within 1 of grey 0x80 blended 60 %
    // over the host colour.
    EXPECT_TRUE(Near(PixelAt(img, 39, 29), BlendColors(QColor(0x80, 0x80, 0x80), HostColor, 60), 1));
}

TEST(Bevel, BorderBandIsBlendedOrLeftOut)
{
    THost host;
    TktMultiBevel b(&host);
    b.setGeometry(0, 0, 40, 30);
    // With both bevels off, column 2 falls inside the 3-pixel border band, so its colour comes
    // from the band alone.
    b.SetBevelInner(bstNone);
    b.SetBevelOuter(bstNone);
    b.SetBorderWidth(3);
    b.SetColor(Qt::red);
    b.show();
    EXPECT_EQ(PixelAt(Grab(&host), 2, 15), QColor(Qt::red));

    // Semi-transparency means density 50, so the band is half red and half host colour; full
    // transparency leaves the band out.
    b.SetTransparence(trSemi); // density 50
    EXPECT_TRUE(Near(PixelAt(Grab(&host), 2, 15), BlendColors(Qt::red, HostColor, 50), 1));

    b.SetTransparence(trTransparent);
    EXPECT_EQ(PixelAt(Grab(&host), 2, 15), HostColor);
}

TEST(Bevel, CaptionRectangleAndEmptyCaption)
{
    THost host;
    TBevelProbe b(&host);
    b.setGeometry(0, 0, 120, 60);
    b.SetCaption(QStringLiteral("Wall"));
    b.SetCaptionPosition(cpCenter);
    b.SetCaptionOutfit(coNormal);
    b.show();
    const QImage img = Grab(&host);
    // Initial bevels are one pixel each: the caption keeps a margin of four.
    EXPECT_EQ(b.CaptionRect(), QRect(QPoint(4, 4), QPoint(115, 55)));
    // Pixels darker than grey 60 count as caption ink, and for cpCenter their bounding box should
    // centre near the control's middle (60, 30).
    const auto dark = [](QColor c) { return qGray(c.rgb()) < 60; };
    const QRect ink = InkBox(img, dark);
    ASSERT_FALSE(ink.isNull());
    EXPECT_NEAR(ink.center().x(), 60, 3);
    EXPECT_NEAR(ink.center().y(), 30, 4);

    // After the caption is cleared and the control resized, the rectangle is expected to keep its
    // earlier value, and no ink is drawn.
    b.SetCaption(QString());
    b.resize(200, 100);
    const QImage empty = Grab(&host);
    EXPECT_EQ(b.CaptionRect(), QRect(QPoint(4, 4), QPoint(115, 55)));
    EXPECT_TRUE(InkBox(empty, dark).isNull());
}
