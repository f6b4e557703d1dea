/*
 * Checks how TLabelEffect's effect style, depths and directions set one another, and how colour
 * schemes and the custom scheme keep colours. It also checks how angles wrap, and what is drawn:
 * highlight copies shifting the text, a rotated opaque background, and the pressed look of
 * AsButton. The drawing tests grab a THost and measure the ink boxes of chosen colours inside the
 * label.
 */
#include "ControlTestSupport.h"
#include "controls/LBLEFFCT.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

#include <cmath>

TEST(LabelEffect, ChangingADepthMakesTheStyleCustom)
{
    TLabelEffect l;
    // The defaults checked below (highlight depth 1, up-left highlight, down-right shadow) match
    // the esRaised row of StylePresets.
    ASSERT_EQ(l.EffectStyle(), esRaised);
    l.SetDepthShadow(3);
    EXPECT_EQ(l.EffectStyle(), esCustom);
    EXPECT_EQ(l.DepthShadow(), 3);
    EXPECT_EQ(l.DepthHighlight(), 1);
    EXPECT_EQ(l.DirectionHighlight(), edUpLeft);
    EXPECT_EQ(l.DirectionShadow(), edDownRight);
}

TEST(LabelEffect, StylePresets)
{
    struct Case {
        TEffectStyle style;
        TEffectDirection dh, ds;
        int h, s;
        bool asButtonAfter;
    } const cases[] = {
        {esNone, edNone, edNone, 0, 0, false},
        {esSunken, edDownRight, edUpLeft, 1, 1, true},
        {esShadow, edNone, edDownRight, 0, 2, false},
        {esFlying, edDownRight, edDownRight, 1, 5, false},
        {esRaised, edUpLeft, edDownRight, 1, 1, true},
    };
    for (const Case& c : cases) {
        TLabelEffect l;
        // Each case starts from custom and is then forced back to raised through AsButton. The
        // last column shows that only sunken and raised leave AsButton on.
        l.SetEffectStyle(esCustom);
        l.SetAsButton(true); // back to raised
        l.SetEffectStyle(c.style);
        EXPECT_EQ(l.DirectionHighlight(), c.dh) << c.style;
        EXPECT_EQ(l.DirectionShadow(), c.ds) << c.style;
        EXPECT_EQ(l.DepthHighlight(), c.h) << c.style;
        EXPECT_EQ(l.DepthShadow(), c.s) << c.style;
        EXPECT_EQ(l.AsButton(), c.asButtonAfter) << c.style;
        EXPECT_EQ(l.EffectStyle(), c.style);
    }
}

TEST(LabelEffect, FlyingDrawsTheHighlightInTheShadowColour)
{
    TLabelEffect l;
    l.SetColourScheme(csSteel);
    l.SetEffectStyle(esFlying);
    // Flying draws the highlight in the scheme's shadow colour while the scheme stays steel. Going
    // back to raised restores the steel highlight.
    EXPECT_EQ(l.ColourHighlight(), QColor(0x00, 0x00, 0x80));
    EXPECT_EQ(l.ColourScheme(), csSteel);
    l.SetEffectStyle(esRaised);
    EXPECT_EQ(l.ColourHighlight(), QColor(0x00, 0xFF, 0xFF));
}

TEST(LabelEffect, CustomSchemeKeepsTheColoursLastChosen)
{
    TLabelEffect l;
    l.SetColourScheme(csGold);
    EXPECT_EQ(l.FontColor(), QColor(0x80, 0x80, 0x00));
    // Switching to custom keeps the gold colours currently in use instead of resetting them.
    l.SetColourScheme(csCustom);
    EXPECT_EQ(l.ColourHighlight(), QColor(0xFF, 0xFF, 0x00));
    EXPECT_EQ(l.ColourShadow(), QColor(Qt::black));
    EXPECT_EQ(l.FontColor(), QColor(0x80, 0x80, 0x00));

    TLabelEffect m;
    // Setting a single colour switches to the custom scheme and stores the colour in its slot. The
    // other colours stay as they were.
    m.SetColourShadow(Qt::blue);
    EXPECT_EQ(m.ColourScheme(), csCustom);
    EXPECT_EQ(m.SchemeColours(csCustom).Shadow, QColor(Qt::blue));
    EXPECT_EQ(m.ColourHighlight(), QColor(Qt::white));
}

TEST(LabelEffect, AngleIsBroughtIntoRangeAndAlignsLeft)
{
    TLabelEffect l;
    l.SetAlignment(taCenter);
    // 370 wraps to 10 and -90 to 270. Setting an angle also forces left alignment.
    l.SetAngle(370);
    EXPECT_EQ(l.Angle(), 10);
    EXPECT_EQ(l.Alignment(), taLeftJustify);
    l.SetAngle(-90);
    EXPECT_EQ(l.Angle(), 270);
}

TEST(LabelEffect, UpLeftHighlightMovesAllCopiesIntoTheControl)
{
    THost host;
    // Grabs the whole host, boxes the pixels within 60 per channel of c inside the label, and
    // returns the box in label coordinates, so labels at different positions can be compared.
    const auto inkOf = [&host](TLabelEffect& l, QColor c) {
        return InkBox(Grab(&host), [c](QColor p) { return Near(p, c, 60); }, l.geometry())
            .translated(-l.pos());
    };
    TLabelEffect plain(&host);
    plain.setGeometry(0, 0, 120, 40);
    plain.SetCaption(QStringLiteral("HH"));
    plain.SetEffectStyle(esNone);
    plain.SetFontColor(Qt::black);
    plain.show();
    // Reference position of the text when no effect is drawn.
    const QRect plainText = inkOf(plain, Qt::black);

    TLabelEffect l(&host);
    l.setGeometry(0, 50, 120, 40);
    l.SetCaption(QStringLiteral("HH"));
    // With only a 2-deep up-left highlight, the text moves 2 pixels right and down, so the
    // highlight copy at (-2,-2) lands where the plain text was. For example, plain text at (5,8)
    // gives text at (7,10) and highlight at (5,8).
    l.SetDirectionShadow(edNone);
    l.SetDepthHighlight(2);
    l.SetColourHighlight(Qt::red); // custom scheme: its text colour comes with it
    l.SetFontColor(Qt::black);
    l.show();
    const QRect text = inkOf(l, Qt::black);
    const QRect highlight = inkOf(l, Qt::red);
    ASSERT_FALSE(plainText.isNull());
    EXPECT_EQ(text.topLeft(), plainText.topLeft() + QPoint(2, 2));
    EXPECT_EQ(highlight.topLeft(), plainText.topLeft());
}

TEST(LabelEffect, RotatedBackgroundSurroundsTheText)
{
    THost host(200, 200);
    TLabelEffect l(&host);
    l.setGeometry(0, 0, 200, 200);
    l.SetCaption(QStringLiteral("IIIIIIII"));
    l.SetTransparent(false);
    l.SetColor(Qt::yellow);
    l.SetAngle(90);
    l.show();
    const QImage img = Grab(&host);
    const QFontMetrics fm(l.font());
    // h is the expected centre of the fill: half the advance of the caption with three spaces
    // appended. half and across are the expected half-lengths of the filled box along and across
    // the vertical text.
    const int h = fm.horizontalAdvance(l.Caption() + QStringLiteral("   ")) / 2;
    const int half = (fm.horizontalAdvance(l.Caption()) + 7) / 2; // along the text
    const int across = (fm.height() + 5) / 2;
    const QRect filled = InkBox(img, [](QColor c) { return c == QColor(Qt::yellow); });
    EXPECT_NEAR(filled.top(), h - half, 2);
    EXPECT_NEAR(filled.bottom(), h + half, 2);
    EXPECT_NEAR(filled.left(), h - across, 2);
    EXPECT_NEAR(filled.right(), h + across, 2);
    // Three pixels above the filled box the host colour shows, so the fill does not run to the
    // label's top edge.
    EXPECT_EQ(PixelAt(img, h, h - half - 3), HostColor);
}

TEST(LabelEffect, AsButtonSinksWhilePressedInside)
{
    THost host;
    TLabelEffect l(&host);
    l.setGeometry(0, 0, 100, 30);
    int downs = 0, clicks = 0;
    l.OnMouseDown = [&](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { ++downs; };
    l.OnClick = [&](QObject*) { ++clicks; };
    l.SetAsButton(true);

    // Pressing sinks the label, dragging outside raises it, and coming back sinks it again.
    // Releasing inside raises it and counts one click.
    MousePress(&l, {10, 10});
    EXPECT_EQ(l.EffectStyle(), esSunken);
    MouseMove(&l, {150, 10});
    EXPECT_EQ(l.EffectStyle(), esRaised);
    MouseMove(&l, {20, 10});
    EXPECT_EQ(l.EffectStyle(), esSunken);
    MouseRelease(&l, {20, 10});
    EXPECT_EQ(l.EffectStyle(), esRaised);
    EXPECT_EQ(clicks, 1);

    // A press dragged out and released outside gives no click. In neither sequence does
    // OnMouseDown fire while AsButton is on.
    MousePress(&l, {10, 10});
    MouseMove(&l, {150, 10});
    MouseRelease(&l, {150, 10});
    EXPECT_EQ(l.EffectStyle(), esRaised);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(downs, 0);
}
